#pragma once

// A byte buffer whose first byte starts a cache line.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace sorrel {

constexpr std::size_t kCacheLineBytes = 64;

// Allocates at the start of a cache line. The playback loop fills its whole buffer at every period
// (the phone's audio, then silence), and the string stores that fill a buffer of kilobytes take
// longer when it starts inside a line, as the general allocator's 16-byte alignment lets it.
template <typename T>
struct LineAlignedAllocator {
    using value_type = T;
    LineAlignedAllocator() = default;
    template <typename U>
    LineAlignedAllocator(const LineAlignedAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t count)
    {
        return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t{kCacheLineBytes}));
    }
    void deallocate(T* pointer, std::size_t) noexcept { ::operator delete(pointer, std::align_val_t{kCacheLineBytes}); }
    template <typename U>
    bool operator==(const LineAlignedAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const LineAlignedAllocator<U>&) const noexcept
    {
        return false;
    }
};

using LineAlignedBytes = std::vector<uint8_t, LineAlignedAllocator<uint8_t>>;

} // namespace sorrel
