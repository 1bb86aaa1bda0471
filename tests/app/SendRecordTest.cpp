// What a send did stays with the newsletter on every road a person takes after it stopped: the
// program itself on X, driven by its keys, sending through a relay on 127.0.0.1 that counts the
// copies it takes. The relay holds its answer about one message, so each stop comes at that
// message whatever the machine's speed.
#include "ProgramSend.h"
#include "ndb/NdbSendJournal.h"
#include "peers/HoldingSmtpServer.h"
#include "support/ProcessWait.h"

#include <QDir>

#include <csignal>

using namespace ProgramSend;

namespace
{
constexpr int Recipients = 40;
constexpr int Held = 12;

// While it lives, a program started from here that writes past its file size limit gets an error
// for that write, as on a full disk, instead of a signal that ends it.
class WriteErrorsInsteadOfSignal
{
public:
    WriteErrorsInsteadOfSignal() : m_handler(std::signal(SIGXFSZ, SIG_IGN)) {}
    ~WriteErrorsInsteadOfSignal() { std::signal(SIGXFSZ, m_handler); }
    WriteErrorsInsteadOfSignal(const WriteErrorsInsteadOfSignal&) = delete;
    WriteErrorsInsteadOfSignal& operator=(const WriteErrorsInsteadOfSignal&) = delete;

private:
    void (*m_handler)(int);
};

// The disk of the running program fills (it may write no file past the bytes) or has room again
// ("unlimited").
bool LimitFileSize(qint64 pid, const QString& bytes)
{
    return QProcess::execute(QStringLiteral("prlimit"),
                             {QStringLiteral("--pid"), QString::number(pid),
                              QStringLiteral("--fsize=%1:unlimited").arg(bytes)}) == 0;
}

bool HeldOpen(const QString& path)
{
    QString owner;
    QString computer;
    return CDocumentLock::IsInUse(path, owner, computer);
}

// File > Save As... by its keys, the path typed into the file dialog's name field.
testing::AssertionResult SaveAsByKeys(qint64 pid, const QString& mainId, const QString& path)
{
    if (!WindowManager::Activate(mainId) || !WindowManager::Key(QStringLiteral("alt+f")) ||
        !WindowManager::Key(QStringLiteral("a")))
        return testing::AssertionFailure() << "the keys did not reach the main window";
    std::optional<WindowManager::Window> dialog;
    if (!WaitFor(
            [&]
            {
                for (const WindowManager::Window& window : WindowManager::WindowsOf(pid))
                    if (window.id != mainId)
                        dialog = window;
                return dialog.has_value();
            }))
        return testing::AssertionFailure() << "no file dialog";
    if (!WindowManager::TypeInto(dialog->id, QStringLiteral("ctrl+a")) || !WindowManager::Type(path) ||
        !WindowManager::Key(QStringLiteral("Return")))
        return testing::AssertionFailure() << "the name did not reach the file dialog";
    return testing::AssertionSuccess();
}

// The Send Status window is gone.
bool SendWindowClosed(qint64 pid)
{
    return WaitFor([&] { return !WindowTitled(pid, QStringLiteral("Send Status")).has_value(); });
}

enum class FullDiskRoad
{
    FreeSpaceAndSave, // room made on the disk, File > Save, Send
    MoveWithJournal,  // closed unsaved, moved with its journal, opened there, Send
    SaveAsElsewhere,  // File > Save As in a folder with room, Send from the copy
};

std::string FullDiskRoadName(const testing::TestParamInfo<FullDiskRoad>& road)
{
    switch (road.param)
    {
    case FullDiskRoad::FreeSpaceAndSave:
        return "FreeSpaceAndSave";
    case FullDiskRoad::MoveWithJournal:
        return "MoveWithJournal";
    case FullDiskRoad::SaveAsElsewhere:
        return "SaveAsElsewhere";
    }
    return {};
}

void ExpectEveryoneOnce(const HoldingSmtpServer& relay)
{
    const std::map<QString, int> copies = CopiesOn({&relay});
    EXPECT_EQ(copies.size(), size_t(Recipients)) << "somebody was never mailed";
    for (const auto& [address, count] : copies)
        EXPECT_EQ(count, 1) << address.toStdString() << " got the newsletter more than once";
}
} // namespace

class SendRecord : public ProgramCase
{
protected:
    void SetUp() override
    {
        ProgramCase::SetUp();
        // The relay holds its answer, not the program's pause: the stop comes where it stands.
        PauseBeforeEachRecipient(1);
        ASSERT_TRUE(m_relay.IsRunning());
        ASSERT_TRUE(WriteRelayedNewsletter(m_path, m_relay.Port(), Recipients));
    }

