/*
 * Tests for the per-address send log and its entries, the sender profile, and the send journal
 * that records each message's outcome in a file beside the newsletter. A send opens a
 * CNdbSendJournal, then writes a HandOver line and an Append line per message. Replay reads that
 * file against a newsletter's log into recipient words, TellRecipients applies them, and Save
 * takes a journal in before it removes it. Many tests write journal lines by hand, with a status
 * number, a percent-encoded address, milliseconds since the epoch and optional reason fields,
 * separated by tabs, to cover lines cut short or written without times.
 */
#include "ndb/NdbLog.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbSendJournal.h"
#include "ndb/NdbSender.h"

#include "ndb/NdbArchiveHelpers.h"
#include "support/WaitForServer.h"

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace ndb;
using NdbTest::Int;
using NdbTest::Text;

namespace
{
const QString Ann = QStringLiteral("ann@example.com");
const QString Bob = QStringLiteral("bob@example.com");

// Answers with an invalid QDateTime when the field is absent, so a test can tell that a time was
// never set.
QDateTime TimeOf(const CNdbLogEntry& entry, int id)
{
    CNdbFieldValue value;
    return entry.GetField(id, value) ? value.GetTime() : QDateTime();
}

// The journal beside the file taken into the newsletter's log as an open takes it in, whoever its
// recipients: the number of statuses set.
int TakeIn(CNdbNewsletter& newsletter, const QString& path)
{
    // Replay reads the journal against the log, and the cases below show it returns no word for a
    // line that would lower the logged status. Only TellRecipients changes the log.
    const std::vector<RecipientWord> words = CNdbSendJournal::Replay(newsletter.Log(), path);
    newsletter.TellRecipients(words);
    return int(words.size());
}

// An address mapped to no entry, as a reader that used the map's subscript leaves it.
QByteArray LogWithNullMapping()
{
    // This entry is Bob's, holding only a status, written after Ann's null object.
    CNdbLogEntry entry;
    entry.SetField(LogEntryStatus, CNdbFieldValue(NdbValueSendStatus, NdbSendSent));
    return NdbTest::Write(
        [&entry](CPSArchive& archive)
        {
            // The archive holds a count, then address and object pairs; Ann's object is null.
            ArchiveWriteInt(archive, 2);
            ArchiveWriteString(archive, Ann);
            ArchiveWriteObject(archive, nullptr);
            ArchiveWriteString(archive, Bob);
            ArchiveWriteObject(archive, &entry);
        });
}
} // namespace

TEST(NdbLog, CountAttemptKeepsFirstTimeAndMovesLatest)
{
    CNdbLog log;
    const QDateTime before = QDateTime::currentDateTime();
    log.CountAttempt(Ann);
    const CNdbLogEntry* entry = log.FindEntry(Ann);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetAttempts(), 1);
    const QDateTime first = TimeOf(*entry, LogEntryFirstAttempt);
    EXPECT_GE(first, before);
    // One attempt sets only the first time, and the latest time stays unset.
    EXPECT_FALSE(TimeOf(*entry, LogEntryLatestAttempt).isValid());

    log.CountAttempt(Ann);
    const QDateTime second = TimeOf(*entry, LogEntryLatestAttempt);
    EXPECT_EQ(entry->GetAttempts(), 2);
    EXPECT_EQ(TimeOf(*entry, LogEntryFirstAttempt), first);
    EXPECT_GE(second, first);

    // The wait lets the clock pass the second attempt's time, so the third attempt's time is
    // strictly later, whatever the clock's resolution.
    ASSERT_TRUE(WaitForState([&] { return QDateTime::currentDateTime() > second; }));
    log.CountAttempt(Ann);
    EXPECT_EQ(entry->GetAttempts(), 3);
    EXPECT_EQ(TimeOf(*entry, LogEntryFirstAttempt), first);
    EXPECT_GT(TimeOf(*entry, LogEntryLatestAttempt), second);
    // The entry pointer is the same after three attempts, so callers may keep it.
    EXPECT_EQ(log.FindEntry(Ann), entry) << "an existing entry is never replaced";
}

