#include "ScreenPicture.h"
#include "ShellTestSupport.h"
#include "app/NewsletterCreation.h"
#include "app/TestRecipient.h"
#include "base/INetFile.h"
#include "controls/DlgBackgroundWait.h"
#include "dialogs/DialogTestSupport.h"
#include "mail/DirectDeliveryTest.h"
#include "mail/MailSocket.h"
#include "mail/SendPlan.h"
#include "mail/SendTestSupport.h"
#include "mailui/DlgSend.h"
#include "mailui/DlgSendStatus.h"
#include "mailui/EmailSettingsSheet.h"
#include "mailui/EmailSettingsSupport.h"
#include "mailui/SendSummaryFixture.h"
#include "ndb/NdbImageResource.h"
#include "ndb/NdbResource.h"
#include "ndb/NdbSendRecord.h"
#include "peers/AiosmtpdServer.h"
#include "peers/BounceReports.h"
#include "peers/DnsmasqServer.h"
#include "peers/DovecotServer.h"
#include "peers/ParsedMail.h"
#include "peers/SmtpSinkServer.h"
#include "peers/StrictMailCheck.h"
#include "platform/net/DnsQuery.h"
#include "platform/net/LocalServer.h"
#include "recipients/DlgUserAdd.h"
#include "res/dialogs/FtpAdvanced.h"
#include "res/dialogs/PageSenderGeneral.h"
#include "res/dialogs/PageSenderSendOptions.h"
#include "res/dialogs/PageSiteAccountProperties1.h"
#include "res/dialogs/Send.h"
#include "res/dialogs/SiteAccounts.h"
#include "res/dialogs/UserAdd.h"
#include "servicesui/DlgUpdate.h"
#include "support/CaseWait.h"
#include "support/FreeLoopbackPort.h"
#include "support/FtpServer.h"
#include "support/NoProxy.h"
#include "support/PhpServer.h"
#include "support/PngPicture.h"
#include "support/ProcessWait.h"
#include "support/RecordingListener.h"
#include "support/ScriptedHttpServer.h"
#include "support/SilentPeer.h"
#include "support/WindowManager.h"
#include "support/WindowThreadWatch.h"
#include "webserver/PageGeneratorXhtmlSupport.h"
#include "webserver/PageServerSupport.h"
#include "x2/X2TextHelpers.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QJsonArray>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <future>
#include <optional>

using namespace ShellTest;
using DialogTest::ClickButton;
using DialogTest::ModalScript;

namespace
{
const QString SendItem = QStringLiteral("&Send...");
const QString TestSendItem = QStringLiteral("&Test Send...");

CDlgSend* SendDialogOf(QWidget* window)
{
    return dynamic_cast<CDlgSend*>(CWnd::FromHandle(window));
}

bool IsStatusDialog(QWidget* window)
{
    return dynamic_cast<CDlgSendStatus*>(CWnd::FromHandle(window)) != nullptr;
}

bool IsSettingsSheet(QWidget* window)
{
    return window->windowTitle() == QStringLiteral("Email Settings");
}

// The markup of the summary as the dialog's browser shows it, once it has loaded; empty when it
// did not load.
QString ShownSummary(CDlgSend& dialog)
{
    QString markup;
    const bool loaded = WaitInEventLoop(
        [&]
        {
            std::unique_ptr<CHtmlDocument> document;
            return dialog.GetBrowser().GetDHtmlDocument(document) &&
                   document->GetBodyInnerHtml(markup, 1 << 20) &&
                   markup.contains(QLatin1String("Number of emails"));
        });
    return loaded ? markup : QString();
}

// The value shown for a row of the summary page.
QString SummaryValue(const QString& page, const QString& title)
{
    const QStringList lines = page.split(QStringLiteral("\r\n"));
    const qsizetype at = lines.indexOf(QStringLiteral("\t\t<td class=\"title\">%1</td>").arg(title));
    const QString cell = lines.value(at + 1);
    return cell.mid(cell.indexOf(u'>') + 1).section(QStringLiteral("</td>"), 0, 0);
}

// Waits for the send to finish and closes the status dialog.
void CloseWhenFinished(QWidget* window)
{
    auto* status = dynamic_cast<CDlgSendStatus*>(CWnd::FromHandle(window));
    EXPECT_TRUE(WaitFor([&] { return status->GetCurrentLine() == QLatin1String("Finished..."); }));
    ClickButton(window, QStringLiteral("Close"));
}

class SendCommands : public ShellProgram
{
protected:
    void SetUp() override
    {
        ShellProgram::SetUp();
        ASSERT_TRUE(m_relay.IsRunning());
        CKVSmtpServer::SetTakePauseForTesting(1);
    }
    void TearDown() override
    {
        ShellProgram::TearDown();
        CKVSmtpServer::SetTakePauseForTesting(500);
    }

    // "Spring news" from news@sender.test through the relay to ann and bo, and to cy, who is
    // not enabled.
    std::unique_ptr<ndb::CNdbNewsletter> MakeLetter()
    {
        auto letter = std::make_unique<ndb::CNdbNewsletter>(QStringLiteral("Spring news"));
        letter->SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
        letter->Layout().SetField(
            ndb::LayoutHtml, ndb::CNdbFieldValue(QStringLiteral(
                                 "<p>Dear <span name=\"fc_130\">First name</span>, spring is here</p>")));
        SendTest::SetSender(*letter, ndb::SenderFromAddress,
                            ndb::CNdbFieldValue(QStringLiteral("news@sender.test")));
        SendTest::UseRelay(*letter, m_relay.Port());
        for (const char* name : {"Ann", "Bo", "Cy"})
        {
            auto user = std::make_unique<ndb::CNdbUser>();
            user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(QString(name).toLower() + "@one.test"));
            user->SetField(ndb::UserFirstName, ndb::CNdbFieldValue(QString(name)));
            letter->Users().AddUser(std::move(user));
        }
        letter->Users().GetUserAt(2)->SetField(ndb::UserEnabled, ndb::CNdbFieldValue(ndb::NdbValueBool, 0));
        return letter;
    }

    // A page under the size at which webmail programs cut a mail, whose mail grows past it once
    // its boxes are tables.
    std::unique_ptr<ndb::CNdbNewsletter> MakeLetterPastTheWebmailCut()
    {
        auto letter = MakeLetter();
        QString html;
        for (int line = 0; line < 2500; ++line)
            html += QStringLiteral("<div class=\"sys_div\">Line %1</div>").arg(line);
        letter->Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(html));
        return letter;
    }

    CMainWnd& Open(ndb::CNdbNewsletter& letter)
    {
        EXPECT_TRUE(letter.Save(Document("Spring.kvnl"), QStringLiteral("Kelvora"), 2007, 1));
        CMainWnd& window = StartProgram();
        window.MoveWindow(0, 0, 1000, 700);
        EXPECT_TRUE(window.OpenNewsletter(Document("Spring.kvnl")));
        return window;
    }

    ndb::CNdbNewsletter& Shown() { return *m_app->GetContext()->GetCurrentNewsletter(); }

    // The letter's bounce mailbox, and the ids that its returned copies name: {U-ANN}, {U-BO},
    // {U-CY}.
    static void UseBounceMailbox(ndb::CNdbNewsletter& letter, const QString& newsletterId,
                                 const DovecotServer& mailbox)
    {
        letter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(newsletterId));
        const char* ids[] = {"{U-ANN}", "{U-BO}", "{U-CY}"};
        for (int i = 0; i < 3; ++i)
            letter.Users().GetUserAt(i)->SetField(ndb::UserId, ndb::CNdbFieldValue(QString(ids[i])));
        ndb::CNdbSender& sender = letter.Sender();
        sender.SetField(ndb::SenderBounceEnabled, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
        sender.SetField(ndb::SenderPop3Server, ndb::CNdbFieldValue(QStringLiteral("127.0.0.1")));
        sender.SetField(ndb::SenderPop3Port, ndb::CNdbFieldValue(ndb::NdbValueInt, mailbox.Port()));
        sender.SetField(ndb::SenderPop3User, ndb::CNdbFieldValue(QStringLiteral("bounces")));
        sender.SetField(ndb::SenderPop3Password, ndb::CNdbFieldValue(QStringLiteral("pa55word")));
    }

    // Chooses the item of the Tools menu while the script answers the windows that follow. A
    // window left open fails the case and is closed at the case's bound at the latest, so a wrong
    // turn cannot hang the run.
    static void Run(CMainWnd& window, const QString& item, ModalScript& script)
    {
        script.Start();
        EXPECT_TRUE(ChooseMenuItem(window, {QStringLiteral("&Tools"), item}));
        EXPECT_TRUE(WaitFor([&] { return script.Finished(); }));
    }

    // A message box that starts with the text, answered with the button.
    static ModalScript& Box(ModalScript& script, const QString& text, const QString& button)
    {
        return script.Then(IsBoxSaying(text), [button](QWidget* w) { EXPECT_TRUE(ClickButton(w, button)); });
    }

    // A question whose usual answer goes on: it opens with that button focused, and Enter answers.
    static ModalScript& BoxOnTheRoad(ModalScript& script, const QString& text, const QString& button)
    {
        return script.Then(IsBoxSaying(text),
                           [button](QWidget* w)
                           {
                               auto* focused = qobject_cast<QPushButton*>(w->focusWidget());
                               EXPECT_EQ(focused ? focused->text().remove(u'&') : QString(), button);
                               PressKey(*CWnd::FromHandle(w), Qt::Key_Return);
                           });
    }

    static std::function<bool(QWidget*)> IsBoxSaying(const QString& text)
    {
        return [text](QWidget* w)
        {
            auto* box = dynamic_cast<CDlgMessageBox*>(CWnd::FromHandle(w));
            return box && box->m_text.startsWith(text);
        };
    }

    // No test recipient is set: the box says so and the address is typed into the Add Recipient
    // dialog that follows.
    static ModalScript& TypeTestRecipient(ModalScript& script, const QString& typed)
    {
        return BoxOnTheRoad(
                   script,
                   QStringLiteral("The Email address for the test recipient has not been filled out."),
                   QStringLiteral("OK"))
            .Then([](QWidget* w) { return dynamic_cast<CDlgUserAdd*>(CWnd::FromHandle(w)) != nullptr; },
                  [typed](QWidget* w)
                  {
                      DialogTest::TypeOver(CWnd::FromHandle(w)->GetDlgItem(IDC_EMAIL)->GetSafeHwnd(), typed);
                      ClickButton(w, QStringLiteral("OK"));
                  });
    }

    AiosmtpdServer m_relay;
};
} // namespace

