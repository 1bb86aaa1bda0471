#include "ShellTestSupport.h"

#include "app/DocumentLock.h"
#include "app/KVContext.h"
#include "base/FileHelpers.h"
#include "ndb/NdbSendJournal.h"
#include "support/CaseWait.h"
#include "support/GuardedFifo.h"
#include "support/OtherAccount.h"
#include "support/PeerGroups.h"
#include "support/ProcessWait.h"
#include "support/SystemProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

using namespace ShellTest;

namespace
{
QByteArray LockString(const QByteArray& utf8)
{
    const qint32 size = qint32(utf8.size());
    QByteArray bytes(reinterpret_cast<const char*>(&size), 4);
    return bytes + utf8;
}

// What opening the newsletter shows when its journal is no file of this account.
QString JournalRefusedText(const QString& journal, const QString& what)
{
    return QStringLiteral(
               "The send journal %1 is %2, so it was not read.\nThe send log shows what the newsletter "
               "held when it was last saved.")
        .arg(journal, what);
}

// What stands at the path, the link itself looked at: its kind, owner, size and where it is.
std::tuple<bool, bool, uint, qint64, QString> WhatStands(const QString& path)
{
    const QFileInfo info(path);
    return {info.isSymLink(), info.isDir(), info.ownerId(), info.size(), info.symLinkTarget()};
}

// A "~" file as another program leaves it: its content, and held locked or not.
class ForeignLockFile
{
public:
    ForeignLockFile(const QString& path, const QByteArray& content, bool held)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        file.close();
        if (held)
        {
            m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
            ::flock(m_fd, LOCK_EX);
        }
    }
    ~ForeignLockFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    int m_fd = -1;
};
} // namespace

TEST(DocumentLock, OnlyAHeldLockMarksTheDocumentInUse)
{
    QTemporaryDir folder;
    const QString document = folder.filePath("June.kvnl");
    const QByteArray ours = LockString("KVLOCK") + LockString("Ann Example") + LockString("harbour");
    struct Case
    {
        const char* name;
        QByteArray content;
        bool held;
        bool inUse;
        QString owner;
        QString computer;
    };
    const Case cases[] = {
        {"no lock file", {}, false, false, {}, {}},
        {"left over by a program that ended", ours, false, false, {}, {}},
        {"held by another program", ours, true, true, "Ann Example", "harbour"},
        {"held, but not our format", "garbage of some other kind", true, true, {}, {}},
        {"held, cut short after the owner",
         LockString("KVLOCK") + LockString("Ann Example") + "\x10",
         true,
         true,
         "Ann Example",
         {}},
        {"held, with an absurd length", QByteArray("\xFF\xFF\xFF\x7F", 4) + "KVLOCK", true, true, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QFile::remove(document + "~");
        std::unique_ptr<ForeignLockFile> file;
        if (!c.content.isEmpty())
            file = std::make_unique<ForeignLockFile>(document + "~", c.content, c.held);
        QString owner = "x";
        QString computer = "x";
        EXPECT_EQ(CDocumentLock::IsInUse(document, owner, computer), c.inUse);
        EXPECT_EQ(owner, c.owner);
        EXPECT_EQ(computer, c.computer);
    }
}

TEST(DocumentLock, ALockIsTheOwnersAndGoesAwayWithItsDocument)
{
    QTemporaryDir folder;
    const QString document = folder.filePath("June.kvnl");
    {
        // A left-over file does not keep a new lock from being made.
        ForeignLockFile leftOver(document + "~",
                                 LockString("KVLOCK") + LockString("Old") + LockString("gone"), false);
    }
    CDocumentLock lock;
    ASSERT_TRUE(lock.Create(document));
    EXPECT_EQ(lock.GetLockPath(), document + "~");
    QString owner;
    QString computer;
    EXPECT_TRUE(CDocumentLock::IsInUse(document, owner, computer));
    EXPECT_EQ(owner, CDocumentLock::OwnerName());
    EXPECT_EQ(computer, CDocumentLock::ComputerName());
    EXPECT_FALSE(owner.isEmpty());

    CDocumentLock second;
    EXPECT_FALSE(second.Create(document)) << "a held lock cannot be taken twice";
    EXPECT_TRUE(QFileInfo::exists(document + "~")) << "and the failed attempt leaves it";

    lock.Delete();
    EXPECT_FALSE(QFileInfo::exists(document + "~"));
    EXPECT_FALSE(CDocumentLock::IsInUse(document, owner, computer));
}

namespace
{
// How many descriptions of this process are open on the file.
int OpenedHere(const QString& path)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    int opened = 0;
    for (const QFileInfo& fd :
         QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System))
        opened += fd.symLinkTarget() == file ? 1 : 0;
    return opened;
}
} // namespace

