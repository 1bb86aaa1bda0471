/*
 * Checks that documents and their send journals respect file ownership and modes. The
 * DocumentAccess fixture pins the umask to 022 for each test, so a new file's mode can be
 * predicted. The mode test saves newsletters and mailing lists with and without a password field,
 * onto no file or onto an old file of a given mode. The other tests share the test folder with
 * another account through OtherAccount. They plant a link to a file of ours, or a file of that
 * account, where a document or journal is to go. A save, append or replay at that path must fail
 * and leave every file's bytes as they were.
 */
#include "ndb/NdbLogEntry.h"
#include "ndb/NdbMailGroup.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbSendJournal.h"

#include "ndb/NdbFileHelpers.h"
#include "support/OtherAccount.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <iostream>

using namespace ndb;

namespace
{
// The file a planted link points at; tests compare it after each refused write to show nothing
// reached it.
const QByteArray VictimBytes = "the victim's own bytes\n";

class DocumentAccess : public NdbTest::FileTest
{
protected:
    // With umask 022, a file made without a password is expected at 0644 whatever umask the runner
    // had; TearDown puts the saved mask back.
    void SetUp() override { m_mask = ::umask(022); }
    void TearDown() override { ::umask(m_mask); }

    // Only the permission bits are returned, or -1 when stat fails, so a missing file never
    // matches an expected mode.
    static int ModeOf(const QString& path)
    {
        struct stat info
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    }

    // The folder shared with another account, and a file of ours that it must not reach.
    QString ShareWithOtherAccount()
    {
        // An empty string means the share is ready; otherwise the text says why, for the caller to
        // assert on or print.
        if (const QString why = OtherAccount::Unavailable(); !why.isEmpty())
            return why;
        // The victim is written only after the folder is shared, so it lies in the shared folder
        // beside the planted paths.
        if (!OtherAccount::ShareFolder(m_folder.path()) || !NdbTest::WriteAll(Path("victim"), VictimBytes))
            return QStringLiteral("the shared folder cannot be made");
        return {};
    }

    // A link to the victim, or a file of the other account, planted at the path.
    static bool Plant(bool link, const QString& path)
    {
        // The link targets "victim" in the same folder as the path; a foreign file holds the text
        // "planted".
        return link ? OtherAccount::PlantLink(path, QFileInfo(path).dir().filePath("victim"))
                    : OtherAccount::PlantFile(path, "planted");
    }

    // The umask in force before SetUp, restored in TearDown.
    mode_t m_mask = 0;
};

// A password is stored only when non-empty, so Letter({}, field) has no password whatever field is
// named.
std::unique_ptr<CNdbNewsletter> Letter(const QString& password, SENDERFIELDS field)
{
    auto letter = std::make_unique<CNdbNewsletter>(QStringLiteral("Spring"));
    if (!password.isEmpty())
        letter->Sender().SetField(field, CNdbFieldValue(password));
    return letter;
}
} // namespace

