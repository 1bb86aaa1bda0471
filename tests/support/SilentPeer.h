#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// A TCP server on a free port of 127.0.0.1 that takes every connection and never says a word:
// nobody ever reads or writes. Stands in for a mail, FTP or web server that hangs.
// It notes when each connection came and whether the other side still holds it, so that a test
// can tell that a request is still waiting on the silence.
class SilentPeer
{
public:
    using Clock = std::chrono::steady_clock;
    struct Connection
    {
        Clock::time_point arrived;
        bool open{true};
        // When the other side let go, once it has.
        Clock::time_point closed{};
    };

    // On another loopback address, at a port of the test's choice (0: a free one).
    explicit SilentPeer(const char* host = "127.0.0.1", int port = 0)
    {
        m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        if (inet_pton(AF_INET, host, &address.sin_addr) != 1)
            return;
        socklen_t length = sizeof(address);
        if (m_socket >= 0 && bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            listen(m_socket, 128) == 0 &&
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_stop = eventfd(0, EFD_CLOEXEC);
        if (m_port != 0 && m_stop >= 0)
            m_taker = std::thread([this] { TakeConnections(); });
    }
    ~SilentPeer()
    {
        if (m_taker.joinable())
        {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(m_stop, &one, sizeof one);
            m_taker.join();
        }
        for (const int taken : m_sockets)
            if (taken >= 0)
                close(taken);
        if (m_stop >= 0)
            close(m_stop);
        if (m_socket >= 0)
            close(m_socket);
    }
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;

    int Port() const { return m_port; }

    // Every connection taken so far, in the order they came.
    std::vector<Connection> Connections() const
    {
        const std::lock_guard lock(m_mutex);
        return m_connections;
    }
    // Whether the program still holds every connection that came since the time. A window that
    // has answered while this holds did not wait for the program to give up on the silence,
    // however slow the machine: giving up lets go of the connection. Each socket is asked itself,
    // so a connection let go a moment ago counts though the taker has not noted it yet.
    bool HoldsEveryConnectionSince(Clock::time_point since = {}) const
    {
        const std::lock_guard lock(m_mutex);
        for (size_t i = 0; i < m_connections.size(); ++i)
        {
            if (m_connections[i].arrived < since)
                continue;
            pollfd held{m_sockets[i], POLLRDHUP, 0};
            if (!m_connections[i].open || poll(&held, 1, 0) != 0)
                return false;
        }
        return true;
    }

private:
    // Waits for new connections and for the other side to let go of one; reads nothing, so a
    // request stays unread as on a server that hangs.
    void TakeConnections()
    {
        for (;;)
        {
            std::vector<pollfd> watched{{m_stop, POLLIN, 0}, {m_socket, POLLIN, 0}};
            for (const int taken : m_sockets)
                watched.push_back({taken, POLLRDHUP, 0});
            if (poll(watched.data(), watched.size(), -1) < 0)
                continue;
            if (watched[0].revents)
                return;
            const std::lock_guard lock(m_mutex);
            for (size_t i = 2; i < watched.size(); ++i)
            {
                if (watched[i].revents & (POLLRDHUP | POLLHUP | POLLERR))
                {
                    close(m_sockets[i - 2]);
                    m_sockets[i - 2] = -1;
                    m_connections[i - 2].open = false;
                    m_connections[i - 2].closed = Clock::now();
                }
            }
            if (watched[1].revents & POLLIN)
            {
                const int taken = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
                if (taken >= 0)
                {
                    m_sockets.push_back(taken);
                    m_connections.push_back({Clock::now(), true});
                }
            }
        }
    }

    int m_socket{-1};
    int m_port{0};
    int m_stop{-1};
    mutable std::mutex m_mutex;
    // One socket per connection, -1 once the other side let go.
    std::vector<int> m_sockets;
    std::vector<Connection> m_connections;
    std::thread m_taker;
};
