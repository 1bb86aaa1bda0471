// Requests per second and 99th-percentile latency of the program's local server, serving an open
// newsletter's page and a 30 KB picture of it through the program's own page service, against
// nginx serving the same bytes as files, in the same run. nginx is started here on a free port
// of 127.0.0.1 with its configuration in a temporary folder; the load comes from wrk, a process
// of its own for both servers alike. Each case (address, number of connections, with or
// without keep-alive) alternates rounds of the two servers; medians of the rounds count.
#include "app/KVContext.h"
#include "app/KVWebServer.h"
#include "bench/support/AlternatingRatio.h"
#include "bench/support/Smoke.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbResource.h"
#include "platform/net/LocalServer.h"
#include "support/FreeLoopbackPort.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
// Each wrk round lasts this many seconds. The value feeds wrk's --duration, the 31-second wait for
// wrk to finish, and the manual iteration time.
constexpr int RoundSeconds = 1;
// Measured rounds per server in each case, after one warm-up round each. A smoke run makes it 1.
constexpr int RoundsPerServer = 9;
const QString PageName = QStringLiteral("spring.kvnl");
const QString PicturePath = QStringLiteral("img/garden.jpg");

// Builds six article rows. QString::arg fills every %1 with the row number before %2 gets the
// picture path, so row 3 reads "item=3", "Item 3" and "Our pick number 3", and each row's img
// points at the picture resource.
QString FixtureLayout()
{
    QString articles;
    for (int i = 1; i <= 6; ++i)
    {
        articles +=
            QStringLiteral(
                "<tr><td valign=\"top\" width=\"270\" style=\"padding:0 30px 20px 30px\">"
                "<a href=\"http://example.org/shop?item=%1&amp;src=news\"><img src=\"%2\" alt=\"Item %1\" "
                "width=\"240\" /></a></td><td valign=\"top\" style=\"padding:0 30px 20px 0\">"
                "<h2 class=\"Headline\">Our pick number %1</h2><p style=\"font-size:14px; "
                "line-height:20px\">Bulbs and perennials are in; orders over 50 ship free and arrive "
                "within a week. Plant before the first frost and water well &ndash; the roots need "
                "the autumn to settle.</p><ul><li>Pruning roses &mdash; 14 Oct</li><li>Composting "
                "workshop &#8211; 21 Oct</li></ul></td></tr>\r\n")
                .arg(i)
                .arg(PicturePath);
    }
    return QStringLiteral(
               "<html><head><title>Spring News</title><style type=\"text/css\">"
               "body { margin:0; padding:0; background-color:#EFEBE0; } .Headline, h1 { "
               "font-family:Georgia, serif; color:#3A5A40; } td.footer { font-size:11px; }"
               "</style></head><body><table cellspacing=\"0\" cellpadding=\"0\" width=\"600\" "
               "align=\"center\" style=\"background-color:#FFFFFF\"><tr><td colspan=\"2\" "
               "style=\"padding:20px 30px\"><h1>Spring News</h1><p>Dear member,</p></td></tr>\r\n") +
           articles +
           QStringLiteral("<tr><td class=\"footer\" colspan=\"2\">&copy; 2026 Greenfield Garden Club"
                          "</td></tr></table></body></html>");
}

// 30 * 1024 = 30720 pseudo-random bytes from a fixed seed, so every call returns the same bytes.
// main relies on this when it compares the served picture with a fresh call.
QByteArray PictureBytes()
{
    QByteArray bytes(30 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(2007);
    for (char& byte : bytes)
        byte = static_cast<char>(generator.generate() & 0xFF);
    return bytes;
}

std::unique_ptr<ndb::CNdbNewsletter> FixtureNewsletter()
{
    auto newsletter = std::make_unique<ndb::CNdbNewsletter>(QStringLiteral("Spring News"));
    newsletter->EnsureDefaultStyles();
    newsletter->SetField(ndb::NewsletterFileName, ndb::CNdbFieldValue(PageName));
    newsletter->Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(FixtureLayout()));
    auto picture = std::make_unique<ndb::CNdbResource>();
    picture->SetField(ndb::ResourcePath, ndb::CNdbFieldValue(PicturePath));
    // section(u'/', -1) keeps the last part of the path, so "img/garden.jpg" gives "garden.jpg".
    picture->SetField(ndb::ResourceFileName, ndb::CNdbFieldValue(PicturePath.section(u'/', -1)));
    picture->SetField(ndb::ResourceMimeType, ndb::CNdbFieldValue(QStringLiteral("image/jpeg")));
    picture->SetPayload(PictureBytes());
    newsletter->Layout().AddResource(std::move(picture));
    return newsletter;
}