// The Send window's "Number of emails" is the send's own answer to who is waiting, also where the
// record of the issue's sends on this computer knows better than the file's log: returned mail
// that failed both for good, saved in another copy, leaves nobody, and the send then says that
// everyone had it; a clear saved in another copy mails that one again. The record is read beside
// the window, which counts meanwhile.
TEST_F(SendCommands, NumberOfEmailsIsTheSendsOwnAnswerWhereTheRecordKnowsBetter)
{
    const QString ann = QStringLiteral("ann@one.test");
    const QString bo = QStringLiteral("bo@one.test");
    const struct
    {
        const char* name;
        bool logSent;
        QList<QPair<QString, int>> recorded;
        QString count;
        qsizetype mailed;
    } cases[] = {
        {"returned for good",
         false,
         {{ann, ndb::NdbSendFailedPermanently}, {bo, ndb::NdbSendFailedPermanently}},
         QStringLiteral("0"),
         0},
        {"cleared in a copy", true, {{ann, 0}}, QStringLiteral("1"), 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QByteArrayList before = m_relay.Messages();
        auto letter = MakeLetter();
        if (c.logSent)
            for (const QString& address : {ann, bo})
                letter->Log().SetStatus(ndb::NdbSendSent, address);
        ASSERT_EQ(ndb::CNdbSendRecord::SetStates(letter->GetString(ndb::NewsletterId), c.recorded), 0);
        CMainWnd& window = Open(*letter);
        ModalScript script;
        script.Then(IsSendDialog,
                    [&](QWidget* w)
                    {
                        CDlgSend& dialog = *SendDialogOf(w);
                        QString shown;
                        EXPECT_TRUE(WaitInEventLoop(
                            [&]
                            {
                                shown = ShownSummary(dialog);
                                return shown.contains(
                                    QStringLiteral("<td class=\"text\">%1</td>").arg(c.count));
                            }))
                            << "the window shows: " << shown.toStdString();
                        ClickButton(w, QStringLiteral("Send"));
                    });
        if (c.mailed == 0)
            Box(script, QStringLiteral("This newsletter has already been sent to all recipients."),
                QStringLiteral("OK"));
        else
            script.Then(IsStatusDialog, CloseWhenFinished);
        Run(window, SendItem, script);
        const QByteArrayList mailed = m_relay.Messages().mid(before.size());
        EXPECT_EQ(mailed.size(), c.mailed);
        if (c.mailed == 1)
            EXPECT_TRUE(SendTest::ReadCopy(mailed.front()).to.contains(ann));
        StopProgram();
    }
}

// Send from the Tools menu: the Send dialog sums up the send, its Send button hands over to the
// status dialog, and each enabled recipient gets one copy with its own fields merged. The send
// log is saved with the newsletter at once.
TEST_F(SendCommands, SendMailsEachEnabledRecipientAndSavesTheLog)
{
    auto letter = MakeLetter();
    CMainWnd& window = Open(*letter);
    ModalScript script;
    script
        .Then(IsSendDialog,
              [](QWidget* w)
              {
                  const QString page = SendDialogOf(w)->BuildSummaryPage();
                  EXPECT_EQ(SummaryValue(page, QStringLiteral("Number of emails")), QStringLiteral("2"));
                  EXPECT_EQ(SummaryValue(page, QStringLiteral("Send mode")),
                            QStringLiteral("Relaying Server"));
                  EXPECT_TRUE(ShownSummary(*SendDialogOf(w)).contains(QLatin1String("Spring news")));
                  ClickButton(w, QStringLiteral("Send"));
              })
        .Then(IsStatusDialog, CloseWhenFinished);
    Run(window, SendItem, script);

    const QByteArrayList messages = m_relay.Messages();
    ASSERT_EQ(messages.size(), 2);
    std::map<QString, SendTest::ReceivedCopy> copies;
    for (const QByteArray& message : messages)
    {
        const SendTest::ReceivedCopy copy = SendTest::ReadCopy(message);
        copies[copy.to] = copy;
    }
    ASSERT_EQ(copies.size(), 2u);
    const SendTest::ReceivedCopy& ann = copies.begin()->second;
    const SendTest::ReceivedCopy& bo = std::next(copies.begin())->second;
    EXPECT_TRUE(copies.begin()->first.contains(QLatin1String("ann@one.test")));
    EXPECT_TRUE(ann.html.contains(QLatin1String("Dear Ann, spring"))) << ann.html.toStdString();
    EXPECT_TRUE(bo.html.contains(QLatin1String("Dear Bo, spring"))) << bo.html.toStdString();
    EXPECT_FALSE(ann.trackingId.isEmpty());
    EXPECT_NE(ann.trackingId, bo.trackingId);

    EXPECT_FALSE(Shown().IsModified());
    ndb::CNdbNewsletter saved;
    ASSERT_TRUE(saved.Load(Document("Spring.kvnl")));
    for (const char* address : {"ann@one.test", "bo@one.test"})
    {
        const ndb::CNdbLogEntry* entry = saved.Log().FindEntry(address);
        ASSERT_NE(entry, nullptr) << address;
        EXPECT_EQ(entry->GetInt(ndb::LogEntryStatus), ndb::NdbSendSent);
    }
    EXPECT_EQ(saved.Log().FindEntry(QStringLiteral("cy@one.test")), nullptr);
}

// What the returned mail and the person say after a send decides the next Send: a mailbox full
// for now (452) has its recipient mailed again, once; Clear Send Status has those cleared mailed
// once more, and nobody else.
TEST_F(SendCommands, ReturnedMailForNowAndClearSendStatusMailThoseAgainOnce)
{
    auto letter = MakeLetter();
    CMainWnd& window = Open(*letter);
    // With rows selected, Send asks whether to mail those only: No, everyone.
    const auto send = [&](bool rowsSelected = false)
    {
        ModalScript script;
        if (rowsSelected)
            Box(script, QStringLiteral("Do you want to send email to selected recipients only?"),
                QStringLiteral("No"));
        script.Then(IsSendDialog, [](QWidget* w) { ClickButton(w, QStringLiteral("Send")); })
            .Then(IsStatusDialog, CloseWhenFinished);
        Run(window, SendItem, script);
    };
    const auto copiesTo = [&]
    {
        std::map<QString, int> copies;
        for (const QByteArray& message : m_relay.Messages())
            ++copies[SendTest::ReadCopy(message).to];
        return copies;
    };
    send();
    ASSERT_EQ(copiesTo(), (std::map<QString, int>{{"ann@one.test", 1}, {"bo@one.test", 1}}));

    // Bo's mailbox is full for now: the report comes back to the bounce mailbox.
    QString boTracking;
    for (const QByteArray& message : m_relay.Messages())
        if (SendTest::ReadCopy(message).to == QLatin1String("bo@one.test"))
            boTracking = SendTest::ReadCopy(message).trackingId;
    const QString issue = Shown().GetString(ndb::NewsletterId);
    const QByteArray boId = boTracking.section(QStringLiteral("___"), 1).section(u'@', 0, 0).toLatin1();
    const DovecotServer mailbox(
        QStringLiteral("bounces"), QStringLiteral("pa55word"),
        {BounceReports::Report(issue, boId.constData(), "bo@one.test",
                               "Status: 4.2.2\nDiagnostic-Code: smtp; 452 4.2.2 Mailbox full")});
    ASSERT_TRUE(mailbox.IsRunning()) << mailbox.Log().toStdString();
    ndb::CNdbSender& sender = Shown().Sender();
    sender.SetField(ndb::SenderBounceEnabled, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
    sender.SetField(ndb::SenderPop3Server, ndb::CNdbFieldValue(QStringLiteral("127.0.0.1")));
    sender.SetField(ndb::SenderPop3Port, ndb::CNdbFieldValue(ndb::NdbValueInt, mailbox.Port()));
    sender.SetField(ndb::SenderPop3User, ndb::CNdbFieldValue(QStringLiteral("bounces")));
    sender.SetField(ndb::SenderPop3Password, ndb::CNdbFieldValue(QStringLiteral("pa55word")));
    {
        ModalScript script;
        Box(script, QStringLiteral("New status information is available."), QStringLiteral("Yes"));
        script.Start();
        PressKey(window, Qt::Key_3, Qt::ControlModifier);
        ASSERT_TRUE(WaitFor([&] { return script.Finished(); }));
    }
    send();
    EXPECT_EQ(copiesTo(), (std::map<QString, int>{{"ann@one.test", 1}, {"bo@one.test", 2}}));

    PressKey(window, Qt::Key_2, Qt::ControlModifier);
    CWndUsers& users = window.GetNewsletterView().GetUsersWindow();
    users.SendMessage(WM_COMMAND, ID_RECIPIENTS_SELECT_ALL);
    {
        ModalScript script;
        Box(script, QStringLiteral("Do you want to clear the status"), QStringLiteral("Yes"));
        script.Start();
        users.SendMessage(WM_COMMAND, ID_RECIPIENTS_CLEAR_STATUS);
        ASSERT_TRUE(WaitFor([&] { return script.Finished(); }));
    }
    send(true);
    EXPECT_EQ(copiesTo(), (std::map<QString, int>{{"ann@one.test", 2}, {"bo@one.test", 3}}));
}

// Test Send without a test recipient asks for one; the address is offered without the blanks
// typed around it, mailed whatever the send log holds, and offered again after a restart.
TEST_F(SendCommands, TestSendAsksForTheTestRecipientAndKeepsIt)
{
    auto letter = MakeLetter();
    letter->Log().SetStatus(ndb::NdbSendSent, QStringLiteral("tester@example.org"));
    CMainWnd& window = Open(*letter);
    const QString question = QStringLiteral("Do you wish to test send the newsletter to "
                                            "tester@example.org?\n\nThe test recipient settings can be "
                                            "edited from the main menu:\nTools - Settings for Test Send...");
    const auto savedBytes = [this](const char* name)
    {
        EXPECT_TRUE(Shown().Save(Document(name), QStringLiteral("Kelvora"), 2007, 1));
        QFile file(Document(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = savedBytes("before.kvnl");
    ModalScript script;
    TypeTestRecipient(script, QStringLiteral("  tester@example.org  "));
    Box(script, question, QStringLiteral("Yes"))
        .Then(IsSendDialog,
              [](QWidget* w)
              {
                  EXPECT_EQ(
                      SummaryValue(SendDialogOf(w)->BuildSummaryPage(), QStringLiteral("Number of emails")),
                      QStringLiteral("1"));
                  ClickButton(w, QStringLiteral("Send"));
              })
        .Then(IsStatusDialog, CloseWhenFinished);
    Run(window, TestSendItem, script);
    const QByteArrayList messages = m_relay.Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(SendTest::ReadCopy(messages.front()).to, QStringLiteral("tester@example.org"));
    // A test send leaves the send log and the rest of the newsletter as they were, unmarked.
    EXPECT_EQ(Shown().Log().FindEntry(QStringLiteral("ann@one.test")), nullptr);
    EXPECT_FALSE(Shown().IsModified());
    EXPECT_FALSE(window.GetSafeHwnd()->windowTitle().contains(u'*'));
    EXPECT_EQ(savedBytes("after.kvnl"), before) << "the whole document as it was";

    StopProgram();
    CMainWnd& again = StartProgram();
    ASSERT_TRUE(again.OpenNewsletter(Document("Spring.kvnl")));
    ModalScript later;
    Box(later, question, QStringLiteral("No"));
    Run(again, TestSendItem, later);
    EXPECT_EQ(m_relay.Messages().size(), 1);
}

// A layout that cannot be read to its end goes to nobody, and Send and Test Send alike say why.
TEST_F(SendCommands, SendAndTestSendSayThatTheLayoutCannotBeRead)
{
    auto letter = MakeLetter();
    letter->Layout().SetField(ndb::LayoutHtml,
                              ndb::CNdbFieldValue(QStringLiteral("<p>Spring is here</p><p class=\"cut")));
    CMainWnd& window = Open(*letter);
    const QString failure = QStringLiteral("Failed to send emails\n\nThe layout's HTML could not be read to "
                                           "its end: it is cut off or too large.");
    const auto sayWhy = [&](ModalScript& script)
    {
        script.Then(IsSendDialog, [](QWidget* w) { ClickButton(w, QStringLiteral("Send")); })
            .Then(
                [&](QWidget* w)
                {
                    auto* box = dynamic_cast<CDlgMessageBox*>(CWnd::FromHandle(w));
                    return box && box->m_text.startsWith(QLatin1String("Failed"));
                },
                [&](QWidget* w)
                {
                    EXPECT_EQ(dynamic_cast<CDlgMessageBox*>(CWnd::FromHandle(w))->m_text, failure);
                    ClickButton(w, QStringLiteral("OK"));
                });
    };
    ModalScript send;
    sayWhy(send);
    Run(window, SendItem, send);
    ModalScript test;
    TypeTestRecipient(test, QStringLiteral("tester@example.org"));
    Box(test, QStringLiteral("Do you wish to test send the newsletter to tester@example.org?"),
        QStringLiteral("Yes"));
    sayWhy(test);
    Run(window, TestSendItem, test);
    EXPECT_TRUE(m_relay.Messages().isEmpty());
}

// Direct delivery where no server can be connected to on port 25: the send is refused with the
// offer to set up a relay; No only closes, Yes opens the e-mail settings.
TEST_F(SendCommands, DirectDeliveryRefusedOffersTheDeliverySettings)
{
    const int closedPort = FreeLoopbackPort();
    WriteAppSettingString(HKEY_LOCAL_MACHINE, QStringLiteral("DirectTestServer"),
                          QStringLiteral("127.0.0.1"));
    WriteAppSettingDword(HKEY_LOCAL_MACHINE, QStringLiteral("DirectTestPort"), quint32(closedPort));
    auto letter = MakeLetter();
    letter->Sender().RemoveField(ndb::SenderDelivery);
    CMainWnd& window = Open(*letter);
    const QString refused = QStringLiteral(
        "Outgoing port 25 is blocked: this computer could not connect to any mail server it tried: "
        "127.0.0.1. Emails cannot be delivered directly from here; please use a Relaying Mail Server "
        "(SMTP).\n\nDo you want to specify the Relaying Mail Server now?");
    for (const QString& answer : {QStringLiteral("No"), QStringLiteral("Yes")})
    {
        ModalScript script;
        script.Then(IsSendDialog,
                    [](QWidget* w)
                    {
                        EXPECT_EQ(
                            SummaryValue(SendDialogOf(w)->BuildSummaryPage(), QStringLiteral("Send mode")),
                            QStringLiteral("Direct"));
                        ClickButton(w, QStringLiteral("Send"));
                    });
        Box(script, refused, answer);
        if (answer == QLatin1String("Yes"))
            script.Then(IsSettingsSheet, [](QWidget* w) { ClickButton(w, QStringLiteral("Cancel")); });
        Run(window, SendItem, script);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_TRUE(m_relay.Messages().isEmpty());
    EXPECT_EQ(Shown().Log().FindEntry(QStringLiteral("ann@one.test")), nullptr);
}

// The Send dialog checks direct delivery on a thread: an exchanger that takes the connection and
// never greets leaves the dialog painting, its Send button off, and Cancel ends it at once.
TEST_F(SendCommands, SendInDirectModeNeverWaitsOnASilentExchanger)
{
    const SilentPeer silent;
    WriteAppSettingString(HKEY_LOCAL_MACHINE, QStringLiteral("DirectTestServer"),
                          QStringLiteral("127.0.0.1"));
    WriteAppSettingDword(HKEY_LOCAL_MACHINE, QStringLiteral("DirectTestPort"), quint32(silent.Port()));
    auto letter = MakeLetter();
    letter->Sender().RemoveField(ndb::SenderDelivery);
    CMainWnd& window = Open(*letter);
    WindowThreadWatch watch(silent);
    ModalScript script;
    script.Then(IsSendDialog,
                [&](QWidget* w)
                {
                    ClickButton(w, QStringLiteral("Send"));
                    CDlgSend& dialog = *SendDialogOf(w);
                    EXPECT_FALSE(dialog.GetDlgItem(IDOK)->GetSafeHwnd()->isEnabled()) << "off while checking";
                    EXPECT_TRUE(watch.AnsweredWhileThePeerKeptSilent()) << "the dialog keeps answering";
                    EXPECT_TRUE(ClickButton(w, QStringLiteral("Cancel")));
                });
    Run(window, SendItem, script);
    EXPECT_TRUE(WaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_TRUE(silent.HoldsEveryConnectionSince(watch.Begun()))
        << "the dialog closed only once the check had given up on the exchanger";
    EXPECT_TRUE(m_relay.Messages().isEmpty());
    EXPECT_EQ(Shown().Log().FindEntry(QStringLiteral("ann@one.test")), nullptr);
}

// Every network action a person can start, each against a server that takes the connection and
// never says a word, reached through the control a person uses (Check for Updates with nothing
// open, as its menu item wants): while it waits, the window's
// thread keeps answering, and the window's Cancel, Close or Abort answers (it closes, or asks first
// where a send would stop) while the program still holds its requests to the server: a window that
// waited for them would answer only after the program had given up on the server.
TEST_F(SendCommands, EveryNetworkActionAgainstASilentServerLeavesTheProgramAnswering)
{
    const SilentPeer silent;
    const QString silentSite = QStringLiteral("http://127.0.0.1:%1").arg(silent.Port());
    const auto silentStore = [&](ndb::CNdbNewsletter&)
    {
        WriteAppSettingString(HKEY_LOCAL_MACHINE, QStringLiteral("StoreAddress"), silentSite);
        WriteAppSettingDword(HKEY_LOCAL_MACHINE, QStringLiteral("UpdateOnStart"), 0);
        ShellHooks::Get().runUpdate = &CDlgUpdate::Run;
    };
    const auto silentRelay = [&](ndb::CNdbNewsletter& letter) { SendTest::UseRelay(letter, silent.Port()); };
    const auto silentExchanger = [&](ndb::CNdbNewsletter& letter)
    {
        WriteAppSettingString(HKEY_LOCAL_MACHINE, QStringLiteral("DirectTestServer"),
                              QStringLiteral("127.0.0.1"));
        WriteAppSettingDword(HKEY_LOCAL_MACHINE, QStringLiteral("DirectTestPort"), quint32(silent.Port()));
        letter.Sender().RemoveField(ndb::SenderDelivery);
    };
    const auto silentFtp = [&](ndb::CNdbNewsletter& letter)
    {
        ndb::CNdbSender& sender = letter.Sender();
        sender.SetField(ndb::SenderFtpServer, ndb::CNdbFieldValue(QStringLiteral("127.0.0.1")));
        sender.SetField(ndb::SenderSiteNumber424, ndb::CNdbFieldValue(ndb::NdbValueInt, silent.Port()));
        sender.SetField(ndb::SenderWebView, ndb::CNdbFieldValue(ndb::NdbValueBool, true));
        sender.SetField(ndb::SenderSiteWebView, ndb::CNdbFieldValue(ndb::NdbValueBool, true));
    };
    const auto silentStatistics = [&](ndb::CNdbNewsletter& letter)
    {
        ndb::CNdbSender& sender = letter.Sender();
        sender.SetField(ndb::SenderSiteAccess650,
                        ndb::CNdbFieldValue(silentSite + QStringLiteral("/qorx.php")));
        sender.SetField(ndb::SenderTracking, ndb::CNdbFieldValue(ndb::NdbValueBool, true));
        sender.SetField(ndb::SenderSiteStatistics, ndb::CNdbFieldValue(ndb::NdbValueBool, true));
    };
    const auto silentMailServers = [&](ndb::CNdbNewsletter& letter)
    {
        silentExchanger(letter);
        ndb::CNdbSender& sender = letter.Sender();
        sender.SetField(ndb::SenderRelayServer, ndb::CNdbFieldValue(QStringLiteral("127.0.0.1")));
        sender.SetField(ndb::SenderRelayPort, ndb::CNdbFieldValue(ndb::NdbValueInt, silent.Port()));
        sender.SetField(ndb::SenderPop3Server, ndb::CNdbFieldValue(QStringLiteral("127.0.0.1")));
        sender.SetField(ndb::SenderPop3Port, ndb::CNdbFieldValue(ndb::NdbValueInt, silent.Port()));
        sender.SetField(ndb::SenderBounceEnabled, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
    };
    const auto clickSend = [](ModalScript& script)
    { script.Then(IsSendDialog, [](QWidget* w) { ClickButton(w, QStringLiteral("Send")); }); };
    const auto isWait = [](QWidget* w) { return dynamic_cast<CDlgBackgroundWait*>(CWnd::FromHandle(w)); };
    const auto checkOnDeliveryPage = [](int method, int button)
    {
        return [method, button](ModalScript& script)
        {
            script.Then(IsSettingsSheet,
                        [method, button](QWidget* w)
                        {
                            auto& sheet = *dynamic_cast<CPropertySheet*>(CWnd::FromHandle(w));
                            EmailSettingsTest::ClickTab(sheet, EmailSettingsSheet::DeliveryPage);
                            CWnd& page = *sheet.GetActivePage();
                            ServicesUi::ClickBox(page, method);
                            ServicesUi::Click(page, button);
                        });
        };
    };
    // The site-account wizard's first step, typed up to its Check button.
    const auto checkSiteAccount = [&](ModalScript& script)
    {
        script
            .ThenTitled(QStringLiteral("Manage Quorvane"),
                        [](QWidget* w) { ServicesUi::Click(*CWnd::FromHandle(w), IDC_SITE_ACCOUNTS_ADD); })
            .Then([](QWidget* w) { return dynamic_cast<CPropertySheet*>(CWnd::FromHandle(w)) != nullptr; },
                  [&](QWidget* w)
                  {
                      CWnd& step = *dynamic_cast<CPropertySheet*>(CWnd::FromHandle(w))->GetActivePage();
                      ServicesUi::Type(step, IDC_WEBSITE_URL, silentSite + QStringLiteral("/news/"));
                      ServicesUi::Type(step, IDC_FTP_SERVER2, QStringLiteral("127.0.0.1"));
                      ServicesUi::Type(step, IDC_FTP_USER, QStringLiteral("news"));
                      ServicesUi::Type(step, IDC_FTP_PASSWORD, QStringLiteral("secret"));
                      ServicesUi::Click(step, IDC_ADVANCED);
                  })
            .ThenTitled(QStringLiteral("FTP and Web Server Advanced Settings"),
                        [&](QWidget* w)
                        {
                            ServicesUi::Type(*CWnd::FromHandle(w), IDC_FTP_PORT,
                                             QString::number(silent.Port()));
                            ClickButton(w, QStringLiteral("OK"));
                        })
            .ThenAgain(
                [](QWidget* w) { return dynamic_cast<CPropertySheet*>(CWnd::FromHandle(w)) != nullptr; },
                [](QWidget* w) {
                    ServicesUi::Click(*dynamic_cast<CPropertySheet*>(CWnd::FromHandle(w))->GetActivePage(),
                                      IDC_CHECK);
                });
    };
    // After the aborted check the wizard is still there: it is left without saving.
    const auto leaveSiteAccounts = [](ModalScript& script)
    {
        script.ThenAgain([](QWidget* w)
                         { return dynamic_cast<CPropertySheet*>(CWnd::FromHandle(w)) != nullptr; },
                         [](QWidget* w) { ClickButton(w, QStringLiteral("Cancel")); });
        Box(script, QStringLiteral("Are you sure you wish to exit without saving?"), QStringLiteral("Yes"))
            .ThenAgain([](QWidget* w) { return w->windowTitle() == QLatin1String("Manage Quorvane"); },
                       [](QWidget* w) { ClickButton(w, QStringLiteral("Close")); });
    };
    const QString stop = QStringLiteral("Stop sending?");
    // A relay that never greeted has no message to answer about: the send ends at once.
    const auto aborted = [](ModalScript& script)
    { Box(script, QStringLiteral("Aborted!"), QStringLiteral("OK")); };
    const struct
    {
        const char* name;
        std::function<void(ndb::CNdbNewsletter&)> setup;
        QStringList menu;
        std::function<void(ModalScript&)> reach;
        std::function<bool(QWidget*)> waits;
        QString cancel;
        QString question; // asked before a send stops; empty where the window just closes
        std::function<void(ModalScript&)> leave{[](ModalScript&) {}}; // the windows left open
    } actions[] = {
        {"Check for Updates",
         silentStore,
         {"&Tools", "Check for &Updates"},
         [](ModalScript&) {},
         [](QWidget* w) { return w->windowTitle() == QLatin1String("Update"); },
         "Cancel",
         ""},
        {"template gallery",
         silentStore,
         {"&File", "&Create Newsletter..."},
         [](ModalScript&) {},
         isWait,
         "Abort",
         ""},
        {"Send, relay", silentRelay, {"&Tools", SendItem}, clickSend, IsStatusDialog, "Abort", stop, aborted},
        {"Test Send, relay",
         silentRelay,
         {"&Tools", TestSendItem},
         [&](ModalScript& script)
         {
             TypeTestRecipient(script, QStringLiteral("test@one.test"));
             Box(script, QStringLiteral("Do you wish to test send"), QStringLiteral("Yes"));
             clickSend(script);
         },
         IsStatusDialog,
         "Abort",
         stop,
         aborted},
        {"Send, direct", silentExchanger, {"&Tools", SendItem}, clickSend, IsSendDialog, "Cancel", ""},
        {"web-view upload", silentFtp, {"&Tools", SendItem}, clickSend, IsStatusDialog, "Abort", stop},
        {"link registration",
         silentStatistics,
         {"&Tools", SendItem},
         clickSend,
         IsStatusDialog,
         "Abort",
         stop},
        {"Check direct delivery",
         silentMailServers,
         {"&Edit", "&Newsletter", "&Email", "E&mail Settings..."},
         checkOnDeliveryPage(IDC_DIRECT, IDC_CHECK_DIRECT),
         IsSettingsSheet,
         "Cancel",
         ""},
        {"Check relay",
         silentMailServers,
         {"&Edit", "&Newsletter", "&Email", "E&mail Settings..."},
         checkOnDeliveryPage(IDC_RELAY, IDC_CHECK_RELAY),
         IsSettingsSheet,
         "Cancel",
         ""},
        {"Check bounce mailbox",
         silentMailServers,
         {"&Edit", "&Newsletter", "&Email", "E&mail Settings..."},
         checkOnDeliveryPage(IDC_DIRECT, IDC_CHECK_POP3),
         IsSettingsSheet,
         "Cancel",
         ""},
        {"site account check",
         [](ndb::CNdbNewsletter&) {},
         {"&Tools", "Manage &Quorvane..."},
         checkSiteAccount,
         isWait,
         "Abort",
         "",
         leaveSiteAccounts},
    };
    // One program for all: each action but the first, which wants nothing open, on a newsletter
    // of its own.
    CMainWnd& window = StartProgram();
    for (const auto& action : actions)
    {
        SCOPED_TRACE(action.name);
        auto letter = MakeLetter();
        action.setup(*letter);
        if (&action != &actions[0])
        {
            const QString path = Document(QString::fromLatin1(action.name).remove(u' ') + ".kvnl");
            EXPECT_TRUE(letter->Save(path, QStringLiteral("Kelvora"), 2007, 1));
            // What the last action wrote into its newsletter's log is not the question here.
            if (ndb::CNdbNewsletter* previous = m_app->GetContext()->GetCurrentNewsletter())
                previous->SetModified(false);
            EXPECT_TRUE(window.OpenNewsletter(path));
        }
        WindowThreadWatch watch(silent);
        bool answered = false;
        // Whether the program still held its requests to the server as the window answered.
        bool answeredHolding = false;
        QPointer<QWidget> waiting;
        ModalScript script;
        action.reach(script);
        // The window that waits may be the one the last step clicked in.
        script.ThenAgain(action.waits,
                         [&](QWidget* w)
                         {
                             waiting = w;
                             EXPECT_TRUE(watch.AnsweredWhileThePeerKeptSilent())
                                 << "the window keeps answering";
                             EXPECT_TRUE(ClickButton(w, action.cancel));
                             if (action.question.isEmpty())
                             {
                                 answered = WaitFor([&] { return !waiting || !waiting->isVisible(); });
                                 answeredHolding = silent.HoldsEveryConnectionSince(watch.Begun());
                             }
                         });
        if (!action.question.isEmpty())
        {
            script.Then(
                [&](QWidget* w)
                {
                    auto* box = dynamic_cast<CDlgMessageBox*>(CWnd::FromHandle(w));
                    return box && box->m_text.startsWith(action.question);
                },
                [&](QWidget* w)
                {
                    answered = true;
                    answeredHolding = silent.HoldsEveryConnectionSince(watch.Begun());
                    // The send, the upload or the registration ends with the answer.
                    ClickButton(w, QStringLiteral("Yes"));
                });
        }
        action.leave(script);
        script.Start();
        EXPECT_TRUE(ChooseMenuItem(window, action.menu));
        EXPECT_TRUE(WaitFor([&] { return script.Finished() && !QApplication::activeModalWidget(); }));
        EXPECT_TRUE(answered) << "the window answers its " << action.cancel.toStdString();
        EXPECT_TRUE(answeredHolding) << "the window answered its " << action.cancel.toStdString()
                                     << " only once the program had given up on the server";
        EXPECT_TRUE(m_relay.Messages().isEmpty());
    }
}

// The statistics page asks the site for its statistics and checks the bounce mailbox, each on its
// own: a site and a mailbox that never answer leave the main window answering, and the person goes
// back to the list at once.
TEST_F(SendCommands, StatisticsPageAgainstASilentSiteAndMailboxLeavesTheMainWindowAnswering)
{
    const SilentPeer silent;
    auto letter = MakeLetter();
    ndb::CNdbSender& sender = letter->Sender();
    sender.SetField(ndb::SenderSiteAccess650,
                    ndb::CNdbFieldValue(QStringLiteral("http://127.0.0.1:%1/qorx.php").arg(silent.Port())));
    sender.SetField(ndb::SenderTracking, ndb::CNdbFieldValue(ndb::NdbValueBool, true));
    sender.SetField(ndb::SenderDynamicServices, ndb::CNdbFieldValue(ndb::NdbValueBool, true));
    sender.SetField(ndb::SenderBounceEnabled, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
    sender.SetField(ndb::SenderPop3Server, ndb::CNdbFieldValue(QStringLiteral("127.0.0.1")));
    sender.SetField(ndb::SenderPop3Port, ndb::CNdbFieldValue(ndb::NdbValueInt, silent.Port()));
    sender.SetField(ndb::SenderPop3User, ndb::CNdbFieldValue(QStringLiteral("bounces")));
    sender.SetField(ndb::SenderPop3Password, ndb::CNdbFieldValue(QStringLiteral("pa55word")));
    CMainWnd& window = Open(*letter);
    window.ShowWindow(SW_SHOW);
    // A window that waited for the silent site or mailbox would have given up on a request first.
    WindowThreadWatch watch(silent);
    PressKey(window, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(window.GetNewsletterView().GetVisiblePage(), 3);
    EXPECT_TRUE(silent.HoldsEveryConnectionSince()) << "the page shows only after giving up on the site";
    EXPECT_TRUE(watch.AnsweredWhileThePeerKeptSilent()) << "the main window keeps answering";
    PressKey(window, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(window.GetNewsletterView().GetVisiblePage(), 2);
    EXPECT_TRUE(silent.HoldsEveryConnectionSince()) << "the list shows only after giving up on the site";
    EXPECT_FALSE(silent.Connections().empty());
}

// A page under the size at which webmail programs cut a mail, whose mail grows past it: the Send
// dialog says so in its summary before anything is mailed, and Send still mails it.
TEST_F(SendCommands, SendDialogSaysWhenTheMailGrowsPastTheWebmailCut)
{
    auto letter = MakeLetterPastTheWebmailCut();
    CMainWnd& window = Open(*letter);
    ModalScript script;
    script
        .Then(IsSendDialog,
              [](QWidget* w)
              {
                  const QString shown = ShownSummary(*SendDialogOf(w));
                  EXPECT_TRUE(shown.contains(QLatin1String("Size of the email"))) << shown.toStdString();
                  EXPECT_TRUE(shown.contains(QLatin1String(
                      "webmail programs cut an email over 100 KB, so readers there see its end and "
                      "unsubscribe link only after opening the rest. Shorten the page or send as it is.")))
                      << shown.toStdString();
                  ClickButton(w, QStringLiteral("Send"));
              })
        .Then(IsStatusDialog, CloseWhenFinished);
    Run(window, SendItem, script);
    EXPECT_EQ(m_relay.Messages().size(), 2) << "the warning does not stop the send";
}

// The summary is a page of the local server: fetched over HTTP it is the expected page of the
// fixture and valid XHTML; the browser shows the subject's markup as text, and goes nowhere but
// to blank pages and the server's own web store.
TEST_F(SendCommands, SummaryComesFromTheLocalServerAndStaysPut)
{
    auto letter = SendSummaryFixture::MakeFixture();
    letter->SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
    CMainWnd& window = Open(*letter);
    const int port = m_app->GetContext()->GetServerPort();
    ModalScript script;
    script.Then(IsSendDialog,
                [port](QWidget* w)
                {
                    CDlgSend& dialog = *SendDialogOf(w);
                    const QString shown = ShownSummary(dialog);
                    EXPECT_TRUE(shown.contains(
                        QLatin1String("Spring &lt;script&gt;alert(1)&lt;/script&gt; &amp; more")))
                        << shown.toStdString();
                    EXPECT_FALSE(shown.contains(QLatin1String("<script")));

                    const PageServerTest::Fetched fetched =
                        PageServerTest::Fetch(port, QStringLiteral("/webstore/dlgsend.htm"));
                    EXPECT_EQ(fetched.exitCode, 0);
                    EXPECT_EQ(QString::fromUtf8(fetched.response.body), SendSummaryFixture::ExpectedPage());
                    EXPECT_EQ(XhtmlValidationErrors(fetched.response.body), QString());

                    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
                    const std::pair<QString, LRESULT> addresses[] = {
                        {"about:blank", 0},
                        {base + "webstore/dlgsend.htm", 0},
                        {base + "webstore/other.htm?x=1", 0},
                        {"about:blank#webstore/", 0},
                        {"about:srcdoc", 1},
                        {base + "webstore/../img/logo.png", 1},
                        {base + "webstore/%2e%2e/logo.png", 1},
                        {base + "img/webstore/x.htm", 1},
                        {QStringLiteral("http://127.0.0.1:%1/webstore/dlgsend.htm").arg(port + 1), 1},
                        {QStringLiteral("http://localhost:%1/webstore/dlgsend.htm").arg(port), 1},
                        {"http://example.org/webstore/dlgsend.htm", 1},
                        {"http://localhost.example.org:" + QString::number(port) + "/webstore/", 1},
                        {"http://user@localhost:" + QString::number(port) + "/webstore/dlgsend.htm", 1},
                        {"file:///tmp/webstore/dlgsend.htm", 1},
                        {"javascript:alert(1)//webstore/", 1},
                    };
                    for (const auto& [address, reply] : addresses)
                        EXPECT_EQ(dialog.SendMessage(UM_BROWSER_BEFORE_NAVIGATE, CDlgSend::BrowserId,
                                                     reinterpret_cast<LPARAM>(&address)),
                                  reply)
                            << address.toStdString();

                    // A page that tries to go elsewhere stays where it is, once the engine has
                    // ended the refused load.
                    auto* view = qobject_cast<QWebEngineView*>(dialog.GetBrowser().GetSafeHwnd());
                    ASSERT_NE(view, nullptr);
                    QSignalSpy loads(view->page(), &QWebEnginePage::loadFinished);
                    dialog.GetBrowser().Navigate(QStringLiteral("file:///etc/hostname"));
                    ASSERT_TRUE(WaitFor([&] { return !loads.isEmpty(); }));
                    EXPECT_FALSE(loads.first().first().toBool());
                    EXPECT_TRUE(ShownSummary(dialog).contains(QLatin1String("Number of emails")));
                    ClickButton(w, QStringLiteral("Close"));
                });
    Run(window, SendItem, script);
    EXPECT_TRUE(m_relay.Messages().isEmpty());
    EXPECT_FALSE(Shown().IsModified());
}

// The checks before the Send dialog, in the order a user meets them, each leading to the place
// that needs fixing: no recipient enabled, nothing left to send, no From address, no subject (the
// dialog still opens, and its settings button returns to it), the e-mail being edited.
TEST_F(SendCommands, ChecksBeforeTheDialogLeadToWhatNeedsFixing)
{
    auto letter = MakeLetter();
    CMainWnd& window = Open(*letter);
    CViewNewsletter& view = window.GetNewsletterView();
    ndb::CNdbNewsletter& shown = Shown();
    const auto setEnabled = [&](int index, bool on) {
        shown.Users().GetUserAt(index)->SetField(ndb::UserEnabled,
                                                 ndb::CNdbFieldValue(ndb::NdbValueBool, on));
    };
    {
        setEnabled(0, false);
        setEnabled(1, false);
        ModalScript hidden;
        BoxOnTheRoad(hidden,
                     QStringLiteral("No recipients are enabled.\n\nDo you wish to add recipients now?"),
                     QStringLiteral("Yes"));
        Run(window, SendItem, hidden);
        EXPECT_EQ(view.GetVisiblePage(), 2);
        ModalScript visible;
        Box(visible, QStringLiteral("No recipients are enabled. Please add new"), QStringLiteral("OK"));
        Run(window, SendItem, visible);
        setEnabled(0, true);
        setEnabled(1, true);
    }
    {
        shown.Log().SetStatus(ndb::NdbSendSent, QStringLiteral("ann@one.test"));
        shown.Log().SetStatus(ndb::NdbSendFailedPermanently, QStringLiteral("bo@one.test"));
        ModalScript all;
        Box(all, QStringLiteral("This newsletter has already been sent to all recipients."),
            QStringLiteral("OK"));
        Run(window, SendItem, all);
        setEnabled(1, false);
        ModalScript one;
        Box(one, QStringLiteral("This newsletter has already been sent to this recipient."),
            QStringLiteral("OK"));
        Run(window, SendItem, one);
        setEnabled(1, true);
        shown.Log().DeleteAllEntries();
    }
    {
        const QString from = shown.Sender().GetString(ndb::SenderFromAddress);
        // A text that is no address stops the send as a missing address does.
        for (const QString wrong : {QStringLiteral("r"), QStringLiteral("news@"), QStringLiteral("news@one")})
        {
            SCOPED_TRACE(wrong.toStdString());
            shown.Sender().SetField(ndb::SenderFromAddress, ndb::CNdbFieldValue(wrong));
            ModalScript script;
            Box(script, QStringLiteral("You have to specify the from email-address"), QStringLiteral("OK"))
                .Then(IsSettingsSheet, [](QWidget* w) { ClickButton(w, QStringLiteral("Cancel")); });
            Run(window, SendItem, script);
        }
        shown.Sender().RemoveField(ndb::SenderFromAddress);
        ModalScript script;
        Box(script, QStringLiteral("You have to specify the from email-address"), QStringLiteral("OK"))
            .Then(IsSettingsSheet, [](QWidget* w) { ClickButton(w, QStringLiteral("Cancel")); });
        Run(window, SendItem, script);
        EXPECT_TRUE(shown.Sender().GetString(ndb::SenderFromAddress).isEmpty());
        // The settings wait in the From field, and the address typed there lets the send go on
        // to its dialog.
        ModalScript given;
        Box(given, QStringLiteral("You have to specify the from email-address"), QStringLiteral("OK"))
            .Then(IsSettingsSheet,
                  [&](QWidget* w)
                  {
                      QWidget* field = nullptr;
                      EXPECT_TRUE(WaitFor(
                          [&]
                          {
                              field = QApplication::focusWidget();
                              CWnd* wnd = field ? CWnd::FromHandle(field) : nullptr;
                              return wnd && wnd->GetDlgCtrlID() == IDC_FROM_ADDRESS;
                          }))
                          << "the focus in the From field";
                      if (field)
                          QTest::keyClicks(field, from);
                      ClickButton(w, QStringLiteral("OK"));
                  })
            .Then(IsSendDialog, [](QWidget* w) { ClickButton(w, QStringLiteral("Close")); });
        Run(window, SendItem, given);
        EXPECT_EQ(shown.Sender().GetString(ndb::SenderFromAddress), from);
        shown.Sender().SetField(ndb::SenderFromAddress, ndb::CNdbFieldValue(from));
    }
    {
        shown.RemoveField(ndb::NewsletterName);
        ModalScript script;
        BoxOnTheRoad(script, QStringLiteral("The subject for this newsletter has not yet been specified."),
                     QStringLiteral("Yes"))
            .Then(IsSettingsSheet, [](QWidget* w) { ClickButton(w, QStringLiteral("Cancel")); })
            .Then(IsSendDialog, [](QWidget* w) { ClickButton(w, QStringLiteral("Email Settings...")); })
            .Then(IsSettingsSheet, [](QWidget* w) { ClickButton(w, QStringLiteral("Cancel")); })
            .Then(IsSendDialog, [](QWidget* w) { ClickButton(w, QStringLiteral("Close")); });
        Run(window, SendItem, script);
        shown.SetField(ndb::NewsletterName, ndb::CNdbFieldValue(QStringLiteral("Spring news")));
    }
    {
        PressKey(window, Qt::Key_1, Qt::ControlModifier);
        ASSERT_TRUE(ShownPageText(window).contains(QLatin1String("spring is here")));
        PressKey(window, Qt::Key_E, Qt::ControlModifier);
        ASSERT_TRUE(view.IsEditing());
        PressKey(window, Qt::Key_2, Qt::ControlModifier);
        ModalScript script;
        Box(script, QStringLiteral("The Newsletter can not be sent when the email is being edited."),
            QStringLiteral("OK"));
        Run(window, SendItem, script);
        EXPECT_EQ(view.GetVisiblePage(), 1);
    }
    EXPECT_TRUE(m_relay.Messages().isEmpty());
    EXPECT_EQ(shown.Log().GetEntries().size(), 0u);
}

// With rows selected on the recipients page Send asks whether to mail only those: Yes takes the
// enabled ones among them, No every enabled recipient, Cancel nothing.
TEST_F(SendCommands, SendToSelectedRecipientsOnly)
{
    auto letter = MakeLetter();
    CMainWnd& window = Open(*letter);
    CWndUsers& users = window.GetNewsletterView().GetUsersWindow();
    PressKey(window, Qt::Key_2, Qt::ControlModifier);
    QWidget* list = users.GetList().GetSafeHwnd();
    const auto rowPoint = [](int row)
    { return QPoint(40, CKVList::HeaderHeight + row * CKVList::RowHeight + CKVList::RowHeight / 2); };
    QTest::mouseClick(list, Qt::LeftButton, {}, rowPoint(0));
    QTest::mouseClick(list, Qt::LeftButton, Qt::ControlModifier, rowPoint(2));
    CWndUsers::SelectedUsers selected;
    users.GetSelectedUsers(selected);
    QStringList addresses;
    for (const auto& [row, user] : selected)
        addresses << user->GetString(ndb::UserEmail);
    addresses.sort();
    ASSERT_EQ(addresses, (QStringList{"ann@one.test", "cy@one.test"}));

    const QString question = QStringLiteral("Do you want to send email to selected recipients only?");
    for (const auto& [answer, count] : {std::pair{QStringLiteral("Yes"), QStringLiteral("1")},
                                        std::pair{QStringLiteral("No"), QStringLiteral("2")}})
    {
        ModalScript script;
        Box(script, question, answer)
            .Then(IsSendDialog,
                  [count](QWidget* w)
                  {
                      EXPECT_EQ(SummaryValue(SendDialogOf(w)->BuildSummaryPage(),
                                             QStringLiteral("Number of emails")),
                                count);
                      ClickButton(w, QStringLiteral("Close"));
                  });
        Run(window, SendItem, script);
    }
    ModalScript cancelled;
    Box(cancelled, question, QStringLiteral("Cancel"));
    Run(window, SendItem, cancelled);
    EXPECT_TRUE(m_relay.Messages().isEmpty());
}

// The Send dialog on a screen, with its summary drawn by the web engine: only an X display
// shows it, so the build runs this case on a virtual one and it skips itself elsewhere.
TEST_F(SendCommands, PictureOfTheSendDialogWithItsSummary)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "needs an X display: registered on X only";
    auto letter = SendSummaryFixture::MakeFixture();
    CMainWnd& window = Open(*letter);
    ModalScript script;
    script.Then(IsSendDialog,
                [](QWidget* w)
                {
                    CDlgSend& dialog = *SendDialogOf(w);
                    ASSERT_FALSE(ShownSummary(dialog).isEmpty());
                    // The summary's rows of text drawn in the page's area.
                    const QRect page = AreaInWindow(dialog.GetBrowser().GetSafeHwnd());
                    QImage picture;
                    const bool shown = GrabWhenShown(
                        w, [&](const QImage& grab) { return DarkPixels(grab, page) > 200; }, picture);
                    EXPECT_TRUE(picture.save(DialogTest::ArtifactPath(QStringLiteral("send-233.png"))));
                    EXPECT_TRUE(shown) << "the summary's text never showed";
                    // The page is white at the top, above its rows.
                    EXPECT_GT(qGray(picture.pixel(page.center().x(), page.top() + 4)), 230);
                    ClickButton(w, QStringLiteral("Close"));
                });
    Run(window, SendItem, script);
}

// Reached by a person's keys on X: a page under the size at which webmail programs cut a mail,
// whose mail grows past it once its boxes are tables. The Send window's summary names the mail's
// and the page's sizes in amber before anything is mailed; Close by its Alt letter mails nobody.
TEST_F(SendCommands, PictureOfTheSendDialogWarningOfTheWebmailCut)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "registered on X only";
    WindowManager manager;
    ASSERT_TRUE(manager.Start());
    auto letter = MakeLetterPastTheWebmailCut();
    CMainWnd& window = Open(*letter);
    QWidget* main = window.GetSafeHwnd();
    ASSERT_TRUE(WindowManager::Activate(QString::number(main->winId())));
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == main; }));
    ModalScript script;
    script
        .Then(IsSendDialog,
              [](QWidget* w)
              {
                  CDlgSend& dialog = *SendDialogOf(w);
                  const QRegularExpression warning(QStringLiteral(
                      "(\\d+) KB while the page is (\\d+) KB: webmail programs cut an email over 100 KB"));
                  QRegularExpressionMatch shown;
                  EXPECT_TRUE(WaitInEventLoop(
                      [&]
                      {
                          shown = warning.match(ShownSummary(dialog));
                          return shown.hasMatch();
                      }))
                      << "the summary names the sizes: " << ShownSummary(dialog).toStdString();
                  EXPECT_GT(shown.captured(1).toInt(), 100) << "the mail";
                  EXPECT_LE(shown.captured(2).toInt(), 100) << "the page";
                  const QRect page = AreaInWindow(dialog.GetBrowser().GetSafeHwnd());
                  QImage picture;
                  const bool amber = GrabWhenShown(
                      w,
                      [&](const QImage& grab)
                      { return PixelsNear(grab, page, qRgb(0xBA, 0xAB, 0x04)) > 100; },
                      picture);
                  EXPECT_TRUE(picture.save(DialogTest::ArtifactPath(QStringLiteral("send-webmail-cut.png"))));
                  EXPECT_TRUE(amber) << "the warning drawn in amber";
                  EXPECT_TRUE(WaitFor([&] { return w->isActiveWindow(); }));
                  EXPECT_TRUE(WindowManager::Key(QStringLiteral("alt+c")));
              })
        .Start();
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("alt+t")));
    ASSERT_TRUE(WaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("s")));
    ASSERT_TRUE(WaitFor([&] { return script.Finished() && !QApplication::activeModalWidget(); }))
        << "the Send window, opened and closed by keys";
    EXPECT_TRUE(m_relay.Messages().empty()) << "Close mails nobody";
}

// While the record of the issue's sends is read beside it, the Send window shows its summary with
// "Counting..." for the number of emails, then the send's own count: here bo, as returned mail
// saved in another copy failed ann for good.
TEST_F(SendCommands, PictureOfTheSendDialogCountingFromTheRecord)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "needs an X display: registered on X only";
    auto letter = MakeLetter();
    ASSERT_EQ(
        ndb::CNdbSendRecord::SetStates(letter->GetString(ndb::NewsletterId),
                                       {{QStringLiteral("ann@one.test"), ndb::NdbSendFailedPermanently}}),
        0);
    std::promise<void> release;
    CSendPlan::SetBeforeReadingForTesting([read = release.get_future().share()]
                                          { read.wait_for(std::chrono::seconds(60)); });
    CMainWnd& window = Open(*letter);
    ModalScript script;
    script.Then(
        IsSendDialog,
        [&](QWidget* w)
        {
            CDlgSend& dialog = *SendDialogOf(w);
            const auto showsCount = [&](const QString& count)
            {
                return WaitInEventLoop(
                    [&] { return ShownSummary(dialog).contains(u'>' + count + QStringLiteral("</td>")); });
            };
            EXPECT_TRUE(showsCount(QStringLiteral("Counting..."))) << ShownSummary(dialog).toStdString();
            const QRect page = AreaInWindow(dialog.GetBrowser().GetSafeHwnd());
            QImage picture;
            EXPECT_TRUE(GrabWhenShown(
                w, [&](const QImage& grab) { return DarkPixels(grab, page) > 200; }, picture))
                << "the summary's text never showed";
            EXPECT_TRUE(picture.save(DialogTest::ArtifactPath(QStringLiteral("send-233-counting.png"))));
            release.set_value();
            EXPECT_TRUE(showsCount(QStringLiteral("1"))) << ShownSummary(dialog).toStdString();
            ClickButton(w, QStringLiteral("Close"));
        });
    Run(window, SendItem, script);
    CSendPlan::SetBeforeReadingForTesting({});
}

// A bounce check that ends while the recipient list is shown, filtered: the list shows the new
// status of each recipient at once, on the screen as a fresh drawing of the list would show it,
// and so do the rows the filter hid once it is cleared.
TEST_F(SendCommands, RecipientListShowsTheStatusOfAFinishedBounceCheck)
{
    const QString newsletterId = QStringLiteral("{0B9C4E21-7D3A-4F5B-8A61-2E4C9D7B3F11}");
    const DovecotServer mailbox(
        QStringLiteral("bounces"), QStringLiteral("pa55word"),
        {BounceReports::Report(newsletterId, "{U-ANN}", "ann@one.test", "Status: 5.1.1"),
         BounceReports::Report(newsletterId, "{U-BO}", "bo@one.test", "Status: 4.2.2")});
    ASSERT_TRUE(mailbox.IsRunning()) << mailbox.Log().toStdString();
    auto letter = MakeLetter();
    UseBounceMailbox(*letter, newsletterId, mailbox);
    for (int i = 0; i < 3; ++i)
        letter->Log().SetStatus(ndb::NdbSendSent, letter->Users().GetUserAt(i)->GetString(ndb::UserEmail));
    CMainWnd& window = Open(*letter);
    window.ShowWindow(SW_SHOW);
    CKVList& list = window.GetNewsletterView().GetUsersWindow().GetList();
    const auto rowOf = [&](const QString& address)
    {
        for (int i = 0; i < list.GetRowCount(); ++i)
        {
            QStringList cells;
            for (int column = 0; column < list.GetColumnCount(); ++column)
                cells << list.GetRow(i)->GetCellText(column);
            if (cells.contains(address))
                return cells;
        }
        return QStringList();
    };
    const QString sent = LoadAppString(15326);
    PressKey(window, Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(rowOf("ann@one.test").contains(sent));
    auto* filter = qobject_cast<QLineEdit*>(
        window.GetNewsletterView().GetUsersWindow().GetToolbar().GetFilterField()->GetSafeHwnd());
    ASSERT_NE(filter, nullptr);
    QTest::keyClicks(filter, "bo@");
    ASSERT_TRUE(WaitFor([&] { return list.GetRowCount() == 1; }));

    // The check starts with the statistics page and ends with the list in front again.
    ModalScript script;
    Box(script, QStringLiteral("New status information is available."), QStringLiteral("Yes"));
    script.Start();
    PressKey(window, Qt::Key_3, Qt::ControlModifier);
    PressKey(window, Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return script.Finished(); }));
    EXPECT_EQ(window.GetNewsletterView().GetVisiblePage(), 2);
    const QString boPending = QStringLiteral("Pending: Returned by the receiving server with status 4.2.2");
    EXPECT_TRUE(rowOf("bo@one.test").contains(boPending));
    filter->selectAll();
    QTest::keyClick(filter, Qt::Key_Backspace);
    ASSERT_TRUE(WaitFor([&] { return list.GetRowCount() == 3; }));
    EXPECT_TRUE(rowOf("ann@one.test")
                    .contains(QStringLiteral("Failed: Returned by the receiving server with status 5.1.1")));
    EXPECT_TRUE(rowOf("bo@one.test").contains(boPending));
    EXPECT_TRUE(rowOf("cy@one.test").contains(sent));

    QWidget* shown = list.GetSafeHwnd();
    QApplication::processEvents();
    const QRect area(shown->mapTo(shown->window(), QPoint(0, 0)), shown->size());
    const QImage onScreen =
        QGuiApplication::primaryScreen()
            ->grabWindow(shown->window()->winId(), area.x(), area.y(), area.width(), area.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    const QImage fresh = shown->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(onScreen, fresh) << "the list on the screen is the list drawn anew";
}

// Showing the statistics page checks the newsletter's bounce mailbox: returned copies of this
// newsletter mark their recipients failed (permanently or for now) once the user agrees, each
// returned message is taken only once, and another newsletter's returns change nothing.
TEST_F(SendCommands, StatisticsPageTakesInReturnedCopies)
{
    const QString newsletterId = QStringLiteral("{0B9C4E21-7D3A-4F5B-8A61-2E4C9D7B3F10}");
    const auto report = [](const char* recipientId, const char* status, const QString& letterId)
    {
        const QByteArray address = QByteArray(recipientId).mid(3).chopped(1).toLower() + "@one.test";
        return BounceReports::Report(letterId, recipientId, address, QByteArray("Status: ") + status);
    };
    const DovecotServer mailbox(
        QStringLiteral("bounces"), QStringLiteral("pa55word"),
        {report("{U-ANN}", "5.1.1", newsletterId), report("{U-BO}", "4.2.2", newsletterId),
         report("{U-CY}", "5.1.1", QStringLiteral("{FFFFFFFF-0000-0000-0000-000000000000}"))});
    ASSERT_TRUE(mailbox.IsRunning()) << mailbox.Log().toStdString();
    auto letter = MakeLetter();
    UseBounceMailbox(*letter, newsletterId, mailbox);
    CMainWnd& window = Open(*letter);
    ndb::CNdbNewsletter& shown = Shown();
    CBounceChecker& checker = window.GetNewsletterView().GetBounceChecker();
    const QString question = QStringLiteral("New status information is available.");
    const auto status = [&](const char* address)
    {
        const ndb::CNdbLogEntry* entry = shown.Log().FindEntry(QString::fromLatin1(address));
        return entry ? entry->GetInt(ndb::LogEntryStatus) : 0;
    };
    for (const QString& answer : {QStringLiteral("No"), QStringLiteral("Yes")})
    {
        ModalScript script;
        Box(script, question, answer);
        script.Start();
        PressKey(window, Qt::Key_1, Qt::ControlModifier);
        PressKey(window, Qt::Key_3, Qt::ControlModifier);
        EXPECT_EQ(window.GetNewsletterView().GetVisiblePage(), 3);
        EXPECT_TRUE(WaitFor([&] { return script.Finished(); })) << answer.toStdString();
        if (answer == QLatin1String("No"))
        {
            EXPECT_EQ(status("ann@one.test"), 0);
            EXPECT_FALSE(shown.IsModified());
        }
    }
    EXPECT_EQ(status("ann@one.test"), ndb::NdbSendFailedPermanently);
    EXPECT_EQ(status("bo@one.test"), ndb::NdbSendPending);
    EXPECT_EQ(status("cy@one.test"), 0);
    EXPECT_EQ(shown.HandledBounces().size(), 3u);
    EXPECT_TRUE(shown.IsModified());
    EXPECT_FALSE(checker.IsRunning());
}

namespace
{
// An attached file under a name of its own.
std::unique_ptr<ndb::CNdbResource> Attachment(const QString& name, const QString& type,
                                              const QByteArray& bytes)
{
    auto file = PageServerTest::MakeResource(QStringLiteral("files/") + name, type, bytes);
    file->SetField(ndb::ResourceFileName, ndb::CNdbFieldValue(name));
    return file;
}
} // namespace

// Every shape of message the program builds, sent through the Send dialog as a user sends it,
// passes a strict reader: with and without pictures, attached files and plain text, with names
// and subjects outside ASCII.
TEST_F(SendCommands, EveryShapeOfMessagePassesAStrictReader)
{
    const struct
    {
        const char* name;
        int pictures;
        bool files;
        QString plainText;
        QString fromName;
        QString subject;
    } shapes[] = {
        {"bare", 0, false, QString(), QStringLiteral("News"), QStringLiteral("Spring news")},
        {"pictures", 3, false, QString::fromUtf8("Grüße\nzweite Zeile\n\nEnde"),
         QString::fromUtf8("Jörg Müller"), QString::fromUtf8("Frühlingsgrüße aus dem Garten – Ausgabe März")},
        {"files", 0, true, QStringLiteral("Plain\r\ntext"), QStringLiteral("News"), QStringLiteral("Files")},
        {"everything", 3, true, QString::fromUtf8("Grüße ✓\nEnde"),
         QString::fromUtf8("Gärtnerei Müller & Söhne – Neuigkeiten aus Köln"),
         QString::fromUtf8("Frühlings-News ✓ – alles über Gärten und Grüße, Ausgabe 2027 (März)")},
    };
    for (const auto& shape : shapes)
    {
        SCOPED_TRACE(shape.name);
        StopProgram();
        auto letter = MakeLetter();
        QString html = QStringLiteral("<p>Dear <span name=\"fc_130\">First name</span>,</p>");
        const QRgb colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
        for (int i = 0; i < shape.pictures; ++i)
        {
            const QString path = QStringLiteral("img/picture%1.png").arg(i);
            letter->Layout().AddResource(PageServerTest::MakeResource(
                path, QStringLiteral("image/png"), PageServerTest::PngBytes(12, 8, colours[i])));
            html += QStringLiteral("<img src=\"%1\" />").arg(path);
        }
        letter->Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(html));
        letter->Layout().SetField(ndb::LayoutPlainText, ndb::CNdbFieldValue(shape.plainText));
        letter->SetField(ndb::NewsletterName, ndb::CNdbFieldValue(shape.subject));
        SendTest::SetSender(*letter, ndb::SenderFromName, ndb::CNdbFieldValue(shape.fromName));
        if (shape.files)
        {
            letter->Layout().Attachments().push_back(
                Attachment(QString::fromUtf8("Grüße.txt"), QStringLiteral("text/plain"),
                           QString::fromUtf8("Grüße\nvom Gärtner\n").toUtf8()));
            letter->Layout().Attachments().push_back(Attachment(
                QString::fromUtf8("Jahresübersicht der Gärtnerei Müller für das Gartenjahr 2027 (März).pdf"),
                QStringLiteral("application/pdf"), QByteArray(3000, 'p')));
        }
        const QByteArrayList before = m_relay.Messages();
        CMainWnd& window = Open(*letter);
        ModalScript script;
        script.Then(IsSendDialog, [](QWidget* w) { ClickButton(w, QStringLiteral("Send")); })
            .Then(IsStatusDialog, CloseWhenFinished);
        Run(window, SendItem, script);

        QByteArrayList messages = m_relay.Messages();
        messages.removeIf([&](const QByteArray& message) { return before.contains(message); });
        ASSERT_EQ(messages.size(), 2);
        EXPECT_EQ(StrictMailFaults(messages), QStringList());
        for (const QByteArray& message : messages)
        {
            EXPECT_EQ(message.count("Content-ID: <i_"), shape.pictures);
            EXPECT_EQ(message.count("Content-Disposition: attachment"), shape.files ? 2 : 0);
            EXPECT_EQ(message.contains("Content-Type: multipart/mixed"), shape.files);
        }
    }
}

// Direct delivery from a fresh settings folder: the check and the send reach each recipient's
// mail exchanger, found through the name server.
TEST_F(SendCommands, DirectSendReachesTheRecipientsExchanger)
{
    const int port = FreeLoopbackPort();
    const SmtpSinkServer exchanger(QStringLiteral("127.0.0.5"), port);
    const DnsmasqServer dns(
        {"local=/test/", "mx-host=one.test,mx.one.test,10", "host-record=mx.one.test,127.0.0.5"});
    ASSERT_TRUE(exchanger.IsRunning());
    ASSERT_TRUE(dns.IsRunning()) << dns.Log().toStdString();
    DnsQuery::SetNameServerForTesting(QStringLiteral("127.0.0.1"), dns.Port(), 1, 1);
    CKVSmtpServer::SetDirectDeliveryPortForTesting(port);
    auto letter = MakeLetter();
    letter->Sender().RemoveField(ndb::SenderDelivery);
    CMainWnd& window = Open(*letter);
    ModalScript script;
    script.Then(IsSendDialog, [](QWidget* w) { ClickButton(w, QStringLiteral("Send")); })
        .Then(IsStatusDialog, CloseWhenFinished);
    Run(window, SendItem, script);
    DnsQuery::SetNameServerForTesting(QString(), 53, 0, 0);
    CKVSmtpServer::SetDirectDeliveryPortForTesting(25);
    EXPECT_EQ(exchanger.Messages().size(), 2);
    EXPECT_TRUE(m_relay.Messages().isEmpty());
}

// Direct Send to three domains: one exchanger silent, one greeting 554 ("no service here"), one
// good. The Send dialog shows its check at once; the good domain is delivered, the other two are
// deferred, and nobody is told that direct delivery is not allowed. The next Send takes exactly
// the deferred ones: its check, with the good exchanger gone, meets only servers that take no
// mail and still hands over to the send, after showing which server it waits for (the picture).
TEST_F(SendCommands, SilentAndRefusingExchangersDeferTheirOwnRecipientsOnly)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "needs an X display: registered on X only";
    const int port = FreeLoopbackPort();
    std::optional<SmtpSinkServer> good(std::in_place, QStringLiteral("127.0.0.5"), port);
    const SmtpSinkServer refusing(QStringLiteral("127.0.0.6"), port, SmtpSinkServer::Keeps::EveryMessage,
                                  SmtpSinkServer::Greets::NoService);
    const SilentPeer silent("127.0.0.7", port);
    const DnsmasqServer dns(
        {"local=/test/", "mx-host=good.test,mx.good.test,10", "host-record=mx.good.test,127.0.0.5",
         "mx-host=refusing.test,mx.refusing.test,10", "host-record=mx.refusing.test,127.0.0.6",
         "mx-host=silent.test,mx.silent.test,10", "host-record=mx.silent.test,127.0.0.7"});
    ASSERT_TRUE(good->IsRunning() && refusing.IsRunning() && silent.Port() == port);
    ASSERT_TRUE(dns.IsRunning()) << dns.Log().toStdString();
    DnsQuery::SetNameServerForTesting(QStringLiteral("127.0.0.1"), dns.Port(), 1, 1);
    CKVSmtpServer::SetDirectDeliveryPortForTesting(port);
    // The send meets the silent exchanger within seconds, the check within a time to look at it.
    CMailSocket::SetWaits(std::chrono::seconds(2), std::chrono::seconds(4));
    DirectDeliveryTest::SetGreetingLimitForTesting(std::chrono::seconds(10));
    auto letter = MakeLetter();
    letter->Sender().RemoveField(ndb::SenderDelivery);
    const QStringList addresses{"ann@silent.test", "bo@refusing.test", "cy@good.test"};
    for (int i = 0; i < 3; ++i)
    {
        ndb::CNdbUser& user = *letter->Users().GetUserAt(i);
        user.SetField(ndb::UserEmail, ndb::CNdbFieldValue(addresses[i]));
        user.SetField(ndb::UserEnabled, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
    }
    CMainWnd& window = Open(*letter);
    const auto checkLine = [](CDlgSend& dialog) { return dialog.GetDlgItem(IDC_DIRECT_CHECK_TEXT); };
    struct Counts
    {
        int sent{-1}, failed{-1}, deferred{-1};
        bool operator==(const Counts&) const = default;
    };
    Counts counts;
    const auto closeWhenFinished = [&](QWidget* w)
    {
        auto* status = dynamic_cast<CDlgSendStatus*>(CWnd::FromHandle(w));
        CloseWhenFinished(w);
        counts = {status->GetSentCount(), status->GetFailedCount(), status->GetDeferredCount()};
    };

    ModalScript first;
    first
        .Then(IsSendDialog,
              [&](QWidget* w)
              {
                  CDlgSend& dialog = *SendDialogOf(w);
                  ClickButton(w, QStringLiteral("Send"));
                  // Shown by the click itself, before any answer can come.
                  EXPECT_TRUE(dialog.IsCheckingDirectDelivery());
                  EXPECT_TRUE(checkLine(dialog)->GetSafeHwnd()->isVisible());
                  EXPECT_TRUE(dialog.GetDlgItem(IDC_DIRECT_CHECK_PROGRESS)->GetSafeHwnd()->isVisible());
                  EXPECT_FALSE(dialog.GetDlgItem(IDOK)->GetSafeHwnd()->isEnabled());
                  EXPECT_EQ(dialog.GetDlgItem(IDCANCEL)->GetWindowText(), QStringLiteral("Cancel"));
                  EXPECT_TRUE(checkLine(dialog)->GetWindowText().startsWith(
                      QStringLiteral("Checking direct delivery: ")))
                      << checkLine(dialog)->GetWindowText().toStdString();
              })
        .Then(IsStatusDialog, closeWhenFinished);
    Run(window, SendItem, first);
    EXPECT_EQ(counts, (Counts{1, 0, 2}));
    ASSERT_EQ(good->Messages().size(), 1);
    EXPECT_TRUE(good->Messages().front().contains("cy@good.test"));
    EXPECT_TRUE(refusing.Messages().isEmpty());
    const auto status = [&](const char* address)
    {
        const ndb::CNdbLogEntry* entry = Shown().Log().FindEntry(QString::fromLatin1(address));
        return entry ? entry->GetInt(ndb::LogEntryStatus) : -1;
    };
    EXPECT_EQ(status("cy@good.test"), ndb::NdbSendSent);
    EXPECT_EQ(status("ann@silent.test"), ndb::NdbSendPending);
    EXPECT_EQ(status("bo@refusing.test"), ndb::NdbSendPending);
    EXPECT_TRUE(Shown()
                    .Log()
                    .FindEntry(QStringLiteral("bo@refusing.test"))
                    ->GetString(ndb::LogEntryReason)
                    .contains(QStringLiteral("554")));

    // With the good exchanger gone, the next check meets only servers that will not take mail: it
    // waits its limit out and still hands over to the send.
    good.reset();
    ModalScript next;
    next.Then(IsSendDialog,
              [&](QWidget* w)
              {
                  CDlgSend& dialog = *SendDialogOf(w);
                  EXPECT_EQ(SummaryValue(dialog.BuildSummaryPage(), QStringLiteral("Number of emails")),
                            QStringLiteral("2"));
                  ASSERT_FALSE(ShownSummary(dialog).isEmpty());
                  ClickButton(w, QStringLiteral("Send"));
                  // The refusing and the gone exchanger answer at once, the silent one never.
                  const QString waiting = QStringLiteral(
                      "Checking direct delivery: waiting for the mail server of silent.test (127.0.0.7); "
                      "2 of 3 servers answered");
                  EXPECT_TRUE(WaitFor([&] { return checkLine(dialog)->GetWindowText() == waiting; }))
                      << checkLine(dialog)->GetWindowText().toStdString();
                  // The summary drawn above, and the line's second row: the first text, while
                  // the names were looked up, takes one row only.
                  const QRect page = AreaInWindow(dialog.GetBrowser().GetSafeHwnd());
                  QRect secondRow = AreaInWindow(checkLine(dialog)->GetSafeHwnd());
                  secondRow.setTop(secondRow.center().y());
                  QImage picture;
                  const bool shown = GrabWhenShown(
                      w,
                      [&](const QImage& grab)
                      { return DarkPixels(grab, page) > 200 && DarkPixels(grab, secondRow) > 30; },
                      picture, 5000);
                  EXPECT_TRUE(
                      picture.save(DialogTest::ArtifactPath(QStringLiteral("send-233-checking.png"))));
                  EXPECT_TRUE(shown) << "the check's line never showed";
                  EXPECT_TRUE(dialog.IsCheckingDirectDelivery());
              })
        .Then(IsStatusDialog, closeWhenFinished);
    Run(window, SendItem, next);
    DirectDeliveryTest::SetGreetingLimitForTesting({});
    CMailSocket::ResetWaits();
    DnsQuery::SetNameServerForTesting(QString(), 53, 0, 0);
    CKVSmtpServer::SetDirectDeliveryPortForTesting(25);
    EXPECT_EQ(counts, (Counts{0, 0, 2}));
    EXPECT_EQ(status("cy@good.test"), ndb::NdbSendSent);
    EXPECT_EQ(status("ann@silent.test"), ndb::NdbSendPending);
    EXPECT_EQ(status("bo@refusing.test"), ndb::NdbSendPending);
    EXPECT_TRUE(m_relay.Messages().isEmpty());
}

// A picture that cannot be fetched stops the send with a message that names it.
TEST_F(SendCommands, PictureThatCannotBeFetchedIsNamed)
{
    auto letter = MakeLetter();
    letter->Layout().SetField(
        ndb::LayoutHtml, ndb::CNdbFieldValue(QStringLiteral("<p>Hi <img src=\"img/missing.png\" /></p>")));
    CMainWnd& window = Open(*letter);
    ModalScript script;
    script.Then(IsSendDialog, [](QWidget* w) { ClickButton(w, QStringLiteral("Send")); });
    Box(script, QStringLiteral("Failed to send emails\n\nThe picture img/missing.png could not be fetched."),
        QStringLiteral("OK"));
    Run(window, SendItem, script);
    EXPECT_TRUE(m_relay.Messages().isEmpty());
}

// The send takes the newsletter's pictures from the program's own server directly, whatever proxy
// the environment names and though no_proxy is unset: a proxy elsewhere cannot reach this
// machine's loopback, and the pictures are nobody else's business.
TEST_F(SendCommands, TestSendFetchesItsPicturesPastAnyProxy)
{
    RecordingListener proxy;
    ASSERT_GT(proxy.Port(), 0);
    ClearProxyEnvironment();
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        qputenv(name, proxy.Url(QString()).toLatin1());
    auto letter = MakeLetter();
    letter->Layout().SetField(ndb::LayoutHtml,
                              ndb::CNdbFieldValue(QStringLiteral("<p>Hi <img src=\"img/logo.png\" /></p>")));
    letter->Layout().AddResource(PageServerTest::MakeResource("img/logo.png", "image/png",
                                                              PageServerTest::PngBytes(8, 8, 0xFF3366CC)));
    CMainWnd& window = Open(*letter);
    ModalScript script;
    TypeTestRecipient(script, QStringLiteral("tester@example.org"));
    Box(script, QStringLiteral("Do you wish to test send the newsletter to tester@example.org?"),
        QStringLiteral("Yes"))
        .Then(IsSendDialog, [](QWidget* w) { ClickButton(w, QStringLiteral("Send")); })
        .Then(IsStatusDialog, CloseWhenFinished);
    Run(window, TestSendItem, script);
    ClearProxyEnvironment();
    const QByteArrayList messages = m_relay.Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().contains("Content-Type: image/png")) << "the picture went along";
    EXPECT_TRUE(proxy.Lines().isEmpty()) << proxy.Lines().join(" | ").toStdString();
}