// Each case starts from no file or from an old file with a set mode. Saving must give the expected
// mode and new contents. A password narrows the mode to owner-only, and a save never adds a bit:
// 0664 with a POP3 password becomes 0600, while 0400 with a relay password stays 0400.
TEST_F(DocumentAccess, ADocumentWithAPasswordIsItsOwnersAndASaveNeverWidensAMode)
{
    struct Case
    {
        const char* name;
        std::function<bool(const QString&)> save;
        int oldMode; // -1: no file yet
        int savedMode;
    };
    // Builds a saver whose newsletter holds "s3cret" under the given sender field.
    const auto letterWith = [](SENDERFIELDS field)
    {
        return [field](const QString& path)
        { return Letter(QStringLiteral("s3cret"), field)->Save(path, "test", 1, 0); };
    };
    const auto plainLetter = [](const QString& path)
    { return Letter({}, SenderRelayPassword)->Save(path, "test", 1, 0); };
    // The mailing list's admin password goes under MailGroupSite210; the cases expect an empty
    // value to leave the mode at 0644, like no password.
    const auto list = [](const QString& password)
    {
        return [password](const QString& path)
        {
            CNdbMailGroup group(QStringLiteral("Members"));
            group.SetField(MailGroupSite210, CNdbFieldValue(password));
            return group.Save(path, "test", 1, 0);
        };
    };
    const Case cases[] = {
        {"new newsletter without a password", plainLetter, -1, 0644},
        {"new newsletter with a relay password", letterWith(SenderRelayPassword), -1, 0600},
        {"new newsletter with a POP3 password", letterWith(SenderPop3Password), -1, 0600},
        {"new newsletter with an FTP password", letterWith(SenderFtpPassword), -1, 0600},
        {"new newsletter with a database password", letterWith(SenderDatabasePassword), -1, 0600},
        {"new newsletter with the site framework's administrator password", letterWith(SenderSiteAccess631),
         -1, 0600},
        {"new mailing list without a password", list({}), -1, 0644},
        {"new mailing list with its admin password", list("adm1n"), -1, 0600},
        {"an old file's mode is kept", plainLetter, 0640, 0640},
        {"a private old file stays private", plainLetter, 0600, 0600},
        {"a password narrows an old file's mode", letterWith(SenderPop3Password), 0664, 0600},
        {"a password narrows a mailing list's old mode", list("adm1n"), 0644, 0600},
        {"a narrower old file stays narrower", letterWith(SenderRelayPassword), 0400, 0400},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString path = Path(QStringLiteral("document"));
        // Removed first so the previous case's saved file does not become this case's old file.
        QFile::remove(path);
        if (c.oldMode >= 0)
        {
            ASSERT_TRUE(NdbTest::WriteAll(path, "old"));
            // The mode is set after writing, since the written file's mode would follow the umask.
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.oldMode)), 0);
        }
        EXPECT_TRUE(c.save(path));
        EXPECT_EQ(ModeOf(path), c.savedMode);
        // Proves the save rewrote the file rather than only changing its mode.
        EXPECT_NE(NdbTest::ReadAll(path), "old");
    }
    EXPECT_EQ(FolderFiles(), QStringList{"document"}) << "no temporary file is left";
}

// For a link and for a foreign file, Save must return false. The victim and the planted contents
// must stay unchanged, and a link must still be a link rather than replaced by a regular file.
TEST_F(DocumentAccess, ASaveNeverWritesThroughALinkOrIntoAnotherAccountsFile)
{
    const QString why = ShareWithOtherAccount();
    // Unlike the journal-reading test below, this one fails instead of going on when the other
    // account cannot be used.
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    for (const bool link : {true, false})
    {
        SCOPED_TRACE(link ? "a link to a file of ours" : "a file of the other account");
        const QString path = Path(link ? "linked.kvnl" : "foreign.kvnl");
        ASSERT_TRUE(Plant(link, path));
        // Read before the save, so a link is compared with the victim's bytes it shows and a
        // foreign file with "planted".
        const QByteArray planted = NdbTest::ReadAll(path);
        EXPECT_FALSE(Letter({}, SenderRelayPassword)->Save(path, "test", 1, 0));
        EXPECT_EQ(NdbTest::ReadAll(Path("victim")), VictimBytes);
        EXPECT_EQ(NdbTest::ReadAll(path), planted);
        EXPECT_EQ(QFileInfo(path).isSymLink(), link);
    }
    EXPECT_EQ(FolderFiles(), QStringList({"foreign.kvnl", "linked.kvnl", "victim"}))
        << "no temporary file is left";
}

