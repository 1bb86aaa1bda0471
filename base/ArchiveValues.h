#pragma once

#include "base/LocalTime.h"
#include "base/PSArchive.h"
#include "base/PSArchiveException.h"
#include "base/PSBase.h"
#include "base/PSFactoryBase.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

// The value operations of an archive. Each returns the archive so that calls chain. Reading
// operations throw CPSArchiveException when the data ends early or is not sound; writers never
// throw and leave failures to CPSArchive::Flush.

constexpr qint32 ArchiveMagic = 0x5A515053; // "ZQPS" as a little-endian int32

CPSArchive& ArchiveWriteChar(CPSArchive& archive, char value);
CPSArchive& ArchiveReadChar(CPSArchive& archive, char& value);
CPSArchive& ArchiveWriteBool(CPSArchive& archive, bool value);
CPSArchive& ArchiveReadBool(CPSArchive& archive, bool& value);
CPSArchive& ArchiveWriteInt(CPSArchive& archive, qint32 value);
// Inline: a large document is mostly ints.
inline CPSArchive& ArchiveReadInt(CPSArchive& archive, qint32& value)
{
    if (!archive.ReadInt32(value))
        archive.Fail("the data ends inside a value");
    return archive;
}
// A float is its IEEE 754 single-precision bit pattern, stored as an int32.
CPSArchive& ArchiveWriteFloat(CPSArchive& archive, float value);
CPSArchive& ArchiveReadFloat(CPSArchive& archive, float& value);
CPSArchive& ArchiveWritePair(CPSArchive& archive, const QPoint& point);
CPSArchive& ArchiveReadPair(CPSArchive& archive, QPoint& point);
CPSArchive& ArchiveWritePair(CPSArchive& archive, const QSize& size);
CPSArchive& ArchiveReadPair(CPSArchive& archive, QSize& size);
// Left, top, right, bottom, with right and bottom exclusive as on disk: a QRect at (1, 2) of
// size 3 x 4 is stored as 1, 2, 4, 6.
CPSArchive& ArchiveWriteRect(CPSArchive& archive, const QRect& rect);
CPSArchive& ArchiveReadRect(CPSArchive& archive, QRect& rect);
// Narrow strings (class names): the bytes as they are.
CPSArchive& ArchiveWriteStdString(CPSArchive& archive, const std::string& text);
CPSArchive& ArchiveReadStdString(CPSArchive& archive, std::string& text);
// Texts in UTF-8 or Windows-1252 by the archive's flag; reading cuts at the first NUL.
CPSArchive& ArchiveWriteString(CPSArchive& archive, const QString& text);
CPSArchive& ArchiveReadString(CPSArchive& archive, QString& text);
// The bytes of one stored text in the archive's encoding, cut at the first NUL, for readers that
// keep texts in another form than QString. They stay valid while this object lives and the
// archive is not read further; a short text is not copied when it lies whole in the buffer.
class CArchiveTextBytes
{
public:
    // Texts of at most this many bytes (read) or characters (written) are converted on the stack.
    static constexpr int ShortText = 256;

    explicit CArchiveTextBytes(CPSArchive& archive);
    CArchiveTextBytes(const CArchiveTextBytes&) = delete;
    CArchiveTextBytes& operator=(const CArchiveTextBytes&) = delete;

    QByteArrayView View() const { return {m_bytes, m_size}; }
    // True when no stored byte lies beyond ASCII: the text then reads the same in UTF-8 and in
    // the code page.
    bool IsAscii() const { return m_ascii; }
    // The text as the archive's flag says to decode it.
    QString Decode(const CPSArchive& archive) const;

private:
    char m_short[ShortText];
    QByteArray m_long;
    const char* m_bytes{nullptr};
    qsizetype m_size{0};
    bool m_ascii{true};
};
// Six int32 of the local time: year, month, day, hour, minute, second. The null time is written
// as 0, 0, 0, -1, -1, -1. Reading checks the ranges of the fields and fails for any outside them.
CPSArchive& ArchiveWriteTime(CPSArchive& archive, const CLocalTime& time);
CPSArchive& ArchiveReadTime(CPSArchive& archive, CLocalTime& time);
// The same through CLocalTime::FromDateTime and CLocalTime::ToDateTime: a null or invalid time
// reads back as a null QDateTime, a local time in a daylight-saving gap moved forward by the gap.
CPSArchive& ArchiveWriteTime(CPSArchive& archive, const QDateTime& time);
CPSArchive& ArchiveReadTime(CPSArchive& archive, QDateTime& time);
// The six fields of a stored time, checked as ArchiveReadTime checks them: true for a time,
// false for the null time; fails the read for fields out of range.
using ArchiveTimeFields = qint32[6];
bool ArchiveReadTimeFields(CPSArchive& archive, ArchiveTimeFields& fields);
// The fields of a time that is not null, as they are.
void ArchiveWriteTimeFields(CPSArchive& archive, const ArchiveTimeFields& fields);

