#include "ShellTestSupport.h"

#include "app/DocumentLock.h"
#include "ndb/NdbLogEntry.h"
#include "ndb/NdbSendJournal.h"
#include "platform/core/SettingsFile.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>

using namespace ShellTest;

namespace
{
} // namespace

class TerminationSignal : public ShellTest::ShellProgram
{
};

// A desktop that ends its session sends SIGTERM to the programs still running. The program ends
// as Exit ends it, but without the question about the unsaved newsletter that nobody would be
// there to answer: its lock goes, the window's place is kept for the next start, and the
// newsletter's file stays as it was.
TEST_F(TerminationSignal, SigtermEndsTheProgramAsExitDoesWithoutAQuestion)
{
    const QString path = Document(QStringLiteral("June.kvnl"));
    ASSERT_TRUE(WriteNewsletter(path, QStringLiteral("June")));
    // Statuses of a send that ended before the newsletter was saved: taking them in at the open
    // leaves the newsletter with unsaved changes, which Exit would ask about.
    ASSERT_TRUE(ndb::CNdbSendJournal(path).Append(ndb::NdbSendSent, QStringLiteral("ann@example.org")));
    const QByteArray saved = ReadFile(path);

    QProcess program;
    PeerGroupGuard programGroup;
    ASSERT_TRUE(StartProgramProcess(program, programGroup, Path("program"), {path}));
    QString owner;
    QString computer;
    ASSERT_TRUE(QTest::qWaitFor([&] { return CDocumentLock::IsInUse(path, owner, computer); }, 60000));
    const QString settingsPath = Path("program/config/Kelvora/settings.conf");
    ASSERT_FALSE(QFileInfo::exists(settingsPath) && ReadFile(settingsPath).contains("WindowNormalRect"))
        << "the window's place is written only as the program ends";

    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "the signal did not end it where it stood";
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(CDocumentLock::LockPathOf(path))) << "the lock file is left behind";
    CSettingsFile settings;
    ASSERT_TRUE(settings.Parse(ReadFile(settingsPath)));
    EXPECT_NE(settings.Find(GetAppRegistryKey(), QStringLiteral("WindowNormalRect")), nullptr);
    EXPECT_NE(settings.Find(GetAppRegistryKey(), QStringLiteral("WindowShowCmd")), nullptr);
    EXPECT_EQ(ReadFile(path), saved) << "nothing was saved without asking";
}
