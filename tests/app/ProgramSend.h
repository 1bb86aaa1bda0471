#pragma once

#include "ScreenReading.h"
#include "ShellTestSupport.h"
#include "app/DocumentLock.h"
#include "mail/SendTestSupport.h"
#include "ndb/NdbLogEntry.h"
#include "peers/StoringSmtpServer.h"
#include "support/CaseWait.h"
#include "support/ProcessWait.h"
#include "support/ProgramStacks.h"
#include "support/WindowManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <optional>
#include <source_location>
#include <string>

#include <unistd.h>

// Sends of the program itself, run as a second process on X and driven by its keys as a person
// drives it, and what the servers received.
namespace ProgramSend
{
inline QString AddressOf(int index, const QString& domain = QStringLiteral("one.test"))
{
    return QStringLiteral("r%1@%2").arg(index, 4, 10, QLatin1Char('0')).arg(domain);
}

// The newsletter "Spring" to the addresses, with the sender's settings the case sets.
template <class SetSender>
bool WriteNewsletter(const QString& path, const QStringList& addresses, SetSender setSender)
{
    ndb::CNdbNewsletter newsletter(QStringLiteral("Spring"));
    newsletter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
    newsletter.Layout().SetField(ndb::LayoutHtml,
                                 ndb::CNdbFieldValue(QStringLiteral("<p>%1</p>").arg(ShellTest::LetterText)));
    ndb::CNdbSender& sender = newsletter.Sender();
    sender.SetField(ndb::SenderFromAddress, ndb::CNdbFieldValue(QStringLiteral("news@sender.test")));
    setSender(sender);
    for (const QString& address : addresses)
    {
        auto user = std::make_unique<ndb::CNdbUser>();
        user->SetField(ndb::UserEmail, ndb::CNdbFieldValue(address));
        newsletter.Users().AddUser(std::move(user));
    }
    return newsletter.Save(path, QStringLiteral("Kelvora"), 2007, 1);
}

// A newsletter ready to go through the relay to that many recipients of one.test.
inline bool WriteRelayedNewsletter(const QString& path, int relayPort, int recipients)
{
    QStringList addresses;
    for (int i = 0; i < recipients; ++i)
        addresses << AddressOf(i);
    return WriteNewsletter(
        path, addresses,
        [&](ndb::CNdbSender& sender)
        {
            sender.SetField(ndb::SenderDelivery, ndb::CNdbFieldValue(ndb::NdbValueSenderKind, 1));
            sender.SetField(ndb::SenderRelayServer, ndb::CNdbFieldValue(QStringLiteral("127.0.0.1")));
            sender.SetField(ndb::SenderRelayPort, ndb::CNdbFieldValue(ndb::NdbValueInt, relayPort));
        });
}

inline std::optional<WindowManager::Window> WindowTitled(qint64 pid, const QString& title)
{
    for (const WindowManager::Window& window : WindowManager::WindowsOf(pid))
        if (window.title == title)
            return window;
    return std::nullopt;
}

// The program has ended (or lies dead, not yet reaped).
inline bool ProgramEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const int state = line.lastIndexOf(") ") + 2;
    return state < 2 || state >= line.size() || line.at(state) == 'Z';
}

inline bool HasWindow(qint64 pid, const QString& id)
{
    const std::vector<WindowManager::Window> windows = WindowManager::WindowsOf(pid);
    return std::any_of(windows.begin(), windows.end(),
                       [&](const WindowManager::Window& window) { return window.id == id; });
}

// The caption of the program's message boxes.
inline const QString BoxCaption = QStringLiteral("Fennick");

// What the program's window of that title says, as a screen reader hears it: an item a line;
// empty while the window is not on the accessibility bus yet.
inline QStringList WindowWords(qint64 pid, const QString& title)
{
    const QTemporaryDir folder;
    QStringList words;
    for (const QString& line : ScreenReading::ReadOnce(title, folder.filePath(QStringLiteral("window.txt")),
                                                       ScreenReading::Sweep::ActedOn, pid)
                                   .lines)
        words << line.trimmed();
    return words;
}

// What the program's message box says: its caption and text, then its buttons, a line each.
inline QString BoxWords(qint64 pid)
{
    return WindowWords(pid, BoxCaption).join(u'\n');
}

