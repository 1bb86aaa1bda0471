#include "ndb/NdbArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

namespace ndb
{
namespace
{
// The first block of an arena is small, for a mailing list of a few recipients; each further one
// doubles, up to the size of a huge page.
constexpr qint32 FirstBlockBytes = 64 * 1024;
constexpr qint32 HugePageBytes = 2 * 1024 * 1024;
// A longer piece gets memory of its own: it would waste too much of a shared block.
constexpr qint32 LongestSharedPiece = 4 * 1024;
// The references an arena holds on its block while it fills it: more than the pieces a block
// can take, so that the pieces it hands out need no atomic operation each, and the pieces
// released meanwhile cannot free the block. The arena gives back what it did not hand out when
// it leaves the block.
constexpr qint32 ArenaReferences = 1 << 30;
// Ahead of each piece of NdbAllocate: its block, or null for heap memory.
constexpr std::size_t PieceHeader = sizeof(NdbArenaBlock*);

// Full-size blocks of small pages that were given back, for the next arena to fill: memory that
// goes back to the system and is asked for again is faulted in anew, page by page, and for an
// import of a hundred thousand recipients that cost more than all its other work. The cache keeps
// about what a list of that size gives back, and no more.
class CBlockCache
{
public:
    void* Take()
    {
        const std::lock_guard lock(m_lock);
        return m_count == 0 ? nullptr : m_blocks[--m_count];
    }

    bool Keep(void* memory)
    {
        const std::lock_guard lock(m_lock);
        if (m_count == m_blocks.size())
            return false;
        m_blocks[m_count++] = memory;
        return true;
    }

private:
    std::mutex m_lock;
    std::array<void*, 16> m_blocks{};
    size_t m_count{0};
};

// Never destroyed: records of static lifetime may give their blocks back after it would be.
CBlockCache& BlockCache()
{
    static auto* cache = new CBlockCache;
    return *cache;
}

thread_local CNdbArena* t_currentArena = nullptr;

qint32 AlignUp(qint32 offset, qint32 alignment)
{
    return (offset + alignment - 1) / alignment * alignment;
}
} // namespace

NdbArenaBlock* NdbArenaBlock::Create(qint32 capacity, qint32 references, bool hugePage)
{
    const std::size_t bytes = sizeof(NdbArenaBlock) + std::size_t(capacity);
    const bool huge = hugePage && bytes == HugePageBytes;
    const bool cached = !hugePage && bytes == HugePageBytes;
    void* memory = cached ? BlockCache().Take() : nullptr;
    if (!memory)
        memory = huge ? std::aligned_alloc(HugePageBytes, bytes) : std::malloc(bytes);
    if (!memory)
        throw std::bad_alloc();
    if (huge)
        madvise(memory, bytes, MADV_HUGEPAGE);
    auto* block = new (memory) NdbArenaBlock;
    block->references.store(references, std::memory_order_relaxed);
    block->capacity = capacity;
    block->cached = cached;
    return block;
}

void NdbArenaBlock::Release(qint32 count) noexcept
{
    if (references.fetch_sub(count, std::memory_order_acq_rel) == count)
    {
        const bool cached = this->cached;
        this->~NdbArenaBlock();
        if (!cached || !BlockCache().Keep(this))
            std::free(this);
    }
}

CNdbArena::CNdbArena(Pages pages)
    : m_nextCapacity(FirstBlockBytes - qint32(sizeof(NdbArenaBlock))), m_hugePages(pages == Pages::Huge),
      m_outer(std::exchange(t_currentArena, this))
{
}

CNdbArena::~CNdbArena()
{
    t_currentArena = m_outer;
    LeaveBlock();
}

void CNdbArena::LeaveBlock()
{
    if (m_block)
        m_block->Release(ArenaReferences - m_handedOut);
    m_block = nullptr;
    m_handedOut = 0;
}

CNdbArena* CNdbArena::Current()
{
    return t_currentArena;
}

char* CNdbArena::Allocate(qint32 size, NdbArenaBlock*& block, qint32 alignment)
{
    if (size > LongestSharedPiece)
        return nullptr;
    qint32 offset = m_block ? AlignUp(m_block->used, alignment) : 0;
    if (!m_block || m_block->capacity - offset < size)
    {
        LeaveBlock();
        m_block = NdbArenaBlock::Create(m_nextCapacity, ArenaReferences, m_hugePages);
        m_nextCapacity = std::min(2 * (m_nextCapacity + qint32(sizeof(NdbArenaBlock))), HugePageBytes) -
                         qint32(sizeof(NdbArenaBlock));
        offset = 0;
    }
    m_block->used = offset + size;
    ++m_handedOut;
    block = m_block;
    return m_block->Bytes() + offset;
}

void* NdbAllocate(std::size_t size)
{
    NdbArenaBlock* block = nullptr;
    char* memory = nullptr;
    if (CNdbArena* arena = CNdbArena::Current(); arena && size <= LongestSharedPiece)
        memory = arena->Allocate(qint32(size + PieceHeader), block, qint32(PieceHeader));
    if (!memory)
        memory = static_cast<char*>(::operator new(size + PieceHeader));
    *reinterpret_cast<NdbArenaBlock**>(memory) = block;
    return memory + PieceHeader;
}

void NdbFree(void* memory) noexcept
{
    if (!memory)
        return;
    char* piece = static_cast<char*>(memory) - PieceHeader;
    if (NdbArenaBlock* block = *reinterpret_cast<NdbArenaBlock**>(piece))
        block->Release();
    else
        ::operator delete(piece);
}
} // namespace ndb
