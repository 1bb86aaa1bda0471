#include "MailTestSupport.h"
#include "ScriptedSmtp.h"
#include "SendTestSupport.h"
#include "base/TextHelpers.h"
#include "mail/KVSmtpServer.h"
#include "mail/RecipientMerge.h"
#include "ndb/NdbSendJournal.h"
#include "ndb/NdbSendRecord.h"
#include "peers/AiosmtpdServer.h"
#include "peers/DnsmasqServer.h"
#include "peers/HoldingSmtpServer.h"
#include "peers/SmtpSinkServer.h"
#include "platform/net/DnsQuery.h"
#include "support/CaseWait.h"
#include "support/EventLoopWait.h"
#include "support/FreeLoopbackPort.h"
#include "support/QStringPrinter.h"
#include "support/SilentPeer.h"
#include "support/WaitForServer.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <csignal>
#include <future>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace SendTest;

namespace
{
QString ExpectedWebViewLink(const ndb::CNdbUser& user)
{
    return QStringLiteral("http://site.test/spring-6c1d2a5e.htm?u=%1&t=%2&fc_130=%3&fc_150=%4")
        .arg(UrlEncode(user.GetString(ndb::UserEmail)), UrlEncode(NewsletterId),
             UrlEncode(user.GetString(ndb::UserFirstName)), UrlEncode(user.GetString(ndb::UserLastName)));
}

// Every recipient has exactly one copy among the messages, merged for that recipient.
void ExpectOneMergedCopyEach(const QByteArrayList& messages, const std::vector<ndb::CNdbUser*>& users)
{
    std::map<QString, std::vector<ReceivedCopy>> byAddress;
    for (const QByteArray& message : messages)
    {
        ReceivedCopy copy = ReadCopy(message);
        byAddress[copy.to].push_back(copy);
    }
    EXPECT_EQ(byAddress.size(), users.size());
    for (const ndb::CNdbUser* user : users)
    {
        const QString address = user->GetString(ndb::UserEmail);
        const auto found = byAddress.find(address);
        ASSERT_NE(found, byAddress.end()) << address.toStdString();
        ASSERT_EQ(found->second.size(), 1u) << address.toStdString();
        const ReceivedCopy& copy = found->second.front();
        EXPECT_EQ(copy.trackingId,
                  QStringLiteral("<%1___%2@sender.test>").arg(NewsletterId, user->GetString(ndb::UserId)));
        const QString expectedName =
            user->GetString(ndb::UserFirstName).toHtmlEscaped() + u' ' + user->GetString(ndb::UserLastName);
        EXPECT_TRUE(copy.html.contains(QStringLiteral("Dear %1,").arg(expectedName)))
            << copy.html.toStdString();
        EXPECT_TRUE(copy.html.contains(QStringLiteral("<p>[[[fc_170]]]</p>")));
        EXPECT_TRUE(copy.html.contains(QStringLiteral("href=\"%1\"").arg(ExpectedWebViewLink(*user))))
            << copy.html.toStdString();
        EXPECT_TRUE(copy.html.contains(u' ' + address + QStringLiteral("</body></html>")));
    }
}

// The log written from the queue survives a save and a load of the newsletter.
void ExpectLogReadBack(CKVSmtpServer& engine, ndb::CNdbNewsletter& newsletter, int expectedStatus)
{
    WriteLog(engine, newsletter.Log());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("spring.kvnl"));
    ASSERT_TRUE(newsletter.Save(path, QStringLiteral("test"), 1, 0));
    ndb::CNdbNewsletter readBack;
    ASSERT_TRUE(readBack.Load(path));
    ASSERT_EQ(readBack.Log().GetEntries().size(), newsletter.Users().GetUsers().size());
    for (const auto& user : newsletter.Users().GetUsers())
    {
        const ndb::CNdbLogEntry* entry = readBack.Log().FindEntry(user->GetString(ndb::UserEmail));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetInt(ndb::LogEntryStatus), expectedStatus);
        EXPECT_EQ(entry->GetAttempts(), 1);
    }
}

TEST(SendEngine, RelayDeliversOneMergedCopyToEveryRecipient)
{
    const ShortTakePause pause;
    AiosmtpdServer aiosmtpd;
    SmtpSinkServer sink;
    for (StoringSmtpServer* server : std::initializer_list<StoringSmtpServer*>{&aiosmtpd, &sink})
    {
        ASSERT_TRUE(server->IsRunning());
        auto newsletter = MakeNewsletter(1000, {QStringLiteral("one.test"), QStringLiteral("two.test")});
        UseRelay(*newsletter, server->Port());
        // Relay mode runs one worker whatever the thread setting says.
        SetSender(*newsletter, ndb::SenderThreads, ndb::CNdbFieldValue(ndb::NdbValueInt, 50));
        const auto engine = std::make_shared<CKVSmtpServer>();
        ASSERT_TRUE(SendAndWait(*engine, *newsletter, AllUsers(*newsletter)));
        const CKVSmtpServer::Progress progress = engine->GetProgress();
        EXPECT_EQ(progress.total, 1000);
        EXPECT_EQ(progress.sent, 1000);
        EXPECT_EQ(progress.failed, 0);
        ExpectOneMergedCopyEach(server->Messages(), AllUsers(*newsletter));
        ExpectLogReadBack(*engine, *newsletter, ndb::NdbSendSent);
    }
}

class DirectSend : public testing::TestWithParam<int>
{
};

