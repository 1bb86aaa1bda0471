#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "support/CaseBound.h"
#include "support/CaseWait.h"
#include "support/PeerGroups.h"
#include "support/ProcessWait.h"
#include "support/SystemProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <source_location>
#include <vector>

// A window manager (openbox) on the test's X display, started for the test and stopped with it, and
// the few requests a test makes of it: the windows a process shows, closing one as its title-bar
// close box does, and keys and clicks of the X keyboard and mouse. Needs openbox, wmctrl and
// xdotool on a real X display (xvfb-run).
class WindowManager
{
public:
    struct Window
    {
        QString id;
        QString title;
    };

    WindowManager() = default;
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    ~WindowManager()
    {
        if (s_running == this)
            s_running = nullptr;
        for (QProcess* xdotool : {&m_input, &m_activation})
        {
            xdotool->closeWriteChannel();
            xdotool->waitForFinished(CaseBound::Share(5000));
        }
        m_group.Stop();
    }

    // Whether a test started a window manager that still runs.
    static bool Running() { return s_running != nullptr; }

    // Starts openbox and waits until it manages the display.
    bool Start()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        PeerGroups::StartInOwnGroup(m_process);
        m_process.start(SystemProgram(QStringLiteral("openbox")), {QStringLiteral("--sm-disable")});
        if (!WaitForStart(m_process))
            return false;
        m_group.Guard(m_process);
        s_running = this;
        // Until openbox manages the display, wmctrl fails: that is what the wait is for. A wmctrl
        // that asks while the display is still busy with openbox's start can wait on it for good:
        // each try has a share of the bound, and a try that does not end makes way for the next.
        return WaitFor(
                   []
                   {
                       QProcess process;
                       process.start(SystemProgram(QStringLiteral("wmctrl")), {QStringLiteral("-m")});
                       if (!process.waitForFinished(CaseBound::Share(10000)))
                       {
                           process.kill();
                           process.waitForFinished(CaseBound::Share(5000));
                           return false;
                       }
                       return process.readAllStandardOutput().contains("Openbox");
                   }) &&
               ShowsNewWindows();
    }

    // The managed windows of the process.
    static std::vector<Window> WindowsOf(qint64 pid)
    {
        std::vector<Window> windows;
        const QString list = Run({QStringLiteral("wmctrl"), QStringLiteral("-l"), QStringLiteral("-p")});
        for (const QString& line : list.split(u'\n', Qt::SkipEmptyParts))
        {
            // id, desktop, pid, host, then the title with its spaces.
            const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
            if (fields.size() >= 4 && fields[2].toLongLong() == pid)
                windows.push_back({fields[0], fields.mid(4).join(u' ')});
        }
        return windows;
    }

    // The ids of the process's windows that show on the screen, the menus that pop up among them,
    // which the window manager does not manage.
    static QStringList ShownWindowsOf(qint64 pid)
    {
        QProcess process;
        process.start(SystemProgram(QStringLiteral("xdotool")),
                      {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"), QString()});
        // xdotool says nothing and fails where no window matches.
        if (!process.waitForFinished(CaseBound::RemainingMs()))
            return {};
        return QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Asks the window manager to close the window: it sends the window WM_DELETE_WINDOW, as its
    // close box does.
    static bool Close(const QString& id)
    {
        return Succeeds({QStringLiteral("wmctrl"), QStringLiteral("-i"), QStringLiteral("-c"), id});
    }

    // Raises the window and gives it the focus. xdotool warns about properties the manager has not
    // set yet on a window it has just mapped, and activates it all the same; it says "reported an
    // error" only where the activation failed. Whether the window took the focus the caller sees
    // in the window itself. The case's events run while xdotool waits for the window to become
    // active: the case's own windows answer meanwhile, and an answer that never comes fails the
    // step where it was asked for, at the case's bound, instead of holding the case's thread there.
    static bool Activate(const QString& id, std::source_location where = std::source_location::current())
    {
        return AskToActivate({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id}, where);
    }

    // Asks the window manager to raise the window and give it the focus, and leaves at once: the
    // caller watches the window take it.
    static bool RequestActivation(const QString& id,
                                  std::source_location where = std::source_location::current())
    {
        return AskToActivate({QStringLiteral("windowactivate"), id}, where);
    }

    // Raises the window and waits until it takes the keys.
    static bool TakesKeys(QWidget* window)
    {
        return Activate(QString::number(window->winId())) &&
               WaitFor([&] { return window->isActiveWindow(); });
    }

    // Raises the window and gives it the focus, then types the key (xdotool's names: "Return").
    static bool TypeInto(const QString& id, const QString& key) { return Activate(id) && Key(key); }

    // A key typed on the X keyboard into the window that has the focus (xdotool's names: "ctrl+a").
    static bool Key(const QString& key)
    {
        return Input({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key});
    }

    // Text typed on the X keyboard into the window that has the focus.
    static bool Type(const QString& text)
    {
        return Succeeds(
            {QStringLiteral("xdotool"), QStringLiteral("type"), QStringLiteral("--clearmodifiers"), text});
    }

    // The X mouse moved to the point of the widget and its button clicked there (1 the left
    // button, 4 and 5 the wheel up and down).
    static bool Click(const QWidget* widget, const QPoint& at, int button = 1)
    {
        const QPoint global = widget->mapToGlobal(at);
        // No --sync: it would wait for ever when the pointer is at the point already. The server
        // takes the move before the click all the same.
        return Input({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                      QStringLiteral("click"), QString::number(button)});
    }

    // The X ids of the managed windows from the bottom of the stack to its top (needs xprop).
    static QStringList StackingOrder()
    {
        const QString line = Run(
            {QStringLiteral("xprop"), QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
        QStringList ids;
        for (const QString& id : line.mid(line.indexOf(u'#') + 1).split(u',', Qt::SkipEmptyParts))
            ids << QString::number(id.trimmed().toULongLong(nullptr, 16));
        return ids;
    }

private:
    // Openbox names itself on the display before its start is over, and a window mapped meanwhile
    // is never shown: it stays unmapped, and a case that waits for it waits for good. A window of
    // the case's own (xev's) is mapped until openbox shows it, asked again after twice as many
    // looks each time, so that the case's windows come once openbox takes them.
    bool ShowsNewWindows()
    {
        const QString probe = QStringLiteral("kv-window-manager-probe");
        QProcess xev;
        xev.setStandardOutputFile(QProcess::nullDevice());
        PeerGroups::StartInOwnGroup(xev);
        xev.start(SystemProgram(QStringLiteral("xev")),
                  {QStringLiteral("-name"), probe, QStringLiteral("-geometry"), QStringLiteral("1x1+0+0")});
        if (!WaitForStart(xev))
            return false;
        PeerGroupGuard group;
        group.Guard(xev);
        const QString named = QLatin1Char('^') + probe + QLatin1Char('$');
        const QStringList shownSearch{QStringLiteral("xdotool"), QStringLiteral("search"),
                                      QStringLiteral("--onlyvisible"), QStringLiteral("--name"), named};
        const QStringList mapAgain{QStringLiteral("xdotool"),   QStringLiteral("search"),
                                   QStringLiteral("--name"),    named,
                                   QStringLiteral("windowmap"), QStringLiteral("%@")};
        int looks = 0;
        int looksBeforeMapping = 1;
        const bool shown = WaitFor(
            [&]
            {
                if (Succeeds(shownSearch))
                    return true;
                if (++looks >= looksBeforeMapping)
                {
                    looks = 0;
                    looksBeforeMapping = std::min(looksBeforeMapping * 2, MostLooksBeforeMapping);
                    Succeeds(mapAgain);
                }
                return false;
            });
        xev.kill();
        WaitForEnd(xev);
        return shown;
    }
    static constexpr int MostLooksBeforeMapping = 32;

    static bool AskToActivate(const QStringList& command, std::source_location where)
    {
        if (!s_running)
            return Succeeds(QStringList{QStringLiteral("xdotool")} + command);
        const std::optional<QByteArrayList> said =
            ThroughPipe(s_running->m_activation, command.join(u' '), Reading::WhileEventsRun, where);
        const bool activated =
            said && std::none_of(said->begin(), said->end(),
                                 [](const QByteArray& line) { return line.contains("reported an error"); });
        if (!activated)
            Tell(command, said);
        return activated;
    }

    // The output of the command. A command that fails is run again, quietly, while the case's
    // bound lasts: on a busy machine a look-up may not start or not end in time, and a window that
    // closes while the command reads it fails the command with BadWindow, or BadDrawable where its
    // picture was asked for. At the bound the wait around the look-up names its step; a look-up
    // outside of every wait fails the case once, with what the command last said, rather than
    // passing for an empty answer (no windows).
    static QString Run(const QStringList& command)
    {
        QString output;
        std::string said;
        const auto answered = [&]
        {
            QProcess process;
            process.start(SystemProgram(command.first()), command.mid(1));
            const bool ran = process.waitForFinished(CaseBound::RemainingMs());
            output = QString::fromLocal8Bit(process.readAllStandardOutput());
            if (ran && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
                return true;
            said = ran ? process.readAllStandardError().toStdString() : process.errorString().toStdString();
            return false;
        };
        // A try that failed is made again once the case's events have had their turn, as every wait
        // of the case looks at its state again; the look-up's own wait names no step of the case.
        if (answered() || (QTest::qWaitFor([&] { return testing::Test::HasFatalFailure() || answered(); },
                                           CaseBound::RemainingMs()) &&
                           !testing::Test::HasFatalFailure()))
            return output;
        if (CaseBound::WaitDepth() == 0 && !testing::Test::HasFatalFailure())
            ADD_FAILURE() << command.join(u' ').toStdString()
                          << " never answered within the case's bound: " << said;
        return output;
    }
    // An xdotool command of keys or clicks; true when it said nothing, as it does when it works.
    static bool Input(const QStringList& command)
    {
        if (!s_running)
            return Succeeds(QStringList{QStringLiteral("xdotool")} + command);
        const std::optional<QByteArrayList> said =
            ThroughPipe(s_running->m_input, command.join(u' '), Reading::Blocking);
        if (said && said->isEmpty())
            return true;
        Tell(command, said);
        return false;
    }
    static void Tell(const QStringList& command, const std::optional<QByteArrayList>& said)
    {
        std::cerr << "xdotool " << command.join(u' ').toStdString() << ": "
                  << (said ? said->join().toStdString() : std::string("never ended\n"));
    }
    // While a window manager runs, an xdotool reads the commands from a pipe and runs them in
    // turn: starting the program for every key costs a tenth of a second, which a case of hundreds
    // of keys spends on nothing but starts. A line that asks for xdotool's version follows the
    // command: its answer comes once the command is done, and asks nothing of a window that may be
    // gone by then. The lines the command printed before it; nothing when it did not end in time.
    // Activation has an xdotool of its own: a window on xdotool's stack would take the keys and
    // clicks as sent events instead of through the keyboard and the mouse. Keys and clicks are read
    // back with the case's thread held, as before their events; an activation's answer while the
    // case's events run, for the window it waits for may need them.
    enum class Reading
    {
        Blocking,
        WhileEventsRun,
    };
    static std::optional<QByteArrayList>
    ThroughPipe(QProcess& xdotool, const QString& command, Reading reading,
                std::source_location where = std::source_location::current())
    {
        if (xdotool.state() == QProcess::NotRunning)
        {
            xdotool.setProcessChannelMode(QProcess::MergedChannels);
            xdotool.start(SystemProgram(QStringLiteral("xdotool")), {QStringLiteral("-")});
            if (!WaitForStart(xdotool))
                return std::nullopt;
        }
        xdotool.write((command + QStringLiteral("\nversion\n")).toUtf8());
        QByteArrayList said;
        const QDeadlineTimer deadline(CaseBound::RemainingMs());
        const auto lineCame = [&]
        {
            if (reading == Reading::Blocking)
                return xdotool.canReadLine() || xdotool.waitForReadyRead(int(deadline.remainingTime()));
            return xdotool.canReadLine() ||
                   (WaitFor([&] { return xdotool.canReadLine() || xdotool.state() == QProcess::NotRunning; },
                            CaseBound::UntilBound, where) &&
                    xdotool.canReadLine());
        };
        while (lineCame())
        {
            while (xdotool.canReadLine())
            {
                const QByteArray line = xdotool.readLine();
                if (line.startsWith("xdotool version "))
                    return said;
                said << line;
            }
        }
        // Commands that never ended (a window that never became active) end their xdotool; the
        // next command starts another.
        xdotool.kill();
        WaitForEnd(xdotool);
        return std::nullopt;
    }
    static bool Succeeds(const QStringList& command)
    {
        QProcess process;
        process.start(SystemProgram(command.first()), command.mid(1));
        return process.waitForFinished(CaseBound::RemainingMs()) &&
               process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QProcess m_process;
    PeerGroupGuard m_group;
    QProcess m_input;
    QProcess m_activation;
    static inline WindowManager* s_running = nullptr;
};
