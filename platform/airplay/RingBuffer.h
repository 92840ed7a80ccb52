#pragma once

#include "platform/airplay/Status.h"

#include <cstddef>
#include <cstdint>

// Mirrored ring buffers of the AirPlay support library. The storage is mapped twice, back to
// back, so that any run of up to `size` bytes that starts at any offset is contiguous: readers
// and writers never split a copy at the wrap. The offsets run freely (32-bit, wrapping);
// used bytes = writeOffset - readOffset, free bytes = readOffset + size - writeOffset, and the
// data lie at (offset & mask). The buffer itself takes no lock: one reader and one writer
// share it under the caller's own lock.
struct MirroredRingBuffer {
    uint8_t* buffer; // start of the first mapping
    uint8_t* end;    // buffer + size (start of the mirror)
    uint32_t size;   // a power of two, a whole number of pages
    uint32_t mask;   // size - 1
    uint32_t readOffset;
    uint32_t writeOffset;
};

// Maps a ring of at least `minSize` bytes (rounded up to a power of two of whole pages).
// kParamErr for a size of 0 or above 1 GiB, kNoMemoryErr when the mapping fails; with
// `printErrors` a failure is also logged. The ring starts empty.
OSStatus MirroredRingBufferInit(MirroredRingBuffer* ring, size_t minSize, bool printErrors);
// Unmaps the ring and zeroes the record; a zeroed record is left alone.
void MirroredRingBufferFree(MirroredRingBuffer* ring);

inline uint32_t MirroredRingBufferGetBytesUsed(const MirroredRingBuffer* ring)
{
    return ring->writeOffset - ring->readOffset;
}
inline uint32_t MirroredRingBufferGetBytesFree(const MirroredRingBuffer* ring)
{
    return ring->readOffset + ring->size - ring->writeOffset;
}
inline uint8_t* MirroredRingBufferGetReadPtr(const MirroredRingBuffer* ring)
{
    return ring->buffer + (ring->readOffset & ring->mask);
}
inline uint8_t* MirroredRingBufferGetWritePtr(const MirroredRingBuffer* ring)
{
    return ring->buffer + (ring->writeOffset & ring->mask);
}
inline void MirroredRingBufferReadAdvance(MirroredRingBuffer* ring, uint32_t count)
{
    ring->readOffset += count;
}
inline void MirroredRingBufferWriteAdvance(MirroredRingBuffer* ring, uint32_t count)
{
    ring->writeOffset += count;
}
// Empties the ring.
inline void MirroredRingBufferReset(MirroredRingBuffer* ring)
{
    ring->readOffset = 0;
    ring->writeOffset = 0;
}