TEST(NdbLog, SetStatusChangesOnlyTheStatus)
{
    CNdbLog log;
    log.CountAttempt(Ann);
    const CNdbLogEntry* entry = log.FindEntry(Ann);
    log.SetStatus(NdbSendPending, Ann);
    ASSERT_EQ(log.FindEntry(Ann), entry);
    EXPECT_EQ(entry->GetInt(LogEntryStatus), NdbSendPending);
    EXPECT_EQ(entry->GetAttempts(), 1);
    // The entry keeps the two fields its first attempt set, plus the status.
    EXPECT_EQ(entry->GetFields().size(), 3u);

    // Another case of the same address is another entry.
    log.SetStatus(NdbSendSent, QStringLiteral("ANN@example.com"));
    EXPECT_EQ(log.GetEntries().size(), 2u);
    // The new entry holds only its status, because SetStatus counts no attempt.
    EXPECT_EQ(log.FindEntry(QStringLiteral("ANN@example.com"))->GetFields().size(), 1u);
    EXPECT_EQ(entry->GetInt(LogEntryStatus), NdbSendPending);
}

TEST(NdbLog, RemoveEntryAlwaysSucceeds)
{
    CNdbLog log;
    log.SetStatus(NdbSendSent, Ann);
    // Removing an address that has no entry still returns true and changes nothing.
    EXPECT_TRUE(log.RemoveEntry(Bob));
    EXPECT_EQ(log.GetEntries().size(), 1u);
    EXPECT_TRUE(log.RemoveEntry(Ann));
    EXPECT_TRUE(log.GetEntries().empty());
    EXPECT_EQ(log.FindEntry(Ann), nullptr);
}

TEST(NdbLog, DateRangeSpansFirstAndLatestAttempts)
{
    CNdbLog log;
    QDateTime earliest(QDate(2000, 1, 1), QTime(0, 0));
    QDateTime latest = earliest;
    EXPECT_FALSE(log.GetDateRange(earliest, latest));
    log.SetStatus(NdbSendSent, Ann);
    // An entry with no times gives no range, and the outputs keep their values.
    EXPECT_FALSE(log.GetDateRange(earliest, latest));
    EXPECT_EQ(earliest, QDateTime(QDate(2000, 1, 1), QTime(0, 0)));

    const QDateTime may1(QDate(2007, 5, 1), QTime(10, 0));
    const QDateTime may3(QDate(2007, 5, 3), QTime(9, 30));
    const QDateTime april(QDate(2007, 4, 20), QTime(8, 0));
    // FindEntry returns a const entry, so the test casts to set times directly.
    CNdbLogEntry* ann = const_cast<CNdbLogEntry*>(log.FindEntry(Ann));
    ann->SetField(LogEntryFirstAttempt, CNdbFieldValue(may1));
    ASSERT_TRUE(log.GetDateRange(earliest, latest));
    EXPECT_EQ(earliest, may1);
    // With only a first attempt, that one time is both ends of the range.
    EXPECT_EQ(latest, may1);

    ann->SetField(LogEntryLatestAttempt, CNdbFieldValue(may3));
    log.SetStatus(NdbSendFailed, Bob);
    const_cast<CNdbLogEntry*>(log.FindEntry(Bob))->SetField(LogEntryFirstAttempt, CNdbFieldValue(april));
    ASSERT_TRUE(log.GetDateRange(earliest, latest));
    EXPECT_EQ(earliest, april);
    // The range runs from the earliest first attempt, April for Bob, to the latest latest attempt,
    // May 3 for Ann.
    EXPECT_EQ(latest, may3);
}

TEST(NdbLog, NullMappingSurvivesRoundTripAndIsSkipped)
{
    const QByteArray bytes = LogWithNullMapping();
    CNdbLog log;
    ASSERT_TRUE(NdbTest::ReadRoot(bytes, log));
    ASSERT_EQ(log.GetEntries().size(), 2u);
    // The map keeps Ann's null mapping under her UTF-8 bytes, while FindEntry treats it as no
    // entry.
    EXPECT_EQ(log.GetEntries().count(Ann.toUtf8()), 1u);
    EXPECT_EQ(log.FindEntry(Ann), nullptr);
    EXPECT_EQ(log.FindEntry(Bob)->GetInt(LogEntryStatus), NdbSendSent);
    QDateTime earliest;
    QDateTime latest;
    // The null mapping is skipped, and Bob's entry has no times, so there is no range.
    EXPECT_FALSE(log.GetDateRange(earliest, latest));
    // Writing back reproduces the null mapping byte for byte.
    EXPECT_EQ(NdbTest::WriteRoot(log), bytes);

    // Writing through the null mapping gives the address an entry.
    log.SetStatus(NdbSendPending, Ann);
    ASSERT_NE(log.FindEntry(Ann), nullptr);
    EXPECT_EQ(log.FindEntry(Ann)->GetInt(LogEntryStatus), NdbSendPending);
}

