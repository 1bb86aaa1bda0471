#include "platform/core/Prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace
{
// Below this a single call saves too few faults to be worth it.
constexpr std::size_t SmallestPrefault = 64 * 1024;
constexpr std::uintptr_t HugePageBytes = 2 * 1024 * 1024;

std::uintptr_t RoundDown(std::uintptr_t address, std::uintptr_t unit)
{
    return address & ~(unit - 1);
}

std::uintptr_t RoundUp(std::uintptr_t address, std::uintptr_t unit)
{
    return RoundDown(address + unit - 1, unit);
}
} // namespace

void PrefaultForWriting(void* memory, std::size_t bytes)
{
    if (bytes < SmallestPrefault)
        return;
    // Only the whole pages inside the buffer: the pages at its ends may hold other data. The
    // buffer is written whole, so a huge page of it wastes nothing.
    const auto begin = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t hugeFirst = RoundUp(begin, HugePageBytes);
    const std::uintptr_t hugeEnd = RoundDown(begin + bytes, HugePageBytes);
    if (hugeEnd > hugeFirst)
        madvise(reinterpret_cast<void*>(hugeFirst), hugeEnd - hugeFirst, MADV_HUGEPAGE);
    const auto pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = RoundUp(begin, pageSize);
    const std::uintptr_t end = RoundDown(begin + bytes, pageSize);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}
