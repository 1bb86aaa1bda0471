#pragma once

#include "base/ArchiveValues.h"
#include "ndb/NdbBase.h"
#include "ndb/NdbFieldMap.h"

namespace ndb
{
// A record whose data is a map of numbered, typed fields. F is the field enumeration of the
// record class; it only tells instantiations apart, the ids themselves are plain ints.
//
// Every store goes through the class's type check, IsValidFieldValue, which answers from the id
// and the value's type code alone. Loading bypasses it: a file keeps its fields as written, so a
// field of a type the class would refuse (written by another version) survives a load and a save.
//
// A record class typically looks like this:
//
//     enum FOOFIELDS { FooName = 110, FooCreated = 150 };
//
//     class CNdbFoo : public CNdbFieldBase<FOOFIELDS>
//     {
//         KV_PERSISTENT_CLASS()
//         CNdbFoo() : CNdbFieldBase(NdbKindFoo) {}
//         // CNdbFieldBase::Serialize first, then the class's own members (children, embedded
//         // records), testing archive.GetVersion() for members added in later file versions.
//         void Serialize(CPSArchive& archive) override;
//         bool IsValidFieldValue(int id, const CNdbFieldValue& value) const override;
//     };
//
//     KV_REGISTER_PERSISTENT_CLASS(ndb::CNdbFoo, 1, "CNdbFoo")   // in ndb/NdbClassRegistry.cpp
//
// Getters hand out copies; an absent field reads as false, empty text, 0 or the caller's default.
template <class F> class CNdbFieldBase : public CNdbBase
{
public:
    using FieldMap = CNdbFieldMap;

    // Whether a value of value's type may be stored under id.
    virtual bool IsValidFieldValue(int id, const CNdbFieldValue& value) const = 0;

    // The kind, the field count, then id and value of each field in ascending id order. Reading
    // replaces the whole map, a repeated id keeping its later value, and keeps the record's own
    // kind whatever kind the file names.
    void Serialize(CPSArchive& archive) override;

    // Copies the stored value into out; false, out untouched, when the id is absent.
    bool GetField(int id, CNdbFieldValue& out) const;
    // The text of a text field; empty for an absent field or another type.
    QString GetString(int id) const;
    // The payload as an int whatever the type (int, code and enumeration alike).
    qint32 GetInt(int id, qint32 defaultValue = 0) const;
    // The low byte of the payload.
    bool GetBool(int id, bool defaultValue) const;

    // Stores the value when the type check accepts it; otherwise false and nothing changes.
    bool SetField(int id, CNdbFieldValue value);
    void RemoveField(int id);
    // The stored value, inserted as int 0 when absent; valid until a field is added or removed.
    // Bypasses the type check, for stores that need none. A loaded record unpacks its fields
    // first (see CNdbFieldMap), so a load reads through CNdbFieldMap::Read instead.
    CNdbFieldValue& FieldRef(int id) { return m_fields[id]; }
    // Room for that many fields, for a caller that is about to store them one by one.
    void ReserveFields(int count) { m_fields.reserve(static_cast<size_t>(count)); }

    // Id 110, the name field of several record classes.
    bool TryGetName(CNdbFieldValue& out) const { return GetField(NameField, out); }
    bool SetNameValue(const CNdbFieldValue& value) { return SetField(NameField, value); }

    // Every field, in ascending id order.
    const FieldMap& GetFields() const { return m_fields; }

protected:
    static constexpr int NameField = 110;

    explicit CNdbFieldBase(int kind) : CNdbBase(kind) {}
    CNdbFieldBase(const CNdbFieldBase&) = default;
    CNdbFieldBase& operator=(const CNdbFieldBase& other)
    {
        m_kind = other.m_kind;
        if (this != &other)
            m_fields = other.m_fields;
        return *this;
    }

private:
    FieldMap m_fields;
};

template <class F> void CNdbFieldBase<F>::Serialize(CPSArchive& archive)
{
    const int kind = m_kind;
    CNdbBase::Serialize(archive);
    if (!archive.IsReading())
    {
        m_fields.Write(archive);
        return;
    }
    // Code tells records apart by kind and casts by it: a file does not get to change it.
    m_kind = kind;
    m_fields.Read(archive);
}

template <class F> bool CNdbFieldBase<F>::GetField(int id, CNdbFieldValue& out) const
{
    CNdbFieldValue decoded;
    const CNdbFieldValue* value = m_fields.Peek(id, decoded);
    if (value)
        out = *value;
    return value != nullptr;
}

template <class F> QString CNdbFieldBase<F>::GetString(int id) const
{
    CNdbFieldValue decoded;
    const CNdbFieldValue* value = m_fields.Peek(id, decoded);
    return value ? value->GetString() : QString();
}

template <class F> qint32 CNdbFieldBase<F>::GetInt(int id, qint32 defaultValue) const
{
    CNdbFieldValue decoded;
    const CNdbFieldValue* value = m_fields.Peek(id, decoded);
    return value ? value->GetInt() : defaultValue;
}

template <class F> bool CNdbFieldBase<F>::GetBool(int id, bool defaultValue) const
{
    CNdbFieldValue decoded;
    const CNdbFieldValue* value = m_fields.Peek(id, decoded);
    return value ? value->GetBool() : defaultValue;
}

template <class F> bool CNdbFieldBase<F>::SetField(int id, CNdbFieldValue value)
{
    if (!IsValidFieldValue(id, value))
        return false;
    m_fields.insert_or_assign(id, std::move(value));
    return true;
}

template <class F> void CNdbFieldBase<F>::RemoveField(int id)
{
    m_fields.erase(id);
}
} // namespace ndb
