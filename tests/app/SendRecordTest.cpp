// What a send did stays with the newsletter on every road a person takes after it stopped: the
// program itself on X, driven by its keys, sending through a relay on 127.0.0.1 that counts the
// copies it takes. The relay holds its answer about one message, so each stop comes at that
// message whatever the machine's speed.
#include "ProgramSend.h"
#include "ndb/NdbIssueLock.h"
#include "ndb/NdbSendJournal.h"
#include "ndb/NdbSendRecord.h"
#include "peers/HoldingSmtpServer.h"
#include "platform/core/AppStrings.h"
#include "support/OtherAccount.h"
#include "support/ProcessWait.h"
#include "support/SystemProgram.h"

#include <QDir>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>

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
    return RunProgram(SystemProgram(QStringLiteral("prlimit")),
                      {QStringLiteral("--pid"), QString::number(pid),
                       QStringLiteral("--fsize=%1:unlimited").arg(bytes)})
               .exitCode == 0;
}

bool HeldOpen(const QString& path)
{
    QString owner;
    QString computer;
    return CDocumentLock::IsInUse(path, owner, computer);
}

// The program has opened the file (the copy that Save As wrote): it holds it open.
testing::AssertionResult OpenedIn(qint64 pid, const QString& path,
                                  std::source_location where = std::source_location::current())
{
    return WaitForProgram(
        pid, "the program never held " + path.toStdString() + " open", [&] { return HeldOpen(path); }, where);
}

// What the program's boxes ask and say.
const QString SaveChangesQuestion = QStringLiteral("Do you want to save changes to newsletter \"Spring\"?");

// The words that name this newsletter as the one that mailed that many recipients.
QString MailedBeforeWords(int count)
{
    return QStringLiteral("%1 recipients were already mailed from this newsletter on").arg(count);
}

// The words that name another copy of the newsletter that mailed that many recipients.
QString MailedFromCopyWords(int count, const QString& copy)
{
    return QStringLiteral("%1 recipients were already mailed from another copy of this newsletter (%2) on")
        .arg(count)
        .arg(copy);
}

// When something happened in the case, between two moments of it.
struct Moments
{
    QDateTime from;
    QDateTime to;

    // Whether the words name a time between the two, as the program shows a date and time.
    bool NamedIn(const QString& words) const
    {
        for (QDateTime second = from.addMSecs(-from.time().msec()); second <= to; second = second.addSecs(1))
            if (words.contains(QLocale().toString(second, QLocale::ShortFormat)))
                return true;
        return false;
    }
};

