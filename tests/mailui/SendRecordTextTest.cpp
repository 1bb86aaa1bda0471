/*
 * Checks the words of the boxes a Send shows when its issue's lock is held by another send or
 * cannot be taken. Each test points XDG_STATE_HOME at a temporary folder, builds a real lock there
 * and has a second taker get Busy or Failed. What that taker reports goes into SendRecordText, and
 * the resulting box is checked piece by piece. The ages of the lock and of the record are set
 * through their change times, so each case sees exactly the silence it names.
 */
#include "mailui/SendRecordText.h"
#include "ndb/NdbIssueLock.h"
#include "ndb/NdbSendRecord.h"
#include "support/ScopedEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
// One issue for every test, so that the lock's path and the record's path are both named from it.
const QString Issue = QStringLiteral("{6a1c0e52-5d1b-4c8e-9a57-2f5b8b9e0d11}");

// The file at the path last changed that many seconds ago.
bool ChangedSecondsAgo(const QString& path, qint64 seconds)
{
    const qint64 when = QDateTime::currentSecsSinceEpoch() - seconds;
    // Both the access and the change time are set to now minus seconds; for 65 that is a minute
    // and five seconds ago.
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}
} // namespace

// A second Send of an issue that another send holds is told how long that send has been silent:
// the later of its taking the lock and its last line in the issue's record, in the unit a person
// counts in.
TEST(SendRecordText, TheBusyBoxSaysHowLongTheHolderHasBeenSilent)
{
    QTemporaryDir state;
    // Locks and records land in the temporary folder and go with it when the test ends.
    const ScopedEnvironment stateHome("XDG_STATE_HOME", QFile::encodeName(state.path()));
    const QString holderFile = state.filePath(QStringLiteral("Spring.kvnl"));
    ndb::CNdbIssueLock holder;
    // The holder keeps the lock through every case; each case takes a second one against it.
    ASSERT_EQ(holder.Take(Issue, holderFile), ndb::CNdbIssueLock::Outcome::Taken);
    const QString lock = ndb::CNdbIssueLock::PathFor(Issue);
    const QString record = ndb::CNdbSendRecord::PathFor(Issue);
    constexpr qint64 Minute = 60;
    constexpr qint64 Hour = 60 * Minute;
    constexpr qint64 Day = 24 * Hour;
    // The later change wins: a lock three days old with a record 90 minutes old reads "an hour",
    // and a lock at five hours and ten seconds beats a record six hours old and reads "5 hours".
    const struct
    {
        qint64 lockAge;
        qint64 recordAge; // -1: the send has written no line yet
        const char* said;
    } cases[] = {
        {20, -1, "It last showed a sign of life less than a minute ago."},
        {Minute + 5, -1, "It has shown no sign of life for a minute."},
        {25 * Minute, -1, "It has shown no sign of life for 25 minutes."},
        {3 * Day, 90 * Minute, "It has shown no sign of life for an hour."},
        {5 * Hour + 10, 6 * Hour, "It has shown no sign of life for 5 hours."},
        {Day + Hour, -1, "It has shown no sign of life for a day."},
        {3 * Day, 4 * Day, "It has shown no sign of life for 3 days."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.said);
        // Removed first, so a case with no line in the record does not see the previous case's
        // record.
        QFile::remove(record);
        if (c.recordAge >= 0)
        {
            QFile file(record);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("start\t1\n") > 0);
            file.close();
            ASSERT_TRUE(ChangedSecondsAgo(record, c.recordAge));
        }
        ASSERT_TRUE(ChangedSecondsAgo(lock, c.lockAge));
        ndb::CNdbIssueLock second;
        // The second taker uses another newsletter file, and the box must name the holder's file,
        // not this one.
        ASSERT_EQ(second.Take(Issue, state.filePath(QStringLiteral("Copy.kvnl"))),
                  ndb::CNdbIssueLock::Outcome::Busy);
        const QString box = SendRecordText::Busy(second.Holder(), second.Path(), second.HolderLastSeen());
        EXPECT_TRUE(box.startsWith(
            QStringLiteral("Nothing was sent: this newsletter is being sent from %1 at this moment.")
                .arg(holderFile)))
            << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("that send holds the lock %1. %2\n\n").arg(lock, c.said)))
            << box.toStdString();
        EXPECT_TRUE(
            box.endsWith(QStringLiteral("Look again now? Answer Yes once that send has ended: this send "
                                        "then goes on, and those it mailed are left out.")))
            << box.toStdString();
    }
}

// Something else at the lock's place is named as what it is, the lock's path with it, never as the
// record of the sends.
TEST(SendRecordText, ALinkAtTheLocksPlaceIsCalledALink)
{
    QTemporaryDir state;
    const ScopedEnvironment stateHome("XDG_STATE_HOME", QFile::encodeName(state.path()));
    // The folder must stand before a link can be made in it.
    ASSERT_EQ(ndb::CNdbSendRecord::PrepareFolder(), 0);
    const QString lock = ndb::CNdbIssueLock::PathFor(Issue);
    // The link points at a file that does not exist, so following it would create that file.
    ASSERT_TRUE(QFile::link(state.filePath(QStringLiteral("elsewhere")), lock));
    ndb::CNdbIssueLock taker;
    ASSERT_EQ(taker.Take(Issue, state.filePath(QStringLiteral("Spring.kvnl"))),
              ndb::CNdbIssueLock::Outcome::Failed);
    const QString box = SendRecordText::LockRefused(taker.Path(), taker.Error());
    EXPECT_TRUE(
        box.startsWith(QStringLiteral("Nothing was sent: the lock of this newsletter's sends, %1, cannot be "
                                      "taken in the folder %2: %1 is a symbolic link, ")
                           .arg(lock, ndb::CNdbSendRecord::Folder())))
        << box.toStdString();
    EXPECT_TRUE(
        box.contains(QStringLiteral("not a lock of this program. Move it away; the next Send makes a new "
                                    "lock")))
        << box.toStdString();
    // A link is reported as a link, so the wording meant for a record must not appear.
    EXPECT_FALSE(box.contains(QStringLiteral("record of this program"))) << box.toStdString();
    EXPECT_FALSE(QFileInfo::exists(state.filePath(QStringLiteral("elsewhere")))) << "the link was followed";
}
