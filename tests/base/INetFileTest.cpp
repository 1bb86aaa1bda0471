/*
 * Tests the CINetFile HTTP client against a ScriptedHttpServer on loopback. Each test scripts
 * replies as raw bytes with a mode, calls SendRequest with host, path, form body, port and
 * optionally a secure flag, and then checks the status, headers, decoded body and the requests the
 * server recorded. The fixture clears proxy settings from the environment and sets a 10-second
 * timeout. Because SetTimeout is called on the class, TearDown restores DefaultTimeout so one
 * test's timeout does not carry into the next.
 */
#include "base/INetFile.h"

#include "base/AnsiCodePage.h"
#include "support/FreeLoopbackPort.h"
#include "support/NoProxy.h"
#include "support/ScriptedHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace
{
using Request = ScriptedHttpServer::Request;

// A server that answers every request with the bytes as they stand.
void AnswerAll(ScriptedHttpServer& server, const QByteArray& bytes,
               const QString& mode = QStringLiteral("normal"))
{
    ScriptedHttpServer::Route route;
    route.raw = bytes;
    route.mode = mode;
    // The "*" route answers any path that has no route of its own; the redirect test adds "/old"
    // beside it and gets the "*" reply for "/new".
    server.SetRoute(QStringLiteral("*"), route);
}

QByteArray Response(const QByteArray& status, const QByteArray& headers, const QByteArray& body)
{
    // Content-Length comes from the body, e.g. "fine" gives "Content-Length: 4".
    return "HTTP/1.0 " + status + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

class INetFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A proxy of the developer's environment must not catch the loopback requests.
        ClearProxyEnvironment();
        CINetFile::SetTimeout(10000);
    }
    void TearDown() override { CINetFile::SetTimeout(CINetFile::DefaultTimeout); }
};
} // namespace

TEST_F(INetFileTest, GetFollowsRedirectsAndKeepsTheFinalResponse)
{
    const QByteArray utf8 = QString::fromUtf16(u"Gr\u00FC\u00DFe \u20AC").toUtf8();
    ScriptedHttpServer server;
    AnswerAll(server, Response("200 OK",
                               "Content-Type: text/plain; charset=utf-8\r\nServer: Loopback/1.0\r\n", utf8));
    ScriptedHttpServer::Route moved;
    moved.raw = Response("302 Found", "Location: /new\r\nServer: Wrong\r\n", "moved");
    server.SetRoute(QStringLiteral("/old"), moved);

    CINetFile file;
    // An empty form body makes a GET. The 302 from /old is followed to /new, and only the final
    // response's headers are kept, so the "Wrong" server header is gone.
    ASSERT_TRUE(file.SendRequest("127.0.0.1", "/old?x=1", QString(), server.Port()));
    EXPECT_EQ(file.GetStatusCode(), 200);
    EXPECT_EQ(file.GetContentType(), "text/plain; charset=utf-8");
    EXPECT_EQ(file.GetServerHeader(), "Loopback/1.0");
    // ReadResponse returns the byte count: the seven characters of the greeting take 11 UTF-8
    // bytes.
    EXPECT_EQ(file.ReadResponse(), utf8.size());
    EXPECT_EQ(file.GetBody(), utf8);
    EXPECT_EQ(file.GetResponseText(), QString::fromUtf16(u"Gr\u00FC\u00DFe \u20AC"));

    const QList<Request> requests = server.ReceivedRequests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].Line(), "GET /old?x=1 HTTP/1.0");
    // The query of the first path is not carried to the redirect target.
    EXPECT_EQ(requests[1].Line(), "GET /new HTTP/1.0");
    EXPECT_EQ(requests[1].Header("User-Agent"), file.GetUserAgent().toLatin1());
    EXPECT_EQ(file.GetUserAgent(),
              "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.0.3705; .NET CLR 1.1.4322)");
}

