#pragma once

#include "peers/StoringSmtpServer.h"

#include <QStringList>

// aiosmtpd that treats the end of each message as the local part of its recipient asks, up to
// its first "-": "answer451" and "answer550" answer so and keep nothing; "close", "reset" and
// "silence" keep the message and then close, reset or keep silent without answering; anything
// else keeps the message and answers 250.
class UnansweringSmtpServer : public StoringSmtpServer
{
public:
    // On a loopback address, at a port of the test's choice (0: a free one).
    explicit UnansweringSmtpServer(const QString& host = QStringLiteral("127.0.0.1"), int port = 0);
    QByteArrayList Messages() const override;

    // Waits, as long as the case's bound lets it, until the end of a message to each address has
    // been dealt with once more, the ends dealt with before the call included.
    bool WaitUntilEnded(const QStringList& addresses, int milliseconds = CaseBound::UntilBound);

private:
    bool Start(const QString& host, int port);

    QStringList m_ended;
};