TEST(NdbLog, AddressReadTwiceKeepsItsFirstEntry)
{
    CNdbLogEntry sent;
    sent.SetField(LogEntryStatus, CNdbFieldValue(NdbValueSendStatus, NdbSendSent));
    CNdbLogEntry failed;
    failed.SetField(LogEntryStatus, CNdbFieldValue(NdbValueSendStatus, NdbSendFailed));
    const QByteArray bytes = NdbTest::Write(
        [&](CPSArchive& archive)
        {
            ArchiveWriteInt(archive, 2);
            ArchiveWriteString(archive, Ann);
            ArchiveWriteObject(archive, &sent);
            ArchiveWriteString(archive, Ann);
            ArchiveWriteObject(archive, &failed);
        });
    CNdbLog log;
    ASSERT_TRUE(NdbTest::ReadRoot(bytes, log));
    ASSERT_EQ(log.GetEntries().size(), 1u);
    // When an address is read twice, the first entry stays and the later one is dropped, so the
    // status is Sent.
    EXPECT_EQ(log.FindEntry(Ann)->GetInt(LogEntryStatus), NdbSendSent);
}

// Addresses go into the file in the order of their UTF-16 code units, also where that differs
// from the order of their UTF-8 bytes, and each finds its entry again after a load.
TEST(NdbLog, AddressesAreWrittenInUtf16OrderAndFoundAfterALoad)
{
    // The list mixes case, a shorter address that is a prefix of another, non-ASCII letters, a
    // private-use character above the surrogate range and characters outside the BMP. UTF-16 sorts
    // surrogate pairs below U+E000 while UTF-8 sorts them above it, and "recipient10" sorts before
    // "recipient9".
    const QString addresses[] = {
        QStringLiteral("b@example.com"),
        QStringLiteral("B@example.com"),
        QStringLiteral("a@example.com"),
        QStringLiteral("b@example.co"),
        QStringLiteral("j\u00F6rg@example.com"),
        QStringLiteral("\uFF21@example.com"),
        QStringLiteral("\U0001F600@example.com"),
        QStringLiteral("\uE000@example.com"),
        QStringLiteral("\U00010000@example.com"),
        QStringLiteral("recipient10@example.com"),
        QStringLiteral("recipient9@example.com"),
        QStringLiteral("recipient\U0001F600@example.com"),
        QStringLiteral("recipient\uE000@example.com"),
    };
    CNdbLog log;
    // A std::map keyed by QString orders by its less-than operator, which compares UTF-16 code
    // units, so iterating it gives the expected file order.
    std::map<QString, int> expected;
    int status = NdbSendSent;
    for (const QString& address : addresses)
    {
        log.SetStatus(status, address);
        expected[address] = status;
        // Statuses alternate, so a lookup that found a neighbour's entry would show the wrong
        // status.
        status = status == NdbSendSent ? NdbSendPending : NdbSendSent;
    }

    const QByteArray bytes = NdbTest::WriteRoot(log);
    qsizetype previous = -1;
    for (const auto& [address, status] : expected)
    {
        // Each address's Text record must appear after the previous one's.
        const qsizetype at = bytes.indexOf(Text(address));
        EXPECT_GT(at, previous) << address.toStdString();
        previous = at;
    }

    CNdbLog read;
    ASSERT_TRUE(NdbTest::ReadRoot(bytes, read));
    for (const auto& [address, status] : expected)
    {
        const CNdbLogEntry* entry = read.FindEntry(address);
        ASSERT_NE(entry, nullptr) << address.toStdString();
        EXPECT_EQ(entry->GetInt(LogEntryStatus), status) << address.toStdString();
    }
    // After the load the same bytes come out, so the read keeps the order the write produced.
    EXPECT_EQ(NdbTest::WriteRoot(read), bytes);
}

