#include "ndb/NdbSendRecord.h"
#include "NdbFileHelpers.h"
#include "ndb/NdbIssueLock.h"
#include "ndb/NdbLog.h"
#include "ndb/NdbLogEntry.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbSendJournal.h"
#include "support/CaseWait.h"
#include "support/OtherAccount.h"
#include "support/QStringPrinter.h"

#include <QProcess>
#include <QSet>

#include <csignal>
#include <future>
#include <initializer_list>
#include <map>
#include <thread>

#include <gtest/gtest.h>

using namespace ndb;

namespace
{
const QString Issue = QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000F00D}");

// What happens to an address, in the order it happens: a send from a file, or what the person or
// a returned message says afterwards.
enum class Event
{
    Delivered, // a send hands the message over and the server takes it
    NoAnswer,  // a send hands it over and the answer never comes
    Returned452,
    Returned550,
    Cleared, // Clear Send Status
};

class SendRecordState : public NdbTest::FileTest
{
protected:
    void SetUp() override { qputenv("XDG_STATE_HOME", QFile::encodeName(Path(QStringLiteral("state")))); }
    void TearDown() override { qunsetenv("XDG_STATE_HOME"); }

    void Happen(const QString& address, Event event)
    {
        switch (event)
        {
        case Event::Delivered:
        case Event::NoAnswer:
        {
            CNdbSendJournal journal(Path(QStringLiteral("Spring.kvnl")), Issue);
            ASSERT_TRUE(journal.Open());
            ASSERT_TRUE(journal.HandOver(address));
            if (event == Event::Delivered)
                ASSERT_TRUE(journal.Append(NdbSendSent, address));
            break;
        }
        case Event::Returned452:
            ASSERT_EQ(CNdbSendRecord::SetStates(Issue, {{address, NdbSendPending}}), 0);
            break;
        case Event::Returned550:
            ASSERT_EQ(CNdbSendRecord::SetStates(Issue, {{address, NdbSendFailedPermanently}}), 0);
            break;
        case Event::Cleared:
            ASSERT_EQ(CNdbSendRecord::SetStates(Issue, {{address, 0}}), 0);
            break;
        }
    }

    QString StateFolder() const { return Path(QStringLiteral("state/Kelvora")); }
};

