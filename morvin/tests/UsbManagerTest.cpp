// Tests of the USB link and its switch message.

#include "morvin/impl/EngineEvents.h"
#include "morvin/impl/PropertyPool.h"
#include "morvin/impl/SystemConfig.h"
#include "morvin/impl/usb/NcmSwitchMessage.h"
#include "morvin/impl/usb/UsbManager.h"
#include "morvin/tests/RecordingLoop.h"
#include "morvin/tests/ScriptedUsb.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace morvin::test {
namespace {

std::string hex(const std::string& bytes)
{
    return usb::toHexString(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string hex(const std::vector<std::uint8_t>& bytes)
{
    return usb::toHexString(bytes.data(), bytes.size());
}

// The 88 bytes of the switch for the default configuration, address 192.168.1.1, port 8080.
const std::string kDefaultSwitch =
    "68776e6561726279"  // "hwnearby"
    "5800"              // 88
    "010000010100000101"
    "0103000409"        // model
    "020100"            // sub-model
    "0320f32ce592478a1ba1dadf1e79af74fc0d927bf216027c33d6ba54d12525f5f70e"  // hash
    "0406001122334455"  // Bluetooth address
    "060b3139322e3136382e312e31"  // "192.168.1.1"
    "0704901f0000";     // port 8080

TEST(NcmSwitchMessage, DefaultsGiveTheEightyEightBytes)
{
    EXPECT_EQ(hex(usb::buildNcmSwitchMessage("00040900", "00:11:22:33:44:55", "192.168.1.1", 8080)), kDefaultSwitch);
    EXPECT_EQ(hex(usb::buildNcmSwitchMessage("", "", "192.168.1.1", 8080)), kDefaultSwitch);
}

TEST(NcmSwitchMessage, FieldsThatAreNotHexadecimalStayZero)
{
    plumex::LogCapture log;
    const std::vector<std::uint8_t> message = usb::buildNcmSwitchMessage("00zz0901", "00:11:2x:33:44:55", "10.0.0.1", 1);
    EXPECT_EQ(message.size(), 77U + 8U);
    EXPECT_EQ(hex(std::vector<std::uint8_t>(message.begin() + 21, message.begin() + 27)), "000000020100");
    EXPECT_EQ(hex(std::vector<std::uint8_t>(message.begin() + 63, message.begin() + 69)), "001100000000");
    EXPECT_THAT(log, zorv::test::Logged("Car model ID is not right,00zz0901"));
    EXPECT_THAT(log, zorv::test::Logged("Bluetooth MAC address is not right,00:11:2x:33:44:55"));
}

TEST(NcmSwitchMessage, Helpers)
{
    EXPECT_EQ(usb::uint16ToHexString(0x12D1), "12d1");
    EXPECT_EQ(usb::uint16ToHexString(0x7), "0007");
    EXPECT_EQ(usb::formatUsbVersion(0x0210), "2.16");
    EXPECT_EQ(usb::formatUsbVersion(0x0300), "3.0");
    EXPECT_EQ(HicarUsbManager::getUsbDevAddress(1, 7), "/dev/bus/usb/001/007");
    EXPECT_TRUE(HicarUsbManager::isHuaweiPhone(0x12D1));
    EXPECT_TRUE(HicarUsbManager::isHuaweiPhone(0x339B));
    EXPECT_FALSE(HicarUsbManager::isHuaweiPhone(0x18D1));
}

// A USB manager on the scripted bus, the property pool started, and an event loop whose sink
// records what the manager posts.
class UsbLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        CPropertyPool::getInstance().Initialize();
        mLoop.Initialize();
        mManager = std::make_unique<HicarUsbManager>(
            mBus, HicarUsbManager::Settings{mSys.path() + "/", "wwan0", "test.instance"});
    }
    void TearDown() override
    {
        mManager.reset();
        mLoop.Release();
        CPropertyPool::getInstance().Release();
    }
    void start()
    {
        mManager->init("192.168.1.1", 8080);
        mManager->registerPluginChangeCallback([](UsbPlugStatus) {});
    }

    ManualClockScope mClock;
    RecordingSink mSink;
    TestEventManager mLoop{&mSink};
    zorv::test::TempDir mSys;
    std::shared_ptr<ScriptedUsb> mBus = std::make_shared<ScriptedUsb>();
    std::unique_ptr<HicarUsbManager> mManager;
};

TEST_F(UsbLink, APhoneOfAHiCarVendorIsAnnouncedAtOnceAndItsDepartureOneSecondLater)
{
    start();
    ASSERT_TRUE(
        zorv::test::eventuallyMatches([&] { return mSink.ids().size(); }, ::testing::Eq(1)));  // the address notice
    EXPECT_EQ(mSink.ids(), std::vector<unsigned>{HICAR_EV_NCM_IP_INFO});

    auto other = mBus->attach(0x18D1, 0x4EE1, "android");
    ASSERT_TRUE(mBus->settled());
    EXPECT_FALSE(mManager->isUsbPlugin());

    auto phone = mBus->attach(0x12D1, 0x107E, "HUAWEI01");
    ASSERT_TRUE(mBus->settled());
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return mSink.ids().size(); }, ::testing::Eq(2)));
    EXPECT_EQ(mSink.ids().back(), USB_EV_PLUGIN);
    EXPECT_TRUE(mManager->isUsbPlugin());

    mBus->detach(other);
    mBus->detach(phone);
    ASSERT_TRUE(mBus->settled());
    EXPECT_FALSE(mManager->isUsbPlugin());
    EXPECT_EQ(mClock.clock().timerDelays(), std::vector<unsigned>{1000000});
    EXPECT_EQ(mSink.ids().size(), 2U);  // nothing before the second has passed
    mClock.clock().fireTimers();
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return mSink.ids().size(); }, ::testing::Eq(3)));
    EXPECT_EQ(mSink.ids().back(), USB_EV_UNPLUG);
}

