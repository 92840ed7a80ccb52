// Status, number and text helpers, and G.711 companding.

#include <quenta/lin2log.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjutils.h>

#include "bt-stack/testing/RuntimeFixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quenta::test {
namespace {

// Checks the conversion helpers and the G.711 routines, mostly with tables of inputs and expected
// results that a loop feeds to the function under test. Where every input can be tried, as with
// the 256 companding codes, the tests go through all of them and check properties such as round
// trips instead of fixed values. Buffers and results are often filled with a marker first, so that
// a missing or stray write shows. The fixture supplies the captured log, which is searched for the
// warnings that bad input has to leave.
class Conversion : public RuntimeFixture {};

TEST_F(Conversion, KitStatusesBecomeLibraryStatuses)
{
    // One number goes through both converters, so each row shows where the two numberings differ,
    // as at 1, 3, 13 and 16 to 23.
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
        // Names the status in the failure message, since both expectations below share one line
        // for all rows.
        SCOPED_TRACE(c.kit);
        EXPECT_EQ(QJUTILS_ConvertBlueSdkStatus(c.kit), c.sdk);
        EXPECT_EQ(QJUTILS_ConvertObStatus(c.kit), c.obex);
    }
    // 3 is in none of the first converter's lists, so it warns.
    EXPECT_TRUE(logged("Unknown status converted 3"));
    EXPECT_THAT(log_, ::testing::Not(zorv::test::Logged("Unknown status converted 2")));
    // 34 becomes an error too, but as a known code it must stay quiet. The second converter does
    // log 34, with the text "Unknown status:", which does not match here.
    EXPECT_THAT(log_, ::testing::Not(zorv::test::Logged("Unknown status converted 34")));
    struct L2cap {
        uint16_t reason;
        QJSTATUS_t status;
    };
    // One reason for each outcome; 7 is in no list and takes the final error.
    for (const L2cap& c : {L2cap{1, QJSTATUS_OK}, L2cap{2, QJSTATUS_REMOTE_TIMEOUT}, L2cap{3, QJSTATUS_NO_CONNECTION},
                           L2cap{130, QJSTATUS_NOT_ALLOWED}, L2cap{68, QJSTATUS_NOT_SUPPORTED},
                           L2cap{7, QJSTATUS_ERROR}}) {
        EXPECT_EQ(QJUTILS_ConvertL2CapStatus(c.reason), c.status) << c.reason;
    }
}

