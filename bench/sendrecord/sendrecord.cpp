// The person's record of an issue's sends at 100,000 and 1,000,000 recipients:
//
// - its size once every recipient was handed a message and answered, in bytes per recipient;
// - reading it, as every Send does before it mails anyone, as a send writes it and compacted to
//   one line per address as a send leaves it, beside a plain read of the compacted bytes;
// - what the window's thread does before the first message: taking the issue's lock, writing the
//   answer to the question about another copy into the log, and opening the journal and the
//   record; then the engine's start, which queues those the plan mails. The two are one stretch of
//   the window's thread: the longest it stalls from Send to the first message is their sum. The
//   send's plan, which reads the record and sorts the recipients by it and the log,
//   runs on a thread of its own while the window shows that it reads, and is measured beside it;
//   so is the rewrite of the whole file that marks it with the send, on a thread of its own too.

#include "bench/support/Smoke.h"
#include "mail/KVSmtpServer.h"
#include "mail/SendPlan.h"
#include "ndb/NdbIssueLock.h"
#include "ndb/NdbLogEntry.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbSendJournal.h"
#include "ndb/NdbSendRecord.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
using namespace ndb;

const QString IssueId = QStringLiteral("{5C1E0D2A-9B7F-4E11-8A3C-2F6D4B8E9A01}");

QString AddressOf(int i)
{
    return QStringLiteral("recipient%1@example.com").arg(i);
}

// A state folder and a newsletter file of its own for each size.
struct Fixture
{
    explicit Fixture(int recipients)
    {
        qputenv("XDG_STATE_HOME", QFile::encodeName(folder.path() + QStringLiteral("/state")));
        path = folder.path() + QStringLiteral("/News.kvnl");
        newsletter = std::make_unique<CNdbNewsletter>(QStringLiteral("Monthly news"));
        newsletter->SetField(NewsletterId, CNdbFieldValue(IssueId));
        newsletter->SetField(NewsletterPath, CNdbFieldValue(path));
        newsletter->EnsureDefaultStyles();
        for (int i = 0; i < recipients; ++i)
        {
            auto user = std::make_unique<CNdbUser>();
            user->SetField(UserEmail, CNdbFieldValue(AddressOf(i)));
            user->SetField(UserFirstName, CNdbFieldValue(QStringLiteral("First%1").arg(i)));
            newsletter->Users().AddUser(std::move(user));
        }
        newsletter->Save(path, QStringLiteral("Kelvora"), 2007, 1);
    }

    // A whole send into the journal and the record: a hand-over and an answer per recipient.
    void Send(int recipients) const
    {
        // Only the bytes count here: the disk's syncs would only make the writing slow.
        CNdbSendJournal::SetDataSyncForTesting([](int) { return 0; });
        {
            CNdbSendJournal journal(path, IssueId);
            journal.Open();
            for (int i = 0; i < recipients; ++i)
            {
                journal.HandOver(AddressOf(i));
                journal.Append(NdbSendSent, AddressOf(i));
            }
        }
        CNdbSendJournal::SetDataSyncForTesting(nullptr);
    }

    QTemporaryDir folder;
    QString path;
    std::unique_ptr<CNdbNewsletter> newsletter;
};

