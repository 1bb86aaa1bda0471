#pragma once

#include <QtGlobal>

#include <atomic>
#include <cstddef>

namespace ndb
{
// A block of memory shared by many small texts and records, freed when the last of them is gone.
struct alignas(16) NdbArenaBlock
{
    std::atomic<qint32> references{1};
    qint32 capacity{0};
    qint32 used{0};
    // A full-size block of small pages, which goes back to the arenas' cache when freed.
    bool cached{false};

    char* Bytes() { return reinterpret_cast<char*>(this + 1); }

    // With hugePage, a block of a huge page's size asks the system for one.
    static NdbArenaBlock* Create(qint32 capacity, qint32 references = 1, bool hugePage = false);
    void Release(qint32 count = 1) noexcept;
};

// While one is open on a thread, the texts and records made there are packed into large shared
// blocks; a load opens one, so that a document of a million recipients costs little more than
// its bytes and its load is not a million heap allocations. A block lives until the last thing
// in it is gone, so memory freed inside a block comes back only with the whole block. Arenas
// nest; the innermost one serves.
class CNdbArena
{
public:
    // Whether the largest blocks ask the system for huge pages. A load of a million recipients
    // otherwise spends most of its time faulting in 4 KB pages. An import makes far fewer
    // records, and there a huge page costs more than it saves: each fault clears a whole 2 MB.
    enum class Pages
    {
        Small,
        Huge,
    };

    explicit CNdbArena(Pages pages = Pages::Huge);
    CNdbArena(const CNdbArena&) = delete;
    CNdbArena& operator=(const CNdbArena&) = delete;
    ~CNdbArena();

    // The innermost arena open on this thread, or null.
    static CNdbArena* Current();
    // Room for size bytes at the alignment in a shared block, with a reference to the block
    // taken for the caller; null when the size is too large to share a block.
    char* Allocate(qint32 size, NdbArenaBlock*& block, qint32 alignment = 1);

private:
    void LeaveBlock();

    NdbArenaBlock* m_block{nullptr};
    qint32 m_handedOut{0};
    qint32 m_nextCapacity;
    const bool m_hugePages;
    CNdbArena* m_outer{nullptr};
};

// Memory for a record or a small array: from the arena open on this thread, else from the heap.
// Either way NdbFree gives it back, on any thread.
void* NdbAllocate(std::size_t size);
void NdbFree(void* memory) noexcept;

// The allocator of the containers inside records.
template <class T> struct CNdbArenaAllocator
{
    using value_type = T;
    static_assert(alignof(T) <= alignof(std::max_align_t) / 2, "the arena aligns to eight bytes");

    CNdbArenaAllocator() = default;
    template <class Other> CNdbArenaAllocator(const CNdbArenaAllocator<Other>&) noexcept {}

    T* allocate(std::size_t count) { return static_cast<T*>(NdbAllocate(count * sizeof(T))); }
    void deallocate(T* memory, std::size_t) noexcept { NdbFree(memory); }

    template <class Other> bool operator==(const CNdbArenaAllocator<Other>&) const noexcept { return true; }
};
} // namespace ndb
