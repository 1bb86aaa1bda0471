#include "peers/SmtpSinkServer.h"

#include "support/WaitForServer.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

SmtpSinkServer::SmtpSinkServer(Keeps keeps) : SmtpSinkServer(QStringLiteral("127.0.0.1"), 0, keeps) {}

SmtpSinkServer::SmtpSinkServer(const QString& host, int port, Keeps keeps, Greets greets)
    : m_keeps(keeps), m_greets(greets)
{
    // Run as root, the sink must drop to an account of its own, which then writes the dumps.
    QFile::setPermissions(m_folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                               QFileDevice::WriteOther | QFileDevice::ExeOther);
    StartAt(port, [&](int freePort) { return Start(host, freePort); });
}

bool SmtpSinkServer::Start(const QString& host, int port)
{
    // The sink greets with the name of its folder, which no other server uses: another greeting
    // comes from a server that took the port first.
    const QString name = QFileInfo(m_folder.path()).fileName();
    QStringList arguments{QStringLiteral("-h"), name};
    if (m_keeps == Keeps::EveryMessage)
        arguments += {QStringLiteral("-d"), m_folder.path() + QStringLiteral("/%Y%m%d%H%M%S.")};
    if (m_greets == Greets::NoService)
        arguments += {QStringLiteral("-f"), QStringLiteral("CONNECT"), QStringLiteral("-B"),
                      QStringLiteral("554 5.7.1 %1 no service here").arg(name)};
    if (geteuid() == 0)
        arguments += {QStringLiteral("-u"), QStringLiteral("nobody")};
    // A backlog for a hundred senders at once.
    arguments += {QStringLiteral("%1:%2").arg(host).arg(port), QStringLiteral("128")};
    if (m_process.Start(QStringLiteral("/usr/sbin/smtp-sink"), arguments) &&
        WaitForServer([&] { return PeerProcess::Greeting(port, host).contains(name.toLatin1()); },
                      [&] { return m_process.HasEnded(); }))
        return true;
    m_process.Stop();
    return false;
}

QByteArrayList SmtpSinkServer::Messages() const
{
    QByteArrayList messages;
    for (QByteArray dump : ReadFiles(QStringLiteral("*.*")))
    {
        // The sink's own headers end with its "Received" header and that header's continuation lines.
        qsizetype start = dump.indexOf("Received: from ");
        if (start < 0)
            continue;
        do
            start = dump.indexOf("\r\n", start) + 2;
        while (start > 1 && dump.mid(start, 1) == "\t");
        dump.remove(0, start);
        if (dump.endsWith("\r\n\r\n"))
            dump.chop(2);
        messages.append(dump);
    }
    return messages;
}
