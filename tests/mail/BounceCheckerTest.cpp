#include "mail/BounceChecker.h"
#include "ScriptedMailServer.h"
#include "mail/VexaPop3.h"
#include "ndb/NdbNewsletter.h"
#include "peers/BounceReports.h"
#include "peers/DovecotServer.h"
#include "support/CaseWait.h"
#include "support/QStringPrinter.h"
#include "support/WaitForServer.h"

#include <QCoreApplication>
#include <QObject>
#include <QScopeGuard>

#include <functional>

#include <gtest/gtest.h>

namespace
{
const QString BouncedNewsletterId = QStringLiteral("{0B9C4E21-7D3A-4F5B-8A61-2E4C9D7B3F10}");

QByteArray TrackingHeader(const char* recipientId, const QString& newsletterId = BouncedNewsletterId)
{
    return BounceReports::TrackingHeader(newsletterId, recipientId);
}

// The address of the recipient of that id in these cases: "{U-1}" is u-1@example.test.
QByteArray AddressOf(const char* recipientId)
{
    return QByteArray(recipientId).toLower().replace("{", "").replace("}", "") + "@example.test";
}

QByteArray Report(const char* recipientId, const QByteArray& statusLine,
                  const QString& newsletterId = BouncedNewsletterId)
{
    return BounceReports::Report(newsletterId, recipientId, AddressOf(recipientId), statusLine);
}

// What the scan finds in the text for a newsletter whose recipients are those of AddressOf.
struct Scanned
{
    QString key;
    CBounceChecker::Bounce bounce;
};
Scanned Scan(const QByteArray& text, const QString& newsletterId = BouncedNewsletterId,
             const CBounceChecker::AddressMap& addresses = {{"{U-1}", "u-1@example.test"}})
{
    Scanned scanned{QStringLiteral("stale"), {-1, "stale", "stale"}};
    CBounceChecker::ScanMessage(QString::fromLatin1(text), newsletterId, addresses, scanned.key,
                                scanned.bounce);
    return scanned;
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

// The newsletter's recipients: id and address.
using Recipients = std::vector<std::pair<QByteArray, QByteArray>>;

Recipients RecipientsOf(std::initializer_list<const char*> ids)
{
    Recipients recipients;
    for (const char* id : ids)
        recipients.emplace_back(id, AddressOf(id));
    return recipients;
}

std::unique_ptr<ndb::CNdbNewsletter> MakeBounceNewsletter(int port, const Recipients& recipients = {})
{
    auto newsletter = std::make_unique<ndb::CNdbNewsletter>();
    for (const auto& [id, address] : recipients)
    {
        auto user = std::make_unique<ndb::CNdbUser>();
        user->SetField(ndb::UserId, ndb::CNdbFieldValue(QString::fromUtf8(id)));
        user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(QString::fromUtf8(address)));
        newsletter->Users().AddUser(std::move(user));
    }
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

// A mailbox that refuses NTLM, so that the check logs in with USER and PASS, and answers the other
// commands as given, "+OK" where answer gives nothing.
ScriptedMailServer::Script Mailbox(std::function<QByteArray(const QByteArray& command)> answer)
{
    return Pop3Script(
        [answer](const QByteArray& command)
        {
            if (command.startsWith("AUTH"))
                return QByteArray("-ERR no\r\n");
            const QByteArray reply = answer(command);
            return reply.isEmpty() ? QByteArray("+OK\r\n") : reply;
        });
}

// Checks a Dovecot box holding the messages: what the check found, and how many it examined.
struct BoxCheck
{
    CBounceChecker::ResultMap results;
    size_t seen{0};
};
BoxCheck CheckBox(const QList<QByteArray>& messages, const Recipients& recipients)
{
    const DovecotServer server(QStringLiteral("bounces"), QStringLiteral("pa55word"), messages);
    EXPECT_TRUE(server.IsRunning()) << server.Log().toStdString();
    auto newsletter = MakeBounceNewsletter(server.Port(), recipients);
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
    auto newsletter = MakeBounceNewsletter(
        server.Port(),
        RecipientsOf({"{U-511}", "{U-422}", "{U-450}", "{U-554}", "{U-NONE}", "{U-OOO}", "{U-OTHER}"}));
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
    Recipients recipients;
    for (const BounceReports::RealReport& report : reports)
    {
        messages << report.text;
        recipients.emplace_back(report.recipientId, report.address);
    }
    const CBounceChecker::ResultMap results = CheckBox(messages, recipients).results;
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
// a mail system reads what its report says of the copy's own recipient, whatever the encoding of
// its parts and whether it is a report or a classic notice in plain text, and nobody for a message
// that only mentions a report or speaks of another recipient.
TEST(BounceChecker, EachRecipientIsMarkedAsAMailSystemReadsItsReport)
{
    using BounceReports::Mark;
    const QList<BounceReports::MarkedMessage> box =
        BounceReports::TwentyReturnedMessages(BouncedNewsletterId);
    QList<QByteArray> messages;
    Recipients recipients;
    for (const BounceReports::MarkedMessage& message : box)
    {
        messages << message.text;
        recipients.emplace_back(message.recipientId, message.address);
    }
    const BoxCheck check = CheckBox(messages, recipients);
    const CBounceChecker::ResultMap& results = check.results;
    for (const BounceReports::MarkedMessage& message : box)
    {
        const auto found = results.find(QString::fromLatin1(message.recipientId));
        const Mark mark = found == results.end()        ? Mark::Nothing
                          : found->second.IsDelayed()   ? Mark::Delayed
                          : found->second.IsPermanent() ? Mark::Failed
                          : found->second.IsTemporary() ? Mark::Pending
                                                        : Mark::Nothing;
        EXPECT_STREQ(BounceReports::MarkName(mark), BounceReports::MarkName(message.mark))
            << message.recipientId.toStdString();
    }
    EXPECT_EQ(check.seen, size_t(box.size()));
    // What the decoded parts say of the copy's own recipient reaches the person as the server said it.
    const std::map<QString, std::pair<QString, QString>> said = {
        {"{U-R01}", {"4.2.2", "452 4.2.2 <r01@eleven.test>: Mailbox full"}},
        {"{U-R02}", {"4.2.2", "452 4.2.2 <r02@eleven.test>: Mailbox full"}},
        {"{U-R04}",
         {"5.1.1",
          "550 5.1.1 <r04@twelve.test>: Recipient address rejected: User unknown in virtual mailbox table"}},
        {"{U-R05}",
         {"", "554: delivery error: dd This user doesn't have a yahoo.test account (r05@yahoo.test) [0] - "
              "mta1042.mail.thirteen.test"}},
        {"{U-R06}", {"5.1.1", "550 5.1.1 RESOLVER.ADR.RecipNotFound; not found"}},
        {"{U-R07}", {"5.1.1", "550 5.1.1 <r07@five.test>: User unknown"}},
        {"{U-R11}", {"5.1.1", "Sorry, no mailbox here by that name. (#5.1.1)"}},
    };
    for (const auto& [id, words] : said)
    {
        ASSERT_TRUE(results.count(id)) << id.toStdString();
        EXPECT_EQ(results.at(id).status, words.first) << id.toStdString();
        EXPECT_EQ(results.at(id).diagnostic, words.second) << id.toStdString();
    }
}

// A report decides by the block of the copy's own recipient, found by its Final-Recipient, else
// by its Original-Recipient (an alias the copy went on to), whatever the case of its letters or
// the encoding of the address; a report that names the recipient in no block names nobody.
TEST(BounceChecker, AReportSpeaksOfTheCopysOwnRecipientOnly)
{
    const auto withBlocks = [](const QByteArray& blocks)
    {
        return "Content-Type: multipart/report; report-type=delivery-status; boundary=\"b\"\n\n"
               "--b\nContent-Type: message/delivery-status\n\nReporting-MTA: dns; relay.test\n\n" +
               blocks + "\n--b\nContent-Type: text/rfc822-headers\n\n" + TrackingHeader("{U-1}") +
               "\n--b--\n";
    };
    const QByteArray otherFails =
        "Final-Recipient: rfc822; other@example.test\nAction: failed\nStatus: 5.1.1\n";
    struct Case
    {
        const char* what;
        QByteArray blocks;
        QString address;
        QString key;
        int code;
    };
    for (
        const Case& c : {
            Case{"own block second",
                 otherFails + "\nFinal-Recipient: rfc822; u-1@example.test\nAction: delayed\n"
                              "Status: 4.2.2\n",
                 "u-1@example.test", "{U-1}", 4},
            Case{"another's block alone", otherFails, "u-1@example.test", "", 0},
            Case{"letters in another case",
                 "Final-Recipient: RFC822; <U-1@Example.TEST>\nAction: failed\nStatus: 5.1.1\n",
                 "u-1@example.test", "{U-1}", 5},
            Case{
                "an alias's target",
                "Final-Recipient: rfc822; target@example.test\nOriginal-Recipient: rfc822; u-1@example.test\n"
                "Action: failed\nStatus: 5.2.2\n",
                "u-1@example.test", "{U-1}", 5},
            Case{
                "own block before the alias's",
                "Final-Recipient: rfc822; target@example.test\nOriginal-Recipient: rfc822; u-1@example.test\n"
                "Action: failed\nStatus: 5.2.2\n\nFinal-Recipient: rfc822; u-1@example.test\n"
                "Action: delayed\nStatus: 4.4.1\n",
                "u-1@example.test", "{U-1}", 4},
            Case{"xtext", "Final-Recipient: rfc822; a+2Btag@example.test\nAction: failed\nStatus: 5.1.1\n",
                 "a+tag@example.test", "{U-1}", 5},
            Case{"utf-8 escapes",
                 "Final-Recipient: utf-8; jos\\x{E9}@b\\x{FC}cher.test\nAction: failed\nStatus: 5.1.1\n",
                 QStringLiteral("jos\u00e9@b\u00fccher.test"), "{U-1}", 5},
            Case{"domain in ASCII form",
                 "Final-Recipient: rfc822; ann@xn--bcher-kva.test\nAction: failed\nStatus: 5.1.1\n",
                 QStringLiteral("ann@b\u00fccher.test"), "{U-1}", 5},
            Case{"no address", "Action: failed\nStatus: 5.1.1\n", "u-1@example.test", "", 0},
        })
    {
        const Scanned scanned = Scan(withBlocks(c.blocks), BouncedNewsletterId, {{"{U-1}", c.address}});
        EXPECT_EQ(scanned.key, c.key) << c.what;
        EXPECT_EQ(scanned.bounce.code, c.code) << c.what;
    }
    // A recipient the newsletter no longer has is nobody.
    EXPECT_EQ(Scan(Report("{U-1}", "Status: 5.1.1"), BouncedNewsletterId, {}).key, "");
}

// The classic notices in plain text are read by the fixed lines their mail systems write: each
// recipient with its own reply, an alias Exim expanded, Exim's field alone where its list is
// missing, Exchange's later wording of the reply. The same words quoted by a person, or without
// the copy's marker, are no notice.
TEST(BounceChecker, ClassicNoticesAreReadByTheirFixedLines)
{
    const QByteArray copy = TrackingHeader("{U-1}") + "Subject: Spring news\n";
    const QByteArray exim = "X-Failed-Recipients: u-1@example.test\nSubject: Mail delivery failed\n\n"
                            "This message was created automatically by mail delivery software.\n\n"
                            "A message that you sent could not be delivered to one or more of its\n"
                            "recipients. This is a permanent error. The following address(es) failed:\n\n"
                            "  target@example.test\n    (generated from u-1@example.test)\n"
                            "    SMTP error from remote mail server after RCPT TO:<target@example.test>:\n"
                            "    550 5.1.1 No such user\n\n"
                            "------ This is a copy of the message, including all the headers. ------\n\n" +
                            copy;
    const QByteArray qmail = "Subject: failure notice\n\nHi. This is the qmail-send program at mx.test.\n\n"
                             "<other@example.test>:\nSorry, no mailbox here by that name. (#5.1.1)\n\n"
                             "<u-1@example.test>:\n192.0.2.1 does not like recipient.\n"
                             "Remote host said: 452 4.2.2 Mailbox full\nGiving up on 192.0.2.1.\n\n"
                             "--- Below this line is a copy of the message.\n\n" +
                             copy;
    const QByteArray exchange =
        "Subject: Undeliverable\n\nDelivery has failed to these recipients or groups:\n\n"
        "Ann Example (u-1@example.test)\nYour message couldn't be delivered.\n\n"
        "Diagnostic information for administrators:\n\nGenerating server: mx.test\n"
        "Receiving server: mail.example.test (192.0.2.4)\n\nu-1@example.test\n"
        "Remote Server returned '550 5.7.1 Delivery not authorized'\n\n"
        "Original message headers:\n\n" +
        copy;
    struct Case
    {
        const char* what;
        QByteArray text;
        QString key;
        QString status;
        QString diagnostic;
    };
    const auto quoted = [](const QByteArray& text)
    {
        const qsizetype body = text.indexOf("\n\n") + 2;
        return text.left(body) + "> " + text.mid(body).replace("\n", "\n> ");
    };
    for (const Case& c : {
             Case{"Exim, an alias's target", exim, "{U-1}", "5.1.1", "550 5.1.1 No such user"},
             Case{"Exim, the field alone",
                  QByteArray(exim).replace("The following address(es) failed:", "These failed:"), "{U-1}", "",
                  ""},
             Case{"Exim without the field", exim.mid(exim.indexOf('\n') + 1), "", "", ""},
             Case{"qmail, own recipient second", qmail, "{U-1}", "4.2.2",
                  "192.0.2.1 does not like recipient. Remote host said: 452 4.2.2 Mailbox full Giving up on "
                  "192.0.2.1."},
             Case{"Exchange, later wording", exchange, "{U-1}", "5.7.1", "550 5.7.1 Delivery not authorized"},
             Case{"Exchange without the copy's marker",
                  QByteArray(exchange).replace("Original message headers:", "Headers:"), "", "", ""},
             Case{"qmail quoted", quoted(qmail), "", "", ""},
             Case{"Exchange quoted", quoted(exchange), "", "", ""},
         })
    {
        const Scanned scanned = Scan(c.text);
        EXPECT_EQ(scanned.key, c.key) << c.what;
        EXPECT_EQ(scanned.bounce.status, c.status) << c.what;
        EXPECT_EQ(scanned.bounce.diagnostic, c.diagnostic) << c.what;
    }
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
        const Scanned scanned = Scan(BounceReports::Report(BouncedNewsletterId, "{U-1}", AddressOf("{U-1}"),
                                                           "Status: 4.4.7", c.action));
        EXPECT_EQ(scanned.key, c.named ? "{U-1}" : "") << c.action.toStdString();
        EXPECT_EQ(scanned.bounce.IsDelayed(), c.delayed) << c.action.toStdString();
    }
    QByteArray withoutAction = Report("{U-1}", "Status: 4.4.7");
    withoutAction.replace("Action: failed\n", "");
    EXPECT_EQ(Scan(withoutAction).key, "");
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
        const Scanned scanned = Scan(c.text);
        EXPECT_EQ(scanned.key, c.key) << c.what;
        EXPECT_EQ(scanned.bounce.code, c.key.isEmpty() ? 0 : 5) << c.what;
    }
}

// A reply of many lines is kept to what a person reads in a glance, and a number in the reply
// that is no reply code stays.
TEST(BounceChecker, LongRepliesAreShortenedAndNumbersInTheTextStay)
{
    const auto diagnosticOf = [](const QByteArray& field)
    { return Scan(Report("{U-1}", "Status: 5.2.2\n" + field)).bounce.diagnostic; };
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
    auto newsletter = MakeBounceNewsletter(server.Port(), RecipientsOf({"{U-1}", "{U-2}", "{U-3}"}));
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
    ScriptedMailServer server(Mailbox(
        [&](const QByteArray& command) -> QByteArray
        {
            if (command.startsWith("LIST "))
                return "+OK " + command.mid(5) + " 900\r\n";
            if (command == "UIDL")
                return "+OK\r\n1 first\r\n2 second\r\n.\r\n";
            if (command == "RETR 1")
                return failRetrieve ? "-ERR busy\r\n" : "+OK\r\n" + report + ".\r\n";
            if (command == "RETR 2")
                return "+OK\r\nSubject: hello\r\n\r\nnot a bounce\r\n.\r\n";
            return {};
        }));
    auto newsletter = MakeBounceNewsletter(server.Port(), RecipientsOf({"{U-1}"}));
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

// A message the server lists larger than the check takes is never downloaded: it is noted as seen
// at once, as one that came larger than it was listed is once read and dropped.
TEST(BounceChecker, AMessagePastTheBoundIsNotedAsSeenAndNeverAskedFor)
{
    const QByteArray pastTheBound = QByteArray::number(CVexaPop3::MaxMessageBytes + 1);
    ScriptedMailServer server(Mailbox(
        [&](const QByteArray& command) -> QByteArray
        {
            if (command == "LIST 1")
                return "+OK 1 " + pastTheBound + "\r\n";
            if (command == "LIST 2")
                return "+OK 2 40\r\n";
            if (command == "UIDL")
                return "+OK\r\n1 huge\r\n2 small\r\n.\r\n";
            if (command.startsWith("RETR"))
                return "+OK\r\nSubject: hello\r\n\r\nnot a bounce\r\n.\r\n";
            return {};
        }));
    auto newsletter = MakeBounceNewsletter(server.Port());
    COwner owner;
    CBounceChecker checker;
    ASSERT_TRUE(RunCheck(checker, *newsletter, owner));
    EXPECT_EQ(checker.GetSeenMessages(), (CBounceChecker::SeenMap{{"huge", ""}, {"small", ""}}));
    server.Stop();
    EXPECT_EQ(server.Received().count("RETR 1"), 0) << "the message past the bound is not downloaded";
    EXPECT_EQ(server.Received().count("RETR 2"), 1);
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
        const Scanned scanned = Scan(c.text, c.newsletterId);
        EXPECT_EQ(scanned.key, c.key) << c.text.toStdString();
        EXPECT_EQ(scanned.bounce.code, c.code) << c.text.toStdString();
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
    // The server holds its answer to a message until the view closes, so the close always falls
    // while a message is on its way.
    std::atomic<bool> closing{false};
    ScriptedMailServer server(Mailbox(
        [&](const QByteArray& command) -> QByteArray
        {
            if (command.startsWith("LIST "))
                return "+OK " + command.mid(5) + " 100\r\n";
            if (command == "UIDL")
                return "+OK\r\n1 a\r\n2 b\r\n3 c\r\n4 d\r\n5 e\r\n.\r\n";
            if (!command.startsWith("RETR"))
                return {};
            ++asked;
            closing.wait(false);
            ++retrieved;
            return "+OK\r\nSubject: slow\r\n\r\nbody\r\n.\r\n";
        }));
    auto newsletter = MakeBounceNewsletter(server.Port());
    COwner owner;
    int askedAtClose = 0;
    {
        CBounceChecker checker;
        ASSERT_TRUE(checker.Start(*newsletter, owner.Done()));
        EXPECT_TRUE(checker.IsRunning());
        EXPECT_FALSE(checker.Start(*newsletter, owner.Done())) << "one check at a time";
        // Let go before the checker's close waits for its thread, whatever ends this scope.
        const auto letGo = qScopeGuard(
            [&]
            {
                closing = true;
                closing.notify_all();
            });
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
