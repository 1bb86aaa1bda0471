/*
 * Runs a Python mail-receiving script as a peer process for tests and reads back the mail it
 * stores in a folder. Both constructors lead to Start, which launches the script on a loopback
 * port picked by StartOnFreeLoopbackPort and waits for its "ready" line. When no start succeeds,
 * the port stays zero and the server counts as not running.
 */
#include "peers/AiosmtpdServer.h"

#include "support/FreeLoopbackPort.h"

AiosmtpdServer::AiosmtpdServer(Recipients recipients)
{
    Start({}, recipients);
}

AiosmtpdServer::AiosmtpdServer(const QString& user, const QString& password, const QStringList& mechanisms,
                               Recipients recipients)
{
    // The script takes the user and password right after the port and folder, then the mechanisms
    // it allows.
    Start(QStringList{user, password} + mechanisms, recipients);
}

void AiosmtpdServer::Start(const QStringList& arguments, Recipients recipients)
{
    const QStringList environment{
        QStringLiteral("KV_REFUSE_RECIPIENTS=%1").arg(recipients == Recipients::Refused)};
    m_port = StartOnFreeLoopbackPort(
        [&](int port)
        {
            // The server says "ready" once it listens, and ends without it when the port was taken.
            if (m_process.Start(
                    PeerProcess::SystemPython(),
                    QStringList{PeerProcess::ScriptFolder() + QStringLiteral("/aiosmtpd_store.py"),
                                QString::number(port), m_folder.path()} +
                        arguments,
                    environment) &&
                m_process.ReadLine(CaseBound::RemainingMs()) == "ready")
                return true;
            // A process that started but never said "ready" is stopped, so nothing is left holding
            // the port.
            m_process.Stop();
            return false;
        });
    m_running = m_port != 0;
}

QByteArrayList AiosmtpdServer::Messages() const
{
    return ReadFiles(QStringLiteral("*.eml"));
}