TEST_P(DirectSend, EveryRecipientReachesTheSinkOfItsDomain)
{
    const ShortTakePause pause;
    const int port = FreeLoopbackPort();
    SmtpSinkServer alpha(QStringLiteral("127.0.0.2"), port);
    SmtpSinkServer beta(QStringLiteral("127.0.0.3"), port);
    DnsmasqServer dns({"local=/test/", "mx-host=alpha.test,mx.alpha.test,10",
                       "host-record=mx.alpha.test,127.0.0.2", "mx-host=beta.test,mx.beta.test,10",
                       "host-record=mx.beta.test,127.0.0.3"});
    ASSERT_TRUE(alpha.IsRunning() && beta.IsRunning() && dns.IsRunning());
    DnsQuery::SetNameServerForTesting(QStringLiteral("127.0.0.1"), dns.Port(), 2, 2);
    CKVSmtpServer::SetDirectDeliveryPortForTesting(port);

    auto newsletter = MakeNewsletter(2000, {QStringLiteral("alpha.test"), QStringLiteral("beta.test")});
    SetSender(*newsletter, ndb::SenderThreads, ndb::CNdbFieldValue(ndb::NdbValueInt, GetParam()));
    const auto engine = std::make_shared<CKVSmtpServer>();
    const bool ended = SendAndWait(*engine, *newsletter, AllUsers(*newsletter));
    DnsQuery::SetNameServerForTesting(QString(), 53, 0, 0);
    CKVSmtpServer::SetDirectDeliveryPortForTesting(25);
    ASSERT_TRUE(ended);

    std::vector<ndb::CNdbUser*> alphaUsers, betaUsers;
    for (ndb::CNdbUser* user : AllUsers(*newsletter))
        (user->GetString(ndb::UserEmail).endsWith(QStringLiteral("alpha.test")) ? alphaUsers : betaUsers)
            .push_back(user);
    ExpectOneMergedCopyEach(alpha.Messages(), alphaUsers);
    ExpectOneMergedCopyEach(beta.Messages(), betaUsers);
    ExpectLogReadBack(*engine, *newsletter, ndb::NdbSendSent);
}

INSTANTIATE_TEST_SUITE_P(Workers, DirectSend, testing::Values(10, 100));

// A domain's exchangers are tried by preference: one that refuses the connection or greets with
// 554 leaves the message to the next; when none takes it, the recipient is deferred with the
// most preferred one's answer.
TEST(SendEngine, ExchangerThatWillNotServeLeavesTheMessageToTheNext)
{
    const ShortTakePause pause;
    const int port = FreeLoopbackPort();
    const SmtpSinkServer refusing(QStringLiteral("127.0.0.8"), port, SmtpSinkServer::Keeps::EveryMessage,
                                  SmtpSinkServer::Greets::NoService);
    const SmtpSinkServer good(QStringLiteral("127.0.0.9"), port);
    // Nothing listens on 127.0.0.10.
    const DnsmasqServer dns({"local=/test/", "mx-host=busy.test,mx1.busy.test,10",
                             "mx-host=busy.test,mx2.busy.test,20", "host-record=mx1.busy.test,127.0.0.8",
                             "host-record=mx2.busy.test,127.0.0.9", "mx-host=down.test,mx1.down.test,5",
                             "mx-host=down.test,mx2.down.test,50", "host-record=mx1.down.test,127.0.0.10",
                             "host-record=mx2.down.test,127.0.0.9", "mx-host=closed.test,mx.closed.test,10",
                             "host-record=mx.closed.test,127.0.0.8"});
    ASSERT_TRUE(refusing.IsRunning() && good.IsRunning());
    ASSERT_TRUE(dns.IsRunning()) << dns.Log().toStdString();
    DnsQuery::SetNameServerForTesting(QStringLiteral("127.0.0.1"), dns.Port(), 1, 1);
    CKVSmtpServer::SetDirectDeliveryPortForTesting(port);
    auto newsletter = MakeNewsletter(
        3, {QStringLiteral("busy.test"), QStringLiteral("down.test"), QStringLiteral("closed.test")});
    const auto engine = std::make_shared<CKVSmtpServer>();
    const bool ended = SendAndWait(*engine, *newsletter, AllUsers(*newsletter));
    DnsQuery::SetNameServerForTesting(QString(), 53, 0, 0);
    CKVSmtpServer::SetDirectDeliveryPortForTesting(25);
    ASSERT_TRUE(ended);
    std::map<QString, std::pair<int, QString>> outcomes;
    for (const CKVSmtpServer::Outcome& outcome : engine->GetOutcomes())
        outcomes[outcome.address] = {outcome.status, outcome.reason.text};
    EXPECT_EQ(outcomes[QStringLiteral("r0000@busy.test")].first, SendQueueEntry::Sent);
    EXPECT_EQ(outcomes[QStringLiteral("r0001@down.test")].first, SendQueueEntry::Sent);
    EXPECT_EQ(outcomes[QStringLiteral("r0002@closed.test")].first, SendQueueEntry::Deferred);
    EXPECT_TRUE(outcomes[QStringLiteral("r0002@closed.test")].second.contains(QStringLiteral("554")))
        << outcomes[QStringLiteral("r0002@closed.test")].second.toStdString();
    EXPECT_EQ(good.Messages().size(), 2);
    EXPECT_TRUE(refusing.Messages().isEmpty());
}

// An exchanger that has the whole message and closes without answering may have delivered it:
// the message is not left to the next exchanger, and the recipient stays in doubt, in the
// journal too, for the next send to ask about.
TEST(SendEngine, ExchangerThatClosesAfterTheWholeMessageLeavesItsRecipientInDoubt)
{
    const ShortTakePause pause;
    const int port = FreeLoopbackPort();
    SmtpReplies closing;
    closing.endOfDataUnanswered = SmtpReplies::Unanswered::Close;
    const auto taken = std::make_shared<QList<QByteArray>>();
    ScriptedMailServer first(SmtpScript(closing, taken), "127.0.0.12", port);
    const SmtpSinkServer next(QStringLiteral("127.0.0.13"), port);
    const DnsmasqServer dns({"local=/test/", "mx-host=doubt.test,mx1.doubt.test,10",
                             "mx-host=doubt.test,mx2.doubt.test,20", "host-record=mx1.doubt.test,127.0.0.12",
                             "host-record=mx2.doubt.test,127.0.0.13"});
    ASSERT_TRUE(next.IsRunning());
    ASSERT_TRUE(dns.IsRunning()) << dns.Log().toStdString();
    DnsQuery::SetNameServerForTesting(QStringLiteral("127.0.0.1"), dns.Port(), 1, 1);
    CKVSmtpServer::SetDirectDeliveryPortForTesting(port);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("spring.kvnl"));
    auto newsletter = MakeNewsletter(1, {QStringLiteral("doubt.test")});
    const auto engine = std::make_shared<CKVSmtpServer>();
    engine->SetJournal(std::make_shared<ndb::CNdbSendJournal>(path));
    const bool ended = SendAndWait(*engine, *newsletter, AllUsers(*newsletter));
    DnsQuery::SetNameServerForTesting(QString(), 53, 0, 0);
    CKVSmtpServer::SetDirectDeliveryPortForTesting(25);
    ASSERT_TRUE(ended);
    first.Stop();

    const std::vector<CKVSmtpServer::Outcome> outcomes = engine->GetOutcomes();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, SendQueueEntry::Unknown);
    EXPECT_EQ(outcomes[0].reason.kind, Reason::Kind::Closed);
    EXPECT_EQ(outcomes[0].reason.stage, Reason::Stage::EndOfMessage);
    EXPECT_EQ(taken->size(), 1);
    EXPECT_TRUE(next.Messages().isEmpty()) << "the message went to a second exchanger";
    // In doubt is a figure of its own, not a deferral.
    const CKVSmtpServer::Progress progress = engine->GetProgress();
    EXPECT_EQ(std::tuple(progress.total, progress.inProgress, progress.sent, progress.failed,
                         progress.deferred, progress.unknown),
              std::tuple(1, 0, 0, 0, 0, 1));

    engine->DetachJournal();
    ndb::CNdbNewsletter replayed;
    replayed.TellRecipients(ndb::CNdbSendJournal::Replay(replayed.Log(), path));
    const ndb::CNdbLogEntry* entry = replayed.Log().FindEntry(QStringLiteral("r0000@doubt.test"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetInt(ndb::LogEntryStatus), ndb::NdbSendUnknown);
    EXPECT_EQ(entry->GetAttempts(), 1);
}