// name prefixes the case name, path is the request path for both servers, and body holds the bytes
// the program's server sent, which are written to nginx's folder.
struct Served
{
    const char* name;
    QByteArray path;
    QByteArray body;
};

// Filled in main before any case is registered, then read by Fetch, RunRound, StartNginx and
// RegisterCases.
struct Setup
{
    int kelvoraPort{0};
    int nginxPort{0};
    std::vector<Served> served;
};
Setup setup;

struct Response
{
    int status{0};
    QByteArray body;
};

// One GET on a connection of its own, read until the server closes it.
bool Fetch(int port, const QByteArray& path, Response& response)
{
    const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The Host line always carries the program server's port and key, even when fetching from
    // nginx. Both servers therefore get the same request bytes. Connection: close makes the server
    // end the stream, so recv returns 0 and the read loop ends.
    const QByteArray request =
        "GET " + path + " HTTP/1.1\r\nHost: localhost:" + QByteArray::number(setup.kelvoraPort) + "\r\n" +
        LocalServer::KeyHeader() + ": " + LocalServer::Key() + "\r\nConnection: close\r\n\r\n";
    QByteArray received;
    if (connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        send(handle, request.constData(), request.size(), MSG_NOSIGNAL) == request.size())
    {
        char chunk[64 * 1024];
        for (ssize_t count; (count = recv(handle, chunk, sizeof(chunk), 0)) > 0;)
            received.append(chunk, count);
    }
    close(handle);
    // A refused connection leaves received empty and fails the startsWith test. For "HTTP/1.1 200
    // OK", mid(9, 3) is "200", and the body starts four bytes past the blank line that ends the
    // head.
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (!received.startsWith("HTTP/1.1 ") || headEnd < 0)
        return false;
    response.status = received.mid(9, 3).toInt();
    response.body = received.mid(headEnd + 4);
    return true;
}

// Linux shares the processor between sessions first and between the threads of a session
// after that. Run in this program's session, the load generator would get less of it the more
// threads the server under test has, and nginx would share with the program's idle threads; each
// party in a session of its own competes as a whole, the same for both servers.
void RunInSessionOfItsOwn(QProcess& process)
{
    // The modifier runs in the child between fork and exec, so setsid makes wrk or nginx the
    // leader of a new session before it starts.
    process.setChildProcessModifier([] { setsid(); });
}

struct Round
{
    double requestsPerSecond{0};
    double p99Milliseconds{0};
    // An empty problem marks the round as usable.
    QString problem;
};

// wrk prints durations as "640.00us", "1.70ms" or "2.01s".
double Milliseconds(const QString& text)
{
    // "640.00us" gives 0.64, "1.70ms" gives 1.7, "2.01s" gives 2010, and the minutes unit
    // multiplies by 60000. Text that does not match gives -1, which RunRound's check for figures
    // of zero or less then reports.
    static const QRegularExpression duration(QStringLiteral("^([0-9.]+)(us|ms|s|m)$"));
    const QRegularExpressionMatch match = duration.match(text);
    if (!match.hasMatch())
        return -1;
    const double value = match.captured(1).toDouble();
    const QString unit = match.captured(2);
    return unit == "us" ? value / 1000 : unit == "ms" ? value : unit == "s" ? value * 1000 : value * 60000;
}

