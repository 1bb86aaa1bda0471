// The send engine measured where it costs.
//
// At its real pace (500 ms per take): messages per second and CPU time per message of a direct
// send with 100 workers through dnsmasq's MX records to two smtp-sinks, and of a relay send into
// smtp-sink; Postfix's smtp-source into the same sink shows what the sink takes. Each engine
// figure is also given as a share of its bound, two messages per second per worker.
//
// At full speed (no pause between takes): CPU per recipient of a send through the status window,
// 1k to 1M recipients, against a relay that refuses every connection, with the UI thread's share
// (the job stops at the relay's third refusal, so this is what queueing, journalling and stopping
// the recipients cost); the progress read at those queue sizes; CPU of building one recipient's
// message against a raw write of its bytes; CPU per delivered message of the engine with the
// status window against smtp-source sending the same message into the same sink through a relay
// (300, 3,000 and 30,000 messages, into a sink that keeps nothing, the sink on one of the bench's
// cores and both senders on the other) and directly (10 and 50 workers against as many sessions of
// smtp-source). Compared sides alternate, each round starting with the other, and the median of
// the rounds' ratios is reported. Messages per second of a whole send through the status window,
// with its journal on disk before each final dot, relayed and direct, at the real pace and at
// full speed.
//
// A bench that cannot measure says why on stderr and the program exits with 1.

#include "bench/DrainedConnection.h"
#include "bench/support/AlternatingRatio.h"
#include "bench/support/EventLoop.h"
#include "bench/support/Smoke.h"
#include "mail/MailSocket.h"
#include "mail/RecipientMerge.h"
#include "mail/SendTestSupport.h"
#include "mail/SmtpDataOutput.h"
#include "mailui/DlgSendStatus.h"
#include "mailui/SendDialogSupport.h"
#include "ndb/NdbSendJournal.h"
#include "ndb/NdbSendRecord.h"
#include "peers/DnsmasqServer.h"
#include "peers/SmtpSinkServer.h"
#include "platform/net/DnsQuery.h"
#include "res/dialogs/SendStatus.h"
#include "support/FreeLoopbackPort.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