TEST(NdbLog, EntryOfAnotherClassOrCutDataFailsTheRead)
{
    CNdbSender sender;
    const QByteArray foreign = NdbTest::Write(
        [&sender](CPSArchive& archive)
        {
            ArchiveWriteInt(archive, 1);
            ArchiveWriteString(archive, Ann);
            // A sender object stands where a log entry belongs, and the read must refuse it.
            ArchiveWriteObject(archive, &sender);
        });
    CNdbNewsletter newsletter;
    CNdbLog& log = newsletter.Log();
    EXPECT_FALSE(NdbTest::ReadRoot(foreign, log));

    const QByteArray bytes = LogWithNullMapping();
    // Every proper prefix of valid bytes fails, including the empty one, so a read never succeeds
    // on cut data.
    for (qsizetype size = 0; size < bytes.size(); ++size)
    {
        CNdbLog partial;
        EXPECT_FALSE(NdbTest::ReadRoot(bytes.left(size), partial)) << size;
    }
}

TEST(NdbLogEntry, ArchivesAsKindZeroAndTakesTypedFields)
{
    CNdbLogEntry entry;
    // A log entry archives as kind 0 and a field count of 0.
    EXPECT_EQ(NdbTest::WriteRoot(entry), Int(0) + Int(0));
    EXPECT_EQ(entry.GetAttempts(), 0);
    EXPECT_FALSE(entry.SetField(LogEntryStatus, CNdbFieldValue(NdbValueInt, 10)));
    EXPECT_FALSE(entry.SetField(LogEntryAttempts, CNdbFieldValue(NdbValueSendStatus, 1)));
    EXPECT_FALSE(entry.SetField(LogEntryFirstAttempt, CNdbFieldValue(u"yesterday")));
    // An id with no declared type, such as 55, takes text.
    EXPECT_TRUE(entry.SetField(55, CNdbFieldValue(u"note")));
    EXPECT_EQ(entry.GetClassName(), "CNdbLogEntry");
}

TEST(NdbSender, ArchivesAsKindFiveAndChecksFieldTypes)
{
    CNdbSender sender;
    // A sender archives as kind 5 with no fields.
    EXPECT_EQ(NdbTest::WriteRoot(sender), Int(5) + Int(0));

    struct Case
    {
        int id;
        int acceptedType;
    };
    const Case cases[] = {
        {SenderDelivery, NdbValueSenderKind}, {SenderThreads, NdbValueInt},
        {SenderRelayPort, NdbValueInt},       {SenderPauseAfter, NdbValueInt},
        {SenderPop3Port, NdbValueInt},        {SenderSiteNumber424, NdbValueInt},
        {SenderRelayAuth, NdbValueBool},      {SenderPauseEnabled, NdbValueBool},
        {SenderSiteSwitch426, NdbValueBool},  {SenderTracking, NdbValueBool},
        {SenderSiteStatistics, NdbValueBool}, {SenderRelayServer, NdbValueText},
        {SenderFromAddress, NdbValueText},    {SenderSiteType, NdbValueText},
        {SenderWebViewUpload, NdbValueText},  {12345, NdbValueText},
    };
    for (const Case& c : cases)
    {
        // Each id tries three non-text types and then text, and exactly the type in its row must
        // pass. The unknown id 12345 accepts only text.
        for (const int type : {NdbValueBool, NdbValueInt, NdbValueSenderKind})
            EXPECT_EQ(sender.SetField(c.id, CNdbFieldValue(type, 1)), type == c.acceptedType)
                << c.id << " " << type;
        EXPECT_EQ(sender.SetField(c.id, CNdbFieldValue(u"text")), c.acceptedType == NdbValueText) << c.id;
    }
}

TEST(NdbSender, CopiesAreIndependent)
{
    CNdbSender profile;
    profile.SetField(SenderFromAddress, CNdbFieldValue(u"news@example.com"));
    CNdbSender edited(profile);
    // Editing the copy must not reach the profile it was copied from.
    edited.SetField(SenderFromAddress, CNdbFieldValue(u"other@example.com"));
    edited.SetField(SenderRelayPort, CNdbFieldValue(NdbValueInt, 587));
    EXPECT_EQ(profile.GetString(SenderFromAddress), "news@example.com");
    profile = edited;
    EXPECT_EQ(profile.GetString(SenderFromAddress), "other@example.com");
    // The default 25 is not used because the assignment brought the value 587.
    EXPECT_EQ(profile.GetInt(SenderRelayPort, 25), 587);
    EXPECT_EQ(profile.GetKind(), NdbKindSender);
}