void RecordSize(benchmark::State& state)
{
    const int recipients = int(state.range(0));
    const Fixture fixture(recipients);
    for (auto _ : state)
        fixture.Send(recipients);
    const qint64 bytes = QFileInfo(CNdbSendRecord::PathFor(IssueId)).size();
    state.counters["record_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["bytes_per_recipient"] = double(bytes) / recipients;
}

// A whole send, then the record compacted as the end of a send leaves it, when asked.
void SendAndCompact(const Fixture& fixture, int recipients, bool compacted, benchmark::State& state)
{
    fixture.Send(recipients);
    if (compacted && CNdbSendRecord::Compact(IssueId) != 0)
        state.SkipWithError("the record was not compacted");
}

// The record as a send writes it (0) or compacted (1).
void ReadRecord(benchmark::State& state)
{
    const int recipients = int(state.range(0));
    const Fixture fixture(recipients);
    SendAndCompact(fixture, recipients, state.range(1) != 0, state);
    for (auto _ : state)
    {
        const CNdbSendRecord record(IssueId);
        benchmark::DoNotOptimize(record.Find(AddressOf(0)));
    }
}

// The compacted record's bytes read plainly, to set beside.
void PlainReadOfCompactedRecord(benchmark::State& state)
{
    const int recipients = int(state.range(0));
    const Fixture fixture(recipients);
    SendAndCompact(fixture, recipients, true, state);
    for (auto _ : state)
    {
        QFile file(CNdbSendRecord::PathFor(IssueId));
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("the record did not open");
        benchmark::DoNotOptimize(file.readAll());
    }
}

std::vector<CNdbUser*> RecipientsOf(const CNdbNewsletter& newsletter)
{
    std::vector<CNdbUser*> list;
    for (const auto& user : newsletter.Users().GetUsers())
        list.push_back(user.get());
    return list;
}

// The window's thread from Send to the engine's start, for an issue half sent from another copy:
// the issue's lock taken, the plan told to leave out those the copy mailed (their log entries
// written), and the journal and the record opened and synced.
void BeforeFirstMessage(benchmark::State& state)
{
    const int recipients = int(state.range(0));
    const Fixture fixture(recipients);
    fixture.Send(recipients / 2);
    const std::vector<CNdbUser*> list = RecipientsOf(*fixture.newsletter);
    using Clock = std::chrono::steady_clock;
    Clock::duration locking{}, leavingOut{}, opening{};
    for (auto _ : state)
    {
        state.PauseTiming();
        fixture.newsletter->Log().DeleteAllEntries();
        CSendPlan plan = CSendPlan::Prepare(*fixture.newsletter, list, false);
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        CNdbIssueLock lock;
        if (lock.Take(IssueId, fixture.path) != CNdbIssueLock::Outcome::Taken)
            state.SkipWithError("the issue's lock was not taken");
        const Clock::time_point locked = Clock::now();
        plan.LeaveOutMailedElsewhere(*fixture.newsletter);
        const Clock::time_point leftOut = Clock::now();
        CNdbSendJournal journal(fixture.path, IssueId);
        if (!journal.Open())
            state.SkipWithError("the journal did not open");
        const Clock::time_point opened = Clock::now();
        locking += locked - start;
        leavingOut += leftOut - locked;
        opening += opened - leftOut;
    }
    const auto ms = [&](Clock::duration total)
    { return std::chrono::duration<double, std::milli>(total).count() / double(state.iterations()); };
    state.counters["lock_ms"] = ms(locking);
    state.counters["leave_out_ms"] = ms(leavingOut);
    state.counters["journal_ms"] = ms(opening);
}

// The engine's start for those the plan mails, the half of the list another copy did not mail: the
// queue of their messages made. The relay it names refuses at once, and the engine stops.
void EngineStart(benchmark::State& state)
{
    const int recipients = int(state.range(0));
    const Fixture fixture(recipients);
    fixture.Send(recipients / 2);
    CNdbSender& sender = fixture.newsletter->Sender();
    sender.SetField(SenderDelivery, CNdbFieldValue(NdbValueSenderKind, 1));
    sender.SetField(SenderRelayServer, CNdbFieldValue(QStringLiteral("127.0.0.1")));
    sender.SetField(SenderRelayPort, CNdbFieldValue(NdbValueInt, 1));
    const std::vector<CNdbUser*> list = RecipientsOf(*fixture.newsletter);
    const std::vector<CNdbUser*> toMail(list.begin() + recipients / 2, list.end());
    CVexaMail message(QString(), QString(), 25, QString(), QString());
    message.SetHtmlBody(QStringLiteral("<p>News</p>"));
    for (auto _ : state)
    {
        auto engine = std::make_shared<CKVSmtpServer>();
        if (!engine->Start(message, fixture.newsletter.get(), QStringLiteral("http://site.test/u.php"),
                           nullptr, toMail, {}))
            state.SkipWithError("the engine did not start");
        state.PauseTiming();
        engine->Stop(0);
        engine.reset();
        state.ResumeTiming();
    }
}

// The send's plan on its own thread meanwhile: the record of the issue half sent read, and every
// recipient sorted by it and the log.
void SendPlan(benchmark::State& state)
{
    const int recipients = int(state.range(0));
    const Fixture fixture(recipients);
    fixture.Send(recipients / 2);
    const std::vector<CNdbUser*> list = RecipientsOf(*fixture.newsletter);
    for (auto _ : state)
        benchmark::DoNotOptimize(CSendPlan::Prepare(*fixture.newsletter, list, false).ToMail().size());
}

// The mark: the whole newsletter file read and written again.
void MarkFile(benchmark::State& state)
{
    const Fixture fixture(int(state.range(0)));
    for (auto _ : state)
        if (!CNdbNewsletter::MarkSendStarted(fixture.path))
            state.SkipWithError("the file was not marked");
}

const int Rounds = Bench::Rounds(3);
} // namespace

BENCHMARK(RecordSize)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadRecord)
    ->ArgsProduct({{100000, 1000000}, {0, 1}})
    ->Iterations(Rounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PlainReadOfCompactedRecord)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(Rounds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BeforeFirstMessage)->Arg(100000)->Arg(1000000)->Iterations(Rounds)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineStart)->Arg(100000)->Arg(1000000)->Iterations(Rounds)->Unit(benchmark::kMillisecond);
BENCHMARK(SendPlan)->Arg(100000)->Arg(1000000)->Iterations(Rounds)->Unit(benchmark::kMillisecond);
BENCHMARK(MarkFile)->Arg(100000)->Arg(1000000)->Iterations(Rounds)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