TEST_F(UsbLink, PhonesPresentAtStartAreFoundAndTheSecondVendorCounts)
{
    mBus->attach(0x339B, 0x1001, "HONOR01");
    start();
    ASSERT_TRUE(mBus->settled());
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return mSink.ids().size(); }, ::testing::Eq(2)));
    EXPECT_EQ(mSink.ids().back(), USB_EV_PLUGIN);
    EXPECT_TRUE(mManager->isUsbPlugin());
    EXPECT_EQ(HicarSystemConfig::mInstance.getConnectIP(), "192.168.1.1");
    EXPECT_EQ(HicarSystemConfig::mInstance.getConnectPort(), 8080);
}

TEST_F(UsbLink, FailedLibusbStartIsLoggedAndNothingIsWatched)
{
    mBus->initResult = -99;
    plumex::LogCapture log;
    start();
    EXPECT_THAT(log, zorv::test::Logged("Failed to initialize libusb: "));
    EXPECT_FALSE(mBus->hotplugRegistered());
}

struct SwitchCase {
    const char* name;
    std::string wantedSerial;  // property 10
    int claimResult;
    std::function<int(const Transfer&)> answer;
    int result;
    std::vector<std::string> switchedSerials;  // phones that received the switch
};

TEST_F(UsbLink, SwitchSendsTheMessageToThePhoneAndRecordsItsIdentity)
{
    const std::vector<SwitchCase> cases = {
        {"last attached phone", "", 0, nullptr, 0, {"SERIAL-B"}},
        {"the phone with the wanted serial", "SERIAL-A", 0, nullptr, 0, {"SERIAL-A"}},
        {"serial compared on its first 20 characters", "SERIAL-LONG-0123456789-X", 0, nullptr, 0,
         {"SERIAL-LONG-0123456789-Y"}},
        {"no phone with the wanted serial fails", "MISSING", 0, nullptr, kUsbErrorNotFound, {}},
        {"a phone that does not answer in time fails", "SERIAL-A", 0,
         [](const Transfer&) { return kUsbErrorTimeout; }, kUsbErrorTimeout, {"SERIAL-A"}},
        {"a short transfer fails", "", 0, [](const Transfer& t) { return static_cast<int>(t.data.size()) - 1; }, -1,
         {"SERIAL-B"}},
        {"interface refused", "SERIAL-A", -3, nullptr, -1, {}},
    };
    start();
    auto a = mBus->attach(0x12D1, 0x107E, "SERIAL-A");
    auto c = mBus->attach(0x12D1, 0x1080, "SERIAL-LONG-0123456789-Y");
    auto android = mBus->attach(0x18D1, 0x4EE1, "SERIAL-A");  // another vendor: never switched
    auto b = mBus->attach(0x339B, 0x2002, "SERIAL-B");
    ASSERT_TRUE(mBus->settled());
    const std::vector<std::shared_ptr<ScriptedPhone>> phones = {a, b, c, android};
    for (const SwitchCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        for (const auto& phone : phones) {
            phone->transfers.clear();
            phone->claimResult = testCase.claimResult;
            phone->answer = testCase.answer;
        }
        CPropertyPool::getInstance().SetProperty(HICAR_PROP_CONNECT_SERIAL, testCase.wantedSerial);
        EXPECT_EQ(mManager->sendUsbControlMessage(), testCase.result);
        std::vector<std::string> switched;
        for (const auto& phone : phones) {
            if (!phone->transfers.empty()) {
                switched.push_back(phone->serial);
                const Transfer& transfer = phone->transfers.front();
                EXPECT_EQ(transfer.requestType, 0x40);
                EXPECT_EQ(transfer.request, 0x34);
                EXPECT_EQ(transfer.value, 0);
                EXPECT_EQ(transfer.index, 0xA0);
                EXPECT_EQ(transfer.timeoutMs, 1000U);
                EXPECT_EQ(hex(transfer.data), kDefaultSwitch);
            }
            EXPECT_EQ(phone->claims, phone->releases);
        }
        EXPECT_EQ(switched, testCase.switchedSerials);
    }
    // The last switched phone's identity, for the trusted list.
    CPropertyPool& pool = CPropertyPool::getInstance();
    EXPECT_EQ(pool.GetPropertyValueString(HICAR_PROP_VENDOR_ID), "339b");
    EXPECT_EQ(pool.GetPropertyValueString(HICAR_PROP_PRODUCT_ID), "2002");
    EXPECT_EQ(pool.GetPropertyValueString(HICAR_PROP_SERIAL_NUMBER), "SERIAL-B");
    EXPECT_EQ(pool.GetPropertyValueString(HICAR_PROP_USB_VERSION), "2.16");
}

TEST_F(UsbLink, SwitchAfterReleaseIsRefused)
{
    start();
    mManager->clean();
    EXPECT_EQ(mManager->sendUsbControlMessage(), -1);
    EXPECT_EQ(mBus->exits, 1);
}

TEST_F(UsbLink, NetworkInterfaceIsLookedUpBelowTheSysfsRoot)
{
    EXPECT_FALSE(mManager->checkNcmDev());
    ASSERT_EQ(mkdir((mSys.path() + "/class").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((mSys.path() + "/class/net").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((mSys.path() + "/class/net/wwan0").c_str(), 0755), 0);
    EXPECT_FALSE(mManager->checkNcmDev());
    std::ofstream(mSys.path() + "/class/net/wwan0/address") << "02:00:00:00:00:01\n";
    EXPECT_TRUE(mManager->checkNcmDev());
}

} // namespace
} // namespace morvin::test