namespace
{
bool s_failed = false;

void Fail(benchmark::State& state, const std::string& why)
{
    s_failed = true;
    std::fprintf(stderr, "bench_send: %s\n", why.c_str());
    state.SkipWithError(why.c_str());
}

double Seconds(const timeval& time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double ThreadCpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// Sets every worker's pause between takes for the life of the object.
class TakePause
{
public:
    explicit TakePause(int milliseconds) { CKVSmtpServer::SetTakePauseForTesting(milliseconds); }
    ~TakePause() { CKVSmtpServer::SetTakePauseForTesting(500); }
};

struct Peers
{
    int port{FreeLoopbackPort()};
    SmtpSinkServer alpha{QStringLiteral("127.0.0.2"), port};
    SmtpSinkServer beta{QStringLiteral("127.0.0.3"), port};
    DnsmasqServer dns{{"local=/test/", "mx-host=alpha.test,mx.alpha.test,10",
                       "host-record=mx.alpha.test,127.0.0.2", "mx-host=beta.test,mx.beta.test,10",
                       "host-record=mx.beta.test,127.0.0.3"}};
};

Peers& SharedPeers()
{
    static Peers peers;
    return peers;
}

void Report(benchmark::State& state, int messages, double seconds, double cpuSeconds, int workers)
{
    state.SetIterationTime(seconds);
    state.counters["msgs_per_s"] = messages / seconds;
    state.counters["cpu_ms_per_msg"] = 1000 * cpuSeconds / messages;
    if (workers > 0)
        state.counters["share_of_bound"] = messages / seconds / (2.0 * workers);
}

void RunSend(benchmark::State& state, ndb::CNdbNewsletter& newsletter, int workers)
{
    const auto users = SendTest::AllUsers(newsletter);
    for (auto _ : state)
    {
        const auto engine = std::make_shared<CKVSmtpServer>();
        QElapsedTimer timer;
        timer.start();
        const std::clock_t cpu = std::clock();
        if (!SendTest::SendAndWait(*engine, newsletter, users))
            Fail(state, "the send did not end");
        Report(state, int(users.size()), timer.elapsed() / 1000.0,
               double(std::clock() - cpu) / CLOCKS_PER_SEC, workers);
    }
}

void DirectSend100Workers(benchmark::State& state)
{
    Peers& peers = SharedPeers();
    DnsQuery::SetNameServerForTesting(QStringLiteral("127.0.0.1"), peers.dns.Port(), 2, 2);
    CKVSmtpServer::SetDirectDeliveryPortForTesting(peers.port);
    auto newsletter =
        SendTest::MakeNewsletter(1000, {QStringLiteral("alpha.test"), QStringLiteral("beta.test")});
    newsletter->Sender().SetField(ndb::SenderThreads, ndb::CNdbFieldValue(ndb::NdbValueInt, 100));
    RunSend(state, *newsletter, 100);
}

void RelaySend(benchmark::State& state)
{
    SmtpSinkServer sink;
    auto newsletter = SendTest::MakeNewsletter(10, {QStringLiteral("one.test")});
    SendTest::UseRelay(*newsletter, sink.Port());
    RunSend(state, *newsletter, 1);
}

void SmtpSourceIntoTheSink(benchmark::State& state)
{
    Peers& peers = SharedPeers();
    constexpr int Messages = 1000;
    for (auto _ : state)
    {
        QElapsedTimer timer;
        timer.start();
        const int exitCode = QProcess::execute(
            QStringLiteral("/usr/sbin/smtp-source"),
            {QStringLiteral("-s"), QStringLiteral("100"), QStringLiteral("-m"), QString::number(Messages),
             QStringLiteral("-l"), QStringLiteral("4000"), QStringLiteral("127.0.0.2:%1").arg(peers.port)});
        if (exitCode != 0)
            Fail(state, "smtp-source failed");
        Report(state, Messages, timer.elapsed() / 1000.0, 0, 0);
    }
}

// A newsletter of so many recipients relayed to the port, saved beside its journal in the folder.
// Each round sends the same issue afresh: its journal and this computer's record of its sends go,
// or the next round would leave out everyone the last one mailed.
void ForgetSends(const ndb::CNdbNewsletter& newsletter)
{
    QFile::remove(ndb::CNdbSendJournal::PathFor(newsletter.GetString(ndb::NewsletterPath)));
    QFile::remove(ndb::CNdbSendRecord::PathFor(newsletter.GetString(ndb::NewsletterId)));
}

std::unique_ptr<ndb::CNdbNewsletter> RelayedNewsletter(int recipients, int port, const QTemporaryDir& folder)
{
    auto newsletter = SendTest::MakeNewsletter(recipients, {QStringLiteral("one.test")});
    SendTest::UseRelay(*newsletter, port);
    newsletter->Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(QStringLiteral("<p>Hello</p>")));
    newsletter->SetField(ndb::NewsletterPath,
                         ndb::CNdbFieldValue(folder.filePath(QStringLiteral("Spring news.kvnl"))));
    return newsletter;
}

// One whole send through the status window, measured from its start to "Finished", or to the
// window's close when the job stopped (the message box that says why is answered at once).
struct WindowSend
{
    bool finished{false};
    bool stopped{false};
    int deferred{0};
    int sent{0};
    double wallSeconds{0};
    double processCpuSeconds{0};
    double uiCpuSeconds{0};
};

WindowSend MeasureSendThroughTheWindow(ndb::CNdbNewsletter& newsletter, int seconds)
{
    CTestContext context;
    context.newsletter = &newsletter;
    WindowSend send;
    CDlgSendStatus dialog(&context, nullptr, false);
    QElapsedTimer timer;
    const double cpu = ProcessCpuSeconds();
    const double ui = ThreadCpuSeconds();
    timer.start();
    if (!dialog.Create(IDD_SEND_STATUS))
        return send;
    // Shown as the program shows it: a job that stops hides it.
    dialog.ShowWindow(SW_SHOW);
    Bench::RunEventsUntil(
        [&]
        {
            send.finished = dialog.GetCurrentLine() == QLatin1String("Finished...");
            send.stopped = !send.finished && !dialog.IsWindowVisible();
            return send.finished || send.stopped;
        },
        seconds * 1000);
    send.wallSeconds = timer.nsecsElapsed() / 1e9;
    send.processCpuSeconds = ProcessCpuSeconds() - cpu;
    send.uiCpuSeconds = ThreadCpuSeconds() - ui;
    send.deferred = dialog.GetDeferredCount();
    send.sent = dialog.GetSentCount();
    if (send.finished)
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    return send;
}

// Messages per second of a whole send through the status window, which keeps the send's journal
// beside the newsletter: relayed (one worker into a sink that keeps nothing) or direct (50
// workers through dnsmasq's MX records to two smtp-sinks), at the real pace of 500 ms per take and
// at full speed.
void SendRateThroughTheWindow(benchmark::State& state)
{
    const bool direct = state.range(0) != 0;
    const TakePause pause(int(state.range(1)));
    const int messages = int(state.range(2));
    const QTemporaryDir folder;
    const SmtpSinkServer relay(SmtpSinkServer::Keeps::Nothing);
    std::unique_ptr<ndb::CNdbNewsletter> newsletter = RelayedNewsletter(messages, relay.Port(), folder);
    if (direct)
    {
        Peers& peers = SharedPeers();
        DnsQuery::SetNameServerForTesting(QStringLiteral("127.0.0.1"), peers.dns.Port(), 2, 2);
        CKVSmtpServer::SetDirectDeliveryPortForTesting(peers.port);
        newsletter =
            SendTest::MakeNewsletter(messages, {QStringLiteral("alpha.test"), QStringLiteral("beta.test")});
        newsletter->Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(QStringLiteral("<p>Hello</p>")));
        newsletter->Sender().SetField(ndb::SenderThreads, ndb::CNdbFieldValue(ndb::NdbValueInt, 50));
        newsletter->SetField(ndb::NewsletterPath,
                             ndb::CNdbFieldValue(folder.filePath(QStringLiteral("Direct news.kvnl"))));
    }
    for (auto _ : state)
    {
        const WindowSend send = MeasureSendThroughTheWindow(*newsletter, 3600);
        ForgetSends(*newsletter);
        if (!send.finished || send.sent != messages)
            return Fail(state, "the send did not deliver every message");
        state.SetIterationTime(send.wallSeconds);
        state.counters["msgs_per_s"] = messages / send.wallSeconds;
    }
}

