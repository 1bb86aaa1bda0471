#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <utility>
#include <vector>

// A received message, or one part of it, read as a mail program reads it: its header fields
// unfolded, its body decoded from its transfer encoding (quoted-printable, base64), the parts of a
// multipart and the message that a message/rfc822 part carries each an entity of their own.
// Nesting and the number of parts are bounded; what lies beyond the bounds is not read.
class CMimeEntity
{
public:
    explicit CMimeEntity(QByteArrayView bytes);

    // The first field of that name (compared case-free), unfolded and trimmed; empty when none.
    QByteArray Field(QByteArrayView name) const;
    // "type/subtype" in lower case; "text/plain" when the entity names none.
    QByteArray MediaType() const { return m_mediaType; }
    // A parameter of the Content-Type field, unquoted; empty when none.
    QByteArray Parameter(QByteArrayView name) const;
    // The body as its transfer encoding gave it back; empty for a container whose parts were read.
    const QByteArray& Body() const { return m_body; }
    // The parts of a multipart, or the one message a message/rfc822 (or message/global) part holds.
    const std::vector<CMimeEntity>& Parts() const { return m_parts; }

    // Header fields as a block of them gives them (the header of an entity, a group of a
    // delivery report): each name in lower case with its unfolded value, in order.
    using Fields = std::vector<std::pair<QByteArray, QByteArray>>;
    static Fields ReadFields(QByteArrayView block);
    // The groups of fields separated by blank lines, as a delivery report holds them.
    static std::vector<Fields> ReadFieldGroups(QByteArrayView text);

    static constexpr int MaxDepth = 8;
    static constexpr int MaxParts = 200;

private:
    CMimeEntity(QByteArrayView bytes, int depth, int& budget);
    void Read(QByteArrayView bytes, int depth, int& budget);
    void ReadParts(int depth, int& budget);

    Fields m_fields;
    QByteArray m_mediaType;
    QByteArray m_body;
    std::vector<CMimeEntity> m_parts;
};
