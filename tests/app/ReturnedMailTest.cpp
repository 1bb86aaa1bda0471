#include "ShellTestSupport.h"
#include "dialogs/DialogTestSupport.h"
#include "mail/BounceChecker.h"
#include "mail/VexaPop3.h"
#include "peers/BounceReports.h"
#include "peers/DovecotServer.h"
#include "support/CaseWait.h"
#include "support/FreeLoopbackPort.h"
#include "support/PageAnswer.h"

#include <QWebEngineView>

#include <iostream>

using namespace ShellTest;
using DialogTest::ClickButton;
using DialogTest::ModalScript;

namespace
{
const QString NewsletterId = QStringLiteral("{6A0E2F51-3C7B-4D19-9E84-1B5F7C2D8A40}");
const char* const RecipientIds[] = {"{U-ANN}", "{U-BO}", "{U-CY}", "{U-DEE}"};
const char* const Addresses[] = {"ann@one.test", "bo@two.test", "cy@three.test", "dee@four.test"};
const QString Question = QStringLiteral("New status information is available.");
constexpr int StatusColumn = 2;
constexpr int EmailColumn = 3;

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A recipient of the letter and what its send left in the log.
struct Recipient
{
    const char* id;
    const char* address;
    int status;
    const char* reason;
};

class ReturnedMail : public ShellProgram
{
protected:
    // "Spring news", sent to the recipients, with its returned mail in the POP3 box; by default
    // the four recipients, each sent.
    void WriteLetter(int pop3Port, std::vector<Recipient> recipients = {})
    {
        for (int i = 0; recipients.size() < 4 && i < 4; ++i)
            recipients.push_back({RecipientIds[i], Addresses[i], ndb::NdbSendSent, ""});
        ndb::CNdbNewsletter letter(QStringLiteral("Spring news"));
        letter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(NewsletterId));
        for (const Recipient& recipient : recipients)
        {
            const QString address = QString::fromUtf8(recipient.address);
            auto user = std::make_unique<ndb::CNdbUser>();
            user->SetField(ndb::UserId, ndb::CNdbFieldValue(QString::fromLatin1(recipient.id)));
            user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(address));
            letter.Users().AddUser(std::move(user));
            letter.Log().CountAttempt(address);
            letter.Log().SetStatus(recipient.status, address);
            letter.Log().SetReason(address, QString::fromLatin1(recipient.reason));
        }
        ndb::CNdbSender& sender = letter.Sender();
        sender.SetField(ndb::SenderFromAddress, ndb::CNdbFieldValue(QStringLiteral("news@sender.test")));
        sender.SetField(ndb::SenderBounceEnabled, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
        sender.SetField(ndb::SenderPop3Server, ndb::CNdbFieldValue(QStringLiteral("127.0.0.1")));
        sender.SetField(ndb::SenderPop3Port, ndb::CNdbFieldValue(ndb::NdbValueInt, pop3Port));
        sender.SetField(ndb::SenderPop3User, ndb::CNdbFieldValue(QStringLiteral("bounces")));
        sender.SetField(ndb::SenderPop3Password, ndb::CNdbFieldValue(QStringLiteral("pa55word")));
        ASSERT_TRUE(letter.Save(Document("Spring.kvnl"), QStringLiteral("Kelvora"), 2007, 1));
    }
    CMainWnd& OpenLetter()
    {
        CMainWnd& window = StartProgram();
        window.MoveWindow(0, 0, 1000, 700);
        EXPECT_TRUE(window.OpenNewsletter(Document("Spring.kvnl")));
        return window;
    }
    ndb::CNdbNewsletter& Shown() { return *m_app->GetContext()->GetCurrentNewsletter(); }
    // Shows the statistics page, which checks the mailbox, and answers Yes to taking the news in.
    void TakeInReturnedMail(CMainWnd& window)
    {
        ModalScript script;
        script.Then(
            [](QWidget* w)
            {
                auto* box = dynamic_cast<CDlgMessageBox*>(CWnd::FromHandle(w));
                return box && box->m_text.startsWith(Question);
            },
            [](QWidget* w) { EXPECT_TRUE(ClickButton(w, QStringLiteral("Yes"))); });
        script.Start();
        PressKey(window, Qt::Key_3, Qt::ControlModifier);
        ASSERT_TRUE(WaitFor([&] { return script.Finished(); }));
    }

