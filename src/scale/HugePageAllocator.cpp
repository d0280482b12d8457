/*
 * Requests below 1 MB go to malloc; larger ones get their own anonymous mapping, rounded up to
 * whole 2 MB pages and trimmed to a 2 MB boundary. The release function picks free or munmap from
 * the byte count alone, so it must be given the count used to allocate.
 */
#include "scale/HugePageAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace {
constexpr std::size_t hugePage = std::size_t(2) << 20;
constexpr std::size_t mappedFrom = std::size_t(1) << 20;

std::size_t mappedSize(std::size_t bytes)
{
    // 3 MB becomes 4 MB; exact multiples stay as they are.
    return (bytes + hugePage - 1) & ~(hugePage - 1);
}
} // namespace

void *allocateScaleBuffer(std::size_t bytes)
{
    if (bytes < mappedFrom) {
        // malloc(0) may return null, which would be mistaken for a failure.
        void *p = std::malloc(bytes ? bytes : 1);
        if (!p)
            throw std::bad_alloc();
        return p;
    }
    const std::size_t size = mappedSize(bytes);
    // Map one huge page more than needed and drop the unaligned ends.
    void *raw = ::mmap(nullptr, size + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto begin = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (begin + hugePage - 1) & ~(hugePage - 1);
    if (aligned > begin)
        ::munmap(raw, aligned - begin);
    const std::uintptr_t end = begin + size + hugePage;
    if (end > aligned + size)
        ::munmap(reinterpret_cast<void *>(aligned + size), end - (aligned + size));
    ::madvise(reinterpret_cast<void *>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void *>(aligned);
}

void releaseScaleBuffer(void *p, std::size_t bytes) noexcept
{
    if (!p)
        return;
    if (bytes < mappedFrom)
        std::free(p);
    else
        ::munmap(p, mappedSize(bytes));
}
