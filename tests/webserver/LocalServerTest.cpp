/*
 * Runs a CWebServerBase on loopback with a small test service and drives it with curl, Python's
 * http.client and raw sockets from RawClient. CTestServer returns a new CPageService from every
 * CreateService call, and all of these services share the server's ServiceProbe, where they record
 * with atomics how many "/slow" handlers overlap, the process's thread count and when a body write
 * failed. The tests check status lines and headers, keep-alive and pipelining, the refusal of
 * malformed or foreign requests, time-outs, connection and thread limits, and that Stop cuts
 * connections and joins its threads. The LocalServer fixture starts a server for each test, while
 * the pool and stop tests build their own so that they can set limits or stop it.
 */
#include "support/ProcessWait.h"
#include "support/SystemProgram.h"
#include "webserver/HttpServiceBase.h"
#include "webserver/HttpServiceError.h"
#include "webserver/WebServerBase.h"
#include "webserver/WebServerThreads.h"

#include "support/OtherAccount.h"
#include "webserver/HttpResponseText.h"
#include "webserver/RawClient.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace RawClient;

namespace
{
// The body ends in the UTF-8 bytes of a euro sign, so its Content-Length counts bytes rather than
// characters, and the Python test has to rewrite these three bytes as the escapes Python prints.
const QByteArray PageBody = "<p>Hello, newsletter \xE2\x82\xAC</p>";

// What the services of one server saw, shared by all of them.
struct ServiceProbe
{
    // Number of handlers inside the "/slow" branch at this moment; maxConcurrent keeps the highest
    // value it has reached.
    std::atomic<int> concurrent{0};
    std::atomic<int> maxConcurrent{0};
    // Highest thread count of the whole process seen from inside any "/slow" handler.
    std::atomic<int> maxProcessThreads{0};
    // How long the body write of "/big" took before it gave up, in milliseconds.
    std::atomic<int> bigWriteFailedAfter{-1};
};

// Written with a deadline of this many seconds.
constexpr int BigBodySeconds = 1;

// On Linux every thread of the process has one directory under /proc/self/task, so the number of
// entries is the number of threads.
int ProcessThreadCount()
{
    return static_cast<int>(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The client has its response before the connection thread has closed the connection and
// counted it as done.
int ActiveConnectionsAfterSettling(const CWebServerBase& server)
{
    return WaitForActiveConnections(server, 0);
}

// Lock-free raise of an atomic maximum: on failure compare_exchange_weak reloads seen with the
// stored value, and the loop ends once value no longer exceeds it or the swap succeeds. For
// example, if the stored value is 2 and two threads raise to 3 and 4, the one with 3 either stores
// 3 before the other stores 4, or finds 4 and stops.
void RaiseTo(std::atomic<int>& maximum, int value)
{
    int seen = maximum;
    while (value > seen && !maximum.compare_exchange_weak(seen, value))
    {
    }
}

// Serves "/page.html", holds "/slow" for a moment, throws on "/throw", sends a body far larger
// than the socket buffers for "/big", answers "/echo" with its form's "text" and answers 404
// otherwise.
class CPageService : public CHttpServiceBase
{
public:
    // Holds a reference only; the probe is a member of CTestServer, whose destructor stops the
    // server before the probe goes away.
    explicit CPageService(ServiceProbe& probe) : m_probe(probe) {}

    // Each branch fills m_body, and Content-Length is set from its size at the end, so WriteBody
    // sends exactly the declared number of bytes. A failed GetRequestPath returns false before any
    // of that is set.
    bool Handle() override
    {
        QString host;
        QString path;
        if (!GetRequestPath(host, path))
            return false;
        if (path == "/page.html")
        {
            m_body = PageBody;
            SetResponseHeader(HttpHeader::ContentType, "text/html; charset=utf-8");
        }
        else if (path.startsWith("/slow"))
        {
            // The pre-increment yields the count that includes this handler, which is the value to
            // compare with the maximum.
            const int now = ++m_probe.concurrent;
            RaiseTo(m_probe.maxConcurrent, now);
            RaiseTo(m_probe.maxProcessThreads, ProcessThreadCount());
            // The pause keeps each handler in this branch long enough for parallel requests to
            // overlap, so maxConcurrent shows how many the pool runs at once.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            --m_probe.concurrent;
            m_body = "slow";
        }
        else if (path == "/throw")
        {
            // Escapes Handle; the throwing test expects curl to get an empty reply and the
            // connection to be released.
            throw CHttpServiceError();
        }
        else if (path == "/echo")
        {
            QString text;
            // The result is not checked: without a "text" parameter, text stays empty and the
            // response body is empty.
            GetFormParameter("text", text);
            m_body = text.toUtf8();
        }
        else if (path == "/big")
        {
            // 64 MiB is far more than the socket buffers hold, so the write blocks on a slow
            // reader, and the deadline is cut to BigBodySeconds so that it runs out quickly.
            m_body = QByteArray(64 * 1024 * 1024, 'b');
            m_bodySeconds = BigBodySeconds;
        }
        else
        {
            SetStatusCode(404);
            m_body = "Object Not Found";
        }
        SetContentLength(m_body.size());
        return true;
    }

    // Times WriteBytes and, when it throws CHttpServiceError, records the elapsed milliseconds in
    // the probe before rethrowing, so the server still sees the failure.
    bool WriteBody() override
    {
        const auto start = std::chrono::steady_clock::now();
        try
        {
            WriteBytes(m_body, m_bodySeconds);
        }
        catch (const CHttpServiceError&)
        {
            m_probe.bigWriteFailedAfter =
                static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
            throw;
        }
        return true;
    }

private:
    ServiceProbe& m_probe;
    QByteArray m_body;
    // Write deadline in seconds for every path except "/big".
    int m_bodySeconds{60};
};

class CTestServer : public CWebServerBase
{
public:
    // Stop runs in the destructor body, before the members are destroyed, so no service that
    // refers to the probe is still running when the probe goes away.
    ~CTestServer() override { Stop(); }
    std::unique_ptr<CHttpServiceBase> CreateService() override
    {
        return std::make_unique<CPageService>(probe);
    }

    ServiceProbe probe;
};

// Unless a caller passes its own seconds, curl's --max-time is what SecondsLeftOfBound returns.
ProcessResult Curl(const QStringList& arguments, const QString& seconds = SecondsLeftOfBound())
{
    // A proxy from the environment must not stand between curl and the server on loopback.
    return RunProgram(SystemProgram("curl"),
                      QStringList{"--silent", "--noproxy", "*", "--max-time", seconds} + arguments);
}

// Sends one request on a new connection and reads until the server closes it. If the connection
// fails, it returns the text "connect failed", which no parsed response compares equal to.
QByteArray RawExchange(int port, const QByteArray& request)
{
    const int handle = Connect(port);
    if (handle < 0)
        return "connect failed";
    SendAll(handle, request);
    const QByteArray received = ReadUntilClosed(handle);
    close(handle);
    return received;
}

// Splits what came over one connection into its responses, each with a Content-Length.
QList<HttpResponseText> SplitResponses(QByteArray bytes)
{
    // Each pass parses from the start of the remaining bytes, finds the head's end at the first
    // blank line, takes the body size from Content-Length and removes both. For example,
    // "...Content-Length: 4\r\n\r\nslowHTTP/1.1 ..." yields the body "slow" and starts the next
    // pass at the next status line. An incomplete response or a body shorter than declared ends
    // the loop, and the rest is dropped.
    QList<HttpResponseText> responses;
    while (!bytes.isEmpty())
    {
        HttpResponseText response = HttpResponseText::Parse(bytes);
        const qsizetype headSize = bytes.indexOf("\r\n\r\n") + 4;
        const qsizetype bodySize = response.Header("Content-Length").toLongLong();
        if (!response.complete || response.body.size() < bodySize)
            break;
        // The parsed body can run on into the responses that follow on the same connection, so it
        // is cut to its declared length.
        response.body.truncate(bodySize);
        responses.append(response);
        bytes.remove(0, headSize + bodySize);
    }
    return responses;
}

class LocalServer : public testing::Test
{
protected:
    void SetUp() override
    {
        // A port of 0 means the server did not start.
        m_port = StartWebServer(m_server);
        ASSERT_NE(m_port, 0);
    }

    QString Url(const QString& path) const { return QString("http://localhost:%1%2").arg(m_port).arg(path); }
    // The Host header the server accepts: localhost with the listening port.
    QByteArray HostLine() const { return "Host: localhost:" + QByteArray::number(m_port) + "\r\n"; }
    // By default asks to keep the connection open; callers pass "Connection: close" for the
    // request after which the server should close it.
    QByteArray Get(const QByteArray& path, const QByteArray& extra = "Connection: keep-alive\r\n") const
    {
        return "GET " + path + " HTTP/1.1\r\n" + HostLine() + extra + "\r\n";
    }

    CTestServer m_server;
    int m_port{0};
};
} // namespace

TEST_F(LocalServer, ReportsTheAssignedPortAndListensOnLoopbackOnly)
{
    EXPECT_EQ(m_server.Port(), m_port);
    // Starting a server that is already running is expected to report the same port, not to open
    // another listener.
    EXPECT_EQ(StartWebServer(m_server), m_port);

    QFile table("/proc/net/tcp");
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    // /proc/net/tcp writes ports as four uppercase hex digits; port 8080, for example, becomes
    // "1F90".
    const QByteArray portHex = QByteArray::number(m_port, 16).toUpper().rightJustified(4, '0');
    QList<QByteArray> listening;
    for (const QByteArray& line : table.readAll().split('\n'))
    {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Field 1 is the local address and port, and field 3 is the state, where "0A" is the
        // kernel's listening state.
        if (fields.size() > 3 && fields.at(1).endsWith(":" + portHex) && fields.at(3) == "0A")
            listening.append(fields.at(1));
    }
    EXPECT_EQ(listening, QList<QByteArray>{"0100007F:" + portHex});
}

TEST_F(LocalServer, ServesPageToCurlWithStatusHeadersAndBody)
{
    // Both spellings of loopback must pass the server's Host check.
    for (const QString& host : {QString("localhost"), QString("127.0.0.1")})
    {
        const ProcessResult curl =
            Curl({"--include", QString("http://%1:%2/page.html").arg(host).arg(m_port)});
        ASSERT_EQ(curl.exitCode, 0) << qPrintable(host);
        const HttpResponseText response = HttpResponseText::Parse(curl.output);
        EXPECT_EQ(response.statusLine, "HTTP/1.1 200 OK");
        // The names are compared as a list, so their order is checked as well as their presence.
        EXPECT_EQ(response.HeaderNames(), (QList<QByteArray>{"Cache-Control", "Connection", "Date", "Server",
                                                             "Content-Length", "Content-Type"}));
        EXPECT_EQ(response.Header("Connection"), "close");
        EXPECT_EQ(response.Header("Content-Type"), "text/html; charset=utf-8");
        EXPECT_EQ(response.Header("Content-Length"), QByteArray::number(PageBody.size()));
        EXPECT_EQ(response.Header("Server"), ServerBanner.toUtf8());
        EXPECT_EQ(response.body, PageBody);
    }
}

TEST_F(LocalServer, AnswersUnknownPathWith404)
{
    // --write-out prints "|" and the status code after the body, so both can be checked in one
    // string.
    const ProcessResult curl = Curl({"--write-out", "|%{http_code}", Url("/no/such/file.png")});
    EXPECT_EQ(curl.exitCode, 0);
    EXPECT_EQ(curl.output, "Object Not Found|404");
}

TEST_F(LocalServer, RefusesMalformedAndOverlongRequestsWithAStatusAndCloses)
{
    QByteArray manyHeaders;
    // The loop runs MaxHeaderLines + 1 times, and the Host line comes on top of that, so the limit
    // is exceeded.
    for (int i = 0; i <= CHttpServiceBase::MaxHeaderLines; ++i)
        manyHeaders += "Accept: text/html\r\n";
    const QByteArray form = "Content-Type: application/x-www-form-urlencoded\r\n";
    // An empty status line: the head never ended, so there is nothing to answer.
    const struct
    {
        // Label printed with a failing case. Among the cases, the repeated Content-Length case
        // sends a full six-byte body so that only the duplicate is at fault, the overlong form
        // body declares 2 MiB but sends just 4096 bytes, and the oversized head consists of short
        // lines with no closing blank line.
        const char* what;
        QByteArray request;
        QByteArray statusLine;
    } cases[] = {
        {"unknown method", "BREW /pot HTTP/1.1\r\n" + HostLine() + "\r\n", "HTTP/1.1 501 Not Implemented"},
        {"no version", "GET /page.html\r\n" + HostLine() + "\r\n", "HTTP/1.1 400 Bad Request"},
        {"header without colon", "GET /page.html HTTP/1.1\r\n" + HostLine() + "Garbage\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"no Host", "GET /page.html HTTP/1.0\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"foreign Host",
         "GET /page.html HTTP/1.1\r\nHost: evil.example:" + QByteArray::number(m_port) + "\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"Host repeated", "GET /page.html HTTP/1.1\r\n" + HostLine() + HostLine() + "\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"Content-Length repeated",
         "POST /echo HTTP/1.1\r\n" + HostLine() + form +
             "Content-Length: 6\r\nContent-Length: 6\r\n\r\ntext=a",
         "HTTP/1.1 400 Bad Request"},
        {"form length not a number",
         "POST /echo HTTP/1.1\r\n" + HostLine() + form + "Content-Length: 6x\r\n\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"request line too long", "GET /" + QByteArray(70000, 'a') + " HTTP/1.1\r\n" + HostLine() + "\r\n",
         "HTTP/1.1 414 Request-URI Too Large"},
        {"header line too long",
         "GET /page.html HTTP/1.1\r\n" + HostLine() + "Referer: " + QByteArray(70000, 'r') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"too many header lines", "GET /page.html HTTP/1.1\r\n" + HostLine() + manyHeaders + "\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"head too large",
         "GET /page.html HTTP/1.1\r\n" + HostLine() + QByteArray("Accept: */*\r\n").repeated(30000),
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"form body too long",
         "POST /echo HTTP/1.1\r\n" + HostLine() + form + "Content-Length: 2097152\r\n\r\n" +
             QByteArray(4096, 'x'),
         "HTTP/1.1 413 Request Entity Too Large"},
        {"head cut short", "GET /page.html HTTP/1.1\r\n" + HostLine(), ""},
    };
    // Each case gets a fresh connection, because every refusal closes the connection it came on.
    for (const auto& c : cases)
    {
        const int handle = Connect(m_port);
        ASSERT_GE(handle, 0);
        SendAll(handle, c.request);
        // The cut-short head only ends when the client gives up its side.
        shutdown(handle, SHUT_WR);
        const QByteArray received = ReadUntilClosed(handle);
        close(handle);
        const HttpResponseText response = HttpResponseText::Parse(received);
        EXPECT_EQ(response.statusLine, c.statusLine) << c.what;
        if (c.statusLine.isEmpty())
            continue;
        // Every refusal asks to close, declares a zero length and sends no body.
        EXPECT_EQ(response.Header("Connection"), "close") << c.what;
        EXPECT_EQ(response.Header("Content-Length"), "0") << c.what;
        EXPECT_EQ(response.body, QByteArray()) << c.what;
    }
    // The server still serves after all of them.
    EXPECT_EQ(Curl({Url("/page.html")}).output, PageBody);
}

TEST_F(LocalServer, AnswersAForeignHostNameWith400ToCurl)
{
    const QString port = QString::number(m_port);
    // A foreign domain, a foreign domain that begins with "localhost", and the right name with an
    // extra digit in front of the port: the whole host and port must match.
    for (const QString& host :
         {"evil.example:" + port, "localhost.evil.example:" + port, "localhost:1" + port})
    {
        const ProcessResult curl =
            Curl({"--write-out", "|%{http_code}", "--header", "Host: " + host, Url("/page.html")});
        EXPECT_EQ(curl.exitCode, 0) << qPrintable(host);
        // The output holds only "|400", so the refusal sends no body.
        EXPECT_EQ(curl.output, "|400") << qPrintable(host);
    }
}

TEST_F(LocalServer, CurlReusesTheConnectionOnlyWhileTheResponsesSayKeepAlive)
{
    const QStringList urls{Url("/page.html"), Url("/missing"), Url("/page.html")};
    const QString perResponse = "%{num_connects} %{http_code} %header{connection}\n";
    // One --output per URL discards each body; a num_connects of 0 means that curl reused the open
    // connection.
    const ProcessResult kept =
        Curl(QStringList{"--header", "Connection: keep-alive", "--write-out", perResponse, "--output",
                         "/dev/null", "--output", "/dev/null", "--output", "/dev/null"} +
             urls);
    EXPECT_EQ(kept.exitCode, 0);
    // The 404 keeps the connection open as well; an error status does not close it.
    EXPECT_EQ(kept.output, "1 200 keep-alive\n0 404 keep-alive\n0 200 keep-alive\n");

    // Without a keep-alive request header the server answers "close" every time, so curl connects
    // again for each URL.
    const ProcessResult closed = Curl(QStringList{"--write-out", perResponse, "--output", "/dev/null",
                                                  "--output", "/dev/null", "--output", "/dev/null"} +
                                      urls);
    EXPECT_EQ(closed.exitCode, 0);
    EXPECT_EQ(closed.output, "1 200 close\n1 404 close\n1 200 close\n");
}

TEST_F(LocalServer, PythonHttpClientKeepsItsConnectionAndPipelines)
{
    // Three requests on one kept connection, then three sent at once and read back with the
    // client's own response parser; every line is status, Connection header, local port of the
    // client's socket and body.
    const QString script = R"(
import http.client, socket, sys
port = int(sys.argv[1])
connection = http.client.HTTPConnection('127.0.0.1', port, timeout=20)
for path in ['/page.html', '/missing', '/page.html']:
    connection.request('GET', path, headers={'Connection': 'keep-alive'})
    response = connection.getresponse()
    body = response.read()
    print(response.status, response.getheader('Connection'), connection.sock.getsockname()[1], body)
connection.close()

class OneStream:
    """Every response reads from the same buffered stream, which no response may close."""
    def __init__(self, stream): self.stream = stream
    def makefile(self, mode): return self
    def __getattr__(self, name): return getattr(self.stream, name)
    def close(self): pass

client = socket.create_connection(('127.0.0.1', port), timeout=20)
request = 'GET {} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nConnection: {}\r\n\r\n'
client.sendall(''.join(request.format(path, port, mode) for path, mode in
                       [('/missing', 'keep-alive'), ('/page.html', 'keep-alive'), ('/page.html', 'close')]).encode())
stream = OneStream(client.makefile('rb'))
for _ in range(3):
    response = http.client.HTTPResponse(stream)
    response.begin()
    print(response.status, response.getheader('Connection'), client.getsockname()[1], response.read())
print('end', stream.read())
)";
    // The script reads the server's port from its first argument.
    const ProcessResult python = RunProgram(SystemPython(), {"-c", script, QString::number(m_port)});
    ASSERT_EQ(python.exitCode, 0) << python.output.constData();
    QList<QByteArray> lines = python.output.trimmed().split('\n');
    // Three lines for the kept connection, three for the pipelined one and the final "end" line.
    ASSERT_EQ(lines.size(), 7) << python.output.constData();
    // Python prints bytes with \x escapes for bytes that are not ASCII, so the euro bytes of the
    // expected body are rewritten to match.
    const QByteArray page = "b'" + QByteArray(PageBody).replace("\xE2\x82\xAC", "\\xe2\\x82\\xac") + "'";
    const QByteArray missing = "b'Object Not Found'";
    // "#" and "*" stand for the local ports of the first and the second connection and are
    // replaced below.
    const QList<QByteArray> expected = {"200 keep-alive # " + page, "404 keep-alive # " + missing,
                                        "200 keep-alive # " + page, "404 keep-alive * " + missing,
                                        "200 keep-alive * " + page, "200 close * " + page};
    // The local ports differ between the two connections and stay the same within each.
    const QByteArray firstPort = lines.at(0).split(' ').at(2);
    const QByteArray secondPort = lines.at(3).split(' ').at(2);
    EXPECT_NE(firstPort, secondPort);
    for (int i = 0; i < expected.size(); ++i)
    {
        QByteArray want = expected.at(i);
        want.replace("#", firstPort).replace("*", secondPort);
        EXPECT_EQ(lines.at(i), want) << i;
    }
    // After the response that said close, the server closed the connection.
    EXPECT_EQ(lines.at(6), "end b''");
}

TEST_F(LocalServer, AnswersPipelinedRequestsInOrderWhateverPiecesTheyArriveIn)
{
    // Only the last request asks to close, so ReadUntilClosed returns once the fourth response has
    // been sent.
    const QByteArray requests =
        Get("/missing") + Get("/page.html") + Get("/missing") + Get("/page.html", "Connection: close\r\n");
    const int handle = Connect(m_port);
    ASSERT_GE(handle, 0);
    // Pieces that end inside a request line, inside a line break and inside a header.
    qsizetype sent = 0;
    // The first piece is the 7 bytes "GET /mi". Get("/missing").size() - 1 stops between the \r
    // and \n that end the first head. Since the last head ends in "Connection: close\r\n\r\n", 21
    // bytes, size() - 20 leaves only its "C" behind, which is inside that header.
    for (const qsizetype cut :
         {qsizetype(7), Get("/missing").size() - 1, requests.size() - 20, requests.size()})
    {
        SendAll(handle, requests.mid(sent, cut - sent));
        sent = cut;
        // Gives the server time to read each piece by itself before the next one arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const QList<HttpResponseText> responses = SplitResponses(ReadUntilClosed(handle));
    close(handle);

    ASSERT_EQ(responses.size(), 4);
    const QList<QByteArray> statuses{"HTTP/1.1 404 Not Found", "HTTP/1.1 200 OK", "HTTP/1.1 404 Not Found",
                                     "HTTP/1.1 200 OK"};
    const QList<QByteArray> connections{"keep-alive", "keep-alive", "keep-alive", "close"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(responses.at(i).statusLine, statuses.at(i)) << i;
        EXPECT_EQ(responses.at(i).Header("Connection"), connections.at(i)) << i;
    }
    EXPECT_EQ(responses.at(2).body, "Object Not Found");
    EXPECT_EQ(responses.at(3).body, PageBody);
}

TEST_F(LocalServer, ClosesAnIdleKeptConnectionAfterAFewSeconds)
{
    const int handle = Connect(m_port);
    ASSERT_GE(handle, 0);
    SendAll(handle, Get("/page.html"));
    // Timed from just after the request: ReadUntilClosed only returns once the server closes, so
    // idle covers the response plus the idle wait.
    const auto start = std::chrono::steady_clock::now();
    const QList<HttpResponseText> responses = SplitResponses(ReadUntilClosed(handle));
    const auto idle = std::chrono::steady_clock::now() - start;
    close(handle);

    ASSERT_EQ(responses.size(), 1);
    EXPECT_EQ(responses.at(0).Header("Connection"), "keep-alive");
    // Half a second of slack for timer and scheduling differences.
    EXPECT_GE(idle, std::chrono::seconds(CWebServerBase::KeepAliveSeconds) - std::chrono::milliseconds(500));
    EXPECT_EQ(ActiveConnectionsAfterSettling(m_server), 0);
}

TEST_F(LocalServer, SlowClientsHoldNoThreadFromOtherClients)
{
    constexpr int SlowClients = 100;
    const QByteArray request = Get("/page.html", "Connection: close\r\n");
    std::vector<int> slow;
    for (int i = 0; i < SlowClients; ++i)
    {
        slow.push_back(Connect(m_port));
        ASSERT_GE(slow.back(), 0);
    }
    // Every slow client sends the first half of its head a byte at a time.
    const qsizetype half = request.size() / 2;
    // With a 5 ms pause after each byte, the slow heads stay incomplete for a long time.
    for (qsizetype at = 0; at < half; ++at)
    {
        for (int handle : slow)
            send(handle, request.constData() + at, 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A connection still waiting for its head counts as active.
    EXPECT_EQ(m_server.ActiveConnectionCount(), SlowClients);

    // Meanwhile other clients are served at once, not after the slow heads have timed out.
    for (int i = 0; i < 3; ++i)
    {
        // A limit of three seconds: these requests must be answered quickly, not only after the
        // slow heads have timed out.
        const ProcessResult curl = Curl({Url("/page.html")}, "3");
        EXPECT_EQ(curl.exitCode, 0) << i;
        EXPECT_EQ(curl.output, PageBody) << i;
    }

    // The slow heads complete and are answered too.
    for (qsizetype at = half; at < request.size(); ++at)
    {
        for (int handle : slow)
            send(handle, request.constData() + at, 1, MSG_NOSIGNAL);
    }
    for (int handle : slow)
    {
        // The requests ask to close, so each read ends with the server's close.
        const HttpResponseText response = HttpResponseText::Parse(ReadUntilClosed(handle));
        EXPECT_EQ(response.statusLine, "HTTP/1.1 200 OK");
        EXPECT_EQ(response.body, PageBody);
        close(handle);
    }
}

TEST_F(LocalServer, RefusesConnectionsOfOtherAccountsWith403)
{
    // An empty reason means that another account is available; otherwise the test stops and prints
    // the reason.
    const QString why = OtherAccount::Unavailable();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    // The first element of the returned command is the program to run and the rest are its
    // arguments.
    const QStringList asOther =
        OtherAccount::Command(SystemProgram("curl"), {"--silent", "--noproxy", "*", "--max-time",
                                                      SecondsLeftOfBound(), "--include", Url("/page.html")});
    const ProcessResult foreign = RunProgram(asOther.first(), asOther.mid(1));
    EXPECT_EQ(foreign.exitCode, 0);
    const HttpResponseText response = HttpResponseText::Parse(foreign.output);
    EXPECT_EQ(response.statusLine, "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(response.Header("Connection"), "close");
    // The refusal sends a status and no body.
    EXPECT_EQ(response.body, QByteArray());
    // The same client under this account is served.
    EXPECT_EQ(Curl({Url("/page.html")}).output, PageBody);
}

TEST_F(LocalServer, GivesUpABodyWriteToASlowReaderAtItsDeadline)
{
    // A socket of its own rather than Connect, so that the receive buffer can be set small before
    // connecting.
    const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    // A small receive buffer fills at once, so the server's sends advance only as fast as this
    // reader takes bytes.
    setsockopt(handle, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    SendAll(handle, Get("/big", "Connection: close\r\n"));
    // A reader that takes a little now and then: every single send makes progress, the whole
    // body never arrives.
    char buffer[1024];
    // Reads stop once the service has recorded its failure, or after 1000 reads with 20 ms pauses.
    for (int i = 0; i < 1000 && m_server.probe.bigWriteFailedAfter < 0; ++i)
    {
        pollfd entry{handle, POLLIN, 0};
        // poll waits at most for the case's remaining time; a time-out, an error or a closed
        // connection ends the reading.
        if (poll(&entry, 1, CaseBound::RemainingMs()) <= 0 || recv(handle, buffer, sizeof(buffer), 0) <= 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(handle);
    const int failedAfter = m_server.probe.bigWriteFailedAfter;
    // The failure must come no earlier than 50 ms before the deadline and less than a second after
    // it.
    EXPECT_GE(failedAfter, BigBodySeconds * 1000 - 50);
    EXPECT_LT(failedAfter, BigBodySeconds * 1000 + 1000);
}

TEST_F(LocalServer, ThrowingServiceClosesWithoutResponseAndReleasesItsConnection)
{
    // Exit code 52 is curl's empty reply: the connection closed without any response.
    EXPECT_EQ(Curl({Url("/throw")}).exitCode, 52);
    EXPECT_EQ(Curl({Url("/page.html")}).output, PageBody);
    EXPECT_EQ(ActiveConnectionsAfterSettling(m_server), 0);
}

TEST(LocalServerPool, ServesManyConcurrentConnectionsWithBoundedThreads)
{
    // curl's own helper threads and QProcess's come and go; count them in the baseline.
    Curl({"--version"});
    // The baseline is taken after curl has run once, so the helper threads that stay behind are
    // already counted.
    const int threadsBefore = ProcessThreadCount();
    constexpr int Threads = 4;
    CTestServer server;
    // Four pool threads; the later pool test shows that the second argument bounds how many
    // connections are held.
    server.SetConnectionLimits(Threads, 8);
    const int port = StartWebServer(server);
    ASSERT_NE(port, 0);

    constexpr int Requests = 60;
    // Up to 50 transfers at once, all started immediately instead of waiting to reuse connections.
    QStringList arguments{"--parallel", "--parallel-immediate", "--parallel-max",
                          "50",         "--write-out",          "%{http_code}\n"};
    for (int i = 0; i < Requests; ++i)
        arguments << "--output"
                  << "/dev/null" << QString("http://localhost:%1/slow?i=%2").arg(port).arg(i);
    const ProcessResult curl = Curl(arguments);

    EXPECT_EQ(curl.exitCode, 0);
    EXPECT_EQ(curl.output.count("200\n"), Requests) << curl.output.constData();
    // Handlers run only on the pool's threads, so no more than Threads overlap; at least two
    // overlapping shows that the pool does run in parallel.
    EXPECT_LE(server.probe.maxConcurrent, Threads);
    EXPECT_GE(server.probe.maxConcurrent, 2);
    // The listening thread and the pool, and nothing per connection.
    EXPECT_LE(server.probe.maxProcessThreads, threadsBefore + 1 + Threads);

    server.Stop();
    EXPECT_EQ(server.ActiveConnectionCount(), 0);
    // Once Stop returns, every server thread has been joined and the count is back at the
    // baseline.
    EXPECT_EQ(ProcessThreadCount(), threadsBefore);
}

TEST(LocalServerPool, PastTheLimitANewConnectionClosesTheOldestIdleOne)
{
    CTestServer server;
    // Two threads and two connection places.
    server.SetConnectionLimits(2, 2);
    const int port = StartWebServer(server);
    ASSERT_NE(port, 0);
    const QByteArray request = "GET /page.html HTTP/1.1\r\nHost: localhost:" + QByteArray::number(port) +
                               "\r\nConnection: close\r\n\r\n";
    // Two clients that have begun their requests take both places, the older one first.
    std::vector<int> idle;
    for (int i = 1; i <= 2; ++i)
    {
        idle.push_back(Connect(port));
        ASSERT_GE(idle.back(), 0);
        // "GET /" starts the request, so the connection counts as begun but stays unanswered.
        SendAll(idle.back(), request.left(5));
        // Waiting until the server counts i connections fixes which client is the older one.
        ASSERT_EQ(WaitForActiveConnections(server, i), i);
    }

    // A third is served at once, in the place of the older one.
    EXPECT_EQ(HttpResponseText::Parse(RawExchange(port, request)).body, PageBody);
    // The older connection is closed without a single byte of response.
    EXPECT_EQ(ReadUntilClosed(idle[0]), QByteArray());
    // The younger one still finishes its request.
    SendAll(idle[1], request.mid(5));
    EXPECT_EQ(HttpResponseText::Parse(ReadUntilClosed(idle[1])).body, PageBody);
    for (int handle : idle)
        close(handle);
}

TEST(LocalServerPool, CollectsAFormBodyThatTricklesInWithoutHoldingAThread)
{
    CTestServer server;
    server.SetConnectionLimits(1, 8);
    const int port = StartWebServer(server);
    ASSERT_NE(port, 0);
    // The largest form body there may be, well beyond what a head may take.
    const QByteArray text(CHttpServiceBase::MaxFormBodyBytes - 5, 'x');
    const QByteArray body = "text=" + text;
    const QByteArray request = "POST /echo HTTP/1.1\r\nHost: localhost:" + QByteArray::number(port) +
                               "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    const int poster = Connect(port);
    ASSERT_GE(poster, 0);
    // chopped removes as many bytes from the end as right() sends below, so together the two sends
    // deliver every byte exactly once, even when the body size is odd.
    SendAll(poster, request.chopped(body.size() / 2));

    // The one thread is free for another client while the body is still coming.
    const ProcessResult curl = Curl({QString("http://localhost:%1/page.html").arg(port)});
    EXPECT_EQ(curl.exitCode, 0);
    EXPECT_EQ(curl.output, PageBody);

    SendAll(poster, request.right(body.size() / 2));
    const HttpResponseText response = HttpResponseText::Parse(ReadUntilClosed(poster));
    close(poster);
    EXPECT_EQ(response.statusLine, "HTTP/1.1 200 OK");
    // Compared with == so that a failure prints only the size instead of a body of about
    // MaxFormBodyBytes.
    EXPECT_TRUE(response.body == text) << response.body.size();
}

TEST(LocalServerStop, CutsOpenConnectionsAndJoinsEveryThread)
{
    const int threadsBefore = ProcessThreadCount();
    auto server = std::make_unique<CTestServer>();
    server->SetConnectionLimits(2, 8);
    const int port = StartWebServer(*server);
    ASSERT_NE(port, 0);

    // Two connections wait for the rest of their head, two for a form body that never comes.
    std::vector<int> clients;
    for (int i = 0; i < 4; ++i)
    {
        clients.push_back(Connect(port));
        ASSERT_GE(clients.back(), 0);
        // The head has no closing blank line yet; clients 0 and 1 never get one, and clients 2 and
        // 3 get it but never send their ten body bytes.
        const QByteArray head =
            "POST /page.html HTTP/1.1\r\nHost: localhost:" + QByteArray::number(port) +
            "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 10\r\n";
        SendAll(clients.back(), i < 2 ? head : head + "\r\n");
    }
    ASSERT_EQ(WaitForActiveConnections(*server, 4), 4);

    // Without cutting the connections Stop would wait out their time-outs.
    auto stopped = std::async(std::launch::async, [&] { return server->Stop(); });
    // Stop must finish in half the form-body time-out, so it cannot have waited for the
    // connections to time out.
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(CHttpServiceBase::FormBodySeconds / 2)),
              std::future_status::ready);
    EXPECT_TRUE(stopped.get());
    EXPECT_EQ(server->ActiveConnectionCount(), 0);
    EXPECT_EQ(ProcessThreadCount(), threadsBefore);
    // The destructor calls Stop once more, on a server that has already stopped.
    server.reset();

    for (int client : clients)
    {
        // Cut connections deliver nothing before they close.
        EXPECT_EQ(ReadUntilClosed(client), QByteArray());
        close(client);
    }
    // The listener is gone, so a new connection to its port fails.
    EXPECT_LT(Connect(port), 0);
}

TEST(LocalServerStop, ReturnsAtOnceWhenNeverStarted)
{
    CTestServer server;
    // Stop on a server that never started succeeds at once, and again when called a second time.
    EXPECT_TRUE(server.Stop());
    EXPECT_EQ(server.Port(), 0);
    EXPECT_TRUE(server.Stop());
}

TEST(LocalServerStop, StartsAgainAfterStop)
{
    CTestServer server;
    const int first = StartWebServer(server);
    ASSERT_NE(first, 0);
    server.Stop();
    EXPECT_FALSE(server.IsRunning());
    EXPECT_EQ(server.Port(), 0);
    // The first port no longer accepts connections after Stop.
    EXPECT_LT(Connect(first), 0);

    const int second = StartWebServer(server);
    ASSERT_NE(second, 0);
    EXPECT_TRUE(server.IsRunning());
    // The server is reached on the port of the second start.
    EXPECT_EQ(Curl({QString("http://localhost:%1/page.html").arg(second)}).output, PageBody);
}
