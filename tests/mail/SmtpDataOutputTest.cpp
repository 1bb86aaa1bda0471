/*
 * Checks that CSmtpDataOutput doubles a dot at the start of each line, even when a line's start,
 * its dot or its CRLF are split across separate writes. Write, WriteBytes and WriteShared are
 * stuffed this way. WriteSharedWithoutDotLines passes its bytes unchanged, but the line state
 * still carries over to the next write. ReceivedLines connects a socket to a listen-only scripted
 * server, lets the caller write, flushes, closes, and returns the lines the server received.
 */
#include "mail/SmtpDataOutput.h"
#include "MailTestSupport.h"
#include "ScriptedMailServer.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// What a server receives of the lines the writer puts through a data output, flushed.
QList<QByteArray> ReceivedLines(const std::function<void(CSmtpDataOutput&)>& write)
{
    ScriptedMailServer server(ScriptedMailServer::ListenOnly);
    {
        CMailSocket socket;
        ConnectToLoopback(socket, server.Port());
        CSmtpDataOutput output(socket);
        write(output);
        // Flush must come before Close, or bytes still held back never reach the server.
        output.Flush();
        socket.Close();
    }
    server.Stop();
    return server.Received();
}
} // namespace

TEST(SmtpDataOutput, LinesStartingWithADotGetASecondOneAcrossWrites)
{
    const QList<QByteArray> received = ReceivedLines(
        [&](CSmtpDataOutput& output)
        {
            // Trace: "b\r\n.." followed by "\r\n" gives the line "..." (one dot added); "" changes
            // nothing; "." followed by "c\r\n" gives "..c"; ".\r" followed by "\n" gives "..".
            for (const char* piece : {".first\r\n", "b\r\n..", "\r\n", "", ".", "c\r\nx.y\r\n.\r", "\n.\r\n"})
                output.Write(QString::fromLatin1(piece));
        });
    EXPECT_EQ(received, (QList<QByteArray>{"..first", "b", "...", "..c", "x.y", "..", ".."}));
}

TEST(SmtpDataOutput, LargePiecesKeepTheirOrderAndTheirDotsDoubled)
{
    // Runs beyond one write keep their place between what is held back.
    QByteArray large = ".first\r\n";
    QList<QByteArray> expected{"..head", "..first"};
    // Builds about 200 KiB of lines whose dots are mid-line and so stay single; only the leading
    // dots of .first and .last are doubled.
    for (int line = 0; large.size() < 200 * 1024; ++line)
    {
        large += "line " + QByteArray::number(line) + ".x\r\n";
        expected << "line " + QByteArray::number(line) + ".x";
    }
    large += ".last\r\n";
    expected << "..last"
             << "..tail";
    const QList<QByteArray> received = ReceivedLines(
        [&](CSmtpDataOutput& output)
        {
            output.Write(QStringLiteral(".head\r\n"));
            output.WriteBytes(large);
            output.WriteBytes(".tail\r\n");
        });
    EXPECT_EQ(received, expected);
}

TEST(SmtpDataOutput, EncodedPartsGoOutAsTheyAreAndADotAfterThemIsStillDoubled)
{
    const QByteArray encoded = "Content-Type: image/png\r\n\r\nAB.C\r\n=2E.\r\n";
    const QList<QByteArray> received = ReceivedLines(
        [&](CSmtpDataOutput& output)
        {
            // Nothing here is stuffed, and the trailing CRLF still leaves the output at a line
            // start, so ".after" is doubled.
            output.WriteSharedWithoutDotLines(encoded);
            output.WriteBytes(".after\r\n");
            // "x" ends without CRLF, so ".y" continues that line and its dot stays single.
            output.WriteSharedWithoutDotLines("x");
            output.WriteBytes(".y\r\n");
        });
    EXPECT_EQ(received, (QList<QByteArray>{"Content-Type: image/png", "", "AB.C", "=2E.", "..after", "x.y"}));
}

TEST(SmtpDataOutput, SharedBytesGoOutAsTheyWereWhenWrittenBetweenCopiedOnes)
{
    // Shared bytes are sent from where they lie at the flush; a writer that changes its array
    // afterwards must not change what was written.
    QByteArray shared = ".one\r\ntwo.\r\n";
    QList<QByteArray> expected{"..head", "..one", "two."};
    QByteArray picture;
    // Every line of this 300 KiB piece starts with a dot, and each must come out doubled.
    for (int line = 0; picture.size() < 300 * 1024; ++line)
    {
        picture += "." + QByteArray::number(line) + "\r\n";
        expected << ".." + QByteArray::number(line);
    }
    expected << "mid"
             << "..tail";
    const QList<QByteArray> received = ReceivedLines(
        [&](CSmtpDataOutput& output)
        {
            output.Write(QStringLiteral(".head\r\n"));
            output.WriteShared(shared);
            shared.replace("one", "eno");
            output.WriteShared(picture);
            // Clearing the array after writing it must not lose or change what was already
            // written.
            picture.clear();
            output.WriteBytes("mid\r\n.tail\r\n");
        });
    EXPECT_EQ(received, expected);
}