// File > Save As... by its keys, the path typed into the file dialog's name field.
testing::AssertionResult SaveAsByKeys(qint64 pid, const QString& mainId, const QString& path,
                                      std::source_location where = std::source_location::current())
{
    if (testing::AssertionResult chosen =
            ChooseMenuItemByKeys(pid, mainId, QStringLiteral("alt+f"), QStringLiteral("a"), where);
        !chosen)
        return chosen;
    std::optional<WindowManager::Window> dialog;
    if (testing::AssertionResult shown = WaitForProgram(
            pid, "no file dialog",
            [&]
            {
                for (const WindowManager::Window& window : WindowManager::WindowsOf(pid))
                    if (window.id != mainId)
                        dialog = window;
                return dialog.has_value();
            },
            where);
        !shown)
        return shown;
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

// Save As of a newsletter whose send is not over asks whether the copy goes on with it: Yes, the
// default.
testing::AssertionResult SaveAsGoingOn(qint64 pid, const QString& mainId, const QString& path,
                                       std::source_location where = std::source_location::current())
{
    const bool existed = QFileInfo::exists(path);
    if (testing::AssertionResult typed = SaveAsByKeys(pid, mainId, path, where); !typed)
        return typed;
    // The question comes before the copy is written: a copy written without a box was never asked
    // about.
    if (testing::AssertionResult either = WaitForProgram(
            pid, "Save As neither asked nor wrote the copy",
            [&] { return existed || WindowTitled(pid, BoxCaption) || QFileInfo::exists(path); }, where,
            Standstill::Boxes::Awaited);
        !either)
        return either;
    if (!existed && !WindowTitled(pid, BoxCaption))
        return testing::AssertionFailure()
               << "Save As wrote the copy without asking whether it goes on with the send";
    if (testing::AssertionResult asked = AnswerBox(pid,
                                                   {QStringLiteral("The send of this newsletter is not over"),
                                                    QStringLiteral("Should the copy go on with it?")},
                                                   QStringLiteral("Return"), nullptr, where);
        !asked)
        return asked << "Save As did not ask whether the copy goes on with the send";
    return testing::AssertionSuccess();
}

enum class FullDiskRoad
{
    FreeSpaceAndSave,      // room made on the disk, File > Save, Send
    MoveWithJournal,       // closed unsaved, moved with its journal, opened there, Send
    SaveAsElsewhere,       // File > Save As in a folder with room, Send from the copy
    FreeSpaceSaveThenMove, // room made, File > Save, then Save As to move the file, Send
};

std::string FullDiskRoadName(const testing::TestParamInfo<FullDiskRoad>& road)
{
    static const char* const names[] = {"FreeSpaceAndSave", "MoveWithJournal", "SaveAsElsewhere",
                                        "FreeSpaceSaveThenMove"};
    return names[int(road.param)];
}

testing::AssertionResult SaveByKeys(qint64 pid, const QString& mainId)
{
    return ChooseMenuItemByKeys(pid, mainId, QStringLiteral("alt+f"), QStringLiteral("s"));
}

// The program's main window as a screen reader hears it: an item a line, indented by its depth.
QStringList MainWindowHeard(qint64 pid, const QString& mainId)
{
    QString title;
    for (const WindowManager::Window& window : WindowManager::WindowsOf(pid))
        if (window.id == mainId)
            title = window.title;
    const QTemporaryDir folder;
    return ScreenReading::ReadOnce(title, folder.filePath(QStringLiteral("main.txt")),
                                   ScreenReading::Sweep::ActedOn, pid)
        .lines;
}

// The item of the window that has the keys: its line, role "name" [states]; empty when none has.
QString Focused(const QStringList& heard)
{
    const std::vector<int> chain = ScreenReading::FocusChain(heard);
    return chain.empty() ? QString() : heard[chain.back()].trimmed();
}

// The addresses of the recipient list's marked rows.
QStringList MarkedAddresses(const QStringList& heard)
{
    static const QRegularExpression markedAddress(
        QStringLiteral("^table cell \"([^\"@]+@[^\"]+)\" \\[[^\\]]*\\bselected\\b"));
    QStringList marked;
    for (const QString& line : heard)
        if (const QRegularExpressionMatch match = markedAddress.match(line.trimmed()); match.hasMatch())
            marked << match.captured(1);
    return marked;
}

// A recipient's standing in its send as words, for the failure's message.
std::string StandingWords(ndb::SendStanding standing)
{
    switch (standing)
    {
    case ndb::SendStanding::Settled:
        return "settled";
    case ndb::SendStanding::Waiting:
        return "waiting to be mailed";
    case ndb::SendStanding::InDoubt:
        return "in doubt";
    case ndb::SendStanding::MailedElsewhere:
        return "mailed from another copy";
    }
    return "unknown";
}

// That many recipients have the newsletter, each once.
void ExpectEveryoneOnce(const HoldingSmtpServer& relay, size_t mailed = Recipients)
{
    const std::map<QString, int> copies = CopiesOn({&relay});
    EXPECT_EQ(copies.size(), mailed) << "somebody was never mailed, or mailed unasked";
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
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "needs a window manager on an X display: registered on X only";
        ASSERT_TRUE(m_manager.Start());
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
        m_killedSend.from = QDateTime::currentDateTime();
        ASSERT_TRUE(StartSending(program, group, m_path));
        ASSERT_TRUE(m_relay.WaitUntilHeld()) << "the message to hold never came";
        ASSERT_EQ(::kill(pid_t(program.processId()), SIGKILL), 0);
        m_killedSend.to = QDateTime::currentDateTime();
        ASSERT_TRUE(WaitForEnd(program));
        ASSERT_EQ(CopiesOn({&m_relay}).size(), size_t(Held + 1));
    }

    // Killed in the middle of a send, started again, the newsletter saved under another name: the
    // copy's Send asks about the recipient in doubt, the program mails only the rest and ends
    // without saving the copy's log.
    void SendFromACopyAfterAKill()
    {
        KillWhileTheAnswerIsHeld();
        if (HasFatalFailure())
            return;
        QProcess program;
        PeerGroupGuard group;
        QString mainId;
        ASSERT_TRUE(Start(program, group, m_path, mainId));
        const qint64 pid = program.processId();
        ASSERT_TRUE(SaveAsGoingOn(pid, mainId, m_elsewhere));
        // The journal taken in at the open changed the newsletter left behind: not saved.
        ASSERT_TRUE(AnswerBox(pid, {SaveChangesQuestion}, QStringLiteral("alt+n")))
            << "opening the copy did not ask to save";
        ASSERT_TRUE(OpenedIn(pid, m_elsewhere));
        m_copysSend.from = QDateTime::currentDateTime();
        ASSERT_TRUE(StartSend(pid, mainId));
        ASSERT_TRUE(LeaveOutThoseInDoubt(pid, 1));
        ASSERT_TRUE(WaitFor([&] { return CopiesOn({&m_relay}).size() == size_t(Recipients); }));
        m_copysSend.to = QDateTime::currentDateTime();
        ASSERT_TRUE(EndBySignal(program));
    }

    // Three recipients in a row, from the one at that place, marked by keys in the recipient list
    // and their send status cleared through the list's menu, opened by its key.
    enum Hearing
    {
        JustClear,
        HearTheNextAfterTheSend
    };

    void ClearThreeByKeys(qint64 pid, const QString& mainId, int first = 0, Hearing hearing = JustClear)
    {
        // The recipients' page by its key. Its stops come last in the window's order: Shift+Tab goes
        // back from the navigation pane to the page's toolbar, and Tab from there to the list.
        ASSERT_TRUE(WindowManager::Activate(mainId) && WindowManager::Key(QStringLiteral("ctrl+2")));
        QString focus;
        const auto keysOn = [&](const QString& item)
        { return WaitFor([&] { return (focus = Focused(MainWindowHeard(pid, mainId))).startsWith(item); }); };
        ASSERT_TRUE(WindowManager::Key(QStringLiteral("shift+Tab")));
        ASSERT_TRUE(keysOn(QStringLiteral("push button \"Add\"")))
            << "the keys are on " << focus.toStdString();
        ASSERT_TRUE(WindowManager::Key(QStringLiteral("Tab")));
        ASSERT_TRUE(keysOn(QStringLiteral("table \"Recipients\"")))
            << "the keys are on " << focus.toStdString();
        if (hearing == HearTheNextAfterTheSend)
        {
            // Down after the send is heard as the next recipient's address, its status after it.
            for (const char* key : {"Home", "Down"})
                ASSERT_TRUE(WindowManager::Key(QLatin1String(key)));
            ASSERT_TRUE(keysOn(QStringLiteral("table cell \"%1\"").arg(AddressOf(1))))
                << "Down is heard as " << focus.toStdString();
            EXPECT_TRUE(focus.endsWith(QLatin1String("description: \"Sent\""))) << focus.toStdString();
        }
        QStringList keys{QStringLiteral("Home")};
        for (int i = 0; i < first; ++i)
            keys << QStringLiteral("Down");
        keys << QStringLiteral("shift+Down") << QStringLiteral("shift+Down");
        for (const QString& key : keys)
            ASSERT_TRUE(WindowManager::Key(key));
        const QStringList three{AddressOf(first), AddressOf(first + 1), AddressOf(first + 2)};
        QStringList marked;
        ASSERT_TRUE(
            WaitFor([&] { return (marked = MarkedAddresses(MainWindowHeard(pid, mainId))) == three; }))
            << "marked: " << marked.join(u' ').toStdString();
        ASSERT_TRUE(ChooseMenuItemByKeys(pid, mainId, QStringLiteral("shift+F10"), QStringLiteral("s")));
        ASSERT_TRUE(AnswerBox(pid,
                              {QStringLiteral("Do you want to clear the status for selected recipients?")},
                              QStringLiteral("alt+y")))
            << "Clear Send Status did not ask";
    }

    // Once File > Save is done (the title has lost its mark of changes), the file and the record
    // of the issue, read together as the next Send reads them, have the first three waiting to
    // be mailed and the rest settled: a clear that the save kept from the record fails here, not
    // at the next Send's bound.
    void ExpectSavedStanding(qint64 pid, int listed)
    {
        const QString savedTitle =
            QFileInfo(m_path).fileName() + QStringLiteral(" - ") + LoadAppString(12900);
        ASSERT_TRUE(WaitFor([&] { return WindowTitled(pid, savedTitle).has_value(); }))
            << "File > Save did not end: no window titled " << savedTitle.toStdString();
        ndb::CNdbNewsletter saved;
        ASSERT_TRUE(saved.Load(m_path));
        const ndb::CNdbSendRecord record(saved.GetString(ndb::NewsletterId));
        for (int i = 0; i < listed; ++i)
            EXPECT_EQ(StandingWords(StandingOf(saved.Log(), AddressOf(i), &record)),
                      StandingWords(i < 3 ? ndb::SendStanding::Waiting : ndb::SendStanding::Settled))
                << AddressOf(i).toStdString() << (i < 3 ? " was cleared and saved" : " was mailed");
    }

    // The open of the newsletter whose journal is gone asks, naming the file and the journal.
    QStringList JournalMissingWords() const
    {
        return {QStringLiteral("A send from the newsletter %1 began on").arg(m_path),
                QStringLiteral("its send journal %1 is not beside the file")
                    .arg(QFileInfo(ndb::CNdbSendJournal::PathFor(m_path)).fileName()),
                QStringLiteral("Open it now?")};
    }

    WindowManager m_manager;
    HoldingSmtpServer m_relay{AddressOf(Held)};
    const QString m_path = Document(QStringLiteral("Spring.kvnl"));
    // The send that was killed, and the copy's send after it.
    Moments m_killedSend;
    Moments m_copysSend;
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
    ASSERT_TRUE(QDir().mkpath(QFileInfo(m_elsewhere).path()));
    const QString journal = ndb::CNdbSendJournal::PathFor(m_path);
    const WriteErrorsInsteadOfSignal fullDiskErrors;

    QProcess program;
    PeerGroupGuard group;
    QString mainId;
    ASSERT_TRUE(StartSending(program, group, m_path, mainId));
    const qint64 pid = program.processId();
    ASSERT_TRUE(m_relay.WaitUntilHeld()) << "the message to hold never came";
    // The disk is full: the journal cannot take the answer about the held message.
    ASSERT_TRUE(LimitFileSize(pid, QString::number(QFileInfo(journal).size())));
    m_relay.Release();
    ASSERT_TRUE(AnswerBox(
        pid, {QStringLiteral("Sending stopped: the send journal %1 could not be written").arg(journal)},
        QStringLiteral("Return")))
        << "no word of the stop";
    ASSERT_TRUE(SendWindowClosed(pid));
    ASSERT_EQ(CopiesOn({&m_relay}).size(), size_t(Held + 1));
    // The send log goes to disk after the send, which the full disk refuses.
    ASSERT_TRUE(AnswerBox(pid, {QStringLiteral("Can't save newsletter!"), m_path}, QStringLiteral("Return")))
        << "no word of the failed save";

    QProcess moved;
    PeerGroupGuard movedGroup;
    QProcess* sender = &program;
    switch (GetParam())
    {
    case FullDiskRoad::FreeSpaceAndSave:
        ASSERT_TRUE(LimitFileSize(pid, QStringLiteral("unlimited")));
        ASSERT_TRUE(SaveByKeys(pid, mainId));
        // The save holds the journal's lines and the journal goes.
        ASSERT_TRUE(WaitFor([&] { return !QFileInfo::exists(journal); }));
        ASSERT_TRUE(StartSend(pid, mainId));
        break;
    case FullDiskRoad::MoveWithJournal:
    {
        ASSERT_TRUE(ChooseMenuItemByKeys(pid, mainId, QStringLiteral("alt+f"), QStringLiteral("l")));
        ASSERT_TRUE(AnswerBox(pid, {SaveChangesQuestion}, QStringLiteral("alt+n")))
            << "closing did not ask to save";
        ASSERT_TRUE(WaitFor([&] { return !HeldOpen(m_path); }));
        ASSERT_TRUE(EndBySignal(program));
        ASSERT_TRUE(QFile::rename(m_path, m_elsewhere));
        ASSERT_TRUE(QFile::rename(journal, ndb::CNdbSendJournal::PathFor(m_elsewhere)));
        ASSERT_TRUE(Start(moved, movedGroup, m_elsewhere, mainId));
        sender = &moved;
        ASSERT_TRUE(StartSend(moved.processId(), mainId));
        // The answer about the held message never reached the journal: it is asked about.
        ASSERT_TRUE(LeaveOutThoseInDoubt(moved.processId(), 1));
        break;
    }
    case FullDiskRoad::FreeSpaceSaveThenMove:
        ASSERT_TRUE(LimitFileSize(pid, QStringLiteral("unlimited")));
        ASSERT_TRUE(SaveByKeys(pid, mainId));
        ASSERT_TRUE(WaitFor([&] { return !QFileInfo::exists(journal); }));
        ASSERT_TRUE(SaveAsGoingOn(pid, mainId, m_elsewhere));
        ASSERT_TRUE(OpenedIn(pid, m_elsewhere));
        ASSERT_TRUE(StartSend(pid, mainId));
        break;
    case FullDiskRoad::SaveAsElsewhere:
        ASSERT_TRUE(LimitFileSize(pid, QStringLiteral("unlimited")));
        ASSERT_TRUE(SaveAsGoingOn(pid, mainId, m_elsewhere));
        // The newsletter left behind keeps its journal; its changes are not saved.
        ASSERT_TRUE(AnswerBox(pid, {SaveChangesQuestion}, QStringLiteral("alt+n")))
            << "opening the copy did not ask to save";
        ASSERT_TRUE(OpenedIn(pid, m_elsewhere));
        ASSERT_TRUE(StartSend(pid, mainId));
        break;
    }
    ASSERT_TRUE(WaitFor([&] { return CopiesOn({&m_relay}).size() == size_t(Recipients); }));
    ASSERT_TRUE(EndBySignal(*sender));
    ExpectEveryoneOnce(m_relay);
}

