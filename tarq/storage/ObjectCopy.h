#pragma once
// Copies into a mapped object that write only the bytes that differ.

#include <cstddef>
#include <cstring>

// Copies into a mapped object that write only the bytes that differ. Bytes that are already
// there are not written again, and then need no flush: the daemon's start rewrites the
// known-devices file with what it held, and a flush that has nothing to write still waits for
// the disk. Each answers whether it changed the object.
namespace tarq::storage {

inline bool copyIfDifferent(void* target, const void* source, std::size_t size)
{
    if (std::memcmp(target, source, size) == 0) {
        return false;
    }
    std::memcpy(target, source, size);
    return true;
}

// Zeroes a range that is not all zero; the range is compared with itself shifted by one byte,
// so that no zero-filled buffer has to be made to compare it with.
inline bool clearIfNotZero(void* target, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(target);
    if (size == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, size - 1) == 0)) {
        return false;
    }
    std::memset(bytes, 0, size);
    return true;
}

} // namespace tarq::storage
