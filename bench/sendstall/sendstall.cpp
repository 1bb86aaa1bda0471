// The window's thread of a Send at 100,000 and 1,000,000 recipients, half of whom another copy of
// the issue mailed already (the person leaves them out, the usual answer):
//
// - the longest it stalls from the start of the Send Status window until the window shows the
//   first message the relay took: a timer of the thread notes every turn of its event loop, and the
//   longest gap between two turns is the stall (the reading of the record, the question, the log's
//   answer, the journal, the message and the engine's queue all lie in between). The bench looks
//   at the window's own figures only: the engine's would wait for its queue while it is made;
// - how long Abort takes to close the window while it reads what was already sent.
//
// Only the window's own public face is used, so that the same program measures any two landings.

#include "bench/support/AlternatingRatio.h"
#include "bench/support/EventLoop.h"
#include "bench/support/Smoke.h"
#include "mail/SendPlan.h"
#include "mail/SendTestSupport.h"
#include "mailui/DlgSendStatus.h"
#include "mailui/SendDialogSupport.h"
#include "ndb/NdbIssueLock.h"
#include "ndb/NdbSendJournal.h"
#include "ndb/NdbSendRecord.h"
#include "peers/SmtpSinkServer.h"
#include "res/dialogs/SendStatus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// A saved newsletter of so many recipients relayed to the port, and the record of its issue as a
// send from another copy left it, which mailed the first half. Each round starts from that record.
struct HalfMailedIssue
{
    HalfMailedIssue(int recipients, int port)
    {
        newsletter = SendTest::MakeNewsletter(recipients, {QStringLiteral("one.test")});
        newsletter->SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
        SendTest::UseRelay(*newsletter, port);
        newsletter->Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(QStringLiteral("<p>Hello</p>")));
        path = folder.filePath(QStringLiteral("Spring news.kvnl"));
        saved = SaveAsItsFile(*newsletter, path);
        // Only the bytes count here: the disk's syncs would only make the fixture slow.
        ndb::CNdbSendJournal::SetDataSyncForTesting([](int) { return 0; });
        {
            ndb::CNdbSendJournal copy(folder.filePath(QStringLiteral("Copy of spring news.kvnl")), IssueId());
            copy.Open();
            const auto& users = newsletter->Users().GetUsers();
            for (int i = 0; i < recipients / 2; ++i)
            {
                const QString address = users[i]->GetString(ndb::UserEmail);
                copy.HandOver(address);
                copy.Append(ndb::NdbSendSent, address);
            }
        }
        ndb::CNdbSendJournal::SetDataSyncForTesting(nullptr);
        record = RecordPath() + QStringLiteral(".bench");
        saved = saved && QFile::copy(RecordPath(), record);
    }

    QString IssueId() const { return newsletter->GetString(ndb::NewsletterId); }
    QString RecordPath() const { return ndb::CNdbSendRecord::PathFor(IssueId()); }

    // The log, the journal and the record as before the first round, once the last round's send
    // has let go of the issue: its record may still be compacted beside the window.
    void Reset() const
    {
        for (ndb::CNdbIssueLock lock; lock.Take(IssueId(), path) != ndb::CNdbIssueLock::Outcome::Taken;)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        newsletter->Log().DeleteAllEntries();
        QFile::remove(ndb::CNdbSendJournal::PathFor(path));
        QFile::remove(RecordPath());
        QFile::copy(record, RecordPath());
    }

    QTemporaryDir folder;
    std::unique_ptr<ndb::CNdbNewsletter> newsletter;
    QString path;
    QString record;
    bool saved{false};
};

// The relay of every round: it takes every message and keeps none.
SmtpSinkServer& Relay()
{
    static SmtpSinkServer relay(SmtpSinkServer::Keeps::Nothing);
    return relay;
}

