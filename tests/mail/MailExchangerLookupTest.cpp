/*
 * Tests how CKVSmtpServer looks up and caches a domain's mail exchanger, and the DnsQuery
 * functions it relies on. A dnsmasq process started once per suite serves a fixed set of ".test"
 * records. SetUp points DnsQuery at that process and TearDown resets it, so each test queries only
 * this server unless it switches to a dead or silent port itself. The checks cover choosing an
 * exchanger by preference, falling back to a domain's own address, passing over exchangers that
 * have only an IPv6 address, the Reason given for each failure, timeouts and caching. The last two
 * tests feed stored reply bytes straight to the reply parsers.
 */
#include "base/Reason.h"
#include "mail/KVSmtpServer.h"
#include "peers/DnsmasqServer.h"
#include "platform/net/DnsQuery.h"
#include "support/FreeLoopbackPort.h"
#include "support/QStringPrinter.h"

#include <QFile>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <set>
#include <unistd.h>

namespace
{
class MailExchangerLookup : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // "local=/test/" makes dnsmasq answer ".test" names from these records alone. The records
        // set up the cases: example.test has two exchangers at preference 10 and one at 20,
        // lostexchanger.test points at a name with no address, sixonly.test's exchanger has only
        // an IPv6 address, and mixed.test has that IPv6-only exchanger at 10 and an IPv4 one at
        // 20.
        s_dns = new DnsmasqServer({
            "local=/test/",
            "mx-host=example.test,mx20.example.test,20",
            "mx-host=example.test,first10.example.test,10",
            "mx-host=example.test,second10.example.test,10",
            "host-record=mx20.example.test,127.0.0.20",
            "host-record=first10.example.test,127.0.0.11",
            "host-record=second10.example.test,127.0.0.12",
            "host-record=addressonly.test,127.0.0.30",
            "txt-record=textonly.test,\"no mail here\"",
            "mx-host=lostexchanger.test,nowhere.test,10",
            "mx-host=sixonly.test,mx6.sixonly.test,10",
            "host-record=mx6.sixonly.test,fd00::25",
            "host-record=sixself.test,fd00::26",
            "mx-host=mixed.test,mx6.sixonly.test,10",
            "mx-host=mixed.test,mx20.example.test,20",
        });
    }

    static void TearDownTestSuite()
    {
        delete s_dns;
        s_dns = nullptr;
    }

    void SetUp() override
    {
        // If dnsmasq failed to start, its log is printed and the test stops before any query.
        ASSERT_TRUE(s_dns->IsRunning()) << s_dns->Log().toStdString();
        UseServer(s_dns->Port());
    }

    // Resets DnsQuery to an empty host, port 53 and zeros after each test, so the test server
    // setting ends with the test.
    void TearDown() override { DnsQuery::SetNameServerForTesting(QString(), 53, 0, 0); }

    static void UseServer(int port)
    {
        DnsQuery::SetNameServerForTesting(QStringLiteral("127.0.0.1"), port, 1, 1);
    }

    static DnsmasqServer* s_dns;
};

DnsmasqServer* MailExchangerLookup::s_dns = nullptr;

// The server may list equal-preference records in any order, so the expected address is worked out
// from the order of this reply. For example, if second10.example.test is the last preference-10
// record returned, the answer must be 127.0.0.12.
TEST_F(MailExchangerLookup, LowestPreferenceWinsAndOfEqualOnesTheLastListed)
{
    std::vector<DnsQuery::MxRecord> records;
    ASSERT_EQ(DnsQuery::QueryMx(QStringLiteral("example.test"), records), DnsQuery::Status::Ok);
    ASSERT_EQ(records.size(), 3u);
    QString lastListedTen;
    std::multiset<int> preferences;
    for (const DnsQuery::MxRecord& record : records)
    {
        preferences.insert(record.preference);
        if (record.preference == 10)
            lastListedTen = record.exchange;
    }
    EXPECT_EQ(preferences, (std::multiset<int>{10, 10, 20}));
    const QString expected =
        lastListedTen == QLatin1String("first10.example.test") ? "127.0.0.11" : "127.0.0.12";

    CKVSmtpServer engine;
    QString host;
    // The host returned is the exchanger's IPv4 address, not its name, and the same address is
    // then found in the cache.
    ASSERT_TRUE(engine.LookUpMailExchanger(QStringLiteral("example.test"), host));
    EXPECT_EQ(host, expected);
    EXPECT_EQ(engine.FindCachedMailExchanger(QStringLiteral("example.test")), expected);
}