    // The program killed while the relay holds its answer about the message of recipient Held:
    // recipients 0 to Held have the newsletter, the rest do not.
    void KillWhileTheAnswerIsHeld()
    {
        QProcess program;
        PeerGroupGuard group;
        ASSERT_TRUE(StartSending(program, group, m_path));
        ASSERT_TRUE(m_relay.WaitUntilHeld(120000)) << "the message to hold never came";
        ASSERT_EQ(::kill(pid_t(program.processId()), SIGKILL), 0);
        ASSERT_TRUE(WaitForEnd(program));
        ASSERT_EQ(CopiesOn({&m_relay}).size(), size_t(Held + 1));
    }

    HoldingSmtpServer m_relay{AddressOf(Held)};
    const QString m_path = Document(QStringLiteral("Spring.kvnl"));
    const QString m_elsewhere = Document(QStringLiteral("elsewhere/Spring.kvnl"));
};

class FullDisk : public SendRecord, public testing::WithParamInterface<FullDiskRoad>
{
};

// The disk fills under the journal in the middle of a send: the send stops, and its box names the
// roads that keep the send log. Each road, followed as a person follows it, mails the rest and
// nobody twice; Save As, the road the box used to name, now takes the log along.
TEST_P(FullDisk, EveryRoadAfterTheStopMailsTheRestAndNobodyTwice)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "needs a window manager on an X display: registered on X only";
    WindowManager manager;
    ASSERT_TRUE(manager.Start());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(m_elsewhere).path()));
    const QString journal = ndb::CNdbSendJournal::PathFor(m_path);
    const WriteErrorsInsteadOfSignal fullDiskErrors;

    QProcess program;
    PeerGroupGuard group;
    QString mainId;
    ASSERT_TRUE(Start(program, group, m_path, mainId));
    const qint64 pid = program.processId();
    ASSERT_TRUE(StartSend(pid, mainId));
    ASSERT_TRUE(m_relay.WaitUntilHeld(120000)) << "the message to hold never came";
    // The disk is full: the journal cannot take the answer about the held message.
    ASSERT_TRUE(LimitFileSize(pid, QString::number(QFileInfo(journal).size())));
    m_relay.Release();
    ASSERT_TRUE(AnswerBox(pid, QStringLiteral("Return"))) << "no word of the stop";
    ASSERT_TRUE(SendWindowClosed(pid));
    ASSERT_EQ(CopiesOn({&m_relay}).size(), size_t(Held + 1));
    // The send log goes to disk after the send, which the full disk refuses.
    ASSERT_TRUE(AnswerBox(pid, QStringLiteral("Return"))) << "no word of the failed save";

    QProcess moved;
    PeerGroupGuard movedGroup;
    QProcess* sender = &program;
    switch (GetParam())
    {
    case FullDiskRoad::FreeSpaceAndSave:
        ASSERT_TRUE(LimitFileSize(pid, QStringLiteral("unlimited")));
        ASSERT_TRUE(WindowManager::Activate(mainId) && WindowManager::Key(QStringLiteral("alt+f")) &&
                    WindowManager::Key(QStringLiteral("s")));
        // The save holds the journal's lines and the journal goes.
        ASSERT_TRUE(WaitFor([&] { return !QFileInfo::exists(journal); }));
        ASSERT_TRUE(StartSend(pid, mainId));
        break;
    case FullDiskRoad::MoveWithJournal:
    {
        ASSERT_TRUE(WindowManager::Activate(mainId) && WindowManager::Key(QStringLiteral("alt+f")) &&
                    WindowManager::Key(QStringLiteral("l")));
        ASSERT_TRUE(AnswerBox(pid, QStringLiteral("alt+n"))) << "closing did not ask to save";
        ASSERT_TRUE(WaitFor([&] { return !HeldOpen(m_path); }));
        ASSERT_TRUE(EndBySignal(program));
        ASSERT_TRUE(QFile::rename(m_path, m_elsewhere));
        ASSERT_TRUE(QFile::rename(journal, ndb::CNdbSendJournal::PathFor(m_elsewhere)));
        ASSERT_TRUE(Start(moved, movedGroup, m_elsewhere, mainId));
        sender = &moved;
        ASSERT_TRUE(StartSend(moved.processId(), mainId));
        // The answer about the held message never reached the journal: it is asked about.
        ASSERT_TRUE(LeaveOutThoseInDoubt(moved.processId()));
        break;
    }
    case FullDiskRoad::SaveAsElsewhere:
        ASSERT_TRUE(LimitFileSize(pid, QStringLiteral("unlimited")));
        ASSERT_TRUE(SaveAsByKeys(pid, mainId, m_elsewhere));
        // The newsletter left behind keeps its journal; its changes are not saved.
        ASSERT_TRUE(AnswerBox(pid, QStringLiteral("alt+n"))) << "opening the copy did not ask to save";
        ASSERT_TRUE(WaitFor([&] { return HeldOpen(m_elsewhere); }));
        ASSERT_TRUE(StartSend(pid, mainId));
        break;
    }
    ASSERT_TRUE(WaitFor([&] { return CopiesOn({&m_relay}).size() == size_t(Recipients); }));
    ASSERT_TRUE(EndBySignal(*sender));
    ExpectEveryoneOnce(m_relay);
}