TEST_F(Conversion, AddressesNumbersAndBits)
{
    // The seventh byte is the address type. It takes part in the comparison but not in the zero
    // test, which the next two addresses show.
    const bdAddr a{{1, 2, 3, 4, 5, 6, 0x20}};
    const bdAddr sameButLe{{1, 2, 3, 4, 5, 6, 0}};
    const bdAddr zeroTyped{{0, 0, 0, 0, 0, 0, 0x20}};
    EXPECT_TRUE(QJUTILS_addrcmp(&a, &a));
    EXPECT_FALSE(QJUTILS_addrcmp(&a, &sameButLe));
    EXPECT_FALSE(QJUTILS_addrcmp(&a, nullptr));
    EXPECT_TRUE(QJUTILS_iszeroaddr(&zeroTyped));
    EXPECT_FALSE(QJUTILS_ValidBdAddress(&zeroTyped));
    // Null is neither zero nor valid, so validity cannot be just the opposite of the zero test.
    EXPECT_FALSE(QJUTILS_ValidBdAddress(nullptr));
    EXPECT_TRUE(QJUTILS_ValidBdAddress(&a));

    // The counter has wrapped between the two times: the first lies 0x20 before the second.
    EXPECT_TRUE(QJUTILS_Time1LessThanTime2(0xFFFFFFF0u, 0x10));
    EXPECT_FALSE(QJUTILS_Time1LessThanTime2(0x10, 0xFFFFFFF0u));
    EXPECT_FALSE(QJUTILS_Time1LessThanTime2(5, 5));

    char out[40];
    // Three characters and the terminator fill the 4 bytes; the cut shows as -1.
    EXPECT_EQ(QJUTILS_snprintf(out, 4, "%s", "0123456789"), -1);
    EXPECT_STREQ(out, "012");
    // Size 0 is the measuring call: it needs no buffer and returns the full length.
    EXPECT_EQ(QJUTILS_snprintf(nullptr, 0, "%s", "0123456789"), 10);
    EXPECT_EQ(QJUTILS_64BitToAsciiHex(0, out), 1u);
    EXPECT_STREQ(out, "0");
    // The low half comes first in the arguments but last in the text, padded to 16 digits.
    QJUTILS_128BitToAsciiHex(0x1, 0xAB, out);
    EXPECT_STREQ(out, "AB0000000000000001");
    EXPECT_EQ(QJUTILS_AsciiHexTo64Bit("1fG", 3), 0x1Fu);
    // The length ends this number, before the letter is reached.
    EXPECT_EQ(QJUTILS_AsciiTo64Bit("12345x", 4), 1234u);

    struct Bits {
        uint32_t value;
        uint8_t high;
        uint8_t low;
    };
    // 0x81 has bits at both ends, so it tells the highest position from the lowest; 0 has no bit
    // and gives 0 for both.
    for (const Bits& b : {Bits{0, 0, 0}, Bits{0x80, 8, 8}, Bits{0x81, 8, 1}, Bits{0x80000000u, 32, 32}}) {
        EXPECT_EQ(QJUTILS_BitPos(b.value), b.high) << b.value;
        EXPECT_EQ(QJUTILS_BitPosFirst(b.value), b.low) << b.value;
    }
    // 64 * 15 / 127 is 7.56 and rounds up; the last case is 50.39 and rounds down.
    EXPECT_EQ(QJUTILS_RangeConversion(0, 127, 0, 15, 64), 8u);
    EXPECT_EQ(QJUTILS_RangeConversion(0, 127, 0, 100, 127), 100u);
    EXPECT_EQ(QJUTILS_RangeConversion(0, 127, 0, 100, 64), 50u);
    uint8_t be[4];
    QJUTILS_StoreBE32(be, 0x01020304);
    EXPECT_EQ(be[0], 1);
    EXPECT_EQ(be[3], 4);
    const uint8_t hay[] = "abcabd";
    // The search has to go past "abc", which shares two characters with the needle, to reach
    // offset 3.
    EXPECT_EQ(QJUTILS_LocateSubstring(hay, 6, reinterpret_cast<const uint8_t*>("abd"), 3), hay + 3);
    EXPECT_EQ(QJUTILS_LocateSubstring(hay, 6, reinterpret_cast<const uint8_t*>("abx"), 3), nullptr);
    EXPECT_STREQ(QJUTILS_RemoveFilePath("/a/b\\c.c"), "c.c");
    // The only separator is at the start, so nothing is removed.
    EXPECT_STREQ(QJUTILS_RemoveFilePath("/root"), "/root");
}

// One table for both byte orders: the same reads are refused, and an accepted read gives each
// order's value of the same bytes.
const uint8_t kReadBytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
// size is what the reader is told, which may be less than the array holds. The two expected values
// are used only when read is true.
struct ReadCase {
    size_t size;
    size_t at;
    uint32_t width;
    bool read;
    uint64_t bigEndian;
    uint64_t littleEndian;
};
// The refused rows cover each bound on its own. In the row with 8, 5 and 4 the array does hold the
// bytes, but 8 - 5 leaves 3, fewer than the 4 wanted. The SIZE_MAX row must be refused by
// comparing offset and size, as offset plus width would wrap to 1.
const ReadCase kReadCases[] = {
    {9, 0, 1, true, 0x01, 0x01},
    {9, 0, 2, true, 0x0102, 0x0201},
    {9, 7, 2, true, 0x0809, 0x0908},                                 // ends on the last byte
    {9, 8, 2, false, 0, 0},                                          // one byte short
    {9, 9, 1, false, 0, 0},                                          // starts at the end
    {9, 10, 1, false, 0, 0},                                         // starts past the end
    {9, 5, 4, true, 0x06070809, 0x09080706},                         // exact length
    {8, 5, 4, false, 0, 0},                                          // the buffer's size counts, not the array's
    {9, 6, 3, true, 0x070809, 0x090807},                             // an odd width
    {9, 1, 8, true, 0x0203040506070809ull, 0x0908070605040302ull}, // the widest
    {9, 0, 9, false, 0, 0},                                          // wider than the value
    {9, 0, 0, false, 0, 0},
    {0, 0, 1, false, 0, 0},
    {9, SIZE_MAX, 2, false, 0, 0}, // an offset that would wrap
};

using ByteOrderReader = Boolean (*)(const uint8_t*, size_t, size_t, uint32_t, uint64_t*);

