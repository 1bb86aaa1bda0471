/*
 * Runs holding_smtpd.py through PeerProcess and steers it with lines on its standard streams. The
 * script prints ready once it is listening and held once the chosen answer is held back; the
 * release line lets that answer go.
 */
#include "peers/HoldingSmtpServer.h"

HoldingSmtpServer::HoldingSmtpServer(const QString& heldRecipient, const QString& host, int port, Holds holds)
{
    StartAt(port, [&](int freePort) { return Start(host, freePort, heldRecipient, holds); });
}

bool HoldingSmtpServer::Start(const QString& host, int port, const QString& heldRecipient, Holds holds)
{
    // The storage folder and the held recipient go on the command line; the extra word moves the
    // hold to RCPT TO.
    QStringList arguments{PeerProcess::ScriptFolder() + QStringLiteral("/holding_smtpd.py"), host,
                          QString::number(port), m_folder.path(), heldRecipient};
    if (holds == Holds::TheRecipient)
        arguments << QStringLiteral("recipient");
    // The server says "ready" once it listens, and ends without it when the port was taken.
    if (m_process.Start(PeerProcess::SystemPython(), arguments) &&
        m_process.ReadLine(CaseBound::RemainingMs()) == "ready")
        return true;
    m_process.Stop();
    return false;
}

QByteArrayList HoldingSmtpServer::Messages() const
{
    return ReadFiles(QStringLiteral("*.eml"));
}

bool HoldingSmtpServer::WaitUntilHeld(int milliseconds)
{
    // Any other line, or none in time, counts as not held.
    return m_process.ReadLine(milliseconds) == "held";
}

void HoldingSmtpServer::Release()
{
    m_process.WriteLine("release");
}
