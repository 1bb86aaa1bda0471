/*
 * Gives the storing SMTP servers their shared start and read-back: StartAt records the port and
 * whether the derived class's start function succeeded, and ReadFiles turns the folder's dumps
 * into messages.
 */
#include "peers/StoringSmtpServer.h"

#include "support/FreeLoopbackPort.h"

#include <QDir>
#include <QFile>

void StoringSmtpServer::StartAt(int port, const std::function<bool(int)>& start)
{
    if (port > 0)
    {
        m_port = port;
        m_running = start(port);
        return;
    }
    m_port = StartOnFreeLoopbackPort(start);
    // A port of 0 from the free-port search counts as not running.
    m_running = m_port != 0;
}

QByteArrayList StoringSmtpServer::ReadFiles(const QString& pattern) const
{
    QByteArrayList messages;
    const QDir directory(m_folder.path());
    for (const QString& name : directory.entryList({pattern}, QDir::Files, QDir::Name))
    {
        QFile file(directory.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray bytes = file.readAll();
        // Making every end LF first keeps a CR LF from doubling, e.g. "a\r\nb\n" becomes "a\nb\n",
        // then "a\r\nb\r\n".
        bytes.replace("\r\n", "\n").replace("\n", "\r\n");
        messages.append(bytes);
    }
    return messages;
}
