// Checks the settings blocks and the diagnosis settings.
#include "qorvant/vorsk/src/base/USetting.h"

#include "common/IpcPeerId.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/plumex/LogCapture.h"
#include "qorvant/vorsk/tests/VorskTest.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qlm::usb::test {
namespace {

class SettingTest : public VorskTest {};

TEST_F(SettingTest, MissingBlocksAreCreatedZeroedAndRegisteredForNotices)
{
    jorn::test::Peer service(IPC_PEER_QLM);
    ASSERT_TRUE(service.isOpen());
    USetting setting;
    EXPECT_EQ(setting.GetUsbCoding(), USB_CODING_3);
    EXPECT_EQ(setting.GetCustomerHubSupport(), 0);

    ssmInterface tool;
    StShmUsbCert cert{};
    ASSERT_EQ(tool.read_ssm(ssmID::e_SSM_USB_CERT, &cert), 16);
    EXPECT_EQ(cert.device_mode1, 0);

    // An outside tool changes both blocks: the service is told, and re-reads them.
    cert.device_mode2 = 1;
    ASSERT_EQ(tool.write_ssm(ssmID::e_SSM_USB_CERT, &cert, sizeof cert), 0);
    const StShmUsbCertPersist persist{1};
    ASSERT_EQ(tool.write_ssm(ssmID::e_SSM_USB_CERT_PERSIST, &persist, sizeof persist), 0);
    for (const char* name : {"shm_usb_cert", "shm_usb_cert_persist"}) {
        const auto notice = service.next();
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->source, IPC_PEER_XPM);
        EXPECT_EQ(notice->bytes, name);
    }
    EXPECT_TRUE(setting.UpdateUsbCert());
    EXPECT_EQ(setting.GetUsbCert().device_mode2, 1);
    EXPECT_FALSE(setting.UpdateUsbCert());
    EXPECT_TRUE(setting.UpdateUsbCertPersist());
    EXPECT_EQ(setting.GetCustomerHubSupport(), 1);

    // Unchanged: still synced to its file, but no change reported.
    plumex::LogCapture log;
    EXPECT_FALSE(setting.UpdateUsbCertPersist());
    EXPECT_THAT(log, zorv::test::Logged("succeed to sync shm_usb_cert_persist"));
}

TEST_F(SettingTest, ExistingBlocksAreTakenAsTheyAre)
{
    ssmInterface tool;
    const StShmUsbCert cert{1, 0, 0, 1};
    const StShmUsbCertPersist persist{1};
    ASSERT_EQ(tool.write_ssm(ssmID::e_SSM_USB_CERT, &cert, sizeof cert), 0);
    ASSERT_EQ(tool.write_ssm(ssmID::e_SSM_USB_CERT_PERSIST, &persist, sizeof persist), 0);
    USetting setting;
    EXPECT_EQ(setting.GetUsbCert().test_force_enable1, 1);
    EXPECT_EQ(setting.GetUsbCert().device_mode2, 1);
    EXPECT_EQ(setting.GetCustomerHubSupport(), 1);
}

TEST_F(SettingTest, ProductionModeFromTheBoardAttribute)
{
    struct Case {
        const char* content;  // null: no attribute
        bool production;
    };
    const Case cases[] = {{"0x0\n", false}, {"0x1\n", false}, {"0x2\n", true}, {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content != nullptr ? c.content : "missing");
        std::filesystem::remove(sysPath("/devices/platform/common_gpio_default/production_id"));
        if (c.content != nullptr) {
            writeSys("/devices/platform/common_gpio_default/production_id", c.content);
        }
        USetting setting;
        EXPECT_EQ(setting.IsProduction(), c.production);
    }

    // A missing attribute is read again next time; a read one is kept.
    std::filesystem::remove(sysPath("/devices/platform/common_gpio_default/production_id"));
    USetting setting;
    EXPECT_FALSE(setting.IsProduction());
    writeSys("/devices/platform/common_gpio_default/production_id", "0x3\n");
    EXPECT_TRUE(setting.IsProduction());
    writeSys("/devices/platform/common_gpio_default/production_id", "0x0\n");
    EXPECT_TRUE(setting.IsProduction());
}

TEST_F(SettingTest, AdaptionOfPortFiveOrAboveIsRefused)
{
    USetting setting;
    plumex::LogCapture log;
    setting.SetUsbAdaption(5, USB_ADAPTION_INACTIVE);
    EXPECT_THAT(log, zorv::test::Logged("port is wrong(5)"));
    setting.SetUsbAdaption(4, USB_ADAPTION_INACTIVE);
    EXPECT_EQ(setting.GetUsbAdaption(4), USB_ADAPTION_INACTIVE);
    EXPECT_EQ(setting.GetUsbAdaption(5), USB_ADAPTION_UNKNOWN);
}

} // namespace
} // namespace qlm::usb::test