// Runs the whole table through one reader; the member pointer picks the column with that reader's
// byte order.
void expectReadsOfTheTable(ByteOrderReader read, uint64_t ReadCase::*expected)
{
    for (const ReadCase& c : kReadCases) {
        // A marker that is no expected value in the table: it must still be there after a refused
        // read.
        uint64_t value = 0xAAAA;
        EXPECT_EQ(read(kReadBytes, c.size, c.at, c.width, &value) == TRUE, c.read)
            << "size " << c.size << " at " << c.at << " width " << c.width;
        EXPECT_EQ(value, c.read ? c.*expected : 0xAAAAu)
            << "size " << c.size << " at " << c.at << " width " << c.width;
    }
    uint64_t value = 0;
    EXPECT_FALSE(read(nullptr, 9, 0, 1, &value));
    EXPECT_FALSE(read(kReadBytes, 9, 0, 1, nullptr));
}

TEST_F(Conversion, BigEndianReadsStayInsideTheBuffer)
{
    expectReadsOfTheTable(QJUTILS_ReadBE, &ReadCase::bigEndian);
    const uint8_t* bytes = kReadBytes;
    // An odd offset, so the load is shown to work on unaligned bytes.
    EXPECT_EQ(QJUTILS_LoadBE16(bytes + 1), 0x0203u);
    EXPECT_EQ(QJUTILS_LoadBE32(bytes + 5), 0x06070809u);
    EXPECT_EQ(QJUTILS_LoadBE64(bytes), 0x0102030405060708ull);
    // What is stored reads back, and only its own bytes are written.
    uint8_t out[10];
    std::memset(out, 0xEE, sizeof out);
    // Stored at offset 1 to leave a marker byte on either side: bytes 1 and 2 change, 0 and 3 must
    // stay 0xEE.
    QJUTILS_StoreBE16(out + 1, 0xFEDC);
    EXPECT_EQ(QJUTILS_LoadBE16(out + 1), 0xFEDCu);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(out[3], 0xEE);
    QJUTILS_StoreBE64(out + 1, 0x8877665544332211ull);
    EXPECT_EQ(out[1], 0x88);
    EXPECT_EQ(out[8], 0x11);
    // The eight bytes end at index 8, so the last byte of the array still holds the marker.
    EXPECT_EQ(out[9], 0xEE);
    EXPECT_EQ(QJUTILS_LoadBE64(out + 1), 0x8877665544332211ull);
}

TEST_F(Conversion, LittleEndianReadsStayInsideTheBuffer)
{
    expectReadsOfTheTable(QJUTILS_ReadLE, &ReadCase::littleEndian);
    const uint8_t* bytes = kReadBytes;
    EXPECT_EQ(QJUTILS_LoadLE16(bytes + 1), 0x0302u);
    EXPECT_EQ(QJUTILS_LoadLE32(bytes + 5), 0x09080706u);
    EXPECT_EQ(QJUTILS_LoadLE64(bytes), 0x0807060504030201ull);
    // What is stored reads back, and only its own bytes are written.
    uint8_t out[10];
    std::memset(out, 0xEE, sizeof out);
    QJUTILS_StoreLE16(out + 1, 0xFEDC);
    // Looks at the byte itself: a load and a store that both had the wrong order would still agree
    // with each other.
    EXPECT_EQ(out[1], 0xDC);
    EXPECT_EQ(QJUTILS_LoadLE16(out + 1), 0xFEDCu);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(out[3], 0xEE);
    QJUTILS_StoreLE32(out + 1, 0x44332211u);
    EXPECT_EQ(out[1], 0x11);
    EXPECT_EQ(out[4], 0x44);
    EXPECT_EQ(out[5], 0xEE);
    EXPECT_EQ(QJUTILS_LoadLE32(out + 1), 0x44332211u);
    QJUTILS_StoreLE64(out + 1, 0x8877665544332211ull);
    EXPECT_EQ(out[1], 0x11);
    EXPECT_EQ(out[8], 0x88);
    EXPECT_EQ(out[9], 0xEE);
    EXPECT_EQ(QJUTILS_LoadLE64(out + 1), 0x8877665544332211ull);
}

