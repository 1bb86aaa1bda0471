#include "ndb/OutsidePictureFetcher.h"

#include "platform/net/HttpFile.h"
#include "platform/net/InternetSession.h"
#include "platform/net/LocalServer.h"

#include "support/PngPicture.h"
#include "support/ScriptedHttpServer.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

using ndb::COutsidePictureFetcher;
using ndb::OutsideAnswer;
using Refusal = OutsideAnswer::Refusal;

namespace
{
ScriptedHttpServer::Route Redirect(const QString& location, int status = 302)
{
    ScriptedHttpServer::Route route;
    route.raw = QStringLiteral("HTTP/1.0 %1 Moved\r\nLocation: %2\r\nContent-Length: 0\r\n\r\n")
                    .arg(status)
                    .arg(location)
                    .toLatin1();
    return route;
}

// Two servers on this machine: one stands for the program's own local server, the other for any
// other program that listens here. A page's pictures reach neither the one nor the key.
class OutsidePictures : public testing::Test
{
protected:
    void SetUp() override
    {
        ScriptedHttpServer::Route picture;
        picture.type = QStringLiteral("image/png");
        picture.raw =
            QByteArray("HTTP/1.0 200 OK\r\nContent-Type: image/png\r\n\r\n") + PngBytes(3, 2, Qt::darkCyan);
        m_other.SetRoute(QStringLiteral("/logo.png"), picture);
        m_own.SetRoute(QStringLiteral("/img/own.png"), picture);
        m_other.SetRoute(QStringLiteral("/font.woff2"),
                         {200, QStringLiteral("wOF2 font bytes"), QStringLiteral("image/png")});
        m_other.SetRoute(QStringLiteral("/missing.png"),
                         {404, QStringLiteral("gone"), QStringLiteral("text/html")});
        m_other.SetRoute(QStringLiteral("/to-file"), Redirect(QStringLiteral("file:///etc/hostname")));
        m_other.SetRoute(QStringLiteral("/loop"), Redirect(QStringLiteral("/loop")));
        m_other.SetRoute(QStringLiteral("/moved"), Redirect(QStringLiteral("/logo.png"), 301));
        LocalServer::AddPort(m_own.Port());
    }
    void TearDown() override { LocalServer::RemovePort(m_own.Port()); }

    QString Own(const char* host, const char* path = "/img/own.png") const
    {
        return QStringLiteral("http://%1:%2%3")
            .arg(QLatin1String(host))
            .arg(m_own.Port())
            .arg(QLatin1String(path));
    }

    // No request of the other server, whoever made it, carries the key.
    void ExpectNoKeyReachedTheOtherServer() const
    {
        for (const ScriptedHttpServer::Request& request : m_other.ReceivedRequests())
            EXPECT_TRUE(request.Header(LocalServer::KeyHeader()).isEmpty()) << request.target.toStdString();
    }

    ScriptedHttpServer m_own;
    ScriptedHttpServer m_other;
};

TEST_F(OutsidePictures, OnlyPicturesOverTheWebComeAndRedirectsAreCheckedAtEveryHop)
{
    struct Case
    {
        QString address;
        Refusal refusal;
        int status;
    };
    const Case cases[] = {
        {m_other.Url("/logo.png"), Refusal::None, 200},
        {m_other.Url("/moved"), Refusal::None, 200},
        // A font, or anything else a server calls a picture, is none.
        {m_other.Url("/font.woff2"), Refusal::NotAPicture, 200},
        {m_other.Url("/missing.png"), Refusal::ErrorStatus, 404},
        {m_other.Url("/to-file"), Refusal::OtherScheme, 302},
        // A bounded number of hops.
        {m_other.Url("/loop"), Refusal::ErrorStatus, 302},
        // The disk is never read, whatever the address.
        {QStringLiteral("file:///etc/hostname"), Refusal::OtherScheme, 0},
        {QStringLiteral("ftp://127.0.0.1/logo.png"), Refusal::OtherScheme, 0},
        {QStringLiteral("/etc/hostname"), Refusal::OtherScheme, 0},
        {QStringLiteral("http://news@127.0.0.1:%1/logo.png").arg(m_other.Port()), Refusal::OtherScheme, 0},
        {QStringLiteral("http://127.0.0.1:1/logo.png"), Refusal::NoAnswer, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address.toStdString());
        COutsidePictureFetcher fetcher(1 << 20, 20000);
        const OutsideAnswer answer = fetcher.FetchPicture(QUrl(c.address));
        EXPECT_EQ(answer.refusal, c.refusal);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.bytes.isEmpty(), c.refusal != Refusal::None);
        if (c.refusal == Refusal::None)
            EXPECT_EQ(answer.format.extension, QStringLiteral("png"));
    }
    EXPECT_EQ(m_other.Requests().count(QStringLiteral("/loop")), COutsidePictureFetcher::MaxRedirects + 1);
    ExpectNoKeyReachedTheOtherServer();
}

