#include "mail/SendPlan.h"
#include "SendTestSupport.h"
#include "ndb/NdbLogEntry.h"
#include "ndb/NdbSendJournal.h"
#include "ndb/NdbSendRecord.h"
#include "support/QStringPrinter.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace ndb
{
// A recipient in a failure's list by address.
void PrintTo(CNdbUser* user, std::ostream* out)
{
    *out << (user ? user->GetString(UserEmail).toStdString() : std::string("no recipient"));
}
} // namespace ndb

namespace
{
using namespace ndb;

// What the file's log says of an address before the send.
enum class Logged
{
    Nothing,
    Sent,
    Deferred,
    FailedForGood,
    UnknownUnanswered, // the server did not answer after the whole message
    UnknownStopped,    // the send stopped while the message went over
};

// What the record of the issue on this computer says of it.
enum class Recorded
{
    Nothing,
    DeliveredHere,    // a send from this very file handed it over and the server took it
    DeliveredInCopy,  // a send from another copy did
    HandedOverInCopy, // another copy handed it over and no answer came
    ClearedAfterCopy, // another copy delivered it, then the person cleared its send status
    ReturnedTemporary,
};

enum class Plan
{
    Mailed,
    AskedAbout,
    LeftOutMailedElsewhere,
    LeftOut,
};

class SendPlanTest : public testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_folder.path() + QStringLiteral("/state")));
        m_newsletter->SetField(NewsletterPath, CNdbFieldValue(m_path));
    }
    void TearDown() override { qunsetenv("XDG_STATE_HOME"); }

    void Log(const QString& address, Logged logged)
    {
        CNdbLog& log = m_newsletter->Log();
        switch (logged)
        {
        case Logged::Nothing:
            break;
        case Logged::Sent:
            log.SetStatus(NdbSendSent, address);
            break;
        case Logged::Deferred:
            log.SetStatus(NdbSendPending, address);
            break;
        case Logged::FailedForGood:
            log.SetStatus(NdbSendFailedPermanently, address);
            break;
        case Logged::UnknownUnanswered:
            log.SetStatus(NdbSendUnknown, address);
            log.SetReason(address, Reason{.kind = Reason::Kind::NotAReply});
            break;
        case Logged::UnknownStopped:
            log.SetStatus(NdbSendUnknown, address);
            break;
        }
    }

    void Record(const QString& address, Recorded recorded)
    {
        const QString issue = m_newsletter->GetString(ndb::NewsletterId);
        switch (recorded)
        {
        case Recorded::Nothing:
            break;
        case Recorded::DeliveredHere:
        case Recorded::DeliveredInCopy:
        case Recorded::HandedOverInCopy:
        case Recorded::ClearedAfterCopy:
        {
            CNdbSendJournal journal(recorded == Recorded::DeliveredHere ? m_path : m_copy, issue);
            ASSERT_TRUE(journal.Open());
            ASSERT_TRUE(journal.HandOver(address));
            if (recorded != Recorded::HandedOverInCopy)
                ASSERT_TRUE(journal.Append(NdbSendSent, address));
            break;
        }
        case Recorded::ReturnedTemporary:
            ASSERT_EQ(CNdbSendRecord::SetStates(issue, {{address, NdbSendPending}}), 0);
            break;
        }
        if (recorded == Recorded::ClearedAfterCopy)
            ASSERT_EQ(CNdbSendRecord::SetStates(issue, {{address, 0}}), 0);
    }

    QTemporaryDir m_folder;
    QString m_path{m_folder.path() + QStringLiteral("/Spring.kvnl")};
    QString m_copy{m_folder.path() + QStringLiteral("/Spring backup.kvnl")};
    std::unique_ptr<CNdbNewsletter> m_newsletter{SendTest::MakeNewsletter(0, {QStringLiteral("one.test")})};
};

void AddRecipient(CNdbNewsletter& newsletter, const QString& address, bool blocked)
{
    auto user = std::make_unique<CNdbUser>();
    user->SetField(UserEmail, CNdbFieldValue(address));
    if (blocked)
        user->SetField(UserBlocked, CNdbFieldValue(NdbValueBool, 1));
    newsletter.Users().AddUser(std::move(user));
}

