/*
 * Tests CBlockingSocket over loopback TCP. A Connection fixture builds a listener on a port the
 * kernel picks, connects a client and accepts the server end. The tests exchange bytes, run out
 * timeouts and check the operation name carried by thrown CBlockingSocketException pointers.
 * ThrownOperation turns a throwing call into that name, so each failure check is one comparison.
 * Large writes are read on a second thread through std::async so the sender's partial sends can
 * drain, and the Accept test watches /proc until the waiting thread sits in accept4 before it
 * closes the listener.
 */
#include "base/BlockingSocket.h"
#include "support/WaitForServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The operation name of the exception that the call throws, empty when it throws none.
QString ThrownOperation(const std::function<void()>& call, int* errorCode = nullptr)
{
    try
    {
        call();
    }
    catch (CBlockingSocketException* exception)
    {
        // Exceptions are thrown as heap pointers, so the catcher owns them; the name and code are
        // copied out before the delete.
        const QString operation = exception->GetOperation();
        if (errorCode)
            *errorCode = exception->GetErrorCode();
        delete exception;
        return operation;
    }
    // An empty QString stands for no exception, which is what the Connection destructor compares
    // against.
    return {};
}

// Port 0 asks the kernel for a free port; both port and address are converted to network byte
// order.
sockaddr_in Loopback(unsigned short port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A connected pair of sockets on loopback.
struct Connection
{
    CBlockingSocket listener;
    CBlockingSocket client;
    CBlockingSocket server;
    sockaddr_in peer{};

    // The order matters: Bind to port 0, then GetSockAddr to learn the assigned port, then Listen
    // before the client connects. The connection then waits in the backlog, so Accept on this same
    // thread returns at once.
    Connection()
    {
        listener.Create();
        listener.Bind(Loopback(0));
        sockaddr_in bound{};
        EXPECT_TRUE(listener.GetSockAddr(&bound));
        listener.Listen();
        client.Create();
        // GetHostByName takes the port in host order, hence ntohs on the bound value.
        client.Connect(CBlockingSocket::GetHostByName("127.0.0.1", ntohs(bound.sin_port)));
        EXPECT_TRUE(listener.Accept(server, &peer));
    }
    ~Connection()
    {
        // Each socket is closed again even if a test already closed it, so this also checks that a
        // repeated Close throws nothing.
        for (CBlockingSocket* socket : {&server, &client, &listener})
            EXPECT_EQ(ThrownOperation([&] { socket->Close(); }), QString());
    }
};

auto Elapsed(std::chrono::steady_clock::time_point start)
{
    return std::chrono::steady_clock::now() - start;
}

// Whether the thread of this process waits in the system call now, as the kernel tells.
bool IsBlockedInCall(pid_t thread, long call)
{
    // The first field of this file is the number of the system call the thread waits in. For a
    // running thread it holds text, so the read fails and the result is false.
    std::ifstream state("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    return state >> number && number == call;
}
} // namespace

TEST(BlockingSocket, ExchangesBytesOnLoopback)
{
    Connection connection;
    EXPECT_EQ(connection.peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_FALSE(connection.client.IsClosed());

    EXPECT_EQ(connection.client.Write("HELO there\r\n", 12, 5), 12);
    char buffer[32] = {};
    EXPECT_EQ(connection.server.ReceiveAll(buffer, 12, 5), 12);
    EXPECT_EQ(QByteArray(buffer, 12), "HELO there\r\n");

    EXPECT_EQ(connection.server.Send("250 ok", 6, 5), 6);
    // ReceiveByte takes the single '2', so the next Receive returns only the 5 bytes left, though
    // the buffer holds 32.
    EXPECT_EQ(connection.client.ReceiveByte(), '2');
    EXPECT_EQ(connection.client.Receive(buffer, sizeof(buffer), 5), 5);
    EXPECT_EQ(QByteArray(buffer, 5), "50 ok");
}

TEST(BlockingSocket, ReceiveTimesOutWhenThePeerStaysSilent)
{
    Connection connection;
    char buffer[8];
    const auto start = std::chrono::steady_clock::now();
    int error = 0;
    // The last argument is the timeout in seconds: a 1-second wait must last at least 900 ms and
    // report ETIMEDOUT.
    EXPECT_EQ(ThrownOperation([&] { connection.client.Receive(buffer, sizeof(buffer), 1); }, &error),
              "Receive timeout");
    EXPECT_GE(Elapsed(start), std::chrono::milliseconds(900));
    EXPECT_EQ(error, ETIMEDOUT);
}

TEST(BlockingSocket, PeerThatClosesEndsReceivingWithoutWaitingOutTheTimeOut)
{
    Connection connection;
    connection.server.Write("ab", 2, 5);
    connection.server.Close();
    EXPECT_TRUE(connection.server.IsClosed());

    char buffer[16];
    const auto start = std::chrono::steady_clock::now();
    // ReceiveAll asks for 16 bytes but returns the 2 sent before the close. Receive then reports
    // end of stream as 0, and ReceiveByte, having no byte to return, throws. Finishing well under
    // the 30-second timeouts shows that the close ends each wait.
    EXPECT_EQ(connection.client.ReceiveAll(buffer, sizeof(buffer), 30), 2);
    EXPECT_EQ(connection.client.Receive(buffer, sizeof(buffer), 30), 0);
    EXPECT_EQ(ThrownOperation([&] { connection.client.ReceiveByte(); }), "Receive: connection closed");
    EXPECT_LT(Elapsed(start), std::chrono::seconds(5));
}

namespace
{
// Bytes that no two nearby blocks share, so that a lost or repeated block shows.
QByteArray PatternBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 4096);
    return bytes;
}

// What the connection's server side receives of so many bytes, read in another thread.
std::future<QByteArray> ReceiveInBackground(Connection& connection, qsizetype size)
{
    // The lambda holds the connection by reference, so the caller must call get on the future
    // before the Connection goes out of scope.
    return std::async(std::launch::async,
                      [&connection, size]
                      {
                          QByteArray received(size, '\0');
                          const int count =
                              connection.server.ReceiveAll(received.data(), static_cast<int>(size), 20);
                          // Trimming to the count read makes a short read show up as a size
                          // mismatch against the expected bytes.
                          return received.left(count);
                      });
}
} // namespace