TEST_F(Conversion, G711FollowsTheStandardsSegments)
{
    // Silence is not a zero byte in either law: 0xFF in mu-law and 0xD5 in A-law.
    EXPECT_EQ(linear2ulaw_sample(0), 0xFF);
    EXPECT_EQ(linear2alaw_sample(0), 0xD5);
    EXPECT_EQ(linear2alaw_sample(-1), 0x55) << "the smallest negative step";
    EXPECT_EQ(linear2alaw_sample(32767), 0xAA);
    EXPECT_EQ(linear2alaw_sample(-32768), 0x2A);
    EXPECT_EQ(linear2ulaw_sample(32767), 0x80);
    EXPECT_EQ(linear2ulaw_sample(-32768), 0x00);
    // A-law has no level at zero: silence decodes to 8, the smallest positive step.
    EXPECT_EQ(alaw2linear_sample(0xD5), 8);
    EXPECT_EQ(alaw2linear_sample(0xAA), 32256);
    EXPECT_EQ(ulaw2linear_sample(0xFF), 0);
    EXPECT_EQ(ulaw2linear_sample(0x80), 32124);
    EXPECT_EQ(ulaw2linear_sample(0x00), -32124);
    // Every code decodes to a value that encodes to the same code (mu-law has two zeros).
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(linear2alaw_sample(alaw2linear_sample(static_cast<uint8_t>(code))), code);
        // 0x7F is the second mu-law zero. It decodes to 0, which encodes to 0xFF, so it cannot
        // come back as itself.
        if (code != 0x7F) {
            EXPECT_EQ(linear2ulaw_sample(ulaw2linear_sample(static_cast<uint8_t>(code))), code);
        }
    }
    // Encoding never goes backwards as the sample grows.
    for (int pcm = -32767; pcm < 32767; ++pcm) {
        // Compares decoded levels, not codes, because code bytes do not rise with the sample: the
        // lowest is 0x2A, the highest 0xAA, and silence is 0xD5.
        const int16_t a = alaw2linear_sample(linear2alaw_sample(static_cast<int16_t>(pcm)));
        const int16_t b = alaw2linear_sample(linear2alaw_sample(static_cast<int16_t>(pcm + 1)));
        // Stops at the first drop; an expectation that carried on could report tens of thousands
        // of samples.
        ASSERT_LE(a, b) << pcm;
    }
    int16_t pcm[3] = {0, 1000, -1000};
    uint8_t codes[2];
    // Three samples but room for two codes: the smaller count limits the conversion and is
    // returned.
    EXPECT_EQ(linear2uLaw(pcm, 3, codes, 2), 2u);
    int16_t back[3];
    EXPECT_EQ(uLaw2Linear(codes, 2, back, 3), 2u);
    EXPECT_EQ(back[0], 0);
    // The next conversion has to fail an assertion and still return, since its result and the log
    // are checked afterwards; the abort level is therefore set ahead of it.
    QJLOG_SetAbortLevel(1);
    uint8_t same[4] = {};
    // Source and destination are the same memory. Each code grows to two bytes, so the first
    // sample would overwrite the second code before it was read; the call converts nothing and
    // returns 0.
    EXPECT_EQ(aLaw2Linear(same, 2, reinterpret_cast<int16_t*>(same), 2), 0u);
    EXPECT_TRUE(logged("Assert failed: ((void *)linBuf != (void *)alawBuf)"));
}

