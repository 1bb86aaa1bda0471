/*
 * Sends a one-recipient newsletter once for each scripted fault, reusing one main window started
 * at the first case, and checks that the reason reads alike everywhere. Each case saves its own
 * file, opens it, and starts a modal script before choosing Tools > Send. The script presses Send,
 * then reads the status window's reason line or, in the FTP case, the message box. The reason is
 * then read back from the newsletter log, the recipient list cell and tooltip, and the report
 * page. The test name server is reset after every case and again in TearDown.
 */
#include "ShellTestSupport.h"
#include "controls/ReasonText.h"
#include "dialogs/DialogTestSupport.h"
#include "mail/MailTestSupport.h"
#include "mail/ScriptedSmtp.h"
#include "mail/SendTestSupport.h"
#include "mailui/DlgSend.h"
#include "mailui/DlgSendStatus.h"
#include "peers/AiosmtpdServer.h"
#include "peers/DnsmasqServer.h"
#include "platform/net/DnsQuery.h"
#include "support/CaseWait.h"
#include "support/FreeLoopbackPort.h"

#include <QRegularExpression>

using namespace ShellTest;
using DialogTest::ClickButton;
using DialogTest::ModalScript;

// Why a recipient was not mailed, sent as a person sends, through Tools > Send, against servers
// with scripted faults: the reason reads the same in the recipient list and its tooltip, the
// send log, the status window and the report, and names no step of the program.
namespace
{
// The loop maps each value to a setup: Relay starts a ScriptedMailServer with the case's replies,
// Direct and NameServerDown point DnsQuery at a loopback name server, and FtpDown ends at a
// message box instead of the status window.
enum class Fault
{
    Relay,          // the scripted relay answers with the replies
    Direct,         // direct delivery through the test's name server, which refuses other domains
    NameServerDown, // direct delivery: nothing answers at the name server's port
    FtpDown,        // the web view goes to an FTP server that is not there
};

// Yields null for any window that is not the send status dialog, so the same call serves as the
// script's predicate and as its accessor.
CDlgSendStatus* StatusDialogOf(QWidget* window)
{
    return dynamic_cast<CDlgSendStatus*>(CWnd::FromHandle(window));
}

// A text of ours that names a function or a step of the code: "ReceiveByte: ", "GetHostByName".
bool NamesAFunction(const QString& text)
{
    // The second alternative also matches a status prefix such as "Pending: ", so only bare
    // reasons are checked; "GetHostByName" matches the first, while "IPv6" does not, since a
    // lowercase letter must follow the first capital.
    static const QRegularExpression name(QStringLiteral("\\b[A-Z][a-z]+[A-Z][A-Za-z]*\\b|\\b[A-Z][a-z]+: "));
    return text.contains(name);
}

class SendReasons : public ShellProgram
{
protected:
    void SetUp() override
    {
        ShellProgram::SetUp();
        ASSERT_TRUE(m_goodServer.IsRunning());
        // Lowered to 1 for these cases and set back to 500 in TearDown.
        CKVSmtpServer::SetTakePauseForTesting(1);
        // The direct check before a send asks a server that takes the sender; the send itself
        // meets the faults.
        WriteAppSettingString(HKEY_LOCAL_MACHINE, QStringLiteral("DirectTestServer"),
                              QStringLiteral("127.0.0.1"));
        WriteAppSettingDword(HKEY_LOCAL_MACHINE, QStringLiteral("DirectTestPort"),
                             quint32(m_goodServer.Port()));
    }
    void TearDown() override
    {
        // An empty server with port 53 puts the resolver back to its normal lookup, so later tests
        // do not ask a test name server that has stopped.
        DnsQuery::SetNameServerForTesting(QString(), 53, 0, 0);
        CKVSmtpServer::SetTakePauseForTesting(500);
        ShellProgram::TearDown();
    }

