#pragma once

#include "peers/StoringSmtpServer.h"

// aiosmtpd keeping every message as AiosmtpdServer does, which takes the first message for one
// recipient in full and then keeps its answer to the end of data back until the test releases
// it: the sender waits for an answer about a message the server has. Held at the recipient, it
// keeps its answer to that recipient's RCPT TO back instead: the sender waits with a message
// that has not gone over.
class HoldingSmtpServer : public StoringSmtpServer
{
public:
    enum class Holds
    {
        TheEndOfData,
        TheRecipient,
    };

    // On another loopback address, at a port of the test's choice (0: a free one).
    explicit HoldingSmtpServer(const QString& heldRecipient,
                               const QString& host = QStringLiteral("127.0.0.1"), int port = 0,
                               Holds holds = Holds::TheEndOfData);
    QByteArrayList Messages() const override;

    // Whether the message for the recipient has come in full and its answer is held back, waiting
    // for it as long as the case's bound lets it.
    bool WaitUntilHeld(int milliseconds = CaseBound::UntilBound);
    // The held answer goes out.
    void Release();

private:
    bool Start(const QString& host, int port, const QString& heldRecipient, Holds holds);
};