TEST(NdbSendJournal, RestoredStatusesKeepTheirAttemptsAndTimes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("news.kvnl"));
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(1800000000000);
    const QDateTime latest = first.addSecs(3600);
    QFile journal(CNdbSendJournal::PathFor(path));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    // A deferral and the later delivery of one address, and a line from before times were kept.
    journal.write("40\tann%40example.com\t" + QByteArray::number(first.toMSecsSinceEpoch()) + "\n" +
                  "10\tann%40example.com\t" + QByteArray::number(latest.toMSecsSinceEpoch()) + "\n" +
                  "30\tbob%40example.com\n");
    journal.close();

    CNdbNewsletter newsletter;
    CNdbLog& log = newsletter.Log();
    EXPECT_EQ(TakeIn(newsletter, path), 3);
    const CNdbLogEntry* ann = log.FindEntry(QStringLiteral("ann@example.com"));
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->GetInt(LogEntryStatus), NdbSendSent);
    // Ann's two lines count two attempts; her first time comes from the first line and her latest
    // time from the second.
    EXPECT_EQ(ann->GetAttempts(), 2);
    EXPECT_EQ(TimeOf(*ann, LogEntryFirstAttempt), first);
    EXPECT_EQ(TimeOf(*ann, LogEntryLatestAttempt), latest);
    const CNdbLogEntry* bob = log.FindEntry(QStringLiteral("bob@example.com"));
    ASSERT_NE(bob, nullptr);
    // The test expects the line whose status number is 30 to leave Bob failed permanently.
    EXPECT_EQ(bob->GetInt(LogEntryStatus), NdbSendFailedPermanently);
    EXPECT_EQ(bob->GetAttempts(), 1);
    // Bob's line has no time, yet he still counts one attempt and gets a valid first-attempt time.
    EXPECT_TRUE(TimeOf(*bob, LogEntryFirstAttempt).isValid());
}

// A reason goes into the journal with its kind and values and comes back into the log as the
// send window would have written it, whatever its server reply holds.
TEST(NdbSendJournal, AReasonComesBackAsItWasRecorded)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("news.kvnl"));
    const Reason refused{
        .kind = Reason::Kind::ServerReply, .reply = 550, .text = "550 5.1.1\tno such user\n%41 & more"};
    const Reason silent{.kind = Reason::Kind::Silent, .waitedMs = 300000, .stage = Reason::Stage::Greeting};
    CNdbSendJournal journal(path);
    ASSERT_TRUE(journal.Open());
    ASSERT_TRUE(journal.Append(NdbSendFailedPermanently, QStringLiteral("ann@example.com"), refused));
    ASSERT_TRUE(journal.Append(NdbSendPending, QStringLiteral("bob@example.com"), silent));
    ASSERT_TRUE(journal.Append(NdbSendSent, QStringLiteral("cy@example.com")));

    CNdbNewsletter newsletter;
    CNdbLog& log = newsletter.Log();
    EXPECT_EQ(TakeIn(newsletter, path), 3);
    EXPECT_EQ(Reason::FromStored(log.FindEntry(QStringLiteral("ann@example.com"))->GetString(LogEntryReason)),
              refused);
    EXPECT_EQ(Reason::FromStored(log.FindEntry(QStringLiteral("bob@example.com"))->GetString(LogEntryReason)),
              silent);
    // A line appended without a reason leaves the reason field empty.
    EXPECT_TRUE(log.FindEntry(QStringLiteral("cy@example.com"))->GetString(LogEntryReason).isEmpty());
}