// A page reached through two redirects, with a picture beside it, one from the server's root, one
// protocol-relative, one named with an escaped "../", one missing and a template's field: imported
// as the Create dialog imports it, each picture taken is stored under a plain name, the note names
// the two not taken, and Test Send mails the newsletter with the taken pictures inside it and the
// others by their web address.
TEST_F(SendCommands, AnImportedPageWithPicturesItCouldNotTakeIsTestSent)
{
    ScriptedHttpServer site;
    const auto serve = [&](const QString& path, const QByteArray& bytes, const QString& type)
    {
        ScriptedHttpServer::Route route;
        route.file = Path(QString::number(qHash(path)));
        QFile file(route.file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        route.type = type;
        site.SetRoute(path, route);
    };
    ScriptedHttpServer::Route first;
    first.raw = "HTTP/1.0 302 Found\r\nLocation: /moved/on\r\n\r\n";
    site.SetRoute("/start", first);
    ScriptedHttpServer::Route second;
    second.raw = "HTTP/1.0 301 Moved\r\nLocation: /letters/spring/issue.html\r\n\r\n";
    site.SetRoute("/moved/on", second);
    serve("/letters/spring/issue.html",
          QStringLiteral(
              "<html><body><p>Spring is here</p><img src=\"pic/near.png\"><img src=\"/root/abs.png\">"
              "<img src=\"//127.0.0.1:%1/proto/far.png\"><img src=\"pic/..%2F..%2F..%2Fescaped.png\">"
              "<img src=\"pic/missing.png\"><img src=\"{{logo_url}}\"></body></html>")
              .arg(site.Port())
              .toUtf8(),
          "text/html");
    const QByteArrayList pictures{PngBytes(3, 1, Qt::red), PngBytes(4, 1, Qt::green),
                                  PngBytes(5, 1, Qt::blue), PngBytes(6, 1, Qt::yellow)};
    const QStringList requested{"/letters/spring/pic/near.png", "/root/abs.png", "/proto/far.png",
                                "/letters/spring/pic/..%2F..%2F..%2Fescaped.png"};
    for (int i = 0; i < requested.size(); ++i)
        serve(requested[i], pictures[i], "image/png");

    auto letter = MakeLetter();
    QString note;
    ASSERT_TRUE(NewsletterCreation::ImportPage(nullptr, *letter, site.Url("/start"), &note));
    QStringList stored;
    for (const auto& resource : letter->Layout().Resources())
        stored << resource->GetString(ndb::ResourcePath);
    EXPECT_EQ(stored, (QStringList{"pic/near.png", "img/abs.png", "img/far.png", "escaped.png"}));
    EXPECT_TRUE(note.contains("pic/missing.png: not found")) << note.toStdString();
    EXPECT_TRUE(note.contains("{{logo_url}}: a template's field")) << note.toStdString();

    CMainWnd& window = Open(*letter);
    ModalScript script;
    TypeTestRecipient(script, QStringLiteral("tester@example.org"));
    Box(script, QStringLiteral("Do you wish to test send"), QStringLiteral("Yes"))
        .Then(IsSendDialog, [](QWidget* w) { ClickButton(w, QStringLiteral("Send")); })
        .Then(IsStatusDialog, CloseWhenFinished);
    Run(window, TestSendItem, script);
    const QByteArrayList messages = m_relay.Messages();
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject parsed = ParseStoredMail(messages.front());
    QString html;
    QByteArrayList inside;
    for (const QJsonValue& value : parsed[QStringLiteral("parts")].toArray())
    {
        const QJsonObject part = value.toObject();
        const QByteArray bytes =
            QByteArray::fromBase64(part[QStringLiteral("payload")].toString().toLatin1());
        if (part[QStringLiteral("type")].toString() == QLatin1String("text/html"))
            html = QString::fromUtf8(bytes);
        else if (!part[QStringLiteral("content_id")].toString().isEmpty())
            inside << bytes;
    }
    std::sort(inside.begin(), inside.end());
    QByteArrayList expected = pictures;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(inside, expected);
    EXPECT_TRUE(html.contains(site.Url("/letters/spring/pic/missing.png"))) << html.toStdString();
    EXPECT_TRUE(html.contains(site.Url("/letters/spring/%7B%7Blogo_url%7D%7D"))) << html.toStdString();
}

// A hostile page, imported as the Create dialog imports it and sent with the web view published
// to a PHP site by FTP and its pictures embedded: code in attribute values, in a style value and
// in a conditional comment; pictures named as scripts and server settings; answers that are no
// picture; a picture missing at import that redirects at send; a picture on the program's own
// port. Nothing of it runs on the site, every stored and uploaded picture is named by its format,
// the mail carries pictures only, and no request of the import or the send carries the key of the
// program's own server to a page's address.
TEST_F(SendCommands, HostilePageRunsNowhereAndMailsPicturesOnly)
{
    ScriptedHttpServer site;
    ScriptedHttpServer own; // stands for the program's own server: its port counts as the program's
    LocalServer::AddPort(own.Port());
    own.SetRoute("*", {403, QStringLiteral("no key"), QStringLiteral("text/plain")});
    int served = 0;
    const auto serve = [&](const QString& path, const QByteArray& bytes, const QString& type)
    {
        ScriptedHttpServer::Route route;
        route.file = Path(QStringLiteral("served%1").arg(++served));
        QFile file(route.file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        route.type = type;
        site.SetRoute(path, route);
    };
    // Each marker shows only when PHP ran the code that names it.
    const auto php = [](const char* marker)
    { return QStringLiteral("<?php echo 'RAN-'.'%1'; ?>").arg(QLatin1String(marker)); };
    const QString ownPicture = own.Url("/img/secret.png");
    serve("/hostile/issue.html",
          QStringLiteral(
              "<html><body>"
              "<p title=\"%1\" class=\"x\">title</p>"
              "<p><img alt=\"<% Response.Write(1) %> %2\" src=\"pic/shell.php\"></p>"
              "<p><a href=\"http://example.com/?q=%3\">query</a></p>"
              "<p style=\"color:#123456;font-family:'%4'\">style</p>"
              "<!--[if mso]><table title=\"%5\"><tr><td width=100%>mso</td></tr></table><![endif]-->"
              "<img src=\"pic/.htaccess\"><img src=\"pic/index.html\"><img src=\"pic/x.aspx\">"
              "<img src=\"pic/x.svg\"><img src=\"pic/data.png\"><img src=\"pic/page.png\">"
              "<img src=\"pic/drawing.svg\"><img src=\"pic/later.png\"><img src=\"pic/elsewhere.png\">"
              "<img src=\"%6\">"
              "</body></html>")
              .arg(php("TITLE"), php("ALT"), php("HREF"), php("STYLE"), php("MSO"), ownPicture)
              .toUtf8(),
          "text/html");
    const QByteArray shell = PngBytes(3, 1, Qt::red) + php("SHELL").toUtf8();
    const QByteArray settings = PngBytes(4, 1, Qt::green);
    const QByteArray index = PngBytes(5, 1, Qt::blue);
    const QByteArray aspx = EncodedPicture(QImage(6, 1, QImage::Format_RGB32), "JPEG");
    const QByteArray svgNamed = EncodedPicture(QImage(7, 1, QImage::Format_RGB32), "BMP");
    serve("/hostile/pic/shell.php", shell, "image/png");
    serve("/hostile/pic/.htaccess", settings, "image/png");
    serve("/hostile/pic/index.html", index, "text/html");
    serve("/hostile/pic/x.aspx", aspx, "image/png");
    serve("/hostile/pic/x.svg", svgNamed, "image/svg+xml");
    serve("/hostile/pic/data.png", "{\"internal\": \"secret\"}", "image/png");
    serve("/hostile/pic/page.png", "<html><body>" + php("PAGE").toUtf8() + "</body></html>", "image/png");
    serve(
        "/hostile/pic/drawing.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"><script>alert(1)</script></svg>",
        "image/svg+xml");
    site.SetRoute("/hostile/pic/later.png", {404, QStringLiteral("not here"), QStringLiteral("text/plain")});
    site.SetRoute("/hostile/pic/elsewhere.png",
                  {404, QStringLiteral("not here"), QStringLiteral("text/plain")});

    auto letter = MakeLetter();
    QString note;
    ASSERT_TRUE(NewsletterCreation::ImportPage(nullptr, *letter, site.Url("/hostile/issue.html"), &note));
    QStringList stored;
    for (const auto& resource : letter->Layout().Resources())
        stored << resource->GetString(ndb::ResourcePath);
    EXPECT_EQ(stored,
              (QStringList{"pic/shell.png", "pic/htaccess.png", "pic/index.png", "pic/x.jpg", "pic/x.bmp"}))
        << stored.join(u' ').toStdString();
    for (const char* untaken : {"pic/data.png: not a picture", "pic/page.png: not a picture",
                                "pic/drawing.svg: not a picture", "pic/later.png: not found"})
        EXPECT_TRUE(note.contains(QLatin1String(untaken))) << untaken << "\n" << note.toStdString();

    // At send, the missing picture leads to the program's own server and another to a file.
    ScriptedHttpServer::Route toOwn;
    toOwn.raw = "HTTP/1.0 302 Found\r\nLocation: " + own.Url("/img/later.png").toUtf8() + "\r\n\r\n";
    site.SetRoute("/hostile/pic/later.png", toOwn);
    ScriptedHttpServer::Route toFile;
    toFile.raw = "HTTP/1.0 302 Found\r\nLocation: file:///etc/passwd\r\n\r\n";
    site.SetRoute("/hostile/pic/elsewhere.png", toFile);

    // The web view goes by FTP to a PHP site's "htdocs/news/"; the mail carries its pictures.
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("htdocs")));
    FtpServer ftp(root.path());
    ndb::CNdbSender& sender = letter->Sender();
    sender.SetField(ndb::SenderFtpServer, ndb::CNdbFieldValue(QStringLiteral("127.0.0.1")));
    sender.SetField(ndb::SenderSiteNumber424, ndb::CNdbFieldValue(ndb::NdbValueInt, ftp.Port()));
    sender.SetField(ndb::SenderFtpUser, ndb::CNdbFieldValue(QString::fromLatin1(FtpServer::User)));
    sender.SetField(ndb::SenderFtpPassword, ndb::CNdbFieldValue(QString::fromLatin1(FtpServer::Password)));
    sender.SetField(ndb::SenderFtpFolder, ndb::CNdbFieldValue(QStringLiteral("htdocs")));
    sender.SetField(ndb::SenderWebViewFolder, ndb::CNdbFieldValue(QStringLiteral("news")));
    sender.SetField(ndb::SenderSiteType, ndb::CNdbFieldValue(QStringLiteral("php")));
    sender.SetField(ndb::SenderWebView, ndb::CNdbFieldValue(ndb::NdbValueBool, true));
    sender.SetField(ndb::SenderSiteWebView, ndb::CNdbFieldValue(ndb::NdbValueBool, true));
    sender.SetField(ndb::SenderOption830, ndb::CNdbFieldValue(ndb::NdbValueBool, true));

    CMainWnd& window = Open(*letter);
    QStringList pictureNotes;
    ModalScript script;
    script.Then(IsSendDialog, [](QWidget* w) { ClickButton(w, QStringLiteral("Send")); })
        .Then(IsStatusDialog,
              [&](QWidget* w)
              {
                  auto* status = dynamic_cast<CDlgSendStatus*>(CWnd::FromHandle(w));
                  EXPECT_TRUE(
                      WaitFor([&] { return status->GetCurrentLine() == QLatin1String("Finished..."); }));
                  pictureNotes = status->GetPictureNotes();
                  ClickButton(w, QStringLiteral("Close"));
              });
    Run(window, SendItem, script);

    // Uploaded: the page, a script, and the pictures under their formats' names.
    QStringList uploaded;
    QDirIterator files(root.filePath("htdocs"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        uploaded << QDir(root.path()).relativeFilePath(files.next());
    uploaded.sort();
    const QStringList pictures{"htdocs/news/pic/htaccess.png", "htdocs/news/pic/index.png",
                               "htdocs/news/pic/shell.png", "htdocs/news/pic/x.bmp", "htdocs/news/pic/x.jpg"};
    ASSERT_EQ(uploaded.size(), pictures.size() + 1) << uploaded.join(u' ').toStdString();
    for (const QString& picture : pictures)
        EXPECT_TRUE(uploaded.contains(picture)) << picture.toStdString();
    const QString page = uploaded.filter(QRegularExpression(QStringLiteral("\\.php$"))).value(0);
    ASSERT_FALSE(page.isEmpty()) << uploaded.join(u' ').toStdString();

    // php -f of the page prints what the site would: none of the page's code ran.
    QProcess phpRun;
    phpRun.start(QStringLiteral("/usr/bin/php"), {QStringLiteral("-f"), root.filePath(page)});
    ASSERT_TRUE(WaitForEnd(phpRun));
    // What ran prints a marker whole ("RAN-TITLE"); the code kept as data shows its source.
    static const QRegularExpression ran(QStringLiteral("RAN-[A-Z]"));
    const QString printed = QString::fromUtf8(phpRun.readAllStandardOutput());
    EXPECT_FALSE(printed.contains(ran)) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QLatin1String("title"))) << printed.toStdString();
    // Served by PHP, as a site serves them, no file runs: the pictures come back as their bytes.
    const PhpServer phpSite(root.filePath("htdocs"));
    for (const QString& file : uploaded)
    {
        CINetFile request;
        ASSERT_TRUE(request.SendRequest(QStringLiteral("127.0.0.1"), u'/' + file.section(u'/', 1), QString(),
                                        phpSite.Port()));
        request.ReadResponse();
        EXPECT_EQ(request.GetStatusCode(), 200) << file.toStdString();
        EXPECT_FALSE(QString::fromLatin1(request.GetBody()).contains(ran)) << file.toStdString();
    }

    // Two messages, each with its HTML and the five pictures, nothing else; the addresses that gave
    // no picture stay in the mail as they were, each named in the send's notes.
    const QByteArrayList messages = m_relay.Messages();
    ASSERT_EQ(messages.size(), 2);
    QByteArrayList expected{shell, settings, index, aspx, svgNamed};
    std::sort(expected.begin(), expected.end());
    for (const QByteArray& message : messages)
    {
        const QJsonObject parsed = ParseStoredMail(message);
        QString html;
        QByteArrayList inside;
        for (const QJsonValue& value : parsed[QStringLiteral("parts")].toArray())
        {
            const QJsonObject part = value.toObject();
            const QString type = part[QStringLiteral("type")].toString();
            const QByteArray bytes =
                QByteArray::fromBase64(part[QStringLiteral("payload")].toString().toLatin1());
            if (type == QLatin1String("text/html"))
                html = QString::fromUtf8(bytes);
            else if (type != QLatin1String("text/plain"))
            {
                EXPECT_TRUE(ndb::ReadPictureFormat(bytes).has_value()) << type.toStdString();
                EXPECT_FALSE(ndb::IsServerFileName(part[QStringLiteral("filename")].toString()))
                    << part[QStringLiteral("filename")].toString().toStdString();
                inside << bytes;
            }
        }
        std::sort(inside.begin(), inside.end());
        EXPECT_EQ(inside, expected);
        EXPECT_FALSE(HoldsServerMarks(html.section(QStringLiteral("<body"), 1))) << html.toStdString();
        for (const char* kept : {"/hostile/pic/data.png", "/hostile/pic/page.png", "/hostile/pic/drawing.svg",
                                 "/hostile/pic/later.png", "/hostile/pic/elsewhere.png"})
            EXPECT_TRUE(html.contains(site.Url(QLatin1String(kept)))) << kept << "\n" << html.toStdString();
        EXPECT_TRUE(html.contains(ownPicture)) << html.toStdString();
    }
    const QString notes = pictureNotes.join(u'\n');
    for (const QString& said :
         {QStringLiteral("The address %1 gave no picture").arg(site.Url("/hostile/pic/data.png")),
          QStringLiteral("The address %1 gave no picture").arg(site.Url("/hostile/pic/drawing.svg")),
          QStringLiteral("The picture %1 leads to this program's own server")
              .arg(site.Url("/hostile/pic/later.png")),
          QStringLiteral("The picture %1 leads to this program's own server").arg(ownPicture),
          QStringLiteral("The picture %1 led to file:///etc/passwd")
              .arg(site.Url("/hostile/pic/elsewhere.png"))})
        EXPECT_TRUE(notes.contains(said)) << said.toStdString() << "\n" << notes.toStdString();
    // The program's own server was asked by the import alone, without its key; the send never.
    for (const ScriptedHttpServer::Request& request : own.ReceivedRequests())
    {
        EXPECT_TRUE(request.Header(LocalServer::KeyHeader()).isEmpty()) << request.target.toStdString();
        EXPECT_EQ(request.target, QStringLiteral("/img/secret.png"));
    }
    LocalServer::RemovePort(own.Port());
}

