#pragma once

#include "peers/StoringSmtpServer.h"

// Postfix's smtp-sink dumping every message to a file of its own.
class SmtpSinkServer : public StoringSmtpServer
{
public:
    // Keeping nothing serves a bench of many messages: a folder that grows by a file per message
    // makes each one dearer to the sink than the last, and removing the folder takes minutes.
    enum class Keeps
    {
        EveryMessage,
        Nothing
    };

    // A host that will not serve greets with 554 instead of 220 (RFC 5321: "no service here").
    enum class Greets
    {
        Ready,
        NoService
    };

    explicit SmtpSinkServer(Keeps keeps = Keeps::EveryMessage);
    // On another loopback address, at a port of the test's choice (0: a free one).
    SmtpSinkServer(const QString& host, int port, Keeps keeps = Keeps::EveryMessage,
                   Greets greets = Greets::Ready);
    // Without the sink's own leading headers and its trailing empty line.
    QByteArrayList Messages() const override;

private:
    bool Start(const QString& host, int port);

    const Keeps m_keeps;
    const Greets m_greets;
};
