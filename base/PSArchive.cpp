/*
 * One buffer serves both directions. When writing, m_position counts the bytes waiting to be
 * spilled to the stream. When reading, the bytes from m_position to m_fill are what remains of the
 * last refill. The inline fast paths in the header fall back to the slower paths here once a value
 * crosses the buffer's end. The class and object tables are vectors read with 1-based indices,
 * where 0 means none.
 */
#include "base/PSArchive.h"

#include "base/PSArchiveException.h"
#include "base/PSBase.h"
#include "base/PSFactoryBase.h"
#include "base/PSStream.h"

#include <algorithm>
#include <cstring>

CPSArchive::CPSArchive(CPSStream& stream) : m_stream(stream), m_buffer(new char[BufferCapacity]) {}

CPSArchive::~CPSArchive()
{
    // While reading, m_position counts bytes already read, not bytes waiting, so the reading test
    // keeps them from being written back.
    if (!m_stream.IsReading() && m_stream.IsOpen() && m_position > 0)
        Flush();
}

bool CPSArchive::SpillBuffer()
{
    if (m_writeFailed)
        return false;
    if (m_position == 0)
        return true;
    // A negative count from the stream counts as nothing taken, and a count above the request is
    // capped. For example, with 8192 bytes waiting and 5000 taken, 3192 bytes move to the front.
    const qint64 taken = std::clamp<qint64>(m_stream.Write(m_buffer.get(), m_position), 0, m_position);
    if (taken == m_position)
    {
        m_position = 0;
        return true;
    }
    // Keep what the stream did not take, so nothing is written twice should anyone retry.
    std::memmove(m_buffer.get(), m_buffer.get() + taken, static_cast<size_t>(m_position - taken));
    m_position -= static_cast<int>(taken);
    m_writeFailed = true;
    return false;
}

bool CPSArchive::Flush()
{
    return SpillBuffer();
}

bool CPSArchive::WriteByte(quint8 byte)
{
    // The buffer is spilled only when it is full, so after a successful spill there is always room
    // for the byte.
    if (m_writeFailed || (m_position == BufferCapacity && !SpillBuffer()))
        return false;
    m_buffer[m_position++] = static_cast<char>(byte);
    return true;
}

bool CPSArchive::WriteBytesAcrossSpill(const void* bytes, qint64 count)
{
    const char* from = static_cast<const char*>(bytes);
    while (count > 0)
    {
        if (m_writeFailed || (m_position == BufferCapacity && !SpillBuffer()))
            return false;
        // Each chunk fills up to the buffer's end. With 8000 bytes buffered and 500 to write, 192
        // go in, the buffer spills, then the other 308 go in.
        const int chunk = static_cast<int>(std::min<qint64>(count, BufferCapacity - m_position));
        std::memcpy(m_buffer.get() + m_position, from, static_cast<size_t>(chunk));
        m_position += chunk;
        from += chunk;
        count -= chunk;
    }
    return true;
}

bool CPSArchive::Refill()
{
    if (m_readFailed)
        return false;
    // Each refill overwrites the buffer from its start, so a pointer from TakeBuffered is only
    // valid until the next refill.
    const qint64 got = m_stream.Read(m_buffer.get(), BufferCapacity);
    // At end of data the buffer state and the failure flag are left untouched.
    if (got <= 0)
        return false;
    m_fill = static_cast<int>(std::min<qint64>(got, BufferCapacity));
    m_position = 0;
    return true;
}

bool CPSArchive::ReadInt32AcrossRefill(qint32& value)
{
    char bytes[4];
    // ReadBytes joins the bytes across a refill. For example, 2 bytes can come from the old buffer
    // and 2 from the new one.
    if (!ReadBytes(bytes, 4))
        return false;
    value = qFromLittleEndian<qint32>(bytes);
    return true;
}

bool CPSArchive::ReadBytes(void* destination, qint64 count)
{
    char* to = static_cast<char*>(destination);
    while (count > 0)
    {
        if (m_readFailed || (m_position >= m_fill && !Refill()))
            return false;
        const int chunk = static_cast<int>(std::min<qint64>(count, m_fill - m_position));
        std::memcpy(to, m_buffer.get() + m_position, static_cast<size_t>(chunk));
        m_position += chunk;
        to += chunk;
        count -= chunk;
    }
    return true;
}

qint64 CPSArchive::BytesLeft()
{
    const qint64 inStream = m_stream.BytesLeft();
    if (inStream < 0)
        return -1;
    // For example, with 1000 bytes left in the stream and 192 unread in the buffer (fill 8192,
    // position 8000), the result is 1192.
    return inStream + (m_fill - m_position);
}

void CPSArchive::Fail(const char* reason)
{
    m_readFailed = true;
    throw CPSArchiveException(reason);
}

int CPSArchive::AddClass(int key, const std::string& name)
{
    // The factory may be null. The entry's 1-based index is the new size. A duplicate key and name
    // gets a new entry, but FindClass still returns the first one.
    m_classes.push_back({key, name, FindPersistentFactory(key, name)});
    return static_cast<int>(m_classes.size());
}

int CPSArchive::FindClass(int key, const std::string& name) const
{
    for (size_t i = 0; i < m_classes.size(); ++i)
    {
        if (m_classes[i].key == key && m_classes[i].name == name)
            return static_cast<int>(i + 1);
    }
    return 0;
}

int CPSArchive::GetClassKey(int index) const
{
    return index >= 1 && index <= GetClassCount() ? m_classes[index - 1].key : 0;
}

const std::string& CPSArchive::GetClassName(int index) const
{
    // A static empty string lets an out-of-range index still return a reference.
    static const std::string none;
    return index >= 1 && index <= GetClassCount() ? m_classes[index - 1].name : none;
}

const CPSFactoryBase* CPSArchive::GetClassFactory(int index) const
{
    return index >= 1 && index <= GetClassCount() ? m_classes[index - 1].factory : nullptr;
}

int CPSArchive::RegisterObject(CPSBase* object)
{
    m_objects.push_back(object);
    return GetObjectCount();
}

int CPSArchive::FindOrRegisterObject(CPSBase* object, bool& isNew)
{
    // GetObjectAt gives null for index 0 or an index past the table. An object left with index 7
    // by an earlier save, seen by an archive holding 3 objects, is therefore new and gets index 4.
    isNew = GetObjectAt(object->m_archiveIndex) != object;
    if (isNew)
        object->m_archiveIndex = RegisterObject(object);
    return object->m_archiveIndex;
}

void CPSArchive::ReserveObjects(qsizetype count)
{
    // Growing at least by half keeps many small reservations from costing a regrowth each.
    const qsizetype total = std::max<qsizetype>(GetObjectCount() + count, GetObjectCount() * 3 / 2);
    if (size_t(total) > m_objects.capacity())
        m_objects.reserve(static_cast<size_t>(total));
}

CPSBase* CPSArchive::GetObjectAt(int index) const
{
    return index >= 1 && index <= GetObjectCount() ? m_objects[index - 1] : nullptr;
}

void CPSArchive::ForgetObjectsFrom(int index)
{
    // Entries are set to null, not removed, so the count and later indices keep their values. An
    // index past the count changes nothing.
    for (int i = std::max(index, 1); i <= GetObjectCount(); ++i)
        m_objects[i - 1] = nullptr;
}
