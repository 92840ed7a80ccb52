/*
 * Checks two steps of H.264 handling against small hand-made byte arrays: turning a configuration
 * record into start-code-prefixed parameter sets, and splitting a stream into units. The header
 * tests build their records with avccRecord and damage copies of them to reach the error paths.
 * The unit tests run every input through units, which walks to the first status other than kNoErr,
 * so each case checks both the units found and the way the walk ended.
 */
#include "platform/airplay/H264.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A configuration record with one sequence parameter set (3 bytes) and two picture parameter
// sets (2 and 1 bytes), length fields of `lengthSize` bytes.
Bytes avccRecord(uint8_t lengthSize)
{
    // The low two bits of the fifth byte hold the length size minus one: 4 gives 0xFF, 2 gives
    // 0xFD. The low five bits of 0xE1 count one sequence set, the later 0x02 counts two picture
    // sets, and each set follows a two-byte big-endian length.
    return {1, 0x64, 0x00, 0x1F, static_cast<uint8_t>(0xFC | (lengthSize - 1)), 0xE1, 0x00, 0x03, 0x67, 0x64, 0x1F,
            0x02, 0x00, 0x02, 0x68, 0xEE, 0x00, 0x01, 0x69};
}

TEST(H264Header, ParameterSetsFollowStartCodes)
{
    const Bytes record = avccRecord(4);
    size_t length = 0;
    size_t nalSize = 0;
    // A null output with capacity 0 only asks for the size: three 4-byte start codes plus 3 + 2 +
    // 1 bytes of sets make 18.
    ASSERT_EQ(H264ConvertAVCCtoAnnexBHeader(record.data(), record.size(), nullptr, 0, &length, &nalSize), kNoErr);
    EXPECT_EQ(length, 18u);
    EXPECT_EQ(nalSize, 4u);
    Bytes header(length);
    size_t written = 0;
    ASSERT_EQ(H264ConvertAVCCtoAnnexBHeader(record.data(), record.size(), header.data(), header.size(), &written,
                                            nullptr),
              kNoErr);
    EXPECT_EQ(written, 18u);
    EXPECT_EQ(header, (Bytes{0, 0, 0, 1, 0x67, 0x64, 0x1F, 0, 0, 0, 1, 0x68, 0xEE, 0, 0, 0, 1, 0x69}));
    // One byte less than the 18 needed must give kSizeErr.
    EXPECT_EQ(H264ConvertAVCCtoAnnexBHeader(record.data(), record.size(), header.data(), 17, &written, nullptr),
              kSizeErr);
}

TEST(H264Header, MalformedRecordsAreRefused)
{
    const Bytes record = avccRecord(4);
    Bytes wrongVersion = record;
    wrongVersion[0] = 0;
    // Without its final byte, the last set still declares one byte but has none left.
    const Bytes cutShort(record.begin(), record.end() - 1);
    // Five bytes end right after the length-size byte, so the sequence set count at index 5 is
    // missing.
    const Bytes noSetCounts(record.begin(), record.begin() + 5);
    struct Case {
        const char* name;
        Bytes record;
        OSStatus status;
        size_t nalSize;
    };
    const Case cases[] = {
        {"2-byte fields", avccRecord(2), kNoErr, 2},
        {"1-byte fields", avccRecord(1), kNoErr, 1},
        {"3-byte fields", avccRecord(3), kFormatErr, 0},
        {"version 0", wrongVersion, kFormatErr, 0},
        {"last set cut short", cutShort, kFormatErr, 0},
        {"no set counts", noSetCounts, kFormatErr, 0},
        {"empty", Bytes{}, kFormatErr, 0},
    };
    for (const Case& c : cases) {
        size_t length = 0;
        size_t nalSize = 0;
        EXPECT_EQ(H264ConvertAVCCtoAnnexBHeader(c.record.data(), c.record.size(), nullptr, 0, &length, &nalSize),
                  c.status)
            << c.name;
        // For a refused record this expects 0, so a caller never sees a field size taken from a
        // bad record.
        EXPECT_EQ(nalSize, c.nalSize) << c.name;
    }
}

// Every unit that H264GetNextNALUnit yields from `input`, each as hex-free bytes, and the
// status that ended the walk.
std::pair<std::vector<Bytes>, OSStatus> units(const Bytes& input, size_t nalSize)
{
    std::vector<Bytes> out;
    const uint8_t* src = input.data();
    const uint8_t* end = input.data() + input.size();
    for (;;) {
        const uint8_t* unit = nullptr;
        size_t length = 0;
        // src is both the start of the search and the place the next position is written to, so
        // each call resumes where the last one stopped. The loop has no other exit than a status,
        // and the plain end of input also comes back as one, kEndingErr.
        const OSStatus status = H264GetNextNALUnit(src, end, nalSize, &unit, &length, &src);
        if (status != kNoErr) {
            return {out, status};
        }
        // A unit of length 0 is kept as an empty entry, which the "1-byte length of 0" case counts
        // on.
        out.emplace_back(unit, unit + length);
    }
}

TEST(H264Units, LengthPrefixedAndAnnexBUnitsAreSplit)
{
    struct Case {
        const char* name;
        Bytes input;
        size_t nalSize;
        std::vector<Bytes> units;
        OSStatus end;
    };
    // A nalSize of 0 selects start codes, other values the width of the length field. In the
    // trailing zeros case the first unit is 06 05 alone: the four zeros before the next 01 belong
    // to neither unit.
    const Case cases[] = {
        {"4-byte length", {0, 0, 0, 5, 0x65, 1, 2, 3, 4}, 4, {{0x65, 1, 2, 3, 4}}, kEndingErr},
        {"2-byte lengths", {0, 3, 0xAA, 0xBB, 0xCC, 0, 1, 0x41}, 2, {{0xAA, 0xBB, 0xCC}, {0x41}}, kEndingErr},
        {"1-byte length of 0", {0, 1, 0x09}, 1, {{}, {0x09}}, kEndingErr},
        {"length past the end", {0, 0, 0, 9, 0x65, 1}, 4, {}, kFormatErr},
        {"length field cut short", {0, 0}, 4, {}, kFormatErr},
        {"3-byte length fields", {0, 0, 1, 0x65}, 3, {}, kParamErr},
        {"no start code", {0x65, 0x88, 0x84}, 0, {{0x65, 0x88, 0x84}}, kEndingErr},
        {"start codes of 4 and 3 bytes", {0, 0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x68, 0xCE}, 0,
         {{0x67, 0x42}, {0x68, 0xCE}}, kEndingErr},
        {"trailing zeros before a start code", {0, 0, 1, 0x06, 0x05, 0, 0, 0, 0, 1, 0x65}, 0,
         {{0x06, 0x05}, {0x65}}, kEndingErr},
        {"empty", {}, 4, {}, kEndingErr},
    };
    for (const Case& c : cases) {
        const auto result = units(c.input, c.nalSize);
        EXPECT_EQ(result.first, c.units) << c.name;
        EXPECT_EQ(result.second, c.end) << c.name;
    }
}

} // namespace
