#include "support/WindowThreadWatch.h"

#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

namespace
{
// A request that connects to the peer and waits a second and a half for a word, then gives up.
void WaitOnThePeer(const SilentPeer& peer)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(peer.Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
    {
        pollfd answer{fd, POLLIN, 0};
        poll(&answer, 1, 1500);
    }
    if (fd >= 0)
        close(fd);
}
} // namespace

// A window thread that waits on the silent peer for a second and a half, as a command that blocks
// on the network does, fails the watch; the same wait on a thread of its own passes it.
TEST(WindowThreadWatch, AThreadThatWaitsOneAndAHalfSecondsOnThePeerFails)
{
    {
        const SilentPeer peer;
        WindowThreadWatch watch(peer);
        QTimer::singleShot(0, [&peer] { WaitOnThePeer(peer); });
        EXPECT_FALSE(watch.AnsweredWhileThePeerKeptSilent()) << "the window thread waited on the peer";
    }
    {
        const SilentPeer peer;
        WindowThreadWatch watch(peer);
        std::thread request([&peer] { WaitOnThePeer(peer); });
        EXPECT_TRUE(watch.AnsweredWhileThePeerKeptSilent()) << "the wait was another thread's";
        request.join();
    }
}