TEST(NdbSendJournal, ALineNeverLowersTheStatusTheLogHolds)
{
    constexpr int None = 0;
    constexpr int Sent = NdbSendSent;
    constexpr int Failed = NdbSendFailed;
    constexpr int Refused = NdbSendFailedPermanently;
    constexpr int Pending = NdbSendPending;
    constexpr int Unknown = NdbSendUnknown;
    struct Case
    {
        int logged;
        std::vector<int> journalled;
        int expected;
        int applied;
    };
    // Each row gives the logged status, the journalled lines in order, the status expected
    // afterwards and how many lines take effect. For example, Unknown then Pending stays Unknown
    // with none applied, while Sent then Unknown and Pending ends at Pending with only the Pending
    // line applied.
    const Case cases[] = {
        {None, {Pending}, Pending, 1},
        {None, {Unknown}, Unknown, 1},
        {None, {Pending, Sent}, Sent, 2},
        {Pending, {Pending}, Pending, 1},
        {Pending, {Unknown}, Unknown, 1},
        {Pending, {Refused}, Refused, 1},
        // The answer after a hand-over line, whatever it is: a message refused at its end did
        // not arrive.
        {None, {Unknown, Pending}, Pending, 2},
        {Sent, {Unknown, Pending}, Pending, 1},
        {Unknown, {Pending}, Unknown, 0},
        {Unknown, {Sent}, Sent, 1},
        {Unknown, {Refused}, Refused, 1},
        {Sent, {Pending}, Sent, 0},
        {Sent, {Unknown}, Sent, 0},
        {Refused, {Pending}, Refused, 0},
        {Failed, {Sent}, Sent, 1},
        {Sent, {Refused}, Refused, 1},
        // Numbers that are no status.
        {Pending, {7, -1, 0}, Pending, 0},
    };
    for (const Case& c : cases)
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("news.kvnl"));
        CNdbNewsletter newsletter;
        CNdbLog& log = newsletter.Log();
        // A logged status also gets a reason and one attempt, so the test can tell whether a line
        // changed the entry.
        if (c.logged != None)
        {
            log.SetStatus(c.logged, Ann);
            log.SetReason(Ann, QStringLiteral("as logged"));
            // Before the journalled try.
            log.CountAttempt(Ann, QDateTime::fromMSecsSinceEpoch(1700000000000));
        }
        QFile journal(CNdbSendJournal::PathFor(path));
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
        std::string name = std::to_string(c.logged) + " then";
        for (const int status : c.journalled)
        {
            // Each line carries the same later time and the reason "journalled".
            journal.write(QByteArray::number(status) + "\tann%40example.com\t1800000000000\tjournalled\n");
            name += ' ' + std::to_string(status);
        }
        journal.close();

        EXPECT_EQ(TakeIn(newsletter, path), c.applied) << name;
        const CNdbLogEntry* entry = log.FindEntry(Ann);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->GetInt(LogEntryStatus), c.expected) << name;
        // A line not taken leaves the whole entry as the log had it.
        EXPECT_EQ(entry->GetString(LogEntryReason), c.applied > 0 ? "journalled" : "as logged") << name;
        // The attempt count is one for the seeded entry, plus one for each line that took effect.
        EXPECT_EQ(entry->GetAttempts(), (c.logged != None ? 1 : 0) + c.applied) << name;
    }
}

// A journal taken in where the log holds its lines already (its send window wrote them, or an
// earlier save took it in) counts no attempt twice; a save takes in what the log lacks, then the
// journal goes.
TEST(NdbSendJournal, ASaveTakesInTheJournalBeforeItGoesAndCountsNothingTwice)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("news.kvnl"));
    const QDateTime sent = QDateTime::currentDateTime().addSecs(-60);
    CNdbNewsletter newsletter(QStringLiteral("News"));
    newsletter.SetField(NewsletterPath, CNdbFieldValue(path));
    // Only the lines of its recipients enter a newsletter's log.
    for (const QString& address : {Ann, Bob})
    {
        auto user = std::make_unique<CNdbUser>();
        user->SetField(UserEmail, CNdbFieldValue(address));
        newsletter.Users().AddUser(std::move(user));
    }
    // The first save writes the newsletter before any journal exists.
    ASSERT_TRUE(newsletter.Save(path, QStringLiteral("test"), 1, 0));
    {
        // The block closes the journal before the next save takes it in.
        CNdbSendJournal journal(path);
        ASSERT_TRUE(journal.Open());
        ASSERT_TRUE(journal.Append(NdbSendSent, Ann));
        ASSERT_TRUE(journal.Append(NdbSendSent, Bob));
    }
    // The window wrote Ann's line into the log; Bob's never reached it.
    newsletter.Log().SetStatus(NdbSendSent, Ann);
    newsletter.Log().CountAttempt(Ann);

    // The second save takes in Bob's line and then deletes the journal; Ann's line counts no
    // second attempt.
    ASSERT_TRUE(newsletter.Save(path, QStringLiteral("test"), 1, 0));
    EXPECT_FALSE(QFile::exists(CNdbSendJournal::PathFor(path)));
    CNdbNewsletter reopened;
    ASSERT_TRUE(reopened.Load(path));
    for (const QString& address : {Ann, Bob})
    {
        const CNdbLogEntry* entry = reopened.Log().FindEntry(address);
        ASSERT_NE(entry, nullptr) << address.toStdString();
        EXPECT_EQ(entry->GetInt(LogEntryStatus), NdbSendSent) << address.toStdString();
        EXPECT_EQ(entry->GetAttempts(), 1) << address.toStdString();
    }

    // Taken in twice, a journal counts its lines once.
    CNdbNewsletter takenTwice;
    QFile journal(CNdbSendJournal::PathFor(path));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write("10\tann%40example.com\t" + QByteArray::number(sent.toMSecsSinceEpoch()) + "\n");
    journal.close();
    // Both takes return the word for the line, but the attempt is counted only once.
    EXPECT_EQ(TakeIn(takenTwice, path), 1);
    EXPECT_EQ(TakeIn(takenTwice, path), 1);
    EXPECT_EQ(takenTwice.Log().FindEntry(Ann)->GetAttempts(), 1);
}

