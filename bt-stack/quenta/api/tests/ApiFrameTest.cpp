// The API's calls that work without a running library: the default settings and the texts of
// service types and statuses.

#include <quenta/quenta.h>

#include <gtest/gtest.h>

#include <cstring>

namespace quenta::test {
namespace {

TEST(ApiFrame, DefaultSettingsFillOnlyTheFieldsWithADefault)
{
    QUENTA_Settings settings;
    // Filling the structure with 0xFF first makes an untouched field recognisable: it still reads
    // as all ones after the call.
    std::memset(&settings, 0xFF, sizeof settings);
    ASSERT_EQ(QUENTA_GetDefaultSettings(&settings), QJSTATUS_OK);
    EXPECT_STREQ(settings.localName, "quenta_default");
    EXPECT_STREQ(settings.fixedPin, "6047");
    EXPECT_EQ(settings.vendorId, 0xFFFF);
    EXPECT_EQ(settings.vendorIdSource, 1);
    EXPECT_EQ(settings.productId, 0x1234);
    EXPECT_EQ(settings.version, 0x0350);
    EXPECT_EQ(settings.ioCap, 1u);
    EXPECT_EQ(settings.linkPolicy.allowRoleSwitch, TRUE);
    EXPECT_EQ(settings.timeout.LST, 0);
    EXPECT_EQ(settings.mdHandling, FALSE);
    // Byte 6 follows the six address bytes. It is set to 0 while the address itself, checked in
    // the loop below, stays as the caller left it.
    EXPECT_EQ(settings.setLocalBDAddress.addr[6], 0);
    // Left for the caller.
    EXPECT_EQ(settings.cod, 0xFFFFFFFFu);
    // These fields must not be written, so a caller may set them before asking for the defaults as
    // well as after.
    EXPECT_EQ(settings.defaultStore, 0xFFFFFFFFu);
    EXPECT_EQ(settings.forceMasterRole, 0xFFFFFFFFu);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(settings.setLocalBDAddress.addr[i], 0xFF);
    }
    EXPECT_EQ(QUENTA_GetDefaultSettings(nullptr), QJSTATUS_INVALID_PARAMETER);
}

TEST(ApiFrame, ServiceAndStatusTexts)
{
    struct Service {
        uint32_t value;
        const char* text;
    };
    // The value is looked up as a whole and not bit by bit: 0x5 joins two bits and has no text,
    // 0x800 is a single bit without a name, and 0x80000000 has a name of its own.
    for (const Service& s : {Service{0x1, "QUENTA_SERVICE_CALL"}, Service{0x0, "QUENTA_SERVICE_NOT_SPECIFIED"},
                             Service{0x200000, "QUENTA_SERVICE_HID_HOST"}, Service{0x80000000, "QUENTA_SERVICE_UNKNOWN"},
                             Service{0x5, "<invalid value>"}, Service{0x800, "<invalid value>"}}) {
        EXPECT_STREQ(QUENTAUTILS_QuentaService2String(s.value), s.text);
    }
    EXPECT_STREQ(QUENTAUTILS_QuentaStatus2String(0), "QJSTATUS_OK");
    EXPECT_STREQ(QUENTAUTILS_QuentaStatus2String(13), "QJSTATUS_NO_ACCESS");
    // 13 still has a name and 14 is already outside the table, which pins the upper bound of the
    // lookup.
    EXPECT_STREQ(QUENTAUTILS_QuentaStatus2String(14), "<invalid status>");
    // Both sniffer calls answer that they are not supported, and the first does so even with a
    // null second argument.
    EXPECT_EQ(QUENTAUTILS_SetSnifferSettings("addr", nullptr), QJSTATUS_NOT_SUPPORTED);
    EXPECT_EQ(QUENTAUTILS_VirtualSnifferFilterMedia(TRUE), QJSTATUS_NOT_SUPPORTED);
}

} // namespace
} // namespace quenta::test
