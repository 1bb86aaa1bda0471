/*
 * Parses raw message bytes into a tree of entities. Everything up to the first empty line becomes
 * a list of lower-cased, unfolded header fields, and the rest is decoded by its
 * Content-Transfer-Encoding. A multipart or message/rfc822 body is then split, and each piece is
 * parsed the same way as a child entity. One budget counter, passed by reference into every nested
 * constructor, caps the parts made across the whole tree, and a depth count caps nesting. The
 * field reader is also used alone for the blank-line-separated groups of a delivery report.
 */
#include "mail/MimeEntity.h"

#include "base/Base64.h"

#include <QRegularExpression>

#include <algorithm>

namespace
{
// A line of the text without its end (LF or CR LF), and where the next one starts.
struct Line
{
    QByteArrayView text;
    qsizetype next;
};

Line LineAt(QByteArrayView text, qsizetype from)
{
    const qsizetype end = text.indexOf('\n', from);
    QByteArrayView line = text.sliced(from, (end < 0 ? text.size() : end) - from);
    if (line.endsWith('\r'))
        line.chop(1);
    // A last line without LF runs to the end and gives next == size, which ends every caller's
    // loop. Example: "a\r\nb" read from 0 gives "a" with next 3.
    return {line, end < 0 ? text.size() : end + 1};
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Where the header of an entity ends and its body starts: after the first empty line; an entity
// without one is all header.
qsizetype BodyStart(QByteArrayView bytes)
{
    for (qsizetype at = 0; at < bytes.size();)
    {
        // Example: "A: 1\r\n\r\nbody" gives 8, the first byte after the empty line.
        const Line line = LineAt(bytes, at);
        if (line.text.isEmpty())
            return line.next;
        at = line.next;
    }
    return bytes.size();
}

QByteArray DecodeQuotedPrintable(const QByteArray& body)
{
    // A soft break ends a line that goes on in the next, blanks the writer left before it included.
    static const QRegularExpression softBreak(QStringLiteral("=[ \\t]*\\r?\\n"));
    // Latin-1 maps each byte to one character and back unchanged, so the regular expression can
    // work on the bytes without altering any of them.
    QString text = QString::fromLatin1(body);
    text.remove(softBreak);
    // With "=" as the escape character, "=E9" becomes byte 0xE9 and "=3D" becomes "=".
    return QByteArray::fromPercentEncoding(text.toLatin1(), '=');
}

QByteArray DecodeBody(QByteArrayView body, const QByteArray& encoding)
{
    // The caller lower-cases the encoding. Any other value, or none, returns the body as it came.
    if (encoding == "base64")
        return DecodeBase64Bytes(body.toByteArray());
    if (encoding == "quoted-printable")
        return DecodeQuotedPrintable(body.toByteArray());
    return body.toByteArray();
}

// The value of a parameter in the rest of a Content-Type field after its media type.
QByteArray ParameterIn(QByteArrayView rest, QByteArrayView name)
{
    qsizetype at = 0;
    // Each round skips to the next ";", takes the name up to "=", then reads a quoted or unquoted
    // value. For `; charset="utf-8"; format=flowed` and name "format", the first round yields
    // charset and the second returns "flowed".
    while (at < rest.size())
    {
        const qsizetype semicolon = rest.indexOf(';', at);
        if (semicolon < 0)
            return {};
        at = semicolon + 1;
        const qsizetype equals = rest.indexOf('=', at);
        if (equals < 0)
            return {};
        const QByteArray parameter = rest.sliced(at, equals - at).trimmed().toByteArray().toLower();
        at = equals + 1;
        while (at < rest.size() && IsBlank(rest[at]))
            ++at;
        QByteArray value;
        if (at < rest.size() && rest[at] == '"')
        {
            for (++at; at < rest.size() && rest[at] != '"'; ++at)
            {
                // Inside quotes a backslash keeps the character after it, so \" does not end the
                // value.
                if (rest[at] == '\\' && at + 1 < rest.size())
                    ++at;
                value += rest[at];
            }
            // Steps past the closing quote; the next round then searches for ";" from there.
            ++at;
        }
        else
        {
            const qsizetype end = rest.indexOf(';', at);
            value = rest.sliced(at, (end < 0 ? rest.size() : end) - at).trimmed().toByteArray();
            at = end < 0 ? rest.size() : end;
        }
        // Names are compared in lower case, and the first match wins.
        if (parameter == QByteArrayView(name).toByteArray().toLower())
            return value;
    }
    return {};
}
} // namespace

CMimeEntity::CMimeEntity(QByteArrayView bytes)
{
    // A single budget of MaxParts covers the whole tree, not each level.
    int budget = MaxParts;
    Read(bytes, 0, budget);
}

CMimeEntity::CMimeEntity(QByteArrayView bytes, int depth, int& budget)
{
    Read(bytes, depth, budget);
}

void CMimeEntity::Read(QByteArrayView bytes, int depth, int& budget)
{
    const qsizetype bodyStart = BodyStart(bytes);
    // The slice still holds the empty line; ReadFields skips empty lines.
    m_fields = ReadFields(bytes.first(bodyStart));
    const QByteArray type = Field("content-type");
    const qsizetype semicolon = type.indexOf(';');
    m_mediaType = (semicolon < 0 ? type : type.left(semicolon)).trimmed().toLower();
    // A missing Content-Type, or one without "/", counts as text/plain.
    if (!m_mediaType.contains('/'))
        m_mediaType = "text/plain";
    m_body = DecodeBody(bytes.sliced(bodyStart), Field("content-transfer-encoding").toLower());
    ReadParts(depth, budget);
    // A container's bytes live on in its parts.
    if (!m_parts.empty())
        m_body.clear();
}

void CMimeEntity::ReadParts(int depth, int& budget)
{
    // Depth is 0 at the top. At MaxDepth no parts are read, so the entity keeps its decoded body.
    if (depth >= MaxDepth)
        return;
    if (m_mediaType == "message/rfc822" || m_mediaType == "message/global")
    {
        // Each part costs one from the shared budget. After zero the counter goes negative, and no
        // further part is made anywhere in the tree.
        if (budget-- > 0)
            m_parts.push_back(CMimeEntity(m_body, depth + 1, budget));
        return;
    }
    const QByteArray boundary = Parameter("boundary");
    if (!m_mediaType.startsWith("multipart/") || boundary.isEmpty())
        return;
    const QByteArray delimiter = "--" + boundary;
    // Where the part being read began; none before the first delimiter (the preamble).
    qsizetype partStart = -1;
    for (qsizetype at = 0; at < m_body.size();)
    {
        const Line line = LineAt(m_body, at);
        const QByteArrayView after =
            line.text.startsWith(delimiter) ? line.text.sliced(delimiter.size()) : QByteArrayView();
        const bool closing = after.startsWith("--");
        // With boundary "b": "--b" or "--b  " opens a part, "--b--" closes the multipart, and
        // "--bx" is ordinary text.
        const bool isDelimiter =
            line.text.startsWith(delimiter) &&
            std::all_of(after.begin() + (closing ? 2 : 0), after.end(), [](char c) { return IsBlank(c); });
        if (isDelimiter)
        {
            if (partStart >= 0)
            {
                // An exhausted budget drops this part and the rest of the body.
                if (budget-- <= 0)
                    return;
                // The line end before the delimiter belongs to it.
                qsizetype end = at;
                // For "text\r\n--b" the part ends at "text".
                if (end > partStart && m_body[end - 1] == '\n')
                    --end;
                if (end > partStart && m_body[end - 1] == '\r')
                    --end;
                // The child copies what it keeps out of this view, so clearing m_body afterwards
                // in Read leaves it intact.
                m_parts.push_back(CMimeEntity(QByteArrayView(m_body).sliced(partStart, end - partStart),
                                              depth + 1, budget));
            }
            // Anything after the closing delimiter is not read. A part is only made when a
            // following delimiter is met.
            if (closing)
                return;
            partStart = line.next;
        }
        at = line.next;
    }
}

QByteArray CMimeEntity::Field(QByteArrayView name) const
{
    const QByteArray lower = name.toByteArray().toLower();
    // Linear search in header order, so a repeated field yields its first value.
    for (const auto& [fieldName, value] : m_fields)
        if (fieldName == lower)
            return value;
    return {};
}

QByteArray CMimeEntity::Parameter(QByteArrayView name) const
{
    const QByteArray type = Field("content-type");
    const qsizetype semicolon = type.indexOf(';');
    // The slice starts at the semicolon so that ParameterIn meets it as its first ";".
    return semicolon < 0 ? QByteArray() : ParameterIn(QByteArrayView(type).sliced(semicolon), name);
}

CMimeEntity::Fields CMimeEntity::ReadFields(QByteArrayView block)
{
    Fields fields;
    for (qsizetype at = 0; at < block.size();)
    {
        const Line line = LineAt(block, at);
        at = line.next;
        if (line.text.isEmpty())
            continue;
        // A folded line joins the previous value with one space, so "Subject: a" followed by "  b"
        // gives ("subject", "a b"). A folded line before any field is dropped.
        if (IsBlank(line.text.front()))
        {
            if (!fields.empty())
                fields.back().second =
                    (fields.back().second + ' ' + line.text.trimmed().toByteArray()).trimmed();
            continue;
        }
        const qsizetype colon = line.text.indexOf(':');
        // Lines without a colon, or with nothing before it, are skipped.
        if (colon <= 0)
            continue;
        fields.emplace_back(line.text.first(colon).trimmed().toByteArray().toLower(),
                            line.text.sliced(colon + 1).trimmed().toByteArray());
    }
    return fields;
}

std::vector<CMimeEntity::Fields> CMimeEntity::ReadFieldGroups(QByteArrayView text)
{
    std::vector<Fields> groups;
    qsizetype groupStart = 0;
    for (qsizetype at = 0; at <= text.size();)
    {
        // At the end, a synthetic empty line flushes the last group, and its next of size + 1 ends
        // the loop.
        const Line line = at < text.size() ? LineAt(text, at) : Line{{}, text.size() + 1};
        if (line.text.isEmpty())
        {
            Fields group = ReadFields(text.sliced(groupStart, std::min(at, text.size()) - groupStart));
            // Consecutive blank lines give empty groups, which are not kept; past MaxParts groups,
            // the rest are dropped.
            if (!group.empty() && groups.size() < size_t(MaxParts))
                groups.push_back(std::move(group));
            groupStart = std::min(line.next, text.size());
        }
        at = line.next;
    }
    return groups;
}