// A program killed with the document open leaves its "~" file, which another program asking
// whether the document is in use locks for an instant to see that nobody holds it. A program that
// looks or opens the document in that instant is not misled: the look finds the document free, and
// the open still takes the lock, without which the document would be open with nothing to tell
// others so, and a second program could open it too.
TEST(DocumentLock, AnotherProgramsLookAtTheLockInThatInstantMisleadsNobody)
{
    QTemporaryDir folder;
    const QString document = folder.filePath("June.kvnl");
    const QString lockPath = CDocumentLock::LockPathOf(document);
    ForeignLockFile leftOver(lockPath, LockString("KVLOCK") + LockString("Old") + LockString("gone"), false);
    // The other program's look, as IsInUse looks.
    const int look = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(look, 0);
    ASSERT_EQ(::flock(look, LOCK_SH | LOCK_NB), 0);
    QString owner;
    QString computer;
    EXPECT_FALSE(CDocumentLock::IsInUse(document, owner, computer))
        << "another program's look made the document look in use";

    // The look ends once the open has tried the lock.
    std::atomic<bool> created = false;
    std::thread looker(
        [&]
        {
            while (!created && OpenedHere(lockPath) < 2)
                std::this_thread::yield();
            ::close(look);
        });
    CDocumentLock lock;
    const bool taken = lock.Create(document);
    created = true;
    looker.join();
    EXPECT_TRUE(taken) << "another program's look kept the lock from being taken";
    EXPECT_TRUE(CDocumentLock::IsInUse(document, owner, computer));
    EXPECT_EQ(owner, CDocumentLock::OwnerName());
}

TEST(DocumentLock, ALinkOrAnotherAccountsLockFileIsLeftAsItIs)
{
    const QString why = OtherAccount::Unavailable();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    QTemporaryDir folder;
    ASSERT_TRUE(OtherAccount::ShareFolder(folder.path()));
    const QString victim = folder.filePath("victim");
    const QByteArray victimBytes = "the victim's own bytes";
    ASSERT_TRUE(WriteFile(victim, victimBytes));
    const QByteArray stale = LockString("KVLOCK") + LockString("Bo Other") + LockString("far");
    for (const bool link : {true, false})
    {
        SCOPED_TRACE(link ? "a link to a file of ours" : "a stale lock of the other account");
        const QString document = folder.filePath(link ? "linked.kvnl" : "foreign.kvnl");
        const QString lockPath = CDocumentLock::LockPathOf(document);
        ASSERT_TRUE(link ? OtherAccount::PlantLink(lockPath, victim)
                         : OtherAccount::PlantFile(lockPath, "x"));
        // Bo's file in the format a program leaves, written in by us as Bo's program would.
        if (!link)
        {
            ASSERT_TRUE(WriteFile(lockPath, stale));
        }
        const QByteArray planted = ReadFile(lockPath);

        CDocumentLock lock;
        EXPECT_FALSE(lock.Create(document));
        EXPECT_FALSE(lock.IsHeld());
        EXPECT_TRUE(IsForeignFile(lockPath));
        EXPECT_EQ(ReadFile(victim), victimBytes);
        EXPECT_EQ(ReadFile(lockPath), planted);
        QString owner;
        QString computer;
        EXPECT_FALSE(CDocumentLock::IsInUse(document, owner, computer)) << "nobody holds it";
    }
}