TEST_F(INetFileTest, PostSendsTheFormBodyAndDoesNotFollowRedirects)
{
    ScriptedHttpServer server;
    AnswerAll(server, Response("302 Found", "Location: /elsewhere\r\n", ""));

    CINetFile file;
    // A non-empty third argument makes a POST; its 302 is returned as the status instead of being
    // followed.
    ASSERT_TRUE(file.SendRequest("127.0.0.1", "/form.php", "name=J%C3%BCrgen&list=1", server.Port()));
    EXPECT_EQ(file.GetStatusCode(), 302);

    const QList<Request> requests = server.ReceivedRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].Line(), "POST /form.php HTTP/1.0");
    EXPECT_EQ(requests[0].Header("Content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].body, "name=J%C3%BCrgen&list=1");
}

TEST_F(INetFileTest, StatusOfAnErrorPageIsReportedNotFailed)
{
    ScriptedHttpServer server;
    AnswerAll(server, Response("200 OK", "", "fine"));
    ScriptedHttpServer::Route missing;
    missing.raw = Response("404 Not Found", "Content-Type: text/html\r\n", "<p>gone</p>");
    server.SetRoute(QStringLiteral("/missing"), missing);

    CINetFile file;
    ASSERT_TRUE(file.SendRequest("127.0.0.1", "/missing", QString(), server.Port()));
    EXPECT_EQ(file.GetStatusCode(), 404);
    EXPECT_EQ(file.GetContentType(), "text/html");
    file.ReadResponse();
    EXPECT_EQ(file.GetResponseText(), "<p>gone</p>");

    // The same object serves the next request with nothing of the previous response left.
    ASSERT_TRUE(file.SendRequest("127.0.0.1", "/", QString(), server.Port()));
    EXPECT_EQ(file.GetStatusCode(), 200);
    // No Content-Type header was sent, so the type from the 404 must not linger.
    EXPECT_EQ(file.GetContentType(), QString());
    EXPECT_EQ(file.ReadResponse(), 4);
    EXPECT_EQ(file.GetResponseText(), "fine");

    file.Close();
    // Close drops the body, so both the text and a further read come back empty.
    EXPECT_EQ(file.GetResponseText(), QString());
    EXPECT_EQ(file.ReadResponse(), 0);
}

TEST_F(INetFileTest, ServerThatNeverAnswersTimesOut)
{
    CINetFile::SetTimeout(1000);
    ScriptedHttpServer server;
    // In silent mode the server accepts but never answers, so only the 1-second timeout can end
    // the request; the 8-second bound allows slack.
    AnswerAll(server, {}, QStringLiteral("silent"));

    CINetFile file;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.SendRequest("127.0.0.1", "/", QString(), server.Port()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    // -1 means no status line was read.
    EXPECT_EQ(file.GetStatusCode(), -1);
}

TEST_F(INetFileTest, BodyIsDecodedByTheCharsetOfTheContentTypeOrItsOwnBytes)
{
    const QString text = QString::fromUtf16(u"Caf\u00E9 \u201Cna\u00EFve\u201D \u20AC");
    struct Case
    {
        QByteArray contentType;
        QByteArray body;
        bool utf8;
    };
    const Case cases[] = {
        {"text/html; charset=utf-8", text.toUtf8(), true},
        {"text/html; charset=UTF-8", text.toUtf8(), true},
        {"text/xml; Charset=Utf-8", text.toUtf8(), true},
        {"text/html; charset=windows-1252", AnsiCodePage::FromText(text), false},
        {"", AnsiCodePage::FromText(text), false},
        // Without a charset the body tells: UTF-8 that reads as such, or an XML declaration.
        {"", text.toUtf8(), false},
        {"text/xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + text.toUtf8(), false},
        {"text/xml", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + AnsiCodePage::FromText(text),
         false},
        {"text/html; charset=iso-8859-1", AnsiCodePage::FromText(text), false},
    };
    ScriptedHttpServer server;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.contentType.toStdString());
        // An empty content type sends no Content-Type header at all.
        const QByteArray header = c.contentType.isEmpty() ? "" : "Content-Type: " + c.contentType + "\r\n";
        AnswerAll(server, Response("200 OK", header, c.body));
        CINetFile file;
        ASSERT_TRUE(file.SendRequest("127.0.0.1", "/page", QString(), server.Port()));
        file.ReadResponse();
        // Only a UTF-8 charset in the header, in any letter case, sets IsUtf8Content; a body
        // recognised as UTF-8 by its own bytes still reports false, though its text is decoded.
        EXPECT_EQ(file.IsUtf8Content(), c.utf8);
        // XML bodies keep their declaration in the text, so the expected string puts the bytes up
        // to and including "?>" before the text; for other bodies the declaration is computed but
        // unused.
        const QString declaration = QString::fromLatin1(c.body.left(c.body.indexOf("?>") + 2));
        const QString expected = c.body.startsWith("<?xml") ? declaration + text : text;
        EXPECT_EQ(file.GetResponseText(), expected);
    }
}

TEST_F(INetFileTest, EmptyBodyGivesEmptyText)
{
    ScriptedHttpServer server;
    for (const QByteArray contentType : {"text/plain; charset=utf-8", "text/plain"})
    {
        AnswerAll(server, Response("200 OK", "Content-Type: " + contentType + "\r\n", ""));
        CINetFile file;
        ASSERT_TRUE(file.SendRequest("127.0.0.1", "/", QString(), server.Port()));
        EXPECT_EQ(file.ReadResponse(), 0);
        EXPECT_EQ(file.GetResponseText(), QString());
    }
}

TEST_F(INetFileTest, ReplyWithoutAReadableStatusLineIsAFailure)
{
    // A reply without an HTTP status line, one whose status code is not a number, and an empty
    // reply must all fail.
    const QByteArray replies[] = {
        "garbage\r\n\r\nbody",
        "HTTP/1.0 abc OK\r\nContent-Length: 0\r\n\r\n",
        "",
    };
    ScriptedHttpServer server;
    for (const QByteArray& reply : replies)
    {
        SCOPED_TRACE(reply.toStdString());
        AnswerAll(server, reply);
        CINetFile file;
        EXPECT_FALSE(file.SendRequest("127.0.0.1", "/", QString(), server.Port()));
        // Beyond failing, no 200 status may be reported for these replies.
        EXPECT_NE(file.GetStatusCode(), 200);
    }
}

TEST_F(INetFileTest, BodyBeyondTheLimitIsRefused)
{
    // One server announces a body far too large, the other just never stops sending.
    const QByteArray heads[] = {
        "HTTP/1.0 200 OK\r\nContent-Length: 1099511627776\r\n\r\n",
        "HTTP/1.0 200 OK\r\nContent-Type: application/zip\r\n\r\n",
    };
    ScriptedHttpServer server;
    for (const QByteArray& head : heads)
    {
        // In endless mode the server keeps sending after the head, so the client must stop by its
        // own limit, whether the announced length of 2^40 bytes or a body that never ends.
        AnswerAll(server, head, QStringLiteral("endless"));
        CINetFile file;
        EXPECT_FALSE(file.SendRequest("127.0.0.1", "/update.zip", QString(), server.Port()));
        // A refused body leaves nothing behind, not even the part already received.
        EXPECT_TRUE(file.GetBody().isEmpty());
    }
}

TEST_F(INetFileTest, UnreachableOrMalformedServerFails)
{
    CINetFile file;
    // Nothing listens on a free loopback port, so the connection fails.
    EXPECT_FALSE(file.SendRequest("127.0.0.1", "/", QString(), FreeLoopbackPort()));
    // A server text must name a host, never smuggle in credentials or a path.
    ScriptedHttpServer server;
    AnswerAll(server, Response("200 OK", "", "x"));
    for (const char* name : {"user@127.0.0.1", "127.0.0.1/x", "127.0.0.1 x", ""})
        EXPECT_FALSE(file.SendRequest(name, "/", QString(), server.Port())) << name;
    // Every bad name is refused before any connection reaches the server.
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(INetFileTest, ProxyIsTakenFromTheEnvironment)
{
    ScriptedHttpServer proxy;
    AnswerAll(proxy, Response("200 OK", "", "via proxy"));
    // The proxy URL points at the scripted server, which then receives the request with the full
    // absolute URL in its request line.
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str(), 1);

    CINetFile file;
    // Port 0 is passed here; the request still reaches the proxy named in the environment.
    ASSERT_TRUE(file.SendRequest("updates.kelvora.invalid", "/check?v=2007", QString(), 0));
    file.ReadResponse();
    EXPECT_EQ(file.GetResponseText(), "via proxy");
    const QList<Request> requests = proxy.ReceivedRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].Line(), "GET http://updates.kelvora.invalid/check?v=2007 HTTP/1.0");
    unsetenv("http_proxy");
}

TEST_F(INetFileTest, SecureRequestsSpeakTlsAndCheckTheCertificate)
{
    // A plain HTTP server never sees the request in the clear.
    ScriptedHttpServer plain;
    AnswerAll(plain, Response("200 OK", "", "clear"));
    // A plain server never completes a TLS handshake, so a short timeout keeps this case quick;
    // the fifth argument asks for a secure request.
    CINetFile::SetTimeout(2000);
    CINetFile file;
    EXPECT_FALSE(file.SendRequest("127.0.0.1", "/secret?password=x", QString(), plain.Port(), true));
    EXPECT_TRUE(plain.Requests().isEmpty());

    // A TLS server whose certificate no authority signed is refused before anything is asked.
    ScriptedHttpServer tls(QStringLiteral(KV_SOURCE_DIR "/tests/support/tls/certificate.pem"),
                           QStringLiteral(KV_SOURCE_DIR "/tests/support/tls/key.pem"));
    tls.SetReply("*", "fine");
    // The certificate is not signed by any trusted authority, so the handshake is refused and the
    // server records no request.
    EXPECT_FALSE(file.SendRequest("127.0.0.1", "/secret?password=x", QString(), tls.Port(), true));
    EXPECT_TRUE(tls.Requests().isEmpty());
}