// A block of raw bytes (an embedded file): int32 length, then the bytes.
CPSArchive& ArchiveWriteBytes(CPSArchive& archive, const QByteArray& bytes);
// Replaces bytes. A length that is negative or larger than the data left fails the load before
// anything is allocated for it.
CPSArchive& ArchiveReadBytes(CPSArchive& archive, QByteArray& bytes);
// A map of texts: int32 count, then key and value text per entry in ascending key order.
CPSArchive& ArchiveWriteTextMap(CPSArchive& archive, const std::map<QString, QString>& texts);
// Inserts into texts; a key already present keeps its first value.
CPSArchive& ArchiveReadTextMap(CPSArchive& archive, std::map<QString, QString>& texts);

// The file header: magic, UTF-8 flag byte, type tag, format major and minor, creator name,
// creator major and minor. Both set the archive's UTF-8 flag; neither judges tag or versions.
bool ArchiveWriteHeader(CPSArchive& archive, bool utf8, const QString& typeTag, int major, int minor,
                        const QString& creator, int creatorMajor, int creatorMinor);
bool ArchiveReadHeader(CPSArchive& archive, bool& utf8, QString& typeTag, int& major, int& minor,
                       QString& creator, int& creatorMajor, int& creatorMinor);

// Runs the root object's Serialize in the archive's direction and turns every failure into
// false. A loader that gets false deletes the root it read into and uses nothing of it:
//
//     CPSStreamFile stream;
//     if (!stream.Open(path, true, false))
//         return false;
//     CPSArchive archive(stream);
//     if (!ArchiveReadHeader(archive, utf8, tag, major, minor, creator, creatorMajor, creatorMinor)
//         || tag != "KVN" || /* newer than we know */ ...)
//         return false;
//     archive.SetVersion(CPSArchive::MakeVersion(major, minor));
//     auto letter = std::make_unique<CNdbNewsletter>();
//     if (!ArchiveSerializeRoot(archive, *letter))
//         return false;                                   // letter and all it read are deleted
//
// A save is the mirror image, ending with CPSArchive::Flush, whose result decides success.
bool ArchiveSerializeRoot(CPSArchive& archive, CPSBase& root);

// Object pointers.
//
// Writing stores an object once: later pointers to it are its index, and a class's key and name
// appear only with its first object.
//
// Reading keeps the graph deletable whatever the file says. An object the archive creates is
// handed to exactly one owning slot:
// - ArchiveReadObject, ArchiveReadObjectVector and ArchiveReadObjectMap fill owning slots: the
//   pointer read must be null or a new object. A back reference there (an object owned twice,
//   or owning its own ancestor) fails the load.
// - ArchiveReadObjectReference fills a slot that does not own: the pointer read must be null or
//   an object already read. Write the owning pointer before any reference to it.
// Every slot checks the class of what it gets: an object of another class fails the load before
// its Serialize runs. When a load fails, an object whose Serialize was running is deleted; what
// had been handed to owning slots belongs to those owners, which the loader discards.
CPSArchive& ArchiveWriteObject(CPSArchive& archive, CPSBase* object);

template <class T> CPSArchive& ArchiveWriteObjectVector(CPSArchive& archive, const std::vector<T*>& objects);
template <class T>
CPSArchive& ArchiveWriteObjectVector(CPSArchive& archive, const std::vector<std::unique_ptr<T>>& objects);
// Entries in ascending key order (std::map orders QString by UTF-16 code unit, case-sensitive).
// A map of owned objects may have keys of another type that holds a text: the overloads of
// ArchiveWriteMapKey and ArchiveReadMapKey for that type (found next to it) store it as a text.
template <class T>
CPSArchive& ArchiveWriteObjectMap(CPSArchive& archive, const std::map<QString, T*>& objects);
template <class Key, class T, class Order>
CPSArchive& ArchiveWriteObjectMap(CPSArchive& archive,
                                  const std::map<Key, std::unique_ptr<T>, Order>& objects);
inline void ArchiveWriteMapKey(CPSArchive& archive, const QString& key)
{
    ArchiveWriteString(archive, key);
}
inline void ArchiveReadMapKey(CPSArchive& archive, QString& key)
{
    ArchiveReadString(archive, key);
}