    // The tooltip of the recipient's Status cell, as the list gives it to the pointer.
    static QString StatusToolTip(CMainWnd& window, const char* address)
    {
        CKVList& list = window.GetNewsletterView().GetUsersWindow().GetList();
        for (int row = 0; row < list.GetRowCount(); ++row)
        {
            if (list.GetRow(row)->GetCellText(EmailColumn) != QLatin1String(address))
                continue;
            // The point and the text the list answers the pointer's tooltip request with.
            const CRect cell = list.GetCellRect(row, StatusColumn);
            CRect tool;
            const INT_PTR id =
                list.OnToolHitTest(CPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2), &tool);
            return id == -1 ? QString() : list.GetToolTipText(id);
        }
        return {};
    }
    // The report's text as the page shows it, once it holds the text awaited.
    static QString ReportText(CMainWnd& window, const QString& awaited)
    {
        auto* view = qobject_cast<QWebEngineView*>(
            window.GetNewsletterView().GetReportWindow().GetBrowser().GetSafeHwnd());
        QString text;
        WaitFor(
            [&]
            {
                text =
                    PageAnswer(view->page(), QStringLiteral("document.body ? document.body.innerText : ''"))
                        .value_or(QVariant())
                        .toString();
                return text.contains(awaited);
            });
        return text;
    }
};
} // namespace

// Returned mail of four mail systems: once taken in, each recipient's Status cell and the
// report's Not delivered table give the receiving server's reply, and the next open of the
// saved newsletter neither asks again nor changes the newsletter.
TEST_F(ReturnedMail, ReasonsShowInTheListAndTheReportAndAreNotOfferedAgain)
{
    const QList<BounceReports::RealReport> reports =
        BounceReports::FourRealReports(NewsletterId, RecipientIds, Addresses);
    QList<QByteArray> messages;
    for (const BounceReports::RealReport& report : reports)
        messages << report.text;
    const DovecotServer mailbox(QStringLiteral("bounces"), QStringLiteral("pa55word"), messages);
    ASSERT_TRUE(mailbox.IsRunning()) << mailbox.Log().toStdString();
    WriteLetter(mailbox.Port());
    // The delay notice leaves its recipient sent, with the notice as a note.
    const QString reasons[] = {
        "Failed: Returned by the receiving server: 550 5.1.1 <ann@one.test>: Recipient address rejected: "
        "User "
        "unknown in local recipient table",
        "Failed: Returned by the receiving server: 552 5.2.1 Mailbox full (status 5.0.0)",
        "Sent: Delayed by the receiving server: 452 4.2.2 The email account that you tried to reach is "
        "over "
        "quota. Please direct the recipient to https://support.mail.test/?p=OverQuotaTemp a1-2002 - gsmtp",
        "Failed: Returned by the receiving server: 550 5.1.10 RESOLVER.ADR.RecipientNotFound; Recipient not "
        "found by SMTP address lookup",
    };
    const bool notDelivered[] = {true, true, false, true};

    {
        CMainWnd& window = OpenLetter();
        TakeInReturnedMail(window);

        // The table lists each recipient with the reply, as the page shows it.
        const QString report = ReportText(window, QStringLiteral("RESOLVER.ADR.RecipientNotFound"));
        ASSERT_TRUE(report.contains(QLatin1String("Not delivered"))) << report.toStdString();
        for (int i = 0; i < 4; ++i)
        {
            const QString reason = reasons[i].section(QStringLiteral(": "), 1);
            EXPECT_EQ(report.contains(QString::fromLatin1(Addresses[i]) + u'\t' + reason), notDelivered[i])
                << Addresses[i] << "\n"
                << report.toStdString();
        }

        PressKey(window, Qt::Key_2, Qt::ControlModifier);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(StatusToolTip(window, Addresses[i]), reasons[i]) << Addresses[i];
        EXPECT_TRUE(Shown().IsModified());
        ASSERT_TRUE(ChooseMenuItem(window, {QStringLiteral("&File"), QStringLiteral("&Save")}));
        ASSERT_FALSE(Shown().IsModified());
    }
    StopProgram();

    const QByteArray saved = FileBytes(Document("Spring.kvnl"));
    ModalScript boxes;
    boxes.EveryBox("OK").Start();
    CMainWnd& window = OpenLetter();
    CBounceChecker& checker = window.GetNewsletterView().GetBounceChecker();
    PressKey(window, Qt::Key_3, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return !checker.IsRunning(); }));
    // Read under the worker's lock: its word to the view is posted by now.
    EXPECT_TRUE(checker.GetResults().empty()) << "the messages taken in are passed over";
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.boxTexts, QStringList());
    EXPECT_FALSE(Shown().IsModified());
    PressKey(window, Qt::Key_2, Qt::ControlModifier);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(StatusToolTip(window, Addresses[i]), reasons[i]) << Addresses[i];
    EXPECT_EQ(FileBytes(Document("Spring.kvnl")), saved);
}