// The record holds each address's state as the sends, the person and the returned mail left it:
// the latest of them decides whom the next Send mails, from a copy whose log knows nothing (as
// after a backup copy) and from the file whose log learned the returned mail; addresses are one
// whatever their capitals. Compacted, the record says the same in one line per address.
TEST_F(SendRecordState, TheLatestWordOnAnAddressDecidesWhetherItIsMailed)
{
    const struct
    {
        const char* address;
        std::initializer_list<Event> events;
        // What the file's own log says by then (0: nothing), and where the address stands.
        int logged;
        SendStanding standing;
    } cases[] = {
        {"ann@example.com", {Event::Delivered}, 0, SendStanding::MailedElsewhere},
        {"ann@example.com", {Event::Delivered}, NdbSendSent, SendStanding::Settled},
        {"bob@example.com", {Event::Delivered, Event::Returned452}, 0, SendStanding::Waiting},
        {"bob@example.com", {Event::Delivered, Event::Returned452}, NdbSendPending, SendStanding::Waiting},
        {"cy@example.com",
         {Event::Delivered, Event::Returned452, Event::Delivered},
         0,
         SendStanding::MailedElsewhere},
        {"dan@example.com", {Event::Delivered, Event::Cleared}, 0, SendStanding::Waiting},
        // Cleared, and the file closed unsaved: the person's word stands.
        {"dan@example.com", {Event::Delivered, Event::Cleared}, NdbSendSent, SendStanding::Waiting},
        {"eve@example.com", {Event::Delivered, Event::Returned550}, 0, SendStanding::Settled},
        {"fay@example.com",
         {Event::Delivered, Event::Returned550, Event::Cleared},
         NdbSendFailedPermanently,
         SendStanding::Waiting},
        {"guy@example.com", {Event::NoAnswer}, 0, SendStanding::InDoubt},
        {"hal@example.com", {Event::NoAnswer, Event::Cleared}, NdbSendUnknown, SendStanding::Waiting},
        {"R00003@Relay.TEST", {Event::Delivered}, 0, SendStanding::MailedElsewhere},
        {"J\u00fcrgen@B\u00fccher.example", {Event::Delivered}, 0, SendStanding::MailedElsewhere},
        {"kim@example.com", {Event::Delivered}, 0, SendStanding::MailedElsewhere},
        {"100%pure@example.com", {Event::Delivered, Event::Returned452}, 0, SendStanding::Waiting},
    };
    // Retyped in other capitals, an address is the one the record knows.
    const struct
    {
        const char* address;
        SendStanding standing;
    } retyped[] = {
        {"r00003@relay.test", SendStanding::MailedElsewhere},
        {"Bob@Example.com", SendStanding::Waiting},
        {"J\u00dcRGEN@b\u00fccher.EXAMPLE", SendStanding::MailedElsewhere},
        // The Kelvin sign folds to a k.
        {"\u212aIM@example.com", SendStanding::MailedElsewhere},
        {"100%PURE@Example.com", SendStanding::Waiting},
    };
    QSet<QString> done;
    for (const auto& c : cases)
    {
        const QString address = QString::fromUtf8(c.address);
        if (!done.contains(address))
            for (const Event event : c.events)
                Happen(address, event);
        done.insert(address);
        if (HasFatalFailure())
            return;
    }
    const auto expectStandings = [&](const char* when)
    {
        const CNdbSendRecord record(Issue);
        for (const auto& c : cases)
        {
            CNdbLog log;
            if (c.logged != 0)
                log.SetStatus(c.logged, QString::fromUtf8(c.address));
            EXPECT_EQ(StandingOf(log, QString::fromUtf8(c.address), &record), c.standing)
                << c.address << " with the log at " << c.logged << ", " << when;
        }
        for (const auto& r : retyped)
            EXPECT_EQ(StandingOf(CNdbLog(), QString::fromUtf8(r.address), &record), r.standing)
                << r.address << ", " << when;
    };
    expectStandings("as written");
    // Each address's own word in the record, which compaction keeps as it was: an address it
    // dropped may still stand right above, as one that nothing was recorded of.
    const auto recorded = [&]
    {
        const CNdbSendRecord record(Issue);
        std::map<QString, CNdbSendRecord::Mailing> mailings;
        for (const QString& address : done)
            if (const CNdbSendRecord::Mailing* mailing = record.Find(address))
                mailings[address] = *mailing;
        return mailings;
    };
    const std::map<QString, CNdbSendRecord::Mailing> written = recorded();
    ASSERT_EQ(written.size(), size_t(done.size())) << "an address the record never held";

    ASSERT_EQ(CNdbSendRecord::Compact(Issue), 0);
    expectStandings("compacted");
    const std::map<QString, CNdbSendRecord::Mailing> compacted = recorded();
    for (const auto& [address, before] : written)
    {
        SCOPED_TRACE(address.toStdString());
        const auto after = compacted.find(address);
        ASSERT_NE(after, compacted.end()) << "compaction dropped the address";
        EXPECT_EQ(after->second.status, before.status);
        EXPECT_EQ(after->second.when, before.when);
        EXPECT_EQ(after->second.file, before.file);
        EXPECT_EQ(after->second.answerDue, before.answerDue);
        EXPECT_EQ(after->second.stated, before.stated);
    }
    const QList<QByteArray> lines = NdbTest::ReadAll(CNdbSendRecord::PathFor(Issue)).split('\n');
    const qsizetype addressLines =
        std::count_if(lines.begin(), lines.end(),
                      [](const QByteArray& line) {
                          return !line.isEmpty() && !line.startsWith("start\t") && !line.startsWith("file\t");
                      });
    EXPECT_EQ(addressLines, qsizetype(done.size()));
    EXPECT_EQ(QFileInfo(CNdbSendRecord::PathFor(Issue)).permissions() & 0x0077, 0);
}

// A copy of a mailed issue whose own log is empty is no finished send: Save As asks.
TEST_F(SendRecordState, ACopyOfAMailedIssueIsNoFinishedSend)
{
    CNdbNewsletter copy;
    copy.SetField(NewsletterId, CNdbFieldValue(Issue));
    for (const char* address : {"ann@example.com", "bob@example.com"})
    {
        auto user = std::make_unique<CNdbUser>();
        user->SetField(UserEmail, CNdbFieldValue(QString::fromLatin1(address)));
        user->SetField(UserEnabled, CNdbFieldValue(NdbValueBool, 1));
        copy.Users().AddUser(std::move(user));
    }
    EXPECT_TRUE(IsSendOver(copy)) << "nothing was sent yet";
    Happen(QStringLiteral("ann@example.com"), Event::Delivered);
    EXPECT_FALSE(IsSendOver(copy)) << "the original mailed ann";
}