// While a silent exchanger holds a delivery, the engine names the server as the person knows
// it, by its name rather than the address it was reached at.
TEST(SendEngine, AWaitForASilentExchangerNamesItsServer)
{
    const ShortTakePause pause;
    const int port = FreeLoopbackPort();
    auto silent = std::make_unique<SilentPeer>("127.0.0.11", port);
    const DnsmasqServer dns(
        {"local=/test/", "mx-host=quiet.test,mx.quiet.test,10", "host-record=mx.quiet.test,127.0.0.11"});
    ASSERT_EQ(silent->Port(), port);
    ASSERT_TRUE(dns.IsRunning()) << dns.Log().toStdString();
    DnsQuery::SetNameServerForTesting(QStringLiteral("127.0.0.1"), dns.Port(), 1, 1);
    CKVSmtpServer::SetDirectDeliveryPortForTesting(port);
    auto newsletter = MakeNewsletter(1, {QStringLiteral("quiet.test")});
    const auto engine = std::make_shared<CKVSmtpServer>();
    ASSERT_TRUE(engine->Start(MakeMessage(), newsletter.get(), QStringLiteral("http://site.test/admin/u.php"),
                              nullptr, AllUsers(*newsletter), FieldCodes));
    std::optional<CKVSmtpServer::Wait> wait;
    WaitInEventLoop(
        [&]
        {
            wait = engine->GetLongestWait();
            return wait && wait->stage == Reason::Stage::Greeting;
        });
    engine->Stop(0);
    silent.reset();
    const bool ended = WaitForWorkers(*engine);
    DnsQuery::SetNameServerForTesting(QString(), 53, 0, 0);
    CKVSmtpServer::SetDirectDeliveryPortForTesting(25);
    ASSERT_TRUE(wait.has_value());
    EXPECT_EQ(wait->stage, Reason::Stage::Greeting);
    EXPECT_EQ(wait->host, QStringLiteral("mx.quiet.test"));
    EXPECT_TRUE(ended);
}

TEST(SendEngine, WorkerCountFollowsTheModeAndItsBounds)
{
    struct Case
    {
        std::optional<int> threads;
        bool relay;
        int expected;
    };
    const ShortTakePause pause(300);
    for (const Case& c : {Case{std::nullopt, false, 1}, Case{0, false, 1}, Case{-3, false, 1},
                          Case{250, false, 100}, Case{7, false, 7}, Case{7, true, 1}})
    {
        // Recipients without a domain fail without any look-up, so nothing leaves the machine.
        auto newsletter = MakeNewsletter(0, {QStringLiteral("x")});
        for (int i = 0; i < 120; ++i)
        {
            auto user = std::make_unique<ndb::CNdbUser>();
            user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(QStringLiteral("user%1").arg(i)));
            newsletter->Users().AddUser(std::move(user));
        }
        if (c.threads)
            SetSender(*newsletter, ndb::SenderThreads, ndb::CNdbFieldValue(ndb::NdbValueInt, *c.threads));
        if (c.relay)
            UseRelay(*newsletter, 1);
        const auto engine = std::make_shared<CKVSmtpServer>();
        ASSERT_TRUE(engine->Start(MakeMessage(), newsletter.get(), QString(), nullptr, AllUsers(*newsletter),
                                  FieldCodes));
        EXPECT_EQ(engine->GetRunningWorkers(), c.expected);
        // A second start while workers run is refused.
        EXPECT_FALSE(engine->Start(MakeMessage(), newsletter.get(), QString(), nullptr, {}, FieldCodes));
        EXPECT_TRUE(engine->Stop(10));
    }
}

TEST(SendEngine, AddressWithoutDomainFailsWithoutAnyQuery)
{
    const ShortTakePause pause;
    DnsmasqServer dns({"local=/test/"});
    ASSERT_TRUE(dns.IsRunning());
    DnsQuery::SetNameServerForTesting(QStringLiteral("127.0.0.1"), dns.Port(), 1, 1);
    auto newsletter = MakeNewsletter(0, {});
    for (const char* address : {"user", "user@", "", "user@nowhere.test"})
    {
        auto user = std::make_unique<ndb::CNdbUser>();
        user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(QString::fromLatin1(address)));
        newsletter->Users().AddUser(std::move(user));
    }
    const auto engine = std::make_shared<CKVSmtpServer>();
    const bool ended = SendAndWait(*engine, *newsletter, AllUsers(*newsletter));
    DnsQuery::SetNameServerForTesting(QString(), 53, 0, 0);
    ASSERT_TRUE(ended);
    for (const auto& [address, status] : engine->GetStatuses())
        EXPECT_EQ(status, SendQueueEntry::Failed) << address.toStdString();
    const QByteArray log = dns.Log();
    EXPECT_EQ(log.count("query[MX]"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("nowhere.test"));
}

