#include "ProgramSend.h"
#include "ndb/NdbSendJournal.h"
#include "peers/DnsmasqServer.h"
#include "peers/UnansweringSmtpServer.h"
#include "support/CaseWait.h"
#include "support/FreeLoopbackPort.h"

#include <QFile>
#include <QUrl>

#include <iostream>

using namespace ProgramSend;

namespace
{
// Cases relayed (true) and delivered straight to the exchanger (false).
std::string DeliveryName(const testing::TestParamInfo<bool>& relayed)
{
    return relayed.param ? "Relay" : "Direct";
}

// What the server does after the whole message, as its recipient asks it to, and the status the
// send gives that recipient.
struct AfterTheMessage
{
    const char* server;
    int status;
};

const AfterTheMessage Peers[] = {
    {"answer250", ndb::NdbSendSent},
    {"answer451", ndb::NdbSendPending},
    {"answer550", ndb::NdbSendFailedPermanently},
    {"close", ndb::NdbSendUnknown},
    {"reset", ndb::NdbSendUnknown},
    {"silence", ndb::NdbSendUnknown},
};

QString AddressAsking(const char* server)
{
    return QStringLiteral("%1-ann@after.test").arg(QLatin1String(server));
}

// How many lines the send journal beside the newsletter holds about the address: the line of
// its hand-over, and then the line of its outcome.
int JournalLinesAbout(const QString& newsletterPath, const QString& address)
{
    QFile journal(ndb::CNdbSendJournal::PathFor(newsletterPath));
    if (!journal.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray field = '\t' + QUrl::toPercentEncoding(address) + '\t';
    int lines = 0;
    for (const QByteArray& line : journal.readAll().split('\n'))
        lines += line.contains(field);
    return lines;
}

// The journal holds the outcome of the message to each address, once more than it held before.
bool WaitForOutcomes(const QString& newsletterPath, const QStringList& addresses)
{
    return WaitFor(
        [&]
        {
            return std::ranges::all_of(addresses, [&](const QString& address)
                                       { return JournalLinesAbout(newsletterPath, address) >= 2; });
        });
}
} // namespace

class UnansweredEnd : public ProgramCase, public testing::WithParamInterface<bool>
{
};

// A server that has the whole message and answers 250, 451 or 550 settles its recipient; one that
// closes or resets the connection instead, or keeps silent past the wait for its answer, may
// have delivered it all the same. Those recipients stay in doubt, and the next Send asks about
// them: after No nobody is mailed twice, relayed or delivered straight to the exchanger alike.
TEST_P(UnansweredEnd, OnlyAnAnswerAfterTheMessageSettlesItsRecipient)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "needs a window manager on an X display: registered on X only";
    WindowManager manager;
    ASSERT_TRUE(manager.Start());
    const bool relay = GetParam();
    const int port = relay ? 0 : FreeLoopbackPort();
    UnansweringSmtpServer server(QStringLiteral("127.0.0.7"), port);
    ASSERT_TRUE(server.IsRunning());
    std::optional<DnsmasqServer> dns;
    if (!relay)
    {
        dns.emplace(QStringList{QStringLiteral("local=/test/"),
                                QStringLiteral("mx-host=after.test,mx.after.test,10"),
                                QStringLiteral("host-record=mx.after.test,127.0.0.7")});
        ASSERT_TRUE(dns->IsRunning()) << dns->Log().toStdString();
        qputenv("KV_TEST_NAME_SERVER_PORT", QByteArray::number(dns->Port()));
        qputenv("KV_TEST_MAIL_PORT", QByteArray::number(server.Port()));
    }
    // The silent server is given up on within the case's time.
    qputenv("KV_TEST_REPLY_WAIT_MS", "3000");
    // Every message comes to its end before the program is ended: the pause only takes time.
    PauseBeforeEachRecipient(1);
    QStringList addresses;
    for (const AfterTheMessage& peer : Peers)
        addresses << AddressAsking(peer.server);
    const QString path = Document(QStringLiteral("Spring.kvnl"));
    ASSERT_TRUE(WriteNewsletter(
        path, addresses,
        [&](ndb::CNdbSender& sender)
        {
            sender.SetField(ndb::SenderDelivery, ndb::CNdbFieldValue(ndb::NdbValueSenderKind, relay ? 1 : 0));
            sender.SetField(ndb::SenderRelayServer, ndb::CNdbFieldValue(QStringLiteral("127.0.0.7")));
            sender.SetField(ndb::SenderRelayPort, ndb::CNdbFieldValue(ndb::NdbValueInt, server.Port()));
            sender.SetField(ndb::SenderThreads, ndb::CNdbFieldValue(ndb::NdbValueInt, 6));
        }));

    {
        QProcess sending;
        PeerGroupGuard group;
        ASSERT_TRUE(StartSending(sending, group, path));
        ASSERT_TRUE(server.WaitUntilEnded(addresses)) << "not every message came to its end";
        ASSERT_TRUE(WaitForOutcomes(path, addresses)) << "an outcome never reached the journal";
        ASSERT_TRUE(EndBySignal(sending));
    }
    {
        ndb::CNdbNewsletter saved;
        ASSERT_TRUE(saved.Load(path));
        for (const AfterTheMessage& peer : Peers)
        {
            const int status = StatusIn(saved, AddressAsking(peer.server));
            EXPECT_EQ(status, peer.status) << peer.server;
            std::cout << (relay ? "relay  " : "direct ") << peer.server << " -> status " << status << '\n';
        }
    }

    // Started again: Send asks about the three in doubt; No leaves them out, and only the deferred
    // one is tried again.
    {
        QProcess sending;
        PeerGroupGuard group;
        ASSERT_TRUE(StartSending(sending, group, path));
        ASSERT_TRUE(LeaveOutThoseInDoubt(sending.processId(), 3));
        const QStringList retried{AddressAsking("answer451")};
        ASSERT_TRUE(server.WaitUntilEnded(retried)) << "the deferred recipient was not tried again";
        ASSERT_TRUE(WaitForOutcomes(path, retried));
        ASSERT_TRUE(EndBySignal(sending));
    }
    const std::map<QString, int> copies = CopiesOn({&server});
    EXPECT_EQ(copies.size(), size_t(4)) << "those the server kept: answered 250, closed, reset, silent";
    for (const auto& [address, count] : copies)
        EXPECT_EQ(count, 1) << address.toStdString() << " reached the server more than once";
    ndb::CNdbNewsletter saved;
    ASSERT_TRUE(saved.Load(path));
    for (const AfterTheMessage& peer : Peers)
        EXPECT_EQ(StatusIn(saved, AddressAsking(peer.server)), peer.status) << peer.server;
}

INSTANTIATE_TEST_SUITE_P(Deliveries, UnansweredEnd, testing::Bool(), DeliveryName);
