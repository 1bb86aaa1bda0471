/*
 * Converts a document colour between its archive form, the text kept in HTML, hex and a packed
 * colour reference. Serialize writes kind, bytes and key for every kind, so a round trip keeps
 * them all. ToText and FromText carry only the part the kind uses.
 */
#include "ndb/NdbColor.h"

#include "base/ArchiveValues.h"
#include "base/TextHelpers.h"

#include <algorithm>

namespace ndb
{
CNdbColor::CNdbColor(quint8 red, quint8 green, quint8 blue) : m_kind(NdbColorFixed), m_rgba(red, green, blue)
{
}

CNdbColor::CNdbColor(const CNdbRgba& rgba) : m_kind(NdbColorFixed), m_rgba(rgba) {}

CNdbColor::CNdbColor(const QString& paletteKey) : m_kind(NdbColorPalette), m_key(paletteKey) {}

void CNdbColor::Serialize(CPSArchive& archive)
{
    if (archive.IsReading())
    {
        qint32 kind = 0;
        qint32 packed = 0;
        ArchiveReadInt(archive, kind);
        ArchiveReadInt(archive, packed);
        ArchiveReadString(archive, m_key);
        m_kind = kind;
        // The kind is taken as read, without a check against the known kinds.
        m_rgba = CNdbRgba::FromPacked(quint32(packed));
    }
    else
    {
        ArchiveWriteInt(archive, m_kind);
        ArchiveWriteInt(archive, qint32(m_rgba.ToPacked()));
        ArchiveWriteString(archive, m_key);
    }
}

QString CNdbColor::ToHex() const
{
    // A fully transparent colour gives empty, like none, so callers write no colour at all.
    if (m_kind != NdbColorFixed || m_rgba.alpha == 0)
        return {};
    return QStringLiteral("#%1%2%3")
        .arg(m_rgba.red, 2, 16, QChar(u'0'))
        .arg(m_rgba.green, 2, 16, QChar(u'0'))
        .arg(m_rgba.blue, 2, 16, QChar(u'0'))
        .toUpper();
}

QString CNdbColor::ToText() const
{
    if (m_kind == NdbColorFixed)
    {
        return QStringLiteral("F{#%1%2%3%4}")
            .arg(m_rgba.red, 2, 16, QChar(u'0'))
            .arg(m_rgba.green, 2, 16, QChar(u'0'))
            .arg(m_rgba.blue, 2, 16, QChar(u'0'))
            .arg(m_rgba.alpha, 2, 16, QChar(u'0'))
            .toUpper();
    }
    if (m_kind == NdbColorPalette)
    {
        QString key = m_key;
        // The text form drops the key's braces and FromText puts them back, so "{abc}" becomes
        // "P{abc}" and returns as "{abc}".
        key.remove(u'{').remove(u'}');
        return QStringLiteral("P{") + key + u'}';
    }
    return QStringLiteral("F{}");
}

void CNdbColor::FromText(const QString& text)
{
    // The kind is reset first so that every early return leaves no colour. The old bytes and key
    // stay as they were.
    m_kind = NdbColorNone;
    if (text.startsWith(u"F{#"))
    {
        // The brace must sit at index 11, right after "F{#" and eight hex digits, as in
        // "F{#FF000080}". A shorter or longer run is refused.
        if (text.indexOf(u'}', 3) != 11)
            return;
        const QStringView digits = QStringView(text).mid(3, 8);
        // Checked first: toUInt alone would also take a sign or blanks.
        if (!std::all_of(digits.begin(), digits.end(), IsHexDigit))
            return;
        const uint rgba = digits.toUInt(nullptr, 16);
        // Red is the top byte: "FF000080" gives red 255, green 0, blue 0, alpha 128.
        m_rgba = CNdbRgba(quint8(rgba >> 24), quint8(rgba >> 16), quint8(rgba >> 8), quint8(rgba));
        m_kind = NdbColorFixed;
        return;
    }
    // A bare "P{" is refused by the size check, and anything after the closing brace is ignored.
    if (text.startsWith(u"P{") && text.size() > 2)
    {
        const qsizetype close = text.indexOf(u'}', 2);
        if (close < 0)
            return;
        m_key = u'{' + text.mid(2, close - 2) + u'}';
        m_kind = NdbColorPalette;
    }
}

quint32 CNdbColor::ToColorRef() const
{
    if (m_kind != NdbColorFixed)
        return 0xFFFFFF;
    // The mask keeps the low three bytes of the packed form and drops the fourth.
    return m_rgba.ToPacked() & 0xFFFFFF;
}

bool CNdbColor::operator==(const CNdbColor& other) const
{
    if (m_kind != other.m_kind)
        return false;
    if (m_kind == NdbColorFixed)
        return m_rgba == other.m_rgba;
    if (m_kind == NdbColorPalette)
        return m_key == other.m_key;
    // Two colours of kind none, or of any other kind, are equal whatever bytes or key they carry.
    return true;
}
} // namespace ndb