// An exchanger this computer cannot reach for want of IPv6 is no word of the DNS that the domain
// takes no mail: its recipients wait for a later send with that reason, and only the domain
// without a mail server fails them.
TEST(SendEngine, ExchangerWithOnlyAnIPv6AddressLeavesItsRecipientsPending)
{
    const ShortTakePause pause;
    DnsmasqServer dns({"local=/test/", "mx-host=sixonly.test,mx.sixonly.test,10",
                       "host-record=mx.sixonly.test,fd00::25", "txt-record=nomail.test,\"no mail\""});
    ASSERT_TRUE(dns.IsRunning()) << dns.Log().toStdString();
    DnsQuery::SetNameServerForTesting(QStringLiteral("127.0.0.1"), dns.Port(), 1, 1);
    auto newsletter = MakeNewsletter(2, {QStringLiteral("sixonly.test"), QStringLiteral("nomail.test")});
    const auto engine = std::make_shared<CKVSmtpServer>();
    const bool ended = SendAndWait(*engine, *newsletter, AllUsers(*newsletter));
    DnsQuery::SetNameServerForTesting(QString(), 53, 0, 0);
    ASSERT_TRUE(ended);
    const std::vector<CKVSmtpServer::Outcome> outcomes = engine->GetOutcomes();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].status, SendQueueEntry::Deferred);
    EXPECT_EQ(outcomes[0].reason.ToStored(),
              (Reason{.kind = Reason::Kind::IPv6Only, .host = "mx.sixonly.test", .domain = "sixonly.test"}
                   .ToStored()));
    EXPECT_FALSE(outcomes[0].reachedServer);
    EXPECT_EQ(outcomes[1].status, SendQueueEntry::Failed);
    EXPECT_EQ(outcomes[1].reason.kind, Reason::Kind::NoMailServer);
}

struct FaultCase
{
    const char* name;
    SmtpReplies replies;
    bool authenticate;
    int expected;
};

ScriptedMailServer::Script DropMidData()
{
    return [](ScriptedConnection& connection)
    {
        connection.LimitReceiveBuffer(16 * 1024);
        connection.Send("220 scripted\r\n");
        while (const auto line = connection.ReadLine())
        {
            if (line->toUpper().startsWith("DATA"))
            {
                connection.Send("354 go ahead\r\n");
                connection.ReadLine();
                connection.Close();
                return;
            }
            connection.Send("250 ok\r\n");
        }
    };
}

