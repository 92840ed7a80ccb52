// Tests of the lists and the guarded allocator.

#include "libtundra/Sources/UTILS/iAP2List.h"
#include "libtundra/Sources/UTILS/iAP2Status.h"
#include "libtundra/Sources/UTILS/iAP2Utils.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/TempDir.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(Iap2Allocator, ZeroedBlocksAndRefusedForeignPointers)
{
    plumex::LogCapture capture;
    auto* block = static_cast<unsigned char*>(iAP2_malloc(32));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(block[i], 0);
    }
    iAP2_free(block);
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("tainted")));

    void* foreign = std::calloc(1, 64);
    iAP2_free(static_cast<char*>(foreign) + 16);
    EXPECT_THAT(capture, zorv::test::Logged("iAP2_free error : freeAddress is tainted!!"));
    std::free(foreign);  // refused above, so still ours to release

    iAP2_free(nullptr);
    EXPECT_THAT(capture, zorv::test::Logged("iAP2_free error : malloc data is already NULL"));
    void* empty = iAP2_malloc(0);
    EXPECT_NE(empty, nullptr);
    iAP2_free(empty);
}

TEST(Iap2Queue, FirstInFirstOut)
{
    iAP2ListNode* head = nullptr;
    iAP2ListNode* tail = nullptr;
    queueInit(&head, &tail);
    int a = 1, b = 2, c = 3;
    EXPECT_EQ(queuePut(head, tail, &a), 1);
    EXPECT_EQ(queuePut(head, tail, &b), 1);
    EXPECT_EQ(queuePut(head, tail, &c), 1);
    EXPECT_EQ(queueGetCount(head, tail), 3u);
    EXPECT_EQ(queueGet(head, tail), &a);
    EXPECT_EQ(queueGet(head, tail), &b);
    EXPECT_EQ(queueGet(head, tail), &c);
    EXPECT_EQ(queueGet(head, tail), nullptr);
    queueFinal(head, tail, 0);
}

TEST(Iap2List, InsertFindDeleteAndSentinels)
{
    plumex::LogCapture capture;
    iAP2ListNode* head = nullptr;
    iAP2ListNode* tail = nullptr;
    listInitNode(&head, &tail);
    int a = 1, b = 2;
    EXPECT_EQ(listInsertDataAfterNode(head, tail, &a, tail), 0);
    EXPECT_TRUE(capture.texts().empty());
    EXPECT_EQ(listInsertDataBeforeNode(head, tail, &b, tail), 1);
    EXPECT_EQ(listInsertDataAfterNode(head, tail, &a, head), 1);
    EXPECT_EQ(listGetDataAfterNode(head, tail, head), &a);
    iAP2ListNode* nodeB = listFindNodeWithData(head, tail, &b);
    ASSERT_NE(nodeB, nullptr);
    EXPECT_EQ(listGetNodeBeforeNode(head, tail, nodeB), listFindNodeWithData(head, tail, &a));
    EXPECT_EQ(listDeleteNode(head, tail, head), 0);
    EXPECT_THAT(capture, zorv::test::Logged("is pHead["));
    iAP2ListNode stranger{nullptr, head, tail};
    EXPECT_EQ(listDeleteNode(head, tail, &stranger), 0);
    EXPECT_THAT(capture, zorv::test::Logged("is not member of this list"));
    EXPECT_EQ(listDeleteNodeWithData(head, tail, &a), 1);
    EXPECT_EQ(listDeleteNodeWithData(head, tail, &a), 0);
    EXPECT_EQ(listGetNodeCount(head, tail), 1u);
    // Data from the allocator is released with the list when asked.
    void* kept = iAP2_malloc(8);
    EXPECT_EQ(queuePut(head, tail, kept), 1);
    listClearAllNode(head, tail, 0);
    EXPECT_EQ(listGetNodeCount(head, tail), 0u);
    iAP2_free(kept);  // not the list's to release
    EXPECT_EQ(queuePut(head, tail, iAP2_malloc(8)), 1);
    listFinalNode(head, tail, 1);
    EXPECT_EQ(listGetNodeCount(nullptr, nullptr), 0u);
}

