/*
 * Implements a field value as a type code, a 32-bit payload and a union whose live member the code
 * selects. Constructors set the code and build the matching member. Copy and move construct that
 * member through TakeOwned, and assignment first destroys the old member with DestroyOwned while
 * m_type still names it. Reading goes through the packed form of CNdbPackedFields, and writing
 * emits the code and then the payload in the form that code chooses. One table of length units and
 * their suffixes serves both ParseUnit and UnitToText.
 */
#include "ndb/NdbFieldValue.h"

#include "base/ArchiveValues.h"
#include "ndb/NdbPackedFields.h"

#include <bit>
#include <cmath>
#include <new>

namespace ndb
{
namespace
{
struct UnitSuffix
{
    int unit;
    const char16_t* suffix;
};

// Also the order in which ParseUnit looks for them.
constexpr UnitSuffix UnitSuffixes[] = {
    {NdbUnitPx, u"px"}, {NdbUnitPt, u"pt"}, {NdbUnitMm, u"mm"}, {NdbUnitCm, u"cm"},
    {NdbUnitIn, u"in"}, {NdbUnitEm, u"em"}, {NdbUnitEx, u"ex"}, {NdbUnitPercent, u"%"},
};
} // namespace

// Bool and float also have 32-bit payloads but are not listed here; Write and IsKnownType handle
// them separately.
bool CNdbFieldValue::HasIntPayload(int type)
{
    switch (type)
    {
    case NdbValueInt:
    case NdbValueIntCode:
    case NdbValueFontStyle:
    case NdbValueFontVariant:
    case NdbValueFontWeight:
    case NdbValueTextAlign:
    case NdbValueVerticalAlign:
    case NdbValueTextTransform:
    case NdbValueBorderStyle:
    case NdbValueBackgroundRepeat:
    case NdbValueBackgroundAttachment:
    case NdbValueBackgroundPositionX:
    case NdbValueBackgroundPositionY:
    case NdbValueCursor:
    case NdbValueWhiteSpace:
    case NdbValueFloatKeyword:
    case NdbValueClear:
    case NdbValueOverflow:
    case NdbValuePosition:
    case NdbValueDisplay:
    case NdbValueMailGroupKind:
    case NdbValueSenderKind:
    case NdbValueSendStatus:
    case NdbValueColorLabel:
    case NdbValueShortcutLinkType:
        return true;
    default:
        return false;
    }
}

// Compilation fails if the value grows beyond 24 bytes.
static_assert(sizeof(CNdbFieldValue) <= 24, "field values of large recipient lists must stay small");

CNdbFieldValue::StoredTime CNdbFieldValue::StoredTime::FromFields(const qint32 (&f)[6])
{
    // The bit layout is: 0-5 second, 6-11 minute, 12-16 hour, 17-21 day, and 22 upward month. Any
    // valid date has a month and a day of at least 1, so parts is nonzero, and 0 is left free to
    // mark the null time.
    return {f[0], quint32(f[1]) << 22 | quint32(f[2]) << 17 | quint32(f[3]) << 12 | quint32(f[4]) << 6 |
                      quint32(f[5])};
}

void CNdbFieldValue::StoredTime::ToFields(qint32 (&f)[6]) const
{
    f[0] = year;
    // The month occupies the top bits, so it needs no mask.
    f[1] = int(parts >> 22);
    f[2] = int(parts >> 17 & 0x1F);
    f[3] = int(parts >> 12 & 0x1F);
    f[4] = int(parts >> 6 & 0x3F);
    f[5] = int(parts & 0x3F);
}

CLocalTime CNdbFieldValue::StoredTime::ToLocalTime() const
{
    // A null stored time gives a default CLocalTime.
    if (IsNull())
        return {};
    ArchiveTimeFields f;
    ToFields(f);
    return CLocalTime(QDate(f[0], f[1], f[2]), QTime(f[3], f[4], f[5]));
}

// For a bool only the low byte is kept, so payload 0x100 stores 0 and reads as false.
// ConstructOwned gives a bare text, time, length or colour code an empty member.
CNdbFieldValue::CNdbFieldValue(int type, qint32 payload)
    : m_type(type), m_bits(type == NdbValueBool ? (payload & 0xFF) : payload)
{
    ConstructOwned();
}

CNdbFieldValue::CNdbFieldValue(const QString& text) : m_type(NdbValueText)
{
    new (&m_owned.text) CNdbText(text);
}

CNdbFieldValue::CNdbFieldValue(CNdbText text) : m_type(NdbValueText)
{
    new (&m_owned.text) CNdbText(std::move(text));
}

CNdbFieldValue::CNdbFieldValue(const char16_t* text) : CNdbFieldValue(QString::fromUtf16(text)) {}

// The float is kept as its bit pattern. A length owns no object, so only the unit is set in the
// union and the destructor skips it.
CNdbFieldValue::CNdbFieldValue(float number, int unit)
    : m_type(NdbValueLength), m_bits(std::bit_cast<qint32>(number))
{
    m_owned.unit = unit;
}

CNdbFieldValue::CNdbFieldValue(const CNdbColor& color) : m_type(NdbValueColor)
{
    // Copies share this colour through the shared pointer, and its const type keeps it from being
    // changed through any of them.
    new (&m_owned.color) std::shared_ptr<const CNdbColor>(std::make_shared<const CNdbColor>(color));
}

CNdbFieldValue::CNdbFieldValue(const QDateTime& time) : m_type(NdbValueTime)
{
    // A null stored part marks a time set by the program, which GetTime returns as given.
    new (&m_owned.time) Time{time, StoredTime()};
}

CNdbFieldValue::CNdbFieldValue(const CNdbFieldValue& other) : m_type(other.m_type), m_bits(other.m_bits)
{
    // No member is alive yet in this new value, so TakeOwned constructs it.
    TakeOwned(other);
}

CNdbFieldValue::CNdbFieldValue(CNdbFieldValue&& other) noexcept : m_type(other.m_type), m_bits(other.m_bits)
{
    // other keeps a moved-from member of its type, which other's destructor still destroys.
    TakeOwned(std::move(other));
}

CNdbFieldValue& CNdbFieldValue::operator=(const CNdbFieldValue& other)
{
    if (this != &other)
    {
        // DestroyOwned switches on m_type, so it must run before m_type takes the new code. The
        // self check keeps the member from being destroyed before it is copied from.
        DestroyOwned();
        m_type = other.m_type;
        m_bits = other.m_bits;
        TakeOwned(other);
    }
    return *this;
}

CNdbFieldValue& CNdbFieldValue::operator=(CNdbFieldValue&& other) noexcept
{
    if (this != &other)
    {
        DestroyOwned();
        m_type = other.m_type;
        m_bits = other.m_bits;
        TakeOwned(std::move(other));
    }
    return *this;
}

void CNdbFieldValue::ConstructOwned()
{
    switch (m_type)
    {
    case NdbValueText:
        new (&m_owned.text) CNdbText();
        break;
    case NdbValueTime:
        new (&m_owned.time) Time();
        break;
    case NdbValueLength:
        // A length made from a bare code has no unit.
        m_owned.unit = NdbUnitNone;
        break;
    case NdbValueColor:
        new (&m_owned.color) std::shared_ptr<const CNdbColor>();
        break;
    default:
        break;
    }
}

// Copies or moves as other is passed: a member of an rvalue is an rvalue.
template <class Other> void CNdbFieldValue::TakeOwned(Other&& other)
{
    switch (m_type)
    {
    case NdbValueText:
        new (&m_owned.text) CNdbText(std::forward<Other>(other).m_owned.text);
        break;
    case NdbValueTime:
        new (&m_owned.time) Time(std::forward<Other>(other).m_owned.time);
        break;
    case NdbValueLength:
        // A unit is a plain int, so copying and moving it are the same.
        m_owned.unit = other.m_owned.unit;
        break;
    case NdbValueColor:
        new (&m_owned.color) std::shared_ptr<const CNdbColor>(std::forward<Other>(other).m_owned.color);
        break;
    default:
        break;
    }
}

void CNdbFieldValue::DestroyOwned()
{
    switch (m_type)
    {
    case NdbValueText:
        m_owned.text.~CNdbText();
        break;
    case NdbValueTime:
        m_owned.time.~Time();
        break;
    case NdbValueColor:
        m_owned.color.~shared_ptr();
        break;
    default:
        break;
    }
}

bool CNdbFieldValue::IsKnownType(int type)
{
    // These are the codes that Write gives a payload; any other code is written back as the bare
    // code only.
    return HasIntPayload(type) || type == NdbValueBool || type == NdbValueFloat || type == NdbValueText ||
           type == NdbValueTime || type == NdbValueLength || type == NdbValueColor;
}

float CNdbFieldValue::GetFloat() const
{
    // m_bits is reinterpreted whatever the type, so an int value yields its bit pattern read as a
    // float.
    return std::bit_cast<float>(m_bits);
}

int CNdbFieldValue::GetUnit() const
{
    return m_type == NdbValueLength ? m_owned.unit : NdbUnitNone;
}

QString CNdbFieldValue::GetString() const
{
    return m_type == NdbValueText ? m_owned.text.ToString() : QString();
}

QByteArrayView CNdbFieldValue::GetUtf8() const
{
    return m_type == NdbValueText ? m_owned.text.Utf8() : QByteArrayView();
}

QDateTime CNdbFieldValue::GetTime() const
{
    if (m_type != NdbValueTime)
        return QDateTime();
    const Time& time = m_owned.time;
    // A time read from an archive is converted from its stored fields on every call; nothing
    // caches the result.
    return time.stored.IsNull() ? time.given : time.stored.ToLocalTime().ToDateTime();
}

const CNdbColor* CNdbFieldValue::GetColor() const
{
    return m_type == NdbValueColor ? m_owned.color.get() : nullptr;
}

// A value read alone goes through its packed form, so that a load's packed records and single
// values read the archive the same way.
void CNdbFieldValue::Read(CPSArchive& archive)
{
    CNdbPackedFields::Bytes packed;
    CNdbPackedFields::ReadValue(archive, packed);
    // The value is decoded from offset 0 of its own packed bytes.
    CNdbPackedFields::Value(CNdbText::FromUtf8(QByteArrayView(packed.constData(), packed.size())), 0, *this);
}

void CNdbFieldValue::Serialize(CPSArchive& archive)
{
    // One entry point serves both directions, chosen by the archive.
    if (archive.IsReading())
    {
        Read(archive);
        return;
    }
    Write(archive);
}

void CNdbFieldValue::Write(CPSArchive& archive) const
{
    // The type code goes first. A code that no branch matches writes nothing more, which is how
    // unknown types survive as bare codes.
    ArchiveWriteInt(archive, m_type);
    if (m_type == NdbValueBool)
        ArchiveWriteInt(archive, GetBool() ? 1 : 0);
    else if (m_type == NdbValueFloat || HasIntPayload(m_type))
        ArchiveWriteInt(archive, m_bits);
    else if (m_type == NdbValueText)
        m_owned.text.Write(archive);
    else if (m_type == NdbValueTime)
    {
        // A time read from a file goes back as it was stored, without a trip through the zone.
        const Time& time = m_owned.time;
        // A time set by the program is converted to local fields before writing.
        if (time.stored.IsNull())
            ArchiveWriteTime(archive, CLocalTime::FromDateTime(time.given));
        else
        {
            ArchiveTimeFields fields;
            time.stored.ToFields(fields);
            ArchiveWriteTimeFields(archive, fields);
        }
    }
    else if (m_type == NdbValueLength)
    {
        // Two ints are written: the float's bits, then the unit.
        ArchiveWriteInt(archive, m_bits);
        ArchiveWriteInt(archive, m_owned.unit);
    }
    else if (m_type == NdbValueColor)
    {
        // In place, not as an object pointer: no class-table entry. A value made from a bare
        // type code owns no colour and writes the default one.
        CNdbColor color = GetColor() ? *GetColor() : CNdbColor();
        color.Serialize(archive);
    }
}

int CNdbFieldValue::ParseUnit(const QString& text)
{
    // The first table entry whose suffix occurs anywhere in the text wins. For example, "12mm"
    // contains neither "px" nor "pt", so "mm" matches and the result is 3.
    for (const UnitSuffix& entry : UnitSuffixes)
    {
        if (text.contains(QStringView(entry.suffix)))
            return entry.unit;
    }
    return NdbUnitNone;
}

QString CNdbFieldValue::UnitToText(int unit)
{
    // An unknown unit, or none, gives an empty suffix, which FormatLength then appends as nothing.
    for (const UnitSuffix& entry : UnitSuffixes)
    {
        if (entry.unit == unit)
            return QString::fromUtf16(entry.suffix);
    }
    return {};
}

QString CNdbFieldValue::FormatLength() const
{
    const float number = GetFloat();
    // A damaged file can hold any bit pattern; "nanpx" would break the whole rule.
    if (number == 0 || !std::isfinite(number))
        return QStringLiteral("0");
    // QString::number ignores the locale: CSS needs "." whatever the user's decimal separator.
    QString text = QString::number(double(number), 'f', 3);
    // Fixed notation with three decimals always contains a point. 1.5 gives "1.500", which is
    // trimmed to "1.5". 2 gives "2.000", then "2.", and the bare point is dropped to leave "2".
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0)
    {
        qsizetype end = text.size();
        while (end > point + 1 && text.at(end - 1) == u'0')
            --end;
        if (end == point + 1)
            end = point;
        text.truncate(end);
    }
    // The unit suffix follows the number, as in "1.5em".
    return text + GetUnitText();
}
} // namespace ndb
