// A wired CarPlay session replaced by the user's wireless Android Auto request, every part a
// program: the daemon on the USB phone stand-in's bus (tarq_on_scripted_usb), the USB phone
// stand-in (`usbphone serve`), the CarPlay and Android Auto core stand-ins (`projection-core`);
// the Bluetooth application, which has the Android phone paired with its serial port up, and the
// Wi-Fi service are played over jorn by the test, the user is a D-Bus client of the daemon.
// The daemon ends CarPlay and resets the iPhone's USB port before it brings Android Auto in; the
// iPhone comes back after the reset, or never. The user's removal of the iPhone ends CarPlay and
// resets the port too: pulled out a moment before, the phone is not there to be reset.
#include "common/ClientType.h"
#include "common/DeviceEnums.h"
#include "common/Technology.h"
#include "common/VoskRequest.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "tarq/communicator/tests/InterfaceClient.h"
#include "tarq/communicator/tests/NoticeConfirmer.h"
#include "tarq/frame/tests/ListedDevice.h"
#include "tarq/frame/tests/PairedAndroidPhone.h"
#include "tarq/frame/tests/PeerPackets.h"
#include "tarq/frame/tests/ScriptedUsbDaemon.h"
#include "tarq/frame/tests/WifiServicePackets.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/WaitFor.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using tarq::test::peerPacket;
using zorv::test::ChildProcess;

constexpr auto kLimit = zorv::test::kEventLimit;
constexpr unsigned short kDaemon = 12;
const char* const kIPhoneSerial = "00008030001C0E11";
const char* const kCoreRegistered = "projection-core: daemon ready, core registered";
const char* const kAddress = "22:33:44:55:66:88";  // the paired Android phone

