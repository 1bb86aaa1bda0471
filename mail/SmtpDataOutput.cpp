#include "mail/SmtpDataOutput.h"

#include "mail/MailSocket.h"

#include <cstring>

namespace
{
// A whole newsletter with its pictures usually fits, so that it goes out in one write.
constexpr qsizetype FlushSize = 1024 * 1024;
constexpr size_t MaxPieces = 256;
} // namespace

void CSmtpDataOutput::Write(const QString& text)
{
    WriteBytes(AnsiCodePage::FromText(text));
}

void CSmtpDataOutput::WriteBytes(QByteArrayView bytes)
{
    Stuff(bytes, -1);
}

void CSmtpDataOutput::WriteShared(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    m_shared.push_back(bytes);
    Stuff(bytes, qsizetype(m_shared.size()) - 1);
}

void CSmtpDataOutput::WriteSharedWithoutDotLines(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    m_shared.push_back(bytes);
    Append(bytes, qsizetype(m_shared.size()) - 1, 0);
    m_atLineStart = bytes.back() == '\n';
    FlushWhenFull();
}

void CSmtpDataOutput::Stuff(QByteArrayView bytes, qsizetype shared)
{
    if (bytes.isEmpty())
        return;
    // Dots are rare in an encoded message, so the search is for them rather than for line starts.
    const char* const data = bytes.data();
    const char* const end = data + bytes.size();
    const char* copied = data;
    for (const char* dot = data; (dot = static_cast<const char*>(std::memchr(dot, '.', size_t(end - dot))));
         ++dot)
    {
        if (dot == data ? !m_atLineStart : dot[-1] != '\n')
            continue;
        Append(QByteArrayView(copied, dot), shared, copied - data);
        Append(".", -1, 0);
        copied = dot;
    }
    Append(QByteArrayView(copied, end), shared, copied - data);
    m_atLineStart = end[-1] == '\n';
    FlushWhenFull();
}

void CSmtpDataOutput::FlushWhenFull()
{
    // Only between writes: the pieces of a shared array refer to it until it is sent.
    if (m_held >= FlushSize || m_pieces.size() >= MaxPieces)
        Flush();
}

void CSmtpDataOutput::Append(QByteArrayView piece, qsizetype shared, qsizetype offset)
{
    if (piece.isEmpty())
        return;
    if (shared >= 0)
        m_pieces.push_back({shared, offset, piece.size()});
    else if (!m_pieces.empty() && m_pieces.back().shared < 0)
        m_pieces.back().length += piece.size();
    else
        m_pieces.push_back({-1, m_copies.size(), piece.size()});
    if (shared < 0)
        m_copies += piece;
    m_held += piece.size();
}

void CSmtpDataOutput::Flush()
{
    std::vector<QByteArrayView> views;
    views.reserve(m_pieces.size());
    for (const Piece& piece : m_pieces)
    {
        const QByteArray& source = piece.shared < 0 ? m_copies : m_shared[size_t(piece.shared)];
        views.emplace_back(source.constData() + piece.offset, piece.length);
    }
    m_socket.SendBytes(views, CMailSocket::DataWriteSeconds());
    m_pieces.clear();
    m_shared.clear();
    m_copies.resize(0);
    m_held = 0;
}
