// Tests of the wireless controller.

#include "libpavane/Sources/Core/CarPlayControlClientImp.h"
#include "libpavane/tests/ContextManagerFixture.h"

#include "platform/airplay/testing/PhoneTool.h"
#include "testsupport/LogMatchers.h"

#include <unistd.h>

namespace {

using airplay::testing::Phone;
using pavanetest::ContextManagerFixture;

// Checks how a wireless controller turns library results and session data into its own answers and
// into changes of the manager's in-connect and in-session slots. SetUp registers one simulated
// phone on p2p0, and most tests work on that controller. Library statuses are injected through
// Phone::setStatus, and the calls that reach the library are read back with Phone::calls(). What a
// controller says about transport and MAC address follows the session held by the manager, so
// tests open and end sessions around the same controller.
class WirelessController : public ContextManagerFixture {
protected:
    void SetUp() override
    {
        ContextManagerFixture::SetUp();
        mController = make("phone", "p2p0");
    }

    // The Bluetooth address is the same for every controller made here; only name and interface
    // vary. The phone is registered first because its handle is then looked up by name.
    std::shared_ptr<CarPlayControlClientImp> make(const std::string& name, const std::string& interfaceName)
    {
        EXPECT_EQ(Phone::addController(name, "11:22:33:44:55:66", interfaceName, "900.1"), kNoErr);
        return std::make_shared<CarPlayControlClientImp>(mClient, Phone::controller(name), name, "11:22:33:44:55:66",
                                                         "900.1", interfaceName);
    }

    std::shared_ptr<CarPlayControlClientImp> mController;
};

TEST_F(WirelessController, ConnectSortsLibraryStatusesIntoRetryAndStop)
{
    // Only a timeout gives -1, which asks the caller to try again. The other failures return 0
    // just as success does, so the in-connect slot and the log line are what tell them apart.
    const struct {
        OSStatus library;
        int32_t result;
        bool inConnect;
        const char* line;
    } kCases[] = {
        {kNoErr, 0, true, "connection request is done."},
        {kTimeoutErr, -1, false, "connection request is timed out. Please try re-connect."},
        {kNotFoundErr, 0, false, "is not found. Stop connect."},
        {kUnknownErr, 0, false, "connection request is failed(-6700/unknown error). Stop connect."},
    };
    for (const auto& c : kCases) {
        // Empties the slot, so that a controller left by the successful row cannot pass for the
        // result of a later one.
        mManager->releaseInConnectController();
        mCapture.clear();
        Phone::setStatus("CarPlayControlClientConnect", c.library);
        EXPECT_EQ(mController->connect(), c.result) << c.library;
        EXPECT_EQ(mManager->getInConnectController() == mController, c.inConnect) << c.library;
        EXPECT_THAT(mCapture, zorv::test::Logged(c.line)) << c.library;
    }
    // One library call for each of the four rows: connect() does not repeat the request itself,
    // even after a timeout.
    EXPECT_EQ(Phone::calls().size(), 4u);
}

TEST_F(WirelessController, DisconnectReleasesTheSlotsOnlyOnSuccess)
{
    mManager->setInConnectController(mController);
    mManager->setInSessionController(mController);
    Phone::setStatus("CarPlayControlClientDisconnect", kUnknownErr);
    // After a failed disconnect the controller still counts as in session, so the slot has to keep
    // it.
    EXPECT_EQ(mController->disconnect(), -1);
    EXPECT_EQ(mManager->getInSessionController(), mController);
    Phone::setStatus("CarPlayControlClientDisconnect", kNoErr);
    EXPECT_EQ(mController->disconnect(), 0);
    EXPECT_EQ(mManager->getInConnectController(), nullptr);
    EXPECT_EQ(mManager->getInSessionController(), nullptr);
}

TEST_F(WirelessController, StationLeft)
{
    // A result of 0 goes with released slots, and -1 leaves them as they were. An IPv4 address is
    // passed on to the library, the session phone's own MAC leads to a disconnect, and another MAC
    // makes no library call but still frees the slots. The upper-case row matches a session opened
    // in lower case, so the comparison does not depend on letter case.
    const struct {
        const char* name;
        bool session;
        std::string address;
        int32_t result;
        std::vector<std::string> calls;
        bool slotsReleased;
        const char* line;
    } kCases[] = {
        {"no session", false, "192.168.1.20", -1, {}, false, "\"airPlaySession is null\" (err=-6709"},
        {"empty address", true, "", -1, {}, false, "\"inAddress is empty\" (err=-6705"},
        {"IPv4 address", true, "192.168.1.20", 0, {"CarPlayControlClientSTALeft(phone, 192.168.1.20)"}, true,
         "IP address checked"},
        {"the session phone's MAC", true, "A0:B1:C2:D3:E4:F5", 0, {"CarPlayControlClientDisconnect(phone)"}, true,
         "MAC Address are same, try disconnect"},
        {"another MAC", true, "a0:b1:c2:d3:e4:00", 0, {}, true, "Not same MAC Address"},
        {"neither", true, "phone.local", -1, {}, false, "\"TextToMACAddress failed\" (err=-6740"},
    };
    for (const auto& c : kCases) {
        // Each row starts without a session in the manager or on the phone; the row then opens one
        // only if it needs it.
        mManager->setAirPlaySession(nullptr);
        Phone::reset();
        if (c.session) {
            openSession(kAirPlayTransportType_WiFiDirect, "a0:b1:c2:d3:e4:f5");
        }
        // Filled again for each row, since the rows that return 0 empty both slots.
        mManager->setInConnectController(mController);
        mManager->setInSessionController(mController);
        // Leaves only the calls made by STALeft() itself to be compared.
        Phone::clearCalls();
        mCapture.clear();
        EXPECT_EQ(mController->STALeft(c.address), c.result) << c.name;
        EXPECT_EQ(Phone::calls(), c.calls) << c.name;
        EXPECT_EQ(mManager->getInSessionController() == nullptr, c.slotsReleased) << c.name;
        EXPECT_EQ(mManager->getInConnectController() == nullptr, c.slotsReleased) << c.name;
        EXPECT_THAT(mCapture, zorv::test::Logged(c.line)) << c.name;
        EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("192.168.1.20"))) << c.name << ": addresses are logged secured";
    }
}