// Delivery status notifications of every action, for recipients in every state: a failure
// returns its recipient, a delay keeps the status the recipient had and notes the receiving
// server's reply, a delay after a failure changes nothing, and a report of delivery is no news.
TEST_F(ReturnedMail, DelayedReportsKeepTheStatusAndOnlyFailuresReturn)
{
    const QByteArray delay = "Status: 4.4.7\nDiagnostic-Code: smtp; 451 4.4.7 Try again later";
    const QByteArray unknownUser = "Status: 5.1.1\nDiagnostic-Code: smtp; 550 5.1.1 No such user";
    const QByteArray expired = "Status: 5.4.7\nDiagnostic-Code: smtp; 550 5.4.7 Delivery time expired";
    struct Notice
    {
        const char* action;
        QByteArray fields;
    };
    struct Case
    {
        Recipient recipient;
        std::vector<Notice> notices;
        int status;
        const char* shown;
    };
    const Case cases[] = {
        {{"{U-ANN}", "ann@one.test", ndb::NdbSendSent, ""},
         {{"delayed", delay}},
         ndb::NdbSendSent,
         "Sent: Delayed by the receiving server: 451 4.4.7 Try again later"},
        {{"{U-BO}", "bo@two.test", ndb::NdbSendSent, ""},
         {{"failed", unknownUser}},
         ndb::NdbSendFailedPermanently,
         "Failed: Returned by the receiving server: 550 5.1.1 No such user"},
        {{"{U-CY}", "cy@three.test", ndb::NdbSendSent, ""},
         {{"delayed", delay}, {"failed", expired}},
         ndb::NdbSendFailedPermanently,
         "Failed: Returned by the receiving server: 550 5.4.7 Delivery time expired"},
        {{"{U-DEE}", "dee@four.test", ndb::NdbSendSent, ""},
         {{"failed", unknownUser}, {"delayed", delay}},
         ndb::NdbSendFailedPermanently,
         "Failed: Returned by the receiving server: 550 5.1.1 No such user"},
        {{"{U-EVE}", "eve@five.test", ndb::NdbSendFailedPermanently, "550 <eve@five.test>: no such user"},
         {{"delayed", delay}},
         ndb::NdbSendFailedPermanently,
         "Failed: 550 <eve@five.test>: no such user"},
        {{"{U-FAY}", "fay@six.test", ndb::NdbSendUnknown, ""},
         {{"delayed", delay}},
         ndb::NdbSendUnknown,
         "Unknown: Delayed by the receiving server: 451 4.4.7 Try again later"},
        {{"{U-GUS}", "gus@seven.test", ndb::NdbSendSent, ""},
         {{"delivered", "Status: 2.0.0\nDiagnostic-Code: smtp; 250 2.0.0 OK"}},
         ndb::NdbSendSent,
         "Sent"},
        {{"{U-HAL}", "hal@eight.test", ndb::NdbSendSent, ""},
         {{"delayed", "Status: 4.4.1"}},
         ndb::NdbSendSent,
         "Sent: Delayed by the receiving server with status 4.4.1"},
    };
    QList<QByteArray> messages;
    std::vector<Recipient> recipients;
    for (const Case& c : cases)
    {
        recipients.push_back(c.recipient);
        for (const Notice& notice : c.notices)
            messages << BounceReports::Report(NewsletterId, c.recipient.id, c.recipient.address,
                                              notice.fields, notice.action);
    }
    const DovecotServer mailbox(QStringLiteral("bounces"), QStringLiteral("pa55word"), messages);
    ASSERT_TRUE(mailbox.IsRunning()) << mailbox.Log().toStdString();
    WriteLetter(mailbox.Port(), recipients);

    CMainWnd& window = OpenLetter();
    TakeInReturnedMail(window);

    PressKey(window, Qt::Key_2, Qt::ControlModifier);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.recipient.address);
        const ndb::CNdbLogEntry* entry = Shown().Log().FindEntry(QString::fromLatin1(c.recipient.address));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetInt(ndb::LogEntryStatus), c.status);
        EXPECT_EQ(StatusToolTip(window, c.recipient.address), QString::fromLatin1(c.shown));
    }
}