TEST_F(Conversion, G711CodeConversionFollowsTheStandardsTables)
{
    struct Case {
        uint8_t alaw;
        uint8_t ulaw;
    };
    // Ends of the range, the zeros, and the places where the tables leave plain re-encoding.
    const Case toUlaw[] = {{0xD5, 0xFE}, {0x55, 0x7E}, {0xAA, 0x80}, {0x2A, 0x00},
                           {0x85, 0xAF}, {0x84, 0xAE}, {0xF9, 0xCF}, {0xF8, 0xCF}};
    // 0xF9 and 0xF8 share the mu-law code 0xCF, so this direction loses information.
    for (const Case& c : toUlaw) {
        EXPECT_EQ(alaw2ulaw(c.alaw), c.ulaw) << std::hex << int(c.alaw);
    }
    const Case toAlaw[] = {{0xD5, 0xFF}, {0x55, 0x7F}, {0xD5, 0xFE}, {0xAA, 0x80},
                           {0x2A, 0x00}, {0xF8, 0xCF}, {0x84, 0xAE}, {0x9A, 0xAF}};
    // Here 0xFF and 0xFE both become 0xD5, as A-law has no zero level of its own. 0xCF returns to
    // 0xF8, one of the two codes that lead to it.
    for (const Case& c : toAlaw) {
        EXPECT_EQ(ulaw2alaw(c.ulaw), c.alaw) << std::hex << int(c.ulaw);
    }
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const auto a = static_cast<uint8_t>(code);
        const uint8_t u = alaw2ulaw(a);
        const int fromA = alaw2linear_sample(a);
        const int viaU = ulaw2linear_sample(u);
        // Rules out 0x55, which is -8, becoming the mu-law zero 0x7F; it has to be 0x7E.
        EXPECT_EQ(fromA < 0, viaU < 0) << "sign kept";
        // A converted code lands on a level next to the source value: within one step of the
        // coarser law at that magnitude.
        EXPECT_LE(std::abs(viaU - fromA), std::max(16, std::abs(fromA) / 8));
        // A-law through mu-law and back comes home, or to the neighbour that shares its mu-law level.
        const uint8_t back = ulaw2alaw(u);
        // The second half is for codes that share a level: 0xF9 goes to 0xCF and returns as 0xF8,
        // which also converts to 0xCF.
        EXPECT_TRUE(back == a || alaw2ulaw(back) == u);
        // The same byte is now taken as a mu-law code. The sign is not compared in this direction,
        // because a mu-law zero has to land on a level beside zero.
        const int fromU = ulaw2linear_sample(a);
        const int viaA = alaw2linear_sample(ulaw2alaw(a));
        EXPECT_LE(std::abs(viaA - fromU), std::max(16, std::abs(fromU) / 8));
    }
}

TEST_F(Conversion, DecimalAndLongHexadecimalText)
{
    struct Itoa {
        uint32_t value;
        const char* text;
        uint8_t result;
    };
    // The result counts the terminator, so one digit gives 2 and the longest value 11.
    for (const Itoa& c : {Itoa{0, "0", 2}, Itoa{7, "7", 2}, Itoa{4294967295u, "4294967295", 11}}) {
        char out[12] = {};
        EXPECT_EQ(QJUTILS_IntToAscii(c.value, out), c.result);
        EXPECT_STREQ(out, c.text);
    }
    EXPECT_EQ(QJUTILS_IntToAscii(1, nullptr), 0);
    EXPECT_TRUE(logged("OS_Itoa called with null buffer"));
    struct Atoi {
        const char* text;
        uint32_t value;
    };
    // Neither a sign nor a leading blank is skipped, so both give 0. The value wraps at 32 bits:
    // 4294967296 is 2^32 and gives 0, the next number 1.
    for (const Atoi& c : {Atoi{"123abc", 123}, Atoi{"-5", 0}, Atoi{" 5", 0}, Atoi{"", 0},
                          Atoi{"4294967296", 0}, Atoi{"4294967297", 1}}) {
        EXPECT_EQ(QJUTILS_AsciiToInt(c.text), c.value) << c.text;
    }
    EXPECT_EQ(QJUTILS_AsciiToInt(nullptr), 0u);
    EXPECT_TRUE(logged("OS_Atoi called with null string"));

    struct Hex {
        const char* text;
        uint32_t len;
        uint64_t high;
        uint64_t low;
    };
    // Covers the places where reading can end. "fF" with length 0 gives 0, as the length counts
    // and not the text. In "1fG2" the digit after the G is not picked up. Of 34 digits the leading
    // "AB" is shifted out, and with 17 the first digit alone reaches the high half.
    const Hex hex[] = {
        {"", 0, 0, 0},
        {"fF", 0, 0, 0},
        {"1fG2", 4, 0, 0x1F},
        {"123456789ABCDEF0fedcba9876543210", 32, 0x123456789ABCDEF0u, 0xFEDCBA9876543210u},
        {"AB123456789ABCDEF0fedcba9876543210", 34, 0x123456789ABCDEF0u, 0xFEDCBA9876543210u},
        {"123456789ABCDEF0fedcba9876543210", 17, 0x1u, 0x23456789ABCDEF0Fu},
    };
    for (const Hex& c : hex) {
        // The halves are compared one by one below, as the test macros may not be able to print a
        // 128-bit value.
        const unsigned __int128 value = QJUTILS_AsciiHexTo128Bit(c.text, c.len);
        EXPECT_EQ(static_cast<uint64_t>(value >> 64), c.high) << c.text;
        EXPECT_EQ(static_cast<uint64_t>(value), c.low) << c.text;
    }
}