// The fields of the process's (or thread's) stat line after its name: the state first.
inline QStringList StatFields(const QString& statPath)
{
    QFile stat(statPath);
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QString line = QString::fromLatin1(stat.readAll());
    return line.mid(line.lastIndexOf(QLatin1String(") ")) + 2).split(u' ', Qt::SkipEmptyParts);
}

// The processor time, in clock ticks, that the process and all it started have used.
inline qint64 TreeTicks(qint64 pid)
{
    // utime and stime, the 14th and 15th fields of the line, the state its 3rd.
    const QStringList fields = StatFields(QStringLiteral("/proc/%1/stat").arg(pid));
    qint64 ticks = fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    {
        QFile children(tasks + u'/' + task + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& child : children.readAll().split(' '))
            if (!child.trimmed().isEmpty())
                ticks += TreeTicks(child.trimmed().toLongLong());
    }
    return ticks;
}

// Whether a thread of the process runs, waits for a processor or for the disk.
inline bool AnyThreadAtWork(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    {
        const QStringList fields = StatFields(tasks + u'/' + task + QStringLiteral("/stat"));
        if (!fields.isEmpty() && (fields[0] == QLatin1String("R") || fields[0] == QLatin1String("D")))
            return true;
    }
    return false;
}

// The titles of the program's windows, for a message.
inline std::string WindowTitles(qint64 pid)
{
    QStringList titles;
    for (const WindowManager::Window& window : WindowManager::WindowsOf(pid))
        titles << u'"' + window.title + u'"';
    return titles.isEmpty() ? std::string("none") : titles.join(QStringLiteral(", ")).toStdString();
}

// Why a window (or another state) of the program that a step waits for will not come, seen from
// outside: the program ended, shows a box of its own that the step does not wait for, or has stood
// still for a span in which a program at work, on however busy a machine, runs: none of its
// threads ran or waited for a processor or the disk whenever it was looked at, and it and all it
// started used next to no processor time. A program that waits for a peer's answer stands still
// too: a step that waits while a peer may take its time does not ask.
class Standstill
{
public:
    enum class Boxes
    {
        Unexpected,
        Awaited,
    };

    explicit Standstill(qint64 pid, Boxes boxes = Boxes::Unexpected) : m_pid(pid), m_boxes(boxes)
    {
        m_still.start();
        m_waited.start();
    }

    // Whether the window will not come; looked at on each turn of the step's wait.
    bool Reached()
    {
        if (ProgramEnded(m_pid))
            m_why = "the program ended";
        else if (const QString words = UnexpectedBoxWords(); !words.isEmpty())
            m_why = "a box of the program that the step does not wait for is open:\n" + words.toStdString();
        else if (StoodStill())
            m_why = "the program has stood still for " + std::to_string(StillSpanMs / 1000) + " s";
        return !m_why.empty();
    }

    // The step's failure: what it waited for, why that will not come, the program's windows, and
    // its stacks where it still runs.
    testing::AssertionResult Failure(const std::string& awaited) const
    {
        testing::AssertionResult failure = testing::AssertionFailure();
        failure << awaited << " after " << m_waited.elapsed() / 1000 << " s: " << m_why
                << "; the program's windows: ";
        if (ProgramEnded(m_pid))
            return failure << "none";
        failure << WindowTitles(m_pid);
        ProgramStacks::Print(pid_t(m_pid),
                             std::chrono::milliseconds(std::min(StacksMs, CaseBound::RemainingMs())));
        return failure << " (its stacks are printed above)";
    }

private:
    static constexpr int StillSpanMs = 10000;
    // A hundredth of the span, in which a program that runs on a machine with fifty others
    // ready to run still gets more.
    static constexpr int StillShare = 100;
    static constexpr int StacksMs = 20000;

    // What a box that the step does not wait for says, once a screen reader hears it; empty
    // while none is open, or not heard yet (then the program stands still with it).
    QString UnexpectedBoxWords() const
    {
        if (m_boxes == Boxes::Awaited || !WindowTitled(m_pid, BoxCaption))
            return {};
        return BoxWords(m_pid);
    }

    bool StoodStill()
    {
        const qint64 ticks = TreeTicks(m_pid);
        const qint64 allowed = qint64(StillSpanMs) * ::sysconf(_SC_CLK_TCK) / 1000 / StillShare;
        if (AnyThreadAtWork(m_pid) || ticks - m_ticksWhenStill > allowed || m_ticksWhenStill < 0)
        {
            m_ticksWhenStill = ticks;
            m_still.restart();
            return false;
        }
        return m_still.hasExpired(StillSpanMs);
    }