// Where each recipient stands decides the plan: the log and the record of the issue together,
// the record's addresses matched whatever their capitals, the person's own word in the record
// standing over what a copy did. The person is asked about those in doubt only, and told of those
// another copy mailed, with that copy and the time.
TEST_F(SendPlanTest, TheLogAndTheRecordTogetherDecideWhoIsMailedAndWhoIsAskedAbout)
{
    const struct
    {
        const char* address;
        const char* recordedAs;
        Logged logged;
        Recorded recorded;
        bool blocked;
        Plan plan;
    } cases[] = {
        {"new@one.test", "new@one.test", Logged::Nothing, Recorded::Nothing, false, Plan::Mailed},
        {"blocked@one.test", "blocked@one.test", Logged::Nothing, Recorded::Nothing, true, Plan::LeftOut},
        {"sent@one.test", "sent@one.test", Logged::Sent, Recorded::Nothing, false, Plan::LeftOut},
        {"refused@one.test", "refused@one.test", Logged::FailedForGood, Recorded::Nothing, false,
         Plan::LeftOut},
        {"deferred@one.test", "deferred@one.test", Logged::Deferred, Recorded::Nothing, false, Plan::Mailed},
        {"silent@one.test", "silent@one.test", Logged::UnknownUnanswered, Recorded::Nothing, false,
         Plan::AskedAbout},
        {"stopped@one.test", "stopped@one.test", Logged::UnknownStopped, Recorded::Nothing, false,
         Plan::AskedAbout},
        {"copy@one.test", "Copy@ONE.test", Logged::Nothing, Recorded::DeliveredInCopy, false,
         Plan::LeftOutMailedElsewhere},
        {"lost@one.test", "lost@one.test", Logged::Nothing, Recorded::DeliveredHere, false,
         Plan::LeftOutMailedElsewhere},
        {"handed@one.test", "handed@one.test", Logged::Nothing, Recorded::HandedOverInCopy, false,
         Plan::AskedAbout},
        {"cleared@one.test", "cleared@one.test", Logged::Sent, Recorded::ClearedAfterCopy, false,
         Plan::Mailed},
        {"bounced@one.test", "bounced@one.test", Logged::Sent, Recorded::ReturnedTemporary, false,
         Plan::Mailed},
        {"blockedcopy@one.test", "blockedcopy@one.test", Logged::Nothing, Recorded::DeliveredInCopy, true,
         Plan::LeftOut},
    };
    std::vector<CNdbUser*> mailed;
    int askedAbout = 0;
    int elsewhere = 0;
    for (const auto& c : cases)
    {
        const QString address = QString::fromLatin1(c.address);
        AddRecipient(*m_newsletter, address, c.blocked);
        Log(address, c.logged);
        Record(QString::fromLatin1(c.recordedAs), c.recorded);
        if (c.plan == Plan::Mailed)
            mailed.push_back(m_newsletter->Users().GetUsers().back().get());
        askedAbout += c.plan == Plan::AskedAbout;
        elsewhere += c.plan == Plan::LeftOutMailedElsewhere;
    }
    CSendPlan plan = CSendPlan::Prepare(*m_newsletter, SendTest::AllUsers(*m_newsletter), false);
    EXPECT_EQ(plan.ToMail(), mailed);
    EXPECT_EQ(plan.InDoubt(), askedAbout);
    EXPECT_EQ(plan.UnansweredInDoubt(), 1);
    EXPECT_EQ(plan.Elsewhere().count, elsewhere);
    // Of the copies that mailed them, the person is told of the other copy, not this file.
    EXPECT_FALSE(plan.Elsewhere().fromThisFile);
    EXPECT_EQ(plan.Elsewhere().mailing.file, m_copy);
    EXPECT_TRUE(plan.Elsewhere().mailing.When().isValid());

    // Yes to those in doubt mails them too; leaving the others out writes them as sent into the
    // log, so that the file tells the same from now on and the next plan leaves them out unasked.
    plan.MailInDoubt();
    EXPECT_EQ(int(plan.ToMail().size()), int(mailed.size()) + askedAbout);
    plan.LeaveOutMailedElsewhere(*m_newsletter);
    for (const char* address : {"copy@one.test", "lost@one.test"})
    {
        const CNdbLogEntry* entry = m_newsletter->Log().FindEntry(QString::fromLatin1(address));
        ASSERT_NE(entry, nullptr) << address;
        EXPECT_EQ(entry->GetInt(LogEntryStatus), NdbSendSent) << address;
    }
    EXPECT_EQ(CSendPlan::Prepare(*m_newsletter, SendTest::AllUsers(*m_newsletter), false).Elsewhere().count,
              0);
}