// A check that cannot read the mailbox (a wrong password, a server that is not there) says so on
// the report, where returned mail shows, in the server's words where it gave some.
TEST_F(ReturnedMail, AFailedCheckIsToldOnTheReportAndWhy)
{
    const DovecotServer mailbox(QStringLiteral("bounces"), QStringLiteral("another password"), {});
    ASSERT_TRUE(mailbox.IsRunning()) << mailbox.Log().toStdString();
    const struct
    {
        int port;
        QString why;
    } checks[] = {
        {mailbox.Port(), QStringLiteral("the server answered \"-ERR [AUTH] Authentication failed.\" to the "
                                        "user name and password")},
        {FreeLoopbackPort(), QStringLiteral("the server refused the connection")},
    };
    for (const auto& check : checks)
    {
        SCOPED_TRACE(check.why.toStdString());
        WriteLetter(check.port);
        CMainWnd& window = OpenLetter();
        PressKey(window, Qt::Key_3, Qt::ControlModifier);
        const QString report = ReportText(window, QStringLiteral("The check for returned mail failed"));
        EXPECT_TRUE(
            report.contains(QStringLiteral("The check for returned mail failed: ") + check.why + u'.'))
            << report.toStdString();
        StopProgram();
    }
}

// The program's check reads a box of twenty returned messages of every shape mail systems send:
// each recipient is marked by what its own report says of it, classic notices in plain text
// included, and a report about other recipients marks nobody.
TEST_F(ReturnedMail, EveryReturnedMessageMarksItsOwnRecipient)
{
    using BounceReports::Mark;
    const QList<BounceReports::MarkedMessage> box = BounceReports::TwentyReturnedMessages(NewsletterId);
    QList<QByteArray> messages;
    std::vector<Recipient> recipients;
    for (const BounceReports::MarkedMessage& message : box)
    {
        messages << message.text;
        recipients.push_back(
            {message.recipientId.constData(), message.address.constData(), ndb::NdbSendSent, ""});
    }
    const DovecotServer mailbox(QStringLiteral("bounces"), QStringLiteral("pa55word"), messages);
    ASSERT_TRUE(mailbox.IsRunning()) << mailbox.Log().toStdString();
    WriteLetter(mailbox.Port(), recipients);
    CMainWnd& window = OpenLetter();
    TakeInReturnedMail(window);

    const auto markOf = [&](const QByteArray& address)
    {
        const ndb::CNdbLogEntry* entry = Shown().Log().FindEntry(QString::fromUtf8(address));
        const int status = entry ? entry->GetInt(ndb::LogEntryStatus) : 0;
        const QString reason = entry ? entry->GetString(ndb::LogEntryReason) : QString();
        if (status == ndb::NdbSendFailedPermanently)
            return QStringLiteral("Failed");
        if (status == ndb::NdbSendPending)
            return QStringLiteral("Pending");
        if (status == ndb::NdbSendSent && reason.startsWith(QLatin1String("Delayed")))
            return QStringLiteral("Delayed");
        if (status == ndb::NdbSendSent && reason.isEmpty())
            return QStringLiteral("Nothing");
        return QStringLiteral("status %1: %2").arg(status).arg(reason);
    };
    QString table =
        QStringLiteral("| # | message | recipient | expected | actual |\n|---|---|---|---|---|\n");
    for (qsizetype i = 0; i < box.size(); ++i)
    {
        const BounceReports::MarkedMessage& message = box[i];
        const QString actual = markOf(message.address);
        EXPECT_EQ(actual, QLatin1String(BounceReports::MarkName(message.mark)))
            << message.shape.toStdString();
        table += QStringLiteral("| %1 | %2 | %3 | %4 | %5 |\n")
                     .arg(i + 1)
                     .arg(QString::fromUtf8(message.shape), QString::fromUtf8(message.address),
                          QLatin1String(BounceReports::MarkName(message.mark)), actual);
    }
    std::cout << table.toStdString();
    EXPECT_EQ(Shown().HandledBounces().size(), size_t(box.size()));
}

