#include "peers/AiosmtpdServer.h"

#include "support/FreeLoopbackPort.h"

AiosmtpdServer::AiosmtpdServer(Recipients recipients)
{
    Start({}, recipients);
}

AiosmtpdServer::AiosmtpdServer(const QString& user, const QString& password, const QStringList& mechanisms,
                               Recipients recipients)
{
    Start(QStringList{user, password} + mechanisms, recipients);
}

void AiosmtpdServer::Start(const QStringList& arguments, Recipients recipients)
{
    const QStringList environment{
        QStringLiteral("KV_REFUSE_RECIPIENTS=%1").arg(recipients == Recipients::Refused)};
    // A port drawn free can be taken by another test before the server binds it; the server
    // then ends without "ready", and another port is drawn.
    for (int attempt = 0; attempt < 5 && !m_running; ++attempt)
    {
        if (attempt > 0)
        {
            m_process.Stop();
            m_port = FreeLoopbackPort();
        }
        m_running =
            m_process.Start(PeerProcess::SystemPython(),
                            QStringList{PeerProcess::ScriptFolder() + QStringLiteral("/aiosmtpd_store.py"),
                                        QString::number(m_port), m_folder.path()} +
                                arguments,
                            environment) &&
            m_process.ReadLine(15000) == "ready";
    }
}

QByteArrayList AiosmtpdServer::Messages() const
{
    return ReadFiles(QStringLiteral("*.eml"));
}