// After a Test Send by the keys alone (Tools > Test Send, Enter on the question, Alt+S in the
// Send dialog, Enter on the status window's Close, which has the keys once it is over), the keys
// are back in the main window where they were, whatever the window manager activates as those
// windows close; F6 goes on from there to the page. A test send changes nothing of the
// newsletter: it stays unmarked and its file as it was.
TEST_F(SendCommands, AfterATestSendTheKeysAreBackInTheMainWindow)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "registered on X only";
    WindowManager manager;
    ASSERT_TRUE(manager.Start());
    ndb::CNdbUser reader;
    reader.SetField(ndb::UserEmail, ndb::CNdbFieldValue(QStringLiteral("tester@example.org")));
    ASSERT_TRUE(TestRecipient::Save(reader));
    auto letter = MakeLetter();
    CMainWnd& window = Open(*letter);
    const auto fileBytes = [this]
    {
        QFile file(Document("Spring.kvnl"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray fileBefore = fileBytes();
    ASSERT_FALSE(fileBefore.isEmpty());
    QWidget* main = window.GetSafeHwnd();
    ASSERT_TRUE(WindowManager::Activate(QString::number(main->winId())));
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == main && QApplication::focusWidget(); }));
    QPointer<QWidget> before = QApplication::focusWidget();

    const auto takesKeysThen = [](const char* key)
    {
        return [key](QWidget* window)
        {
            ASSERT_TRUE(WaitFor([&] { return window->isActiveWindow(); }));
            EXPECT_TRUE(WindowManager::Key(QLatin1String(key)));
        };
    };
    ModalScript script;
    script.Then(ModalWindows::IsMessageBox, takesKeysThen("Return"))
        .Then(IsSendDialog, takesKeysThen("alt+s"))
        .Then(IsStatusDialog,
              [&](QWidget* w)
              {
                  auto* status = dynamic_cast<CDlgSendStatus*>(CWnd::FromHandle(w));
                  EXPECT_TRUE(
                      WaitFor([&] { return status->GetCurrentLine() == QLatin1String("Finished..."); }));
                  EXPECT_TRUE(WaitFor(
                      [&]
                      { return QApplication::focusWidget() == status->GetDlgItem(IDCANCEL)->GetSafeHwnd(); }))
                      << "Close has the keys once the test send is over";
                  takesKeysThen("Return")(w);
              })
        .Start();
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("alt+t")));
    ASSERT_TRUE(WaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("t")));
    ASSERT_TRUE(WaitFor([&] { return script.Finished() && !QApplication::activeModalWidget(); }))
        << "the question, the Send dialog and its status window, each answered by a key";
    ASSERT_EQ(m_relay.Messages().size(), 1);
    EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == main; }))
        << "the main window is active again";
    EXPECT_TRUE(WaitFor([&] { return before && QApplication::focusWidget() == before; }))
        << "the keys are where they were";
    EXPECT_FALSE(Shown().IsModified()) << "a test send marks nothing";
    EXPECT_FALSE(main->windowTitle().contains(u'*'));
    EXPECT_EQ(fileBytes(), fileBefore) << "the file is as it was";

    const auto inPage = []
    {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (qobject_cast<QWebEngineView*>(w))
                return true;
        return false;
    };
    for (int press = 0; press < 6 && !inPage(); ++press)
    {
        QWidget* from = QApplication::focusWidget();
        ASSERT_TRUE(WindowManager::Key(QStringLiteral("F6")));
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != from; })) << "F6 moves the keys on";
    }
    EXPECT_TRUE(inPage()) << "F6 reaches the page";
}