    // One recipient at the domain, mailed through the relay at the port or directly.
    static std::unique_ptr<ndb::CNdbNewsletter> MakeLetter(const QString& domain, int relayPort)
    {
        auto letter = std::make_unique<ndb::CNdbNewsletter>(QStringLiteral("Spring news"));
        letter->SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
        letter->Layout().SetField(ndb::LayoutHtml,
                                  ndb::CNdbFieldValue(QStringLiteral("<p>Spring is here</p>")));
        SendTest::SetSender(*letter, ndb::SenderFromAddress,
                            ndb::CNdbFieldValue(QStringLiteral("news@sender.test")));
        // A port of 0 sets no relay, so the letter goes by direct delivery through the name
        // server.
        if (relayPort > 0)
            SendTest::UseRelay(*letter, relayPort);
        auto user = std::make_unique<ndb::CNdbUser>();
        user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(QStringLiteral("ann@") + domain));
        letter->Users().AddUser(std::move(user));
        return letter;
    }

    // The text of the recipient's cell that shows the send status, and its tooltip.
    static std::pair<QString, QString> StatusCellOf(CKVList& list, const QString& address)
    {
        // Finds the first row holding the address in any cell, then the first cell of that row
        // whose text starts with Pending, Failed or Unknown.
        for (int row = 0; row < list.GetRowCount(); ++row)
        {
            QStringList cells;
            for (int column = 0; column < list.GetColumnCount(); ++column)
                cells << list.GetRow(row)->GetCellText(column);
            if (!cells.contains(address))
                continue;
            for (int column = 0; column < list.GetColumnCount(); ++column)
            {
                const QString text = cells.at(column);
                if (!text.startsWith(QLatin1String("Pending")) && !text.startsWith(QLatin1String("Failed")) &&
                    !text.startsWith(QLatin1String("Unknown")))
                    continue;
                const CRect rect = list.GetCellRect(row, column);
                // The tooltip is asked for at the cell's centre, e.g. a rect 100..200 by 40..60
                // gives (150, 50), packed by MAKELPARAM.
                const int x = (rect.left + rect.right) / 2;
                const int y = (rect.top + rect.bottom) / 2;
                return {text, list.GetToolTipText(MAKELPARAM(x, y))};
            }
            // A row without a status cell yields an empty pair, which then fails the comparison
            // with the expected listed text.
            return {};
        }
        return {};
    }

    // The report page as the report window last made it.
    QString ShownReport() const
    {
        const auto page = m_app->GetContext()->FindInWebStore(QStringLiteral("wndsummary.htm"));
        // A missing page gives an empty string, so the wait on the report keeps polling until the
        // page is made.
        return page ? QString::fromUtf8(page->bytes) : QString();
    }

    AiosmtpdServer m_goodServer;
};
} // namespace

