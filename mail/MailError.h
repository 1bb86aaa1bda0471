#pragma once

#include "base/Reason.h"

#include <QString>

#include <utility>

// The failure of a step of sending or of adding a part, with the SMTP reply number that caused
// it (0 when there was none) and its reason where one is known: the server's reply line, or the
// network error (FailureReason). Thrown by value.
class CMailError
{
public:
    enum ERRORCODE : int
    {
        SocketFailure = 10,
        PartNotAdded = 100,
        TemporaryFileNotCreated = 200,
        DownloadFailed = 201,
        GreetingRefused = 300,
        EhloRefused = 301,
        SenderRefused = 302,
        RecipientRefused = 303,
        DataRefused = 304,
        EndOfDataRefused = 305,
        AuthenticationFailed = 306,
    };

    CMailError(ERRORCODE code, int reply) : m_code(code), m_reply(reply) {}
    // The server's reply line, as its reason.
    CMailError(ERRORCODE code, int reply, const QString& serverReply)
        : m_code(code), m_reply(reply),
          m_reason(serverReply.isEmpty()
                       ? Reason{}
                       : Reason{.kind = Reason::Kind::ServerReply, .reply = reply, .text = serverReply})
    {
    }
    CMailError(ERRORCODE code, int reply, Reason reason)
        : m_code(code), m_reply(reply), m_reason(std::move(reason))
    {
    }

    ERRORCODE GetCode() const { return m_code; }
    int GetReply() const { return m_reply; }
    const Reason& GetReason() const { return m_reason; }
    // Whether a server was reached before it failed: a connection was made. A refused or
    // unreachable server, a failed look-up and an address that could not be sent were no try.
    bool ReachedServer() const { return m_reachedServer; }
    void SetReachedServer() { m_reachedServer = true; }
    // Whether the message had gone over in full when the connection failed, before any answer
    // about it: the server may have it, and only its answer could have said.
    bool WentOverUnanswered() const { return m_wentOverUnanswered; }
    void SetWentOverUnanswered() { m_wentOverUnanswered = true; }

private:
    ERRORCODE m_code;
    int m_reply;
    Reason m_reason;
    bool m_reachedServer{false};
    bool m_wentOverUnanswered{false};
};
