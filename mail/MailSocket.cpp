#include "mail/MailSocket.h"

#include "base/AnsiCodePage.h"
#include "base/TextHelpers.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace
{
// An SMTP server may take five minutes over its greeting or a command, and ten over the end of a
// message, before a client gives up on it; the ten minutes are also long enough for a POP3
// listing or a retrieved message at modem speed.
constexpr std::chrono::milliseconds DefaultByteWait = std::chrono::minutes(5);
constexpr std::chrono::milliseconds DefaultReplyWait = std::chrono::minutes(10);
constexpr int BlockSize = 4096;
// A reply kept as a reason is shown in lists and messages: longer ones are cut.
constexpr int MaxShownReply = 300;

std::atomic<std::chrono::milliseconds::rep> ByteWait{DefaultByteWait.count()};
std::atomic<std::chrono::milliseconds::rep> ReplyWait{DefaultReplyWait.count()};

// True when the conversion turned every character into the code page's default character.
bool NothingConverted(const QString& text, const QByteArray& bytes)
{
    return !text.contains(QLatin1Char(AnsiCodePage::DefaultCharacter)) &&
           bytes.count(AnsiCodePage::DefaultCharacter) == bytes.size();
}

bool ContinuesReply(const QString& line)
{
    constexpr int MaxDigits = 10;
    int digits = 0;
    while (digits < MaxDigits && digits < line.size() && line[digits].isDigit() &&
           line[digits].unicode() < 0x80)
        ++digits;
    return digits < line.size() && line[digits] == u'-';
}
} // namespace

void CMailSocket::SetWaits(std::chrono::milliseconds byteWait, std::chrono::milliseconds replyWait)
{
    ByteWait = byteWait.count();
    ReplyWait = replyWait.count();
}

void CMailSocket::ResetWaits()
{
    SetWaits(DefaultByteWait, DefaultReplyWait);
}

int CMailSocket::DataWriteSeconds()
{
    const auto seconds =
        std::chrono::ceil<std::chrono::seconds>(std::chrono::milliseconds(ReplyWait.load())).count();
    return int(std::max<std::chrono::seconds::rep>(seconds, 1));
}

char CMailSocket::NextByte()
{
    if (m_position < m_block.size())
        return m_block[m_position++];
    const auto now = std::chrono::steady_clock::now();
    if (!m_replyStart)
        m_replyStart = now;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        *m_replyStart + std::chrono::milliseconds(ReplyWait.load()) - now);
    if (left.count() <= 0)
        throw CBlockingSocketException::TimedOut(QStringLiteral("Receive timeout"), ReplyWaited());
    m_block.resize(BlockSize);
    const auto byteWait = std::chrono::milliseconds(m_slowReply ? ReplyWait.load() : ByteWait.load());
    int received = 0;
    try
    {
        received = Receive(m_block.data(), BlockSize, std::min(left, byteWait));
    }
    catch (CBlockingSocketException* error)
    {
        // A reply that trickled for a while before it stopped has been awaited since its start.
        if (error->GetErrorCode() == ETIMEDOUT)
        {
            delete error;
            throw CBlockingSocketException::TimedOut(QStringLiteral("Receive timeout"), ReplyWaited());
        }
        throw;
    }
    m_block.resize(received);
    m_position = 0;
    if (received == 0)
        throw new CBlockingSocketException(QStringLiteral("Receive: connection closed"), ECONNRESET);
    return m_block[m_position++];
}

std::chrono::milliseconds CMailSocket::ReplyWaited() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 *m_replyStart);
}

QString CMailSocket::ReadLine()
{
    QByteArray line;
    if (!ReadLineBytes(line, MaxLineBytes, true))
        throw new CBlockingSocketException(QStringLiteral("Receive: line too long"), EMSGSIZE);
    return AnsiCodePage::ToText(line);
}

QString CMailSocket::ReadLongLine(qsizetype keep, bool& cut)
{
    QByteArray line;
    cut = !ReadLineBytes(line, keep, false);
    return AnsiCodePage::ToText(line);
}

bool CMailSocket::ReadLineBytes(QByteArray& line, qsizetype keep, bool stopWhenFull)
{
    bool whole = true;
    const auto take = [&](char byte)
    {
        if (line.size() < keep)
            line.append(byte);
        else
            whole = false;
    };
    for (;;)
    {
        if (!whole && stopWhenFull)
            return false;
        const char byte = NextByte();
        if (byte != '\r')
        {
            take(byte);
            continue;
        }
        const char next = NextByte();
        if (next == '\n')
            return whole;
        // A CR that does not end the line stays, and so does the byte after it, unexamined.
        take(byte);
        take(next);
    }
}

bool CMailSocket::SendString(const QString& text, int seconds)
{
    const QByteArray bytes = AnsiCodePage::FromText(text);
    const bool converted = text.isEmpty() || !NothingConverted(text, bytes);
    SendBytes(converted ? QByteArrayView(bytes) : QByteArrayView(), seconds);
    return converted;
}

void CMailSocket::SendBytes(QByteArrayView bytes, int seconds)
{
    SendBytes(std::vector<QByteArrayView>{bytes}, seconds);
}

void CMailSocket::SendBytes(const std::vector<QByteArrayView>& pieces, int seconds)
{
    // Whatever arrives after this belongs to the answer of what is sent now.
    m_replyStart.reset();
    m_slowReply = false;
    std::vector<iovec> vector;
    vector.reserve(pieces.size());
    for (const QByteArrayView piece : pieces)
        vector.push_back({const_cast<char*>(piece.data()), static_cast<size_t>(piece.size())});
    Write(vector.data(), static_cast<int>(vector.size()), seconds);
}

bool CMailSocket::ReadReply(std::vector<QString>& lines)
{
    for (int count = 1;; ++count)
    {
        if (count > MaxReplyLines)
            throw new CBlockingSocketException(QStringLiteral("Receive: reply too long"), EMSGSIZE);
        lines.push_back(ReadLine());
        if (!ContinuesReply(lines.back()))
        {
            m_lastReply = lines.back().trimmed().left(MaxShownReply);
            return true;
        }
    }
}

int CMailSocket::SendCommand(const QString& text)
{
    SendString(text, SendSeconds);
    std::vector<QString> lines;
    ReadReply(lines);
    return lines.empty() ? 0 : ReplyNumber(lines.back());
}

void CMailSocket::Quit()
{
    try
    {
        SendString(QStringLiteral("QUIT\r\n"), SendSeconds);
    }
    catch (CBlockingSocketException* error)
    {
        delete error;
    }
}

int ReplyNumber(const QString& line)
{
    return ParseIntText(line.trimmed());
}