// The designed pace of a direct send: 100 workers, two recipients a second each.
constexpr double DesignedRecipientsPerSecond = 200;

void RefusedRelayThroughTheWindow(benchmark::State& state)
{
    const int recipients = int(state.range(0));
    const TakePause pause(0);
    const QTemporaryDir folder;
    const int closedPort = FreeLoopbackPort();
    for (auto _ : state)
    {
        auto newsletter = RelayedNewsletter(recipients, closedPort, folder);
        const WindowSend send = MeasureSendThroughTheWindow(*newsletter, 3600);
        if (!send.stopped || send.sent != 0)
            return Fail(state, "the send did not stop at the refusing relay");
        state.SetIterationTime(send.wallSeconds);
        const double uiPerRecipient = send.uiCpuSeconds / recipients;
        state.counters["cpu_us_per_recipient"] = 1e6 * send.processCpuSeconds / recipients;
        state.counters["ui_us_per_recipient"] = 1e6 * uiPerRecipient;
        state.counters["ui_share_of_a_core"] = send.uiCpuSeconds / send.wallSeconds;
        state.counters["ui_share_at_designed_pace"] = uiPerRecipient * DesignedRecipientsPerSecond;
        ForgetSends(*newsletter);
    }
}

// The progress read while a job of so many recipients is queued, its one worker between takes.
void ProgressRead(benchmark::State& state)
{
    const int recipients = int(state.range(0));
    const TakePause pause(1000);
    const QTemporaryDir folder;
    auto newsletter = RelayedNewsletter(recipients, FreeLoopbackPort(), folder);
    const auto engine = std::make_shared<CKVSmtpServer>();
    if (!engine->Start(SendTest::MakeMessage(), newsletter.get(), QString(), nullptr,
                       SendTest::AllUsers(*newsletter), SendTest::FieldCodes))
        return Fail(state, "the send did not start");
    int total = 0;
    for (auto _ : state)
    {
        total = engine->GetProgress().total;
        benchmark::DoNotOptimize(total);
    }
    if (total != recipients)
        Fail(state, "the queue does not hold every recipient");
    engine->Stop(10);
}

QString RepeatedTo(const QString& line, qsizetype size)
{
    QString text;
    while (text.size() < size)
        text += line;
    return text;
}

