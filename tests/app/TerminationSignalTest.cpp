#include "ShellTestSupport.h"

#include "app/DocumentLock.h"
#include "ndb/NdbLogEntry.h"
#include "ndb/NdbSendJournal.h"
#include "platform/core/SettingsFile.h"
#include "support/CaseWait.h"
#include "support/ProcessWait.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>

using namespace ShellTest;

class TerminationSignal : public ShellTest::ShellProgram, public testing::WithParamInterface<int>
{
protected:
    // The program on a newsletter with unsaved changes, once it holds the newsletter.
    testing::AssertionResult StartOnChangedNewsletter(QProcess& program, PeerGroupGuard& group,
                                                      const QString& path)
    {
        if (!WriteNewsletter(path, QStringLiteral("June")))
            return testing::AssertionFailure() << "no newsletter";
        // Statuses of a send that ended before the newsletter was saved: taking them in at the
        // open leaves the newsletter with unsaved changes, which Exit would ask about.
        if (!ndb::CNdbSendJournal(path).Append(ndb::NdbSendSent, QStringLiteral("ann@example.org")))
            return testing::AssertionFailure() << "no journal";
        if (!StartProgramProcess(program, group, Path("program"), {path}))
            return testing::AssertionFailure() << "the program did not start";
        QString owner;
        QString computer;
        if (!WaitFor([&] { return CDocumentLock::IsInUse(path, owner, computer); }))
            return testing::AssertionFailure() << "the program never opened the newsletter";
        return testing::AssertionSuccess();
    }
};

// A desktop that ends its session sends SIGTERM to the programs still running; SIGHUP comes when
// the terminal or the session that started the program goes, SIGINT with Ctrl+C in that terminal.
// The program ends as Exit ends it, but without the question about the unsaved newsletter that
// nobody would be there to answer: its lock goes, the window's place is kept for the next start,
// and the newsletter's file stays as it was.
TEST_P(TerminationSignal, EndsTheProgramAsExitDoesWithoutAQuestion)
{
    const QString path = Document(QStringLiteral("June.kvnl"));
    QProcess program;
    PeerGroupGuard programGroup;
    ASSERT_TRUE(StartOnChangedNewsletter(program, programGroup, path));
    const QByteArray saved = ReadFile(path);
    const QString settingsPath = Path("program/config/Kelvora/settings.conf");
    ASSERT_FALSE(QFileInfo::exists(settingsPath) && ReadFile(settingsPath).contains("WindowNormalRect"))
        << "the window's place is written only as the program ends";

    ASSERT_EQ(::kill(pid_t(program.processId()), GetParam()), 0);
    ASSERT_TRUE(WaitForEnd(program)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "the signal did not end it where it stood";
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(CDocumentLock::LockPathOf(path))) << "the lock file is left behind";
    CSettingsFile settings;
    ASSERT_TRUE(settings.Parse(ReadFile(settingsPath)));
    EXPECT_NE(settings.Find(GetAppRegistryKey(), QStringLiteral("WindowNormalRect")), nullptr);
    EXPECT_NE(settings.Find(GetAppRegistryKey(), QStringLiteral("WindowShowCmd")), nullptr);
    EXPECT_EQ(ReadFile(path), saved) << "nothing was saved without asking";
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal, testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const testing::TestParamInfo<int>& signal)
                         { return std::string(sigabbrev_np(signal.param)); });

// The signals the process ignores ("SigIgn") or takes ("SigCgt"), as the system lists them.
quint64 SignalMask(qint64 pid, const QByteArray& name)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().toULongLong(nullptr, 16);
    return 0;
}

bool InMask(quint64 mask, int signal)
{
    return (mask >> (signal - 1)) & 1;
}

class HangUpIgnored : public TerminationSignal
{
};

// Started to outlive its terminal (nohup), the program keeps ignoring the hang-up, while it takes
// the other signals to end as Exit does.
TEST_F(HangUpIgnored, TheProgramKeepsIgnoringIt)
{
    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous
    {
    };
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &previous), 0);
    const QString path = Document(QStringLiteral("June.kvnl"));
    QProcess program;
    PeerGroupGuard programGroup;
    const testing::AssertionResult started = StartOnChangedNewsletter(program, programGroup, path);
    ::sigaction(SIGHUP, &previous, nullptr);
    ASSERT_TRUE(started);

    // The program took its signals before it opened the newsletter.
    const qint64 pid = program.processId();
    EXPECT_TRUE(InMask(SignalMask(pid, "SigIgn"), SIGHUP));
    EXPECT_FALSE(InMask(SignalMask(pid, "SigCgt"), SIGHUP));
    EXPECT_TRUE(InMask(SignalMask(pid, "SigCgt"), SIGTERM));
    EXPECT_TRUE(InMask(SignalMask(pid, "SigCgt"), SIGINT));
    ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
    ASSERT_TRUE(WaitForEnd(program)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
}
