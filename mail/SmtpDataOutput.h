#pragma once

#include "mail/MailOutput.h"

#include <QByteArray>

#include <vector>

class CMailSocket;

// Writes a message onto an SMTP connection between DATA and the end of data. A line that
// begins with "." gets a second one, so that no line of the message can end it early. What is
// written is gathered and goes out in few large writes: many small ones would each wait for the
// peer's delayed acknowledgement, and each costs a system call. Shared bytes (a picture's part,
// the HTML) are sent from where they lie rather than copied.
class CSmtpDataOutput : public CMailOutput
{
public:
    explicit CSmtpDataOutput(CMailSocket& socket) : m_socket(socket) {}

    void Write(const QString& text) override;
    void WriteBytes(QByteArrayView bytes) override;
    void WriteShared(const QByteArray& bytes) override;
    void WriteSharedWithoutDotLines(const QByteArray& bytes) override;
    // Sends what is still held back; call it before the end-of-data line.
    void Flush();

private:
    // A run of bytes to send: of the shared array at the index, or of the copies (index -1).
    struct Piece
    {
        qsizetype shared;
        qsizetype offset;
        qsizetype length;
    };

    // The bytes with their line-start dots doubled, as pieces of the shared array at the index
    // or, with index -1, as copies.
    void Stuff(QByteArrayView bytes, qsizetype shared);
    void Append(QByteArrayView piece, qsizetype shared, qsizetype offset);
    void FlushWhenFull();

    CMailSocket& m_socket;
    bool m_atLineStart{true};
    QByteArray m_copies;
    std::vector<QByteArray> m_shared;
    std::vector<Piece> m_pieces;
    qsizetype m_held{0};
};
