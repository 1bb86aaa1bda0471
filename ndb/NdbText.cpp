#include "ndb/NdbText.h"

#include <atomic>
#include <cstring>
#include <new>
#include <utility>

namespace ndb
{
struct NdbTextBlock
{
    std::atomic<qint32> references{1};
    qint32 capacity{0};
    qint32 used{0};

    char* Bytes() { return reinterpret_cast<char*>(this + 1); }

    static NdbTextBlock* Create(qint32 capacity)
    {
        auto* block = new (::operator new(sizeof(NdbTextBlock) + size_t(capacity))) NdbTextBlock;
        block->capacity = capacity;
        return block;
    }

    void Release() noexcept
    {
        if (references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            this->~NdbTextBlock();
            ::operator delete(this);
        }
    }
};

namespace
{
// Large enough that a load allocates rarely, small enough that the free room left at the end of
// a block is no matter.
constexpr qint32 ArenaBlockSize = 64 * 1024 - int(sizeof(NdbTextBlock)) - 32;
// A longer text gets a block of its own: it would waste too much of a shared one.
constexpr qint32 LongestSharedText = ArenaBlockSize / 16;

thread_local CNdbTextArena* t_currentArena = nullptr;
} // namespace

CNdbText::CNdbText(const QString& text) : CNdbText(FromUtf8(text.toUtf8())) {}

CNdbText CNdbText::FromUtf8(QByteArrayView utf8)
{
    CNdbText text;
    if (utf8.isEmpty())
        return text;
    const auto size = static_cast<qint32>(utf8.size());
    CNdbTextArena* arena = CNdbTextArena::Current();
    char* bytes = arena ? arena->Allocate(size, text.m_block) : nullptr;
    if (!bytes)
    {
        text.m_block = NdbTextBlock::Create(size);
        bytes = text.m_block->Bytes();
    }
    std::memcpy(bytes, utf8.data(), size_t(size));
    text.m_offset = static_cast<qint32>(bytes - text.m_block->Bytes());
    text.m_size = size;
    return text;
}

QByteArrayView CNdbText::Utf8() const
{
    return m_block ? QByteArrayView(m_block->Bytes() + m_offset, m_size) : QByteArrayView();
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
    return *this = CNdbText(other);
}

CNdbText& CNdbText::operator=(CNdbText&& other) noexcept
{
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

CNdbTextArena::CNdbTextArena() : m_outer(std::exchange(t_currentArena, this)) {}

CNdbTextArena::~CNdbTextArena()
{
    t_currentArena = m_outer;
    if (m_block)
        m_block->Release();
}

CNdbTextArena* CNdbTextArena::Current()
{
    return t_currentArena;
}

char* CNdbTextArena::Allocate(qint32 size, NdbTextBlock*& block)
{
    if (size > LongestSharedText)
        return nullptr;
    if (!m_block || m_block->capacity - m_block->used < size)
    {
        if (m_block)
            m_block->Release();
        m_block = NdbTextBlock::Create(ArenaBlockSize);
    }
    char* bytes = m_block->Bytes() + m_block->used;
    m_block->used += size;
    m_block->references.fetch_add(1, std::memory_order_relaxed);
    block = m_block;
    return bytes;
}
} // namespace ndb
