#pragma once
// Copies of device records between list entries and mapped objects, and copies into a mapped
// object that write only the bytes that differ.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tarq::storage {

// Copies a record of several kilobytes. A list entry and a record's place in a mapped object
// lie at unrelated offsets within a cache line (the entries are allocated one by one, the places
// follow one another at the record's size). On processors with fast string moves glibc copies a
// block above about 2 KiB with `rep movsb`, and the compiler expands a copy of a known size of
// 2 KiB (copying in pieces below that threshold) into `rep movsq`; both are markedly slower when
// source and destination lie at different offsets in a line. The record is copied with vector
// moves instead, as glibc copies a block too large for `rep movsb` on these processors: loads
// wherever the source lies, stores aligned to the target's cache lines, and 32-byte vectors
// where the processor has them (found out once, since the build may not assume them). The
// bytes copied are those of one memcpy, and nothing is written outside the target.
namespace detail {

// Each copy below moves the first and the last 64 bytes unaligned, overlapping the aligned
// middle with the same bytes, and the middle in steps stored at the target's line boundaries.
// The length is at least kVectorCopyLeast.
constexpr std::size_t kVectorCopyLeast = 128;

inline std::size_t toNextLine(const unsigned char* to)
{
    return 64 - (reinterpret_cast<std::uintptr_t>(to) & 63);
}

#if defined(__SSE2__)
inline __m128i load16(const unsigned char* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

inline void copyWith16ByteVectors(unsigned char* to, const unsigned char* from, std::size_t size)
{
    const __m128i head0 = load16(from);
    const __m128i head1 = load16(from + 16);
    const __m128i head2 = load16(from + 32);
    const __m128i head3 = load16(from + 48);
    const __m128i tail0 = load16(from + size - 64);
    const __m128i tail1 = load16(from + size - 48);
    const __m128i tail2 = load16(from + size - 32);
    const __m128i tail3 = load16(from + size - 16);
    unsigned char* const end = to + size;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), head0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), head1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 32), head2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 48), head3);
    const std::size_t skip = toNextLine(to);
    to += skip;
    from += skip;
    size -= skip;
    for (; size >= 64; size -= 64, to += 64, from += 64) {
        const __m128i first = load16(from);
        const __m128i second = load16(from + 16);
        const __m128i third = load16(from + 32);
        const __m128i fourth = load16(from + 48);
        _mm_store_si128(reinterpret_cast<__m128i*>(to), first);
        _mm_store_si128(reinterpret_cast<__m128i*>(to + 16), second);
        _mm_store_si128(reinterpret_cast<__m128i*>(to + 32), third);
        _mm_store_si128(reinterpret_cast<__m128i*>(to + 48), fourth);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 64), tail0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 48), tail1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 32), tail2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 16), tail3);
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TARQ_COPY_HAS_32_BYTE_VECTORS 1
__attribute__((target("avx2"))) inline __m256i load32(const unsigned char* at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

__attribute__((target("avx2"))) inline void copyWith32ByteVectors(unsigned char* to, const unsigned char* from,
                                                                  std::size_t size)
{
    const __m256i head0 = load32(from);
    const __m256i head1 = load32(from + 32);
    const __m256i tail0 = load32(from + size - 64);
    const __m256i tail1 = load32(from + size - 32);
    unsigned char* const end = to + size;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), head0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), head1);
    const std::size_t skip = toNextLine(to);
    to += skip;
    from += skip;
    size -= skip;
    for (; size >= 128; size -= 128, to += 128, from += 128) {
        const __m256i first = load32(from);
        const __m256i second = load32(from + 32);
        const __m256i third = load32(from + 64);
        const __m256i fourth = load32(from + 96);
        _mm256_store_si256(reinterpret_cast<__m256i*>(to), first);
        _mm256_store_si256(reinterpret_cast<__m256i*>(to + 32), second);
        _mm256_store_si256(reinterpret_cast<__m256i*>(to + 64), third);
        _mm256_store_si256(reinterpret_cast<__m256i*>(to + 96), fourth);
    }
    for (; size >= 32; size -= 32, to += 32, from += 32) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(to), load32(from));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - 64), tail0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - 32), tail1);
}

inline bool has32ByteVectors()
{
    static const bool present = __builtin_cpu_supports("avx2");
    return present;
}
#endif

} // namespace detail

inline void copyRecord(void* target, const void* source, std::size_t size)
{
    auto* to = static_cast<unsigned char*>(target);
    const auto* from = static_cast<const unsigned char*>(source);
    if (size < detail::kVectorCopyLeast) {
        std::memcpy(to, from, size);
        return;
    }
#if defined(TARQ_COPY_HAS_32_BYTE_VECTORS)
    if (detail::has32ByteVectors()) {
        detail::copyWith32ByteVectors(to, from, size);
        return;
    }
#endif
#if defined(__SSE2__)
    detail::copyWith16ByteVectors(to, from, size);
#else
    std::memcpy(to, from, size);
#endif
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
