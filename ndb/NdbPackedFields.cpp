/*
 * Packs the fields of a record read from an archive into one run of bytes, then reads, skips or
 * writes them back from that run. ReadRecord and ReadValue turn each archive value into
 * variable-length numbers and length-prefixed UTF-8 texts. Count, FieldId, Value and SkipValue
 * walk the packed bytes with an offset that is passed in and handed back, so a reader moves field
 * by field. ShapeOf tells how many numbers and texts follow a type code, which lets skipping and
 * reading agree on the layout. WriteValue writes a packed value in archive form, straight from the
 * bytes for numbers and texts of a UTF-8 archive.
 */
#include "ndb/NdbPackedFields.h"

#include "base/ArchiveValues.h"
#include "ndb/NdbFieldValue.h"

namespace ndb
{
namespace
{
// Writes seven bits per byte, low bits first, with the top bit set on every byte but the last; for
// example 300 becomes 0xAC then 0x02, and any number below 128 takes one byte.
void AppendNumber(CNdbPackedFields::Bytes& out, quint32 number)
{
    while (number >= 0x80)
    {
        out.append(char((number & 0x7F) | 0x80));
        number >>= 7;
    }
    out.append(char(number));
}

void AppendText(CNdbPackedFields::Bytes& out, QByteArrayView utf8)
{
    AppendNumber(out, quint32(utf8.size()));
    out.append(utf8.data(), utf8.size());
}

void AppendTextRead(CPSArchive& archive, CNdbPackedFields::Bytes& out)
{
    const CArchiveTextBytes bytes(archive);
    // ASCII bytes from a UTF-8 archive are already UTF-8 and are packed as read; any other text is
    // decoded and re-encoded as UTF-8.
    if (archive.IsUtf8() && bytes.IsAscii())
        AppendText(out, bytes.View());
    else
        AppendText(out, CNdbUtf8Key(bytes.Decode(archive)).View());
}

void AppendIntRead(CPSArchive& archive, CNdbPackedFields::Bytes& out)
{
    qint32 number = 0;
    ArchiveReadInt(archive, number);
    // A negative int is packed as its unsigned 32-bit pattern, so -1 takes five bytes; readers
    // cast it back to qint32.
    AppendNumber(out, quint32(number));
}

// Reverses AppendNumber and moves at past the number's last byte; the loop stops only at a byte
// below 0x80, so at must point at a number the packer wrote.
quint32 NumberAt(QByteArrayView packed, qint32& at)
{
    quint32 number = 0;
    for (int shift = 0;; shift += 7)
    {
        const auto byte = quint8(packed[at++]);
        number |= quint32(byte & 0x7F) << shift;
        if (byte < 0x80)
            return number;
    }
}

// The layout of a payload, which is all that skipping it needs.
enum class Shape
{
    Number,
    TwoNumbers,
    Text,
    Color,
};

// Every type not named here, known or not, has one number as payload, matching ReadValue, which
// packs bools, floats, int payloads and unknown types as a single number.
Shape ShapeOf(int type)
{
    switch (type)
    {
    case NdbValueText:
        return Shape::Text;
    case NdbValueTime:
    case NdbValueLength:
        return Shape::TwoNumbers;
    case NdbValueColor:
        return Shape::Color;
    default:
        return Shape::Number;
    }
}

// Where the text at ends; its bytes begin at textAt.
qint32 SkipText(QByteArrayView packed, qint32 at, qint32& textAt, qint32& size)
{
    size = qint32(NumberAt(packed, at));
    textAt = at;
    return at + size;
}
} // namespace

bool CNdbPackedFields::ReadRecord(CPSArchive& archive, Bytes& out)
{
    // Each field takes at least its id and its type code.
    const int count = ArchiveDetail::ReadCount(archive, 8);
    // The count comes first so that Count finds it at offset 0.
    AppendNumber(out, quint32(count));
    bool ascending = true;
    qint32 previous = 0;
    for (int i = 0; i < count; ++i)
    {
        qint32 id = 0;
        ArchiveReadInt(archive, id);
        // The ids are packed in file order whether they ascend or not; only the result reports it.
        ascending = ascending && (i == 0 || id > previous);
        previous = id;
        AppendNumber(out, quint32(id));
        ReadValue(archive, out);
    }
    return ascending;
}

void CNdbPackedFields::ReadValue(CPSArchive& archive, Bytes& out)
{
    qint32 type = 0;
    ArchiveReadInt(archive, type);
    AppendNumber(out, quint32(type));
    switch (type)
    {
    case NdbValueBool:
    {
        qint32 flag = 0;
        ArchiveReadInt(archive, flag);
        // Any nonzero flag packs as 1.
        AppendNumber(out, flag != 0 ? 1 : 0);
        break;
    }
    case NdbValueText:
        AppendTextRead(archive, out);
        break;
    case NdbValueTime:
    {
        ArchiveTimeFields fields;
        // A time the archive does not hold packs as a default StoredTime, so a time always has its
        // two numbers.
        const bool stored = ArchiveReadTimeFields(archive, fields);
        const auto time =
            stored ? CNdbFieldValue::StoredTime::FromFields(fields) : CNdbFieldValue::StoredTime();
        AppendNumber(out, quint32(time.year));
        AppendNumber(out, time.parts);
        break;
    }
    case NdbValueLength:
        AppendIntRead(archive, out);
        AppendIntRead(archive, out);
        break;
    case NdbValueColor:
        AppendIntRead(archive, out);
        AppendIntRead(archive, out);
        AppendTextRead(archive, out);
        break;
    default:
        // An unknown type reads no payload but still packs a 0, so each value of shape Number has
        // exactly one number.
        if (type == NdbValueFloat || CNdbFieldValue::HasIntPayload(type))
            AppendIntRead(archive, out);
        else
            AppendNumber(out, 0);
        break;
    }
}

qint32 CNdbPackedFields::Count(QByteArrayView packed, qint32& firstField)
{
    firstField = 0;
    // An empty run has no count byte and counts as no fields.
    return packed.isEmpty() ? 0 : qint32(NumberAt(packed, firstField));
}

int CNdbPackedFields::FieldId(QByteArrayView packed, qint32 at, qint32& valueAt)
{
    valueAt = at;
    return int(NumberAt(packed, valueAt));
}

qint32 CNdbPackedFields::Value(const CNdbText& packed, qint32 at, CNdbFieldValue& value)
{
    const QByteArrayView bytes = packed.Utf8();
    const int type = int(NumberAt(bytes, at));
    switch (ShapeOf(type))
    {
    case Shape::Number:
        value = CNdbFieldValue(type, qint32(NumberAt(bytes, at)));
        return at;
    case Shape::TwoNumbers:
    {
        const auto first = qint32(NumberAt(bytes, at));
        const quint32 second = NumberAt(bytes, at);
        if (type == NdbValueLength)
        {
            value = CNdbFieldValue(type, first);
            // A length's second number is its unit; for a time the two numbers are the year and
            // the packed month to second.
            value.m_owned.unit = qint32(second);
        }
        else
        {
            value = CNdbFieldValue(type, 0);
            value.m_owned.time.stored = CNdbFieldValue::StoredTime{first, second};
        }
        return at;
    }
    case Shape::Text:
    {
        qint32 textAt = 0;
        qint32 size = 0;
        at = SkipText(bytes, at, textAt, size);
        value = CNdbFieldValue(packed.Slice(textAt, size));
        return at;
    }
    case Shape::Color:
    {
        const auto kind = qint32(NumberAt(bytes, at));
        const quint32 rgba = NumberAt(bytes, at);
        qint32 keyAt = 0;
        qint32 size = 0;
        at = SkipText(bytes, at, keyAt, size);
        // The colour's key is decoded into its own QString, unlike a text value, which shares the
        // packed bytes.
        const CNdbColor color(kind, CNdbRgba::FromPacked(rgba), QString::fromUtf8(bytes.sliced(keyAt, size)));
        value = CNdbFieldValue(color);
        return at;
    }
    }
    return at;
}

qint32 CNdbPackedFields::SkipValue(QByteArrayView packed, qint32 at)
{
    qint32 textAt = 0;
    qint32 size = 0;
    // Skipping needs only the shape: the numbers and the text are passed over without being turned
    // into a value.
    switch (ShapeOf(int(NumberAt(packed, at))))
    {
    case Shape::Number:
        NumberAt(packed, at);
        return at;
    case Shape::TwoNumbers:
        NumberAt(packed, at);
        NumberAt(packed, at);
        return at;
    case Shape::Text:
        return SkipText(packed, at, textAt, size);
    case Shape::Color:
        NumberAt(packed, at);
        NumberAt(packed, at);
        return SkipText(packed, at, textAt, size);
    }
    return at;
}

// A save writes millions of texts and numbers: those go out without a value made for each.
qint32 CNdbPackedFields::WriteValue(CPSArchive& archive, const CNdbText& packed, qint32 at)
{
    const QByteArrayView bytes = packed.Utf8();
    qint32 payloadAt = at;
    const int type = int(NumberAt(bytes, payloadAt));
    const Shape shape = ShapeOf(type);
    // An unknown type is also of shape Number, but it falls through to the full value path below.
    if (shape == Shape::Number &&
        (type == NdbValueBool || type == NdbValueFloat || CNdbFieldValue::HasIntPayload(type)))
    {
        ArchiveWriteInt(archive, type);
        ArchiveWriteInt(archive, qint32(NumberAt(bytes, payloadAt)));
        return payloadAt;
    }
    // Only a UTF-8 archive can take the packed UTF-8 bytes as they are; other archives write
    // through a value.
    if (shape == Shape::Text && archive.IsUtf8())
    {
        qint32 textAt = 0;
        qint32 size = 0;
        const qint32 next = SkipText(bytes, payloadAt, textAt, size);
        ArchiveWriteInt(archive, type);
        ArchiveWriteInt(archive, size);
        archive.WriteBytes(bytes.data() + textAt, size);
        return next;
    }
    CNdbFieldValue value;
    // Value is given at, not payloadAt, because it reads the type code again itself.
    const qint32 next = Value(packed, at, value);
    value.Write(archive);
    return next;
}
} // namespace ndb