INSTANTIATE_TEST_SUITE_P(Roads, FullDisk,
                         testing::Values(FullDiskRoad::FreeSpaceAndSave, FullDiskRoad::MoveWithJournal,
                                         FullDiskRoad::SaveAsElsewhere, FullDiskRoad::FreeSpaceSaveThenMove),
                         FullDiskRoadName);

// Killed in the middle of a send, started again, the newsletter saved under another name: the
// copy's Send asks about the recipient in doubt and mails only the rest.
TEST_F(SendRecord, AfterAKillSaveAsThenSendMailsNobodyTwiceUnasked)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(m_elsewhere).path()));
    SendFromACopyAfterAKill();
    ExpectEveryoneOnce(m_relay);
}

// Killed in the middle of a send, its journal then moved away (a copy without it, a sync tool that
// skips it): the next open says so and asks; opened, its Send leaves out those the server took,
// asks about the one whose answer nobody knows, and mails those the record shows that send never
// handed a message, once each.
TEST_F(SendRecord, AJournalMovedAwayAfterAKillIsToldAtTheOpenAndNobodyIsMailedUnasked)
{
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
    QString said;
    ASSERT_TRUE(AnswerBox(pid, JournalMissingWords(), QStringLiteral("alt+y"), &said))
        << "the open did not ask";
    EXPECT_TRUE(m_killedSend.NamedIn(said)) << "the box names no time of the send: " << said.toStdString();
    QString mainId;
    ASSERT_TRUE(Opened(program, m_path, mainId));
    ASSERT_TRUE(StartSend(pid, mainId));
    // This computer's record of the send knows who the server took: they are left out, with a word.
    ASSERT_TRUE(AnswerBox(pid, {MailedBeforeWords(Held)}, QStringLiteral("Return"), &said))
        << "no word of those already mailed";
    EXPECT_TRUE(m_killedSend.NamedIn(said)) << "the box names no time of the send: " << said.toStdString();
    ASSERT_TRUE(LeaveOutThoseInDoubt(pid, 1));
    ASSERT_TRUE(WaitFor([&] { return CopiesOn({&m_relay}).size() == size_t(Recipients); }));
    ASSERT_TRUE(EndBySignal(program));
    ExpectEveryoneOnce(m_relay);
}