// The previous value of the slot is overwritten, not deleted (unique_ptr slots delete it).
template <class T> CPSArchive& ArchiveReadObject(CPSArchive& archive, T*& object);
template <class T> CPSArchive& ArchiveReadObject(CPSArchive& archive, std::unique_ptr<T>& object);
template <class T> CPSArchive& ArchiveReadObjectReference(CPSArchive& archive, T*& object);
// Count, then the objects. The vector ends with exactly that many entries (nulls included);
// entries it held before are overwritten, so owners empty it first.
template <class T> CPSArchive& ArchiveReadObjectVector(CPSArchive& archive, std::vector<T*>& objects);
template <class T>
CPSArchive& ArchiveReadObjectVector(CPSArchive& archive, std::vector<std::unique_ptr<T>>& objects);
// Count, then key text and object per entry, inserted into the map. A key already present keeps
// its entry; the object read for it is deleted.
template <class T> CPSArchive& ArchiveReadObjectMap(CPSArchive& archive, std::map<QString, T*>& objects);
template <class Key, class T, class Order>
CPSArchive& ArchiveReadObjectMap(CPSArchive& archive, std::map<Key, std::unique_ptr<T>, Order>& objects);

// ---------------------------------------------------------------------------------------------

namespace ArchiveDetail
{
using ClassTest = bool (*)(const CPSBase*);

// Objects are mostly of the very class asked for, which the type alone tells.
template <class T> bool IsOfClass(const CPSBase* object)
{
    return typeid(*object) == typeid(T) || dynamic_cast<const T*>(object) != nullptr;
}

// An element count, refused when negative or when the data left could not hold that many
// elements of at least minimumBytes each.
int ReadCount(CPSArchive& archive, int minimumBytes);
// The same for a count already read.
int CheckCount(CPSArchive& archive, qint32 count, int minimumBytes);
// Room for count elements, taken up front only when the stream knows its size, so that the
// count was measured against the data left (see ReadCount); otherwise at most ReserveLimit.
size_t ReservableCount(CPSArchive& archive, int count);
// The registry entry of the class of the owned object that follows, its class-table entry added
// when the file names the class the first time; null for a null pointer. Fails for a back
// reference and for a class that no registry entry has.
const CPSFactoryBase* ReadOwnedObjectClass(CPSArchive& archive);
// Enters the object into the object table and reads it. A failure takes it, and everything read
// inside it, out of the table again.
void ReadRegistered(CPSArchive& archive, CPSBase& object);
std::unique_ptr<CPSBase> ReadOwnedObject(CPSArchive& archive, ClassTest test);
CPSBase* ReadObjectReference(CPSArchive& archive, ClassTest test);

// Reads owned objects of exactly class T into places that the caller's container gives, where
// each would otherwise be a heap object of its own made by the class's factory: a large
// document has millions of small records. The class a file names is checked once per
// class-table entry, not per object.
template <class T> class CInPlaceObjectReader
{
public:
    // Null for a null pointer; otherwise the object that place() made, read. After a failure the
    // object stays in its place for its owner to discard.
    template <class Place> T* Read(CPSArchive& archive, Place place)
    {
        const CPSFactoryBase* factory = ReadOwnedObjectClass(archive);
        if (!factory)
            return nullptr;
        if (factory != m_accepted)
            Accept(archive, *factory);
        T& object = place();
        ReadRegistered(archive, object);
        return &object;
    }

private:
    void Accept(CPSArchive& archive, const CPSFactoryBase& factory)
    {
        const std::unique_ptr<CPSBase> probe(factory.Create());
        if (typeid(*probe) != typeid(T))
            archive.Fail("an object of an unexpected class");
        m_accepted = &factory;
    }

    const CPSFactoryBase* m_accepted{nullptr};
};

template <class T> std::unique_ptr<T> ReadOwned(CPSArchive& archive)
{
    // The class test has passed, so the object is a T.
    std::unique_ptr<CPSBase> object = ReadOwnedObject(archive, &IsOfClass<T>);
    return std::unique_ptr<T>(static_cast<T*>(object.release()));
}

// Reading grows the result as objects arrive instead of sizing it by the count up front, so a
// crafted count costs no more memory than the objects actually present.
constexpr int ReserveLimit = 1024;

template <class T> std::vector<std::unique_ptr<T>> ReadOwnedVector(CPSArchive& archive)
{
    const int count = ReadCount(archive, 4);
    std::vector<std::unique_ptr<T>> read;
    read.reserve(static_cast<size_t>(std::min(count, ReserveLimit)));
    for (int i = 0; i < count; ++i)
        read.push_back(ReadOwned<T>(archive));
    return read;
}

template <class T, class Key, class Store> void ReadOwnedMap(CPSArchive& archive, Store store)
{
    const int count = ReadCount(archive, 8);
    for (int i = 0; i < count; ++i)
    {
        Key key;
        ArchiveReadMapKey(archive, key);
        const int firstNewIndex = archive.GetObjectCount() + 1;
        std::unique_ptr<T> object = ReadOwned<T>(archive);
        if (!store(std::move(key), object) && object)
        {
            object.reset();
            archive.ForgetObjectsFrom(firstNewIndex);
        }
    }
}
} // namespace ArchiveDetail