TEST_F(MailExchangerLookup, DomainsWithoutAnExchangerFailAndAreNotRemembered)
{
    struct Case
    {
        const char* domain;
        DnsQuery::Status status;
    };
    // lostexchanger.test gets Ok from QueryMx because it has an MX record, yet the lookup still
    // fails because that exchanger has no address. The empty name and the name containing CR LF
    // come back as NameError.
    for (const Case& c :
         {Case{"textonly.test", DnsQuery::Status::NoRecords},
          Case{"unknown.test", DnsQuery::Status::NameError}, Case{"lostexchanger.test", DnsQuery::Status::Ok},
          Case{"", DnsQuery::Status::NameError}, Case{"bad domain\r\n.test", DnsQuery::Status::NameError}})
    {
        std::vector<DnsQuery::MxRecord> records;
        EXPECT_EQ(DnsQuery::QueryMx(QString::fromLatin1(c.domain), records), c.status) << c.domain;
        CKVSmtpServer engine;
        // Only the false result and the empty cache are checked; what happens to the preset
        // "stale" text is not.
        QString host = QStringLiteral("stale");
        EXPECT_FALSE(engine.LookUpMailExchanger(QString::fromLatin1(c.domain), host)) << c.domain;
        EXPECT_TRUE(engine.FindCachedMailExchanger(QString::fromLatin1(c.domain)).isEmpty()) << c.domain;
    }
}

// Each way a look-up ends without a server says why, in the DNS's own terms: a domain that does
// not exist or takes no mail, a name server that refuses, one that is down, an exchanger that has
// only an IPv6 address.
TEST_F(MailExchangerLookup, EachLookUpThatFindsNoServerSaysWhy)
{
    using Kind = Reason::Kind;
    const struct
    {
        const char* domain;
        bool nameServerDown;
        // Each expected Reason lists only the fields that should be set. A silent name server puts
        // the queried name in host, while the other cases fill domain.
        Reason failure;
    } cases[] = {
        {"unknown.test", false, {.kind = Kind::DomainNotFound, .domain = "unknown.test"}},
        {"textonly.test", false, {.kind = Kind::NoMailServer, .domain = "textonly.test"}},
        {"lostexchanger.test", false, {.kind = Kind::NoMailServer, .domain = "lostexchanger.test"}},
        {"sixonly.test",
         false,
         {.kind = Kind::IPv6Only, .host = "mx6.sixonly.test", .domain = "sixonly.test"}},
        // Without MX records the domain is its own exchanger, here one of IPv6 only.
        {"sixself.test", false, {.kind = Kind::IPv6Only, .host = "sixself.test", .domain = "sixself.test"}},
        // The server answers only for its own domain and refuses to look up any other.
        {"elsewhere.example", false, {.kind = Kind::NameServerRefused, .domain = "elsewhere.example"}},
        {"example.test", true, {.kind = Kind::NameServerSilent, .host = "example.test"}},
    };
    for (const auto& c : cases)
    {
        const QString domain = QString::fromLatin1(c.domain);
        // The down-server case is last in the table because UseServer stays in effect for the rest
        // of the loop; TearDown restores the test server afterwards.
        if (c.nameServerDown)
            UseServer(FreeLoopbackPort());
        CKVSmtpServer engine;
        QString host;
        Reason failure;
        EXPECT_FALSE(engine.LookUpMailExchanger(domain, host, &failure)) << c.domain;
        // ToStored gives the stored form of the whole Reason, so kind, host and domain must all
        // match.
        EXPECT_EQ(failure.ToStored(), c.failure.ToStored()) << c.domain;
    }
}

TEST_F(MailExchangerLookup, ExchangerWithOnlyAnIPv6AddressIsPassedOverForOneWithIPv4)
{
    CKVSmtpServer engine;
    QString host;
    // mx6.sixonly.test wins on preference 10 but has only an IPv6 address, so the lookup takes the
    // preference-20 exchanger at 127.0.0.20.
    ASSERT_TRUE(engine.LookUpMailExchanger(QStringLiteral("mixed.test"), host));
    EXPECT_EQ(host, QStringLiteral("127.0.0.20"));
    // QueryIPv6Presence tells apart a name with an IPv6 record (Ok), a name with only IPv4
    // (NoRecords) and an unknown name (NameError).
    EXPECT_EQ(DnsQuery::QueryIPv6Presence(QStringLiteral("mx6.sixonly.test")), DnsQuery::Status::Ok);
    EXPECT_EQ(DnsQuery::QueryIPv6Presence(QStringLiteral("mx20.example.test")), DnsQuery::Status::NoRecords);
    EXPECT_EQ(DnsQuery::QueryIPv6Presence(QStringLiteral("unknown.test")), DnsQuery::Status::NameError);
}

