#include "base/BlockingSocket.h"

#include "base/AnsiCodePage.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>

namespace
{
// Waits until the socket is ready for the events; false on time-out. A failing poll counts as
// ready so that the following call reports the error.
bool WaitFor(int handle, short events, std::chrono::milliseconds wait)
{
    const auto milliseconds = std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, INT_MAX);
    pollfd entry{handle, events, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const int result = poll(&entry, 1, std::max<int>(0, static_cast<int>(left.count())));
        if (result > 0)
            return true;
        if (result == 0)
            return false;
        if (errno != EINTR)
            return true;
    }
}

std::chrono::milliseconds Seconds(int seconds)
{
    return std::chrono::milliseconds(seconds <= 0 ? 0
                                                  : (seconds >= INT_MAX / 1000 ? INT_MAX : seconds * 1000));
}

// Handle 0 means "no socket", so a socket that the system numbers 0 is moved elsewhere.
int AwayFromZero(int handle)
{
    if (handle != 0)
        return handle;
    const int moved = fcntl(handle, F_DUPFD_CLOEXEC, 1);
    const int error = errno;
    close(handle);
    errno = error;
    return moved;
}
} // namespace

void CBlockingSocket::Create(int type)
{
    const int handle = AwayFromZero(socket(AF_INET, type | SOCK_CLOEXEC, 0));
    if (handle < 0)
        throw new CBlockingSocketException(QStringLiteral("Create"));
    m_hSocket = handle;
    m_receiveTimeout = 0;
}