// Mailed from this file only, by a send whose log was lost: the person is told, not asked. A new
// issue instead mails everyone of the list who is not blocked, under a new identifier with an
// empty log; a test send mails its list whatever the log and the record say.
TEST_F(SendPlanTest, ANewIssueMailsEveryoneAndATestSendItsList)
{
    AddRecipient(*m_newsletter, QStringLiteral("ann@one.test"), false);
    AddRecipient(*m_newsletter, QStringLiteral("bob@one.test"), false);
    AddRecipient(*m_newsletter, QStringLiteral("cy@one.test"), true);
    Record(QStringLiteral("ann@one.test"), Recorded::DeliveredHere);
    Log(QStringLiteral("bob@one.test"), Logged::Sent);
    const std::vector<CNdbUser*> users = SendTest::AllUsers(*m_newsletter);

    CSendPlan plan = CSendPlan::Prepare(*m_newsletter, users, false);
    EXPECT_TRUE(plan.ToMail().empty());
    EXPECT_EQ(plan.Elsewhere().count, 1);
    EXPECT_TRUE(plan.Elsewhere().fromThisFile);
    EXPECT_FALSE(plan.IsEmpty());

    EXPECT_EQ(CSendPlan::Prepare(*m_newsletter, users, true).ToMail(),
              (std::vector<CNdbUser*>{users[0], users[1]}));

    const QString issue = m_newsletter->GetString(ndb::NewsletterId);
    plan.StartNewIssue(*m_newsletter);
    EXPECT_TRUE(plan.StartedNewIssue());
    EXPECT_NE(m_newsletter->GetString(ndb::NewsletterId), issue);
    EXPECT_TRUE(m_newsletter->Log().GetEntries().empty());
    EXPECT_EQ(plan.ToMail(), (std::vector<CNdbUser*>{users[0], users[1]}));
    EXPECT_EQ(plan.Elsewhere().count, 0);
    EXPECT_EQ(plan.InDoubt(), 0);
}

// Abort while a large record is read: the reading looks at the stop between its lines, not only
// at its end, and a plan told to stop mails nobody and asks nothing. Ten thousand addresses take
// some twenty thousand lines: the stop is seen long before the last.
TEST_F(SendPlanTest, AReadingToldToStopEndsBeforeItsEndAndMailsNobody)
{
    const QString issue = m_newsletter->GetString(ndb::NewsletterId);
    {
        // Written as a send writes it, but not synced after each hand-over: ten thousand syncs
        // took over a minute on the busy disk of a whole run, and the reading is what the case is
        // about.
        CNdbSendJournal::SetDataSyncForTesting([](int) { return 0; });
        const auto synced = qScopeGuard([] { CNdbSendJournal::SetDataSyncForTesting(nullptr); });
        CNdbSendJournal copy(m_copy, issue);
        ASSERT_TRUE(copy.Open());
        for (int i = 0; i < 10000; ++i)
        {
            const QString address = QStringLiteral("r%1@one.test").arg(i);
            AddRecipient(*m_newsletter, address, false);
            ASSERT_TRUE(copy.HandOver(address));
            ASSERT_TRUE(copy.Append(NdbSendSent, address));
        }
    }
    AddRecipient(*m_newsletter, QStringLiteral("new@one.test"), false);
    const std::vector<CNdbUser*> users = SendTest::AllUsers(*m_newsletter);

    const std::atomic<bool> going{false};
    const CSendPlan read = CSendPlan::Prepare(*m_newsletter, users, false, {}, &going);
    EXPECT_FALSE(read.Stopped());
    EXPECT_EQ(read.Elsewhere().count, 10000);
    EXPECT_EQ(read.ToMail(), std::vector<CNdbUser*>{users.back()});
    const CNdbSendRecord whole(issue, &going);
    EXPECT_FALSE(whole.Stopped());
    EXPECT_NE(whole.Find(QStringLiteral("r9999@one.test")), nullptr);

    const std::atomic<bool> stop{true};
    const CNdbSendRecord stopped(issue, &stop);
    EXPECT_TRUE(stopped.Stopped());
    EXPECT_TRUE(stopped.IsEmpty()) << "half a record read is no record";
    const CSendPlan plan = CSendPlan::Prepare(*m_newsletter, users, false, {}, &stop);
    EXPECT_TRUE(plan.Stopped());
    EXPECT_TRUE(plan.IsEmpty());
    EXPECT_FALSE(plan.IsSentToAll());
    EXPECT_EQ(plan.Elsewhere().count, 0);
}
} // namespace
