#pragma once

#include "ndb/NdbFieldValue.h"
#include "ndb/NdbText.h"

#include <cstddef>
#include <iterator>
#include <tuple>
#include <utility>

class CPSArchive;

namespace ndb
{
// The fields of a record: values by id in ascending id order. The interface is the part of
// std::map that the records and their readers use, but fields are handed out as copies.
//
// A loaded record keeps its fields packed in one run of bytes (see CNdbPackedFields), so that a
// list of a million recipients costs about what its file does; a text read from there shares
// those bytes. A record that is changed unpacks them into one sorted array of values first; its
// count and room lie in front of the fields, in the same piece of memory (from the arena of a
// load, see CNdbArena). A reference that operator[] gives stays valid only until a field is
// added or removed.
class CNdbFieldMap
{
public:
    using value_type = std::pair<int, CNdbFieldValue>;

    // Walks the fields in id order and hands each out by value.
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CNdbFieldMap::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        // What -> points into: the field, alive until the end of the expression.
        struct Arrow
        {
            value_type field;
            const value_type* operator->() const { return &field; }
        };

        const_iterator() = default;
        value_type operator*() const { return m_map->FieldAt(m_at); }
        Arrow operator->() const { return {**this}; }
        const_iterator& operator++()
        {
            m_at = m_map->NextAt(m_at);
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }

    private:
        friend class CNdbFieldMap;
        const_iterator(const CNdbFieldMap* map, qint32 at) : m_map(map), m_at(at) {}

        const CNdbFieldMap* m_map{nullptr};
        // The index of the field, or where it begins in the packed bytes.
        qint32 m_at{0};
    };
    using iterator = const_iterator;

    CNdbFieldMap() = default;
    CNdbFieldMap(const CNdbFieldMap& other);
    CNdbFieldMap(CNdbFieldMap&& other) noexcept
        : m_store(std::exchange(other.m_store, nullptr)), m_packed(std::move(other.m_packed))
    {
    }
    CNdbFieldMap& operator=(const CNdbFieldMap& other);
    CNdbFieldMap& operator=(CNdbFieldMap&& other) noexcept;
    ~CNdbFieldMap() { Free(m_store); }

    const_iterator begin() const;
    const_iterator end() const;
    size_t size() const;
    bool empty() const { return size() == 0; }

    const_iterator find(int id) const;
    // The value of the id without a copy where the array holds it, else decoded into decoded;
    // null for an absent id. Valid until the map changes.
    const CNdbFieldValue* Peek(int id, CNdbFieldValue& decoded) const;
    // Throws std::out_of_range for an absent id.
    CNdbFieldValue at(int id) const;
    // Inserts the default value (int 0) for an absent id. Ids that arrive in ascending order are
    // appended without a search.
    CNdbFieldValue& operator[](int id)
    {
        if (m_store && m_store->size < m_store->capacity &&
            (m_store->size == 0 || Fields()[m_store->size - 1].first < id))
            return Append(id);
        return FindOrInsert(id);
    }
    void insert_or_assign(int id, CNdbFieldValue value) { (*this)[id] = std::move(value); }
    size_t erase(int id);
    // The field after the erased one.
    const_iterator erase(const_iterator position);
    void clear();
    void reserve(size_t count);

    // The count, then id and value of each field in ascending id order. Reading replaces the
    // whole map, a repeated id keeping its later value.
    void Read(CPSArchive& archive);
    void Write(CPSArchive& archive) const;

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
    value_type* Fields() const { return m_store ? m_store->Fields() : nullptr; }
    bool IsPacked() const { return !m_store && !m_packed.Utf8().isEmpty(); }
    // Moves packed fields into the array, which every change works on.
    void Unpack();
    value_type FieldAt(qint32 at) const;
    qint32 NextAt(qint32 at) const;
    CNdbFieldValue& Append(int id);
    CNdbFieldValue& FindOrInsert(int id);
    // Moves the fields into an array with room for capacity of them.
    void Regrow(qint32 capacity);

    Store* m_store{nullptr};
    // The fields as a load packed them, while m_store is null.
    CNdbText m_packed;
};
} // namespace ndb
