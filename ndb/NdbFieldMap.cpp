#include "ndb/NdbFieldMap.h"

#include "ndb/NdbArena.h"

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>

namespace ndb
{
namespace
{
template <class Field> Field* LowerBound(Field* begin, Field* end, int id)
{
    return std::lower_bound(begin, end, id,
                            [](const auto& field, int wanted) { return field.first < wanted; });
}
} // namespace

CNdbFieldMap::Store* CNdbFieldMap::Allocate(qint32 capacity)
{
    void* memory = NdbAllocate(sizeof(Store) + size_t(capacity) * sizeof(value_type));
    return new (memory) Store{0, capacity};
}

void CNdbFieldMap::Free(Store* store) noexcept
{
    if (!store)
        return;
    std::destroy_n(store->Fields(), store->size);
    NdbFree(store);
}

CNdbFieldMap::CNdbFieldMap(const CNdbFieldMap& other)
{
    if (other.empty())
        return;
    m_store = Allocate(qint32(other.size()));
    std::uninitialized_copy(other.begin(), other.end(), m_store->Fields());
    m_store->size = qint32(other.size());
}

CNdbFieldMap& CNdbFieldMap::operator=(const CNdbFieldMap& other)
{
    if (this != &other)
        *this = CNdbFieldMap(other);
    return *this;
}

CNdbFieldMap& CNdbFieldMap::operator=(CNdbFieldMap&& other) noexcept
{
    if (this != &other)
    {
        Free(m_store);
        m_store = std::exchange(other.m_store, nullptr);
    }
    return *this;
}

CNdbFieldMap::iterator CNdbFieldMap::find(int id)
{
    const iterator found = LowerBound(begin(), end(), id);
    return found != end() && found->first == id ? found : end();
}

CNdbFieldMap::const_iterator CNdbFieldMap::find(int id) const
{
    const const_iterator found = LowerBound(begin(), end(), id);
    return found != end() && found->first == id ? found : end();
}

const CNdbFieldValue& CNdbFieldMap::at(int id) const
{
    const auto found = find(id);
    if (found == end())
        throw std::out_of_range("no field with this id");
    return found->second;
}

CNdbFieldValue& CNdbFieldMap::Append(int id)
{
    value_type* field = new (m_store->Fields() + m_store->size)
        value_type(std::piecewise_construct, std::tuple(id), std::tuple<>());
    ++m_store->size;
    return field->second;
}

CNdbFieldValue& CNdbFieldMap::FindOrInsert(int id)
{
    qint32 at = qint32(LowerBound(begin(), end(), id) - begin());
    if (at < qint32(size()) && begin()[at].first == id)
        return begin()[at].second;
    if (!m_store || m_store->size == m_store->capacity)
        Regrow(std::max<qint32>(4, qint32(size()) * 2));
    if (at == m_store->size)
        return Append(id);
    // Opens a gap at the insertion point: the last field moves into the free room, the others
    // shift up by one, and the gap takes the new field.
    value_type* fields = m_store->Fields();
    const qint32 last = m_store->size - 1;
    new (fields + last + 1) value_type(std::move(fields[last]));
    std::move_backward(fields + at, fields + last, fields + last + 1);
    ++m_store->size;
    fields[at].first = id;
    fields[at].second = CNdbFieldValue();
    return fields[at].second;
}

void CNdbFieldMap::Regrow(qint32 capacity)
{
    Store* grown = Allocate(capacity);
    if (m_store)
    {
        std::uninitialized_move_n(m_store->Fields(), m_store->size, grown->Fields());
        grown->size = m_store->size;
        Free(m_store);
    }
    m_store = grown;
}

CNdbFieldMap::iterator CNdbFieldMap::erase(const_iterator position)
{
    const iterator at = begin() + (position - begin());
    std::move(at + 1, end(), at);
    std::destroy_at(end() - 1);
    --m_store->size;
    return at;
}

size_t CNdbFieldMap::erase(int id)
{
    const auto found = find(id);
    if (found == end())
        return 0;
    erase(found);
    return 1;
}

void CNdbFieldMap::clear()
{
    if (!m_store)
        return;
    std::destroy_n(m_store->Fields(), m_store->size);
    m_store->size = 0;
}

void CNdbFieldMap::reserve(size_t count)
{
    if (count > size_t(m_store ? m_store->capacity : 0))
        Regrow(qint32(count));
}
} // namespace ndb