class DocumentLockInTheProgram : public ShellTest::ShellProgram
{
protected:
    // A journal line that would mark a recipient as sent.
    static constexpr const char* SentLine = "1\tann%40example.test\t1700000000000\n";

    // The other account may reach the settings and the documents, as on a shared machine.
    testing::AssertionResult ShareTheFoldersWithTheOtherAccount()
    {
        if (const QString why = OtherAccount::Unavailable(); !why.isEmpty())
            return testing::AssertionFailure() << why.toStdString();
        if (!OtherAccount::ShareFolder(m_home.path()) || !OtherAccount::ShareFolder(Document({})))
            return testing::AssertionFailure() << "the folders could not be shared";
        return testing::AssertionSuccess();
    }

    // Opens the newsletter beside a journal that is no file of this account: the person is told
    // what stands there, and nothing of it reaches the send log.
    void OpenPastARefusedJournal(CMainWnd& window, const QString& path, const char* what)
    {
        {
            ModalScript answers;
            answers.Box("OK").Start();
            EXPECT_TRUE(window.OpenNewsletter(path));
            EXPECT_EQ(answers.boxTexts,
                      QStringList{JournalRefusedText(ndb::CNdbSendJournal::PathFor(path), what)});
        }
        EXPECT_EQ(
            m_app->GetContext()->GetCurrentNewsletter()->Log().FindEntry(QStringLiteral("ann@example.test")),
            nullptr);
    }
};

// Whatever stands in the lock file's place instead of a file of this account is named in the
// message and left as it stands; the newsletter, opened through File > Open, is open all the same.
TEST_F(DocumentLockInTheProgram, WhatStandsInTheLockFilesPlaceIsNamedAndLeftAsItIs)
{
    ASSERT_TRUE(ShareTheFoldersWithTheOtherAccount());
    const QString ours = Path(QStringLiteral("ours"));
    ASSERT_TRUE(WriteFile(ours, "our own bytes"));
    std::optional<GuardedFifo> fifo;
    struct Case
    {
        const char* file;
        const char* what;
        std::function<bool(const QString& lockPath)> plant;
    };
    const Case cases[] = {
        {"Pipe.kvnl", "a named pipe (FIFO)",
         [&fifo](const QString& lockPath) { return fifo.emplace(lockPath).IsMade(); }},
        {"Folder.kvnl", "a folder", [](const QString& lockPath) { return QDir().mkdir(lockPath); }},
        {"Link.kvnl", "a symbolic link",
         [&ours](const QString& lockPath) { return QFile::link(ours, lockPath); }},
        {"Other.kvnl", "a file of another account",
         [](const QString& lockPath)
         { return OtherAccount::PlantFile(lockPath, "left by a program of Bo"); }},
    };
    CMainWnd& window = StartProgram();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString path = Document(QString::fromLatin1(c.file));
        ASSERT_TRUE(WriteNewsletter(path, QStringLiteral("June")));
        const QString lockPath = CDocumentLock::LockPathOf(path);
        ASSERT_TRUE(c.plant(lockPath));
        const auto planted = WhatStands(lockPath);
        {
            ModalScript answers;
            answers.File(path).Box("OK").Start();
            ASSERT_TRUE(ChooseMenuItem(window, {"&File", "&Open..."}));
            EXPECT_TRUE(WaitFor([&] { return answers.Finished(); }));
            EXPECT_EQ(answers.boxTexts,
                      QStringList{
                          QStringLiteral("The lock file %1 is %2, so it was left as it is.\nThe document is "
                                         "open, but others cannot see that it is in use.")
                              .arg(lockPath, c.what)});
        }
        ASSERT_NE(m_app->GetContext()->GetCurrentNewsletter(), nullptr);
        EXPECT_EQ(m_app->GetContext()->GetCurrentNewsletter()->GetPath(), path);
        EXPECT_FALSE(window.GetDocumentLock().IsHeld());
        EXPECT_EQ(WhatStands(lockPath), planted);
    }
    EXPECT_EQ(ReadFile(ours), "our own bytes");
    EXPECT_FALSE(fifo->WaitedOn());
}