TEST_F(DocumentAccess, TheSendJournalIsNeverWrittenThroughALinkOrIntoAnotherAccountsFile)
{
    const QString why = ShareWithOtherAccount();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    for (const bool link : {true, false})
    {
        SCOPED_TRACE(link ? "a link to a file of ours" : "a file of the other account");
        const QString document = Path(link ? "linked.kvnl" : "foreign.kvnl");
        // The journal's path is derived from the document's; the plant goes there, while the
        // journal object is made from the document.
        const QString journalPath = CNdbSendJournal::PathFor(document);
        ASSERT_TRUE(Plant(link, journalPath));
        const QByteArray planted = NdbTest::ReadAll(journalPath);
        CNdbSendJournal journal(document);
        EXPECT_FALSE(journal.Append(NdbSendSent, QStringLiteral("ann@example.test")));
        EXPECT_EQ(NdbTest::ReadAll(Path("victim")), VictimBytes);
        EXPECT_EQ(NdbTest::ReadAll(journalPath), planted);
    }
    // A journal of our own is still made and appended to: the line that starts the send, then one
    // per status.
    CNdbSendJournal own(Path("own.kvnl"));
    EXPECT_TRUE(own.Append(NdbSendSent, QStringLiteral("ann@example.test")));
    EXPECT_TRUE(own.Append(NdbSendSent, QStringLiteral("bob@example.test")));
    EXPECT_EQ(NdbTest::ReadAll(CNdbSendJournal::PathFor(Path("own.kvnl"))).count('\n'), 3);
    // The journal is created owner-only though the umask would allow 0644, without any password
    // field in play.
    EXPECT_EQ(ModeOf(CNdbSendJournal::PathFor(Path("own.kvnl"))), 0600);
}

// A journal planted beside the newsletter, as a link or as another account's file, is not read
// when the newsletter opens: it would mark recipients as sent. A journal of our own is.
TEST_F(DocumentAccess, OnlyAJournalOfOurOwnIsTakenIntoTheLog)
{
    // Saves a newsletter with ann as a recipient, then offers a journal line marking her sent. The
    // line comes as a link, as a foreign file and as a file of ours.
    const QString document = Path("spring.kvnl");
    const QString journal = CNdbSendJournal::PathFor(document);
    const QString ann = QStringLiteral("ann@example.test");
    {
        const auto letter = Letter({}, SenderRelayPassword);
        auto user = std::make_unique<CNdbUser>();
        user->SetField(UserEmail, CNdbFieldValue(ann));
        letter->Users().AddUser(std::move(user));
        ASSERT_TRUE(letter->Save(document, "test", 1, 0));
    }
    // Status code, tab, address with "@" written as %40, tab, a number, newline: the line the last
    // step expects Replay to apply.
    const QByteArray line = QByteArray::number(NdbSendSent) + "\tann%40example.test\t1700000000000\n";
    ASSERT_TRUE(NdbTest::WriteAll(Path("elsewhere"), line));
    // Replays into a fresh log, then loads the newsletter. The loaded log holds ann exactly when
    // Replay applied a line, so Load must take or refuse the journal as Replay does.
    const auto readsTheJournal = [&](bool expectRefused)
    {
        bool refused = false;
        const CNdbLog log;
        const int applied = int(CNdbSendJournal::Replay(log, document, &refused).size());
        EXPECT_EQ(refused, expectRefused);
        CNdbNewsletter opened;
        EXPECT_TRUE(opened.Load(document));
        EXPECT_EQ(opened.Log().FindEntry(ann) != nullptr, applied > 0);
        return applied > 0;
    };

    // A link at the journal's path pointing to "elsewhere" must be refused.
    ASSERT_TRUE(QFile::link(Path("elsewhere"), journal));
    EXPECT_FALSE(readsTheJournal(true)) << "a link";
    ASSERT_TRUE(QFile::remove(journal));
    // When the other account is unavailable, this step is skipped with a printed reason and the
    // test goes on.
    if (const QString why = ShareWithOtherAccount(); why.isEmpty())
    {
        ASSERT_TRUE(OtherAccount::PlantFile(journal, line));
        EXPECT_FALSE(readsTheJournal(true)) << "another account's file";
        ASSERT_TRUE(QFile::remove(journal));
    }
    else
    {
        std::cout << "another account's journal not tried: " << why.toStdString() << "\n";
    }
    // The same line written by us must now be applied.
    ASSERT_TRUE(NdbTest::WriteAll(journal, line));
    EXPECT_TRUE(readsTheJournal(false)) << "our own";
}