TEST_F(SendReasons, EveryFaultReadsTheSameInTheListTheLogTheStatusWindowAndTheReport)
{
    // A silence ends after two seconds, not ten minutes.
    const ShortMailWaits waits(1000, 2000);
    const DnsmasqServer dns({"local=/test/", "mx-host=one.test,mx.one.test,10",
                             "host-record=mx.one.test,127.0.0.5", "mx-host=sixonly.test,mx.sixonly.test,10",
                             "host-record=mx.sixonly.test,fd00::25"});
    ASSERT_TRUE(dns.IsRunning()) << dns.Log().toStdString();
    SmtpReplies cut;
    cut.cutDuringData = true;
    SmtpReplies unansweredDot;
    // Four seconds is past the two-second silence limit set above, so the final dot goes
    // unanswered and the outcome is Unknown, not Pending.
    unansweredDot.endOfDataDelayMs = 4000;
    SmtpReplies greeting554;
    greeting554.greeting = "554 5.3.2 no service here\r\n";
    SmtpReplies greeting421;
    greeting421.greeting = "421 4.3.2 busy, try again later\r\n";
    const struct
    {
        const char* what;
        Fault fault;
        SmtpReplies replies;
        const char* domain;
        // What the person reads; the list shows the status before it.
        const char* reason;
        const char* listed;
        // Expected log status; the FtpDown row's empty strings and 0 are never read, because that
        // case leaves the loop early.
        int status;
    } cases[] = {
        {"connection cut during DATA", Fault::Relay, cut, "one.test",
         "the connection closed while the message was being sent",
         "Pending: the connection closed while the message was being sent", ndb::NdbSendPending},
        // After the whole message only an answer would have said whether it arrived.
        {"final dot never answered", Fault::Relay, unansweredDot, "one.test",
         "the server did not answer the end of the message in 2 seconds",
         "Unknown: the server did not answer the end of the message in 2 seconds", ndb::NdbSendUnknown},
        {"DNS REFUSED",
         Fault::Direct,
         {},
         "refused.example",
         "the name server refused to look up refused.example",
         "Pending: the name server refused to look up refused.example",
         ndb::NdbSendPending},
        {"name server down",
         Fault::NameServerDown,
         {},
         "one.test",
         "the name server did not answer about one.test",
         "Pending: the name server did not answer about one.test",
         ndb::NdbSendPending},
        {"exchanger with only an IPv6 address",
         Fault::Direct,
         {},
         "sixonly.test",
         "its mail server mx.sixonly.test has only an IPv6 address, which Kelvora cannot reach",
         "Pending: its mail server mx.sixonly.test has only an IPv6 address, which Kelvora cannot reach",
         ndb::NdbSendPending},
        // A host that answers 554 to the greeting offers no service now; the mailbox may be fine.
        {"554 greeting", Fault::Relay, greeting554, "one.test", "554 5.3.2 no service here",
         "Pending: 554 5.3.2 no service here", ndb::NdbSendPending},
        {"421 greeting", Fault::Relay, greeting421, "one.test", "421 4.3.2 busy, try again later",
         "Pending: 421 4.3.2 busy, try again later", ndb::NdbSendPending},
        {"FTP server down", Fault::FtpDown, {}, "one.test", "", "", 0},
    };
    // Started at the first case only; later cases open their files in the same window.
    CMainWnd* window = nullptr;
    int number = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ScriptedMailServer> relay;
        if (c.fault == Fault::Relay)
            relay = std::make_unique<ScriptedMailServer>(SmtpScript(c.replies));
        int relayPort = relay ? relay->Port() : 0;
        // The mail path goes to the good server, so a message reaching it would show the upload
        // failure did not stop the send.
        if (c.fault == Fault::FtpDown)
            relayPort = m_goodServer.Port();
        auto letter = MakeLetter(QString::fromLatin1(c.domain), relayPort);
        if (c.replies.cutDuringData)
            SendTest::MakeMessageLarge(*letter);
        if (c.fault == Fault::FtpDown)
        {
            ndb::CNdbSender& sender = letter->Sender();
            sender.SetField(ndb::SenderWebView, ndb::CNdbFieldValue(ndb::NdbValueBool, true));
            sender.SetField(ndb::SenderSiteWebView, ndb::CNdbFieldValue(ndb::NdbValueBool, true));
            sender.SetField(ndb::SenderFtpServer, ndb::CNdbFieldValue(QStringLiteral("127.0.0.1")));
            // Nothing listens on this free port, so the FTP connection is refused.
            sender.SetField(ndb::SenderSiteNumber424,
                            ndb::CNdbFieldValue(ndb::NdbValueInt, FreeLoopbackPort()));
        }
        if (c.fault == Fault::Direct)
            DnsQuery::SetNameServerForTesting(QStringLiteral("127.0.0.1"), dns.Port(), 1, 1);
        if (c.fault == Fault::NameServerDown)
            DnsQuery::SetNameServerForTesting(QStringLiteral("127.0.0.1"), FreeLoopbackPort(), 1, 1);
        // Each case gets its own file, reasons1.kvnl through reasons8.kvnl.
        const QString path = Document(QStringLiteral("reasons%1.kvnl").arg(++number));
        ASSERT_TRUE(letter->Save(path, QStringLiteral("Kelvora"), 2007, 1));
        if (!window)
        {
            window = &StartProgram();
            window->MoveWindow(0, 0, 1000, 700);
        }
        ASSERT_TRUE(window->OpenNewsletter(path));

        QString reasonLine;
        QString box;
        ModalScript script;
        // The send dialog comes first; the next step waits for the message box or the status
        // window.
        script.Then(IsSendDialog, [](QWidget* w) { ClickButton(w, QStringLiteral("Send")); });
        if (c.fault == Fault::FtpDown)
            script.Then([](QWidget* w)
                        { return dynamic_cast<CDlgMessageBox*>(CWnd::FromHandle(w)) != nullptr; },
                        [&box](QWidget* w)
                        {
                            box = dynamic_cast<CDlgMessageBox*>(CWnd::FromHandle(w))->m_text;
                            ClickButton(w, QStringLiteral("OK"));
                        });
        else
            script.Then(
                [](QWidget* w) { return StatusDialogOf(w) != nullptr; },
                [&reasonLine](QWidget* w)
                {
                    CDlgSendStatus* status = StatusDialogOf(w);
                    // The reason line is read only once the status shows "Finished...", so it
                    // holds the final outcome.
                    EXPECT_TRUE(
                        WaitFor([&] { return status->GetCurrentLine() == QLatin1String("Finished..."); }));
                    reasonLine = status->GetReasonLine();
                    ClickButton(w, QStringLiteral("Close"));
                });
        // The script must be running before the menu is chosen, because the send dialog is modal
        // and blocks the call that opens it.
        script.Start();
        ASSERT_TRUE(ChooseMenuItem(*window, {QStringLiteral("&Tools"), QStringLiteral("&Send...")}));
        ASSERT_TRUE(WaitFor([&] { return script.Finished(); }));
        // Reset as soon as the send is over, so the next case starts without a test name server
        // unless it sets one.
        DnsQuery::SetNameServerForTesting(QString(), 53, 0, 0);
        if (relay)
            relay->Stop();

        const QString address = QStringLiteral("ann@") + QString::fromLatin1(c.domain);
        const ndb::CNdbLogEntry* entry =
            m_app->GetContext()->GetCurrentNewsletter()->Log().FindEntry(address);
        if (c.fault == Fault::FtpDown)
        {
            // Nothing was mailed: the upload's failure says why, with the network's words.
            EXPECT_TRUE(box.startsWith(
                QStringLiteral("Failed to upload web view files (step: uploading over FTP, file: \"")))
                << box.toStdString();
            EXPECT_TRUE(box.endsWith(QStringLiteral("; the FTP server refused the connection)")))
                << box.toStdString();
            EXPECT_FALSE(NamesAFunction(box)) << box.toStdString();
            EXPECT_EQ(entry, nullptr);
            EXPECT_TRUE(m_goodServer.Messages().isEmpty());
            // Skips the list and report checks, which need a log entry.
            continue;
        }
        const QString reason = QString::fromLatin1(c.reason);
        EXPECT_FALSE(NamesAFunction(reason));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetInt(ndb::LogEntryStatus), c.status);
        // The stored reason is turned into its shown text before being compared, so the log holds
        // the same words the person reads.
        EXPECT_EQ(StoredReasonText(entry->GetString(ndb::LogEntryReason)), reason);
        EXPECT_EQ(reasonLine, address + QStringLiteral(": ") + reason);

        // Ctrl+2 shows the recipient page, whose list holds the status cell.
        PressKey(*window, Qt::Key_2, Qt::ControlModifier);
        CKVList& list = window->GetNewsletterView().GetUsersWindow().GetList();
        const auto [cell, tooltip] = StatusCellOf(list, address);
        EXPECT_EQ(cell, QString::fromLatin1(c.listed));
        EXPECT_EQ(tooltip, QString::fromLatin1(c.listed));

        PressKey(*window, Qt::Key_3, Qt::ControlModifier);
        // The report is made after the page is shown, so the test waits until it names the
        // address.
        EXPECT_TRUE(WaitFor([&] { return ShownReport().contains(address); }));
        EXPECT_TRUE(ShownReport().contains(QStringLiteral(">") + reason + QStringLiteral("</td>")))
            << ShownReport().toStdString();
        // Back to the first page before the next case opens its newsletter.
        PressKey(*window, Qt::Key_1, Qt::ControlModifier);
    }
}
