// Tests of QlmUtilAddress.
#include "testsupport/LogMatchers.h"
#include "tarq/util/QlmUtil.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"

namespace {

using plumex::kTraceError;
using plumex::kTraceDebug;
using plumex::kTraceInfo;

// Drives the address, serial and id helpers of QlmUtil through tables of inputs, then checks the
// log lines they write. The text suites share one row type: a test copies the input, lets the
// helper rewrite the copy in place and compares it with the expected output. A second row type
// feeds vendor and product pairs, and a third pairs a call with one exact log line and its level.
// Each test makes its own QlmUtil, and the log tests create their capture before the calls they
// examine.
struct TextCase {
    const char* input;
    // Expected return value. The suites for addColonInMac(), checkAndAddColon() and
    // removeCharInString() do not read it.
    bool result;
    // Expected text after the call. The isDeviceIdValid() suite does not read it, so its rows
    // leave it empty.
    const char* output;
};

// Test names show the input with every character other than a letter or digit as "_".
void PrintTo(const TextCase& c, std::ostream* os)
{
    // The first character is read, so a row's input must not be null.
    std::string name = *c.input == '\0' ? "empty" : c.input;
    for (char& ch : name) {
        // The cast matters because isalnum() is undefined for negative values other than EOF,
        // which a plain char can hold.
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    *os << name;
}

// The row type is shared, so each helper gets its own empty fixture class to keep its rows apart
// from the others.
class PrepareMacAddress : public ::testing::TestWithParam<TextCase> {};

TEST_P(PrepareMacAddress, BringsTheAddressToTheUpperCaseColonForm)
{
    QlmUtil util;
    // The helper rewrites its argument, while the row is const; hence the copy.
    std::string mac = GetParam().input;
    EXPECT_EQ(util.prepareMacAddress(mac), GetParam().result);
    EXPECT_EQ(mac, GetParam().output);
}

// Only input that is empty from the start is refused: "   " and "*" become empty by removal and
// still return true, so a true result does not promise a non-empty address. Blanks and asterisks
// go before the colon check, so "a0 b1 c2 d3 e4 f5" shrinks to twelve characters and then gains
// five colons.
INSTANTIATE_TEST_SUITE_P(QlmUtil, PrepareMacAddress,
    ::testing::Values(TextCase{"a0b1c2d3e4f5", true, "A0:B1:C2:D3:E4:F5"},
                      TextCase{"a0:b1:c2:d3:e4:f5", true, "A0:B1:C2:D3:E4:F5"},
                      TextCase{"A0:B1:C2:D3:E4:F5", true, "A0:B1:C2:D3:E4:F5"},
                      TextCase{" a0:b1:*c2:d3:e4:f5 ", true, "A0:B1:C2:D3:E4:F5"},
                      TextCase{"a0 b1 c2 d3 e4 f5", true, "A0:B1:C2:D3:E4:F5"},
                      TextCase{"**a0b1c2d3e4f5**", true, "A0:B1:C2:D3:E4:F5"},
                      // No hexadecimal test: other characters pass through.
                      TextCase{"zz:yy", true, "ZZ:YY"},
                      TextCase{"", false, ""},
                      TextCase{"   ", true, ""},
                      TextCase{"*", true, ""}));

class AddColonInMac : public ::testing::TestWithParam<TextCase> {};

TEST_P(AddColonInMac, WritesPairsJoinedByColons)
{
    QlmUtil util;
    std::string mac = GetParam().input;
    util.addColonInMac(mac);
    EXPECT_EQ(mac, GetParam().output);
}

// Each full pair is followed by a colon, except the sixth. So "abcd" ends in a colon as "ab:cd:",
// "abcde" becomes "ab:cd:e", and fourteen characters lose their last two.
INSTANTIATE_TEST_SUITE_P(QlmUtil, AddColonInMac,
    ::testing::Values(TextCase{"a0b1c2d3e4f5", true, "a0:b1:c2:d3:e4:f5"},
                      TextCase{"abcde", true, "ab:cd:e"},
                      TextCase{"abcd", true, "ab:cd:"},
                      TextCase{"a", true, "a"},
                      // The colon form has room for twelve characters only.
                      TextCase{"a0b1c2d3e4f5a6", true, "a0:b1:c2:d3:e4:f5"},
                      TextCase{"", true, ""}));

class CheckAndAddColon : public ::testing::TestWithParam<TextCase> {};

TEST_P(CheckAndAddColon, AddsColonsOnlyWhenThereAreNone)
{
    QlmUtil util;
    std::string mac = GetParam().input;
    util.checkAndAddColon(mac);
    EXPECT_EQ(mac, GetParam().output);
}

// A single colon anywhere, even a leading or lone one, makes the text count as already written
// with colons, and it is left unchanged.
INSTANTIATE_TEST_SUITE_P(QlmUtil, CheckAndAddColon,
    ::testing::Values(TextCase{"a0b1c2d3e4f5", true, "a0:b1:c2:d3:e4:f5"},
                      TextCase{"a0b1c2:d3e4f5", true, "a0b1c2:d3e4f5"},
                      TextCase{":a0b1c2d3e4f5", true, ":a0b1c2d3e4f5"},
                      TextCase{"", true, ""}));

class RemoveCharInString : public ::testing::TestWithParam<TextCase> {};

TEST_P(RemoveCharInString, RemovesEveryOccurrence)
{
    QlmUtil util;
    std::string text = GetParam().input;
    util.removeCharInString(text, ':');
    EXPECT_EQ(text, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(QlmUtil, RemoveCharInString,
    ::testing::Values(TextCase{"a0:b1:c2:d3:e4:f5", true, "a0b1c2d3e4f5"},
                      TextCase{"::a::b::", true, "ab"}, TextCase{":::", true, ""},
                      TextCase{"abc", true, "abc"}, TextCase{"", true, ""}));

class PrepareUsbSerial : public ::testing::TestWithParam<TextCase> {};

TEST_P(PrepareUsbSerial, DropsEveryDash)
{
    QlmUtil util;
    std::string serial = GetParam().input;
    EXPECT_EQ(util.prepareUsbSerial(serial), GetParam().result);
    EXPECT_EQ(serial, GetParam().output);
}

// Emptiness is judged before the dashes are removed: "---" returns true and leaves an empty
// serial, while "" returns false.
INSTANTIATE_TEST_SUITE_P(QlmUtil, PrepareUsbSerial,
    ::testing::Values(TextCase{"00008030-001A2C3E0E02802E", true, "00008030001A2C3E0E02802E"},
                      TextCase{"a-b--c-", true, "abc"}, TextCase{"R58M42ABCDE", true, "R58M42ABCDE"},
                      TextCase{"---", true, ""}, TextCase{"", false, ""}));

class IsDeviceIdValid : public ::testing::TestWithParam<TextCase> {};

TEST_P(IsDeviceIdValid, AcceptsOnlyNonEmptyDigitRuns)
{
    QlmUtil util;
    EXPECT_EQ(util.isDeviceIdValid(GetParam().input), GetParam().result);
}

// The characters are judged, not the value: thirty digits pass although no 64-bit integer could
// hold them, and leading zeros are allowed. A blank, sign or dot is refused at any position shown.
INSTANTIATE_TEST_SUITE_P(QlmUtil, IsDeviceIdValid,
    ::testing::Values(TextCase{"0", true, ""}, TextCase{"1234567890", true, ""},
                      TextCase{"000017", true, ""},
                      TextCase{"123456789012345678901234567890", true, ""},
                      TextCase{"", false, ""}, TextCase{" 12", false, ""},
                      TextCase{"12 ", false, ""}, TextCase{"-12", false, ""},
                      TextCase{"1a", false, ""}, TextCase{"12.0", false, ""}));

struct UsbIdCase {
    unsigned int vendor;
    unsigned int product;
    bool accessory;
};

// Both numbers print in hexadecimal, such as 18d1_2d00, because std::hex stays in force on the
// stream after the first one.
void PrintTo(const UsbIdCase& c, std::ostream* os)
{
    *os << std::hex << c.vendor << "_" << c.product;
}

class CheckIdForAndroidAuto : public ::testing::TestWithParam<UsbIdCase> {};

TEST_P(CheckIdForAndroidAuto, RecognisesTheAccessoryModeIds)
{
    QlmUtil util;
    EXPECT_EQ(util.checkIdForAndroidAuto(GetParam().vendor, GetParam().product),
              GetParam().accessory);
}

// The rows sit on both sides of each bound: products 0x2D00 and 0x2D05 are accepted, 0x2CFF and
// 0x2D06 are not. The vendor must match too, so 0x18D2 with 0x2D00 fails.
INSTANTIATE_TEST_SUITE_P(QlmUtil, CheckIdForAndroidAuto,
    ::testing::Values(UsbIdCase{0x18D1, 0x2D00, true}, UsbIdCase{0x18D1, 0x2D01, true},
                      UsbIdCase{0x18D1, 0x2D05, true}, UsbIdCase{0x18D1, 0x2CFF, false},
                      UsbIdCase{0x18D1, 0x2D06, false}, UsbIdCase{0x18D1, 0, false},
                      UsbIdCase{0x18D1, 0xFFFFFFFF, false}, UsbIdCase{0x18D2, 0x2D00, false},
                      UsbIdCase{0x05AC, 0x12A8, false}));

TEST(QlmUtilAddress, EmptyTextsAreRefusedWithTheirErrorLines)
{
    QlmUtil util;
    plumex::LogCapture capture;
    // One string serves all five calls, since each of them leaves it empty for the next.
    std::string empty;
    util.prepareMacAddress(empty);
    util.prepareUsbSerial(empty);
    util.isDeviceIdValid(empty);
    util.capitalizeString(empty);
    util.removeColonInMac(empty);

    int errors = 0;
    for (const plumex::LogLine& line : capture.lines()) {
        errors += line.level == kTraceError ? 1 : 0;
    }
    // Five calls give three errors, because prepareMacAddress() and removeColonInMac() report
    // empty text at debug level. The exact count also shows that prepareUsbSerial() stops early:
    // going on to removeCharInString() would add that helper's own error line.
    EXPECT_EQ(errors, 3);
    EXPECT_EQ(capture.levelOf("[UTIL][prepareMacAddress] _mac is empty! Return!"), kTraceDebug);
    EXPECT_THAT(capture, zorv::test::Logged("[UTIL][prepareUsbSerial] @@@ ERR. _serial is empty! Return!"));
    EXPECT_THAT(capture, zorv::test::Logged("[UTIL][isDeviceIdValid] @@@ ERR. None DeviceID!"));
    EXPECT_THAT(capture, zorv::test::Logged("[UTIL][capitalizeString] @@@ ERR. _str is empty! Return!"));
    // Messages that name no device (the reconnection state to the Bluetooth application) carry
    // an empty address: nothing to remove, no failure.
    EXPECT_EQ(capture.levelOf("[UTIL][removeColonInMac] _src is empty! Return!"), plumex::kTraceDebug);
}

// One call and one line it must write, whole, at its level.
struct AddressLineCase {
    // Also used as the test name, so it must be unique in the suite and hold only characters a
    // test name allows.
    const char* name;
    std::function<void(QlmUtil&)> call;
    const char* line;
    int level;
};

void PrintTo(const AddressLineCase& c, std::ostream* os)
{
    *os << c.name;
}

class AddressHelperLine : public ::testing::TestWithParam<AddressLineCase> {};

TEST_P(AddressHelperLine, IsWrittenWholeAtItsLevel)
{
    QlmUtil util;
    plumex::LogCapture capture;
    GetParam().call(util);
    const std::vector<std::string> texts = capture.texts();
    // Whole strings are compared, so a longer line that merely contains the text does not count,
    // and a line written twice fails.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(GetParam().line)), 1)
        << GetParam().line;
    EXPECT_EQ(capture.levelOf(GetParam().line), GetParam().level);
}

// The row functions from here to prepareSerial() keep their text in a local variable, because the
// helpers need a string they can modify.
void removeColon(QlmUtil& util)
{
    std::string text = "a:b";
    util.removeCharInString(text, ':');
}

void removeFromEmpty(QlmUtil& util)
{
    std::string text;
    util.removeCharInString(text, ':');
}

void addColon(QlmUtil& util)
{
    std::string text = "a0b1c2d3e4f5";
    util.addColonInMac(text);
}

void addColonToEmpty(QlmUtil& util)
{
    std::string text;
    util.addColonInMac(text);
}

// The text already has a colon, so the result line must show it unchanged.
void checkColonPresent(QlmUtil& util)
{
    std::string text = "ab:cd";
    util.checkAndAddColon(text);
}

void checkColonOnEmpty(QlmUtil& util)
{
    std::string text;
    util.checkAndAddColon(text);
}

void capitalize(QlmUtil& util)
{
    std::string text = "ab1";
    util.capitalizeString(text);
}

// Four characters are enough to show the inner step: the blank goes, the letters are raised to
// give "A0B1", and the colon step then logs "A0:B1:".
void prepareMac(QlmUtil& util)
{
    std::string text = "a0 b1";
    util.prepareMacAddress(text);
}

void prepareSerial(QlmUtil& util)
{
    std::string text = "a-b";
    util.prepareUsbSerial(text);
}

// A row holds one line, so calls that write several appear in several rows. The ids are logged in
// decimal: 0x18D1 is 6353 and 0x2D00 is 11520. In "_removeChar::" the first colon ends the label
// and the second is the character to remove.
INSTANTIATE_TEST_SUITE_P(QlmUtil, AddressHelperLine,
    ::testing::Values(
        AddressLineCase{"RemoveEntry", removeColon, "[UTIL][removeCharInString] _src:a:b, _removeChar::",
                 kTraceDebug},
        AddressLineCase{"RemoveResult", removeColon, "[UTIL][removeCharInString] removeCharInString. _dest: ab",
                 kTraceDebug},
        AddressLineCase{"RemoveEmpty", removeFromEmpty,
                 "[UTIL][removeCharInString] @@@ ERR. _src is empty! Return!", kTraceError},
        AddressLineCase{"AddColonEntry", addColon, "[UTIL][addColonInMac] _mac:a0b1c2d3e4f5", kTraceDebug},
        AddressLineCase{"AddColonResult", addColon,
                 "[UTIL][addColonInMac] addColonInMac. _dest: a0:b1:c2:d3:e4:f5", kTraceDebug},
        AddressLineCase{"AddColonEmpty", addColonToEmpty,
                 "[UTIL][addColonInMac] @@@ ERR. _mac is empty! Return!", kTraceError},
        AddressLineCase{"CheckColonResult", checkColonPresent,
                 "[UTIL][checkAndAddColon] Result of checkAndAddColon() : ab:cd", kTraceDebug},
        AddressLineCase{"CheckColonEmpty", checkColonOnEmpty,
                 "[UTIL][checkAndAddColon] @@@ ERR. _mac is empty! Return!", kTraceError},
        AddressLineCase{"CapitalizeResult", capitalize,
                 "[UTIL][capitalizeString] Result of capitalizeString() : AB1", kTraceDebug},
        AddressLineCase{"PrepareMacEntry", prepareMac, "[UTIL][prepareMacAddress] _mac:a0 b1", kTraceDebug},
        AddressLineCase{"PrepareMacColonStep", prepareMac,
                 "[UTIL][checkAndAddColon] Result of checkAndAddColon() : A0:B1:", kTraceDebug},
        AddressLineCase{"PrepareSerialEntry", prepareSerial, "[UTIL][prepareUsbSerial] _serial:a-b",
                 kTraceDebug},
        AddressLineCase{"PrepareSerialResult", prepareSerial,
                 "[UTIL][removeCharInString] removeCharInString. _dest: ab", kTraceDebug},
        AddressLineCase{"DeviceIdEntry", [](QlmUtil& util) { util.isDeviceIdValid("12"); },
                 "[UTIL][isDeviceIdValid] _deviceId:12", kTraceDebug},
        AddressLineCase{"DeviceIdRefused", [](QlmUtil& util) { util.isDeviceIdValid("1a"); },
                 "[UTIL][isDeviceIdValid] deviceId has non-digit character!", kTraceDebug},
        AddressLineCase{"AccessoryEntry",
                 [](QlmUtil& util) { util.checkIdForAndroidAuto(0x18D1, 0x2D00); },
                 "[UTIL][checkIdForAndroidAuto] _vid:6353, _pid:11520", kTraceInfo},
        AddressLineCase{"AccessoryTrue",
                 [](QlmUtil& util) { util.checkIdForAndroidAuto(0x18D1, 0x2D05); },
                 "[UTIL][checkIdForAndroidAuto] checkIdForAndroidAuto is true.", kTraceInfo},
        AddressLineCase{"AccessoryFalse",
                 [](QlmUtil& util) { util.checkIdForAndroidAuto(0x18D1, 0x2D06); },
                 "[UTIL][checkIdForAndroidAuto] checkIdForAndroidAuto is false.", kTraceInfo}),
    [](const ::testing::TestParamInfo<AddressLineCase>& info) { return std::string(info.param.name); });

// The table above can only demand that a line is present, so the absence of the refusal line needs
// a test of its own.
TEST(QlmUtilAddress, AllDigitIdIsAcceptedWithoutTheRefusalLine)
{
    QlmUtil util;
    plumex::LogCapture capture;
    EXPECT_TRUE(util.isDeviceIdValid("0042"));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("deviceId has non-digit character!")));
}

// The round trip holds because twelve characters remain once the colons are gone. A shorter
// address would not come back the same: "ab:cd" turns into "abcd" and then "ab:cd:".
TEST(QlmUtilAddress, RemoveColonThenAddColonRewritesABluetoothAddress)
{
    QlmUtil util;
    std::string mac = "a0:b1:c2:d3:e4:f5";
    util.removeColonInMac(mac);
    EXPECT_EQ(mac, "a0b1c2d3e4f5");
    util.addColonInMac(mac);
    EXPECT_EQ(mac, "a0:b1:c2:d3:e4:f5");
}

} // namespace