// Each message's hand-over line is on disk before its end of data goes: a recipient whose last
// line it is may have the message and reads "unknown"; the answer that follows replaces it. Only a
// try that reached a server counts an attempt, and a delivery counts one, not one per line.
TEST(NdbSendJournal, AHandOverIsUnknownUntilItsAnswerAndADeliveryCountsOneAttempt)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("news.kvnl"));
    const QString cy = QStringLiteral("cy@example.com");
    const QString dan = QStringLiteral("dan@example.com");
    const Reason unreachable{.kind = Reason::Kind::ConnectionRefused};
    const Reason later{.kind = Reason::Kind::ServerReply, .reply = 451, .text = "451 try later"};
    {
        CNdbSendJournal journal(path);
        ASSERT_TRUE(journal.Open());
        ASSERT_TRUE(journal.HandOver(Ann));
        ASSERT_TRUE(journal.Append(NdbSendSent, Ann, {}, false));
        ASSERT_TRUE(journal.HandOver(Bob));
        ASSERT_TRUE(journal.Append(NdbSendPending, cy, unreachable, false));
        ASSERT_TRUE(journal.HandOver(dan));
        ASSERT_TRUE(journal.Append(NdbSendPending, dan, later, false));
    }
    CNdbNewsletter newsletter;
    CNdbLog& log = newsletter.Log();
    // Six lines were written, and each one yields a word.
    EXPECT_EQ(TakeIn(newsletter, path), 6);
    const struct
    {
        QString address;
        int status;
        int attempts;
        Reason reason;
    } expected[] = {
        {Ann, NdbSendSent, 1, {}},
        {Bob, NdbSendUnknown, 1, {}},
        {cy, NdbSendPending, 0, unreachable},
        {dan, NdbSendPending, 1, later},
    };
    for (const auto& e : expected)
    {
        const CNdbLogEntry* entry = log.FindEntry(e.address);
        ASSERT_NE(entry, nullptr) << e.address.toStdString();
        EXPECT_EQ(entry->GetInt(LogEntryStatus), e.status) << e.address.toStdString();
        EXPECT_EQ(entry->GetAttempts(), e.attempts) << e.address.toStdString();
        EXPECT_EQ(Reason::FromStored(entry->GetString(LogEntryReason)), e.reason) << e.address.toStdString();
    }
}

// A send begins with a line on disk, so a journal that cannot be written refuses the send before
// anyone is mailed; a line an earlier end cut short is not made whole by the next send's lines.
TEST(NdbSendJournal, OpenRefusesAJournalItCannotWriteAndEndsACutLine)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("news.kvnl"));
    // A journal for an unsaved newsletter has no path, so Open fails with ENOENT.
    CNdbSendJournal unsaved{QString()};
    EXPECT_FALSE(unsaved.Open());
    EXPECT_EQ(unsaved.Failure(), ENOENT);
    // The journal's path is made a link to a file that does not exist.
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("elsewhere")), CNdbSendJournal::PathFor(path)));
    CNdbSendJournal linked(path);
    EXPECT_FALSE(linked.Open());
    // Open refuses the link with ELOOP rather than following it.
    EXPECT_EQ(linked.Failure(), ELOOP);
    // After a failed Open, HandOver fails as well, so no message is handed over.
    EXPECT_FALSE(linked.HandOver(Ann));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("elsewhere"))));
    ASSERT_TRUE(QFile::remove(CNdbSendJournal::PathFor(path)));

    QFile cut(CNdbSendJournal::PathFor(path));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // The second line ends without a newline, as a write cut short leaves it.
    cut.write("30\tcy%40example.com\t1800000000000\n10\tann%40exam");
    cut.close();
    {
        CNdbSendJournal journal(path);
        ASSERT_TRUE(journal.Open());
        // Bob's line must begin on a new line, so the cut text stays a broken line of its own.
        ASSERT_TRUE(journal.HandOver(Bob));
    }
    CNdbNewsletter newsletter;
    CNdbLog& log = newsletter.Log();
    // The two words are Cy's line and Bob's hand-over; the cut line yields none.
    EXPECT_EQ(TakeIn(newsletter, path), 2);
    EXPECT_EQ(log.FindEntry(Ann), nullptr);
    // Neither the whole address nor the cut one gains an entry.
    EXPECT_EQ(log.FindEntry(QStringLiteral("ann@exam")), nullptr);
    ASSERT_NE(log.FindEntry(QStringLiteral("cy@example.com")), nullptr);
    ASSERT_NE(log.FindEntry(Bob), nullptr);
    EXPECT_EQ(log.FindEntry(Bob)->GetInt(LogEntryStatus), NdbSendUnknown);
}