// What a send job shares: a 40 KB HTML body with the merge tokens, 20 KB of plain text and
// three 60 KB pictures.
struct SharedMessage
{
    SharedMessage()
    {
        const QString line = QString::fromUtf8("Liebe Leserin, lieber Leser – die Grüße des Frühlings kommen "
                                               "mit 20 % Rabatt auf alles (bis 31.03.)!\r\n");
        source.newsletterId = SendTest::NewsletterId;
        source.subject = QStringLiteral("Spring news");
        source.plainTextBody = RepeatedTo(line, 20 * 1024);
        source.htmlTemplate = SendTest::Template + RepeatedTo(QStringLiteral("<p>") + line, 40 * 1024) +
                              QStringLiteral("<img src=\"cid:a\"><img src=\"cid:b\"><img src=\"cid:c\">");
        source.fieldCodes = SendTest::FieldCodes;
        source.unsubscribeAddress = QStringLiteral("http://site.test/admin/u.php");
        QByteArray picture(60 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < picture.size(); ++i)
            picture[i] = char(i * 7919 % 251);
        for (const char* id : {"a", "b", "c"})
            mail.AddAttachment(QStringLiteral("%1.png").arg(QLatin1String(id)), picture,
                               QStringLiteral("image/png"), QLatin1String(id));
        mail.m_ehloDomain = QStringLiteral("sender.test");
        newsletter = SendTest::MakeNewsletter(100, {QStringLiteral("one.test")});
    }

    MergeSource source;
    CVexaMail mail{QString(), QString(), 25, QString(), QString()};
    std::unique_ptr<ndb::CNdbNewsletter> newsletter;
};

// One recipient's copy as a worker makes it, written as it goes out after DATA.
void WriteCopy(CVexaMail& mail, const CRecipientMerge& merge, const MergeSource& source,
               const ndb::CNdbUser& recipient, CMailOutput& output)
{
    mail.MessageId =
        CRecipientMerge::TrackingId(source.newsletterId, recipient.GetString(ndb::UserId), mail.m_ehloDomain);
    merge.AppendEncodedBody(mail.EncodedHtmlBodyToFill(), recipient);
    mail.SetPlainTextBody(source.plainTextBody);
    const QString seed = CVexaMail::MakeBoundarySeed();
    mail.WriteMessage(output,
                      mail.BuildTopPart(QStringLiteral("news@sender.test"), QStringLiteral("News"),
                                        recipient.GetString(ndb::UserEmail), source.subject, 0, seed),
                      seed);
}

void MessageBuiltAgainstARawWrite(benchmark::State& state)
{
    const int roundCount = Bench::Rounds(31);
    constexpr int CopiesPerRound = 40;
    const SharedMessage shared;
    const CRecipientMerge merge(shared.source);
    const auto users = SendTest::AllUsers(*shared.newsletter);
    CVexaMail mail(shared.mail);
    CMailBytesOutput captured;
    WriteCopy(mail, merge, shared.source, *users.front(), captured);
    const QByteArray bytes = captured.Bytes();
    DrainedConnection connection;
    for (auto _ : state)
    {
        Bench::CAlternatingRatio rounds;
        for (int round = 0; round < roundCount; ++round)
        {
            double built = 0;
            double raw = 0;
            rounds.RunRound(
                [&]
                {
                    const double start = ThreadCpuSeconds();
                    for (int copy = 0; copy < CopiesPerRound; ++copy)
                    {
                        CSmtpDataOutput output(connection.writer);
                        WriteCopy(mail, merge, shared.source, *users[size_t(copy) % users.size()], output);
                        output.Flush();
                    }
                    built = ThreadCpuSeconds() - start;
                },
                [&]
                {
                    const double start = ThreadCpuSeconds();
                    for (int copy = 0; copy < CopiesPerRound; ++copy)
                        connection.writer.SendBytes(bytes, 10);
                    raw = ThreadCpuSeconds() - start;
                });
            if (raw <= 0)
                return Fail(state, "the raw writes took no measurable time");
            rounds.Add(built, raw);
        }
        state.SetIterationTime(rounds.MedianSide() + rounds.MedianFloor());
        state.counters["built_us_per_msg"] = 1e6 * rounds.MedianSide() / CopiesPerRound;
        state.counters["raw_us_per_msg"] = 1e6 * rounds.MedianFloor() / CopiesPerRound;
        state.counters["ratio_median"] = rounds.MedianRatio();
        state.counters["msg_bytes"] = double(bytes.size());
    }
}

