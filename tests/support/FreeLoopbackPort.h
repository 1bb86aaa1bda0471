#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <random>

// A TCP port of 127.0.0.1 that nothing holds right now, for servers that must be told their port.
// It is drawn below the range the system hands out for outgoing connections and for port 0: a
// port from that range, released by the probe, could go to a connection another test opens
// before the server binds it. Tests that run at once draw at random, so they seldom meet.
inline int FreeLoopbackPort()
{
    int firstEphemeral = 32768;
    std::ifstream(std::string("/proc/sys/net/ipv4/ip_local_port_range")) >> firstEphemeral;
    const int lowest = 10000;
    thread_local std::mt19937 draw{std::random_device{}()};
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        // With no room below the system's range, the system's own choice is the only one left.
        const int candidate = firstEphemeral - lowest > 1000
                                  ? std::uniform_int_distribution<int>(lowest, firstEphemeral - 1)(draw)
                                  : 0;
        const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (probe < 0)
            return 0;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(candidate));
        socklen_t length = sizeof(address);
        const bool bound = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                           getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        close(probe);
        if (bound)
            return ntohs(address.sin_port);
    }
    return 0;
}

// Starts a server that must be told its port: start(port) tries it on that port and says whether
// it came up there, leaving nothing running when not. A port drawn free can still be taken by
// another test before the server binds it, so a failed start is tried again on another port.
// Returns the server's port, or 0 when no start worked.
inline int StartOnFreeLoopbackPort(const std::function<bool(int)>& start)
{
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        const int port = FreeLoopbackPort();
        if (port > 0 && start(port))
            return port;
    }
    return 0;
}