TEST(BlockingSocket, WriteOfALargeBlockCompletesThroughPartialSends)
{
    Connection connection;
    // 16 MiB is far more than the socket buffers hold, so Write finishes only if it keeps sending
    // while the reader drains.
    const QByteArray block = PatternBytes(16 * 1024 * 1024);
    auto reader = ReceiveInBackground(connection, block.size());
    EXPECT_EQ(connection.client.Write(block.constData(), static_cast<int>(block.size()), 20), block.size());
    EXPECT_EQ(reader.get(), block);
}

TEST(BlockingSocket, WriteOfPiecesArrivesAsOneStreamThroughPartialSends)
{
    const QByteArray stream = PatternBytes(8 * 1024 * 1024);
    // Where the pieces end: empty ones, a few bytes, halves, all but a few bytes, all.
    const qsizetype size = stream.size();
    // Each list holds end offsets. {5, size} gives pieces of 5 and size - 5 bytes; {size, size}
    // ends with an empty piece; the last list has an empty piece from 2 to 2.
    const std::vector<std::vector<qsizetype>> cases = {{size},
                                                       {0, size},
                                                       {5, size},
                                                       {size / 2, size},
                                                       {size - 3, size},
                                                       {size, size},
                                                       {1, 2, 2, size / 3, size / 2, size - 1, size}};
    for (const std::vector<qsizetype>& ends : cases)
    {
        std::vector<iovec> pieces;
        qsizetype start = 0;
        for (const qsizetype end : ends)
        {
            // iovec takes a non-const base, so each piece points into stream without copying it.
            pieces.push_back({const_cast<char*>(stream.constData()) + start, size_t(end - start)});
            start = end;
        }
        // A fresh connection for each case keeps bytes left over from one case out of the next.
        Connection connection;
        auto reader = ReceiveInBackground(connection, size);
        EXPECT_EQ(connection.client.Write(pieces.data(), int(pieces.size()), 20), size) << ends.size();
        EXPECT_EQ(reader.get(), stream) << ends.size();
    }
}