TEST(SendEngine, FaultsOfTheServerGiveDeferredFailedOrUnknown)
{
    const ShortTakePause pause;
    const ShortMailWaits waits(500, 1500);
    SmtpReplies greeting421, greeting554, ehlo550, mail550, rcpt452, rcpt550, auth535, data452, data554,
        mail452, dataNoCode;
    greeting421.greeting = "421 busy, come back later\r\n";
    // A host that will not serve at all, overloaded or blocking: nothing about the mailbox.
    greeting554.greeting = "554 no SMTP service here\r\n";
    ehlo550.ehlo = "550 not talking to you\r\n";
    mail550.mail = "550 sender rejected\r\n";
    data554.endOfData = "554 message refused\r\n";
    rcpt452.rcpt = "452 mailbox full\r\n";
    rcpt550.rcpt = "550 no such user\r\n";
    auth535.authPlain = auth535.authLogin = "535 authentication failed\r\n";
    data452.endOfData = "452 out of space\r\n";
    mail452.mail = "452 try later\r\n";
    // Words without a reply code after the whole message: no answer about it.
    dataNoCode.endOfData = "hello there\r\n";
    struct Case
    {
        const char* name;
        ScriptedMailServer::Script script;
        bool authenticate;
        int expected;
        // Larger than the connection's buffers: still going over when the server breaks off.
        bool large{false};
    };
    const Case cases[] = {
        {"421 greeting", SmtpScript(greeting421), false, SendQueueEntry::Deferred},
        {"554 greeting", SmtpScript(greeting554), false, SendQueueEntry::Deferred},
        {"550 at EHLO", SmtpScript(ehlo550), false, SendQueueEntry::Deferred},
        {"550 at MAIL FROM", SmtpScript(mail550), false, SendQueueEntry::Failed},
        {"554 at end of data", SmtpScript(data554), false, SendQueueEntry::Failed},
        {"452 at MAIL FROM", SmtpScript(mail452), false, SendQueueEntry::Deferred},
        {"452 at RCPT", SmtpScript(rcpt452), false, SendQueueEntry::Deferred},
        {"550 at RCPT", SmtpScript(rcpt550), false, SendQueueEntry::Failed},
        // A refused login refuses nobody: the job stops and the recipient waits for the next send.
        {"535 at AUTH", SmtpScript(auth535), true, SendQueueEntry::Deferred},
        {"452 at end of data", SmtpScript(data452), false, SendQueueEntry::Deferred},
        {"drop mid-DATA", DropMidData(), false, SendQueueEntry::Deferred, true},
        {"no reply code after the whole message", SmtpScript(dataNoCode), false, SendQueueEntry::Unknown},
        {"hanging server", [](ScriptedConnection& connection) { ScriptedMailServer::ListenOnly(connection); },
         false, SendQueueEntry::Deferred},
        {"accepted", SmtpScript(SmtpReplies()), true, SendQueueEntry::Sent},
    };
    for (const Case& c : cases)
    {
        ScriptedMailServer server(c.script);
        auto newsletter = MakeNewsletter(1, {QStringLiteral("one.test")});
        UseRelay(*newsletter, server.Port());
        if (c.large)
            MakeMessageLarge(*newsletter);
        if (c.authenticate)
        {
            SetSender(*newsletter, ndb::SenderRelayAuth, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
            SetSender(*newsletter, ndb::SenderRelayUser, ndb::CNdbFieldValue(QStringLiteral("user")));
            SetSender(*newsletter, ndb::SenderRelayPassword, ndb::CNdbFieldValue(QStringLiteral("secret")));
        }
        const auto engine = std::make_shared<CKVSmtpServer>();
        ASSERT_TRUE(SendAndWait(*engine, *newsletter, AllUsers(*newsletter))) << c.name;
        server.Stop();
        EXPECT_EQ(engine->GetStatuses().front().second, c.expected) << c.name;
        WriteLog(*engine, newsletter->Log());
        const int logged =
            newsletter->Log().FindEntry(QStringLiteral("r0000@one.test"))->GetInt(ndb::LogEntryStatus);
        EXPECT_EQ(logged, c.expected == SendQueueEntry::Sent       ? 10
                          : c.expected == SendQueueEntry::Deferred ? 40
                          : c.expected == SendQueueEntry::Unknown  ? 50
                                                                   : 30)
            << c.name;
    }
}

// A server that stops reading in the middle of the message holds each block of it: the client
// gives it as long as it gives the server to answer the end of the message, not the few seconds
// of a command, before it defers the recipient.
TEST(SendEngine, AServerThatStopsReadingTheMessageIsGivenTheReplyWait)
{
    const ShortTakePause pause;
    const ShortMailWaits waits(300, 2000);
    std::promise<void> clientGone;
    ScriptedMailServer server(
        [gone = clientGone.get_future().share()](ScriptedConnection& connection)
        {
            connection.LimitReceiveBuffer(16 * 1024);
            connection.Send("220 scripted\r\n");
            while (const auto line = connection.ReadLine())
            {
                if (!line->toUpper().startsWith("DATA"))
                {
                    connection.Send("250 ok\r\n");
                    continue;
                }
                connection.Send("354 go ahead\r\n");
                connection.ReadLine();
                gone.wait_for(std::chrono::seconds(30));
                return;
            }
        });
    auto newsletter = MakeNewsletter(1, {QStringLiteral("one.test")});
    UseRelay(*newsletter, server.Port());
    MakeMessageLarge(*newsletter);
    const auto engine = std::make_shared<CKVSmtpServer>();
    const bool ended = SendAndWait(*engine, *newsletter, AllUsers(*newsletter));
    clientGone.set_value();
    ASSERT_TRUE(ended);
    const CKVSmtpServer::Outcome outcome = engine->GetOutcomes().front();
    EXPECT_EQ(outcome.status, SendQueueEntry::Deferred);
    EXPECT_EQ(outcome.reason.kind, Reason::Kind::Silent);
    EXPECT_EQ(outcome.reason.stage, Reason::Stage::Message);
    EXPECT_EQ(outcome.reason.waitedMs, 2000) << "the reply wait, not the wait of a command";
}

TEST(SendEngine, AnnouncesTheHeloFieldElseTheDomainOfTheFromAddress)
{
    const ShortTakePause pause;
    const struct
    {
        const char* helo;
        const char* from;
        const char* announced;
    } cases[] = {
        {"", "news@sender.test", "EHLO sender.test"},
        {" mail.example ", "news@sender.test", "EHLO mail.example"},
        {"", "odd@name@sender.test", "EHLO sender.test"},
    };
    for (const auto& c : cases)
    {
        ScriptedMailServer server(SmtpScript(SmtpReplies()));
        auto newsletter = MakeNewsletter(1, {QStringLiteral("one.test")});
        UseRelay(*newsletter, server.Port());
        SetSender(*newsletter, ndb::SenderHeloDomain, ndb::CNdbFieldValue(QString::fromLatin1(c.helo)));
        SetSender(*newsletter, ndb::SenderFromAddress, ndb::CNdbFieldValue(QString::fromLatin1(c.from)));
        const auto engine = std::make_shared<CKVSmtpServer>();
        ASSERT_TRUE(SendAndWait(*engine, *newsletter, AllUsers(*newsletter))) << c.from;
        server.Stop();
        EXPECT_TRUE(server.Received().contains(c.announced)) << c.announced;
        EXPECT_EQ(engine->GetStatuses().front().second, SendQueueEntry::Sent) << c.announced;
    }
}

// Takes the reports of the engine's workers on the test's thread, as the status window does; a
// report still on its way when the recorder goes is dropped with its receiver.
class CReportRecorder : public ISendObserver
{
public:
    std::vector<std::pair<int, int>> pauses;
    int progress{0};

    // Waits until every report of the engine's workers has arrived. A worker gives its last report
    // (its end) after it stops counting as running, and lets go of the engine once it has given it;
    // a word posted after that arrives after every report.
    testing::AssertionResult EveryReportArrived(const std::shared_ptr<CKVSmtpServer>& engine)
    {
        if (!WaitFor([&] { return engine.use_count() == 1; }))
            return testing::AssertionFailure() << "a worker never gave its last report, its end";
        bool last = false;
        QMetaObject::invokeMethod(
            &m_receiver, [&last] { last = true; }, Qt::QueuedConnection);
        if (!WaitFor([&] { return last; }))
            return testing::AssertionFailure() << "the workers' last report, their end, never arrived";
        return testing::AssertionSuccess();
    }

private:
    void SendProgressed() override
    {
        QMetaObject::invokeMethod(
            &m_receiver, [this] { ++progress; }, Qt::QueuedConnection);
    }
    void SendPaused(bool paused, int step) override
    {
        QMetaObject::invokeMethod(
            &m_receiver, [this, paused, step] { pauses.emplace_back(paused ? 1 : 0, step); },
            Qt::QueuedConnection);
    }

    QObject m_receiver;
};

TEST(SendEngine, ThrottlePausesAfterEveryThirdMessageButNotAfterTheLast)
{
    // The one run at the real pace: 500 ms per take.
    AiosmtpdServer server;
    ASSERT_TRUE(server.IsRunning());
    auto newsletter = MakeNewsletter(7, {QStringLiteral("one.test")});
    UseRelay(*newsletter, server.Port());
    SetSender(*newsletter, ndb::SenderPauseEnabled, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
    SetSender(*newsletter, ndb::SenderPauseAfter, ndb::CNdbFieldValue(ndb::NdbValueInt, 3));
    SetSender(*newsletter, ndb::SenderPauseSeconds, ndb::CNdbFieldValue(ndb::NdbValueInt, 2));
    CReportRecorder recorder;
    const auto engine = std::make_shared<CKVSmtpServer>();
    ASSERT_TRUE(SendAndWait(*engine, *newsletter, AllUsers(*newsletter), &recorder));
    ASSERT_TRUE(recorder.EveryReportArrived(engine));
    const std::vector<std::pair<int, int>> onePause{{1, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {0, 0}};
    std::vector<std::pair<int, int>> expected = onePause;
    expected.insert(expected.end(), onePause.begin(), onePause.end());
    EXPECT_EQ(recorder.pauses, expected);
    // A take and a result for each of the seven, the worker's last take that found none and its end.
    EXPECT_EQ(recorder.progress, 16);
    EXPECT_EQ(server.Messages().size(), 7);
}

TEST(SendEngine, StopEndsAPauseAtOnceAndLeavesTheRestWaiting)
{
    const ShortTakePause pause;
    AiosmtpdServer server;
    ASSERT_TRUE(server.IsRunning());
    auto newsletter = MakeNewsletter(3, {QStringLiteral("one.test")});
    UseRelay(*newsletter, server.Port());
    SetSender(*newsletter, ndb::SenderPauseEnabled, ndb::CNdbFieldValue(ndb::NdbValueBool, 1));
    SetSender(*newsletter, ndb::SenderPauseAfter, ndb::CNdbFieldValue(ndb::NdbValueInt, 1));
    SetSender(*newsletter, ndb::SenderPauseSeconds, ndb::CNdbFieldValue(ndb::NdbValueInt, 60));
    CReportRecorder recorder;
    const auto engine = std::make_shared<CKVSmtpServer>();
    ASSERT_TRUE(engine->Start(MakeMessage(), newsletter.get(), QString(), &recorder, AllUsers(*newsletter),
                              FieldCodes));
    ASSERT_TRUE(WaitFor([&] { return recorder.pauses.size() >= 2; }));
    // A worker that sat its pause out could end only after its minute: one that ends within a
    // third of it ended its pause at the stop, however slowly the machine got there.
    constexpr int StopWithinSeconds = 20;
    EXPECT_TRUE(engine->Stop(StopWithinSeconds));
    ASSERT_TRUE(recorder.EveryReportArrived(engine));
    EXPECT_EQ(recorder.pauses.back(), (std::pair<int, int>{0, 0}));
    const auto statuses = engine->GetStatuses();
    EXPECT_EQ(statuses[0].second, SendQueueEntry::Sent);
    EXPECT_EQ(statuses[1].second, SendQueueEntry::Waiting);
    EXPECT_EQ(statuses[2].second, SendQueueEntry::Waiting);
}

// Waits until the engine has recorded at least that many results.
void WaitForResults(CKVSmtpServer& engine, int count)
{
    WaitForState([&] { return engine.GetProgress().Done() >= count; });
}

// Starts a send of the users and stops it once that many results are in; false when it would
// not start or stop.
bool SendAndStopAfter(CKVSmtpServer& engine, const ndb::CNdbNewsletter& newsletter,
                      std::vector<ndb::CNdbUser*> users, int results)
{
    if (!engine.Start(MakeMessage(), &newsletter, QString(), nullptr, std::move(users), FieldCodes))
        return false;
    WaitForResults(engine, results);
    return engine.Stop(60);
}

std::vector<ndb::CNdbUser*> PendingUsers(const ndb::CNdbNewsletter& newsletter)
{
    std::vector<ndb::CNdbUser*> pending;
    for (ndb::CNdbUser* user : AllUsers(newsletter))
    {
        const ndb::CNdbLogEntry* entry = newsletter.Log().FindEntry(user->GetString(ndb::UserEmail));
        const int status = entry ? entry->GetInt(ndb::LogEntryStatus) : 0;
        if (status == 0 || status == ndb::NdbSendPending)
            pending.push_back(user);
    }
    return pending;
}

TEST(SendEngine, AbortedSendResumesWithExactlyTheRest)
{
    const ShortTakePause pause(20);
    AiosmtpdServer server;
    ASSERT_TRUE(server.IsRunning());
    auto newsletter = MakeNewsletter(40, {QStringLiteral("one.test")});
    UseRelay(*newsletter, server.Port());
    auto engine = std::make_shared<CKVSmtpServer>();
    ASSERT_TRUE(SendAndStopAfter(*engine, *newsletter, AllUsers(*newsletter), 10));
    int sent = 0;
    for (const auto& [address, status] : engine->GetStatuses())
        sent += status == SendQueueEntry::Sent;
    EXPECT_GE(sent, 10);
    EXPECT_LT(sent, 40);
    EXPECT_EQ(server.Messages().size(), sent);
    WriteLog(*engine, newsletter->Log());

    const std::vector<ndb::CNdbUser*> rest = PendingUsers(*newsletter);
    EXPECT_EQ(int(rest.size()), 40 - sent);
    engine = std::make_shared<CKVSmtpServer>();
    ASSERT_TRUE(SendAndWait(*engine, *newsletter, rest));
    ExpectOneMergedCopyEach(server.Messages(), AllUsers(*newsletter));
}

TEST(SendEngine, RestartedEngineTakesTheLeftoversAndTheNewcomersOnceAndCountsThemRight)
{
    const ShortTakePause pause(20);
    AiosmtpdServer server;
    ASSERT_TRUE(server.IsRunning());
    auto newsletter = MakeNewsletter(30, {QStringLiteral("one.test")});
    UseRelay(*newsletter, server.Port());
    const std::vector<ndb::CNdbUser*> users = AllUsers(*newsletter);
    const std::vector<ndb::CNdbUser*> firstTwenty(users.begin(), users.begin() + 20);
    const auto engine = std::make_shared<CKVSmtpServer>();
    ASSERT_TRUE(SendAndStopAfter(*engine, *newsletter, firstTwenty, 5));

    // The same engine again with the whole list: the twenty stay queued once, ten join them. A
    // delivery that the stop cut short before its message went over stays in progress.
    ASSERT_TRUE(SendAndWait(*engine, *newsletter, users));
    std::vector<ndb::CNdbUser*> sentTo;
    for (const auto& [address, status] : engine->GetStatuses())
        if (status == SendQueueEntry::Sent)
            sentTo.push_back(*std::find_if(users.begin(), users.end(),
                                           [&](const ndb::CNdbUser* user)
                                           { return user->GetString(ndb::UserEmail) == address; }));
    ExpectOneMergedCopyEach(server.Messages(), sentTo);
    const CKVSmtpServer::Progress progress = engine->GetProgress();
    EXPECT_EQ(progress.total, 30);
    EXPECT_GE(progress.sent, 29);
    EXPECT_EQ(progress.sent + progress.inProgress, 30);
    EXPECT_EQ(progress.failed + progress.deferred + progress.unknown, 0);
}

namespace
{
// A send through a relay, slow enough that most of the list is still to come when it is cut
// short, with its journal beside the newsletter's file.
class JournalledSend : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.IsRunning()); }

    std::unique_ptr<ndb::CNdbNewsletter> RelayedNewsletter(int recipients)
    {
        auto newsletter = MakeNewsletter(recipients, {QStringLiteral("one.test")});
        UseRelay(*newsletter, server.Port());
        return newsletter;
    }
    std::shared_ptr<CKVSmtpServer> JournallingEngine() const
    {
        const auto engine = std::make_shared<CKVSmtpServer>();
        engine->SetJournal(std::make_shared<ndb::CNdbSendJournal>(path));
        return engine;
    }

    const ShortTakePause pause{20};
    AiosmtpdServer server;
    QTemporaryDir folder;
    const QString path{folder.filePath(QStringLiteral("spring.kvnl"))};
};
} // namespace

