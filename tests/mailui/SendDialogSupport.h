#pragma once

#include "mail/KVSmtpServer.h"
#include "mail/SendTestSupport.h"
#include "mailui/DlgSendStatus.h"
#include "mailui/SendContext.h"
#include "ndb/NdbNewsletter.h"
#include "peers/DnsmasqServer.h"
#include "platform/net/DnsQuery.h"
#include "platform/ui/WinApp.h"
#include "res/dialogs/SendStatus.h"
#include "support/AnsweringApp.h"
#include "support/CaseWait.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <source_location>
#include <utility>
#include <vector>

// A path of its own for a newsletter the test did not save.
inline QString UnsavedNewsletterPath()
{
    static const QTemporaryDir folder;
    static std::atomic<int> count{0};
    return folder.filePath(QStringLiteral("unsaved-%1.kvnl").arg(++count));
}

// What the send status dialog needs of the program, for a newsletter of the test. A newsletter
// the program sends always has a file, beside which the send keeps its journal: one that the test
// gave none gets a name of its own in a folder that lasts as long as the tests.
class CTestContext : public ISendContext
{
public:
    ndb::CNdbNewsletter* GetCurrentNewsletter() const override
    {
        if (newsletter && newsletter->GetPath().isEmpty())
            newsletter->SetField(ndb::NewsletterPath, ndb::CNdbFieldValue(UnsavedNewsletterPath()));
        return newsletter;
    }
    int GetServerPort() const override { return port; }
    const QString& GetUnsubscribeText() const override { return text; }
    std::unique_lock<std::shared_mutex> WriteDocument() override { return std::unique_lock(documentMutex); }
    std::shared_lock<std::shared_mutex> ReadDocument() const override
    {
        return std::shared_lock(documentMutex);
    }

    ndb::CNdbNewsletter* newsletter{nullptr};
    int port{0};
    QString text{QStringLiteral("Unsubscribe")};
    mutable std::shared_mutex documentMutex;
};

template <typename Done>
bool WaitFor(Done done, int milliseconds = CaseBound::UntilBound,
             std::source_location where = std::source_location::current())
{
    return ::WaitFor(std::function<bool()>(done), milliseconds, where);
}

// A newsletter of the recipients r0000@one.test ... to send through the relay at the port: an
// issue of its own, which the record of earlier issues' sends on this computer leaves alone.
inline std::unique_ptr<ndb::CNdbNewsletter> MakeRelayed(int recipients, int port)
{
    auto newsletter = SendTest::MakeNewsletter(recipients, {QStringLiteral("one.test")});
    newsletter->SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
    SendTest::UseRelay(*newsletter, port);
    newsletter->Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(QStringLiteral("<p>Hello</p>")));
    return newsletter;
}

// Saves the newsletter as its own file at the path, as the program keeps an open one.
inline bool SaveAsItsFile(ndb::CNdbNewsletter& newsletter, const QString& path)
{
    newsletter.SetField(ndb::NewsletterPath, ndb::CNdbFieldValue(path));
    return newsletter.Save(path, QStringLiteral("test"), 1, 0);
}

// What the send window asks before it stops a send, from Abort, Escape or its close box.
inline const QString StopQuestion =
    QStringLiteral("Stop sending? The recipients not mailed yet stay pending for the next Send.");

// The send window's Abort button, which becomes its Close button.
inline QWidget* AbortButton(CDlgSendStatus& dialog)
{
    return dialog.GetDlgItem(IDCANCEL)->GetSafeHwnd();
}

// Runs a send of the newsletter's own recipients through the window to its end and closes it
// with its button; false when it never ended.
inline bool SendThroughTheWindow(ndb::CNdbNewsletter& newsletter, int milliseconds = CaseBound::UntilBound)
{
    CTestContext context;
    context.newsletter = &newsletter;
    CDlgSendStatus dialog(&context, nullptr, false);
    if (!dialog.Create(IDD_SEND_STATUS) ||
        !WaitFor([&] { return dialog.GetCurrentLine() == QLatin1String("Finished..."); }, milliseconds))
        return false;
    QTest::mouseClick(AbortButton(dialog), Qt::LeftButton);
    return true;
}

// Direct delivery, for as long as it lives, to the port of exchangers on loopback addresses that
// a local name server names: the exchanger of each domain is mx.<domain> at its address.
class LocalMailExchangers
{
public:
    LocalMailExchangers(int port, const std::vector<std::pair<QString, QString>>& addressOfDomain)
        : m_dns(Records(addressOfDomain))
    {
        DnsQuery::SetNameServerForTesting(QStringLiteral("127.0.0.1"), m_dns.Port(), 1, 1);
        CKVSmtpServer::SetDirectDeliveryPortForTesting(port);
    }
    ~LocalMailExchangers()
    {
        DnsQuery::SetNameServerForTesting(QString(), 53, 0, 0);
        CKVSmtpServer::SetDirectDeliveryPortForTesting(25);
    }
    LocalMailExchangers(const LocalMailExchangers&) = delete;
    LocalMailExchangers& operator=(const LocalMailExchangers&) = delete;

    const DnsmasqServer& Dns() const { return m_dns; }

private:
    static QStringList Records(const std::vector<std::pair<QString, QString>>& addressOfDomain)
    {
        QStringList records{QStringLiteral("local=/test/")};
        for (const auto& [domain, address] : addressOfDomain)
            records << QStringLiteral("mx-host=%1,mx.%1,10").arg(domain)
                    << QStringLiteral("host-record=mx.%1,%2").arg(domain, address);
        return records;
    }

    DnsmasqServer m_dns;
};
