#include "mail/BounceChecker.h"
#include "ScriptedMailServer.h"
#include "ndb/NdbNewsletter.h"
#include "peers/BounceReports.h"
#include "peers/DovecotServer.h"
#include "support/CaseWait.h"
#include "support/QStringPrinter.h"
#include "support/WaitForServer.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

namespace
{
const QString BouncedNewsletterId = QStringLiteral("{0B9C4E21-7D3A-4F5B-8A61-2E4C9D7B3F10}");

QByteArray TrackingHeader(const char* recipientId, const QString& newsletterId = BouncedNewsletterId)
{
    return BounceReports::TrackingHeader(newsletterId, recipientId);
}

QByteArray Report(const char* recipientId, const QByteArray& statusLine,
                  const QString& newsletterId = BouncedNewsletterId)
{
    return BounceReports::Report(newsletterId, recipientId, statusLine);
}

// Counts the checks that ended, taking the worker's word on the test's thread as the newsletter
// view does; a word still on its way when the owner goes is dropped with its receiver.
class COwner
{
public:
    int done{0};

    std::function<void()> Done()
    {
        return [this]
        {
            QMetaObject::invokeMethod(
                &m_receiver, [this] { ++done; }, Qt::QueuedConnection);
        };
    }

private:
    QObject m_receiver;
};

std::unique_ptr<ndb::CNdbNewsletter> MakeBounceNewsletter(int port)
{
    auto newsletter = std::make_unique<ndb::CNdbNewsletter>();
    newsletter->SetField(ndb::NewsletterId, ndb::CNdbFieldValue(BouncedNewsletterId));
    ndb::CNdbSender& sender = newsletter->Sender();
    sender.SetField(ndb::SenderBounceEnabled, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
    sender.SetField(ndb::SenderPop3Server, ndb::CNdbFieldValue(QStringLiteral("127.0.0.1")));
    sender.SetField(ndb::SenderPop3Port, ndb::CNdbFieldValue(ndb::NdbValueInt, port));
    sender.SetField(ndb::SenderPop3User, ndb::CNdbFieldValue(QStringLiteral("bounces")));
    sender.SetField(ndb::SenderPop3Password, ndb::CNdbFieldValue(QStringLiteral("pa55word")));
    return newsletter;
}

bool RunCheck(CBounceChecker& checker, ndb::CNdbNewsletter& newsletter, COwner& owner)
{
    const int before = owner.done;
    if (!checker.Start(newsletter, owner.Done()))
        return false;
    WaitFor([&] { return owner.done != before; });
    return owner.done == before + 1 && !checker.IsRunning();
}

// Checks a Dovecot box holding the messages: what the check found, and how many it examined.
struct BoxCheck
{
    CBounceChecker::ResultMap results;
    size_t seen{0};
};
BoxCheck CheckBox(const QList<QByteArray>& messages)
{
    const DovecotServer server(QStringLiteral("bounces"), QStringLiteral("pa55word"), messages);
    EXPECT_TRUE(server.IsRunning()) << server.Log().toStdString();
    auto newsletter = MakeBounceNewsletter(server.Port());
    COwner owner;
    CBounceChecker checker;
    EXPECT_TRUE(RunCheck(checker, *newsletter, owner));
    return {checker.GetResults(), checker.GetSeenMessages().size()};
}

TEST(BounceChecker, ReturnedCopiesInDovecotGiveTemporaryAndPermanentFailures)
{
    const QByteArray outOfOffice =
        "From: away@example.test\nSubject: Out of office\n\nI am away. You wrote:\n" +
        TrackingHeader("{U-OOO}") + "Content-Type: text/html\n\nDear reader\n";
    const DovecotServer server(
        QStringLiteral("bounces"), QStringLiteral("pa55word"),
        {Report("{U-511}", "Status: 5.1.1"), Report("{U-422}", "Status: 4.2.2"),
         Report("{U-450}", "Status: 450"), Report("{U-554}", "Status: 554"),
         Report("{U-NONE}", "Diagnostic-Code: smtp; 550 gone"), outOfOffice,
         Report("{U-OTHER}", "Status: 5.1.1", QStringLiteral("{FFFFFFFF-0000-0000-0000-000000000000}"))});
    ASSERT_TRUE(server.IsRunning()) << server.Log().toStdString();
    auto newsletter = MakeBounceNewsletter(server.Port());
    COwner owner;
    CBounceChecker checker;
    ASSERT_TRUE(RunCheck(checker, *newsletter, owner));
    std::map<QString, bool> temporary;
    for (const auto& [key, bounce] : checker.GetResults())
        temporary[key] = bounce.IsTemporary();
    EXPECT_EQ(temporary, (std::map<QString, bool>{{"{U-511}", false},
                                                  {"{U-422}", true},
                                                  {"{U-450}", true},
                                                  {"{U-554}", false},
                                                  {"{U-NONE}", false}}));
    // Without a Status field the server's reply code tells the class.
    EXPECT_EQ(checker.GetResults()["{U-NONE}"], (CBounceChecker::Bounce{550, "", "550 gone"}));
    const CBounceChecker::SeenMap seen = checker.GetSeenMessages();
    ASSERT_EQ(seen.size(), 7u);
    int withoutRecipient = 0;
    for (const auto& [id, key] : seen)
        withoutRecipient += key.isEmpty();
    EXPECT_EQ(withoutRecipient, 2);
    EXPECT_EQ(server.MailboxMessages().size(), 7) << "nothing is deleted";

    // Messages the newsletter has handled are not examined again.
    for (const auto& [id, key] : seen)
        newsletter->HandledBounces()[id] = true;
    ASSERT_TRUE(RunCheck(checker, *newsletter, owner));
    EXPECT_TRUE(checker.GetResults().empty());
}

// The returned mail of four kinds of mail system: each recipient's report status and the
// receiving server's reply as a person reads it, on one line, without its diagnostic type.
TEST(BounceChecker, RealReportsGiveTheirStatusAndTheServersReply)
{
    const char* const ids[] = {"{U-ANN}", "{U-BO}", "{U-CY}", "{U-DEE}"};
    const char* const addresses[] = {"ann@one.test", "bo@two.test", "cy@three.test", "dee@four.test"};
    const QList<BounceReports::RealReport> reports =
        BounceReports::FourRealReports(BouncedNewsletterId, ids, addresses);
    QList<QByteArray> messages;
    for (const BounceReports::RealReport& report : reports)
        messages << report.text;
    const CBounceChecker::ResultMap results = CheckBox(messages).results;
    ASSERT_EQ(results.size(), 4u);
    for (const BounceReports::RealReport& report : reports)
    {
        SCOPED_TRACE(report.recipientId.toStdString());
        const auto found = results.find(QString::fromLatin1(report.recipientId));
        ASSERT_NE(found, results.end());
        EXPECT_EQ(found->second.status, QString::fromLatin1(report.status));
        EXPECT_EQ(found->second.diagnostic, QString::fromLatin1(report.diagnostic));
        EXPECT_EQ(found->second.IsTemporary(), report.temporary);
        EXPECT_EQ(found->second.IsDelayed(), report.delayed);
    }
}

// A box of returned mail as mail systems send it, and mail that is none: each recipient marked as
// a mail system reads its report, whatever the encoding of its parts, and nobody for a message
// that only mentions a report.
TEST(BounceChecker, EachRecipientIsMarkedAsAMailSystemReadsItsReport)
{
    using BounceReports::Mark;
    const QString id = BouncedNewsletterId;
    QList<BounceReports::MarkedMessage> box = {
        BounceReports::PostfixQuotedPrintable(id, "{U-QP5}", "qp5@five.test", false),
        BounceReports::PostfixQuotedPrintable(id, "{U-QP4}", "qp4@five.test", true),
        BounceReports::WebmailBase64(id, "{U-B64DELAY}", "late@mail.test", true),
        BounceReports::WebmailBase64(id, "{U-B64FAIL}", "denied@mail.test", false),
        BounceReports::QmailFailureNotice(id, "{U-QMAIL}", "gone@six.test"),
        BounceReports::GlobalReport(id, "{U-GLOBAL}", "jose@seven.test"),
        BounceReports::EximDelayWarning(id, "{U-EXIMDELAY}", "slow@two.test"),
        BounceReports::DeliveredReport(id, "{U-DELIVERED}", "fine@eight.test"),
        BounceReports::ReadersForward(id, "{U-FORWARD}", "friend@nine.test"),
        BounceReports::OutOfOffice(id, "{U-AWAY}", "away@ten.test"),
    };
    const char* const ids[] = {"{U-ANN}", "{U-BO}", "{U-CY}", "{U-DEE}"};
    const char* const addresses[] = {"ann@one.test", "bo@two.test", "cy@three.test", "dee@four.test"};
    for (const BounceReports::RealReport& report : BounceReports::FourRealReports(id, ids, addresses))
        box.push_back({report.recipientId,
                       report.delayed ? Mark::Delayed : (report.temporary ? Mark::Pending : Mark::Failed),
                       report.text});
    QList<QByteArray> messages;
    for (const BounceReports::MarkedMessage& message : box)
        messages << message.text;
    const BoxCheck check = CheckBox(messages);
    const CBounceChecker::ResultMap& results = check.results;
    for (const BounceReports::MarkedMessage& message : box)
    {
        const auto found = results.find(QString::fromLatin1(message.recipientId));
        const Mark mark = found == results.end()        ? Mark::Nothing
                          : found->second.IsDelayed()   ? Mark::Delayed
                          : found->second.IsPermanent() ? Mark::Failed
                          : found->second.IsTemporary() ? Mark::Pending
                                                        : Mark::Nothing;
        EXPECT_EQ(int(mark), int(message.mark)) << message.recipientId.toStdString();
    }
    EXPECT_EQ(check.seen, size_t(box.size()));
    // What the decoded parts say reaches the person as the server said it.
    EXPECT_EQ(results.at("{U-QP5}").diagnostic, "550 5.1.1 <qp5@five.test>: User unknown");
    EXPECT_EQ(results.at("{U-QMAIL}").diagnostic, "Sorry, no mailbox here by that name. (#5.1.1)");
    EXPECT_EQ(results.at("{U-QMAIL}").status, "5.1.1");
}

// A report's action tells a failure from a delay; a report that the message was delivered, relayed
// or expanded names nobody, and so does one without the field.
TEST(BounceChecker, TheActionTellsAFailureFromADelay)
{
    struct Case
    {
        QByteArray action;
        bool named;
        bool delayed;
    };
    for (const Case& c :
         {Case{"failed", true, false}, Case{"delayed", true, true}, Case{"DELAYED (will retry)", true, true},
          Case{"delivered", false, false}, Case{"relayed", false, false}, Case{"expanded", false, false}})
    {
        QString key;
        CBounceChecker::Bounce bounce;
        CBounceChecker::ScanMessage(QString::fromLatin1(BounceReports::Report(BouncedNewsletterId, "{U-1}",
                                                                              "Status: 4.4.7", c.action)),
                                    BouncedNewsletterId, key, bounce);
        EXPECT_EQ(key, c.named ? "{U-1}" : "") << c.action.toStdString();
        EXPECT_EQ(bounce.IsDelayed(), c.delayed) << c.action.toStdString();
    }
    QByteArray withoutAction = Report("{U-1}", "Status: 4.4.7");
    withoutAction.replace("Action: failed\n", "");
    QString key;
    CBounceChecker::Bounce bounce;
    CBounceChecker::ScanMessage(QString::fromLatin1(withoutAction), BouncedNewsletterId, key, bounce);
    EXPECT_EQ(key, "");
}

// A report is read as a mail reader parses it: a tracking field in an encoded word, a boundary
// in the parameter form for long or non-ASCII values and an unclosed last part are read; a report
// forwarded inside another message, a multipart whose boundary never comes and one cut before the
// recipient's fields name nobody.
TEST(BounceChecker, AReportIsReadAsAMailReaderParsesIt)
{
    const QByteArray report = Report("{U-1}", "Status: 5.1.1");
    const QByteArray encodedField =
        "X-KV-Message-Id: =?utf-8?B?" + TrackingHeader("{U-1}").mid(17).trimmed().toBase64() + "?=\n";
    struct Case
    {
        const char* what;
        QByteArray text;
        QString key;
    };
    for (const Case& c : {
             Case{"encoded word", QByteArray(report).replace(TrackingHeader("{U-1}"), encodedField), "{U-1}"},
             Case{"parameter form", QByteArray(report).replace("boundary=\"b\"", "boundary*=us-ascii''%62"),
                  "{U-1}"},
             Case{"unclosed", report.left(report.lastIndexOf("--b--")), "{U-1}"},
             Case{"forwarded",
                  "Content-Type: multipart/mixed; boundary=fw\n\n--fw\nContent-Type: message/rfc822\n\n" +
                      report + "\n--fw--\n",
                  ""},
             Case{"no boundary", QByteArray(report).replace("--b", "--c"), ""},
             Case{"cut", report.left(report.indexOf("Final-Recipient")), ""},
         })
    {
        QString key;
        CBounceChecker::Bounce bounce;
        CBounceChecker::ScanMessage(QString::fromLatin1(c.text), BouncedNewsletterId, key, bounce);
        EXPECT_EQ(key, c.key) << c.what;
        EXPECT_EQ(bounce.code, c.key.isEmpty() ? 0 : 5) << c.what;
    }
}

// A reply of many lines is kept to what a person reads in a glance, and a number in the reply
// that is no reply code stays.
TEST(BounceChecker, LongRepliesAreShortenedAndNumbersInTheTextStay)
{
    const auto diagnosticOf = [](const QByteArray& field)
    {
        QString key;
        CBounceChecker::Bounce bounce;
        CBounceChecker::ScanMessage(QString::fromLatin1(Report("{U-1}", "Status: 5.2.2\n" + field)),
                                    BouncedNewsletterId, key, bounce);
        return bounce.diagnostic;
    };
    EXPECT_EQ(diagnosticOf("Diagnostic-Code: smtp; 552 mailbox holds 552 messages"),
              "552 mailbox holds 552 messages");
    EXPECT_EQ(diagnosticOf("Diagnostic-Code: X-Postfix; maildir over quota"), "maildir over quota");
    const QString longest = diagnosticOf("Diagnostic-Code: smtp; 552 5.2.2 " + QByteArray(300, 'x'));
    EXPECT_EQ(longest.size(), 160);
    EXPECT_TRUE(longest.startsWith("552 5.2.2 xxx"));
    EXPECT_TRUE(longest.endsWith("x..."));
}

// A message with a line of 200 KB (a picture inlined without line breaks, say) is read like any
// other, and the messages after it in the same visit too.
TEST(BounceChecker, AMessageWithAVeryLongLineLeavesTheVisitInStep)
{
    QByteArray withLongLine = Report("{U-2}", "Status: 4.2.2");
    withLongLine.replace("Your message could not be delivered.\n",
                         "Your message could not be delivered.\n" + QByteArray(200 * 1024, 'x') + "\n");
    const DovecotServer server(
        QStringLiteral("bounces"), QStringLiteral("pa55word"),
        {Report("{U-1}", "Status: 5.1.1"), withLongLine, Report("{U-3}", "Status: 5.1.1")});
    ASSERT_TRUE(server.IsRunning()) << server.Log().toStdString();
    auto newsletter = MakeBounceNewsletter(server.Port());
    COwner owner;
    CBounceChecker checker;
    ASSERT_TRUE(RunCheck(checker, *newsletter, owner));
    EXPECT_EQ(checker.GetResults(),
              (CBounceChecker::ResultMap{
                  {"{U-1}", {5, "5.1.1", ""}}, {"{U-2}", {4, "4.2.2", ""}}, {"{U-3}", {5, "5.1.1", ""}}}));
    EXPECT_EQ(checker.GetSeenMessages().size(), 3u);
}

TEST(BounceChecker, FailedDownloadIsTriedAgainNextTime)
{
    std::atomic<bool> failRetrieve{true};
    const QByteArray report = Report("{U-1}", "Status: 5.1.1").replace("\n", "\r\n");
    ScriptedMailServer server(
        [&](ScriptedConnection& connection)
        {
            connection.Send("+OK ready\r\n");
            while (const auto line = connection.ReadLine())
            {
                QByteArray answer = "+OK\r\n";
                if (line->startsWith("AUTH"))
                    answer = "-ERR no\r\n";
                else if (line->startsWith("LIST "))
                    answer = "+OK " + line->mid(5) + " 900\r\n";
                else if (*line == "UIDL")
                    answer = "+OK\r\n1 first\r\n2 second\r\n.\r\n";
                else if (*line == "RETR 1")
                    answer = failRetrieve ? "-ERR busy\r\n" : "+OK\r\n" + report + ".\r\n";
                else if (*line == "RETR 2")
                    answer = "+OK\r\nSubject: hello\r\n\r\nnot a bounce\r\n.\r\n";
                if (!connection.Send(answer) || *line == "QUIT")
                    return;
            }
        });
    auto newsletter = MakeBounceNewsletter(server.Port());
    COwner owner;
    CBounceChecker checker;
    ASSERT_TRUE(RunCheck(checker, *newsletter, owner));
    EXPECT_EQ(checker.GetSeenMessages(), (CBounceChecker::SeenMap{{"second", ""}}));
    for (const auto& [id, key] : checker.GetSeenMessages())
        newsletter->HandledBounces()[id] = true;
    failRetrieve = false;
    ASSERT_TRUE(RunCheck(checker, *newsletter, owner));
    EXPECT_EQ(checker.GetResults(), (CBounceChecker::ResultMap{{"{U-1}", {5, "5.1.1", ""}}}));
    server.Stop();
}

TEST(BounceChecker, SwitchedOffStartsNothing)
{
    auto newsletter = MakeBounceNewsletter(1);
    newsletter->Sender().SetField(ndb::SenderBounceEnabled, ndb::CNdbFieldValue(ndb::NdbValueBool, 0));
    CBounceChecker checker;
    EXPECT_FALSE(checker.Start(*newsletter, nullptr));
    EXPECT_FALSE(checker.IsRunning());
}

TEST(BounceChecker, ScanReadsTheRecipientAndTheStatusCode)
{
    struct Case
    {
        QByteArray text;
        QString newsletterId;
        QString key;
        int code;
    };
    const QString other = QStringLiteral("{OTHER}");
    for (const Case& c : {
             Case{Report("{U-1}", "Status: 5.1.1"), BouncedNewsletterId, "{U-1}", 5},
             Case{Report("{U-1}", "Status:   4.4.7  "), BouncedNewsletterId, "{U-1}", 4},
             Case{Report("{U-1}", "Status: +450 x"), BouncedNewsletterId, "{U-1}", 450},
             // A status of no class a mail system knows changes nobody.
             Case{Report("{U-1}", "Status: 99999999999999999"), BouncedNewsletterId, "", 0},
             Case{Report("{U-1}", "Status: x"), BouncedNewsletterId, "", 0},
             Case{Report("{U-1}", "Status: 2.0.0"), BouncedNewsletterId, "", 0},
             Case{Report("{U-1}", "Status: 5.1.1"), QString(), "", 0},
             Case{Report("{U-1}", "Status: 5.1.1"), other, "", 0},
             Case{TrackingHeader("{U-1}") + "no report", BouncedNewsletterId, "", 0},
             Case{BouncedNewsletterId.toLatin1() + "___@x message/delivery-status", BouncedNewsletterId, "",
                  0},
         })
    {
        QString key = QStringLiteral("stale");
        CBounceChecker::Bounce bounce{-1, "stale", "stale"};
        CBounceChecker::ScanMessage(QString::fromLatin1(c.text), c.newsletterId, key, bounce);
        EXPECT_EQ(key, c.key) << c.text.toStdString();
        EXPECT_EQ(bounce.code, c.code) << c.text.toStdString();
    }
    for (const auto& [code, temporary] : std::initializer_list<std::pair<int, bool>>{
             {4, true}, {450, true}, {499, true}, {5, false}, {0, false}, {500, false}})
        EXPECT_EQ(CBounceChecker::IsTemporary(code), temporary) << code;
}
} // namespace

namespace
{
TEST(BounceChecker, ClosingDuringACheckFinishesTheCurrentMessageOnly)
{
    std::atomic<int> asked{0};
    std::atomic<int> retrieved{0};
    ScriptedMailServer server(
        [&](ScriptedConnection& connection)
        {
            connection.Send("+OK ready\r\n");
            while (const auto line = connection.ReadLine())
            {
                QByteArray answer = "+OK\r\n";
                if (line->startsWith("AUTH"))
                    answer = "-ERR no\r\n";
                else if (line->startsWith("LIST "))
                    answer = "+OK " + line->mid(5) + " 100\r\n";
                else if (*line == "UIDL")
                    answer = "+OK\r\n1 a\r\n2 b\r\n3 c\r\n4 d\r\n5 e\r\n.\r\n";
                else if (line->startsWith("RETR"))
                {
                    ++asked;
                    QThread::msleep(300);
                    ++retrieved;
                    answer = "+OK\r\nSubject: slow\r\n\r\nbody\r\n.\r\n";
                }
                if (!connection.Send(answer) || *line == "QUIT")
                    return;
            }
        });
    auto newsletter = MakeBounceNewsletter(server.Port());
    COwner owner;
    int askedAtClose = 0;
    {
        CBounceChecker checker;
        ASSERT_TRUE(checker.Start(*newsletter, owner.Done()));
        EXPECT_TRUE(checker.IsRunning());
        EXPECT_FALSE(checker.Start(*newsletter, owner.Done())) << "one check at a time";
        // Closed while the server is busy with a message.
        ASSERT_TRUE(WaitForState([&] { return asked > 0; }));
        askedAtClose = asked;
    }
    server.Stop();
    // The check ended with the message it was in (or the next, where it had just finished that
    // one as the checker went), however slowly the machine came to close it.
    EXPECT_LE(asked.load(), askedAtClose + 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.done, 0) << "a closed view hears nothing";
}
} // namespace
