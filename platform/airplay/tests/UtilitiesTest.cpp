#include "platform/airplay/Utilities.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string base64(const std::string& text)
{
    char* out = nullptr;
    EXPECT_EQ(LogUtils_CreateBase64EncodedString(text.data(), text.size(), &out), kNoErr);
    std::string result = out == nullptr ? "<null>" : out;
    std::free(out);
    return result;
}

TEST(AirPlayUtilities, Base64OfStandardVectors)
{
    const struct {
        const char* in;
        const char* out;
    } kCases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                  {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& c : kCases) {
        EXPECT_EQ(base64(c.in), c.out) << c.in;
    }
    EXPECT_EQ(LogUtils_CreateBase64EncodedString(nullptr, 3, nullptr), kParamErr);
}

TEST(AirPlayUtilities, HardwareAddressTexts)
{
    const struct {
        const char* text;
        OSStatus status;
    } kCases[] = {{"a0:b1:c2:d3:e4:f5", kNoErr}, {"A0-B1-C2-D3-E4-F5", kNoErr}, {"a0b1c2d3e4f5", kNoErr},
                  {"a0:b1:c2:d3:e4", kFormatErr}, {"a0:b1:c2:d3:e4:f5:06", kFormatErr},
                  {"192.168.0.1", kFormatErr},    {"g0:b1:c2:d3:e4:f5", kFormatErr}, {"", kFormatErr}};
    for (const auto& c : kCases) {
        uint8_t address[6] = {};
        EXPECT_EQ(TextToHardwareAddress(c.text, SIZE_MAX, sizeof address, address), c.status) << c.text;
        if (c.status == kNoErr) {
            char text[18];
            EXPECT_STREQ(HardwareAddressToCString(address, sizeof address, text), "a0:b1:c2:d3:e4:f5");
        }
    }
    // Every digit, leading zeros kept; no bytes, no text.
    const uint8_t edges[6] = {0x00, 0x0f, 0xf0, 0xff, 0x09, 0x90};
    char text[18];
    EXPECT_STREQ(HardwareAddressToCString(edges, sizeof edges, text), "00:0f:f0:ff:09:90");
    EXPECT_STREQ(HardwareAddressToCString(edges, 0, text), "");
    EXPECT_STREQ(HardwareAddressToCString(nullptr, 6, text), "");
}

TEST(AirPlayUtilities, UuidsAreRandomVersionFourTexts)
{
    uint8_t a[16];
    uint8_t b[16];
    UUIDGet(a);
    UUIDGet(b);
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
    char text[64];
    UUIDtoCString(a, 0, text);
    ASSERT_EQ(std::strlen(text), 36u);
    EXPECT_EQ(text[8], '-');
    EXPECT_EQ(text[14], '4');
}

TEST(AirPlayUtilities, SourceVersions)
{
    const struct {
        const char* text;
        uint32_t number;
        const char* back;
    } kCases[] = {{"320.17.7", 3201707, "320.17.7"}, {"320.17", 3201700, "320.17"}, {"900", 9000000, "900"},
                  {"1.0.5", 10005, "1.0.5"},          {"1.100", 0, nullptr},         {"abc", 0, nullptr},
                  {"1.2.3.4", 0, nullptr},            {"", 0, nullptr}};
    for (const auto& c : kCases) {
        EXPECT_EQ(TextToSourceVersion(c.text), c.number) << c.text;
        if (c.back != nullptr) {
            char buffer[32];
            EXPECT_STREQ(SourceVersionToCString(c.number, buffer), c.back);
        }
    }
}

TEST(AirPlayUtilities, StatusTexts)
{
    char buffer[64];
    EXPECT_STREQ(DebugGetErrorString(kTimeoutErr, buffer, sizeof buffer), "timeout");
    EXPECT_STREQ(DebugGetErrorString(-1, buffer, sizeof buffer), "?");
    EXPECT_STREQ(AirPlaySourceVersionString(), "320.17.7");
}

} // namespace