// Two program windows, each on its own copy of one issue (copied before any send), both sending:
// the second Send, made while the relay holds its answer about a message of the first, says which
// file is sending and mails nobody; made again once the first send has ended, it leaves out
// everyone the first mailed, with a word naming that file.
TEST_F(SendRecord, TwoWindowsSendingTwoCopiesAtOnceMailNobodyTwice)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(m_elsewhere).path()));
    ASSERT_TRUE(QFile::copy(m_path, m_elsewhere));
    QProcess first;
    PeerGroupGuard firstGroup;
    QProcess second;
    PeerGroupGuard secondGroup;
    ASSERT_TRUE(StartOn(first, firstGroup, m_path));
    ASSERT_TRUE(StartOn(second, secondGroup, m_elsewhere));
    QString firstMain;
    QString secondMain;
    ASSERT_TRUE(Opened(first, m_path, firstMain));
    ASSERT_TRUE(Opened(second, m_elsewhere, secondMain));

    ASSERT_TRUE(StartSend(first.processId(), firstMain));
    ASSERT_TRUE(m_relay.WaitUntilHeld()) << "the message to hold never came";
    ASSERT_TRUE(StartSend(second.processId(), secondMain));
    ASSERT_TRUE(
        AnswerBox(second.processId(),
                  {QStringLiteral("Nothing was sent: this newsletter is being sent from %1 at this moment.")
                       .arg(m_path)},
                  QStringLiteral("Return")))
        << "the second Send did not say which file is sending";
    ASSERT_TRUE(SendWindowClosed(second.processId()));
    ASSERT_EQ(CopiesOn({&m_relay}).size(), size_t(Held + 1));

    m_relay.Release();
    ASSERT_TRUE(CloseSendStatusWhenFinished(first.processId(), Recipients));
    ASSERT_TRUE(StartSend(second.processId(), secondMain));
    ASSERT_TRUE(
        AnswerBox(second.processId(), {MailedFromCopyWords(Recipients, m_path)}, QStringLiteral("Return")))
        << "the second Send did not say that the first had mailed them";
    ASSERT_TRUE(SendWindowClosed(second.processId()));
    ASSERT_TRUE(EndBySignal(first));
    ASSERT_TRUE(EndBySignal(second));
    ExpectEveryoneOnce(m_relay);
}