TEST(BlockingSocket, SendTimesOutWhenThePeerDoesNotRead)
{
    Connection connection;
    // 64 MiB sent to a peer that never reads fills both socket buffers, so Write cannot finish
    // within its 1-second timeout.
    const QByteArray block(64 * 1024 * 1024, 'x');
    EXPECT_EQ(ThrownOperation([&] { connection.client.Write(block.constData(), int(block.size()), 1); }),
              "Send timeout");
}

TEST(BlockingSocket, FailuresCarryTheNameOfTheOperation)
{
    CBlockingSocket never;
    EXPECT_TRUE(never.IsClosed());
    // A default-constructed socket has no handle: Send throws, while Close on it throws nothing.
    EXPECT_EQ(ThrownOperation([&] { never.Send("x", 1, 1); }), "No socket handle");
    EXPECT_EQ(ThrownOperation([&] { never.Close(); }), QString());

    CBlockingSocket taken;
    taken.Create();
    taken.Bind(Loopback(0));
    sockaddr_in bound{};
    ASSERT_TRUE(taken.GetSockAddr(&bound));
    CBlockingSocket second;
    second.Create();
    // The port is already held by taken, so binding a second socket to it fails.
    EXPECT_EQ(ThrownOperation([&] { second.Bind(bound); }), "Bind");
    EXPECT_FALSE(second.IsClosed()); // the owner still closes it after a failure

    // Nothing listens on the bound but not listening port.
    CBlockingSocket client;
    client.Create();
    int error = 0;
    // taken is bound but never listens, so the kernel refuses the connection with ECONNREFUSED.
    EXPECT_EQ(ThrownOperation([&] { client.Connect(bound); }, &error), "Connect");
    EXPECT_EQ(error, ECONNREFUSED);

    // The .invalid top-level domain never resolves, and an empty host fails the same way.
    EXPECT_EQ(ThrownOperation([] { CBlockingSocket::GetHostByName("nowhere.invalid", 25); }), "Resolve");
    EXPECT_EQ(ThrownOperation([] { CBlockingSocket::GetHostByName("", 25); }), "Resolve");
    const sockaddr_in address = CBlockingSocket::GetHostByName("127.0.0.1", 2525);
    EXPECT_EQ(address.sin_port, htons(2525));
    EXPECT_EQ(address.sin_addr.s_addr, htonl(INADDR_LOOPBACK));

    for (CBlockingSocket* socket : {&taken, &second, &client})
    {
        // A second Close on an already closed socket must neither throw nor reopen it.
        socket->Close();
        socket->Close();
        EXPECT_TRUE(socket->IsClosed());
    }
}

TEST(BlockingSocket, CloseWakesAThreadWaitingInAccept)
{
    CBlockingSocket listener;
    listener.Create();
    listener.Bind(Loopback(0));
    listener.Listen();
    // Atomic, because the async thread writes the thread id while the main thread polls it.
    std::atomic<pid_t> acceptor{0};
    auto accepted = std::async(std::launch::async,
                               [&]
                               {
                                   acceptor = gettid();
                                   CBlockingSocket connection;
                                   sockaddr_in peer{};
                                   return listener.Accept(connection, &peer);
                               });
    // Closing before the thread actually waits in accept4 would not show that Close wakes a
    // blocked Accept; the assertion fails if WaitForState gives up.
    ASSERT_TRUE(WaitForState([&] { return acceptor != 0 && IsBlockedInCall(acceptor, SYS_accept4); }));
    listener.Close();
    // The 5-second bound turns a hung Accept into a failure rather than a hung test; the woken
    // Accept returns false.
    ASSERT_EQ(accepted.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(accepted.get());
}
