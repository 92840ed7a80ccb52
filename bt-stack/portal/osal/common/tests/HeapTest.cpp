// The tracked heap: guard words, fill patterns, pools, damaged blocks and the memory log.

#include <quenta/qjosal_heap.h>

#include "bt-stack/testing/RuntimeFixture.h"

#include <cstring>

namespace quenta::test {
namespace {

// Adds nothing to RuntimeFixture, which supplies the captured log read through log_ and logged().
class Heap : public RuntimeFixture {};

uint32_t word(const void* p)
{
    // Copied bytewise, so the address needs no alignment and no aliasing rule is broken.
    uint32_t w = 0;
    memcpy(&w, p, sizeof w);
    return w;
}

// The smallest request shows the layout: 1 byte is rounded up to 4, so the footer starts at p + 4,
// while the header's guard word lies 8 bytes before the user address.
TEST_F(Heap, BlockCarriesGuardsAndZeroedBytes)
{
    auto* p = static_cast<uint8_t*>(QJOSAL_Malloc(1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(QJOSALMEM_REQUIRED_SIZE(1), 64u);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(word(p + 4), QJOSAL_MEM_FOOTER_PATTERN) << "the footer sits 4 bytes behind the user address";
    EXPECT_EQ(word(p - 8), QJOSAL_MEM_HEADER_PATTERN);
    EXPECT_TRUE(QJOSAL_Free(p));
}

TEST_F(Heap, FreedPoolBlockIsFilledAndPoolsFallThroughToLargerBlocksThenTheHeap)
{
    // Pool 1 holds 16 blocks of 256 bytes and 4 of 512 bytes; 65 bytes need a 256-byte block.
    std::vector<uint8_t*> blocks;
    for (int i = 0; i < 20; ++i) {
        auto* p = static_cast<uint8_t*>(QJOSAL_PoolAlloc(1, 65, FALSE));
        ASSERT_NE(p, nullptr) << i;
        // In a pool block the footer sits at the end of the block, whatever size was asked for: at
        // 256 for the first 16 blocks, at 512 for the last 4.
        EXPECT_EQ(word(p + (i < 16 ? 256 : 512)), QJOSAL_MEM_FOOTER_PATTERN) << i;
        blocks.push_back(p);
    }
    // All 20 blocks are out. The last argument decides what happens now: FALSE gives null, TRUE
    // falls back to the heap, where 65 bytes round up to 68 and put the footer there.
    EXPECT_EQ(QJOSAL_PoolAlloc(1, 65, FALSE), nullptr);
    auto* fromHeap = static_cast<uint8_t*>(QJOSAL_PoolAlloc(1, 65, TRUE));
    ASSERT_NE(fromHeap, nullptr);
    EXPECT_EQ(word(fromHeap + 68), QJOSAL_MEM_FOOTER_PATTERN);
    EXPECT_TRUE(QJOSAL_Free(fromHeap));
    // Known contents first, so that the fill found later must come from the release.
    memset(blocks[0], 0xAB, 65);
    EXPECT_TRUE(QJOSAL_Free(blocks[0]));
    // A pool block stays addressable after its release: its bytes now hold the fill.
    for (int i = 0; i < 65; ++i) {
        EXPECT_EQ(blocks[0][i], QJOSAL_MEM_FREED_FILL) << i;
    }
    // Starts at 1 because block 0 has already been freed.
    for (size_t i = 1; i < blocks.size(); ++i) {
        QJOSAL_Free(blocks[i]);
    }
}

TEST_F(Heap, EveryHundredTwentyEighthPoolFailureLogsOneLine)
{
    EXPECT_EQ(QJOSAL_PoolAlloc(2, 8, FALSE), nullptr) << "pool 2 has no blocks";
    // The failure count belongs to the process: any 128 failures in a row log exactly one line.
    std::vector<void*> held;
    for (int i = 0; i < 128; ++i) {
        // Each call misses the empty pool and is then served from the heap, so it counts as a
        // failure and still returns a block.
        held.push_back(QJOSAL_PoolAlloc(2, 8, TRUE));
        ASSERT_NE(held.back(), nullptr);
    }
    ASSERT_TRUE(logged("pool failures"));
    const std::string first = log_.matching("pool failures").front();
    log_.clear();
    for (int i = 0; i < 128; ++i) {
        held.push_back(QJOSAL_PoolAlloc(2, 8, TRUE));
    }
    // Logged after the batch: once the marker has shown up, a line from the batch should be there
    // too, and the count of exactly one means something.
    QJLOG_Log(QJLOG_LEVEL_INFO, 1, "f", "f", 1, "marker after 128");
    ASSERT_TRUE(logged("marker after 128"));
    const auto lines = log_.matching("pool failures");
    ASSERT_EQ(lines.size(), 1u);
    // Reads the number in front of " pool failures". In "... 256 pool failures" the backward
    // search from the last digit stops at the space before 256, and stoi ends at the space after
    // it.
    const auto countIn = [](const std::string& line) {
        const auto end = line.rfind(" pool failures");
        return std::stoi(line.substr(line.rfind(' ', end - 1) + 1));
    };
    EXPECT_EQ(countIn(lines[0]), countIn(first) + 128);
    EXPECT_NE(lines[0].find("Allocate 8 bytes from poolId 2 failed.  "), std::string::npos) << lines[0];
    for (void* p : held) {
        QJOSAL_Free(p);
    }
}

// Overwrites one guard word at a time and expects the release to be refused, with the block's
// contents and its place in the listing unchanged.
TEST_F(Heap, DamagedGuardsAreReportedAndTheBlockIsLeftAlone)
{
    QJLOG_SetAbortLevel(1);
    struct Case {
        const char* name;
        int offset; // from the user address
        const char* report;
    };
    // The blocks below are 5 bytes long, rounded up to 8, which puts the footer at +8; the
    // header's guard is at -8.
    const Case cases[] = {
        {"footer", 8, "Assert failed: (QJOSAL_MEM_FOOTER_PATTERN == pFtr->footer)"},
        {"header", -4 - 4, "Assert failed: (QJOSAL_MEM_HEADER_PATTERN == pHdr->u.hdr.hdr)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* p = static_cast<uint8_t*>(QJOSAL_Malloc(5));
        ASSERT_NE(p, nullptr);
        memset(p, 0x11, 5);
        uint32_t saved = 0;
        memcpy(&saved, p + c.offset, 4);
        const uint32_t damage = 0xDEADBEEF;
        memcpy(p + c.offset, &damage, 4);
        EXPECT_FALSE(QJOSAL_Free(p));
        EXPECT_TRUE(logged(c.report));
        EXPECT_EQ(p[0], 0x11) << "the user bytes are not overwritten";
        int listed = 0;
        // Counts the listed blocks of exactly 5 bytes, so no other live block may have that size.
        QJOSAL_ForEachMemoryLocation(
            [](void* ctx, const QJOSAL_MemLocation_t* location) { *static_cast<int*>(ctx) += location->size == 5; },
            &listed);
        EXPECT_EQ(listed, 1) << "the block is still listed";
        // With the guard restored the release succeeds, which shows that the refused attempt left
        // the block usable and keeps the test from leaking it.
        memcpy(p + c.offset, &saved, 4);
        EXPECT_TRUE(QJOSAL_Free(p));
    }
}

// A null on either side makes the copy do nothing and return the destination as given: null in the
// first call, the untouched buffer in the second.
TEST_F(Heap, CopyAndFillWithANullPointerTouchNothing)
{
    QJLOG_SetAbortLevel(1);
    uint8_t buffer[4] = {1, 2, 3, 4};
    EXPECT_EQ(QJOSAL_MemCopy(nullptr, buffer, 4), nullptr);
    EXPECT_EQ(QJOSAL_MemCopy(buffer, nullptr, 4), buffer);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(QJOSAL_MemSet(nullptr, 0, 4), nullptr);
    EXPECT_TRUE(logged("Assert failed: (pDest && pSource)"));
    EXPECT_TRUE(logged("Assert failed: (pDest)"));
    uint8_t copy[4] = {};
    EXPECT_EQ(QJOSAL_MemCopy(copy, buffer, 4), copy);
    EXPECT_EQ(memcmp(copy, buffer, 4), 0);
}

// Shrinks 8 bytes to 3: the first 3 survive and the footer moves to offset 4. From then on only q
// may be used or freed.
TEST_F(Heap, ReAllocKeepsThePlaceAndTheSmallerSize)
{
    auto* p = static_cast<uint8_t*>(QJOSAL_Malloc(8));
    memcpy(p, "abcdefgh", 8);
    auto* q = static_cast<uint8_t*>(QJOSAL_ReAlloc(p, 3));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(memcmp(q, "abc", 3), 0);
    EXPECT_EQ(word(q + 4), QJOSAL_MEM_FOOTER_PATTERN);
    std::vector<std::string> lines;
    // The lambda captures nothing so that it converts to a plain function pointer; the vector
    // travels as the context.
    QJOSAL_PrintMemLog(
        [](const char* text, uint32_t, void* context, uint32_t, uint32_t, uint32_t, const char*, const char*,
           uint32_t) { static_cast<std::vector<std::string>*>(context)->push_back(text); },
        &lines);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Ptr;Size;Timestamp;File;Line\n");
    std::string all;
    for (const auto& line : lines) {
        all += line;
    }
    // Accepts the size either at the end of a row or between two separators: if ";3\n" is missing,
    // ";3;" has to be found, otherwise the 0 passes.
    EXPECT_NE(all.find(";3\n") == std::string::npos ? all.find(";3;") : 0, std::string::npos);
    EXPECT_NE(all.find("HeapTest.cpp"), std::string::npos) << all;
    EXPECT_NE(all.find(";130;"), std::string::npos) << "the listing's own buffer is listed";
    QJOSAL_Free(q);
    // Freeing null counts as success but leaves a line in the log.
    EXPECT_TRUE(QJOSAL_Free(nullptr));
    EXPECT_TRUE(logged("Free of NULL pointer"));
}

} // namespace
} // namespace quenta::test
