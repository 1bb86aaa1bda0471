#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "support/PeerGroups.h"

#include <gtest/gtest.h>

#include <iostream>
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
        m_input.closeWriteChannel();
        m_input.waitForFinished(5000);
        m_group.Stop();
    }

    // Starts openbox and waits until it manages the display.
    bool Start()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        PeerGroups::StartInOwnGroup(m_process);
        m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!m_process.waitForStarted())
            return false;
        m_group.Guard(m_process);
        s_running = this;
        // Until openbox manages the display, wmctrl fails: that is what the wait is for.
        return QTest::qWaitFor(
            []
            {
                QProcess process;
                process.start(QStringLiteral("wmctrl"), {QStringLiteral("-m")});
                return process.waitForFinished(10000) && process.readAllStandardOutput().contains("Openbox");
            },
            10000);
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

    // Asks the window manager to close the window: it sends the window WM_DELETE_WINDOW, as its
    // close box does.
    static bool Close(const QString& id)
    {
        return Succeeds({QStringLiteral("wmctrl"), QStringLiteral("-i"), QStringLiteral("-c"), id});
    }

    // Raises the window and gives it the focus.
    static bool Activate(const QString& id)
    {
        return Input({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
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
    // The output of the command; a command that fails fails the case, with what it said, rather
    // than passing for an empty answer (no windows). A window that closes while the command reads
    // it fails the command with BadWindow: that one is asked again.
    static QString Run(const QStringList& command)
    {
        for (int attempt = 1;; ++attempt)
        {
            QProcess process;
            process.start(command.first(), command.mid(1));
            const bool ran = process.waitForFinished(10000);
            const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
            if (ran && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
                return output;
            const QByteArray error = process.readAllStandardError();
            if (attempt < 5 && error.contains("BadWindow"))
                continue;
            ADD_FAILURE() << command.join(u' ').toStdString() << " failed (exit code " << process.exitCode()
                          << "): " << error.toStdString();
            return output;
        }
    }
    // An xdotool command of keys, clicks or window activation. While a window manager runs, one
    // xdotool reads them from a pipe, each in turn: starting the program for every key costs a
    // tenth of a second, which a case of hundreds of keys spends on nothing but starts. A line
    // that asks for the pointer's place follows each command: its answer comes once the command
    // is done, and what comes before it is what the command said about its failure.
    static bool Input(const QStringList& command)
    {
        if (!s_running)
            return Succeeds(QStringList{QStringLiteral("xdotool")} + command);
        return s_running->ThroughPipe(command);
    }
    bool ThroughPipe(const QStringList& command)
    {
        if (m_input.state() == QProcess::NotRunning)
        {
            m_input.setProcessChannelMode(QProcess::MergedChannels);
            m_input.start(QStringLiteral("xdotool"), {QStringLiteral("-")});
            if (!m_input.waitForStarted())
                return false;
        }
        m_input.write((command.join(u' ') + QStringLiteral("\ngetmouselocation\n")).toUtf8());
        QByteArray said;
        const QDeadlineTimer deadline(10000);
        while (m_input.canReadLine() || m_input.waitForReadyRead(int(deadline.remainingTime())))
        {
            while (m_input.canReadLine())
            {
                const QByteArray line = m_input.readLine();
                if (line.startsWith("x:") && line.contains(" screen:"))
                {
                    if (!said.isEmpty())
                        std::cerr << "xdotool " << command.join(u' ').toStdString() << ": "
                                  << said.toStdString();
                    return said.isEmpty();
                }
                said += line;
            }
        }
        // A command that never ended (a window that never became active) ends its xdotool; the
        // next command starts another.
        m_input.kill();
        m_input.waitForFinished();
        return false;
    }
    static bool Succeeds(const QStringList& command)
    {
        QProcess process;
        process.start(command.first(), command.mid(1));
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    QProcess m_process;
    PeerGroupGuard m_group;
    QProcess m_input;
    static inline WindowManager* s_running = nullptr;
};