// Deliveries of many connections hand over at once and share the syncs: each gets its line on
// disk, whole and once.
TEST(NdbSendJournal, ManyConnectionsHandOverAtOnce)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("news.kvnl"));
    constexpr int Connections = 16;
    constexpr int Messages = 40;
    {
        CNdbSendJournal journal(path);
        ASSERT_TRUE(journal.Open());
        std::vector<std::thread> connections;
        // The atomic counter sums the hand-over results from every thread.
        std::atomic<int> handedOver{0};
        for (int c = 0; c < Connections; ++c)
            connections.emplace_back(
                [&, c]
                {
                    for (int m = 0; m < Messages; ++m)
                    {
                        const QString address = QStringLiteral("r%1-%2@example.com").arg(c).arg(m);
                        // The bool result adds 1 when a hand-over succeeds, so the total equals
                        // the message count only if every hand-over reached the disk.
                        handedOver += journal.HandOver(address);
                        journal.Append(NdbSendSent, address, {}, false);
                    }
                });
        for (std::thread& connection : connections)
            connection.join();
        EXPECT_EQ(handedOver, Connections * Messages);
    }
    CNdbNewsletter newsletter;
    CNdbLog& log = newsletter.Log();
    // Each message wrote two lines, a hand-over and an answer, and each yields a word.
    EXPECT_EQ(TakeIn(newsletter, path), 2 * Connections * Messages);
    for (int c = 0; c < Connections; ++c)
        for (int m = 0; m < Messages; ++m)
        {
            const CNdbLogEntry* entry = log.FindEntry(QStringLiteral("r%1-%2@example.com").arg(c).arg(m));
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->GetInt(LogEntryStatus), NdbSendSent);
            // Exactly one attempt per address shows that no line was lost, split or written twice.
            EXPECT_EQ(entry->GetAttempts(), 1);
        }
}

// Only a message that went over leaves a record that the newsletter file may lack.
TEST(NdbSendJournal, HoldsAHandOverOnlyWhenAMessageWentOver)
{
    const struct
    {
        const char* name;
        const char* lines;
        bool handOver;
    } cases[] = {
        {"no journal", nullptr, false},
        {"only the start", "start\t1700000000000\n", false},
        {"a deferral without a message", "start\t1700000000000\n40\tann%40example.com\t1700000000001\t\t0\n",
         false},
        {"a hand-over", "start\t1700000000000\n50\tann%40example.com\t1700000000001\n", true},
        {"a hand-over and its answer",
         "start\t1700000000000\n50\tann%40example.com\t1700000000001\n10\tann%40example."
         "com\t1700000000002\t\t0\n",
         true},
        {"a hand-over cut short", "start\t1700000000000\n50\tann%40exa", false},
    };
    for (const auto& c : cases)
    {
        // The trace names the case in every failure inside this iteration.
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("news.kvnl"));
        // A null line list means no journal file is made.
        if (c.lines)
        {
            QFile journal(CNdbSendJournal::PathFor(path));
            ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
            // The QFile closes when it leaves scope, before HoldsHandOver reads the file.
            journal.write(c.lines);
        }
        // Only a whole hand-over line counts; a start line, a deferral or a hand-over cut short
        // does not.
        EXPECT_EQ(CNdbSendJournal::HoldsHandOver(path), c.handOver);
    }
}