    const qint64 m_pid;
    const Boxes m_boxes;
    QElapsedTimer m_still;
    QElapsedTimer m_waited;
    qint64 m_ticksWhenStill = -1;
    std::string m_why;
};

// Waits at the caller's step for the program to reach the state (a window shown, a file held
// open), within the case's bound; a state that will not come (see Standstill) fails the step at
// once, naming what it waited for.
inline testing::AssertionResult WaitForProgram(qint64 pid, const std::string& awaited,
                                               const std::function<bool()>& shown, std::source_location where,
                                               Standstill::Boxes boxes = Standstill::Boxes::Unexpected)
{
    Standstill standstill(pid, boxes);
    bool came = false;
    if (WaitFor([&] { return (came = shown()) || standstill.Reached(); }, where) && came)
        return testing::AssertionSuccess();
    if (testing::Test::HasFatalFailure())
        return testing::AssertionFailure() << awaited;
    // The state may have come while the box that followed it was read (the question that the
    // Send Status window asks as it opens): the box is the next step's.
    if (shown())
        return testing::AssertionSuccess();
    return standstill.Failure(awaited);
}

// The item of a menu of the main window chosen by its keys: the menu's ("alt+t"), then the
// item's once the menu shows, so that a menu that did not open fails here, by its name, instead
// of a later wait for the window the item opens.
inline testing::AssertionResult
ChooseMenuItemByKeys(qint64 pid, const QString& mainId, const QString& menuKey, const QString& itemKey,
                     std::source_location where = std::source_location::current())
{
    if (!WindowManager::Activate(mainId, where))
        return testing::AssertionFailure() << "the main window did not take the keys";
    const QStringList before = WindowManager::ShownWindowsOf(pid);
    if (!WindowManager::Key(menuKey))
        return testing::AssertionFailure() << "the menu's key did not reach the main window";
    if (testing::AssertionResult opened = WaitForProgram(
            pid, "the menu did not open on " + menuKey.toStdString(),
            [&]
            {
                const QStringList shown = WindowManager::ShownWindowsOf(pid);
                return std::any_of(shown.begin(), shown.end(),
                                   [&](const QString& id) { return !before.contains(id); });
            },
            where);
        !opened)
        return opened;
    if (!WindowManager::Key(itemKey))
        return testing::AssertionFailure() << "the item's key did not reach the menu";
    return testing::AssertionSuccess();
}

// Tools > Send..., the menu's first item, by its keys.
inline testing::AssertionResult ChooseSend(qint64 pid, const QString& mainId,
                                           std::source_location where = std::source_location::current())
{
    return ChooseMenuItemByKeys(pid, mainId, QStringLiteral("alt+t"), QStringLiteral("Return"), where);
}

// The Send button of the summary by its letter, once the summary shows, and the Send Status window
// that it opens.
inline testing::AssertionResult PressSend(qint64 pid,
                                          std::source_location where = std::source_location::current())
{
    std::optional<WindowManager::Window> send;
    if (testing::AssertionResult shown = WaitForProgram(
            pid, "no Send window",
            [&] { return (send = WindowTitled(pid, QStringLiteral("Send"))).has_value(); }, where);
        !shown)
        return shown;
    if (!WindowManager::TypeInto(send->id, QStringLiteral("alt+s")))
        return testing::AssertionFailure() << "the key did not reach the Send window";
    return WaitForProgram(
        pid, "no Send Status window",
        [&] { return WindowTitled(pid, QStringLiteral("Send Status")).has_value(); }, where);
}

// Tools > Send..., then Send in its summary.
inline testing::AssertionResult StartSend(qint64 pid, const QString& mainId,
                                          std::source_location where = std::source_location::current())
{
    if (testing::AssertionResult chosen = ChooseSend(pid, mainId, where); !chosen)
        return chosen;
    return PressSend(pid, where);
}