// Another send holds the issue (here the case itself, as a program that hangs would), silent for
// two hours: Send says which file holds it, names the lock and that silence, and asks whether to
// look again. Yes while it still holds asks again; once the holder lets go, Yes by its key takes
// the person on, and everyone is mailed once.
TEST_F(SendRecord, ABusyIssueIsLookedAtAgainByKeysAndSentOnceItsHolderLetsGo)
{
    constexpr int Listed = 10;
    ASSERT_TRUE(WriteRelayedNewsletter(m_path, m_relay.Port(), Listed));
    ndb::CNdbNewsletter newsletter;
    ASSERT_TRUE(newsletter.Load(m_path));
    const QString issue = newsletter.GetString(ndb::NewsletterId);
    const QString holderFile = Document(QStringLiteral("hung/Spring.kvnl"));
    ndb::CNdbIssueLock holder;
    ASSERT_EQ(holder.Take(issue, holderFile), ndb::CNdbIssueLock::Outcome::Taken);
    const QString lock = ndb::CNdbIssueLock::PathFor(issue);
    const qint64 twoHoursAgo = QDateTime::currentSecsSinceEpoch() - 2 * 3600 - 30;
    const struct timespec times[2] = {{twoHoursAgo, 0}, {twoHoursAgo, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(lock).constData(), times, 0), 0);

    QProcess program;
    PeerGroupGuard group;
    ASSERT_TRUE(StartSending(program, group, m_path));
    const qint64 pid = program.processId();
    const QStringList busyWords{
        QStringLiteral("Nothing was sent: this newsletter is being sent from %1 at this moment.")
            .arg(holderFile),
        QStringLiteral("that send holds the lock %1.").arg(lock),
        QStringLiteral("It has shown no sign of life for 2 hours."),
        QStringLiteral("If its window does not answer any more, close that window or end its program: the "
                       "lock goes with it."),
        QStringLiteral("Look again now? Answer Yes once that send has ended"),
        QStringLiteral("Yes"),
        QStringLiteral("No")};
    std::optional<WindowManager::Window> box;
    ASSERT_TRUE(WaitFor([&] { return (box = WindowTitled(pid, BoxCaption)).has_value(); })) << "no box came";
    ASSERT_TRUE(WaitFor([&] { return !BoxWords(pid).isEmpty(); })) << "the box was never heard";
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    EXPECT_TRUE(QGuiApplication::primaryScreen()
                    ->grabWindow(WId(box->id.toULongLong(nullptr, 0)))
                    .save(QStringLiteral(KV_ARTIFACT_DIR "/send-issue-busy.png")));
    ASSERT_TRUE(AnswerBox(pid, busyWords, QStringLiteral("alt+y")))
        << "Send did not say who holds the issue and ask to look again";
    // Looked at again while the holder holds, the issue is still busy: the box comes again.
    ASSERT_TRUE(WaitFor([&] { return WindowTitled(pid, BoxCaption).has_value(); }))
        << "looking again while the holder holds did not ask again";
    EXPECT_TRUE(CopiesOn({&m_relay}).empty()) << "mailed while another send held the issue";

    holder.Release();
    ASSERT_TRUE(
        AnswerBox(pid, {busyWords.front(), QStringLiteral("Look again now?")}, QStringLiteral("alt+y")));
    ASSERT_TRUE(CloseSendStatusWhenFinished(pid, Listed))
        << "looking again after the holder let go did not send";
    ASSERT_TRUE(EndBySignal(program));
    ExpectEveryoneOnce(m_relay, Listed);
}