// One round of wrk against the port: every connection sends its next request as soon as the
// response is in.
Round RunRound(int port, const QByteArray& path, int connections, bool keepAlive)
{
    QProcess wrk;
    RunInSessionOfItsOwn(wrk);
    // The thread count is capped at 8, so both 8 and 32 connections use 8 threads. --latency makes
    // wrk print the percentile table that holds the "99%" line, and the URL's port selects which
    // server is hit.
    wrk.start("wrk", {"--threads", QString::number(std::min(connections, 8)), "--connections",
                      QString::number(connections), "--duration", QString::number(RoundSeconds) + "s",
                      "--latency", "--header", QString("Host: localhost:%1").arg(setup.kelvoraPort),
                      "--header", QString::fromLatin1(LocalServer::KeyHeader() + ": " + LocalServer::Key()),
                      "--header", keepAlive ? "Connection: keep-alive" : "Connection: close",
                      QString("http://127.0.0.1:%1%2").arg(port).arg(QString::fromLatin1(path))});
    Round round;
    // The wait covers the round plus 30 s. A timeout or a nonzero exit ends the round with wrk's
    // error output as the problem.
    if (!wrk.waitForFinished((RoundSeconds + 30) * 1000) || wrk.exitCode() != 0)
    {
        round.problem = "wrk failed: " + QString::fromLocal8Bit(wrk.readAllStandardError());
        return round;
    }
    for (const QString& line : QString::fromLocal8Bit(wrk.readAllStandardOutput()).split(u'\n'))
    {
        // simplified collapses wrk's padding, so "    99%    1.70ms" splits into exactly two
        // fields. A later error line replaces an earlier problem text.
        const QStringList fields = line.simplified().split(u' ');
        if (fields.size() == 2 && fields.at(0) == "99%")
            round.p99Milliseconds = Milliseconds(fields.at(1));
        else if (fields.size() == 2 && fields.at(0) == "Requests/sec:")
            round.requestsPerSecond = fields.at(1).toDouble();
        else if (line.contains("Socket errors") || line.contains("Non-2xx"))
            round.problem = line.simplified();
    }
    // Missing figures override any problem found in the output, so this message wins whenever
    // either figure is absent or unparsed.
    if (round.requestsPerSecond <= 0 || round.p99Milliseconds <= 0)
        round.problem = "wrk printed no figures";
    return round;
}

// The rounds of one case. A round of each server makes a pair: the two ran one after the other
// under much the same load from the rest of the machine, so their ratio is the fairest reading.
struct Pairs
{
    // Rounds are appended in pairs even when nginx went first, so index i of the two vectors is
    // always one pair.
    std::vector<Round> kelvora;
    std::vector<Round> nginx;

    // Returns the first problem, the program's rounds before nginx's. An empty string means every
    // round gave figures.
    QString Problem() const
    {
        for (const auto* rounds : {&kelvora, &nginx})
        {
            for (const Round& round : *rounds)
            {
                if (!round.problem.isEmpty())
                    return round.problem;
            }
        }
        return {};
    }
    template <typename Figure> double MedianOf(const std::vector<Round>& rounds, Figure figure) const
    {
        std::vector<double> values;
        for (const Round& round : rounds)
            values.push_back(figure(round));
        return Bench::Median(values);
    }
    // Pairs rounds up to the shorter vector and divides the program's figure by nginx's. For
    // example, 45000 against 50000 requests/s gives 0.9, and a p99 of 3.0 ms against 1.5 ms gives
    // 2.0.
    template <typename Figure> double MedianRatio(Figure figure) const
    {
        std::vector<double> ratios;
        for (size_t i = 0; i < kelvora.size() && i < nginx.size(); ++i)
            ratios.push_back(figure(kelvora[i]) / figure(nginx[i]));
        return Bench::Median(ratios);
    }
};

struct Outcome
{
    std::string name;
    double kelvoraRate;
    double nginxRate;
    double rateRatio;
    double kelvoraP99;
    double nginxP99;
    double p99Ratio;
};
std::vector<Outcome> outcomes;

