#pragma once

#include "base/BlockingSocket.h"
#include "base/BlockingSocketException.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

// The line-oriented connection of the SMTP and POP3 clients. Lines travel in the ANSI code
// page. What a server may send is bounded: a line, the lines of one reply, and the time one
// whole reply may take from the moment the client starts waiting for it; going past any of
// them is a socket failure like a time-out.
class CMailSocket : public CBlockingSocket
{
public:
    static constexpr int MaxLineBytes = 64 * 1024;
    static constexpr int MaxReplyLines = 100;
    // The longest a command may take to go out.
    static constexpr int SendSeconds = 10;
    // The longest a piece of a message may wait to go out: a server that takes a message slowly
    // holds each block of it as long as it may think over its end (RFC 5321 gives a client's
    // wait for a data block minutes, not seconds). The reply wait, in whole seconds.
    static int DataWriteSeconds();

    CMailSocket() = default;
    virtual ~CMailSocket() = default;

    CMailSocket(const CMailSocket&) = delete;
    CMailSocket& operator=(const CMailSocket&) = delete;

    // The next line without its CR LF.
    virtual QString ReadLine();
    // The next line without its CR LF, however long: bytes past the first keep are read and
    // dropped, which leaves the connection at the start of the next line; cut says whether any
    // were. For a message of many lines, which the caller bounds as a whole.
    QString ReadLongLine(qsizetype keep, bool& cut);
    // False, with nothing sent, when not one character of the text exists in the code page.
    virtual bool SendString(const QString& text, int seconds);
    // Bytes that are already in the code page.
    void SendBytes(QByteArrayView bytes, int seconds);
    // The pieces one after the other, in one system call where the connection takes them all.
    void SendBytes(const std::vector<QByteArrayView>& pieces, int seconds);
    // Sends the command and reads its reply; the number the reply's last line starts with.
    virtual int SendCommand(const QString& text);
    // Ends the session with QUIT, in SMTP and POP3 alike, without waiting for the answer: the
    // connection is closed next. A connection that has gone changes nothing.
    void Quit();
    // Appends the lines of one reply: a line whose number is followed by "-" has a successor.
    bool ReadReply(std::vector<QString>& lines);
    // The last line of the last reply read, cut to a length a message can show.
    QString GetLastReply() const { return m_lastReply; }
    // The reply to what was sent last may keep silent for the whole reply wait, not only the byte
    // wait: a server may think over the end of a message for minutes before it answers.
    void AwaitSlowReply() { m_slowReply = true; }

    // The longest wait for one more byte, and for a whole reply. Tests shorten them to meet
    // silent, trickling and late servers within a test's time.
    static void SetWaits(std::chrono::milliseconds byteWait, std::chrono::milliseconds replyWait);
    static void ResetWaits();

private:
    char NextByte();
    // Reads up to the next CR LF and keeps at most keep bytes of what came before it; true when
    // that was all. With stopWhenFull the read stops at once instead, where the line is too long.
    bool ReadLineBytes(QByteArray& line, qsizetype keep, bool stopWhenFull);

    QByteArray m_block;
    qsizetype m_position{0};
    // How long the reply being read has been awaited.
    std::chrono::milliseconds ReplyWaited() const;

    // When the wait for the reply being read began.
    std::optional<std::chrono::steady_clock::time_point> m_replyStart;
    bool m_slowReply{false};
    QString m_lastReply;
};

// The number a reply line starts with, white space around it ignored; 0 without one.
int ReplyNumber(const QString& line);
