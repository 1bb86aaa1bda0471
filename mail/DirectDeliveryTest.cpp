#include "mail/DirectDeliveryTest.h"

#include "base/AppSettings.h"
#include "mail/ConnectionCut.h"
#include "mail/KVSmtpServer.h"
#include "mail/MailDomains.h"
#include "mail/VexaMail.h"
#include "ndb/NdbSender.h"
#include "ndb/NdbUserList.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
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

constexpr std::chrono::milliseconds DefaultGreetingLimit = std::chrono::seconds(30);
std::atomic<std::chrono::milliseconds::rep> s_greetingLimitMs{DefaultGreetingLimit.count()};

using DirectDeliveryTest::Plan;
using DirectDeliveryTest::Probe;

// The servers to ask, each once, with the domain they serve.
std::vector<Probe> FindServers(const Plan& plan)
{
    if (!plan.server.isEmpty())
        return {Probe{QString(), plan.server}};
    // The same look-up as the send itself, on an engine that never starts.
    CKVSmtpServer engine;
    std::vector<Probe> probes;
    for (const QString& domain : plan.domains)
    {
        QString host;
        if (engine.LookUpMailExchanger(domain, host) &&
            std::ranges::none_of(probes, [&](const Probe& probe) { return probe.host == host; }))
            probes.push_back({domain, host});
    }
    return probes;
}

// What the threads of one check share: each server's state, mirrored into the progress that a
// window reads.
struct Asking
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Probe> probes;
    // One per probe: the check hangs up on every server once it has decided.
    std::vector<std::unique_ptr<CConnectionCut>> cuts;
    std::shared_ptr<DirectDeliveryTest::Progress> progress;

    // A server took the sender, or every one has answered.
    bool IsDecided() const
    {
        return std::ranges::any_of(probes,
                                   [](const Probe& p) { return p.state == Probe::State::Accepted; }) ||
               std::ranges::all_of(probes, [](const Probe& p) { return p.HasAnswered(); });
    }
    // A probe that the check has already judged at its limit keeps that state.
    void Update(size_t index, const std::function<void(Probe&)>& change)
    {
        const std::lock_guard lock(mutex);
        Probe& probe = probes[index];
        if (probe.HasAnswered())
            return;
        change(probe);
        progress->SetProbe(index, probe);
        changed.notify_all();
    }
};

void AskServer(const std::shared_ptr<Asking>& shared, const Plan& plan, size_t index)
{
    QString host;
    CConnectionCut* cut = nullptr;
    {
        const std::lock_guard lock(shared->mutex);
        host = shared->probes[index].host;
        cut = shared->cuts[index].get();
    }
    CVexaMail mail(plan.ehloDomain, host, plan.port, QString(), QString());
    bool connected = false;
    const int result = mail.TestServer(
        QString(), QString(), false,
        [&](const QString& line)
        {
            const bool greeting = connected;
            connected = true;
            shared->Update(index,
                           [&](Probe& probe)
                           {
                               probe.state = Probe::State::Connected;
                               if (greeting)
                                   probe.greeting = line;
                           });
        },
        cut);
    shared->Update(index,
                   [&](Probe& probe)
                   {
                       probe.state = result == 0 ? Probe::State::Accepted
                                     : connected ? Probe::State::Refused
                                                 : Probe::State::Unreachable;
                   });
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
    QStringList servers;
    for (const Probe& probe : FindServers(plan))
        servers << probe.host;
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

std::vector<Probe> Progress::Probes() const
{
    const std::lock_guard lock(m_mutex);
    return m_probes;
}

void Progress::SetProbes(std::vector<Probe> probes)
{
    const std::lock_guard lock(m_mutex);
    m_probes = std::move(probes);
}

void Progress::SetProbe(size_t index, const Probe& probe)
{
    const std::lock_guard lock(m_mutex);
    if (index < m_probes.size())
        m_probes[index] = probe;
}

std::chrono::milliseconds GreetingLimit()
{
    return std::chrono::milliseconds(s_greetingLimitMs.load());
}

void SetGreetingLimitForTesting(std::chrono::milliseconds limit)
{
    s_greetingLimitMs = limit.count() > 0 ? limit.count() : DefaultGreetingLimit.count();
}

Verdict Check(const Plan& plan, const std::shared_ptr<Progress>& progress)
{
    if (plan.server.isEmpty() && plan.domains.isEmpty())
        return Verdict::NothingToAsk;
    auto shared = std::make_shared<Asking>();
    shared->progress = progress ? progress : std::make_shared<Progress>();
    shared->probes = FindServers(plan);
    shared->progress->SetProbes(shared->probes);
    if (shared->probes.empty())
        return Verdict::Unproven;
    for (size_t index = 0; index < shared->probes.size(); ++index)
        shared->cuts.push_back(std::make_unique<CConnectionCut>());
    // The servers are asked side by side: the first that takes the sender answers for all, so a
    // silent one costs nothing while another speaks. The threads own what they share; once the
    // answer is known the check hangs up on every server still talking or silent, so none holds
    // a connection of a check that has ended.
    for (size_t index = 0; index < shared->probes.size(); ++index)
        std::thread(AskServer, shared, plan, index).detach();
    std::unique_lock lock(shared->mutex);
    const auto deadline = std::chrono::steady_clock::now() + GreetingLimit();
    shared->changed.wait_until(lock, deadline, [&] { return shared->IsDecided(); });
    for (const auto& cut : shared->cuts)
        cut->Cut();
    for (size_t index = 0; index < shared->probes.size(); ++index)
    {
        Probe& probe = shared->probes[index];
        if (probe.state == Probe::State::Connecting)
            probe.state = Probe::State::Unreachable;
        else if (probe.state == Probe::State::Connected)
            probe.state = Probe::State::Silent;
        shared->progress->SetProbe(index, probe);
    }
    const auto has = [&](Probe::State state) {
        return std::ranges::any_of(shared->probes,
                                   [state](const Probe& probe) { return probe.state == state; });
    };
    if (has(Probe::State::Accepted))
        return Verdict::Allowed;
    const bool noneConnected = std::ranges::all_of(shared->probes, [](const Probe& probe)
                                                   { return probe.state == Probe::State::Unreachable; });
    return noneConnected ? Verdict::Blocked : Verdict::Unproven;
}

} // namespace DirectDeliveryTest