TEST(Iap2Bytes, BigEndianReaders)
{
    plumex::LogCapture capture;
    const uint8_t high[] = {0x80, 0, 0, 0};
    const uint8_t max[] = {0x7F, 0xFF, 0xFF, 0xFF};
    const uint8_t three[] = {1, 0, 0};
    const uint8_t nine[] = {0xEE, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(getUintFromBytes_C(high, 4, 0, 4), 0);
    EXPECT_THAT(capture, zorv::test::Logged("ERROR : intValue << 8 undefined behavior"));
    EXPECT_EQ(getUintFromBytes_C(max, 4, 0, 4), 2147483647);
    EXPECT_EQ(getUint16FromBytes_C(three, 3, 0, 3), 0);
    EXPECT_THAT(capture, zorv::test::Logged("data is larger then UINT16_MAX"));
    EXPECT_EQ(getUint16FromBytes_C(three, 3, 0, 2), 0x0100);
    EXPECT_EQ(getUint8FromBytes_C(three, 3, 2, 1), 0);
    EXPECT_EQ(getUint32FromBytes_C(max, 4, 1, 3), 0xFFFFFFu);
    EXPECT_EQ(getUint64FromBytes_C(nine, 9, 0, 9), 0x0102030405060708ULL);
    capture.clear();
    EXPECT_EQ(getUint64FromBytes_C(max, 4, 2, 4), 0u);
    EXPECT_THAT(capture, zorv::test::Logged("ERROR : data[i] out of range"));
    EXPECT_EQ(getUint64FromBytes_C(max, 4, -1, 1), 0u);
    EXPECT_THAT(capture, zorv::test::Logged("nStartIdx < 0"));
    EXPECT_EQ(getUint64FromBytes_C(max, 4, 0, -1), 0u);
    EXPECT_THAT(capture, zorv::test::Logged("nLength < 0"));
    EXPECT_EQ(getUint64FromBytes_C(max, 4, 2147483640, 10), 0u);
    EXPECT_THAT(capture, zorv::test::Logged("nStartIdx + nLength overflow"));
}

TEST(Iap2Bytes, MacTexts)
{
    struct Case {
        const char* text;
        int status;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"A0B1C2D3E4F5", 0, {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5}},
        {"zz0102030405", 0, {0, 1, 2, 3, 4, 5}},
        {"A0B1", 0, {0xA0, 0xB1, 0, 0, 0, 0}},
        {"", kIAP2BadArgumentErr, {}},
    };
    for (const Case& c : cases) {
        uint8_t bytes[6] = {};
        EXPECT_EQ(changeStringToByteArrayForBtMacAddr(bytes, c.text), c.status) << c.text;
        if (c.status == 0) {
            EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6), c.bytes) << c.text;
        }
    }
    uint8_t bytes[6] = {};
    EXPECT_EQ(changeStringToByteArrayForBtMacAddr(bytes, nullptr), kIAP2BadArgumentErr);
    EXPECT_EQ(changeStringToByteArrayForBtMacAddr(nullptr, "A0B1C2D3E4F5"), kIAP2BadArgumentErr);
}

TEST(Iap2Bytes, HexDumpRows)
{
    uint8_t data[20];
    for (int i = 0; i < 20; ++i) {
        data[i] = static_cast<uint8_t>(i);
    }
    std::fflush(stderr);
    testing::internal::CaptureStderr();
    printDataByHexa("dump", data, 20);
    std::fflush(stderr);
    const std::string dump = testing::internal::GetCapturedStderr();
    EXPECT_NE(dump.find("   [0000] 00010203 04050607 08090a0b 0c0d0e0f\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("   [0016] 10111213\n"), std::string::npos) << dump;
}

TEST(Iap2Shell, RunsTheCommandLineAndWaits)
{
    zorv::test::TempDir dir;
    const std::string pattern = dir.file("out");
    run_system_cmd(("echo done > " + pattern).c_str());
    FILE* file = std::fopen(pattern.c_str(), "r");
    ASSERT_NE(file, nullptr);
    char line[16] = {};
    ASSERT_NE(std::fgets(line, sizeof(line), file), nullptr);
    std::fclose(file);
    EXPECT_STREQ(line, "done\n");
}

} // namespace
