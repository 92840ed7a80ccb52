/*
 * Checks how a ring buffer picks its size and how it behaves when a run of bytes crosses the end
 * of its storage. The storage appears a second time right after itself, so such a run can be
 * copied in one piece. Offsets run freely through 32 bits and are masked only to form a pointer.
 */
#include "platform/airplay/RingBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

namespace {

TEST(MirroredRingBuffer, SizeIsAPowerOfTwoOfWholePages)
{
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    struct Case {
        size_t minSize;
        OSStatus status;
        size_t size;
    };
    // Sizes round up to a power of two, not just to whole pages: three pages become four. Zero and
    // anything above 2^30 are refused, and the size is then expected to be 0.
    const Case cases[] = {
        {1, kNoErr, page},
        {page, kNoErr, page},
        {page + 1, kNoErr, 2 * page},
        {65536, kNoErr, std::max<size_t>(65536, page)},
        {3 * page, kNoErr, 4 * page},
        {0, kParamErr, 0},
        {(size_t{1} << 30) + 1, kParamErr, 0},
    };
    for (const Case& c : cases) {
        MirroredRingBuffer ring;
        EXPECT_EQ(MirroredRingBufferInit(&ring, c.minSize, false), c.status) << c.minSize;
        EXPECT_EQ(ring.size, c.size) << c.minSize;
        if (c.status == kNoErr) {
            // This mask works only for a power of two: a size of 4096 gives 4095, which keeps the
            // low 12 bits of an offset.
            EXPECT_EQ(ring.mask, ring.size - 1);
            EXPECT_EQ(ring.end, ring.buffer + ring.size);
            EXPECT_EQ(MirroredRingBufferGetBytesUsed(&ring), 0u);
            EXPECT_EQ(MirroredRingBufferGetBytesFree(&ring), ring.size);
        }
        // Also called after a refused init, so freeing must cope with a ring that never got any
        // storage.
        MirroredRingBufferFree(&ring);
        EXPECT_EQ(ring.buffer, nullptr);
    }
}

TEST(MirroredRingBuffer, RunAcrossTheWrapIsContiguousAndOffsetsWrapFreely)
{
    MirroredRingBuffer ring;
    ASSERT_EQ(MirroredRingBufferInit(&ring, 1, true), kNoErr);
    // Free-running offsets just below the 32-bit wrap, and 8 bytes before the end of the
    // storage: the write of 16 bytes runs on into the mirror.
    ring.readOffset = 0xFFFFFFF8u;
    ring.writeOffset = ring.readOffset;
    // With a page of 4096 bytes, 0xFFFFFFF8 & 4095 is 4088, which is 8 bytes short of the end.
    ASSERT_EQ(ring.readOffset & ring.mask, ring.size - 8);
    uint8_t data[16];
    for (uint8_t i = 0; i < 16; ++i) {
        data[i] = static_cast<uint8_t>(0xA0 + i);
    }
    // A0 to A7 fill the last 8 bytes of the storage and A8 to AF go into the mirror, so they show
    // up at buffer[0] to buffer[7].
    std::memcpy(MirroredRingBufferGetWritePtr(&ring), data, sizeof data);
    // The write offset wraps to 8. Unsigned subtraction, 8 - 0xFFFFFFF8, still gives 16 used
    // bytes.
    MirroredRingBufferWriteAdvance(&ring, sizeof data);
    EXPECT_EQ(MirroredRingBufferGetBytesUsed(&ring), 16u) << "used bytes survive the 32-bit wrap";
    EXPECT_EQ(MirroredRingBufferGetBytesFree(&ring), ring.size - 16);
    EXPECT_EQ(ring.buffer[0], 0xA8) << "the mirror's bytes are the storage's first bytes";
    EXPECT_EQ(std::memcmp(MirroredRingBufferGetReadPtr(&ring), data, sizeof data), 0);
    MirroredRingBufferReadAdvance(&ring, 16);
    EXPECT_EQ(MirroredRingBufferGetBytesUsed(&ring), 0u);
    // The read offset has wrapped to 8 as well, so the pointer is back in the first copy of the
    // storage.
    EXPECT_EQ(MirroredRingBufferGetReadPtr(&ring), ring.buffer + 8);
    MirroredRingBufferReset(&ring);
    EXPECT_EQ(MirroredRingBufferGetWritePtr(&ring), ring.buffer);
    MirroredRingBufferFree(&ring);
    MirroredRingBufferFree(&ring); // a zeroed record is left alone
}

} // namespace