void CBlockingSocket::Bind(const sockaddr_in& address)
{
    if (bind(m_hSocket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        throw new CBlockingSocketException(QStringLiteral("Bind"));
}

void CBlockingSocket::Listen(int backlog)
{
    if (listen(m_hSocket, backlog) != 0)
        throw new CBlockingSocketException(QStringLiteral("Listen"));
}

bool CBlockingSocket::Accept(CBlockingSocket& socket, sockaddr_in* peer)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    int handle;
    do
        handle = accept4(m_hSocket, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    while (handle < 0 && errno == EINTR);
    handle = handle < 0 ? handle : AwayFromZero(handle);
    if (handle < 0)
        return false;
    socket.m_hSocket = handle;
    socket.m_receiveTimeout = 0;
    if (peer)
        *peer = address;
    return true;
}

void CBlockingSocket::Connect(const sockaddr_in& address)
{
    if (connect(m_hSocket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        throw new CBlockingSocketException(QStringLiteral("Connect"));
}

void CBlockingSocket::Close()
{
    if (m_hSocket == 0)
        return;
    // On Linux closing a listening socket does not end an accept that another thread is
    // blocked in; shutting it down first does.
    shutdown(m_hSocket, SHUT_RDWR);
    if (close(m_hSocket) != 0 && errno != EINTR)
        throw new CBlockingSocketException(QStringLiteral("Close"));
    m_hSocket = 0;
}

bool CBlockingSocket::GetSockAddr(sockaddr_in* address) const
{
    socklen_t length = sizeof(*address);
    return getsockname(m_hSocket, reinterpret_cast<sockaddr*>(address), &length) == 0;
}

int CBlockingSocket::Send(const char* data, int length, int seconds)
{
    iovec piece{const_cast<char*>(data), static_cast<size_t>(std::max(length, 0))};
    return Send(&piece, 1, seconds);
}

int CBlockingSocket::Send(iovec* pieces, int count, int seconds)
{
    if (m_hSocket == 0)
        throw new CBlockingSocketException(QStringLiteral("No socket handle"), EBADF);
    // Only what fits now is sent, so that a peer that stops reading cannot hold a send beyond
    // its time-out. The wait comes only when nothing fitted: most sends find room at once, and
    // asking first would cost a system call each. MSG_NOSIGNAL: a peer that has gone away gives
    // an error, not the end of the program.
    msghdr message{};
    message.msg_iov = pieces;
    message.msg_iovlen = static_cast<size_t>(count);
    for (bool waited = false;; waited = true)
    {
        ssize_t sent;
        do
            sent = sendmsg(m_hSocket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        while (sent < 0 && errno == EINTR);
        if (sent >= 0)
            return static_cast<int>(sent);
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            throw new CBlockingSocketException(QStringLiteral("Send"));
        if (waited)
            return 0;
        if (!WaitFor(m_hSocket, POLLOUT, Seconds(seconds)))
            throw CBlockingSocketException::TimedOut(QStringLiteral("Send timeout"), Seconds(seconds));
    }
}

int CBlockingSocket::Write(const char* data, int length, int seconds)
{
    iovec piece{const_cast<char*>(data), static_cast<size_t>(std::max(length, 0))};
    return static_cast<int>(Write(&piece, 1, seconds));
}

qint64 CBlockingSocket::Write(iovec* pieces, int count, int seconds)
{
    qint64 total = 0;
    for (;;)
    {
        while (count > 0 && pieces->iov_len == 0)
        {
            ++pieces;
            --count;
        }
        if (count == 0)
            return total;
        size_t sent = static_cast<size_t>(Send(pieces, std::min(count, IOV_MAX), seconds));
        total += static_cast<qint64>(sent);
        for (; sent > 0; ++pieces, --count)
        {
            const size_t taken = std::min(sent, pieces->iov_len);
            pieces->iov_base = static_cast<char*>(pieces->iov_base) + taken;
            pieces->iov_len -= taken;
            sent -= taken;
            if (pieces->iov_len > 0)
                break;
        }
    }
}

int CBlockingSocket::Receive(char* buffer, int size, int seconds)
{
    return Receive(buffer, size, Seconds(seconds));
}

int CBlockingSocket::Receive(char* buffer, int size, std::chrono::milliseconds wait)
{
    // Polling handle 0 would wait on the program's standard input.
    if (m_hSocket == 0)
        throw new CBlockingSocketException(QStringLiteral("Receive"), EBADF);
    // The wait is the socket's own receive time-out, so that a reply costs one system call that
    // sleeps until bytes arrive rather than a poll and a read. The time-out is set only when it
    // changes, which for a mail dialogue is seldom.
    const auto milliseconds = std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, INT_MAX);
    const bool waits = milliseconds > 0;
    if (waits && milliseconds != m_receiveTimeout)
    {
        const timeval timeout{static_cast<time_t>(milliseconds / 1000),
                              static_cast<suseconds_t>(milliseconds % 1000 * 1000)};
        if (setsockopt(m_hSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0)
            throw new CBlockingSocketException(QStringLiteral("Receive"));
        m_receiveTimeout = milliseconds;
    }
    ssize_t received;
    do
        received = recv(m_hSocket, buffer, static_cast<size_t>(std::max(size, 0)), waits ? 0 : MSG_DONTWAIT);
    while (received < 0 && errno == EINTR);
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        throw CBlockingSocketException::TimedOut(QStringLiteral("Receive timeout"),
                                                 std::chrono::milliseconds(milliseconds));
    if (received < 0)
        throw new CBlockingSocketException(QStringLiteral("Receive"));
    return static_cast<int>(received);
}

int CBlockingSocket::ReceiveAll(char* buffer, int length, int seconds)
{
    const auto start = std::chrono::steady_clock::now();
    int total = 0;
    for (;;)
    {
        const int received = Receive(buffer + total, length - total, seconds);
        total += received;
        // Once the peer has closed its side nothing more can arrive: waiting out the time-out
        // would only hold the caller up.
        if (total >= length || received == 0)
            return total;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (std::chrono::steady_clock::now() - start >= std::chrono::seconds(seconds))
            return total;
    }
}

char CBlockingSocket::ReceiveByte()
{
    char byte = 0;
    if (ReceiveAll(&byte, 1, 60) != 1)
        throw new CBlockingSocketException(QStringLiteral("Receive: connection closed"), ECONNRESET);
    return byte;
}

sockaddr_in CBlockingSocket::GetHostByName(const QString& host, unsigned short port)
{
    const QByteArray name = AnsiCodePage::FromText(host);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = name.isEmpty() || name.contains('\0')
                           ? EAI_NONAME
                           : getaddrinfo(name.constData(), nullptr, &hints, &found);
    if (result != 0 || !found)
    {
        if (found)
            freeaddrinfo(found);
        throw CBlockingSocketException::Unresolved(host, result);
    }
    sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    freeaddrinfo(found);
    address.sin_port = htons(port);
    return address;
}