// After a send, Down in the recipient list is heard as the next address; three recipients marked
// by keys there and their send status cleared through the list's menu, opened by its key: the
// next Send, to everyone, mails those three once more and nobody else.
TEST_F(SendRecord, ClearSendStatusOfThreeByKeysMailsThoseThreeOnceMore)
{
    // Fewer recipients than the relay's held one, so that it never holds: a list a screen reader
    // reads at once.
    constexpr int Listed = 10;
    ASSERT_TRUE(WriteRelayedNewsletter(m_path, m_relay.Port(), Listed));
    QProcess program;
    PeerGroupGuard group;
    QString mainId;
    ASSERT_TRUE(StartSending(program, group, m_path, mainId));
    const qint64 pid = program.processId();
    ASSERT_TRUE(CloseSendStatusWhenFinished(pid, Listed));
    ExpectEveryoneOnce(m_relay, Listed);

    ClearThreeByKeys(pid, mainId, 0, HearTheNextAfterTheSend);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(ChooseSend(pid, mainId));
    ASSERT_TRUE(AnswerBox(pid, {QStringLiteral("Do you want to send email to selected recipients only?")},
                          QStringLiteral("alt+n")))
        << "Send did not ask whether to mail the marked recipients only";
    ASSERT_TRUE(PressSend(pid));
    ASSERT_TRUE(CloseSendStatusWhenFinished(pid, 3));
    ASSERT_TRUE(EndBySignal(program));
    std::map<QString, int> expected;
    for (int i = 0; i < Listed; ++i)
        expected[AddressOf(i)] = i < 3 ? 2 : 1;
    EXPECT_EQ(CopiesOn({&m_relay}), expected);
}

// The person's last word decides. After a send to everyone, Clear Send Status of three recipients
// is saved, and of three others thrown away with File > Close ("No" to saving): the next Send,
// from a program started anew on the file, mails the first three once more and nobody else.
TEST_F(SendRecord, AClearThrownAwayMailsNobodyAndASavedOneMailsThoseThreeOnceMore)
{
    constexpr int Listed = 10;
    ASSERT_TRUE(WriteRelayedNewsletter(m_path, m_relay.Port(), Listed));
    {
        QProcess program;
        PeerGroupGuard group;
        QString mainId;
        ASSERT_TRUE(StartSending(program, group, m_path, mainId));
        const qint64 pid = program.processId();
        ASSERT_TRUE(CloseSendStatusWhenFinished(pid, Listed));
        ClearThreeByKeys(pid, mainId);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(SaveByKeys(pid, mainId));
        ExpectSavedStanding(pid, Listed);
        if (HasFailure())
            return;
        ASSERT_TRUE(EndBySignal(program));
    }
    ExpectEveryoneOnce(m_relay, Listed);
    {
        QProcess program;
        PeerGroupGuard group;
        QString mainId;
        ASSERT_TRUE(Start(program, group, m_path, mainId));
        const qint64 pid = program.processId();
        ClearThreeByKeys(pid, mainId, 3);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(ChooseMenuItemByKeys(pid, mainId, QStringLiteral("alt+f"), QStringLiteral("l")));
        ASSERT_TRUE(AnswerBox(pid, {SaveChangesQuestion}, QStringLiteral("alt+n")))
            << "File > Close did not ask to save the clear";
        ASSERT_TRUE(WaitFor([&] { return !HeldOpen(m_path); })) << "the newsletter stayed open";
        ASSERT_TRUE(EndBySignal(program));
    }
    QProcess program;
    PeerGroupGuard group;
    QString mainId;
    ASSERT_TRUE(StartSending(program, group, m_path, mainId));
    ASSERT_TRUE(CloseSendStatusWhenFinished(program.processId(), 3));
    ASSERT_TRUE(EndBySignal(program));
    std::map<QString, int> expected;
    for (int i = 0; i < Listed; ++i)
        expected[AddressOf(i)] = i < 3 ? 2 : 1;
    EXPECT_EQ(CopiesOn({&m_relay}), expected) << "those saved cleared once more, nobody else";
}

namespace
{
enum class SendRoad
{
    SaveAsTwiceAfterAKill, // killed, opened, Save As twice, Send from the second copy
    AbortSaveSaveAs,       // Abort, File > Save, Save As, Send from the copy
    CopyThenOriginal,      // killed, Save As going on, Send from the copy, later from the original
    EmptyJournal,          // killed, its journal emptied, opened, File > Save, Send
    ForeignJournal,        // killed, another account's journal in its place, opened, Save, Send
    CopiedByFileManager,   // copied to another folder before any send, Send from both
    BackupSavedAs,         // copied before the send, the original sent, the copy saved under a new name
};

std::string SendRoadName(const testing::TestParamInfo<SendRoad>& road)
{
    static const char* const names[] = {"SaveAsTwiceAfterAKill", "AbortSaveSaveAs", "CopyThenOriginal",
                                        "EmptyJournal",          "ForeignJournal",  "CopiedByFileManager",
                                        "BackupSavedAs"};
    return names[int(road.param)];
}

// The file as saved holds the open's answer: no mark, the recipient whose answer nobody knows
// unknown, and one the record shows was never handed a message as before the send.
bool SavedWithoutMark(const QString& path, const QString& inDoubt, const QString& neverMailed)
{
    ndb::CNdbNewsletter saved;
    return saved.Load(path) && saved.UnfinishedSendJournal().isEmpty() &&
           StatusIn(saved, inDoubt) == ndb::NdbSendUnknown && StatusIn(saved, neverMailed) == 0;
}
} // namespace