TEST_F(WirelessController, WirelessByTransportOrInterface)
{
    const struct {
        int32_t transport;
        int32_t result;
    } kSessions[] = {{kAirPlayTransportType_WiFiDirect, 1}, {kAirPlayTransportType_WiFi, 1},
                     {kAirPlayTransportType_USB, 0},        {kAirPlayTransportType_Ethernet, 0}};
    // Shares the phone's address but sits on a wired interface, so the two controllers differ only
    // when no session is there to decide.
    auto wired = make("wired", "ncm0");
    for (const auto& s : kSessions) {
        openSession(s.transport);
        EXPECT_EQ(mController->isWireless(), s.result) << s.transport;
        EXPECT_EQ(wired->isWireless(), s.result) << "the session decides, whatever controller is asked";
        // The session is taken from the manager as well as ended on the phone, so the next row
        // cannot be answered from the old transport.
        mManager->setAirPlaySession(nullptr);
        ASSERT_EQ(Phone::endSession(), kNoErr);
    }
    // Without a session the interface decides.
    EXPECT_EQ(mController->isWireless(), 1);
    EXPECT_EQ(wired->isWireless(), 0);
    ASSERT_EQ(Phone::removeController("phone"), kNoErr);
    EXPECT_EQ(mController->isWireless(), 1) << "a removed controller was wireless";
}

TEST_F(WirelessController, InterfaceMacAddressIsTheSessionPhones)
{
    // The address comes from the session, not from the controller's own Bluetooth address, so
    // without a session it is empty.
    EXPECT_EQ(mController->getInterfaceMACAddress(), "");
    openSession(kAirPlayTransportType_WiFiDirect, "a0:b1:c2:d3:e4:f5");
    EXPECT_EQ(mController->getInterfaceMACAddress(), "a0:b1:c2:d3:e4:f5");
    EXPECT_EQ(mController->getSourceVersion(), "900.1");
    EXPECT_EQ(mController->getInterfaceName(), "p2p0");

    // A copy refers to the same library handle and does not register a second controller.
    CarPlayControlClientImp copy(*mController);
    EXPECT_EQ(copy.getController(), mController->getController());
    EXPECT_EQ(copy.getName(), "phone");
}

// A shell plays the phone with the tool: the session's transport decides isWireless().
TEST_F(WirelessController, ToolSessionsDecideWireless)
{
    // The session comes and goes through the server, as the framework's server and session
    // delegates will carry it to the manager.
    AirPlayReceiverServerDelegate serverDelegate{};
    // The callbacks are plain function pointers, so these lambdas can capture nothing and reach
    // the manager through getInstance().
    serverDelegate.sessionCreated_f = [](AirPlayReceiverServerRef, AirPlayReceiverSessionRef session, void*) {
        CarPlayContextManager::getInstance()->setAirPlaySession(session);
        // Static, because the session is finalized long after this lambda has returned, and the
        // delegate must still exist then.
        static AirPlayReceiverSessionDelegate sessionDelegate{};
        sessionDelegate.finalize_f = [](AirPlayReceiverSessionRef, void*) {
            CarPlayContextManager::getInstance()->setAirPlaySession(nullptr);
        };
        AirPlayReceiverSessionSetDelegate(session, &sessionDelegate);
    };
    AirPlayReceiverServerSetDelegate(mServer, &serverDelegate);

    // The process ID in the name keeps test processes that run at the same time from sharing a
    // socket.
    const std::string socket = "pavane-test-" + std::to_string(::getpid());
    ASSERT_TRUE(airplay::testing::startControlSocket(socket));
    // Turns the tool's reply into a bool: anything but the exact text "0 ok" counts as failure.
    auto tool = [&](const std::vector<std::string>& words) {
        return airplay::testing::runPhoneTool(AIRPLAY_PHONE_TOOL, socket, words) == "0 ok";
    };
    ASSERT_TRUE(tool({"session", "start", "64"}));
    ASSERT_TRUE(tool({"controller", "add", "iPhone", "11:22:33:44:55:77", "p2p0", "900.1"}));
    auto controller = std::make_shared<CarPlayControlClientImp>(mClient, Phone::controller("iPhone"), "iPhone",
                                                                "11:22:33:44:55:77", "900.1", "p2p0");
    EXPECT_EQ(controller->isWireless(), 1);
    ASSERT_TRUE(tool({"session", "end"}));
    // The same controller object now meets a session with a different transport, and its answer
    // changes from 1 to 0. The transport is therefore read from the current session and not
    // remembered.
    ASSERT_TRUE(tool({"session", "start", "8"}));
    EXPECT_EQ(controller->isWireless(), 0);
    ASSERT_TRUE(tool({"session", "end"}));
    airplay::testing::stopControlSocket();
}

} // namespace
