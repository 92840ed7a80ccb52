// Tests of the transport drivers.

#include "morvin/impl/EngineEvents.h"
#include "morvin/impl/SystemConfig.h"
#include "morvin/impl/usb/TransportDrivers.h"
#include "morvin/impl/usb/UsbManager.h"
#include "morvin/tests/RecordingLoop.h"
#include "morvin/tests/ScriptedUsb.h"
#include "platform/hicarsdk/TransportDrivers.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace morvin::test {
namespace {

using hicarsdk::TransportDrivers;

// Restores the process's car configuration after a case that changed it.
class ConfigScope {
public:
    ConfigScope() : mSaved(HicarSystemConfig::mInstance.getSystemConfig()) {}
    ~ConfigScope() { HicarSystemConfig::mInstance.setSystemConfig(mSaved); }

private:
    HiCar_SystemConfigInfo mSaved;
};

TEST(DriverTables, AreFoundByNameWithTheirOperations)
{
    struct Expected {
        const char* symbol;
        const char* name;
        const char* description;
        bool init, deinit, setParam, getParam, createChannel, registerCallback;
    };
    const std::vector<Expected> tables = {
        {TransportDrivers::kBle, "ble", "ble driver", true, true, true, true, false, false},
        {TransportDrivers::kBr, "br", "br driver", true, true, true, true, false, true},
        {TransportDrivers::kRecommend, "recommend", "recommend driver", false, false, false, false, false, false},
        {TransportDrivers::kUsb, "usb", "usb driver", true, true, false, true, false, true},
        {TransportDrivers::kWifi, "wifi", "wifi driver", true, true, true, false, true, true},
    };
    for (const Expected& expected : tables) {
        SCOPED_TRACE(expected.symbol);
        const DriverOps* table = TransportDrivers::find(expected.symbol);
        ASSERT_NE(table, nullptr);
        EXPECT_STREQ(table->name, expected.name);
        EXPECT_STREQ(table->description, expected.description);
        EXPECT_EQ(table->init != nullptr, expected.init);
        EXPECT_EQ(table->deinit != nullptr, expected.deinit);
        EXPECT_EQ(table->setParam != nullptr, expected.setParam);
        EXPECT_EQ(table->getParam != nullptr, expected.getParam);
        EXPECT_EQ(table->createChannel != nullptr, expected.createChannel);
        EXPECT_EQ(table->registerChannelCallback != nullptr, expected.registerCallback);
        for (const void* slot : table->reserved6To14) {
            EXPECT_EQ(slot, nullptr);
        }
        if (table->init != nullptr && std::strcmp(expected.name, "usb") != 0) {
            EXPECT_EQ(table->init(nullptr, nullptr), 0);
        }
    }
    EXPECT_TRUE(HicarWifiDriver::isInitialised());
}

TEST(DriverTables, BluetoothDriversAnswerTheConfiguredAddress)
{
    ConfigScope restore;
    HiCar_SystemConfigInfo info;
    info.btMac = "AA:BB:CC:DD:EE:01";
    HicarSystemConfig::mInstance.setSystemConfig(info);
    for (const char* symbol : {TransportDrivers::kBle, TransportDrivers::kBr}) {
        SCOPED_TRACE(symbol);
        std::string mac;
        EXPECT_EQ(TransportDrivers::queryBtMac(symbol, mac), 0);
        EXPECT_EQ(mac, "AA:BB:CC:DD:EE:01");
        EXPECT_EQ(TransportDrivers::queryBtMac(symbol, mac, 6), 0);  // the terminator stays inside
        EXPECT_EQ(mac, "AA:BB");
        const DriverOps* table = TransportDrivers::find(symbol);
        EXPECT_EQ(table->getParam(GET_PARAM_BT_MAC, nullptr), -1);
        EXPECT_EQ(table->getParam(GET_PARAM_USB_MODEL, &mac), -1);
    }
    info.btMac.clear();
    HicarSystemConfig::mInstance.setSystemConfig(info);
    std::string mac;
    plumex::LogCapture log;
    EXPECT_EQ(TransportDrivers::queryBtMac(TransportDrivers::kBle, mac), 0);
    EXPECT_EQ(mac, "00:11:22:33:44:55");
    EXPECT_THAT(log, zorv::test::Logged("Bluetooth MAC address is empty, using the default."));
}

TEST(DriverTables, UsbDriverAnswersTheModel)
{
    ConfigScope restore;
    std::uint8_t model[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(TransportDrivers::queryUsbModel(model), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(model, model + 5), (std::vector<std::uint8_t>{0x00, 0x04, 0x09, 0x00, 0x01}));
    HiCar_SystemConfigInfo info;
    info.modelId = "0A0Bxx0D";
    HicarSystemConfig::mInstance.setSystemConfig(info);
    std::uint8_t partly[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(TransportDrivers::queryUsbModel(partly), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(partly, partly + 5), (std::vector<std::uint8_t>{0x0A, 0x0B, 9, 9, 0x01}));
    EXPECT_EQ(TransportDrivers::find(TransportDrivers::kUsb)->getParam(GET_PARAM_BT_MAC, partly), -1);
}

std::vector<std::pair<int, int>> gChannelEvents;

} // namespace

// This case needs a process of its own: the USB driver starts its link with the first start of
// the process and never again, and its end changes nothing, as the engine's driver table has it;
// the case checks that first start, which a process where another start came first has had.
ZORV_ISOLATED_CASES("DriverTables.UsbDriverStartsTheLinkOnceAndReportsPlugChangesToTheChannel");

namespace {

TEST(DriverTables, UsbDriverStartsTheLinkOnceAndReportsPlugChangesToTheChannel)
{
    ManualClockScope clock;
    RecordingSink sink;
    TestEventManager loop(&sink);
    loop.Initialize();
    zorv::test::TempDir sys;
    auto bus = std::make_shared<ScriptedUsb>();
    HicarUsbManager::setInstance(
        std::make_unique<HicarUsbManager>(bus, HicarUsbManager::Settings{sys.path() + "/", "wwan0", "x"}));

    EXPECT_EQ(TransportDrivers::startUsb("192.168.43.1", 9000), 0);
    plumex::LogCapture log;
    EXPECT_EQ(TransportDrivers::startUsb("10.0.0.1", 1), 0);
    EXPECT_THAT(log, zorv::test::Logged("usb driver has been inited"));
    EXPECT_EQ(bus->inits, 1);  // one monitor, one libusb start
    EXPECT_TRUE(bus->hotplugRegistered());
    EXPECT_EQ(HicarUsbManager::getInstance().connectIp(), "192.168.43.1");
    EXPECT_EQ(HicarSystemConfig::mInstance.getConnectPort(), 9000);
    ASSERT_TRUE(zorv::test::waitFor([&] { return !sink.ids().empty(); }));
    EXPECT_EQ(sink.ids(), std::vector<unsigned>{HICAR_EV_NCM_IP_INFO});

    static const ChannelCallback channel{[](int type, int event, const void*, int) {
        gChannelEvents.emplace_back(type, event);
    }};
    HicarUsbDriver::notifyUsbPlugStatus(USB_PLUGGED);  // nothing registered yet
    EXPECT_EQ(TransportDrivers::registerUsbChannel(&channel), 0);
    for (int status : {1, 0, 2}) {  // plugged, unplugged, neither
        HicarUsbDriver::notifyUsbPlugStatus(status);
    }
    EXPECT_EQ(gChannelEvents, (std::vector<std::pair<int, int>>{{6, 1}, {6, 3}}));
    TransportDrivers::registerUsbChannel(nullptr);
    HicarUsbManager::setInstance(nullptr);
    HicarSystemConfig::mInstance.setConnectIP("");
    HicarSystemConfig::mInstance.setConnectPort(0);
}

} // namespace
} // namespace morvin::test
