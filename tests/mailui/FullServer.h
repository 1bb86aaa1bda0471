#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A server on 127.0.0.1 whose queue of connections is full: a connection to it is never made
// while it lives, and is refused once it has gone.
class FullServer
{
public:
    FullServer()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(m_listener, 0) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        // The one connection the queue holds, never taken.
        if (::connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~FullServer()
    {
        close(m_filler);
        close(m_listener);
    }
    FullServer(const FullServer&) = delete;
    FullServer& operator=(const FullServer&) = delete;
    int Port() const { return m_port; }

private:
    int m_listener{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    int m_filler{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    int m_port{0};
};