class WiredToWirelessReplaceRoadsTest : public tarq::test::ScriptedUsbDaemonTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(wifi.isOpen());
        // The wait for a reset phone, short enough for the case whose iPhone never returns and
        // long enough for the one whose iPhone is back after 200 ms.
        daemonSettings.push_back("TARQ_PORT_RESET_WAIT_MS=3000");
        ScriptedUsbDaemonTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        for (const std::string& packet : tarq::test::wifiAccessPointPackets()) {
            ASSERT_TRUE(wifi.send(kDaemon, packet));
        }
        carPlayCore = startCore("carplay", mCarPlaySocket);
        androidAutoCore = startCore("androidauto", mAndroidAutoSocket);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(tarq->waitForLine("CarplayApp", kLimit)) << tarq->output();
        user = std::make_unique<tarq::test::InterfaceClient>(bus.address());
        ASSERT_TRUE(user->registerMe(CLIENT_APP, "user")) << tarq->output();
        confirmer = std::make_unique<tarq::test::NoticeConfirmer>(*user, "user");

        ASSERT_TRUE(bluetooth.send(kDaemon, peerPacket(qlm::BT_RESPONSE_GET_HEAD_ADDRESS, "\x66\x55\x44\x33\x22\x11", 6)));
        ASSERT_TRUE(bluetooth.send(kDaemon, peerPacket(qlm::BT_TRUST_DEVICE, tarq::test::pairedAndroidPhone())));
        ASSERT_TRUE(zorv::test::waitFor([&] { return listed(ATTR_BT_MAC, kAddress).has_value(); }, kLimit))
            << tarq->output();
        androidId = listed(ATTR_BT_MAC, kAddress)->mAttribute[ATTR_UNIQUE_ID];
        // Its serial port up, the daemon has the Android Auto core check the wireless capability.
        ASSERT_TRUE(bluetooth.send(kDaemon, peerPacket(qlm::BT_SPP_INFO, tarq::test::androidSerialPort(1, 2))));
        ASSERT_TRUE(zorv::test::waitFor(
            [&] { return recorded(mAndroidAutoSocket, "capability-wireless tech 6 device " + androidId); }, kLimit))
            << tool(mAndroidAutoSocket, {"requests"}) << tarq->output();

        iPhoneId = connectCarPlay();
        ASSERT_FALSE(iPhoneId.empty());
    }

    std::unique_ptr<ChildProcess> startCore(const std::string& kind, const std::string& socket)
    {
        auto core = std::make_unique<ChildProcess>(
            PROJECTION_CORE_PROGRAM, std::vector<std::string>{"--socket", socket, "serve", "--kind", kind});
        EXPECT_TRUE(core->waitForLine(kCoreRegistered, kLimit)) << core->output() << tarq->output();
        return core;
    }

    std::string tool(const std::string& socket, const std::vector<std::string>& words)
    {
        return zorv::test::toolAnswer(PROJECTION_CORE_PROGRAM, socket, words);
    }
    bool recorded(const std::string& socket, const std::string& text)
    {
        return tool(socket, {"requests"}).find(text) != std::string::npos;
    }

    static std::optional<DEVICE> listed(ATTRIBUTE_e attribute, const std::string& value)
    {
        return tarq::test::listedDevice(DLIST_KNOWN, attribute, value, "WiredToWirelessReplaceRoadsTest");
    }
    static bool connected(ATTRIBUTE_e attribute, const std::string& value, TECHNOLOGY_e technology)
    {
        const auto device = listed(attribute, value);
        return device && (device->mSessionState[technology] & SESSION_STATE_CONNECTED) != 0;
    }

    // The user's request through the daemon's method; true when the daemon queued it.
    bool ask(APP_REQUEST_e action, const std::string& deviceId, TECHNOLOGY_e technology)
    {
        return user->actionFromApp(action, deviceId, technology);
    }
    // Whether the user was answered that request with that result.
    bool answered(APP_REQUEST_e action, int result, const std::string& deviceId, TECHNOLOGY_e technology)
    {
        return user->appRequestsDone(action, result, deviceId, technology) > 0;
    }

    // The iPhone plugged in and its CarPlay session up at the user's request; its device id.
    std::string connectCarPlay()
    {
        EXPECT_EQ(usbphone({"attach", "iphone", kIPhoneSerial}).compare(0, 3, "ok "), 0);
        std::optional<DEVICE> device;
        EXPECT_TRUE(zorv::test::waitFor(
            [&] {
                device = tarq::test::listedDevice(DLIST_DISCOVERED, ATTR_SERIAL, kIPhoneSerial, "ReplaceRoads");
                return device.has_value() || (device = listed(ATTR_SERIAL, kIPhoneSerial)).has_value();
            },
            kLimit))
            << tarq->output();
        const std::string id = device ? device->mAttribute[ATTR_UNIQUE_ID] : "";
        // A phone the daemon knows from an earlier case it connects again by itself, and the
        // user's request may meet that connect under way.
        EXPECT_TRUE(ask(APPREQ_TECHNOLOGY_START, id, TECH_CARPLAY_WIRED)) << tarq->output();
        EXPECT_TRUE(zorv::test::waitFor([&] { return connected(ATTR_SERIAL, kIPhoneSerial, TECH_CARPLAY_WIRED); },
                                        kLimit))
            << tarq->output();
        return id;
    }

    // The user asks for Android Auto over the air while CarPlay holds the projection: the daemon
    // ends CarPlay and resets the iPhone's port.
    void askForAndroidAutoInPlaceOfCarPlay()
    {
        ASSERT_TRUE(ask(APPREQ_TECHNOLOGY_START, androidId, TECH_ANDROIDAUTO_WIRELESS)) << tarq->output();
        expectCarPlayEndedAndPortReset();
    }

    // The daemon has the CarPlay core end the iPhone's session and then resets its port.
    void expectCarPlayEndedAndPortReset()
    {
        EXPECT_TRUE(zorv::test::waitFor(
            [&] { return recorded(mCarPlaySocket, "disconnect tech 5 device " + iPhoneId); }, kLimit))
            << tool(mCarPlaySocket, {"requests"}) << tarq->output();
        EXPECT_TRUE(zorv::test::waitFor([&] { return usbphone({"transfers"}).find("05ac:12a8 reset") != std::string::npos; },
                                        kLimit))
            << usbphone({"transfers"}) << tarq->output();
    }

    // A wireless Android Auto connect first brings the phone's hands-free profile up: the
    // Bluetooth application is asked for it and answers that it is connected.
    void connectHandsFree()
    {
        const auto request = tarq::test::nextFromDaemon(bluetooth, qlm::CONNECTSERVICE, kLimit);
        ASSERT_TRUE(request) << tarq->output();
        qlm::BtDeviceResponsePayload answer{};
        std::strcpy(answer.address, kAddress);
        answer.serviceType = 1;  // hands-free
        answer.serviceStatus = 0;
        ASSERT_TRUE(bluetooth.send(kDaemon, peerPacket(qlm::BT_RESPONSE_CONNECT_DEVICE, answer)));
    }

    const std::string mCarPlaySocket = zorv::test::isolatedSettings().objectTag + "-core-carplay";
    const std::string mAndroidAutoSocket = zorv::test::isolatedSettings().objectTag + "-core-androidauto";
    jorn::test::Peer wifi{51};
    std::unique_ptr<ChildProcess> carPlayCore;
    std::unique_ptr<ChildProcess> androidAutoCore;
    std::unique_ptr<tarq::test::InterfaceClient> user;
    // The user's application confirms each list notice; it goes before the user.
    std::unique_ptr<tarq::test::NoticeConfirmer> confirmer;
    std::string androidId;
    std::string iPhoneId;
};

// Each case starts the daemon on this process's data directory and shared-memory names, which an
// earlier case's daemon leaves filled.
ZORV_ISOLATED_CASES("WiredToWirelessReplaceRoadsTest.*");