TEST_F(JournalledSend, StatusesOfASendThatNeverWroteItsLogComeBackFromTheJournal)
{
    {
        auto newsletter = RelayedNewsletter(40);
        ASSERT_TRUE(newsletter->Save(path, QStringLiteral("test"), 1, 0));
        // The program dies during the send: the log in memory is lost, the journal is not.
        ASSERT_TRUE(SendAndStopAfter(*JournallingEngine(), *newsletter, AllUsers(*newsletter), 10));
    }
    const int delivered = int(server.Messages().size());
    ndb::CNdbNewsletter reopened;
    ASSERT_TRUE(reopened.Load(path));
    EXPECT_TRUE(reopened.IsModified());
    const std::vector<ndb::CNdbUser*> rest = PendingUsers(reopened);
    EXPECT_EQ(int(rest.size()), 40 - delivered);
    const auto engine = std::make_shared<CKVSmtpServer>();
    ASSERT_TRUE(SendAndWait(*engine, reopened, rest));
    ExpectOneMergedCopyEach(server.Messages(), AllUsers(reopened));

    // Once the log is saved the journal has done its work.
    EXPECT_TRUE(QFile::exists(ndb::CNdbSendJournal::PathFor(path)));
    ASSERT_TRUE(reopened.Save(path, QStringLiteral("test"), 1, 0));
    EXPECT_FALSE(QFile::exists(ndb::CNdbSendJournal::PathFor(path)));
}