// Runs smtp-source with the arguments; its CPU seconds, or a negative number when it failed.
double SmtpSourceCpuSeconds(const QStringList& arguments)
{
    std::vector<QByteArray> storage{"/usr/sbin/smtp-source"};
    for (const QString& argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// Writes the first message the sink kept to the file as smtp-source reads it: bare line feeds.
bool KeepFirstMessage(const StoringSmtpServer& sink, const QString& path)
{
    QFile file(path);
    const QByteArrayList received = sink.Messages();
    if (received.isEmpty() || !file.open(QIODevice::WriteOnly))
        return false;
    file.write(QByteArray(received.front()).replace("\r\n", "\n"));
    return true;
}

// smtp-source's arguments for so many messages of the file over so many sessions at once.
QStringList SmtpSourceArguments(int sessions, int messages, const QString& messageFile,
                                const QString& recipient, const QString& server)
{
    return {QStringLiteral("-s"),
            QString::number(sessions),
            QStringLiteral("-m"),
            QString::number(messages),
            QStringLiteral("-F"),
            messageFile,
            QStringLiteral("-f"),
            QStringLiteral("news@sender.test"),
            QStringLiteral("-t"),
            recipient,
            server};
}

void ReportRatio(benchmark::State& state, const Bench::CAlternatingRatio& rounds, int messages,
                 const std::string& sideName)
{
    state.SetIterationTime(rounds.MedianSide() + rounds.MedianFloor());
    state.counters[sideName + "_us_per_msg"] = 1e6 * rounds.MedianSide() / messages;
    state.counters["smtp_source_us_per_msg"] = 1e6 * rounds.MedianFloor() / messages;
    state.counters["ratio_median"] = rounds.MedianRatio();
    state.counters["rounds"] = double(rounds.RoundCount());
}

// Rounds of the engine's send (its CPU seconds, negative when it did not deliver every message)
// against smtp-source run with the arguments.
void CompareWithSmtpSource(benchmark::State& state, int messages, const std::function<double()>& engineSend,
                           const QStringList& sourceArguments)
{
    const int roundCount = Bench::Rounds(5);
    for (auto _ : state)
    {
        Bench::CAlternatingRatio rounds;
        for (int round = 0; round < roundCount; ++round)
        {
            double engine = 0;
            double source = 0;
            rounds.RunRound([&] { engine = engineSend(); },
                            [&] { source = SmtpSourceCpuSeconds(sourceArguments); });
            if (engine < 0)
                return Fail(state, "the engine did not deliver every message");
            if (source <= 0)
                return Fail(state, "smtp-source failed or took no measurable time");
            rounds.Add(engine, source);
        }
        ReportRatio(state, rounds, messages, "engine");
    }
}

// Splits the cores the bench may use between the sink and the side that sends: the sink on the
// last, the calling thread, and so every thread and process it starts from then on, on the first.
// On this kind of virtual machine a process whose threads have run on two cores pays for every
// unmapping with an interrupt to the other core, at a price that swings with the host's load:
// smtp-source frees a buffer per session and took 0.5 s or 9 s of CPU for the same 3,000
// messages as it happened to move between two cores or not. Both sides sit on the one core.
class CoreSplit
{
public:
    CoreSplit()
    {
        sched_getaffinity(0, sizeof(m_allowed), &m_allowed);
        for (int core = 0; core < CPU_SETSIZE; ++core)
            if (CPU_ISSET(core, &m_allowed))
            {
                m_first = m_first < 0 ? core : m_first;
                m_last = core;
            }
    }
    ~CoreSplit() { sched_setaffinity(0, sizeof(m_allowed), &m_allowed); }
    CoreSplit(const CoreSplit&) = delete;
    CoreSplit& operator=(const CoreSplit&) = delete;

    void MoveToSinkCore() const { MoveTo(m_last); }
    void MoveToSenderCore() const { MoveTo(m_first); }

private:
    static void MoveTo(int core)
    {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        sched_setaffinity(0, sizeof(one), &one);
    }

    cpu_set_t m_allowed{};
    int m_first{-1};
    int m_last{-1};
};

void EngineThroughTheWindowAgainstSmtpSource(benchmark::State& state)
{
    const int messages = int(state.range(0));
    if (access("/usr/sbin/smtp-source", X_OK) != 0)
        return Fail(state, "Postfix's smtp-source is not installed (package postfix)");
    const TakePause pause(0);
    const QTemporaryDir folder;
    const QString message = folder.filePath(QStringLiteral("message.eml"));
    // The message smtp-source sends is the one the engine sent, so a first send, into a sink
    // that keeps it, comes before the rounds.
    {
        const SmtpSinkServer keeping;
        auto newsletter = RelayedNewsletter(1, keeping.Port(), folder);
        const WindowSend send = MeasureSendThroughTheWindow(*newsletter, 600);
        ForgetSends(*newsletter);
        if (!send.finished || send.sent != 1 || !KeepFirstMessage(keeping, message))
            return Fail(state, "the engine's first message did not reach the sink");
    }
    // Both sides send into one sink that keeps nothing, so neither pays for a folder that grows.
    const CoreSplit cores;
    cores.MoveToSinkCore();
    const SmtpSinkServer sink(SmtpSinkServer::Keeps::Nothing);
    cores.MoveToSenderCore();
    if (!sink.IsRunning())
        return Fail(state, "smtp-sink did not start");
    CompareWithSmtpSource(
        state, messages,
        [&]
        {
            auto newsletter = RelayedNewsletter(messages, sink.Port(), folder);
            const WindowSend send = MeasureSendThroughTheWindow(*newsletter, 3600);
            ForgetSends(*newsletter);
            return send.finished && send.sent == messages ? send.processCpuSeconds : -1.0;
        },
        SmtpSourceArguments(1, messages, message, QStringLiteral("r0000@one.test"),
                            QStringLiteral("127.0.0.1:%1").arg(sink.Port())));
}

// CPU per message of a direct send with so many workers and no pause between takes, through
// dnsmasq's MX record to smtp-sink, against smtp-source with as many sessions at once sending
// the same message into the same sink.
void DirectSendAgainstSmtpSource(benchmark::State& state)
{
    constexpr int Messages = 1000;
    const int workers = int(state.range(0));
    if (access("/usr/sbin/smtp-source", X_OK) != 0)
        return Fail(state, "Postfix's smtp-source is not installed (package postfix)");
    Peers& peers = SharedPeers();
    DnsQuery::SetNameServerForTesting(QStringLiteral("127.0.0.1"), peers.dns.Port(), 2, 2);
    CKVSmtpServer::SetDirectDeliveryPortForTesting(peers.port);
    const TakePause pause(0);
    const QTemporaryDir folder;
    const QString message = folder.filePath(QStringLiteral("message.eml"));
    const auto send = [&](int recipients)
    {
        auto newsletter = SendTest::MakeNewsletter(recipients, {QStringLiteral("alpha.test")});
        newsletter->Sender().SetField(ndb::SenderThreads, ndb::CNdbFieldValue(ndb::NdbValueInt, workers));
        const auto engine = std::make_shared<CKVSmtpServer>();
        const auto users = SendTest::AllUsers(*newsletter);
        const double cpu = ProcessCpuSeconds();
        const bool ended = SendTest::SendAndWait(*engine, *newsletter, users);
        const auto outcomes = engine->GetOutcomes();
        const bool delivered = ended && std::all_of(outcomes.begin(), outcomes.end(),
                                                    [](const CKVSmtpServer::Outcome& outcome)
                                                    { return outcome.status == SendQueueEntry::Sent; });
        return delivered ? ProcessCpuSeconds() - cpu : -1.0;
    };
    // The first send also looks the MX record up, which the engine keeps for the rest.
    if (send(1) < 0 || !KeepFirstMessage(peers.alpha, message))
        return Fail(state, "the engine's first message did not reach the sink");
    CompareWithSmtpSource(
        state, Messages, [&] { return send(Messages); },
        SmtpSourceArguments(workers, Messages, message, QStringLiteral("r0000@alpha.test"),
                            QStringLiteral("127.0.0.2:%1").arg(peers.port)));
}
} // namespace

BENCHMARK(DirectSend100Workers)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RelaySend)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SendRateThroughTheWindow)
    ->ArgNames({"direct", "pause_ms", "messages"})
    ->Args({0, 500, 10})
    ->Args({1, 500, 500})
    ->Args({0, 0, 1000})
    ->Args({1, 0, 3000})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SmtpSourceIntoTheSink)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RefusedRelayThroughTheWindow)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ProgressRead)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(MessageBuiltAgainstARawWrite)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineThroughTheWindowAgainstSmtpSource)
    ->Arg(300)
    ->Arg(3000)
    ->Arg(30000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(DirectSendAgainstSmtpSource)
    ->ArgName("workers")
    ->Arg(10)
    ->Arg(50)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The records of the bench's sends are kept apart from the user's own.
    const QTemporaryDir state;
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    QApplication app(argc, argv);
    // Message boxes are answered at once instead of waiting for a person.
    AnsweringApp winApp{IDYES};
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (s_failed)
        std::fprintf(stderr, "bench_send: some figures could not be measured\n");
    return s_failed ? 1 : 0;
}