// The Send Status window of a round, opened on the issue's newsletter as the person's Send opens it.
struct SendWindow
{
    explicit SendWindow(const HalfMailedIssue& issue)
    {
        context.newsletter = issue.newsletter.get();
        dialog = std::make_unique<CDlgSendStatus>(&context, nullptr, false);
    }
    bool Open()
    {
        if (!dialog->Create(IDD_SEND_STATUS))
            return false;
        dialog->ShowWindow(SW_SHOW);
        return true;
    }

    CTestContext context;
    std::unique_ptr<CDlgSendStatus> dialog;
};

// Stops the send as the person does and lets the window write its log and close.
void StopAndClose(CDlgSendStatus& dialog)
{
    dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    Bench::RunEventsUntil([&] { return !dialog.IsWindowVisible(); }, 600000, 1);
}

void LongestStallBeforeFirstMessage(benchmark::State& state)
{
    const int recipients = int(state.range(0));
    const HalfMailedIssue issue(recipients, Relay().Port());
    if (!issue.saved)
        return Bench::FailMeasurement(state, "the newsletter or its record could not be written");
    double longest = 0;
    for (auto _ : state)
    {
        issue.Reset();
        // Every turn of the window thread's event loop, from before the window is made.
        std::vector<Clock::time_point> turns{Clock::now()};
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] { turns.push_back(Clock::now()); });
        ticker.start(1);
        SendWindow window(issue);
        CDlgSendStatus& dialog = *window.dialog;
        if (!window.Open())
            return Bench::FailMeasurement(state, "the window could not be made");
        const bool mailed = Bench::RunEventsUntil(
            [&] { return dialog.GetSentCount() > 0 || !dialog.IsWindowVisible(); }, 600000, 1);
        turns.push_back(Clock::now());
        ticker.stop();
        if (!mailed || dialog.GetSentCount() == 0)
            return Bench::FailMeasurement(state, "the first message did not reach the relay");
        Clock::duration stall{};
        for (size_t i = 1; i < turns.size(); ++i)
            stall = std::max(stall, turns[i] - turns[i - 1]);
        longest = std::max(longest, Milliseconds(stall));
        state.SetIterationTime(Milliseconds(stall) / 1000);
        StopAndClose(dialog);
    }
    state.counters["longest_stall_ms"] = longest;
}

// Abort once the window has begun to read the record: the time until the window is gone.
void AbortWhileReading(benchmark::State& state)
{
    const int recipients = int(state.range(0));
    const HalfMailedIssue issue(recipients, Relay().Port());
    if (!issue.saved)
        return Bench::FailMeasurement(state, "the newsletter or its record could not be written");
    double longest = 0;
    for (auto _ : state)
    {
        issue.Reset();
        std::atomic<bool> reading{false};
        CSendPlan::SetBeforeReadingForTesting([&] { reading = true; });
        SendWindow window(issue);
        CDlgSendStatus& dialog = *window.dialog;
        if (!window.Open())
            return Bench::FailMeasurement(state, "the window could not be made");
        if (!Bench::RunEventsUntil([&] { return reading.load(); }, 600000, 1))
            return Bench::FailMeasurement(state, "the window did not read the record");
        const Clock::time_point abort = Clock::now();
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
        const bool closed = Bench::RunEventsUntil([&] { return !dialog.IsWindowVisible(); }, 600000, 1);
        const double took = Milliseconds(Clock::now() - abort);
        CSendPlan::SetBeforeReadingForTesting(nullptr);
        if (!closed)
            return Bench::FailMeasurement(state, "Abort did not close the window");
        longest = std::max(longest, took);
        state.SetIterationTime(took / 1000);
    }
    state.counters["longest_abort_ms"] = longest;
}

const int Rounds = Bench::Rounds(3);
} // namespace

BENCHMARK(LongestStallBeforeFirstMessage)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(Rounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(AbortWhileReading)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(Rounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The records of the bench's sends are kept apart from the user's own.
    const QTemporaryDir stateFolder;
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateFolder.path()));
    QApplication app(argc, argv);
    // Message boxes are answered at once with their usual answer: those another copy mailed are
    // left out, and a stop is confirmed.
    AnsweringApp winApp{IDYES};
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return Bench::ExitCode();
}
