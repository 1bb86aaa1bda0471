#pragma once

#include "mail/FailureReason.h"
#include "mail/MailSocket.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>

// Shortens the mail socket's waits for one test and puts them back at its end.
class ShortMailWaits
{
public:
    ShortMailWaits(int byteMilliseconds, int replyMilliseconds)
    {
        CMailSocket::SetWaits(std::chrono::milliseconds(byteMilliseconds),
                              std::chrono::milliseconds(replyMilliseconds));
    }
    ~ShortMailWaits() { CMailSocket::ResetWaits(); }
};

inline void ConnectToLoopback(CMailSocket& socket, int port)
{
    socket.Create(SOCK_STREAM);
    socket.Connect(
        CBlockingSocket::GetHostByName(QStringLiteral("127.0.0.1"), static_cast<unsigned short>(port)));
}

// A reason as the tests compare it: its stored form, with a silence counted in whole seconds as a
// person reads it.
inline QString Compared(Reason reason)
{
    if (reason.waitedMs > 0)
        reason.waitedMs = std::max<qint64>(1, (reason.waitedMs + 500) / 1000) * 1000;
    return reason.ToStored();
}

// Runs the call and gives the reason of the socket failure it threw; empty when none.
template <typename Call> QString SocketFailureOf(Call call)
{
    try
    {
        call();
    }
    catch (CBlockingSocketException* error)
    {
        const Reason reason = FailureReason::OfSocket(*error);
        delete error;
        return Compared(reason);
    }
    return {};
}