// Where the record holds the send that a file's mark names, only those that send handed a
// message are in doubt: the rest stay as they were, and the next Send mails them unasked.
TEST_F(SendRecordState, OnlyThoseHandedAMessageByTheMarkedSendAreInDoubt)
{
    const QString path = Path(QStringLiteral("Spring.kvnl"));
    CNdbNewsletter newsletter;
    newsletter.SetField(NewsletterId, CNdbFieldValue(Issue));
    newsletter.SetField(NewsletterPath, CNdbFieldValue(path));
    for (const char* address : {"ann@example.com", "bob@example.com", "cy@example.com"})
    {
        auto user = std::make_unique<CNdbUser>();
        user->SetField(UserEmail, CNdbFieldValue(QString::fromLatin1(address)));
        user->SetField(UserEnabled, CNdbFieldValue(NdbValueBool, 1));
        newsletter.Users().AddUser(std::move(user));
    }
    ASSERT_TRUE(newsletter.Save(path, QStringLiteral("test"), 1, 0));
    // An earlier send handed cy a message; the marked one handed ann and bob theirs.
    Happen(QStringLiteral("cy@example.com"), Event::NoAnswer);
    {
        CNdbSendJournal journal(path, Issue);
        ASSERT_TRUE(journal.Open());
        ASSERT_TRUE(CNdbNewsletter::MarkSendStarted(path, journal.Started()));
        ASSERT_TRUE(journal.HandOver(QStringLiteral("ann@example.com")));
        ASSERT_TRUE(journal.Append(NdbSendSent, QStringLiteral("ann@example.com")));
        ASSERT_TRUE(journal.HandOver(QStringLiteral("bob@example.com")));
    }
    // The journal is lost: the file keeps the mark only.
    CNdbSendJournal::Remove(path);
    CNdbNewsletter opened;
    ASSERT_TRUE(opened.Load(path));
    ASSERT_FALSE(opened.UnfinishedSendJournal().isEmpty());
    EXPECT_EQ(opened.TakeUnfinishedSendAsUnknown(), 2);
    const auto logged = [&](const char* address)
    {
        const CNdbLogEntry* entry = opened.Log().FindEntry(QString::fromLatin1(address));
        return entry ? entry->GetInt(LogEntryStatus) : 0;
    };
    EXPECT_EQ(logged("ann@example.com"), NdbSendUnknown);
    EXPECT_EQ(logged("bob@example.com"), NdbSendUnknown);
    EXPECT_EQ(logged("cy@example.com"), 0) << "never handed a message by the marked send";
}

// A record kept past its time goes when a send of another issue opens, never the record of the
// issue that sends; the folder is the person's own: a link, a file or another account's folder in
// its place is refused and left as it is.
TEST_F(SendRecordState, TheFolderIsThePersonsOwnAndTheSendingIssuesRecordStays)
{
    const QString other = QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000BEEF}");
    Happen(QStringLiteral("ann@example.com"), Event::Delivered);
    ASSERT_EQ(CNdbSendRecord::SetStates(other, {{QStringLiteral("ann@example.com"), 0}}), 0);
    const QDateTime old = QDateTime::currentDateTime().addDays(-(CNdbSendRecord::KeptDays + 10));
    for (const QString& issue : {Issue, other})
    {
        QFile record(CNdbSendRecord::PathFor(issue));
        ASSERT_TRUE(record.open(QIODevice::ReadWrite));
        ASSERT_TRUE(record.setFileTime(old, QFileDevice::FileModificationTime));
    }
    Happen(QStringLiteral("bob@example.com"), Event::Delivered);
    EXPECT_TRUE(QFileInfo::exists(CNdbSendRecord::PathFor(Issue)));
    EXPECT_FALSE(QFileInfo::exists(CNdbSendRecord::PathFor(other)));
    const CNdbSendRecord kept(Issue);
    EXPECT_EQ(StandingOf(CNdbLog(), QStringLiteral("ann@example.com"), &kept), SendStanding::MailedElsewhere);

    const QString folder = CNdbSendRecord::Folder();
    const QString target = Path(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QFile::link(target, folder));
    EXPECT_EQ(CNdbSendRecord::PrepareFolder(Issue), ELOOP);
    EXPECT_TRUE(QFileInfo(target).permissions() & QFileDevice::ReadOther) << "the link was followed";
    CNdbSendJournal journal(Path(QStringLiteral("Spring.kvnl")), Issue);
    EXPECT_FALSE(journal.Open());
    EXPECT_EQ(journal.Failure(), ELOOP);
    EXPECT_EQ(journal.Path(), CNdbSendRecord::PathFor(Issue));
    EXPECT_EQ(CNdbSendRecord::SetStates(Issue, {{QStringLiteral("ann@example.com"), 0}}), ELOOP);
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/") +
                                   QFileInfo(CNdbSendRecord::PathFor(Issue)).fileName()));

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(NdbTest::WriteAll(folder, "not a folder"));
    EXPECT_EQ(CNdbSendRecord::PrepareFolder(Issue), ENOTDIR);
    CNdbIssueLock lock;
    EXPECT_EQ(lock.Take(Issue, Path(QStringLiteral("Spring.kvnl"))), CNdbIssueLock::Outcome::Failed);
    EXPECT_EQ(lock.Error(), ENOTDIR);

    ASSERT_TRUE(QFile::remove(folder));
    const QString why = OtherAccount::Unavailable();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    ASSERT_TRUE(OtherAccount::ShareFolder(Path({})) &&
                OtherAccount::ShareFolder(Path(QStringLiteral("state"))) &&
                OtherAccount::ShareFolder(StateFolder()));
    ASSERT_TRUE(OtherAccount::Run(QStringLiteral("mkdir -m 777 '%1'").arg(folder)));
    EXPECT_EQ(CNdbSendRecord::PrepareFolder(Issue), EPERM);
}

