#pragma once
// An allocator for the large buffers of the scale writers. Buffers of a megabyte or more are mapped on
// their own, aligned to 2 MB and marked for transparent huge pages: touching them then costs a fault per
// 2 MB instead of one per 4 KB, which dominates filling fresh memory on some virtual machines. Smaller
// buffers come from the ordinary heap.
#include <cstddef>
#include <new>

void *allocateScaleBuffer(std::size_t bytes);
void releaseScaleBuffer(void *p, std::size_t bytes) noexcept;

template <class T>
struct HugePageAllocator
{
    using value_type = T;
    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U> &) noexcept
    {
    }
    T *allocate(std::size_t n) { return static_cast<T *>(allocateScaleBuffer(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) noexcept { releaseScaleBuffer(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const HugePageAllocator<U> &) const noexcept
    {
        return true;
    }
};
