/*
 * Builds, shares, reads and writes CNdbText values, and orders them for maps. Every non-empty text
 * made here gets its bytes from MakeRoom, which places them in the arena open on this thread or in
 * a fresh block. Copies and slices add a reference to that block and Release drops one, so a block
 * lives as long as any text pointing into it. Read and Write move texts through an archive as raw
 * UTF-8 when the archive is UTF-8, and through QString otherwise. CNdbTextOrder compares the UTF-8
 * bytes directly but gives the order that UTF-16 would.
 */
#include "ndb/NdbText.h"

#include "base/ArchiveValues.h"
#include "base/TextHelpers.h"
#include "ndb/NdbArena.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace ndb
{
namespace
{
// Where two runs of bytes first differ, eight bytes at a time: the addresses of a send log
// share long prefixes, and a load compares each with the one before it.
qsizetype FirstDifference(const char* left, const char* right, qsizetype size)
{
    qsizetype at = 0;
    for (; at + 8 <= size; at += 8)
    {
        // A little-endian load puts the first byte in the lowest bits, so the count of trailing
        // zero bits divided by 8 is the index of the first differing byte: "abcdefgh" against
        // "abcXefgh" differs first in byte 3, the trailing zeros fall between 24 and 31, and the
        // result is at + 3.
        const quint64 difference =
            qFromLittleEndian<quint64>(left + at) ^ qFromLittleEndian<quint64>(right + at);
        if (difference != 0)
            return at + std::countr_zero(difference) / 8;
    }
    // The tail shorter than eight bytes is compared one byte at a time; when nothing differs, the
    // result is size.
    while (at < size && left[at] == right[at])
        ++at;
    return at;
}
} // namespace

CNdbText::CNdbText(const QString& text) : CNdbText(FromText(text)) {}

CNdbUtf8Key::CNdbUtf8Key(QStringView text)
{
    // ASCII is narrowed character by character into the stack buffer, and other text goes through
    // toUtf8. FromText takes this same path for non-ASCII, so a key's bytes match those of the
    // stored text.
    if (!IsAsciiText(text))
    {
        const QByteArray utf8 = text.toUtf8();
        m_bytes.append(utf8.constData(), utf8.size());
        return;
    }
    m_bytes.resize(text.size());
    std::transform(text.begin(), text.end(), m_bytes.begin(), [](QChar c) { return char(c.unicode()); });
}

CNdbText CNdbText::FromUtf8(QByteArrayView utf8)
{
    CNdbText text;
    // An empty view leaves the text without a block, and Utf8 then gives an empty view.
    if (!utf8.isEmpty())
        std::memcpy(text.MakeRoom(static_cast<qint32>(utf8.size())), utf8.data(), size_t(utf8.size()));
    return text;
}

CNdbText CNdbText::FromText(QStringView text)
{
    // Non-ASCII text is encoded once into a key and copied into the block. ASCII skips that buffer
    // and narrows each QChar straight into the block.
    if (!IsAsciiText(text))
        return FromUtf8(CNdbUtf8Key(text).View());
    CNdbText made;
    if (!text.isEmpty())
        std::transform(text.begin(), text.end(), made.MakeRoom(static_cast<qint32>(text.size())),
                       [](QChar c) { return char(c.unicode()); });
    return made;
}

char* CNdbText::MakeRoom(qint32 size)
{
    CNdbArena* arena = CNdbArena::Current();
    // Allocate may hand back room in a shared arena block and set m_block to it. When no arena is
    // open, or it gives null, the text gets a block of its own and its offset comes out as 0.
    char* bytes = arena ? arena->Allocate(size, m_block) : nullptr;
    if (!bytes)
    {
        m_block = NdbArenaBlock::Create(size);
        bytes = m_block->Bytes();
    }
    m_offset = static_cast<qint32>(bytes - m_block->Bytes());
    m_size = size;
    return bytes;
}

QByteArrayView CNdbText::Utf8() const
{
    return m_block ? QByteArrayView(m_block->Bytes() + m_offset, m_size) : QByteArrayView();
}

CNdbText CNdbText::Slice(qint32 offset, qint32 size) const
{
    CNdbText slice;
    if (size <= 0)
        return slice;
    // The caller keeps offset and size within this text's bytes. The added reference keeps the
    // block alive after this text goes.
    slice.m_block = m_block;
    m_block->references.fetch_add(1, std::memory_order_relaxed);
    slice.m_offset = m_offset + offset;
    slice.m_size = size;
    return slice;
}

CNdbText CNdbText::Read(CPSArchive& archive)
{
    const CArchiveTextBytes bytes(archive);
    // ASCII bytes from a UTF-8 archive are copied as they lie. Anything else is decoded as the
    // archive dictates and re-encoded through the QString constructor.
    if (archive.IsUtf8() && bytes.IsAscii())
        return FromUtf8(bytes.View());
    return CNdbText(bytes.Decode(archive));
}

void CNdbText::Write(CPSArchive& archive) const
{
    if (!archive.IsUtf8())
    {
        ArchiveWriteString(archive, ToString());
        return;
    }
    const QByteArrayView utf8 = Utf8();
    ArchiveWriteInt(archive, static_cast<qint32>(utf8.size()));
    archive.WriteBytes(utf8.data(), utf8.size());
}

CNdbText::CNdbText(const CNdbText& other) noexcept
    : m_block(other.m_block), m_offset(other.m_offset), m_size(other.m_size)
{
    if (m_block)
        m_block->references.fetch_add(1, std::memory_order_relaxed);
}

CNdbText::CNdbText(CNdbText&& other) noexcept
    : m_block(std::exchange(other.m_block, nullptr)), m_offset(std::exchange(other.m_offset, 0)),
      m_size(std::exchange(other.m_size, 0))
{
}

CNdbText& CNdbText::operator=(const CNdbText& other) noexcept
{
    // Builds a temporary copy and move-assigns it, so assigning a text to itself keeps its
    // reference and the old block is released once.
    return *this = CNdbText(other);
}

CNdbText& CNdbText::operator=(CNdbText&& other) noexcept
{
    // Without this check a self-move would release the block it is about to keep.
    if (this != &other)
    {
        Release();
        m_block = std::exchange(other.m_block, nullptr);
        m_offset = std::exchange(other.m_offset, 0);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

void CNdbText::Release() noexcept
{
    if (m_block)
        m_block->Release();
}

} // namespace ndb

namespace ndb
{
bool CNdbTextOrder::Less(QByteArrayView left, QByteArrayView right)
{
    const qsizetype common = std::min(left.size(), right.size());
    const qsizetype at = FirstDifference(left.data(), right.data(), common);
    // When one text is a prefix of the other, the shorter sorts first, as QString does.
    if (at == common)
        return left.size() < right.size();
    // UTF-8 bytes sort by code point. UTF-16 differs in one place only: a character beyond U+FFFF
    // (lead byte F0 to F4) is a surrogate pair, which sorts before U+E000 to U+FFFF (EE, EF).
    const auto a = static_cast<uchar>(left[at]);
    const auto b = static_cast<uchar>(right[at]);
    // Example: U+1F600 starts with F0 and U+FFFD with EF. Both bytes are at least EE and only one
    // is F0 or above, so the F0 text sorts first, because its UTF-16 lead surrogate D83D is below
    // FFFD.
    if (a >= 0xEE && b >= 0xEE && (a >= 0xF0) != (b >= 0xF0))
        return a >= 0xF0;
    return a < b;
}

void ArchiveReadMapKey(CPSArchive& archive, CNdbText& key)
{
    key = CNdbText::Read(archive);
}

void ArchiveWriteMapKey(CPSArchive& archive, const CNdbText& key)
{
    key.Write(archive);
}
} // namespace ndb