// The program's message box, once it shows: the words expected (a part of its question, the
// names and dates it gives) are heard in it, else the step fails with what the box says; then it
// is answered with the key, and gone. What the box said goes to the caller who asks for it. An
// answered box stays in the window manager's list while it closes, where the next step would take
// it for the box that step waits for and type its key into a window that takes no more keys.
// Needs the program's accessibility on a session bus of the case's own (SESSION_BUS where the
// case is registered).
inline testing::AssertionResult AnswerBox(qint64 pid, const QStringList& words, const QString& key,
                                          QString* said = nullptr,
                                          std::source_location where = std::source_location::current())
{
    if (qEnvironmentVariable("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") != QLatin1String("1"))
        return testing::AssertionFailure() << "the box cannot be heard: the case has no accessibility bus; ";
    std::optional<WindowManager::Window> box;
    if (testing::AssertionResult came = WaitForProgram(
            pid, "no box came", [&] { return (box = WindowTitled(pid, BoxCaption)).has_value(); }, where,
            Standstill::Boxes::Awaited);
        !came)
        return came << "; ";
    QString heard;
    if (!WaitFor([&] { return !(heard = BoxWords(pid)).isEmpty(); }, where))
        return testing::AssertionFailure() << "the box was never heard; ";
    if (said)
        *said = heard;
    // A screen reader hears the text's line ends as spaces.
    for (const QString& word : words)
        if (!heard.simplified().contains(word.simplified()))
            return testing::AssertionFailure()
                   << "another box came, which does not say \"" << word.toStdString() << "\":\n"
                   << heard.toStdString() << "\n";
    if (!WindowManager::TypeInto(box->id, key))
        return testing::AssertionFailure() << "the key did not reach the box; ";
    if (testing::AssertionResult gone = WaitForProgram(
            pid, "the box stayed after " + key.toStdString(), [&] { return !HasWindow(pid, box->id); }, where,
            Standstill::Boxes::Awaited);
        !gone)
        return gone << "; ";
    return testing::AssertionSuccess();
}

// The send has ended with that many recipients sent, as the Send Status window tells a screen
// reader, and the window is closed by its key, as a person closes it then. A send that ends with
// another count, or a box of the program that comes meanwhile, fails the step at once, with what
// the window or the box says.
inline testing::AssertionResult
CloseSendStatusWhenFinished(qint64 pid, int sent,
                            std::source_location where = std::source_location::current())
{
    const QString title = QStringLiteral("Send Status");
    const QString finished = QStringLiteral("Finished: %1 sent,").arg(sent);
    static const QRegularExpression anyEnd(QStringLiteral("Finished: [0-9.,]+ sent,"));
    QStringList heard;
    bool boxCame = false;
    bool gone = false;
    if (!WaitFor(
            [&]
            {
                boxCame = WindowTitled(pid, BoxCaption).has_value();
                gone = !boxCame && !WindowTitled(pid, title).has_value();
                heard = boxCame || gone ? QStringList{} : WindowWords(pid, title);
                return boxCame || gone || heard.join(u'\n').contains(anyEnd);
            },
            where))
        return testing::AssertionFailure() << "the send did not end:\n" << heard.join(u'\n').toStdString();
    if (gone)
        return testing::AssertionFailure()
               << "the Send Status window went before the send ended with " << sent << " sent";
    if (boxCame)
        return testing::AssertionFailure() << "a box came before the send ended with " << sent << " sent:\n"
                                           << BoxWords(pid).toStdString();
    if (!heard.join(u'\n').contains(finished))
        return testing::AssertionFailure() << "the send did not end with " << sent << " sent:\n"
                                           << heard.join(u'\n').toStdString();
    const std::optional<WindowManager::Window> status = WindowTitled(pid, title);
    if (!status || !WindowManager::TypeInto(status->id, QStringLiteral("Escape")))
        return testing::AssertionFailure() << "the key did not reach the Send Status window";
    if (!WaitFor([&] { return !WindowTitled(pid, title).has_value(); }, where))
        return testing::AssertionFailure() << "the Send Status window stayed after Escape";
    return testing::AssertionSuccess();
}

// How many copies each address received.
inline std::map<QString, int> CopiesOn(const std::vector<const StoringSmtpServer*>& servers)
{
    std::map<QString, int> copies;
    for (const StoringSmtpServer* server : servers)
        for (const QByteArray& message : server->Messages())
            ++copies[SendTest::ReadCopy(message).to];
    return copies;
}