TEST_F(JournalledSend, ADetachedJournalHoldsExactlyTheResultsMadeBeforeAndNothingLater)
{
    auto newsletter = RelayedNewsletter(30);
    const auto engine = JournallingEngine();
    ASSERT_TRUE(engine->Start(MakeMessage(), newsletter.get(), QString(), nullptr, AllUsers(*newsletter),
                              FieldCodes));
    WaitForResults(*engine, 5);
    const std::vector<CKVSmtpServer::Outcome> outcomes = engine->DetachJournal();
    // The job stops: a message that had gone over in full may still be taken, no other one goes.
    ASSERT_TRUE(WaitForWorkers(*engine));
    int handedOver = 0;
    for (const CKVSmtpServer::Outcome& outcome : outcomes)
        handedOver +=
            outcome.status == SendQueueEntry::InProgress && outcome.stage == Reason::Stage::EndOfMessage;
    EXPECT_LE(handedOver, 1);

    QStringList settled;
    for (const CKVSmtpServer::Outcome& outcome : outcomes)
        if (outcome.status == SendQueueEntry::Sent)
            settled << outcome.address;
    EXPECT_GE(settled.size(), 5);
    EXPECT_LT(settled.size(), 30);
    EXPECT_GE(int(server.Messages().size()), int(settled.size()));
    EXPECT_LE(int(server.Messages().size()), int(settled.size()) + handedOver);

    // Each message that went over has its hand-over line, and each answer read before the
    // detach its line after it.
    QStringList wentOver = settled;
    for (const CKVSmtpServer::Outcome& outcome : outcomes)
        if (outcome.status == SendQueueEntry::InProgress && outcome.stage == Reason::Stage::EndOfMessage)
            wentOver << outcome.address;
    QFile journal(ndb::CNdbSendJournal::PathFor(path));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    QStringList handOvers;
    QStringList answers;
    for (const QByteArray& line : journal.readAll().split('\n'))
    {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 3 || fields.front() == "start")
            continue;
        (fields.front().toInt() == ndb::NdbSendUnknown ? handOvers : answers)
            << QUrl::fromPercentEncoding(fields.at(1));
    }
    EXPECT_EQ(handOvers, wentOver);
    EXPECT_EQ(answers, settled);
}

// A relay that cannot be reached so many times in a row stops the job with its name and error:
// those tried wait for the next send with the network's reason, the rest are not tried at all.
namespace
{
// What the syncs of the journal and the record saw: which file each synced, how long it was when
// the sync returned, and how many messages the relay had in full by then.
struct SyncWatch
{
    struct Seen
    {
        QString file;
        qint64 size{0};
        int messagesEnded{0};
    };

    static int Sync(int handle)
    {
        const int result = ::fdatasync(handle);
        struct stat file
        {
        };
        ::fstat(handle, &file);
        const QString name = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(handle)).symLinkTarget();
        const std::lock_guard lock(mutex);
        syncs.push_back({name, qint64(file.st_size), messagesEnded.load()});
        return result;
    }

    // The hand-over lines of the file, by their order, whose message ended before a sync of the
    // file took them to the disk.
    static std::vector<int> LateHandOvers(const QString& path, int* handedOver)
    {
        QFile written(path);
        if (!written.open(QIODevice::ReadOnly))
            return {-1};
        const QString file = QFileInfo(path).canonicalFilePath();
        qint64 lineEnd = 0;
        std::vector<int> late;
        *handedOver = 0;
        for (const QByteArray& line : written.readAll().split('\n'))
        {
            lineEnd += line.size() + 1;
            if (!line.startsWith(QByteArray::number(ndb::NdbSendUnknown) + '\t'))
                continue;
            // The messages before this one have ended; this one must not have when its line is synced.
            const bool syncedInTime = std::ranges::any_of(
                syncs, [&](const Seen& sync)
                { return sync.file == file && sync.size >= lineEnd && sync.messagesEnded == *handedOver; });
            if (!syncedInTime)
                late.push_back(*handedOver);
            ++*handedOver;
        }
        return late;
    }

    static inline std::mutex mutex;
    static inline std::vector<Seen> syncs;
    static inline std::atomic<int> messagesEnded{0};
};
} // namespace