void CompareServers(benchmark::State& state, const std::string& name, const Served& served, int connections,
                    bool keepAlive)
{
    // RegisterCases sets Iterations(1), so the loop body runs once and holds every round of the
    // case.
    const int roundCount = Bench::Rounds(RoundsPerServer);
    Pairs pairs;
    for (auto _ : state)
    {
        // A round of each first: connections and caches warm up unmeasured.
        RunRound(setup.kelvoraPort, served.path, connections, keepAlive);
        RunRound(setup.nginxPort, served.path, connections, keepAlive);
        for (int round = 0; round < roundCount; ++round)
        {
            // Whichever server goes first alternates, so that neither always meets a machine the
            // other has just left busy.
            if (round % 2 == 0)
            {
                pairs.kelvora.push_back(RunRound(setup.kelvoraPort, served.path, connections, keepAlive));
                pairs.nginx.push_back(RunRound(setup.nginxPort, served.path, connections, keepAlive));
            }
            else
            {
                pairs.nginx.push_back(RunRound(setup.nginxPort, served.path, connections, keepAlive));
                pairs.kelvora.push_back(RunRound(setup.kelvoraPort, served.path, connections, keepAlive));
            }
        }
        // Reports only the measured load time, 2 × 9 × 1 = 18 s, leaving out the warm-up rounds
        // and wrk's start-up.
        state.SetIterationTime(2.0 * roundCount * RoundSeconds);
    }
    // The figures are still computed and stored after a failure, so the summary lists the case
    // either way.
    if (const QString problem = pairs.Problem(); !problem.isEmpty())
        Bench::FailMeasurement(state, problem.toStdString());
    const auto rate = [](const Round& round) { return round.requestsPerSecond; };
    const auto p99 = [](const Round& round) { return round.p99Milliseconds; };
    const Outcome outcome{name,
                          pairs.MedianOf(pairs.kelvora, rate),
                          pairs.MedianOf(pairs.nginx, rate),
                          pairs.MedianRatio(rate),
                          pairs.MedianOf(pairs.kelvora, p99),
                          pairs.MedianOf(pairs.nginx, p99),
                          pairs.MedianRatio(p99)};
    state.counters["kelvora_rps"] = outcome.kelvoraRate;
    state.counters["nginx_rps"] = outcome.nginxRate;
    state.counters["rps_ratio"] = outcome.rateRatio;
    state.counters["kelvora_p99_ms"] = outcome.kelvoraP99;
    state.counters["nginx_p99_ms"] = outcome.nginxP99;
    state.counters["p99_ratio"] = outcome.p99Ratio;
    // Kept for PrintSummary, which runs after every benchmark has finished.
    outcomes.push_back(outcome);
}