// One send of an issue at a time, whichever file or program sends it: a second is told which file
// sends, and a program that ended without letting go (killed) holds nothing.
TEST_F(SendRecordState, OneSendOfAnIssueAtATime)
{
    const QString first = Path(QStringLiteral("Spring.kvnl"));
    CNdbIssueLock sending;
    ASSERT_EQ(sending.Take(Issue, first), CNdbIssueLock::Outcome::Taken);
    CNdbIssueLock second;
    EXPECT_EQ(second.Take(Issue, Path(QStringLiteral("Copy.kvnl"))), CNdbIssueLock::Outcome::Busy);
    EXPECT_EQ(second.Holder(), first);
    CNdbIssueLock otherIssue;
    EXPECT_EQ(otherIssue.Take(QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000BEEF}"), first),
              CNdbIssueLock::Outcome::Taken);
    sending.Release();
    EXPECT_EQ(second.Take(Issue, Path(QStringLiteral("Copy.kvnl"))), CNdbIssueLock::Outcome::Taken);
    second.Release();

    // Another program holds it, and is killed.
    QProcess holder;
    holder.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import fcntl, os, struct, sys, time\n"
                        "fd = os.open(sys.argv[1], os.O_RDWR)\n"
                        "fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack('hhqqi4x', fcntl.F_WRLCK, 0, 0, "
                        "0, 0))\n"
                        "os.ftruncate(fd, 0)\nos.write(fd, b'/elsewhere/Other.kvnl')\n"
                        "print('held', flush=True)\ntime.sleep(600)\n"),
         CNdbIssueLock::PathFor(Issue)});
    ASSERT_TRUE(WaitFor(
        [&] {
            return holder.readAllStandardOutput().contains("held") || holder.state() == QProcess::NotRunning;
        }));
    ASSERT_EQ(holder.state(), QProcess::Running) << holder.readAllStandardError().toStdString();
    EXPECT_EQ(second.Take(Issue, first), CNdbIssueLock::Outcome::Busy);
    EXPECT_EQ(second.Holder(), QStringLiteral("/elsewhere/Other.kvnl"));
    ::kill(pid_t(holder.processId()), SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return holder.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.Take(Issue, first), CNdbIssueLock::Outcome::Taken);
}

// A clear written while a send's end compacts a large record is kept: the compaction takes in what
// came after its read before its file replaces the record. The clear is the person's last word.
TEST_F(SendRecordState, AClearWrittenWhileTheRecordIsCompactedStays)
{
    constexpr int Addresses = 20000;
    const auto addressOf = [](int i)
    { return QStringLiteral("r%1@example.com").arg(i, 5, 10, QLatin1Char('0')); };
    {
        CNdbSendJournal journal(Path(QStringLiteral("Spring.kvnl")), Issue);
        ASSERT_TRUE(journal.Open());
        for (int i = 0; i < Addresses; ++i)
            ASSERT_TRUE(journal.Append(NdbSendSent, addressOf(i)));
    }
    std::promise<void> held;
    std::promise<void> goOn;
    CNdbSendRecord::SetBeforeReplacingForTesting(
        [&]
        {
            held.set_value();
            goOn.get_future().wait();
        });
    int compacted = -1;
    std::thread compaction([&] { compacted = CNdbSendRecord::Compact(Issue); });
    held.get_future().wait();
    const QList<QPair<QString, int>> cleared{{addressOf(0), 0}, {addressOf(1), 0}, {addressOf(2), 0}};
    const int clearedError = CNdbSendRecord::SetStates(Issue, cleared);
    goOn.set_value();
    compaction.join();
    CNdbSendRecord::SetBeforeReplacingForTesting({});
    ASSERT_EQ(clearedError, 0);
    ASSERT_EQ(compacted, 0);

    const CNdbSendRecord record(Issue);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(StandingOf(CNdbLog(), addressOf(i), &record),
                  i < 3 ? SendStanding::Waiting : SendStanding::MailedElsewhere)
            << addressOf(i).toStdString();
    const qsizetype lines = NdbTest::ReadAll(CNdbSendRecord::PathFor(Issue)).count('\n');
    EXPECT_LT(lines, Addresses + 10) << "the record was not compacted";
}

