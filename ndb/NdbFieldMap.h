#pragma once

#include "ndb/NdbFieldValue.h"

#include <tuple>
#include <utility>

namespace ndb
{
// The fields of a record: values by id in ascending id order, kept in one sorted array. Records
// hold a handful of fields each, and a large recipient list millions of them, so a node per
// field (as in std::map) would cost more than the values themselves, and the map itself is one
// pointer: its count and room lie in front of the fields, in the same piece of memory (from the
// arena of a load, see CNdbArena). The interface is the part of std::map that the records and
// their readers use; a reference into the map stays valid only until a field is added or removed.
class CNdbFieldMap
{
public:
    using value_type = std::pair<int, CNdbFieldValue>;
    using iterator = value_type*;
    using const_iterator = const value_type*;

    CNdbFieldMap() = default;
    CNdbFieldMap(const CNdbFieldMap& other);
    CNdbFieldMap(CNdbFieldMap&& other) noexcept : m_store(std::exchange(other.m_store, nullptr)) {}
    CNdbFieldMap& operator=(const CNdbFieldMap& other);
    CNdbFieldMap& operator=(CNdbFieldMap&& other) noexcept;
    ~CNdbFieldMap() { Free(m_store); }

    iterator begin() { return m_store ? m_store->Fields() : nullptr; }
    iterator end() { return begin() + size(); }
    const_iterator begin() const { return m_store ? m_store->Fields() : nullptr; }
    const_iterator end() const { return begin() + size(); }
    size_t size() const { return m_store ? size_t(m_store->size) : 0; }
    bool empty() const { return size() == 0; }

    iterator find(int id);
    const_iterator find(int id) const;
    // Throws std::out_of_range for an absent id.
    const CNdbFieldValue& at(int id) const;
    // Inserts the default value (int 0) for an absent id. Ids that arrive in ascending order, as
    // a file lists them, are appended without a search.
    CNdbFieldValue& operator[](int id)
    {
        if (m_store && m_store->size < m_store->capacity && (m_store->size == 0 || end()[-1].first < id))
            return Append(id);
        return FindOrInsert(id);
    }
    void insert_or_assign(int id, CNdbFieldValue value) { (*this)[id] = std::move(value); }
    size_t erase(int id);
    iterator erase(const_iterator position);
    void clear();
    void reserve(size_t count);

private:
    // The count and room of the array, then the fields.
    struct alignas(value_type) Store
    {
        qint32 size;
        qint32 capacity;

        value_type* Fields() { return reinterpret_cast<value_type*>(this + 1); }
    };

    static Store* Allocate(qint32 capacity);
    static void Free(Store* store) noexcept;
    CNdbFieldValue& Append(int id);
    CNdbFieldValue& FindOrInsert(int id);
    // Moves the fields into an array with room for capacity of them.
    void Regrow(qint32 capacity);

    Store* m_store{nullptr};
};
} // namespace ndb
