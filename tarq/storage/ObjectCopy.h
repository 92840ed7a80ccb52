#pragma once
// Copies of device records between list entries and mapped objects, and copies into a mapped
// object that write only the bytes that differ.

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarq::storage {

// Copies a record of several kilobytes. A list entry and a record's place in a mapped object
// lie at unrelated offsets within a cache line (the entries are allocated one by one, the places
// follow one another at the record's size). On processors with fast string moves glibc copies a
// block above about 2 KiB with `rep movsb`, and the compiler expands a copy of a known size of
// 2 KiB (copying in pieces below that threshold) into `rep movsq`; both are markedly slower when
// source and destination lie at different offsets in a line. Where the target has SSE2 the record is copied with 16-byte vector moves, whose speed
// does not depend on the offsets, 64 bytes a step; the bytes copied are those of one memcpy.
inline void copyRecord(void* target, const void* source, std::size_t size)
{
    auto* to = static_cast<unsigned char*>(target);
    const auto* from = static_cast<const unsigned char*>(source);
#if defined(__SSE2__)
    for (; size >= 64; size -= 64, to += 64, from += 64) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
        const __m128i third = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
        const __m128i fourth = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), second);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 32), third);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 48), fourth);
    }
#endif
    std::memcpy(to, from, size);
}

// Copies into a mapped object that write only the bytes that differ. Bytes that are already
// there are not written again, and then need no flush: the daemon's start rewrites the
// known-devices file with what it held, and a flush that has nothing to write still waits for
// the disk. Each answers whether it changed the object.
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