// However a page spells this machine, and wherever a redirect leads, what a page from elsewhere
// names never reaches the program's own server, with or without the key.
TEST_F(OutsidePictures, OwnServerIsRefusedInEverySpelling)
{
    int hops = 0;
    for (const char* host : {"127.0.0.1", "localhost", "LocalHost.", "0", "0.0.0.0", "[::ffff:127.0.0.1]",
                             "2130706433", "0x7f.1", "0177.0.0.1", "127.1", "[::1]"})
    {
        SCOPED_TRACE(host);
        COutsidePictureFetcher fetcher(1 << 20, 20000);
        EXPECT_EQ(fetcher.FetchPicture(QUrl(Own(host))).refusal, Refusal::OwnServer);
        const QString hop = QStringLiteral("/hop-%1").arg(++hops);
        m_other.SetRoute(hop, Redirect(Own(host)));
        EXPECT_EQ(fetcher.FetchPicture(QUrl(m_other.Url(hop))).refusal, Refusal::OwnServer);
    }
    EXPECT_TRUE(m_own.Requests().isEmpty()) << m_own.Requests().join(u' ').toStdString();

    // Where a name leads there only once it is resolved, the connection itself is refused before
    // the request leaves.
    CInternetSession session(QStringLiteral("Kelvora"));
    session.SetReachesOwnServer(false);
    const std::unique_ptr<CHttpFile> request =
        CHttpFile::Open(session, "GET", Own("127.0.0.1").toLatin1(), false);
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->SendRequest(QByteArray()));
    EXPECT_EQ(request->GetFailure(), CHttpFile::Failure::OwnServer);
    EXPECT_TRUE(m_own.Requests().isEmpty());
}

// The program's own pages may name its server: their pictures come with the key, and the key
// goes nowhere else, not to another port of this machine a redirect leads to.
TEST_F(OutsidePictures, KeyGoesOnlyToTheOwnServerFromTheProgramsOwnPages)
{
    m_own.SetRoute(QStringLiteral("/img/elsewhere.png"),
                   Redirect(QStringLiteral("http://127.0.0.1:%1/logo.png").arg(m_other.Port())));
    COutsidePictureFetcher fetcher(1 << 20, 20000);
    fetcher.SetOwnPage(true);
    EXPECT_EQ(fetcher.FetchPicture(QUrl(Own("127.0.0.1"))).refusal, Refusal::None);
    EXPECT_EQ(fetcher.FetchPicture(QUrl(Own("127.0.0.1", "/img/elsewhere.png"))).refusal, Refusal::None);
    EXPECT_EQ(fetcher.FetchPicture(QUrl(m_other.Url("/logo.png"))).refusal, Refusal::None);
    const QList<ScriptedHttpServer::Request> own = m_own.ReceivedRequests();
    ASSERT_EQ(own.size(), 2);
    for (const ScriptedHttpServer::Request& request : own)
        EXPECT_EQ(request.Header(LocalServer::KeyHeader()), LocalServer::Key());
    EXPECT_EQ(m_other.Requests(), QStringList({QStringLiteral("/logo.png"), QStringLiteral("/logo.png")}));
    ExpectNoKeyReachedTheOtherServer();
}

// A server whose certificate this machine does not trust is named as such, not as one that did
// not answer.
TEST(OutsidePictureFetcher, UntrustedCertificateIsToldApart)
{
    const QString certificate = QStringLiteral(KV_SOURCE_DIR "/tests/support/tls/certificate.pem");
    ScriptedHttpServer server(certificate, QStringLiteral(KV_SOURCE_DIR "/tests/support/tls/key.pem"));
    const QByteArray trusted = qgetenv("SSL_CERT_FILE");
    const auto restore = qScopeGuard(
        [&] { trusted.isEmpty() ? qunsetenv("SSL_CERT_FILE") : qputenv("SSL_CERT_FILE", trusted); });
    qunsetenv("SSL_CERT_FILE");
    COutsidePictureFetcher fetcher(1 << 20, 20000);
    EXPECT_EQ(
        fetcher.FetchPicture(QUrl(QStringLiteral("https://127.0.0.1:%1/a.png").arg(server.Port()))).refusal,
        Refusal::Untrusted);
}

// One deadline for all fetches of one fetcher: a silent server takes it once, and whatever
// follows is given up at once.
TEST(OutsidePictureFetcher, OneDeadlineForAllFetches)
{
    ScriptedHttpServer server;
    ScriptedHttpServer::Route silent;
    silent.mode = QStringLiteral("silent");
    server.SetRoute(QStringLiteral("*"), silent);
    COutsidePictureFetcher fetcher(1 << 20, 1500);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fetcher.FetchPicture(QUrl(server.Url(QStringLiteral("/p%1.png").arg(i)))).refusal,
                  Refusal::NoAnswer);
    EXPECT_TRUE(fetcher.HasExpired());
    EXPECT_EQ(server.Requests(), QStringList({QStringLiteral("/p0.png")}));
}
} // namespace
