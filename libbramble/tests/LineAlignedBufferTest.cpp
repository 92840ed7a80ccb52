// The playback buffer starts a cache line, whatever its size and however often it is made again.
#include "libbramble/Sources/Sorrel2022/LineAlignedBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

bool startsALine(const sorrel::LineAlignedBytes& buffer)
{
    return reinterpret_cast<std::uintptr_t>(buffer.data()) % sorrel::kCacheLineBytes == 0;
}

TEST(LineAlignedBuffer, StartsACacheLineAtEverySizeAndAfterEveryReallocation)
{
    // The sizes a stream's buffer takes (a 40 ms chunk of 16 kHz mono, 48 kHz stereo, the echo
    // canceller's block) and odd ones, grown and shrunk in turn; other allocations in between
    // leave the general allocator at other offsets.
    const std::size_t sizes[] = {1, 17, 1280, 7680, 3, 65536, 100, 7680, 7681};
    sorrel::LineAlignedBytes buffer;
    std::vector<std::vector<uint8_t>> others;
    for (const std::size_t size : sizes) {
        others.emplace_back(size % 48 + 1);
        buffer.assign(size, 0);
        ASSERT_TRUE(startsALine(buffer)) << "size " << size;
        buffer.resize(size * 3 + 5);
        ASSERT_TRUE(startsALine(buffer)) << "size " << size * 3 + 5;
        EXPECT_EQ(buffer[size - 1], 0);
        sorrel::LineAlignedBytes copy = buffer;
        ASSERT_TRUE(startsALine(copy));
        EXPECT_EQ(copy, buffer);
    }
}

} // namespace