class Roads : public SendRecord, public testing::WithParamInterface<SendRoad>
{
protected:
    // Send from the newsletter at the path in a program of its own, whose boxes the steps answer;
    // the program ends once the Send Status window has closed, or once everyone has a copy.
    void SendFrom(const QString& path, const std::function<void(qint64)>& answer)
    {
        QProcess program;
        PeerGroupGuard group;
        QString mainId;
        ASSERT_TRUE(StartSending(program, group, path, mainId));
        answer(program.processId());
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WaitFor(
            [&]
            {
                return !WindowTitled(program.processId(), QStringLiteral("Send Status")) ||
                       CopiesOn({&m_relay}).size() == size_t(Recipients);
            }));
        ASSERT_TRUE(EndBySignal(program));
    }
};

// Every road a person may take with a newsletter whose send stopped half-way, or with two files
// of one issue, mails the rest and nobody twice unasked: the record of the issue's sends that this
// computer keeps answers for every file, copy and folder, and the file's log for itself.
TEST_P(Roads, NobodyIsMailedTwiceUnasked)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(m_elsewhere).path()));
    const QString journal = ndb::CNdbSendJournal::PathFor(m_path);
    size_t mailed = Recipients;
    switch (GetParam())
    {
    case SendRoad::SaveAsTwiceAfterAKill:
    {
        KillWhileTheAnswerIsHeld();
        if (HasFatalFailure())
            return;
        const QString first = Document(QStringLiteral("First.kvnl"));
        const QString second = Document(QStringLiteral("Second.kvnl"));
        QProcess program;
        PeerGroupGuard group;
        QString mainId;
        ASSERT_TRUE(Start(program, group, m_path, mainId));
        const qint64 pid = program.processId();
        ASSERT_TRUE(SaveAsGoingOn(pid, mainId, first));
        ASSERT_TRUE(AnswerBox(pid, {SaveChangesQuestion}, QStringLiteral("alt+n")))
            << "opening the copy did not ask to save";
        ASSERT_TRUE(OpenedIn(pid, first));
        ASSERT_TRUE(SaveAsGoingOn(pid, mainId, second));
        ASSERT_TRUE(OpenedIn(pid, second));
        ASSERT_TRUE(StartSend(pid, mainId));
        ASSERT_TRUE(LeaveOutThoseInDoubt(pid, 1));
        ASSERT_TRUE(WaitFor([&] { return CopiesOn({&m_relay}).size() == size_t(Recipients); }));
        ASSERT_TRUE(EndBySignal(program));
        break;
    }
    case SendRoad::AbortSaveSaveAs:
    {
        QProcess program;
        PeerGroupGuard group;
        QString mainId;
        ASSERT_TRUE(StartSending(program, group, m_path, mainId));
        const qint64 pid = program.processId();
        ASSERT_TRUE(m_relay.WaitUntilHeld()) << "the message to hold never came";
        const std::optional<WindowManager::Window> status = WindowTitled(pid, QStringLiteral("Send Status"));
        ASSERT_TRUE(status && WindowManager::TypeInto(status->id, QStringLiteral("Escape")));
        ASSERT_TRUE(AnswerBox(pid, {QStringLiteral("Stop sending?")}, QStringLiteral("alt+y")))
            << "Abort did not ask";
        m_relay.Release();
        ASSERT_TRUE(AnswerBox(pid, {QStringLiteral("Aborted!")}, QStringLiteral("Return")))
            << "no word of the stop";
        ASSERT_TRUE(SendWindowClosed(pid));
        ASSERT_TRUE(SaveByKeys(pid, mainId));
        ASSERT_TRUE(WaitFor([&] { return !QFileInfo::exists(journal); }));
        ASSERT_TRUE(SaveAsGoingOn(pid, mainId, m_elsewhere));
        ASSERT_TRUE(OpenedIn(pid, m_elsewhere));
        ASSERT_TRUE(StartSend(pid, mainId));
        ASSERT_TRUE(WaitFor([&] { return CopiesOn({&m_relay}).size() == size_t(Recipients); }));
        ASSERT_TRUE(EndBySignal(program));
        break;
    }
    case SendRoad::CopyThenOriginal:
    {
        // Ended without a save: the copy's log of that send is lost with it.
        SendFromACopyAfterAKill();
        if (HasFatalFailure())
            return;
        // Later the original, which the Newsletters pane lists under the same name.
        SendFrom(m_path,
                 [&](qint64 pid)
                 {
                     QString said;
                     ASSERT_TRUE(AnswerBox(pid, {MailedFromCopyWords(Recipients - Held - 1, m_elsewhere)},
                                           QStringLiteral("Return"), &said))
                         << "nobody said that the copy had mailed them";
                     EXPECT_TRUE(m_copysSend.NamedIn(said))
                         << "the box names no time of the copy's send: " << said.toStdString();
                     ASSERT_TRUE(LeaveOutThoseInDoubt(pid, 1));
                 });
        break;
    }
    case SendRoad::EmptyJournal:
    case SendRoad::ForeignJournal:
    {
        const bool foreign = GetParam() == SendRoad::ForeignJournal;
        if (foreign)
        {
            const QString why = OtherAccount::Unavailable();
            ASSERT_TRUE(why.isEmpty()) << why.toStdString();
            ASSERT_TRUE(OtherAccount::ShareFolder(Path({})) &&
                        OtherAccount::ShareFolder(QFileInfo(m_path).path()));
        }
        KillWhileTheAnswerIsHeld();
        if (HasFatalFailure())
            return;
        // What a copy onto a full stick or a sync placeholder leaves; or a journal planted by
        // another account that says everyone was mailed.
        if (foreign)
        {
            ASSERT_TRUE(QFile::remove(journal));
            QByteArray planted;
            for (int i = 0; i < Recipients; ++i)
                planted += "10\t" + QUrl::toPercentEncoding(AddressOf(i)) + '\n';
            ASSERT_TRUE(OtherAccount::PlantFile(journal, planted));
        }
        else
            ASSERT_TRUE(QFile::resize(journal, 0));
        QProcess program;
        PeerGroupGuard group;
        ASSERT_TRUE(StartOn(program, group, m_path));
        const qint64 pid = program.processId();
        ASSERT_TRUE(AnswerBox(pid, JournalMissingWords(), QStringLiteral("alt+y"))) << "the open did not ask";
        if (foreign)
            ASSERT_TRUE(AnswerBox(
                pid,
                {QStringLiteral("The send journal %1 is").arg(journal), QStringLiteral("so it was not read")},
                QStringLiteral("Return")))
                << "no word of the journal";
        QString mainId;
        ASSERT_TRUE(Opened(program, m_path, mainId));
        ASSERT_TRUE(SaveByKeys(pid, mainId));
        ASSERT_TRUE(
            WaitFor([&] { return SavedWithoutMark(m_path, AddressOf(Held), AddressOf(Recipients - 1)); }));
        // The save removes an empty journal once the file holds everything; one it did not read stays.
        if (foreign)
            EXPECT_TRUE(QFileInfo::exists(journal)) << "Save deleted a journal it did not read";
        else
            EXPECT_TRUE(WaitFor([&] { return !QFileInfo::exists(journal); })) << "Save kept an empty journal";
        ASSERT_TRUE(StartSend(pid, mainId));
        // Those the record says were mailed are left out with a word, the one whose answer nobody
        // knows is asked about, and those never handed a message are mailed; but not beside a
        // journal another account planted, which no send writes to.
        ASSERT_TRUE(AnswerBox(pid, {MailedBeforeWords(Held)}, QStringLiteral("Return")))
            << "no word of those already mailed";
        ASSERT_TRUE(LeaveOutThoseInDoubt(pid, 1));
        if (foreign)
        {
            ASSERT_TRUE(AnswerBox(pid,
                                  {QStringLiteral("Nothing was sent: the send journal %1 is").arg(journal)},
                                  QStringLiteral("Return")))
                << "no word of the journal refused";
            ASSERT_TRUE(SendWindowClosed(pid));
            mailed = Held + 1;
        }
        else
            ASSERT_TRUE(WaitFor([&] { return CopiesOn({&m_relay}).size() == size_t(Recipients); }));
        ASSERT_TRUE(EndBySignal(program));
        break;
    }
    case SendRoad::CopiedByFileManager:
    case SendRoad::BackupSavedAs:
    {
        ASSERT_TRUE(QFile::copy(m_path, m_elsewhere));
        Moments send;
        {
            QProcess program;
            PeerGroupGuard group;
            send.from = QDateTime::currentDateTime();
            ASSERT_TRUE(StartSending(program, group, m_path));
            ASSERT_TRUE(m_relay.WaitUntilHeld()) << "the message to hold never came";
            m_relay.Release();
            ASSERT_TRUE(WaitFor([&] { return CopiesOn({&m_relay}).size() == size_t(Recipients); }));
            send.to = QDateTime::currentDateTime();
            ASSERT_TRUE(EndBySignal(program));
        }
        QString sender = m_elsewhere;
        if (GetParam() == SendRoad::BackupSavedAs)
        {
            // The backup's own log is empty, but the record knows its issue was mailed from the
            // original: Save As asks, naming it and the time, and the copy goes on with the issue
            // unless the person says otherwise.
            sender = Document(QStringLiteral("saved/Spring.kvnl"));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(sender).path()));
            QProcess program;
            PeerGroupGuard group;
            QString mainId;
            ASSERT_TRUE(Start(program, group, m_elsewhere, mainId));
            ASSERT_TRUE(SaveAsByKeys(program.processId(), mainId, sender));
            QString said;
            ASSERT_TRUE(AnswerBox(
                program.processId(),
                {QStringLiteral("This newsletter was already mailed from another copy (%1) on").arg(m_path),
                 QStringLiteral("Should the copy go on with that send?")},
                QStringLiteral("Return"), &said))
                << "Save As of the backup did not name the copy that mailed";
            EXPECT_TRUE(send.NamedIn(said))
                << "Save As names no time of the other copy's send: " << said.toStdString();
            ASSERT_TRUE(OpenedIn(program.processId(), sender));
            ASSERT_TRUE(EndBySignal(program));
        }
        SendFrom(sender,
                 [&](qint64 pid)
                 {
                     QString said;
                     ASSERT_TRUE(AnswerBox(pid, {MailedFromCopyWords(Recipients, m_path)},
                                           QStringLiteral("Return"), &said))
                         << "nobody said that the other copy had mailed them";
                     EXPECT_TRUE(send.NamedIn(said))
                         << "the box names no time of the other copy's send: " << said.toStdString();
                 });
        break;
    }
    }
    ExpectEveryoneOnce(m_relay, mailed);
}

INSTANTIATE_TEST_SUITE_P(Roads, Roads,
                         testing::Values(SendRoad::SaveAsTwiceAfterAKill, SendRoad::AbortSaveSaveAs,
                                         SendRoad::CopyThenOriginal, SendRoad::EmptyJournal,
                                         SendRoad::ForeignJournal, SendRoad::CopiedByFileManager,
                                         SendRoad::BackupSavedAs),
                         SendRoadName);
