/*
 * Keeps a record's fields in one of two forms: a packed byte run that is decoded on demand through
 * CNdbPackedFields, or a sorted array of id/value pairs in a Store block that begins with its size
 * and capacity. Every read goes to whichever form IsPacked reports. An iterator position is a byte
 * offset in the packed form and an array index in the other. Every change first calls Unpack,
 * which moves the packed fields into the array and empties m_packed, so from then on only the
 * array is used.
 */
#include "ndb/NdbFieldMap.h"

#include "ndb/NdbArena.h"
#include "ndb/NdbPackedFields.h"

#include "base/ArchiveValues.h"

#include <algorithm>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>

namespace ndb
{
namespace
{
// Binary search for the first field whose id is not below id, so the fields must be sorted
// ascending. It is a template so that const and mutable field pointers can share it.
template <class Field> Field* LowerBound(Field* begin, Field* end, int id)
{
    return std::lower_bound(begin, end, id,
                            [](const auto& field, int wanted) { return field.first < wanted; });
}
} // namespace

CNdbFieldMap::Store* CNdbFieldMap::Allocate(qint32 capacity)
{
    // One block holds the header and then raw room for capacity fields. Store is aligned as
    // value_type, so the fields that follow the header start aligned.
    void* memory = NdbAllocate(sizeof(Store) + size_t(capacity) * sizeof(value_type));
    return new (memory) Store{0, capacity};
}

void CNdbFieldMap::Free(Store* store) noexcept
{
    if (!store)
        return;
    // Only the first size slots hold constructed fields; the rest is raw memory.
    std::destroy_n(store->Fields(), store->size);
    NdbFree(store);
}

CNdbFieldMap::CNdbFieldMap(const CNdbFieldMap& other) : m_packed(other.m_packed)
{
    // An empty source leaves m_store null, so the copy holds the packed form or nothing.
    if (!other.m_store || other.m_store->size == 0)
        return;
    m_store = Allocate(other.m_store->size);
    std::uninitialized_copy_n(other.Fields(), other.m_store->size, m_store->Fields());
    m_store->size = other.m_store->size;
}

CNdbFieldMap& CNdbFieldMap::operator=(const CNdbFieldMap& other)
{
    // The copy is built first and then moved in, so a failed allocation leaves this map unchanged.
    if (this != &other)
        *this = CNdbFieldMap(other);
    return *this;
}

CNdbFieldMap& CNdbFieldMap::operator=(CNdbFieldMap&& other) noexcept
{
    if (this != &other)
    {
        // The old array is released before taking the other's; the other is left with a null
        // store.
        Free(m_store);
        m_store = std::exchange(other.m_store, nullptr);
        m_packed = std::move(other.m_packed);
    }
    return *this;
}

CNdbFieldMap::const_iterator CNdbFieldMap::begin() const
{
    if (!IsPacked())
        return {this, 0};
    qint32 first = 0;
    // Count reads the field count and advances first past it, to the offset of the first field.
    CNdbPackedFields::Count(m_packed.Utf8(), first);
    return {this, first};
}

CNdbFieldMap::const_iterator CNdbFieldMap::end() const
{
    // Packed iteration ends at the byte length of the run and array iteration at the field count.
    // NextAt must land exactly on that value for loops to stop.
    return {this, IsPacked() ? qint32(m_packed.Utf8().size()) : qint32(size())};
}

size_t CNdbFieldMap::size() const
{
    if (m_store)
        return size_t(m_store->size);
    qint32 first = 0;
    return size_t(CNdbPackedFields::Count(m_packed.Utf8(), first));
}

CNdbFieldMap::value_type CNdbFieldMap::FieldAt(qint32 at) const
{
    if (!IsPacked())
        return Fields()[at];
    value_type field;
    qint32 valueAt = 0;
    // FieldId reads the id at offset at and sets valueAt to where the value starts.
    field.first = CNdbPackedFields::FieldId(m_packed.Utf8(), at, valueAt);
    CNdbPackedFields::Value(m_packed, valueAt, field.second);
    return field;
}

qint32 CNdbFieldMap::NextAt(qint32 at) const
{
    if (!IsPacked())
        return at + 1;
    qint32 valueAt = 0;
    CNdbPackedFields::FieldId(m_packed.Utf8(), at, valueAt);
    return CNdbPackedFields::SkipValue(m_packed.Utf8(), valueAt);
}

CNdbFieldMap::const_iterator CNdbFieldMap::find(int id) const
{
    if (!IsPacked())
    {
        const value_type* found = LowerBound(Fields(), Fields() + size(), id);
        const auto at = qint32(found - Fields());
        // at is checked against size before found is read, because lower_bound returns the end for
        // an id above all the others.
        return at < qint32(size()) && found->first == id ? const_iterator(this, at) : end();
    }
    // A record holds a handful of fields: a walk finds one sooner than an index would pay off.
    const QByteArrayView packed = m_packed.Utf8();
    qint32 at = 0;
    // A packed run is always in ascending order, since Read unpacks any run that is not. The walk
    // can therefore stop at the first larger id.
    for (qint32 count = CNdbPackedFields::Count(packed, at); count > 0; --count)
    {
        qint32 valueAt = 0;
        const int fieldId = CNdbPackedFields::FieldId(packed, at, valueAt);
        if (fieldId == id)
            return {this, at};
        if (fieldId > id)
            break;
        at = CNdbPackedFields::SkipValue(packed, valueAt);
    }
    return end();
}

const CNdbFieldValue* CNdbFieldMap::Peek(int id, CNdbFieldValue& decoded) const
{
    const const_iterator found = find(id);
    if (found == end())
        return nullptr;
    if (!IsPacked())
        return &Fields()[found.m_at].second;
    qint32 valueAt = 0;
    CNdbPackedFields::FieldId(m_packed.Utf8(), found.m_at, valueAt);
    // A packed value is decoded into the caller's buffer, so that buffer's lifetime bounds the
    // pointer.
    CNdbPackedFields::Value(m_packed, valueAt, decoded);
    return &decoded;
}

CNdbFieldValue CNdbFieldMap::at(int id) const
{
    const auto found = find(id);
    if (found == end())
        throw std::out_of_range("no field with this id");
    return (*found).second;
}

void CNdbFieldMap::Unpack()
{
    if (!IsPacked())
        return;
    CNdbFieldMap packed;
    // The packed bytes move into a temporary map. This map is left with a null store, so reserve
    // and operator[] below work on the array.
    packed.m_packed = std::exchange(m_packed, {});
    // Fields in ascending order take the append path of operator[]. An id out of order, or a
    // repeated one, goes through FindOrInsert, where the later value replaces the earlier.
    reserve(packed.size());
    // Texts get bytes of their own, so that the packed bytes, a large layout's page among them,
    // go with the last record that still holds them packed.
    for (const auto& [id, value] : packed)
        (*this)[id] =
            value.GetType() == NdbValueText ? CNdbFieldValue(CNdbText::FromUtf8(value.GetUtf8())) : value;
}

void CNdbFieldMap::Read(CPSArchive& archive)
{
    *this = CNdbFieldMap();
    CNdbPackedFields::Bytes bytes;
    const bool ascending = CNdbPackedFields::ReadRecord(archive, bytes);
    m_packed = CNdbText::FromUtf8(QByteArrayView(bytes.constData(), bytes.size()));
    // Fields out of order, or an id twice, are sorted out by the array.
    if (!ascending)
        Unpack();
}

void CNdbFieldMap::Write(CPSArchive& archive) const
{
    // The count comes first, as Read expects.
    ArchiveWriteInt(archive, static_cast<qint32>(size()));
    if (IsPacked())
    {
        const QByteArrayView packed = m_packed.Utf8();
        qint32 at = 0;
        for (qint32 count = CNdbPackedFields::Count(packed, at); count > 0; --count)
        {
            qint32 valueAt = 0;
            ArchiveWriteInt(archive, CNdbPackedFields::FieldId(packed, at, valueAt));
            // WriteValue writes the value at valueAt and returns the offset of the next field.
            at = CNdbPackedFields::WriteValue(archive, m_packed, valueAt);
        }
        return;
    }
    for (const auto& [id, value] : std::span(Fields(), size()))
    {
        ArchiveWriteInt(archive, id);
        value.Write(archive);
    }
}

CNdbFieldValue& CNdbFieldMap::Append(int id)
{
    // The caller guarantees a free slot past size and an id above every id held. The slot is raw
    // memory, so the pair is built in place with the default value, int 0.
    value_type* field = new (m_store->Fields() + m_store->size)
        value_type(std::piecewise_construct, std::tuple(id), std::tuple<>());
    ++m_store->size;
    return field->second;
}

CNdbFieldValue& CNdbFieldMap::FindOrInsert(int id)
{
    Unpack();
    const qint32 count = m_store ? m_store->size : 0;
    qint32 at = qint32(LowerBound(Fields(), Fields() + count, id) - Fields());
    if (at < count && Fields()[at].first == id)
        return Fields()[at].second;
    if (!m_store || m_store->size == m_store->capacity)
        Regrow(std::max<qint32>(4, qint32(size()) * 2));
    if (at == m_store->size)
        return Append(id);
    // Opens a gap at the insertion point: the last field moves into the free room, the others
    // shift up by one, and the gap takes the new field.
    value_type* fields = m_store->Fields();
    const qint32 last = m_store->size - 1;
    // The slot past the end is raw memory, so the last field is constructed there rather than
    // assigned. Example: with ids 1, 3, 5, inserting id 2 gives at 1; 5 moves to slot 3, 3 moves
    // to slot 2, and slot 1 takes 2.
    new (fields + last + 1) value_type(std::move(fields[last]));
    std::move_backward(fields + at, fields + last, fields + last + 1);
    ++m_store->size;
    // The gap still holds a moved-from field, so both of its parts are assigned.
    fields[at].first = id;
    fields[at].second = CNdbFieldValue();
    return fields[at].second;
}

void CNdbFieldMap::Regrow(qint32 capacity)
{
    Store* grown = Allocate(capacity);
    if (m_store)
    {
        // The fields move into the new block; the old block then destroys its moved-from fields
        // and is freed.
        std::uninitialized_move_n(m_store->Fields(), m_store->size, grown->Fields());
        grown->size = m_store->size;
        Free(m_store);
    }
    m_store = grown;
}

CNdbFieldMap::const_iterator CNdbFieldMap::erase(const_iterator position)
{
    const int id = (*position).first;
    erase(id);
    // erase(id) has unpacked the map, so the first id not below the erased one gives the array
    // index of the following field, or of the end.
    const value_type* next = LowerBound(Fields(), Fields() + size(), id);
    return {this, qint32(next - Fields())};
}

size_t CNdbFieldMap::erase(int id)
{
    // An absent id returns 0 without unpacking the map.
    if (find(id) == end())
        return 0;
    Unpack();
    value_type* fields = Fields();
    value_type* const last = fields + m_store->size;
    value_type* const at = LowerBound(fields, last, id);
    // Later fields shift down over the erased one. The last slot is left holding a moved-from
    // field, which is then destroyed.
    std::move(at + 1, last, at);
    std::destroy_at(last - 1);
    --m_store->size;
    return 1;
}

void CNdbFieldMap::clear()
{
    m_packed = {};
    if (!m_store)
        return;
    // The array and its capacity are kept for refilling; only the fields are destroyed.
    std::destroy_n(m_store->Fields(), m_store->size);
    m_store->size = 0;
}

void CNdbFieldMap::reserve(size_t count)
{
    // Unpack runs first because Regrow moves only array fields. A count within the current
    // capacity does nothing.
    Unpack();
    if (count > size_t(m_store ? m_store->capacity : 0))
        Regrow(qint32(count));
}
} // namespace ndb