inline int StatusIn(const ndb::CNdbNewsletter& newsletter, const QString& address)
{
    const ndb::CNdbLogEntry* entry = newsletter.Log().FindEntry(address);
    return entry ? entry->GetInt(ndb::LogEntryStatus) : 0;
}

// Cases that run the program on a newsletter.
class ProgramCase : public ShellTest::ShellProgram
{
protected:
    // The program on the newsletter, its main window shown; false when it did not come up.
    testing::AssertionResult Start(QProcess& program, PeerGroupGuard& group, const QString& path,
                                   QString& mainId,
                                   std::source_location where = std::source_location::current())
    {
        if (!StartOn(program, group, path))
            return testing::AssertionFailure() << "the program did not start";
        return Opened(program, path, mainId, where);
    }

    // The program started on the newsletter, before it opened it.
    bool StartOn(QProcess& program, PeerGroupGuard& group, const QString& path)
    {
        return ShellTest::StartProgramProcess(program, group, Path("program"), {path});
    }

    // The program has opened the newsletter and shows it in its main window.
    static testing::AssertionResult Opened(QProcess& program, const QString& path, QString& mainId,
                                           std::source_location where = std::source_location::current())
    {
        // The document is opened once the main window shows. Asked before any window is
        // managed, wmctrl fails on the empty client list.
        const qint64 pid = program.processId();
        QString owner;
        QString computer;
        if (testing::AssertionResult opened = WaitForProgram(
                pid, "the program never opened the newsletter (no lock on it)",
                [&] { return CDocumentLock::IsInUse(path, owner, computer); }, where);
            !opened)
            return opened;
        std::optional<WindowManager::Window> main;
        if (testing::AssertionResult shown = WaitForProgram(
                pid, "no main window with the newsletter",
                [&]
                {
                    for (const WindowManager::Window& window : WindowManager::WindowsOf(pid))
                        if (window.title.startsWith(QLatin1String("Spring.kvnl")))
                            main = window;
                    return main.has_value();
                },
                where);
            !shown)
            return shown;
        mainId = main->id;
        return testing::AssertionSuccess();
    }

    // The program on the newsletter, and Send through its menu and its summary.
    testing::AssertionResult StartSending(QProcess& program, PeerGroupGuard& group, const QString& path,
                                          std::source_location where = std::source_location::current())
    {
        QString mainId;
        return StartSending(program, group, path, mainId, where);
    }
    // The same, for a case that goes on in the program's main window.
    testing::AssertionResult StartSending(QProcess& program, PeerGroupGuard& group, const QString& path,
                                          QString& mainId,
                                          std::source_location where = std::source_location::current())
    {
        if (testing::AssertionResult started = Start(program, group, path, mainId, where); !started)
            return started;
        return StartSend(program.processId(), mainId, where);
    }

    // The program's pause before it takes each recipient, 500 ms of its own: the cases that only
    // need the send to stand somewhere in the middle take it short.
    static void PauseBeforeEachRecipient(int milliseconds)
    {
        qputenv("KV_TEST_TAKE_PAUSE_MS", QByteArray::number(milliseconds));
    }

    // The send asks whether to mail the recipients in doubt again: No, and the word of how many
    // were left out is taken note of.
    static testing::AssertionResult
    LeaveOutThoseInDoubt(qint64 pid, int inDoubt,
                         std::source_location where = std::source_location::current())
    {
        if (testing::AssertionResult asked =
                AnswerBox(pid,
                          {QStringLiteral("may have received the newsletter already"),
                           QStringLiteral("Send it to them again?")},
                          QStringLiteral("alt+n"), nullptr, where);
            !asked)
            return asked << "nobody was asked about";
        if (testing::AssertionResult told =
                AnswerBox(pid, {QStringLiteral("Recipients left out: %1.").arg(inDoubt)},
                          QStringLiteral("Return"), nullptr, where);
            !told)
            return told << "no word of who was left out";
        return testing::AssertionSuccess();
    }

    static testing::AssertionResult EndBySignal(QProcess& program, int signal = SIGTERM)
    {
        if (::kill(pid_t(program.processId()), signal) != 0)
            return testing::AssertionFailure() << "no signal sent";
        if (!WaitForEnd(program))
            return testing::AssertionFailure() << "the program did not end";
        if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
            return testing::AssertionFailure() << "the signal ended the program where it stood";
        return testing::AssertionSuccess();
    }
};
} // namespace ProgramSend
