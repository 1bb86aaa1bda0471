#include "platform/core/Prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace
{
// Below this a single call saves too few faults to be worth it.
constexpr std::size_t SmallestPrefault = 64 * 1024;
} // namespace

void PrefaultForWriting(void* memory, std::size_t bytes)
{
    if (bytes < SmallestPrefault)
        return;
    // Only the whole pages inside the buffer: the pages at its ends may hold other data.
    const auto pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (begin + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t end = (begin + bytes) & ~(pageSize - 1);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}
