// The window's thread of a Send at 100,000 and 1,000,000 recipients, half of whom another copy of
// the issue mailed already (the person leaves them out, the usual answer):
//
// - the longest it stalls from the start of the Send Status window until the window shows the
//   first message the relay took: a timer of the thread notes every turn of its event loop, and the
//   longest gap between two turns is the stall (the reading of the record, the question, the log's
//   answer, the journal, the message and the engine's queue all lie in between). The bench looks
//   at the window's own figures only: the engine's would wait for its queue while it is made.
//   On a loaded machine a thread that waits idle for its timer may get no processor for a tenth of
//   a second; the thread's own processor time in each gap tells the window's work apart from that
//   wait: the longest of them is the busy figure;
// - how long Abort takes to close the window while it reads what was already sent.
//
// Only the window's own public face is used, so that the same program measures any two landings.

#include "bench/support/AlternatingRatio.h"
#include "bench/support/EventLoop.h"
#include "bench/support/Smoke.h"
#include "bench/support/WindowsMain.h"
#include "mail/SendPlan.h"
#include "mail/SendTestSupport.h"
#include "mailui/DlgSendStatus.h"
#include "mailui/SendDialogSupport.h"
#include "ndb/NdbIssueLock.h"
#include "ndb/NdbSendJournal.h"
#include "ndb/NdbSendRecord.h"
#include "peers/SmtpSinkServer.h"
#include "res/dialogs/SendStatus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <time.h>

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

// The processor time the calling thread has used.
Clock::duration ThreadTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// No figure for the round, and why.
std::optional<double> Fails(std::string& failure, const char* why)
{
    failure = why;
    return std::nullopt;
}

// The rounds of a benchmark on an issue of state.range(0) recipients, each from the record as it
// stood before the first: a round gives its figure in milliseconds, or says why it has none. The
// longest figure goes to the counter.
void MeasureRounds(benchmark::State& state, const char* counter,
                   const std::function<std::optional<double>(const HalfMailedIssue&, std::string&)>& round)
{
    const HalfMailedIssue issue(int(state.range(0)), Relay().Port());
    if (!issue.saved)
        return Bench::FailMeasurement(state, "the newsletter or its record could not be written");
    double longest = 0;
    for (auto _ : state)
    {
        issue.Reset();
        std::string failure;
        const std::optional<double> figure = round(issue, failure);
        if (!figure)
            return Bench::FailMeasurement(state, failure.c_str());
        longest = std::max(longest, *figure);
        state.SetIterationTime(*figure / 1000);
    }
    state.counters[counter] = longest;
}

void LongestStallBeforeFirstMessage(benchmark::State& state)
{
    double longestBusy = 0;
    MeasureRounds(state, "longest_stall_ms",
                  [&](const HalfMailedIssue& issue, std::string& failure) -> std::optional<double>
                  {
                      // Every turn of the window thread's event loop, from before the window is made, and
                      // the thread's processor time at each.
                      struct Turn
                      {
                          Clock::time_point when;
                          Clock::duration busy;
                      };
                      std::vector<Turn> turns{{Clock::now(), ThreadTime()}};
                      QTimer ticker;
                      ticker.setTimerType(Qt::PreciseTimer);
                      QObject::connect(&ticker, &QTimer::timeout,
                                       [&] {
                                           turns.push_back({Clock::now(), ThreadTime()});
                                       });
                      ticker.start(1);
                      SendWindow window(issue);
                      CDlgSendStatus& dialog = *window.dialog;
                      if (!window.Open())
                          return Fails(failure, "the window could not be made");
                      const bool mailed = Bench::RunEventsUntil(
                          [&] { return dialog.GetSentCount() > 0 || !dialog.IsWindowVisible(); }, 600000, 1);
                      turns.push_back({Clock::now(), ThreadTime()});
                      ticker.stop();
                      if (!mailed || dialog.GetSentCount() == 0)
                          return Fails(failure, "the first message did not reach the relay");
                      Clock::duration stall{};
                      Clock::duration busy{};
                      for (size_t i = 1; i < turns.size(); ++i)
                      {
                          stall = std::max(stall, turns[i].when - turns[i - 1].when);
                          busy = std::max(busy, turns[i].busy - turns[i - 1].busy);
                      }
                      longestBusy = std::max(longestBusy, Milliseconds(busy));
                      StopAndClose(dialog);
                      return Milliseconds(stall);
                  });
    state.counters["longest_busy_ms"] = longestBusy;
}

// Abort once the window has begun to read the record: the time until the window is gone.
void AbortWhileReading(benchmark::State& state)
{
    MeasureRounds(state, "longest_abort_ms",
                  [](const HalfMailedIssue& issue, std::string& failure) -> std::optional<double>
                  {
                      std::atomic<bool> reading{false};
                      CSendPlan::SetBeforeReadingForTesting([&] { reading = true; });
                      const auto unhook = qScopeGuard([] { CSendPlan::SetBeforeReadingForTesting(nullptr); });
                      SendWindow window(issue);
                      CDlgSendStatus& dialog = *window.dialog;
                      if (!window.Open())
                          return Fails(failure, "the window could not be made");
                      if (!Bench::RunEventsUntil([&] { return reading.load(); }, 600000, 1))
                          return Fails(failure, "the window did not read the record");
                      const Clock::time_point abort = Clock::now();
                      dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
                      if (!Bench::RunEventsUntil([&] { return !dialog.IsWindowVisible(); }, 600000, 1))
                          return Fails(failure, "Abort did not close the window");
                      return Milliseconds(Clock::now() - abort);
                  });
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
    // The records of the bench's sends are kept apart from the user's own.
    const QTemporaryDir stateFolder;
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateFolder.path()));
    // Message boxes are answered at once with their usual answer: those another copy mailed are
    // left out, and a stop is confirmed.
    std::unique_ptr<AnsweringApp> answers;
    return Bench::RunWithWindows(
        argc, argv, [&] { answers.reset(); }, [&] { answers = std::make_unique<AnsweringApp>(IDYES); });
}