// A check whose messages change nobody still keeps their ids with the newsletter, so that the next
// look downloads none of them; a message larger than the check takes is never downloaded at all.
// The ids reach the file with the next save.
TEST_F(ReturnedMail, SeenMessagesAreKeptWhenNothingChangesAndAnOversizedOneIsNeverDownloaded)
{
    QByteArray oversized = "From: someone@example.test\nSubject: holiday pictures\n\n";
    const QByteArray line = QByteArray(76, 'x') + '\n';
    while (oversized.size() <= CVexaPop3::MaxMessageBytes)
        oversized += line;
    const QString otherLetter = QStringLiteral("{FFFFFFFF-0000-0000-0000-000000000000}");
    const QList<QByteArray> messages = {
        BounceReports::OutOfOffice(NewsletterId, RecipientIds[0], Addresses[0]).text,
        BounceReports::Report(otherLetter, RecipientIds[1], Addresses[1], "Status: 5.1.1"),
        BounceReports::DeliveredReport(NewsletterId, RecipientIds[2], Addresses[2]).text,
        oversized,
    };
    const DovecotServer mailbox(QStringLiteral("bounces"), QStringLiteral("pa55word"), messages);
    ASSERT_TRUE(mailbox.IsRunning()) << mailbox.Log().toStdString();
    WriteLetter(mailbox.Port());
    // Each look at the statistics page checks the mailbox once.
    const auto look = [&](CMainWnd& window, int visit)
    {
        PressKey(window, Qt::Key_2, Qt::ControlModifier);
        PressKey(window, Qt::Key_3, Qt::ControlModifier);
        EXPECT_TRUE(WaitFor([&] { return mailbox.EndedVisits().ended == visit; })) << "visit " << visit;
        CBounceChecker& checker = window.GetNewsletterView().GetBounceChecker();
        EXPECT_TRUE(WaitFor([&] { return !checker.IsRunning(); }));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };
    {
        ModalScript boxes;
        boxes.EveryBox("OK").Start();
        CMainWnd& window = OpenLetter();
        look(window, 1);
        EXPECT_EQ(mailbox.EndedVisits().retrieved, 3) << "the oversized message is not downloaded";
        EXPECT_EQ(Shown().HandledBounces().size(), 4u);
        EXPECT_FALSE(Shown().IsModified()) << "nothing the person would save has changed";
        look(window, 2);
        EXPECT_EQ(mailbox.EndedVisits().retrieved, 3) << "the second look downloads nothing";
        // A change of the person's own is saved with the ids.
        Shown().SetModified(true);
        ASSERT_TRUE(ChooseMenuItem(window, {QStringLiteral("&File"), QStringLiteral("&Save")}));
        EXPECT_EQ(boxes.boxTexts, QStringList()) << "nothing changed, so nothing is asked";
    }
    StopProgram();
    ModalScript boxes;
    boxes.EveryBox("OK").Start();
    CMainWnd& window = OpenLetter();
    look(window, 3);
    EXPECT_EQ(mailbox.EndedVisits().retrieved, 3) << "the saved newsletter downloads nothing either";
    EXPECT_EQ(boxes.boxTexts, QStringList());
}