// A message's hand-over line is on disk before its end-of-data line leaves, in the journal beside
// the newsletter and in the issue's record alike: when the sync that takes the line to the disk
// returns, the relay does not have that message in full yet.
TEST_F(JournalledSend, EachHandOverLineIsOnDiskBeforeItsMessageEnds)
{
    const QString issueId = QStringLiteral("{0B6F3A52-1C4D-4E8A-9F27-6D0C5B1E3A94}");
    SmtpReplies replies;
    replies.messageEnded = [] { ++SyncWatch::messagesEnded; };
    ScriptedMailServer relay(SmtpScript(replies));
    auto newsletter = MakeNewsletter(3, {QStringLiteral("one.test")});
    UseRelay(*newsletter, relay.Port());
    SyncWatch::syncs.clear();
    SyncWatch::messagesEnded = 0;
    ndb::CNdbSendJournal::SetDataSyncForTesting(&SyncWatch::Sync);
    const auto engine = std::make_shared<CKVSmtpServer>();
    engine->SetJournal(std::make_shared<ndb::CNdbSendJournal>(path, issueId));
    const bool ended = SendAndWait(*engine, *newsletter, AllUsers(*newsletter));
    engine->DetachJournal();
    ndb::CNdbSendJournal::SetDataSyncForTesting(nullptr);
    ASSERT_TRUE(ended);
    relay.Stop();
    ASSERT_EQ(SyncWatch::messagesEnded, 3);

    for (const QString& file : {ndb::CNdbSendJournal::PathFor(path), ndb::CNdbSendRecord::PathFor(issueId)})
    {
        int handedOver = 0;
        EXPECT_EQ(SyncWatch::LateHandOvers(file, &handedOver), std::vector<int>{})
            << "the hand-over lines of " << file.toStdString() << " not on disk before their message ended";
        EXPECT_EQ(handedOver, 3) << file.toStdString();
    }
}

TEST(SendEngine, ARelayUnreachableSeveralTimesInARowStopsTheJob)
{
    const ShortTakePause pause;
    const int port = FreeLoopbackPort();
    auto newsletter = MakeNewsletter(6, {QStringLiteral("one.test")});
    UseRelay(*newsletter, port);
    const auto engine = std::make_shared<CKVSmtpServer>();
    ASSERT_TRUE(SendAndWait(*engine, *newsletter, AllUsers(*newsletter)));
    std::vector<int> statuses;
    for (const CKVSmtpServer::Outcome& outcome : engine->GetOutcomes())
    {
        statuses.push_back(outcome.status);
        if (outcome.status == SendQueueEntry::Deferred)
        {
            EXPECT_EQ(outcome.reason, Reason{.kind = Reason::Kind::ConnectionRefused});
        }
    }
    std::vector<int> expected(6, SendQueueEntry::Waiting);
    std::fill_n(expected.begin(), CKVSmtpServer::RelayFailureLimit, SendQueueEntry::Deferred);
    EXPECT_EQ(statuses, expected);
    const std::optional<CKVSmtpServer::RelayFailure> failure = engine->GetRelayFailure();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->server, QStringLiteral("127.0.0.1:%1").arg(port));
    EXPECT_EQ(failure->reason, Reason{.kind = Reason::Kind::ConnectionRefused});
}

TEST(SendEngine, RepeatedAddressIsMailedOnce)
{
    const ShortTakePause pause;
    AiosmtpdServer server;
    ASSERT_TRUE(server.IsRunning());
    auto newsletter = MakeNewsletter(2, {QStringLiteral("one.test")});
    auto twin = std::make_unique<ndb::CNdbUser>();
    twin->SetField(ndb::UserEmail, ndb::CNdbFieldValue(QStringLiteral("R0000@ONE.test")));
    newsletter->Users().AddUser(std::move(twin));
    UseRelay(*newsletter, server.Port());
    const auto engine = std::make_shared<CKVSmtpServer>();
    ASSERT_TRUE(SendAndWait(*engine, *newsletter, AllUsers(*newsletter)));
    EXPECT_EQ(engine->GetStatuses().size(), 2u);
    EXPECT_EQ(server.Messages().size(), 2);
}
} // namespace

namespace
{
// The relay holds its answer to the sixteenth recipient's message when the sending process is
// killed: fifteen are answered and one is in flight, whatever the machine's speed.
TEST(SendEngine, SendOfAKilledProcessResumesWithoutMailingAnyoneTwiceBeyondTheMessageInFlight)
{
    constexpr int Recipients = 60;
    constexpr int Held = 15;
    const QString held = QStringLiteral("r%1@one.test").arg(Held, 4, 10, QLatin1Char('0'));
    HoldingSmtpServer server(held);
    ASSERT_TRUE(server.IsRunning());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("spring.kvnl"));
    auto newsletter = MakeNewsletter(Recipients, {QStringLiteral("one.test")});
    UseRelay(*newsletter, server.Port());
    ASSERT_TRUE(newsletter->Save(path, QStringLiteral("test"), 1, 0));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The sending program: it never gets to write its log.
        CKVSmtpServer::SetTakePauseForTesting(1);
        const auto engine = std::make_shared<CKVSmtpServer>();
        engine->SetJournal(std::make_shared<ndb::CNdbSendJournal>(path));
        engine->Start(MakeMessage(), newsletter.get(), QString(), nullptr, AllUsers(*newsletter), FieldCodes);
        for (;;)
            pause();
    }
    const bool inFlight = server.WaitUntilHeld();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(inFlight) << "the message to hold never came";
    ASSERT_EQ(server.Messages().size(), Held + 1);

    const ShortTakePause pause;
    ndb::CNdbNewsletter reopened;
    ASSERT_TRUE(reopened.Load(path));
    const auto engine = std::make_shared<CKVSmtpServer>();
    ASSERT_TRUE(SendAndWait(*engine, reopened, PendingUsers(reopened)));
    std::map<QString, int> copies;
    for (const QByteArray& message : server.Messages())
        ++copies[ReadCopy(message).to];
    EXPECT_EQ(copies.size(), size_t(Recipients));
    for (const auto& [address, count] : copies)
    {
        // Only the message in flight, which the server had but never answered, may go twice.
        if (address.compare(held, Qt::CaseInsensitive) == 0)
            EXPECT_LE(count, 2);
        else
            EXPECT_EQ(count, 1) << address.toStdString();
    }
}
} // namespace
