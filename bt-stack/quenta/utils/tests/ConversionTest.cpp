// Status, number and text helpers, and G.711 companding.

#include <quenta/lin2log.h>
#include <quenta/qjutils.h>

#include "bt-stack/testing/RuntimeFixture.h"

namespace quenta::test {
namespace {

class Conversion : public RuntimeFixture {};

TEST_F(Conversion, KitStatusesBecomeLibraryStatuses)
{
    struct Case {
        uint32_t kit;
        QJSTATUS_t sdk;
        QJSTATUS_t obex;
    };
    const Case cases[] = {
        {0, QJSTATUS_OK, QJSTATUS_OK},
        {1, QJSTATUS_ERROR, QJSTATUS_OK},
        {2, QJSTATUS_OK, QJSTATUS_OK},
        {3, QJSTATUS_ERROR, QJSTATUS_NO_CONNECTION},
        {5, QJSTATUS_BUSY, QJSTATUS_BUSY},
        {11, QJSTATUS_BUSY, QJSTATUS_BUSY},
        {13, QJSTATUS_ERROR, QJSTATUS_NOT_FOUND},
        {16, QJSTATUS_REMOTE_TIMEOUT, QJSTATUS_ERROR},
        {17, QJSTATUS_NO_CONNECTION, QJSTATUS_ERROR},
        {18, QJSTATUS_ERROR, QJSTATUS_INVALID_PARAMETER},
        {23, QJSTATUS_NOT_SUPPORTED, QJSTATUS_ERROR},
        {34, QJSTATUS_ERROR, QJSTATUS_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kit);
        EXPECT_EQ(QJUTILS_ConvertBlueSdkStatus(c.kit), c.sdk);
        EXPECT_EQ(QJUTILS_ConvertObStatus(c.kit), c.obex);
    }
    EXPECT_TRUE(logged("Unknown status converted 3"));
    EXPECT_TRUE(log_.matching("Unknown status converted 2").empty());
    EXPECT_TRUE(log_.matching("Unknown status converted 34").empty());
    struct L2cap {
        uint16_t reason;
        QJSTATUS_t status;
    };
    for (const L2cap& c : {L2cap{1, QJSTATUS_OK}, L2cap{2, QJSTATUS_REMOTE_TIMEOUT}, L2cap{3, QJSTATUS_NO_CONNECTION},
                           L2cap{130, QJSTATUS_NOT_ALLOWED}, L2cap{68, QJSTATUS_NOT_SUPPORTED},
                           L2cap{7, QJSTATUS_ERROR}}) {
        EXPECT_EQ(QJUTILS_ConvertL2CapStatus(c.reason), c.status) << c.reason;
    }
}

TEST_F(Conversion, AddressesNumbersAndBits)
{
    const bdAddr a{{1, 2, 3, 4, 5, 6, 0x20}};
    const bdAddr sameButLe{{1, 2, 3, 4, 5, 6, 0}};
    const bdAddr zeroTyped{{0, 0, 0, 0, 0, 0, 0x20}};
    EXPECT_TRUE(QJUTILS_addrcmp(&a, &a));
    EXPECT_FALSE(QJUTILS_addrcmp(&a, &sameButLe));
    EXPECT_FALSE(QJUTILS_addrcmp(&a, nullptr));
    EXPECT_TRUE(QJUTILS_iszeroaddr(&zeroTyped));
    EXPECT_FALSE(QJUTILS_ValidBdAddress(&zeroTyped));
    EXPECT_FALSE(QJUTILS_ValidBdAddress(nullptr));
    EXPECT_TRUE(QJUTILS_ValidBdAddress(&a));

    EXPECT_TRUE(QJUTILS_Time1LessThanTime2(0xFFFFFFF0u, 0x10));
    EXPECT_FALSE(QJUTILS_Time1LessThanTime2(0x10, 0xFFFFFFF0u));
    EXPECT_FALSE(QJUTILS_Time1LessThanTime2(5, 5));

    char out[40];
    EXPECT_EQ(QJUTILS_snprintf(out, 4, "%s", "0123456789"), -1);
    EXPECT_STREQ(out, "012");
    EXPECT_EQ(QJUTILS_snprintf(nullptr, 0, "%s", "0123456789"), 10);
    EXPECT_EQ(QJUTILS_64BitToAsciiHex(0, out), 1u);
    EXPECT_STREQ(out, "0");
    QJUTILS_128BitToAsciiHex(0x1, 0xAB, out);
    EXPECT_STREQ(out, "AB0000000000000001");
    EXPECT_EQ(QJUTILS_AsciiHexTo64Bit("1fG", 3), 0x1Fu);
    EXPECT_EQ(QJUTILS_AsciiTo64Bit("12345x", 4), 1234u);

    struct Bits {
        uint32_t value;
        uint8_t high;
        uint8_t low;
    };
    for (const Bits& b : {Bits{0, 0, 0}, Bits{0x80, 8, 8}, Bits{0x81, 8, 1}, Bits{0x80000000u, 32, 32}}) {
        EXPECT_EQ(QJUTILS_BitPos(b.value), b.high) << b.value;
        EXPECT_EQ(QJUTILS_BitPosFirst(b.value), b.low) << b.value;
    }
    EXPECT_EQ(QJUTILS_RangeConversion(0, 127, 0, 15, 64), 8u);
    EXPECT_EQ(QJUTILS_RangeConversion(0, 127, 0, 100, 127), 100u);
    EXPECT_EQ(QJUTILS_RangeConversion(0, 127, 0, 100, 64), 50u);
    uint8_t be[4];
    QJUTILS_StoreBE32(be, 0x01020304);
    EXPECT_EQ(be[0], 1);
    EXPECT_EQ(be[3], 4);
    const uint8_t hay[] = "abcabd";
    EXPECT_EQ(QJUTILS_LocateSubstring(hay, 6, reinterpret_cast<const uint8_t*>("abd"), 3), hay + 3);
    EXPECT_EQ(QJUTILS_LocateSubstring(hay, 6, reinterpret_cast<const uint8_t*>("abx"), 3), nullptr);
    EXPECT_STREQ(QJUTILS_RemoveFilePath("/a/b\\c.c"), "c.c");
    EXPECT_STREQ(QJUTILS_RemoveFilePath("/root"), "/root");
}

TEST_F(Conversion, G711FollowsTheStandardsSegments)
{
    EXPECT_EQ(linear2ulaw_sample(0), 0xFF);
    EXPECT_EQ(linear2alaw_sample(0), 0xD5);
    EXPECT_EQ(linear2alaw_sample(-1), 0x55) << "the smallest negative step";
    EXPECT_EQ(linear2alaw_sample(32767), 0xAA);
    EXPECT_EQ(linear2alaw_sample(-32768), 0x2A);
    EXPECT_EQ(linear2ulaw_sample(32767), 0x80);
    EXPECT_EQ(linear2ulaw_sample(-32768), 0x00);
    EXPECT_EQ(alaw2linear_sample(0xD5), 8);
    EXPECT_EQ(alaw2linear_sample(0xAA), 32256);
    EXPECT_EQ(ulaw2linear_sample(0xFF), 0);
    EXPECT_EQ(ulaw2linear_sample(0x80), 32124);
    EXPECT_EQ(ulaw2linear_sample(0x00), -32124);
    // Every code decodes to a value that encodes to the same code (mu-law has two zeros).
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(linear2alaw_sample(alaw2linear_sample(static_cast<uint8_t>(code))), code);
        if (code != 0x7F) {
            EXPECT_EQ(linear2ulaw_sample(ulaw2linear_sample(static_cast<uint8_t>(code))), code);
        }
    }
    // Encoding never goes backwards as the sample grows.
    for (int pcm = -32767; pcm < 32767; ++pcm) {
        const int16_t a = alaw2linear_sample(linear2alaw_sample(static_cast<int16_t>(pcm)));
        const int16_t b = alaw2linear_sample(linear2alaw_sample(static_cast<int16_t>(pcm + 1)));
        ASSERT_LE(a, b) << pcm;
    }
    int16_t pcm[3] = {0, 1000, -1000};
    uint8_t codes[2];
    EXPECT_EQ(linear2uLaw(pcm, 3, codes, 2), 2u);
    int16_t back[3];
    EXPECT_EQ(uLaw2Linear(codes, 2, back, 3), 2u);
    EXPECT_EQ(back[0], 0);
    QJLOG_SetAbortLevel(1);
    uint8_t same[4] = {};
    EXPECT_EQ(aLaw2Linear(same, 2, reinterpret_cast<int16_t*>(same), 2), 0u);
    EXPECT_TRUE(logged("Assert failed: ((void *)linBuf != (void *)alawBuf)"));
}

} // namespace
} // namespace quenta::test
