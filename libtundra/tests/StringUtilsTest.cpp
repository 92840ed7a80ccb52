// Tests of the text helpers.

#include "libtundra/Sources/UTILS/iAP2StringUtils.h"
#include "libtundra/Sources/UTILS/iAP2Status.h"
#include "libtundra/Sources/UTILS/iAP2Utils.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string decodeBase64(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t accumulator = 0;
    int bits = -8;
    for (char c : text) {
        if (c == '=') {
            break;
        }
        accumulator = (accumulator << 6) | static_cast<uint32_t>(alphabet.find(c));
        bits += 6;
        if (bits >= 0) {
            out += static_cast<char>((accumulator >> bits) & 0xFF);
            bits -= 8;
        }
    }
    return out;
}

TEST(Base64, StandardAlphabetPaddingAndCapacity)
{
    struct Case {
        std::string input;
        unsigned long capacity;
        int status;
        std::string output;
        unsigned long length;
    };
    const Case cases[] = {
        {"abc", 5, 0, "YWJj", 4},
        {"abc", 4, kIAP2BufferTooSmallErr, "", 4},
        {"a", 5, 0, "YQ==", 4},
        {"ab", 5, 0, "YWI=", 4},
        {"", 1, 0, "", 0},
        {"\xfb\xff", 5, 0, "+/8=", 4},
        {"hello world", 17, 0, "aGVsbG8gd29ybGQ=", 16},
    };
    for (const Case& c : cases) {
        char out[32] = {};
        unsigned long length = 99;
        const int status = base64Encode(reinterpret_cast<const unsigned char*>(c.input.data()), c.input.size(), out,
                                        c.capacity, &length);
        EXPECT_EQ(status, c.status) << c.input;
        EXPECT_EQ(length, c.length) << c.input;
        if (c.status == 0) {
            EXPECT_EQ(std::string(out), c.output) << c.input;
        }
    }
    char out[8];
    EXPECT_EQ(base64Encode(nullptr, 1, out, 8, nullptr), kIAP2BadArgumentErr);
    EXPECT_EQ(base64Encode(reinterpret_cast<const unsigned char*>("a"), 1, nullptr, 8, nullptr), kIAP2BadArgumentErr);
}

TEST(SecuredForm, RoundTripThroughTheRotation)
{
    for (std::string text : {"a", "secret passphrase", "00:1A:2B:3C:4D:5E", "x\ty"}) {
        std::string secured = getSecuredString(text);
        ASSERT_FALSE(secured.empty());
        EXPECT_NE(secured.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="), std::string::npos);
        std::rotate(secured.begin(), secured.begin() + static_cast<long>(kSecuredFormRotation % secured.size()), secured.end());
        EXPECT_EQ(decodeBase64(secured), text);
    }
    plumex::LogCapture capture;
    std::string empty;
    EXPECT_EQ(createBase64EncodedString(empty), nullptr);
    EXPECT_THAT(capture, zorv::test::LoggedTimes("createBase64EncodedString error : inString is empty", 1u));
    EXPECT_EQ(getSecuredChar(nullptr), "");
    EXPECT_THAT(capture, zorv::test::Logged("getSecuredChar error : inValue is NULL!"));
}

TEST(StringHelpers, MacColonsAndCharacterRemoval)
{
    plumex::LogCapture capture;
    EXPECT_EQ(insertColonIntoMacAddress("001A2B3C4D5E"), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(insertColonIntoMacAddress("00:1A:2B:3C:4D:5E"), "00:1A:2B:3C:4D:5E");
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("00:1A:2B:3C:4D:5E")));  // logged only in its secured form
    EXPECT_EQ(removeCharFromString("a:b:c", ":"), "abc");
    EXPECT_EQ(removeCharFromString("xaby", "ab"), "xby");
    EXPECT_EQ(removeCharFromString("xaby", ""), "xaby");
    char text[] = "AA:BB:CC";
    removeCharInString(text, ':');
    EXPECT_STREQ(text, "AABBCC");
    EXPECT_EQ(text[6], '\0');
    EXPECT_EQ(text[7], '\0');
}

TEST(StringHelpers, RecordFillers)
{
    CmdSaveParam mac{};
    EXPECT_EQ(changeStringToByteArrayForMacAddr(&mac, "A0B1C2D3E4F5"), 0);
    ASSERT_NE(mac.value, nullptr);
    EXPECT_EQ(mac.isPresent, 1);
    EXPECT_EQ(mac.size, 6u);
    EXPECT_EQ(std::vector<uint8_t>(mac.value, mac.value + 6), (std::vector<uint8_t>{0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5}));
    EXPECT_EQ(changeStringToByteArrayForMacAddr(&mac, ""), kIAP2BadArgumentErr);
    iAP2_free(mac.value);

    CmdSaveUtf8Param utf8{};
    char name[] = "head unit";
    EXPECT_EQ(reSettingUtf8ParamFromCharValue(&utf8, name), 0);
    EXPECT_EQ(utf8.size, 10u);
    EXPECT_STREQ(utf8.value, "head unit");
    EXPECT_EQ(reSettingUtf8ParamFromCharValue(&utf8, nullptr), kIAP2BadArgumentErr);
    iAP2_free(utf8.value);
}

TEST(StringHelpers, Utf8ParameterFromACursorTwice)
{
    std::vector<uint8_t> message(72 + 24, 0);
    const uint32_t total = 72 + 24;
    std::memcpy(message.data() + 64, &total, 4);
    MarshalIo writer{};
    iAp2MarshalInit(&writer, message.data(), message.size(), 72);
    iAp2MarshalPutBytes(&writer, "first", 5);
    iAp2MarshalPutBytes(&writer, "second", 6);
    MarshalIo reader{};
    iAp2MarshalInitFromTxn(&reader, message.data());
    CmdSaveUtf8Param param{};
    EXPECT_EQ(reSettingUtf8ParamForCPP(&param, &reader), 0);
    EXPECT_STREQ(param.value, "first");
    EXPECT_EQ(reSettingUtf8ParamForCPP(&param, &reader), 0);
    EXPECT_STREQ(param.value, "second");
    EXPECT_EQ(param.isPresent, 1);
    delete[] param.value;
    EXPECT_EQ(reSettingUtf8ParamForCPP(nullptr, &reader), kIAP2BadArgumentErr);
}

} // namespace
