#include "platform/net/LocalServer.h"

#include <QUrl>

#include <gtest/gtest.h>

// Every spelling of this machine reaches its loopback or its "this host" address, whatever a
// page writes; other hosts, and names that only start like an address, are not this machine.
TEST(LocalServer, EverySpellingOfThisMachineIsKnown)
{
    for (const char* host : {"localhost",
                             "LOCALHOST",
                             "localhost.",
                             "news.localhost",
                             "127.0.0.1",
                             "127.0.0.2",
                             "127.255.255.254",
                             "127.1",
                             "2130706433",
                             "0x7f000001",
                             "0x7f.1",
                             "0177.0.0.1",
                             "0",
                             "0.0.0.0",
                             "0x0",
                             "[::1]",
                             "::1",
                             "[::]",
                             "[0:0:0:0:0:0:0:1]",
                             "[::ffff:127.0.0.1]",
                             "[::ffff:7f00:1]",
                             "[::ffff:0.0.0.0]"})
        EXPECT_TRUE(LocalServer::IsThisMachine(QString::fromLatin1(host))) << host;
    for (const char* host : {"example.org", "10.0.0.1", "128.0.0.1", "1.127.0.0", "127.0.0.1.example.org",
                             "localhost.example.org", "[::2]", "[::127.0.0.1]", "[2001:db8::1]",
                             "[::ffff:10.0.0.1]", "", "0x80000001"})
        EXPECT_FALSE(LocalServer::IsThisMachine(QString::fromLatin1(host))) << host;
}

// The server is its address at its port: only that address may be given the key, since another
// spelling of this machine ("localhost" leads to ::1 too) may reach another account's listener at
// the same port. Another port is not the server, nor https, which the server does not speak.
TEST(LocalServer, OwnServerIsItsAddressAtItsPort)
{
    LocalServer::AddPort(40123);
    EXPECT_EQ(LocalServer::BaseUrl(40123), "http://127.0.0.1:40123/");
    EXPECT_TRUE(LocalServer::IsOwnServer(QUrl(LocalServer::BaseUrl(40123) + QStringLiteral("x.png"))));
    for (const char* address :
         {"http://127.0.0.1:40124/", "https://127.0.0.1:40123/", "http://example.org:40123/",
          "http://localhost:40123/", "http://LocalHost:40123/", "http://[::1]:40123/",
          "http://127.0.0.2:40123/", "http://0:40123/x.png", "http://[::ffff:127.0.0.1]:40123/",
          "http://news.localhost:40123/"})
        EXPECT_FALSE(LocalServer::IsOwnServer(QUrl(QString::fromLatin1(address)))) << address;
    // Only the address the server listens on may hear the key.
    EXPECT_TRUE(LocalServer::IsKeySocket(QStringLiteral("127.0.0.1"), 40123));
    EXPECT_FALSE(LocalServer::IsKeySocket(QStringLiteral("::1"), 40123));
    EXPECT_FALSE(LocalServer::IsKeySocket(QStringLiteral("127.0.0.1"), 40124));
    EXPECT_TRUE(LocalServer::IsOwnServerSocket(QStringLiteral("::1"), 40123));
    LocalServer::RemovePort(40123);
    EXPECT_FALSE(LocalServer::IsOwnServer(QUrl(QStringLiteral("http://127.0.0.1:40123/"))));
}