INSTANTIATE_TEST_SUITE_P(Roads, FullDisk,
                         testing::Values(FullDiskRoad::FreeSpaceAndSave, FullDiskRoad::MoveWithJournal,
                                         FullDiskRoad::SaveAsElsewhere),
                         FullDiskRoadName);

// Killed in the middle of a send, started again, the newsletter saved under another name: the
// copy's Send asks about the recipient in doubt and mails only the rest.
TEST_F(SendRecord, AfterAKillSaveAsThenSendMailsNobodyTwiceUnasked)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "needs a window manager on an X display: registered on X only";
    WindowManager manager;
    ASSERT_TRUE(manager.Start());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(m_elsewhere).path()));
    KillWhileTheAnswerIsHeld();
    if (HasFatalFailure())
        return;

    QProcess program;
    PeerGroupGuard group;
    QString mainId;
    ASSERT_TRUE(Start(program, group, m_path, mainId));
    const qint64 pid = program.processId();
    ASSERT_TRUE(SaveAsByKeys(pid, mainId, m_elsewhere));
    // The journal taken in at the open changed the newsletter left behind: not saved.
    ASSERT_TRUE(AnswerBox(pid, QStringLiteral("alt+n"))) << "opening the copy did not ask to save";
    ASSERT_TRUE(WaitFor([&] { return HeldOpen(m_elsewhere); }));
    ASSERT_TRUE(StartSend(pid, mainId));
    ASSERT_TRUE(LeaveOutThoseInDoubt(pid));
    ASSERT_TRUE(WaitFor([&] { return CopiesOn({&m_relay}).size() == size_t(Recipients); }));
    ASSERT_TRUE(EndBySignal(program));
    ExpectEveryoneOnce(m_relay);
}

// Killed in the middle of a send, its journal then moved away (a copy without it, a sync tool that
// skips it): the next open says so and asks; opened, its Send asks about every recipient of that
// send, and after No nobody is mailed.
TEST_F(SendRecord, AJournalMovedAwayAfterAKillIsToldAtTheOpenAndNobodyIsMailedUnasked)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "needs a window manager on an X display: registered on X only";
    WindowManager manager;
    ASSERT_TRUE(manager.Start());
    KillWhileTheAnswerIsHeld();
    if (HasFatalFailure())
        return;
    const QString aside = Document(QStringLiteral("aside"));
    ASSERT_TRUE(QDir().mkpath(aside));
    ASSERT_TRUE(
        QFile::rename(ndb::CNdbSendJournal::PathFor(m_path), aside + QStringLiteral("/Spring.kvnl.journal")));

    QProcess program;
    PeerGroupGuard group;
    ASSERT_TRUE(StartOn(program, group, m_path));
    const qint64 pid = program.processId();
    ASSERT_TRUE(AnswerBox(pid, QStringLiteral("alt+y"))) << "the open did not ask";
    QString mainId;
    ASSERT_TRUE(Opened(program, m_path, mainId));
    ASSERT_TRUE(StartSend(pid, mainId));
    ASSERT_TRUE(LeaveOutThoseInDoubt(pid));
    ASSERT_TRUE(SendWindowClosed(pid));
    ASSERT_TRUE(EndBySignal(program));
    const std::map<QString, int> copies = CopiesOn({&m_relay});
    EXPECT_EQ(copies.size(), size_t(Held + 1)) << "somebody was mailed unasked";
    for (const auto& [address, count] : copies)
        EXPECT_EQ(count, 1) << address.toStdString() << " got the newsletter more than once";
}