TEST_F(DocumentLockInTheProgram, AnotherProgramsDocumentIsInUseUntilThatProgramEndsEvenKilled)
{
    const QString path = Document(QStringLiteral("June.kvnl"));
    ASSERT_TRUE(WriteNewsletter(path, QStringLiteral("June")));

    // The first program opens the document named on its command line.
    QProcess first;
    PeerGroupGuard firstGroup;
    ASSERT_TRUE(StartProgramProcess(first, firstGroup, Path("first"), {path}));
    QString owner;
    QString computer;
    ASSERT_TRUE(WaitFor([&] { return CDocumentLock::IsInUse(path, owner, computer); }));

    CMainWnd& window = StartProgram();
    {
        ModalScript answers;
        answers.Box("OK").Start();
        EXPECT_FALSE(window.OpenNewsletter(path));
        EXPECT_EQ(answers.boxTexts,
                  QStringList{QStringLiteral("The file is already in use by %1 (%2)")
                                  .arg(CDocumentLock::OwnerName(), CDocumentLock::ComputerName())});
    }
    EXPECT_EQ(m_app->GetContext()->GetCurrentDocument(), nullptr);

    first.kill();
    ASSERT_TRUE(WaitForEnd(first));
    EXPECT_TRUE(QFileInfo::exists(path + "~")) << "a killed program leaves its lock file";
    ASSERT_TRUE(window.OpenNewsletter(path)) << "but not its lock";
    EXPECT_TRUE(CDocumentLock::IsInUse(path, owner, computer));

    // Saving writes a new file beside the old one and renames it over it; the lock stays on.
    for (int save = 0; save < 3; ++save)
    {
        window.SendMessage(WM_COMMAND, ID_CURBASE_CHANGED);
        window.SendMessage(WM_COMMAND, ID_FILE_SAVE);
        EXPECT_FALSE(m_app->GetContext()->GetCurrentNewsletter()->IsModified());
        EXPECT_TRUE(CDocumentLock::IsInUse(path, owner, computer)) << "after save " << save;
        EXPECT_EQ(owner, CDocumentLock::OwnerName());
    }
}

// Another account's program holds the document: the message names that account in the program's
// own words, not the texts its "~" file chose.
TEST_F(DocumentLockInTheProgram, ALockHeldByAnotherAccountNamesTheAccountNotItsTexts)
{
    const QString why = OtherAccount::Unavailable();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    ASSERT_TRUE(QFileInfo(SystemProgram(QStringLiteral("flock"))).isExecutable()) << "flock is missing";
    ASSERT_TRUE(OtherAccount::ShareFolder(m_home.path()));
    ASSERT_TRUE(OtherAccount::ShareFolder(Document({})));
    const QString path = Document(QStringLiteral("June.kvnl"));
    ASSERT_TRUE(WriteNewsletter(path, QStringLiteral("June")));
    const QString lockPath = CDocumentLock::LockPathOf(path);
    ASSERT_TRUE(OtherAccount::PlantFile(lockPath, "x"));
    ASSERT_TRUE(WriteFile(lockPath, LockString("KVLOCK") + LockString("Your administrator. Call 555-0100") +
                                        LockString("now")));
    // The machine's name of the other account, or its number where it has none.
    const uint otherId = QFileInfo(lockPath).ownerId();
    const passwd* other = ::getpwuid(otherId);
    const QString otherName = other ? QString::fromLocal8Bit(other->pw_name) : QString::number(otherId);
    // The other account's program: it holds the lock until it is stopped.
    QProcess holder;
    PeerGroups::StartInOwnGroup(holder);
    const QStringList command = OtherAccount::Command(
        SystemProgram(QStringLiteral("flock")), {lockPath, QStringLiteral("sleep"), QStringLiteral("120")});
    holder.start(command.first(), command.mid(1));
    ASSERT_TRUE(WaitForStart(holder));
    // Stopping the first program alone would leave flock and its sleep holding the lock.
    PeerGroupGuard holderGroup;
    holderGroup.Guard(holder);
    QString owner;
    QString computer;
    ASSERT_TRUE(WaitFor([&] { return CDocumentLock::IsInUse(path, owner, computer); }));

    CMainWnd& window = StartProgram();
    {
        ModalScript answers;
        answers.Box("OK").Start();
        EXPECT_FALSE(window.OpenNewsletter(path));
        EXPECT_EQ(
            answers.boxTexts,
            QStringList{QStringLiteral("The file is already in use by the account \"%1\" of this computer.")
                            .arg(otherName)});
    }
}

