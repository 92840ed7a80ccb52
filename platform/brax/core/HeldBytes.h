#pragma once

#include <cstddef>
#include <string>

namespace kelp::detail {

// What objects take from the allocator beyond their own size, for a server's count of the
// memory that its clients make it hold. The figures err on the generous side: each allocation
// pays the allocator's header.
constexpr std::size_t kAllocationOverhead = 16;

constexpr std::size_t heapBytes(std::size_t bytes)
{
    return bytes == 0 ? 0 : bytes + kAllocationOverhead;
}

// A string's buffer when it is not held inside the string itself.
inline std::size_t heldByString(const std::string& text)
{
    static const std::size_t inPlace = std::string().capacity();
    return text.capacity() > inPlace ? heapBytes(text.capacity() + 1) : 0;
}

// A node of a std::map or std::set of that value type: its links, colour and value.
template <typename Value>
constexpr std::size_t treeNodeBytes()
{
    return heapBytes(4 * sizeof(void*) + sizeof(Value));
}

} // namespace kelp::detail
