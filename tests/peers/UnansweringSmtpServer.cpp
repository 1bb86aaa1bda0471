/*
 * Runs the unanswering_smtpd.py script as the server and follows its standard output: a "ready"
 * line confirms it listens, and "ended <address>" lines, gathered in m_ended, tell WaitUntilEnded
 * which message ends the script has dealt with.
 */
#include "peers/UnansweringSmtpServer.h"

#include <QDeadlineTimer>

#include <algorithm>

UnansweringSmtpServer::UnansweringSmtpServer(const QString& host, int port)
{
    StartAt(port, [&](int freePort) { return Start(host, freePort); });
}

bool UnansweringSmtpServer::Start(const QString& host, int port)
{
    // The server says "ready" once it listens, and ends without it when the port was taken.
    if (m_process.Start(PeerProcess::SystemPython(),
                        {PeerProcess::ScriptFolder() + QStringLiteral("/unanswering_smtpd.py"), host,
                         QString::number(port), m_folder.path()}) &&
        m_process.ReadLine(CaseBound::RemainingMs()) == "ready")
        return true;
    // Also reached when the script printed something else or nothing, so a failed try leaves no
    // process running.
    m_process.Stop();
    return false;
}

QByteArrayList UnansweringSmtpServer::Messages() const
{
    return ReadFiles(QStringLiteral("*.eml"));
}

bool UnansweringSmtpServer::WaitUntilEnded(const QStringList& addresses, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    const auto allEnded = [&] {
        return std::ranges::all_of(addresses,
                                   [&](const QString& address) { return m_ended.contains(address); });
    };
    while (!allEnded())
    {
        // At least 1 ms: 0 would only take a line that came already, so an expired deadline still
        // gives the script one last millisecond.
        const QByteArray line = m_process.ReadLine(int(std::max<qint64>(1, deadline.remainingTime())));
        // Empty means the time ran out, the case's bound ended, or the script closed its output.
        if (line.isEmpty())
            return false;
        if (line.startsWith("ended "))
            m_ended << QString::fromUtf8(line.mid(6));
    }
    // Each successful wait uses up one end per address; removeOne drops a single entry, so
    // repeated ends stay for later waits.
    for (const QString& address : addresses)
        m_ended.removeOne(address);
    return true;
}