TEST_F(MailExchangerLookup, DomainWithoutExchangerButWithAnAddressIsItsOwnExchanger)
{
    std::vector<DnsQuery::MxRecord> records;
    EXPECT_EQ(DnsQuery::QueryMx(QStringLiteral("addressonly.test"), records), DnsQuery::Status::NoRecords);
    CKVSmtpServer engine;
    QString host;
    ASSERT_TRUE(engine.LookUpMailExchanger(QStringLiteral("addressonly.test"), host));
    EXPECT_EQ(host, QStringLiteral("127.0.0.30"));
    EXPECT_EQ(engine.FindCachedMailExchanger(QStringLiteral("addressonly.test")), host);
}

TEST_F(MailExchangerLookup, SilentNameServerFailsWithinItsTimeOut)
{
    // A UDP socket bound to loopback port 0 gets a port from the kernel and never reads, so every
    // query sent to it goes unanswered. getsockname reads back the port it was given.
    const int silent = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    UseServer(ntohs(address.sin_port));

    CKVSmtpServer engine;
    QString host;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(engine.LookUpMailExchanger(QStringLiteral("example.test"), host));
    // A lookup against the silent server must give up within 20 seconds, and QueryMx reports this
    // as Failure, which is distinct from NameError and NoRecords.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    std::vector<DnsQuery::MxRecord> records;
    EXPECT_EQ(DnsQuery::QueryMx(QStringLiteral("example.test"), records), DnsQuery::Status::Failure);
    close(silent);
}

TEST_F(MailExchangerLookup, FoundExchangerIsTakenFromTheCacheWithoutAskingAgain)
{
    CKVSmtpServer engine;
    QString host;
    ASSERT_TRUE(engine.LookUpMailExchanger(QStringLiteral("example.test"), host));
    // After the first success the resolver points at a port with nothing listening, so the second
    // lookup can only succeed from the cache.
    UseServer(FreeLoopbackPort());
    QString again;
    EXPECT_TRUE(engine.LookUpMailExchanger(QStringLiteral("example.test"), again));
    EXPECT_EQ(again, host);
    // The cache is keyed by the domain exactly as the address spells it.
    EXPECT_FALSE(engine.LookUpMailExchanger(QStringLiteral("EXAMPLE.test"), again));
}

QByteArray SeedReply(const char* name)
{
    // Reads a stored reply from the fuzz corpus under KV_SOURCE_DIR. A missing file gives an empty
    // array, which the callers check before parsing.
    QFile file(QStringLiteral(KV_SOURCE_DIR "/fuzz/dnsmx/corpus/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const unsigned char* Bytes(const QByteArray& bytes)
{
    // The parsers take unsigned bytes and a length, so the QByteArray's data is reinterpreted
    // without copying.
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

TEST(DnsReplyReader, ReadsCompressedNamesSkipsTheNullExchangerAndRefusesCutReplies)
{
    const QByteArray compressed = SeedReply("mx-compressed");
    ASSERT_FALSE(compressed.isEmpty());
    std::vector<DnsQuery::MxRecord> records;
    ASSERT_TRUE(DnsQuery::ParseMxReply(Bytes(compressed), static_cast<int>(compressed.size()), records));
    ASSERT_EQ(records.size(), 1u);
    // The compressed reply gives one record; the test name says the null exchanger in it is
    // skipped.
    EXPECT_EQ(records[0].preference, 5);
    EXPECT_EQ(records[0].exchange, "mx.example.test");

    const QByteArray plain = SeedReply("mx-plain");
    ASSERT_TRUE(DnsQuery::ParseMxReply(Bytes(plain), static_cast<int>(plain.size()), records));
    EXPECT_EQ(records.size(), 3u);
    // Every prefix shorter than the full reply must be rejected, starting from length 0. records
    // holds three entries from the full parse before the loop, so the empty check shows that a
    // failed parse also clears the output.
    for (int length = 0; length < plain.size(); ++length)
    {
        EXPECT_FALSE(DnsQuery::ParseMxReply(Bytes(plain), length, records)) << length;
        EXPECT_TRUE(records.empty()) << length;
    }
}

TEST(DnsReplyReader, AddressFollowsTheNameChain)
{
    const QByteArray reply = SeedReply("a-through-cname");
    QString address;
    // The reply reaches its A record through a CNAME, and the parser follows that chain to
    // 127.0.0.9.
    ASSERT_TRUE(DnsQuery::ParseIPv4Reply(Bytes(reply), static_cast<int>(reply.size()), address));
    EXPECT_EQ(address, "127.0.0.9");
}
} // namespace