// A compaction that a crash cut short leaves its new file beside the record: the next send of the
// issue removes it as it takes the issue's lock, and any send removes one a day old.
TEST_F(SendRecordState, WhatACutCompactionLeftGoesWithTheNextSend)
{
    const QString other = QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000BEEF}");
    Happen(QStringLiteral("ann@example.com"), Event::Delivered);
    const QString own = CNdbSendRecord::PathFor(Issue) + QStringLiteral(".~cut");
    const QString others = CNdbSendRecord::PathFor(other) + QStringLiteral(".~cut");
    for (const QString& leftover : {own, others})
    {
        QFile file(leftover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write(QByteArray(4096, 'x')) == 4096);
    }
    CNdbIssueLock sending;
    ASSERT_EQ(sending.Take(Issue, Path(QStringLiteral("Spring.kvnl"))), CNdbIssueLock::Outcome::Taken);
    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_TRUE(QFileInfo::exists(others)) << "another issue's compaction may be running";
    {
        QFile file(others);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(CNdbSendRecord::PrepareFolder(Issue), 0);
    EXPECT_FALSE(QFileInfo::exists(others));
    EXPECT_TRUE(QFileInfo::exists(CNdbSendRecord::PathFor(Issue)));
}

// What the person tells a newsletter (Clear Send Status) reaches the record of its issue only with
// the newsletter's save: thrown away, it mails nobody; until the save, the open newsletter's own
// answers (Save As, a Send from it) go by it.
TEST_F(SendRecordState, AClearReachesTheRecordWithTheSaveOnly)
{
    const QString path = Path(QStringLiteral("Spring.kvnl"));
    const QString ann = QStringLiteral("ann@example.com");
    CNdbNewsletter newsletter;
    newsletter.SetField(NewsletterId, CNdbFieldValue(Issue));
    newsletter.SetField(NewsletterPath, CNdbFieldValue(path));
    for (const QString& address : {ann, QStringLiteral("bob@example.com")})
    {
        auto user = std::make_unique<CNdbUser>();
        user->SetField(UserEmail, CNdbFieldValue(address));
        user->SetField(UserEnabled, CNdbFieldValue(NdbValueBool, 1));
        newsletter.Users().AddUser(std::move(user));
        Happen(address, Event::Delivered);
        newsletter.Log().SetStatus(NdbSendSent, address);
    }
    ASSERT_TRUE(newsletter.Save(path, QStringLiteral("test"), 1, 0));
    ASSERT_TRUE(IsSendOver(newsletter));

    newsletter.TellRecipients({{.address = ann}});
    EXPECT_EQ(newsletter.Log().FindEntry(ann), nullptr);
    EXPECT_FALSE(IsSendOver(newsletter)) << "the open newsletter goes by its clear";
    EXPECT_FALSE(CNdbSendRecord(Issue).Find(ann)->stated) << "the record took the clear before the save";
    CNdbNewsletter thrownAway;
    ASSERT_TRUE(thrownAway.Load(path));
    EXPECT_TRUE(IsSendOver(thrownAway));
    const CNdbSendRecord unsaved(Issue);
    EXPECT_EQ(StandingOf(thrownAway.Log(), ann, &unsaved), SendStanding::Settled);

    ASSERT_TRUE(newsletter.Save(path, QStringLiteral("test"), 1, 0));
    EXPECT_EQ(newsletter.RecordFailure(), 0);
    EXPECT_TRUE(newsletter.UnrecordedStates().isEmpty());
    // A copy saved before the clear, whose log says ann was mailed, mails her again too.
    const CNdbSendRecord record(Issue);
    EXPECT_EQ(StandingOf(thrownAway.Log(), ann, &record), SendStanding::Waiting);
    EXPECT_EQ(StandingOf(thrownAway.Log(), QStringLiteral("bob@example.com"), &record),
              SendStanding::Settled);
}
} // namespace
