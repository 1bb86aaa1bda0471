#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

// A listener on 127.0.0.1 that takes every connection, keeps the first line the client sends
// (the request line of HTTP, "CONNECT host:port" of a proxy client) and answers "404" so that a
// client does not wait. It stands in for a host that hostile content wants to reach, or for a
// proxy: a test then checks that nobody came.
class RecordingListener
{
public:
    RecordingListener()
    {
        m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(m_socket, 64) != 0 ||
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~RecordingListener()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_socket >= 0)
            close(m_socket);
    }
    RecordingListener(const RecordingListener&) = delete;
    RecordingListener& operator=(const RecordingListener&) = delete;

    int Port() const { return m_port; }
    QString Url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }
    // The first line of every connection so far; an empty line for a client that sent nothing.
    QByteArrayList Lines() const
    {
        const std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // Whether somebody came, and every connection was a GET of a path that starts with the prefix.
    bool OnlyGot(const QByteArray& pathPrefix) const
    {
        const QByteArrayList lines = Lines();
        for (const QByteArray& line : lines)
        {
            if (!line.startsWith("GET " + pathPrefix))
                return false;
        }
        return !lines.isEmpty();
    }

private:
    void Serve()
    {
        while (!m_stop)
        {
            pollfd entry{m_socket, POLLIN, 0};
            if (poll(&entry, 1, 50) <= 0)
                continue;
            const int client = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            QByteArray received;
            char buffer[4096];
            for (int waits = 0; waits < 20 && !received.contains('\n'); ++waits)
            {
                pollfd wait{client, POLLIN, 0};
                if (poll(&wait, 1, 50) <= 0)
                    continue;
                const ssize_t count = recv(client, buffer, sizeof(buffer), 0);
                if (count <= 0)
                    break;
                received.append(buffer, count);
            }
            {
                const std::lock_guard lock(m_mutex);
                m_lines.append(received.left(received.indexOf('\n')).trimmed());
            }
            static const char answer[] = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            send(client, answer, sizeof(answer) - 1, MSG_NOSIGNAL);
            close(client);
        }
    }

    int m_socket{-1};
    int m_port{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QByteArrayList m_lines;
};
