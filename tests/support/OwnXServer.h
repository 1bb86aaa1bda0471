#pragma once

#include "support/PeerGroups.h"
#include "support/ProcessWait.h"
#include "support/SystemProgram.h"

#include <QProcess>
#include <QString>

#include <csignal>

// An X server of the test's own (Xvfb on a display number it finds free), for a program whose
// display the test ends while the program runs; the test's own display stays. Stopped with the
// object.
class OwnXServer
{
public:
    OwnXServer()
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        PeerGroups::StartInOwnGroup(m_process);
        // Xvfb writes the display number it took on the descriptor once it listens.
        m_process.start(SystemProgram(QStringLiteral("Xvfb")),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-r")});
        if (!WaitForStart(m_process))
            return;
        m_group.Guard(m_process);
        WaitForLine(m_process);
        const QByteArray number = m_process.readLine().trimmed();
        if (!number.isEmpty())
            m_display = QStringLiteral(":") + QString::fromLatin1(number);
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    // ":N"; empty when the server did not start.
    QString Display() const { return m_display; }

    // The server goes at once, as when the machine's session ends under the programs on it.
    bool End()
    {
        if (m_process.state() == QProcess::NotRunning || ::kill(pid_t(m_process.processId()), SIGKILL) != 0)
            return false;
        const bool ended = WaitForEnd(m_process);
        m_group.Release();
        return ended;
    }

private:
    QProcess m_process;
    PeerGroupGuard m_group;
    QString m_display;
};
