#include "mail/SendRun.h"
#include "SendTestSupport.h"
#include "mail/KVSmtpServer.h"
#include "ndb/NdbSendJournal.h"
#include "ndb/NdbSendRecord.h"
#include "peers/SmtpSinkServer.h"
#include "support/QStringPrinter.h"

#include <QTemporaryDir>

#include <future>
#include <shared_mutex>
#include <thread>

#include <gtest/gtest.h>

using namespace SendTest;

namespace
{
// The records of sends kept in a folder of the case's own while it lives.
class StateFolder
{
public:
    explicit StateFolder(const QString& path) { qputenv("XDG_STATE_HOME", QFile::encodeName(path)); }
    ~StateFolder() { qunsetenv("XDG_STATE_HOME"); }
    StateFolder(const StateFolder&) = delete;
    StateFolder& operator=(const StateFolder&) = delete;
};

// How many copies each address received.
std::map<QString, int> Copies(const StoringSmtpServer& relay)
{
    std::map<QString, int> copies;
    for (const QByteArray& message : relay.Messages())
        ++copies[ReadCopy(message).to];
    return copies;
}
} // namespace

// A send ends and compacts a large record of its issue while another window saves a Clear Send
// Status of three recipients of a copy: the clear stays, and the next Send, from the copy or from
// the file that sent, mails those three once more and nobody else.
TEST(SendRun, AClearSavedWhileASendCompactsTheRecordMailsThoseThreeOnceMore)
{
    // The workers' pace between recipients is not the question: thirteen takes at the real pace
    // were seven seconds of the case.
    const ShortTakePause pause;
    const QTemporaryDir folder;
    const StateFolder state(folder.filePath(QStringLiteral("state")));
    SmtpSinkServer relay;
    ASSERT_TRUE(relay.IsRunning());
    const QString path = folder.filePath(QStringLiteral("spring.kvnl"));
    const QString copyPath = folder.filePath(QStringLiteral("spring backup.kvnl"));
    auto sending = MakeNewsletter(10, {QStringLiteral("one.test")});
    UseRelay(*sending, relay.Port());
    sending->SetField(ndb::NewsletterPath, ndb::CNdbFieldValue(path));
    ASSERT_TRUE(sending->Save(path, QStringLiteral("test"), 1, 0));
    // The issue went to many more before, from another file: the compaction has work to do.
    {
        ndb::CNdbSendJournal earlier(folder.filePath(QStringLiteral("old.kvnl")), SendTest::NewsletterId);
        ASSERT_TRUE(earlier.Open());
        for (int i = 0; i < 20000; ++i)
            ASSERT_TRUE(earlier.Append(ndb::NdbSendSent, QStringLiteral("old%1@one.test").arg(i)));
    }

    std::shared_mutex document;
    std::unique_ptr<ndb::CNdbNewsletter> copy;
    {
        CSendRun run(*sending, false, [&] { return std::unique_lock(document); });
        run.LockIssue();
        ASSERT_EQ(run.IssueLockOutcome(), ndb::CNdbIssueLock::Outcome::Taken);
        const CSendPlan plan = CSendPlan::Prepare(*sending, AllUsers(*sending), false);
        ASSERT_EQ(plan.ToMail().size(), 10u);
        const auto engine = std::make_shared<CKVSmtpServer>();
        ASSERT_TRUE(run.Begin(*engine, plan));
        ASSERT_TRUE(SendAndWait(*engine, *sending, plan.ToMail()));
        run.WaitForMark();
        run.WriteLog(*engine);
        ASSERT_TRUE(sending->Save(path, QStringLiteral("test"), 1, 0));
        copy = std::make_unique<ndb::CNdbNewsletter>();
        ASSERT_TRUE(copy->Load(path));

        std::promise<void> held;
        std::promise<void> goOn;
        ndb::CNdbSendRecord::SetBeforeReplacingForTesting(
            [&]
            {
                held.set_value();
                goOn.get_future().wait();
            });
        std::thread ending([&] { run.End(); });
        held.get_future().wait();
        std::vector<ndb::CNdbNewsletter::RecipientWord> cleared;
        for (int i = 0; i < 3; ++i)
            cleared.push_back({.address = copy->Users().GetUserAt(i)->GetString(ndb::UserEmail)});
        copy->TellRecipients(cleared);
        const bool saved = copy->Save(copyPath, QStringLiteral("test"), 1, 0);
        goOn.set_value();
        ending.join();
        ndb::CNdbSendRecord::SetBeforeReplacingForTesting({});
        ASSERT_TRUE(saved);
        ASSERT_EQ(copy->RecordFailure(), 0);
    }
    ASSERT_EQ(relay.Messages().size(), 10);
    EXPECT_LT(QFileInfo(ndb::CNdbSendRecord::PathFor(SendTest::NewsletterId)).size(), 60 * 20100)
        << "the record was not compacted";

    const std::vector<ndb::CNdbUser*> sendingUsers = AllUsers(*sending);
    const std::vector<ndb::CNdbUser*> copysUsers = AllUsers(*copy);
    const std::vector<ndb::CNdbUser*> three(sendingUsers.begin(), sendingUsers.begin() + 3);
    const std::vector<ndb::CNdbUser*> copysThree(copysUsers.begin(), copysUsers.begin() + 3);
    EXPECT_EQ(NextSendMails(*sending), three) << "the file that sent goes by the saved clear";
    ASSERT_EQ(NextSendMails(*copy), copysThree);
    UseRelay(*copy, relay.Port());
    const auto engine = std::make_shared<CKVSmtpServer>();
    ASSERT_TRUE(SendAndWait(*engine, *copy, copysThree));
    std::map<QString, int> expected;
    for (int i = 0; i < 10; ++i)
        expected[sending->Users().GetUserAt(i)->GetString(ndb::UserEmail)] = i < 3 ? 2 : 1;
    EXPECT_EQ(Copies(relay), expected);
}
