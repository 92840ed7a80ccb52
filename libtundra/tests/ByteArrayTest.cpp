// Tests of the byte buffer.

#include "libtundra/Sources/UTILS/ByteArray.h"
#include "libtundra/Sources/UTILS/DataQueueList.h"
#include "libtundra/Sources/UTILS/iAP2Utils.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/WaitFor.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using IAP2::ByteArray;

std::string text(const ByteArray& array)
{
    return std::string(array.constData(), static_cast<std::size_t>(array.length()));
}

ByteArray of(const char* content)
{
    ByteArray array;
    array.append(const_cast<char*>(content));
    return array;
}

TEST(ByteArray, ConstructionAndGrowth)
{
    plumex::LogCapture capture;
    ByteArray nullSource(nullptr, 5);
    char five[] = "12345";
    ByteArray zeroLength(five, 0);
    EXPECT_THAT(capture, zorv::test::Logged("ERROR : append() pStr["));
    for (ByteArray* empty : {&nullSource, &zeroLength}) {
        EXPECT_EQ(empty->length(), 0);
        EXPECT_EQ(empty->capacity(), 1);
        empty->append('x');
        EXPECT_EQ(text(*empty), "x");
    }
    ByteArray abc = of("abc");
    EXPECT_EQ(abc.length(), 3);
    EXPECT_EQ(abc.capacity(), 4);
    EXPECT_STREQ(abc.constData(), "abc");
    ByteArray copy(abc);
    copy.append(abc);
    EXPECT_STREQ(copy.constData(), "abcabc");
    ByteArray moved(std::move(copy));
    EXPECT_EQ(copy.data(), nullptr);
    EXPECT_EQ(copy.length(), 0);
    copy = abc;
    EXPECT_STREQ(copy.constData(), "abc");
    EXPECT_STREQ(moved.constData(), "abcabc");
}

TEST(ByteArray, MidResizeReserveClear)
{
    plumex::LogCapture capture;
    const ByteArray abcd = of("abcd");
    struct MidCase {
        int pos;
        int len;
        const char* expected;
    };
    const MidCase mids[] = {{1, -1, "bcd"}, {1, 10, "bcd"}, {1, 2, "bc"}, {4, -1, ""}, {-1, -1, ""}, {9, -1, ""}};
    for (const MidCase& m : mids) {
        EXPECT_EQ(text(abcd.mid(m.pos, m.len)), m.expected) << m.pos << "," << m.len;
    }
    EXPECT_THAT(capture, zorv::test::Logged("mid error : pos < 0"));
    EXPECT_THAT(capture, zorv::test::Logged("mid error : pos >= mAllocSize"));

    ByteArray resized = of("abcd");
    resized.resize(2);
    EXPECT_STREQ(resized.constData(), "ab");
    EXPECT_EQ(resized.capacity(), 5);
    resized.resize(6);
    EXPECT_EQ(resized.length(), 6);
    EXPECT_EQ(resized.capacity(), 7);
    resized.resize(-1);
    EXPECT_EQ(resized.length(), 6);

    ByteArray reserved = of("abc");
    reserved.reserve(reserved.capacity());
    EXPECT_THAT(capture, zorv::test::Logged("reserve error : size error"));
    reserved.reserve(100);
    EXPECT_EQ(reserved.capacity(), 101);
    EXPECT_STREQ(reserved.constData(), "abc");

    ByteArray big;
    big.reserve(1999);
    EXPECT_EQ(big.capacity(), 2000);
    big.append(const_cast<char*>("xyz"));
    big.clear();
    EXPECT_EQ(big.capacity(), 1);
    EXPECT_EQ(big.length(), 0);
    reserved.clear();
    EXPECT_EQ(reserved.capacity(), 101);
}

struct Received {
    // Guards values: the queue's handler thread appends, the test's thread reads; a leaf.
    std::mutex mutex;
    std::vector<int> values;
};
Received gReceived;

void takeItem(void* item)
{
    std::lock_guard<std::mutex> lock(gReceived.mutex);
    gReceived.values.push_back(*static_cast<int*>(item));
    iAP2_free(item);
}

void* itemHolding(int value)
{
    auto* item = static_cast<int*>(iAP2_malloc(sizeof(int)));
    *item = value;
    return item;
}

TEST(DataQueueList, HandsItemsInOrderAndReleasesTheRestAtTheEnd)
{
    {
        std::lock_guard<std::mutex> lock(gReceived.mutex);
        gReceived.values.clear();
    }
    {
        IAP2::DataQueueList queue(takeItem);
        EXPECT_EQ(queue.addDataQueue(itemHolding(1)), 1);
        EXPECT_EQ(queue.addDataQueue(itemHolding(2)), 1);
        EXPECT_EQ(queue.addDataQueue(nullptr), 0);
        ASSERT_TRUE(zorv::test::waitFor([] {
            std::lock_guard<std::mutex> lock(gReceived.mutex);
            return gReceived.values.size() == 2;
        }));
    }
    std::lock_guard<std::mutex> lock(gReceived.mutex);
    EXPECT_EQ(gReceived.values, (std::vector<int>{1, 2}));
}

} // namespace
