/*
 * Runs a loopback TCP server for tests. The constructor binds and listens, then a thread accepts
 * connections one after another and runs the script on each through a ScriptedConnection. A
 * ScriptedConnection buffers received bytes and returns CR LF lines or a DATA body. Each line it
 * reads goes to a callback that appends it, under the mutex, to the server's record. Stop ends the
 * accepting thread by connecting from a port it bound first, after earlier connections have been
 * served; the destructor calls Stop before closing the listener.
 */
#include "ScriptedMailServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

ScriptedConnection::ScriptedConnection(int handle, std::function<void(const QByteArray&)> record)
    : m_handle(handle), m_record(std::move(record))
{
}

ScriptedConnection::~ScriptedConnection()
{
    Close();
}

bool ScriptedConnection::Send(const QByteArray& bytes)
{
    qsizetype sent = 0;
    // send may write only part of the buffer, so it loops. MSG_NOSIGNAL turns a write to a closed
    // peer into an error rather than a SIGPIPE that would end the test process.
    while (m_handle >= 0 && sent < bytes.size())
    {
        const ssize_t result =
            send(m_handle, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (result <= 0)
            return false;
        sent += result;
    }
    return m_handle >= 0;
}

void ScriptedConnection::Trickle(const QByteArray& bytes, int pauseMilliseconds)
{
    // Stops once the client has gone.
    for (qsizetype i = 0; i < bytes.size() && Send(bytes.mid(i, 1)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMilliseconds));
}

bool ScriptedConnection::Fill(int milliseconds)
{
    pollfd entry{m_handle, POLLIN, 0};
    // A timeout, a poll error or a closed handle all return false. A recv of zero means the peer
    // closed its side.
    if (m_handle < 0 || poll(&entry, 1, milliseconds) <= 0)
        return false;
    char buffer[4096];
    const ssize_t received = recv(m_handle, buffer, sizeof(buffer), 0);
    if (received <= 0)
        return false;
    m_pending.append(buffer, received);
    return true;
}

std::optional<QByteArray> ScriptedConnection::ReadLine(int milliseconds)
{
    // Each Fill waits up to the timeout afresh, so the whole wait can exceed it while bytes keep
    // trickling in. Bytes after the line stay pending for the next read.
    while (!m_pending.contains("\r\n"))
    {
        if (!Fill(milliseconds))
            return std::nullopt;
    }
    const qsizetype end = m_pending.indexOf("\r\n");
    const QByteArray line = m_pending.left(end);
    m_pending.remove(0, end + 2);
    m_record(line);
    return line;
}

std::optional<QByteArray> ScriptedConnection::ReadData(int milliseconds)
{
    for (;;)
    {
        // A message that is empty has the end line first: end -2 makes left(0) empty and remove(0,
        // 3) drop ".\r\n". Otherwise, for "a\r\n.\r\n" end is 1, data keeps "a\r\n" and six bytes
        // go. Stuffed dots are left as they came.
        const qsizetype end = m_pending.startsWith(".\r\n") ? -2 : m_pending.indexOf("\r\n.\r\n");
        if (end != -1)
        {
            const QByteArray data = m_pending.left(end + 2);
            m_pending.remove(0, end + 5);
            // Only "." is recorded, not the body, so Received holds commands and the end marker.
            m_record(".");
            return data;
        }
        if (!Fill(milliseconds))
            return std::nullopt;
    }
}

void ScriptedConnection::LimitReceiveBuffer(int bytes)
{
    setsockopt(m_handle, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
}

void ScriptedConnection::WaitForClose(int milliseconds)
{
    // Bytes read while waiting stay in m_pending. A quiet spell as long as the timeout also ends
    // the wait.
    while (Fill(milliseconds))
    {
    }
}

void ScriptedConnection::Close()
{
    if (m_handle >= 0)
        close(m_handle);
    // Setting -1 makes a later Close, Send or Fill do nothing, so the destructor after an explicit
    // Close never closes twice.
    m_handle = -1;
}

void ScriptedConnection::Reset()
{
    // A zero linger time makes close send a TCP reset instead of a FIN.
    const linger abortive{.l_onoff = 1, .l_linger = 0};
    if (m_handle >= 0)
        setsockopt(m_handle, SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive));
    Close();
}

ScriptedMailServer::ScriptedMailServer(Script script, const char* host, int port)
    : m_script(std::move(script))
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // On a bad host the constructor returns with port 0 and no thread; the destructor still closes
    // the socket.
    if (inet_pton(AF_INET, host, &address.sin_addr) != 1)
        return;
    m_host = address.sin_addr.s_addr;
    const int reuse = 1;
    // SO_REUSEADDR lets a fixed port be bound again soon after an earlier test's server on it.
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    socklen_t length = sizeof(address);
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_listener, 8) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    // The thread starts last, so Serve sees every field already set.
    m_thread = std::thread([this] { Serve(); });
}

ScriptedMailServer::~ScriptedMailServer()
{
    Stop();
    if (m_listener >= 0)
        close(m_listener);
}

void ScriptedMailServer::Stop()
{
    if (m_thread.joinable())
    {
        // A connection of our own ends the serving, after every connection that came before;
        // its port is known before it connects, so the serving thread cannot miss it.
        const int wake = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = m_host;
        socklen_t length = sizeof(address);
        if (bind(wake, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            getsockname(wake, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_wakePort = ntohs(address.sin_port);
        address.sin_port = htons(static_cast<uint16_t>(m_port));
        if (m_wakePort == 0 || connect(wake, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        close(wake);
    }
}

void ScriptedMailServer::Serve()
{
    for (;;)
    {
        sockaddr_in peer{};
        socklen_t length = sizeof(peer);
        const int handle = accept4(m_listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (handle < 0)
            return;
        // Only the peer's port is compared, since every peer is on a loopback address.
        if (m_wakePort != 0 && ntohs(peer.sin_port) == m_wakePort)
        {
            close(handle);
            return;
        }
        ++m_connections;
        // The connection lives for one script run; its destructor closes the handle before the
        // next accept.
        ScriptedConnection connection(handle,
                                      [this](const QByteArray& line)
                                      {
                                          std::lock_guard lock(m_mutex);
                                          m_received.append(line);
                                      });
        m_script(connection);
    }
}

void ScriptedMailServer::ListenOnly(ScriptedConnection& connection)
{
    // ReadLine's default five-second timeout also ends this once the client goes quiet.
    while (connection.ReadLine())
    {
    }
}

QList<QByteArray> ScriptedMailServer::Received() const
{
    // Returns a copy taken under the lock, so a caller may read while the serving thread still
    // appends.
    std::lock_guard lock(m_mutex);
    return m_received;
}