TEST_F(WiredToWirelessReplaceRoadsTest, TheIPhoneBackAfterItsResetTheAndroidAutoSessionComesUp)
{
    ASSERT_EQ(usbphone({"reset-return", "200"}), "ok");
    askForAndroidAutoInPlaceOfCarPlay();
    connectHandsFree();
    EXPECT_TRUE(zorv::test::waitFor(
        [&] { return recorded(mAndroidAutoSocket, "connect-wireless tech 6 device " + androidId); }, kLimit))
        << tool(mAndroidAutoSocket, {"requests"}) << tarq->output();
    // A wireless Android Auto session that is up but waits for the user on the phone is answered 2.
    EXPECT_TRUE(zorv::test::waitFor(
        [&] { return answered(APPREQ_TECHNOLOGY_START, 2, androidId, TECH_ANDROIDAUTO_WIRELESS); }, kLimit))
        << tarq->output();
    EXPECT_TRUE(connected(ATTR_BT_MAC, kAddress, TECH_ANDROIDAUTO_WIRELESS)) << tarq->output();
    EXPECT_FALSE(connected(ATTR_SERIAL, kIPhoneSerial, TECH_CARPLAY_WIRED)) << tarq->output();
}

TEST_F(WiredToWirelessReplaceRoadsTest, AnIPhoneThatNeverComesBackFailsTheRequestAndLaterRequestsRun)
{
    ASSERT_EQ(usbphone({"reset-return", "never"}), "ok");
    askForAndroidAutoInPlaceOfCarPlay();
    // The wait for the iPhone ends (TARQ_PORT_RESET_WAIT_MS): the user's request is answered, and
    // the connect that waited for the reset is not made.
    EXPECT_TRUE(zorv::test::waitFor(
        [&] { return answered(APPREQ_TECHNOLOGY_START, 316, androidId, TECH_ANDROIDAUTO_WIRELESS); }, kLimit))
        << tarq->output();
    EXPECT_FALSE(recorded(mAndroidAutoSocket, "connect-wireless")) << tool(mAndroidAutoSocket, {"requests"});
    EXPECT_FALSE(connected(ATTR_BT_MAC, kAddress, TECH_ANDROIDAUTO_WIRELESS)) << tarq->output();

    // The next requests run at once: Android Auto asked again connects, and the iPhone, unplugged,
    // is removed at the user's request.
    ASSERT_TRUE(ask(APPREQ_TECHNOLOGY_START, androidId, TECH_ANDROIDAUTO_WIRELESS)) << tarq->output();
    connectHandsFree();
    EXPECT_TRUE(zorv::test::waitFor(
        [&] { return answered(APPREQ_TECHNOLOGY_START, 2, androidId, TECH_ANDROIDAUTO_WIRELESS); }, kLimit))
        << tarq->output();
    EXPECT_TRUE(connected(ATTR_BT_MAC, kAddress, TECH_ANDROIDAUTO_WIRELESS)) << tarq->output();
    ASSERT_EQ(usbphone({"detach"}).compare(0, 2, "ok"), 0);
    ASSERT_TRUE(ask(APPREQ_DEVICE_DELETE, iPhoneId, TECH_MAX)) << tarq->output();
    EXPECT_TRUE(zorv::test::waitFor([&] { return answered(APPREQ_DEVICE_DELETE, 0, iPhoneId, TECH_MAX); }, kLimit))
        << tarq->output();
    EXPECT_TRUE(zorv::test::waitFor([&] { return !listed(ATTR_SERIAL, kIPhoneSerial).has_value(); }, kLimit))
        << tarq->output();
}

// The iPhone pulled out just before the user removes it, the daemon not having seen it go: the
// removal ends CarPlay and the port's reset fails. The removal is answered all the same, the
// iPhone leaves the lists once the unplug arrives, and the next request runs.
TEST_F(WiredToWirelessReplaceRoadsTest, ARemovalWhosePortResetFailsIsAnsweredAndTheNextRequestRuns)
{
    ASSERT_EQ(usbphone({"reset-return", "fail"}), "ok");
    ASSERT_TRUE(ask(APPREQ_DEVICE_DELETE, iPhoneId, TECH_MAX)) << tarq->output();
    expectCarPlayEndedAndPortReset();
    EXPECT_TRUE(zorv::test::waitFor([&] { return answered(APPREQ_DEVICE_DELETE, 0, iPhoneId, TECH_MAX); }, kLimit))
        << tarq->output();
    ASSERT_EQ(usbphone({"detach"}).compare(0, 2, "ok"), 0);
    EXPECT_TRUE(zorv::test::waitFor(
        [&] {
            return !listed(ATTR_SERIAL, kIPhoneSerial).has_value() &&
                   !tarq::test::listedDevice(DLIST_DISCOVERED, ATTR_SERIAL, kIPhoneSerial, "ReplaceRoads").has_value();
        },
        kLimit))
        << tarq->output();

    ASSERT_TRUE(ask(APPREQ_TECHNOLOGY_START, androidId, TECH_ANDROIDAUTO_WIRELESS)) << tarq->output();
    connectHandsFree();
    EXPECT_TRUE(zorv::test::waitFor(
        [&] { return answered(APPREQ_TECHNOLOGY_START, 2, androidId, TECH_ANDROIDAUTO_WIRELESS); }, kLimit))
        << tarq->output();
}

} // namespace
