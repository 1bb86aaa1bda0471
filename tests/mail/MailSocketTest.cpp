/*
 * Tests CMailSocket against a ScriptedMailServer on the loopback address. It checks how ReadReply
 * splits and ends a reply, which number SendCommand returns, what SendString writes for text
 * outside its code page, and which failure a silent, trickling, closing or over-long server
 * raises. Each test gives its server a script for one connection and connects a fresh socket to
 * its port. It closes the socket before the server is stopped or goes away, so a script that waits
 * for the client to go can end.
 */
#include "MailTestSupport.h"
#include "ScriptedMailServer.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace
{
// A server that sends the bytes and then waits for the client to go.
ScriptedMailServer::Script Sends(const QByteArray& bytes)
{
    return [bytes](ScriptedConnection& connection)
    {
        connection.Send(bytes);
        connection.WaitForClose();
    };
}

// Owns a server and a socket connected to it. The server is declared first, so it is listening
// when the constructor body connects. The destructor body closes the socket before the members are
// destroyed, which lets the script's WaitForClose return.
struct Connected
{
    explicit Connected(const QByteArray& bytes) : server(Sends(bytes))
    {
        ConnectToLoopback(socket, server.Port());
    }
    ~Connected() { socket.Close(); }

    ScriptedMailServer server;
    CMailSocket socket;
};
} // namespace

TEST(MailSocket, ReplyLinesFollowTheDashAfterTheNumber)
{
    // The CR case sends 250 a CR b CR CR LF CR LF, and the expected line keeps the first CR LF
    // inside it, so only the last CR LF ends the line. A dash continues the reply after no digits,
    // as after three, but not after eleven.
    const struct
    {
        const char* what;
        QByteArray bytes;
        std::vector<QString> lines;
    } cases[] = {
        {"dash continues, blank ends",
         "250-first\r\n250-second\r\n250 last\r\nnext\r\n",
         {"250-first", "250-second", "250 last"}},
        {"number alone ends", "220\r\n250 next\r\n", {"220"}},
        {"eleven digits end even before a dash", "12345678901-x\r\n250 next\r\n", {"12345678901-x"}},
        {"a line of a dash alone continues", "-\r\n250 ok\r\n", {"-", "250 ok"}},
        {"a CR not before LF stays with the byte after it", "250 a\rb\r\r\n\r\n", {"250 a\rb\r\r\n"}},
        {"a lone LF belongs to the line", "250 a\nb\r\n", {"250 a\nb"}},
        {"code page bytes", "250 caf\xe9 \x80\r\n", {QStringLiteral("250 caf\u00e9 \u20ac")}},
    };
    for (const auto& entry : cases)
    {
        Connected connection(entry.bytes);
        std::vector<QString> lines{QStringLiteral("kept")};
        // The seeded entry shows that ReadReply appends to the vector. If it cleared the vector
        // first, erasing the first element would drop a reply line and the comparison would fail.
        EXPECT_TRUE(connection.socket.ReadReply(lines)) << entry.what;
        lines.erase(lines.begin());
        EXPECT_EQ(lines, entry.lines) << entry.what;
    }
}

TEST(MailSocket, SendCommandGivesTheLastLinesNumber)
{
    ScriptedMailServer server(
        [](ScriptedConnection& connection)
        {
            if (connection.ReadLine())
                connection.Send("250-mail.example\r\n250-SIZE 10\r\n 452 last\r\n");
            connection.WaitForClose();
        });
    CMailSocket socket;
    ConnectToLoopback(socket, server.Port());
    // The last line begins with a space, yet its 452 is returned rather than the 250 of the lines
    // before it.
    EXPECT_EQ(socket.SendCommand(QStringLiteral("NOOP\r\n")), 452);
    socket.Close();
    server.Stop();
    EXPECT_EQ(server.Received(), QList<QByteArray>{"NOOP"});
}

TEST(MailSocket, TextWithNothingInTheCodePageIsNotSent)
{
    ScriptedMailServer server(ScriptedMailServer::ListenOnly);
    {
        CMailSocket socket;
        ConnectToLoopback(socket, server.Port());
        // Neither character is in the code page, so the call returns false and sends nothing. The
        // empty string returns true and also sends nothing, as the single received line shows. The
        // unmappable character then goes out as ? and é as the one byte E9.
        EXPECT_FALSE(socket.SendString(QStringLiteral("\u4e2d\u6587"), 10));
        EXPECT_TRUE(socket.SendString(QString(), 10));
        EXPECT_TRUE(socket.SendString(QStringLiteral("?\u4e2d \u00e9\r\n"), 10));
        socket.Close();
    }
    server.Stop();
    EXPECT_EQ(server.Received(), QList<QByteArray>{"?? \xe9"});
}

TEST(MailSocket, ServersPastALimitAreSocketFailures)
{
    const ShortMailWaits waits(1000, 2000);
    const auto failureReading = [](const ScriptedMailServer::Script& script)
    {
        ScriptedMailServer server(script);
        CMailSocket socket;
        ConnectToLoopback(socket, server.Port());
        std::vector<QString> lines;
        // Compared rounds both sides to whole seconds. A silence measured as 1040 ms gives (1040 +
        // 500) / 1000 = 1, stored as 1000.
        const QString failure = SocketFailureOf([&] { socket.ReadReply(lines); });
        socket.Close();
        return failure;
    };
    // Silent: nothing within the byte wait.
    EXPECT_EQ(failureReading([](ScriptedConnection& connection) { connection.WaitForClose(); }),
              Compared({.kind = Reason::Kind::Silent, .waitedMs = 1000}));
    // Trickling: every byte well within the byte wait, the reply never within the reply wait.
    EXPECT_EQ(
        failureReading([](ScriptedConnection& connection)
                       { connection.Trickle("220 a very slow greeting that goes on and on\r\n", 100); }),
        Compared({.kind = Reason::Kind::Silent, .waitedMs = 2000}));
    // Closed before the line ended.
    EXPECT_EQ(failureReading([](ScriptedConnection& connection) { connection.Send("220 half a line"); }),
              Compared({.kind = Reason::Kind::Closed}));
    EXPECT_EQ(failureReading(
                  [](ScriptedConnection& connection)
                  {
                      connection.Send(QByteArray(CMailSocket::MaxLineBytes + 10, 'x') + "\r\n");
                      connection.WaitForClose();
                  }),
              Compared({.kind = Reason::Kind::AnswerTooLong}));
    EXPECT_EQ(failureReading(
                  [](ScriptedConnection& connection)
                  {
                      // The loop runs MaxReplyLines + 1 times, so with its last line the reply is
                      // MaxReplyLines + 2 lines long.
                      for (int i = 0; i <= CMailSocket::MaxReplyLines; ++i)
                          connection.Send("250-more\r\n");
                      connection.Send("250 end\r\n");
                      connection.WaitForClose();
                  }),
              Compared({.kind = Reason::Kind::AnswerTooLong}));
}

TEST(MailSocket, EachCommandGetsAWholeReplyWaitOfItsOwn)
{
    const ShortMailWaits waits(1000, 2000);
    ScriptedMailServer server(
        [](ScriptedConnection& connection)
        {
            while (connection.ReadLine())
                connection.Trickle("250 ok\r\n", 60);
        });
    CMailSocket socket;
    ConnectToLoopback(socket, server.Port());
    // Together the replies take longer than one reply wait; each alone does not.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(socket.SendCommand(QStringLiteral("NOOP\r\n")), 250);
    socket.Close();
}