TEST_F(Conversion, GoepStringsAndHandles)
{
    // Characters of one, two and three UTF-8 bytes, each of which becomes a single 16-bit unit.
    uint8_t* goep = QJUTILS_CreateGoepStrFromUtf8("a\xC3\xA4\xE2\x82\xAC");
    ASSERT_NE(goep, nullptr);
    // The length 8 is given on both sides because the data contains zero bytes, which would end a
    // plain C string. It covers three units and the terminator.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(goep), 8), std::string("\0a\0\xE4\x20\xAC\0\0", 8));
    char* utf8 = QJUTILS_CreateUtf8FromGoepStr(goep);
    ASSERT_NE(utf8, nullptr);
    EXPECT_STREQ(utf8, "a\xC3\xA4\xE2\x82\xAC");
    EXPECT_TRUE(QJOSAL_Free(utf8));
    EXPECT_TRUE(QJOSAL_Free(goep));
    // Three units and the terminator give an 8-byte result buffer. Two signs take 6 bytes and the
    // terminator 1, while a third sign would need 10 in all.
    const uint8_t euros[] = {0x20, 0xAC, 0x20, 0xAC, 0x20, 0xAC, 0, 0};
    utf8 = QJUTILS_CreateUtf8FromGoepStr(euros);
    ASSERT_NE(utf8, nullptr);
    EXPECT_STREQ(utf8, "\xE2\x82\xAC\xE2\x82\xAC") << "two bytes per unit: the third euro sign does not fit";
    EXPECT_TRUE(QJOSAL_Free(utf8));
    EXPECT_EQ(QJUTILS_CreateGoepStrFromUtf8(nullptr), nullptr);
    EXPECT_EQ(QJUTILS_CreateUtf8FromGoepStr(nullptr), nullptr);

    // A text longer than 32767 bytes keeps every character and its terminator.
    std::string longText(40000, 'x');
    // A different last character shows that the end of the text is in its place, and not just some
    // 'x'.
    longText.back() = 'y';
    goep = QJUTILS_CreateGoepStrFromUtf8(longText.c_str());
    ASSERT_NE(goep, nullptr);
    // Unit 39999 lies beyond the first stored part of 32767 units, so this byte comes from the
    // second one.
    EXPECT_EQ(goep[2 * 39999 + 1], 'y');
    EXPECT_EQ(goep[2 * 40000], 0);
    EXPECT_EQ(goep[2 * 40000 + 1], 0);
    // 40001 units would ask for 80002 bytes, so the buffer is held at 65535; the text is plain
    // ASCII and needs 40001.
    utf8 = QJUTILS_CreateUtf8FromGoepStr(goep);
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(std::string(utf8), longText);
    QJOSAL_Free(utf8);
    QJOSAL_Free(goep);

    struct Handle {
        uint64_t low;
        uint64_t high;
        const char* text;
    };
    // The shortest text, a low half alone without padding, and a full 32 digits where the low half
    // needs its zeros and just one unit is left for the terminator.
    for (const Handle& c : {Handle{0, 0, "0"}, Handle{0x20000000000001ABu, 0, "20000000000001AB"},
                            Handle{1, 0xFEDCBA9876543210u, "FEDCBA98765432100000000000000001"}}) {
        SCOPED_TRACE(c.text);
        uint8_t field[QJUTILS_GOEP_HANDLE_BYTES];
        // Filled with a nonzero marker, so that a unit left unwritten after a short handle shows
        // up in the comparison.
        memset(field, 0xEE, sizeof field);
        const uint64_t handle[2] = {c.low, c.high};
        QJUTILS_HandleToGoepHandle(field, handle);
        std::string expected(QJUTILS_GOEP_HANDLE_BYTES, '\0');
        for (size_t i = 0; c.text[i] != '\0'; ++i) {
            // Big-endian units put the character in the odd byte; the even one stays zero.
            expected[2 * i + 1] = c.text[i];
        }
        EXPECT_EQ(std::string(reinterpret_cast<char*>(field), sizeof field), expected) << "the whole field is written";
        // Starts from nonzero values, so a half that is 0 must really have been written.
        uint64_t back[2] = {9, 9};
        QJUTILS_GoepHandleToHandle(back, field);
        EXPECT_EQ(back[0], c.low);
        EXPECT_EQ(back[1], c.high);
    }
}

} // namespace
} // namespace quenta::test
