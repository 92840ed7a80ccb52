// The static configuration: the keys and their answers, the settings that move the two paths,
// and the text conversions.

#include <stackkit/options.h>

#include <quenta/qjconfig.h>

#include "bt-stack/testing/RuntimeFixture.h"
#include "testsupport/ScopedSetting.h"

#include <cstdlib>
#include <string>

namespace quenta::test {
namespace {

class Config : public RuntimeFixture {};

TEST_F(Config, KeysAnswerTextsOrNumbersAndTheSettingsMoveThePaths)
{
    // The expected status and value are given separately for the text and the number query,
    // because a key may answer one and not the other. A null text means there is no text to
    // compare.
    struct Case {
        uint32_t key;
        uint32_t textStatus;
        const char* text;
        uint32_t numberStatus;
        uint32_t number;
    };
    // The key 6 lies just past the known ones and 0xFFFFFFFF is the largest possible, so both take
    // the default branch of each switch.
    const Case cases[] = {
        {QJCONFIG_OPT_PORT_NAME, QJCONFIG_STATUS_OK, "/dev/ttySAC3", QJCONFIG_STATUS_NOT_FOUND, 0},
        {QJCONFIG_OPT_FW_NAME, QJCONFIG_STATUS_OK, "/zorv/app_rw/bt/quenta.hcd", QJCONFIG_STATUS_NOT_FOUND, 0},
        {QJCONFIG_OPT_SPEED, QJCONFIG_STATUS_NOT_FOUND, nullptr, QJCONFIG_STATUS_OK, 3000000},
        {QJCONFIG_OPT_RADIO_TRANSPORT, QJCONFIG_STATUS_OK, "UART", QJCONFIG_STATUS_OK, 21},
        {4, QJCONFIG_STATUS_OK, "", QJCONFIG_STATUS_NOT_FOUND, 0},
        {6, QJCONFIG_STATUS_NOT_FOUND, nullptr, QJCONFIG_STATUS_NOT_FOUND, 0},
        {0xFFFFFFFFu, QJCONFIG_STATUS_NOT_FOUND, nullptr, QJCONFIG_STATUS_NOT_FOUND, 0},
    };
    zorv::test::ScopedSettings paths;
    // Both variables are cleared first, or values from the machine running the test would replace
    // the compiled-in paths.
    paths.set("QUENTA_UART_DEVICE", nullptr);
    paths.set("QUENTA_PATCH_FILE", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const char* text = nullptr;
        EXPECT_EQ(QJCONFIG_GetStr(c.key, &text), c.textStatus);
        if (c.text != nullptr) {
            EXPECT_STREQ(text, c.text);
        }
        // No key answers 7, so finding it afterwards proves that the variable was not written.
        uint32_t number = 7;
        EXPECT_EQ(QJCONFIG_GetU32(c.key, &number), c.numberStatus);
        EXPECT_EQ(number, c.numberStatus == QJCONFIG_STATUS_OK ? c.number : 7u) << "written only on success";
    }
    // The value 5 is neither TRUE nor FALSE, so either one being written would show.
    Boolean flag = 5;
    EXPECT_EQ(QJCONFIG_GetBool(QJCONFIG_OPT_SPEED, &flag), QJCONFIG_STATUS_NOT_FOUND);
    EXPECT_EQ(flag, 5);

    // The configuration reads the environment at each query, so the new paths take effect without
    // a restart or reload.
    paths.set("QUENTA_UART_DEVICE", "/dev/pts/99");
    paths.set("QUENTA_PATCH_FILE", "/tmp/other.hcd");
    const char* text = nullptr;
    QJCONFIG_GetStr(QJCONFIG_OPT_PORT_NAME, &text);
    EXPECT_STREQ(text, "/dev/pts/99");
    QJCONFIG_GetStr(QJCONFIG_OPT_FW_NAME, &text);
    EXPECT_STREQ(text, "/tmp/other.hcd");
}

TEST_F(Config, TextConversions)
{
    struct Number {
        const char* text;
        QJSTATUS_t status;
        uint32_t value;
    };
    // The second text shows that a leading blank and a plus sign are accepted. "-1" does parse as
    // a number but fails the range check, while "abc" has no digits at all.
    for (const Number& n : {Number{"42abc", QJSTATUS_OK, 42}, Number{" +7", QJSTATUS_OK, 7},
                            Number{"-1", QJSTATUS_INVALID_PARAMETER, 0}, Number{"abc", QJSTATUS_INVALID_PARAMETER, 0},
                            Number{nullptr, QJSTATUS_INVALID_PARAMETER, 0}}) {
        SCOPED_TRACE(n.text != nullptr ? n.text : "NULL");
        uint32_t value = 0;
        EXPECT_EQ(QJCONFIG_COMMON_Str_to_U32(n.text, &value), n.status);
        EXPECT_EQ(value, n.value);
    }
    struct Transport {
        const char* text;
        QJSTATUS_t status;
        uint32_t number;
    };
    // "UART1" and "USB2" pass because only the prefix counts. "usb" fails on case, and in the
    // refused cases the number stays 0.
    for (const Transport& t : {Transport{"UART", QJSTATUS_OK, 21}, Transport{"UART1", QJSTATUS_OK, 21},
                               Transport{"USB2", QJSTATUS_OK, 33}, Transport{"usb", QJSTATUS_INVALID_PARAMETER, 0},
                               Transport{nullptr, QJSTATUS_INVALID_PARAMETER, 0}}) {
        SCOPED_TRACE(t.text != nullptr ? t.text : "NULL");
        uint32_t number = 0;
        EXPECT_EQ(QJCONFIG_COMMON_TransportStr_to_TransportNum(t.text, &number), t.status);
        EXPECT_EQ(number, t.number);
    }
    // The message comes from the two refused texts in the loop above, since a successful
    // conversion logs nothing.
    EXPECT_TRUE(logged("Not valid quenta Transport-type"));
    // This runs the whole path from the configured text through the conversion to the kit's option
    // call, and so ties the configuration's number for UART to the kit's own constant.
    EXPECT_EQ(getRadioType(), KIT_RADIO_UART);
    EXPECT_STREQ(getErrorMessage(), "USING QUENTA STATIC CONFIG: NOTHING DONE.");
}

} // namespace
} // namespace quenta::test