template <class T> CPSArchive& ArchiveWriteObjectVector(CPSArchive& archive, const std::vector<T*>& objects)
{
    ArchiveWriteInt(archive, static_cast<qint32>(objects.size()));
    for (T* object : objects)
        ArchiveWriteObject(archive, object);
    return archive;
}

template <class T>
CPSArchive& ArchiveWriteObjectVector(CPSArchive& archive, const std::vector<std::unique_ptr<T>>& objects)
{
    // Owned objects are new to the archive: their entries go into the table without regrowing it.
    archive.ReserveObjects(objects.size());
    ArchiveWriteInt(archive, static_cast<qint32>(objects.size()));
    for (const auto& object : objects)
        ArchiveWriteObject(archive, object.get());
    return archive;
}

template <class T>
CPSArchive& ArchiveWriteObjectMap(CPSArchive& archive, const std::map<QString, T*>& objects)
{
    ArchiveWriteInt(archive, static_cast<qint32>(objects.size()));
    for (const auto& [key, object] : objects)
    {
        ArchiveWriteString(archive, key);
        ArchiveWriteObject(archive, object);
    }
    return archive;
}

template <class Key, class T, class Order>
CPSArchive& ArchiveWriteObjectMap(CPSArchive& archive,
                                  const std::map<Key, std::unique_ptr<T>, Order>& objects)
{
    archive.ReserveObjects(objects.size());
    ArchiveWriteInt(archive, static_cast<qint32>(objects.size()));
    for (const auto& [key, object] : objects)
    {
        ArchiveWriteMapKey(archive, key);
        ArchiveWriteObject(archive, object.get());
    }
    return archive;
}

template <class T> CPSArchive& ArchiveReadObject(CPSArchive& archive, T*& object)
{
    object = ArchiveDetail::ReadOwned<T>(archive).release();
    return archive;
}

template <class T> CPSArchive& ArchiveReadObject(CPSArchive& archive, std::unique_ptr<T>& object)
{
    object = ArchiveDetail::ReadOwned<T>(archive);
    return archive;
}

template <class T> CPSArchive& ArchiveReadObjectReference(CPSArchive& archive, T*& object)
{
    object = dynamic_cast<T*>(ArchiveDetail::ReadObjectReference(archive, &ArchiveDetail::IsOfClass<T>));
    return archive;
}

template <class T> CPSArchive& ArchiveReadObjectVector(CPSArchive& archive, std::vector<T*>& objects)
{
    std::vector<std::unique_ptr<T>> read = ArchiveDetail::ReadOwnedVector<T>(archive);
    objects.resize(read.size());
    for (size_t i = 0; i < read.size(); ++i)
        objects[i] = read[i].release();
    return archive;
}

template <class T>
CPSArchive& ArchiveReadObjectVector(CPSArchive& archive, std::vector<std::unique_ptr<T>>& objects)
{
    objects = ArchiveDetail::ReadOwnedVector<T>(archive);
    return archive;
}

// A map's keys arrive in ascending order, so each goes in at the end without a search (the hint
// is only a hint: a key out of order still lands in its place).
template <class T> CPSArchive& ArchiveReadObjectMap(CPSArchive& archive, std::map<QString, T*>& objects)
{
    ArchiveDetail::ReadOwnedMap<T, QString>(archive,
                                            [&objects](QString&& key, std::unique_ptr<T>& object)
                                            {
                                                const size_t before = objects.size();
                                                objects.try_emplace(objects.end(), std::move(key),
                                                                    object.get());
                                                if (objects.size() == before)
                                                    return false;
                                                object.release();
                                                return true;
                                            });
    return archive;
}

template <class Key, class T, class Order>
CPSArchive& ArchiveReadObjectMap(CPSArchive& archive, std::map<Key, std::unique_ptr<T>, Order>& objects)
{
    ArchiveDetail::ReadOwnedMap<T, Key>(archive,
                                        [&objects](Key&& key, std::unique_ptr<T>& object)
                                        {
                                            const size_t before = objects.size();
                                            objects.try_emplace(objects.end(), std::move(key),
                                                                std::move(object));
                                            return objects.size() != before;
                                        });
    return archive;
}