// A FIFO in the journal's place does not hold the opening up: the newsletter opens, and the person
// is told what stands there.
TEST_F(DocumentLockInTheProgram, AJournalThatIsAFifoIsNamedAndNotWaitedOn)
{
    const QString path = Document(QStringLiteral("June.kvnl"));
    ASSERT_TRUE(WriteNewsletter(path, QStringLiteral("June")));
    const QString journal = ndb::CNdbSendJournal::PathFor(path);
    GuardedFifo fifo(journal);
    ASSERT_TRUE(fifo.IsMade());
    CMainWnd& window = StartProgram();
    ModalScript answers;
    answers.Box("OK").Start();
    EXPECT_TRUE(window.OpenNewsletter(path));
    EXPECT_EQ(answers.boxTexts, QStringList{JournalRefusedText(journal, "a named pipe (FIFO)")});
    EXPECT_FALSE(fifo.WaitedOn());
}

// Another account's journal beside the newsletter would mark recipients as sent: opening the
// newsletter leaves it unread and says whose file stands there.
TEST_F(DocumentLockInTheProgram, AnotherAccountsJournalIsNamedAndNotTaken)
{
    ASSERT_TRUE(ShareTheFoldersWithTheOtherAccount());
    const QString path = Document(QStringLiteral("June.kvnl"));
    ASSERT_TRUE(WriteNewsletter(path, QStringLiteral("June")));
    const QString journal = ndb::CNdbSendJournal::PathFor(path);
    ASSERT_TRUE(OtherAccount::PlantFile(journal, SentLine));
    OpenPastARefusedJournal(StartProgram(), path, "a file of another account");
    EXPECT_FALSE(m_app->GetContext()->GetCurrentNewsletter()->IsModified());
    EXPECT_EQ(ReadFile(journal), SentLine);
}

// A journal that is a link is not taken into the send log, and the person is told; a save that
// finds a link in the document's place says so.
TEST_F(DocumentLockInTheProgram, AJournalOrADocumentReplacedByALinkIsNamedInTheMessage)
{
    const QString path = Document(QStringLiteral("June.kvnl"));
    ASSERT_TRUE(WriteNewsletter(path, QStringLiteral("June")));
    const QString elsewhere = Path("elsewhere");
    ASSERT_TRUE(WriteFile(elsewhere, SentLine));
    ASSERT_TRUE(QFile::link(elsewhere, path + QStringLiteral(".journal")));
    CMainWnd& window = StartProgram();
    OpenPastARefusedJournal(window, path, "a symbolic link");

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(elsewhere, path));
    {
        ModalScript answers;
        answers.Box("OK").Start();
        window.SendMessage(WM_COMMAND, ID_CURBASE_CHANGED);
        window.SendMessage(WM_COMMAND, ID_FILE_SAVE);
        ASSERT_EQ(answers.boxTexts.size(), 1);
        EXPECT_TRUE(answers.boxTexts[0].startsWith(
            QStringLiteral("The file %1 is now a symbolic link, so it was left as it is").arg(path)))
            << answers.boxTexts[0].toStdString();
    }
    EXPECT_EQ(ReadFile(elsewhere), SentLine);
}