// Two served items × {8, 32} connections × {keep-alive, close} gives eight cases, named like
// "page/connections:8/keep-alive". They are registered at run time because they depend on
// setup.served, which main fills first.
void RegisterCases()
{
    for (const Served& served : setup.served)
    {
        for (const int connections : {8, 32})
        {
            for (const bool keepAlive : {true, false})
            {
                const std::string name = std::string(served.name) +
                                         "/connections:" + std::to_string(connections) +
                                         (keepAlive ? "/keep-alive" : "/close");
                benchmark::RegisterBenchmark(name.c_str(), CompareServers, name, served, connections,
                                             keepAlive)
                    ->Iterations(1)
                    ->UseManualTime()
                    ->Unit(benchmark::kSecond);
            }
        }
    }
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only if the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// nginx as Debian configures it (a worker per core, sendfile), without an access log, every path
// inside the folder, connections kept for as many requests as a round makes.
bool StartNginx(QProcess& nginx, const QTemporaryDir& folder, int port)
{
    const QString root = folder.path();
    // html/img must exist before the picture is written to html/img/garden.jpg. The temp paths in
    // the config keep nginx from writing outside the temporary folder.
    QDir(root).mkpath("html/img");
    QDir(root).mkpath("temp");
    const QString config = QString("worker_processes auto;\n"
                                   "%1"
                                   "pid %2/nginx.pid;\n"
                                   "error_log %2/error.log;\n"
                                   "events { worker_connections 1024; }\n"
                                   "http {\n"
                                   "  access_log off;\n"
                                   "  sendfile on;\n"
                                   "  tcp_nopush on;\n"
                                   "  keepalive_requests 1000000;\n"
                                   "  types { text/html kvnl; image/jpeg jpg; }\n"
                                   "  client_body_temp_path %2/temp/body;\n"
                                   "  proxy_temp_path %2/temp/proxy;\n"
                                   "  fastcgi_temp_path %2/temp/fastcgi;\n"
                                   "  uwsgi_temp_path %2/temp/uwsgi;\n"
                                   "  scgi_temp_path %2/temp/scgi;\n"
                                   "  server {\n"
                                   "    listen 127.0.0.1:%3;\n"
                                   "    root %2/html;\n"
                                   "    add_header Cache-Control no-cache;\n"
                                   "  }\n"
                                   "}\n")
                               .arg(geteuid() == 0 ? "user root root;\n" : "")
                               .arg(root)
                               .arg(port);
    if (!WriteFile(root + "/nginx.conf", config.toUtf8()))
        return false;
    for (const Served& served : setup.served)
    {
        // The served path is appended to html, so "/spring.kvnl" becomes
        // <folder>/html/spring.kvnl.
        if (!WriteFile(root + "/html" + QString::fromLatin1(served.path), served.body))
            return false;
    }
    // nginx's output goes straight to this program's streams rather than into QProcess buffers
    // that nothing reads.
    nginx.setProcessChannelMode(QProcess::ForwardedChannels);
    RunInSessionOfItsOwn(nginx);
    // "daemon off;" keeps nginx in the foreground, so QProcess tracks it and terminate reaches it.
    // -p and -c point it at the temporary folder.
    nginx.start("nginx", {"-p", root, "-c", root + "/nginx.conf", "-g", "daemon off;"});
    if (!nginx.waitForStarted(10000))
        return false;
    // Waits up to 100 × 50 ms = 5 s for nginx to answer the first served path with 200.
    for (int i = 0; i < 100; ++i)
    {
        Response response;
        if (Fetch(port, setup.served.front().path, response) && response.status == 200)
            return true;
        usleep(50000);
    }
    return false;
}

void PrintSummary()
{
    std::printf("\n%-36s %12s %12s %7s %11s %11s %7s  %s\n", "case", "kelvora/s", "nginx/s", "ratio",
                "kelvora p99", "nginx p99", "ratio", "target (>= 0.9x rate, < 2x p99)");
    for (const Outcome& o : outcomes)
    {
        // A case is met when the rate ratio is at least 0.9 and the p99 ratio is below 2.0. For
        // example, 0.95 and 1.4 is met, while 0.88 and 1.2 is MISSED.
        std::printf("%-36s %12.0f %12.0f %7.2f %9.2fms %9.2fms %7.2f  %s\n", o.name.c_str(), o.kelvoraRate,
                    o.nginxRate, o.rateRatio, o.kelvoraP99, o.nginxP99, o.p99Ratio,
                    o.rateRatio >= 0.9 && o.p99Ratio < 2.0 ? "met" : "MISSED");
    }
    std::printf("figures are medians of %d rounds of %d s per server; ratios are medians of the ratios of "
                "rounds run one after the other\n",
                Bench::Rounds(RoundsPerServer), RoundSeconds);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // benchmark::Initialize removes its own flags from argv before anything else reads it.
    benchmark::Initialize(&argc, argv);

    // The load generator: QProcess::execute gives -2 when the program cannot be started.
    if (QProcess::execute("wrk", {"--version"}) == -2)
    {
        std::fprintf(stderr, "wrk is not installed\n");
        return 1;
    }

    CKVContext context;
    context.SetCurrentDocument(FixtureNewsletter());
    CKVWebServer server(&context);
    // A port of 0 means the server did not start. The picture check compares against a fresh
    // PictureBytes call, so the resource round-trips unchanged.
    setup.kelvoraPort = server.Start();
    Response page;
    Response picture;
    if (setup.kelvoraPort == 0 || !Fetch(setup.kelvoraPort, "/" + PageName.toLatin1(), page) ||
        page.status != 200 || !Fetch(setup.kelvoraPort, "/" + PicturePath.toLatin1(), picture) ||
        picture.status != 200 || picture.body != PictureBytes())
    {
        std::fprintf(stderr, "the local web server does not serve the newsletter\n");
        return 1;
    }
    // nginx gets exactly the bytes the page service sent.
    setup.served = {{"page", "/" + PageName.toLatin1(), page.body},
                    {"picture", "/" + PicturePath.toLatin1(), picture.body}};

    QTemporaryDir folder;
    QProcess nginx;
    setup.nginxPort = FreeLoopbackPort();
    if (!StartNginx(nginx, folder, setup.nginxPort))
    {
        std::fprintf(stderr, "nginx did not start\n");
        return 1;
    }
    // Each item must match byte for byte, so both servers are measured on identical bodies.
    for (const Served& served : setup.served)
    {
        Response fromNginx;
        if (!Fetch(setup.nginxPort, served.path, fromNginx) || fromNginx.body != served.body)
        {
            std::fprintf(stderr, "nginx does not serve the same bytes for %s\n", served.path.constData());
            return 1;
        }
    }
    std::printf("page %lld bytes, picture %lld bytes\n", static_cast<long long>(page.body.size()),
                static_cast<long long>(picture.body.size()));

    // Registration waits until both servers run and setup.served is filled, since every case uses
    // them.
    RegisterCases();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();

    // terminate sends SIGTERM. nginx is given 10 s to stop before the program's own server is
    // stopped.
    nginx.terminate();
    nginx.waitForFinished(10000);
    server.Stop();
    return Bench::ExitCode();
}
