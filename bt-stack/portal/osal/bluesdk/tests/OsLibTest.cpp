// The memory and text helpers the stack kit calls by name.

#include <stackkit/osapi.h>

#include "bt-stack/testing/RuntimeFixture.h"

#include <cstring>
#include <functional>
#include <string>

namespace quenta::test {
namespace {

class OsLib : public RuntimeFixture {};

TEST_F(OsLib, TextHelpers)
{
    EXPECT_EQ(OS_StrCmp("abc", "abc"), 0);
    EXPECT_EQ(OS_StrCmp("abc", "abd"), 1);
    EXPECT_EQ(OS_StrCmp("abd", "abc"), 1) << "no ordering";
    EXPECT_EQ(OS_StrLen("quenta"), 6);

    struct ItoaCase {
        U32 value;
        const char* text;
        U8 result;
    };
    for (const ItoaCase& c : {ItoaCase{0, "0", 2}, ItoaCase{4294967295u, "4294967295", 11}, ItoaCase{907, "907", 4}}) {
        char buffer[16];
        EXPECT_EQ(OS_Itoa(buffer, c.value), c.result);
        EXPECT_STREQ(buffer, c.text);
    }
    struct AtoiCase {
        const char* text;
        U32 value;
    };
    for (const AtoiCase& c : {AtoiCase{"123abc", 123}, AtoiCase{"-5", 0}, AtoiCase{" 7", 0},
                              AtoiCase{"4294967296", 0}}) {
        EXPECT_EQ(OS_Atoi(c.text), c.value) << c.text;
    }

    char small[5];
    OS_StrCopy(small, "abcdefg", sizeof small);
    EXPECT_STREQ(small, "abcd");
    char joined[8] = "abc";
    EXPECT_EQ(OS_StrCat(joined, "defghij", sizeof joined), joined);
    EXPECT_STREQ(joined, "abcdefg");
    EXPECT_EQ(OS_StrStr("haystack", "xx"), nullptr);
    EXPECT_STREQ(OS_StrStr("haystack", "st"), "stack");
}

TEST_F(OsLib, NullArgumentsAreReportedNotFollowed)
{
    struct Case {
        const char* call;
        std::function<void()> run;
    };
    char buffer[4] = "xy";
    const Case cases[] = {
        {"OS_StrCmp called with null string", [] { EXPECT_EQ(OS_StrCmp(nullptr, "a"), 1); }},
        {"OS_StrLen called with null string", [] { EXPECT_EQ(OS_StrLen(nullptr), 0); }},
        {"OS_StrCopy called with null parameter", [&] { OS_StrCopy(buffer, nullptr, 4); }},
        {"OS_Itoa called with null buffer", [] { EXPECT_EQ(OS_Itoa(nullptr, 5), 0); }},
        {"OS_Atoi called with null string", [] { EXPECT_EQ(OS_Atoi(nullptr), 0u); }},
    };
    for (const Case& c : cases) {
        c.run();
        EXPECT_TRUE(logged(c.call));
    }
    EXPECT_STREQ(buffer, "xy");
}

TEST_F(OsLib, MemoryHelpers)
{
    const uint8_t a[3] = {1, 2, 3};
    const uint8_t b[3] = {1, 2, 3};
    EXPECT_TRUE(OS_MemCmp(a, 3, b, 3));
    EXPECT_FALSE(OS_MemCmp(a, 3, b, 2)) << "equal bytes, different lengths";
    auto* block = static_cast<uint8_t*>(OS_Malloc(8));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(OS_MemSet(block, 0xAB, 8), block);
    OS_MemCopy(block, a, 0);
    EXPECT_EQ(block[0], 0xAB) << "length 0 copies nothing";
    OS_MemCopy(block, a, 3);
    EXPECT_EQ(std::memcmp(block, a, 3), 0);
    block = static_cast<uint8_t*>(OS_ReAlloc(block, 32));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[2], 3);
    EXPECT_TRUE(OS_Free(block));
}

} // namespace
} // namespace quenta::test
