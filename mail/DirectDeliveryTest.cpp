#include "mail/DirectDeliveryTest.h"

#include "base/AppSettings.h"
#include "mail/KVSmtpServer.h"
#include "mail/MailDomains.h"
#include "mail/VexaMail.h"
#include "ndb/NdbSender.h"
#include "ndb/NdbUserList.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
// Besides the first recipient's and the sender's domain, the check asks the exchangers of a
// few more of the list's domains.
constexpr int MaxRecipientDomains = 4;

QString MachineText(const QString& name)
{
    QString text;
    return ReadAppSettingString(HKEY_LOCAL_MACHINE, name, text) ? text.trimmed() : QString();
}

int Port()
{
    quint32 port = 0;
    return ReadAppSettingDword(HKEY_LOCAL_MACHINE, QStringLiteral("DirectTestPort"), port) && port >= 1 &&
                   port <= 65535
               ? int(port)
               : CKVSmtpServer::GetDirectDeliveryPort();
}

// The domains of the enabled recipients, each once, in list order, at most limit of them.
QStringList EnabledDomains(const ndb::CNdbUserList& recipients, int limit)
{
    QStringList domains;
    for (const auto& user : recipients.GetUsers())
    {
        const QString domain = AddressDomain(user->GetString(ndb::UserEmail));
        if (user->IsEnabled() && !domain.isEmpty() && !domains.contains(domain, Qt::CaseInsensitive))
            domains << domain;
        if (domains.size() >= limit)
            break;
    }
    return domains;
}

QString EhloDomain(const ndb::CNdbSender& sender)
{
    const QString domain = MachineText(QStringLiteral("DirectTestEhloDomain"));
    return domain.isEmpty() ? CheckEhloDomain(sender) : domain;
}
} // namespace

namespace DirectDeliveryTest
{
Plan MakePlan(const ndb::CNdbSender& sender, const ndb::CNdbUserList& recipients)
{
    Plan plan;
    plan.server = MachineText(QStringLiteral("DirectTestServer"));
    // The first recipient's domain, then the sender's, then a few more of the list: one dead
    // exchanger says nothing about this computer's port 25.
    const QStringList recipientDomains = EnabledDomains(recipients, MaxRecipientDomains);
    QStringList domains = recipientDomains.mid(0, 1);
    domains << AddressDomain(sender.GetString(ndb::SenderFromAddress)) << recipientDomains.mid(1);
    for (const QString& domain : domains)
        if (!domain.isEmpty() && !plan.domains.contains(domain, Qt::CaseInsensitive))
            plan.domains << domain;
    plan.ehloDomain = EhloDomain(sender);
    plan.port = Port();
    return plan;
}

QStringList ChooseServers(const Plan& plan)
{
    if (!plan.server.isEmpty())
        return {plan.server};
    // The same look-up as the send itself, on an engine that never starts.
    CKVSmtpServer engine;
    QStringList servers;
    for (const QString& domain : plan.domains)
    {
        QString host;
        if (engine.LookUpMailExchanger(domain, host) && !servers.contains(host))
            servers << host;
    }
    return servers;
}

QString ChooseServer(const Plan& plan)
{
    const QStringList servers = ChooseServers(plan);
    return servers.isEmpty() ? QString() : servers.front();
}

QString ChooseServer(const ndb::CNdbSender& sender, const ndb::CNdbUserList& recipients)
{
    return ChooseServer(MakePlan(sender, recipients));
}

int Run(const Plan& plan)
{
    if (plan.server.isEmpty() && plan.domains.isEmpty())
        return NothingToAsk;
    const QStringList servers = ChooseServers(plan);
    if (servers.isEmpty())
        return 1;
    // The exchangers are asked side by side: the first that takes a sender answers for all, so
    // a silent one costs nothing while another speaks. The threads own what they share, and one
    // still waiting on a silent server when the answer is known ends on its own.
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable answered;
        qsizetype pending{0};
        bool passed{false};
        int firstFailure{1};
        bool failed{false};
    };
    auto shared = std::make_shared<Shared>();
    shared->pending = servers.size();
    for (const QString& server : servers)
    {
        std::thread(
            [shared, server, plan]
            {
                CVexaMail mail(plan.ehloDomain, server, plan.port, QString(), QString());
                const int result = mail.TestServer(QString(), QString(), false);
                const std::lock_guard lock(shared->mutex);
                --shared->pending;
                shared->passed = shared->passed || result == 0;
                if (result != 0 && !shared->failed)
                {
                    shared->failed = true;
                    shared->firstFailure = result;
                }
                shared->answered.notify_all();
            })
            .detach();
    }
    std::unique_lock lock(shared->mutex);
    shared->answered.wait(lock, [&] { return shared->passed || shared->pending == 0; });
    return shared->passed ? 0 : shared->firstFailure;
}

int Run(const ndb::CNdbSender& sender, const ndb::CNdbUserList& recipients)
{
    return Run(MakePlan(sender, recipients));
}
} // namespace DirectDeliveryTest
