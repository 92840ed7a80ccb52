// Wired CarPlay from the phone's plug to its session, every part a program: the daemon on the USB
// phone stand-in's bus (tarq_on_scripted_usb), the USB phone stand-in (`usbphone serve`) and the
// CarPlay core stand-in (`projection-core serve --kind carplay`), which registers with the daemon
// through libqlm and tells it from the CarPlay process's IPC id that the process is up. The test
// plugs the iPhone in with the `usbphone` tool, asks for CarPlay as a D-Bus client of the daemon
// (`actionFromApp` through gdbus) and reads both sides: the stand-ins' records through their
// tools, the daemon's lists from its shared memory.
#include "common/DeviceEnums.h"
#include "common/IpcPeerId.h"
#include "common/Technology.h"
#include "tarq/frame/tests/ListedDevice.h"
#include "tarq/frame/tests/ScriptedUsbDaemon.h"
#include "tarq/frame/tests/UserRequest.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using tarq::test::actionFromApp;
using zorv::test::ChildProcess;

constexpr auto kLimit = zorv::test::kEventLimit;
const char* const kSerial = "00008030001C0E11";
const char* const kCoreRegistered = "projection-core: daemon ready, core registered";

class CarPlayCoreRoadsTest : public tarq::test::ScriptedUsbDaemonTest {
protected:
    void SetUp() override
    {
        ScriptedUsbDaemonTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        core = std::make_unique<ChildProcess>(
            PROJECTION_CORE_PROGRAM, std::vector<std::string>{"--socket", mCoreSocket, "serve", "--kind", "carplay"});
        ASSERT_TRUE(core->waitForLine(kCoreRegistered, kLimit)) << core->output() << tarq->output();
        // The CarPlay process is up (its packet from IPC id 9): the daemon takes its application client.
        ASSERT_TRUE(tarq->waitForLine("CarplayApp", kLimit)) << tarq->output();
    }

    // One command through the core's tool: its answer, or "exit <code>: ..." when the tool failed.
    std::string coreTool(const std::vector<std::string>& words)
    {
        return zorv::test::toolAnswer(PROJECTION_CORE_PROGRAM, mCoreSocket, words);
    }
    bool coreRecorded(const std::string& text) { return coreTool({"requests"}).find(text) != std::string::npos; }

    // The phone's record in one of the daemon's lists, or nothing.
    static std::optional<DEVICE> listed(DEVICE_LIST_TYPE list, const std::string& serial)
    {
        return tarq::test::listedDevice(list, ATTR_SERIAL, serial, "CarPlayCoreRoadsTest");
    }
    static bool carPlayConnected(const std::string& serial)
    {
        const auto device = listed(DLIST_KNOWN, serial);
        return device && (device->mSessionState[TECH_CARPLAY_WIRED] & SESSION_STATE_CONNECTED) != 0;
    }

    // Plugs the iPhone in until the daemon lists it; its device id.
    std::string attachIPhone()
    {
        EXPECT_EQ(usbphone({"attach", "iphone", kSerial}).compare(0, 3, "ok "), 0);
        std::optional<DEVICE> device;
        EXPECT_TRUE(zorv::test::waitFor(
            [&] {
                device = listed(DLIST_DISCOVERED, kSerial);
                return device.has_value() || (device = listed(DLIST_KNOWN, kSerial)).has_value();
            },
            kLimit))
            << tarq->output();
        return device ? device->mAttribute[ATTR_UNIQUE_ID] : "";
    }

    // Plugs the iPhone in and, for a phone the daemon does not know yet, asks for CarPlay (a
    // known one the daemon connects again by itself), until the core carries its session and
    // the daemon has it connected; the phone's device id.
    std::string connectCarPlay(bool byTheUser)
    {
        const std::string id = attachIPhone();
        if (id.empty()) {
            return "";
        }
        if (byTheUser) {
            EXPECT_TRUE(actionFromApp(0, id, TECH_CARPLAY_WIRED)) << tarq->output();
        }
        // The daemon has the USB service put the port into CarPlay mode, then asks the core for the
        // session. The phone's role switch is the CarPlay side's own (the daemon tells the service
        // it is done), so the stand-in sees none.
        EXPECT_TRUE(tarq->waitForLine("port1 STATE_CP_SUPPORT->STATE_CP_CHANGING1", kLimit)) << tarq->output();
        EXPECT_TRUE(zorv::test::waitFor([&] { return coreRecorded("connect tech 5 device " + id + " usb 05ac:12a8"); },
                                        kLimit))
            << coreTool({"requests"}) << tarq->output();
        EXPECT_TRUE(zorv::test::waitFor([&] { return carPlayConnected(kSerial); }, kLimit)) << tarq->output();
        return id;
    }

    const std::string mCoreSocket = zorv::test::isolatedSettings().objectTag + "-core-carplay";
    std::unique_ptr<ChildProcess> core;
};

// Each case starts the daemon on this process's data directory and shared-memory names, which an
// earlier case's daemon leaves filled.
ZORV_ISOLATED_CASES("CarPlayCoreRoadsTest.*");

TEST_F(CarPlayCoreRoadsTest, TheUsersRequestSwitchesThePhoneAndTheCoresAnswerConnectsTheSessionUntilDetach)
{
    const std::string id = connectCarPlay(true);
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(coreTool({"status"}), "ok carplay client 201 daemon up appearances 1 sessions 1 " + id + ":5");

    ASSERT_EQ(usbphone({"detach"}), "ok");
    EXPECT_TRUE(zorv::test::waitFor([&] { return coreRecorded("disconnect tech 5 device " + id); }, kLimit))
        << coreTool({"requests"}) << tarq->output();
    EXPECT_TRUE(zorv::test::waitFor(
        [&] { return coreTool({"status"}) == "ok carplay client 201 daemon up appearances 1 sessions 0"; }, kLimit))
        << coreTool({"status"});
    EXPECT_TRUE(zorv::test::waitFor([&] { return !carPlayConnected(kSerial); }, kLimit)) << tarq->output();
}

TEST_F(CarPlayCoreRoadsTest, ACoreThatRefusesLeavesTheSessionDown)
{
    ASSERT_EQ(coreTool({"answer", "connect", "failure"}), "ok");
    const std::string id = attachIPhone();
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(actionFromApp(0, id, TECH_CARPLAY_WIRED)) << tarq->output();
    ASSERT_TRUE(zorv::test::waitFor([&] { return coreRecorded("connect tech 5 device " + id); }, kLimit))
        << coreTool({"requests"}) << tarq->output();
    EXPECT_TRUE(tarq->waitForLine("_result:100", kLimit)) << tarq->output();
    EXPECT_FALSE(carPlayConnected(kSerial));
    EXPECT_EQ(coreTool({"status"}), "ok carplay client 201 daemon up appearances 1 sessions 0");
}

TEST_F(CarPlayCoreRoadsTest, ARestartedDaemonHasTheCoreRegisteredAgainAndItsSessionEndedOnBothSides)
{
    const std::string id = connectCarPlay(true);
    ASSERT_FALSE(id.empty());
    tarq->sendSignal(SIGKILL);
    ASSERT_TRUE(tarq->waitForExit(kLimit).has_value());
    // The daemon took the session along: the core ends it as soon as the daemon leaves the bus.
    EXPECT_TRUE(zorv::test::waitFor([&] { return coreRecorded("ended device " + id + " tech 5 the daemon went"); },
                                    kLimit))
        << coreTool({"requests"});
    ASSERT_EQ(usbphone({"detach"}).compare(0, 2, "ok"), 0);

    startDaemon();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(core->waitForLine(kCoreRegistered, kLimit)) << core->output();
    EXPECT_TRUE(zorv::test::waitFor([&] { return core->countLines(kCoreRegistered) == 2; }, kLimit))
        << core->output();
    EXPECT_TRUE(tarq->waitForLine("CarplayApp", kLimit)) << tarq->output();
    EXPECT_EQ(coreTool({"status"}), "ok carplay client 201 daemon up appearances 2 sessions 0");
    // The new daemon knows the phone and connects it again, plugged in, through the same core.
    ASSERT_EQ(coreTool({"forget"}), "ok");
    EXPECT_EQ(connectCarPlay(false), id);
}

TEST_F(CarPlayCoreRoadsTest, ASessionWhoseCoreCrashedEndsWhenTheCoreLeavesTheBus)
{
    const std::string id = connectCarPlay(true);
    ASSERT_FALSE(id.empty());
    core->sendSignal(SIGKILL);
    ASSERT_TRUE(core->waitForExit(kLimit).has_value());
    ASSERT_TRUE(tarq->waitForLine("The client left the bus and is unregistered", kLimit)) << tarq->output();
    // Nobody carries the session any more: the daemon ends it, whether the core comes back or not,
    // instead of showing it connected for ever.
    EXPECT_TRUE(zorv::test::waitFor([&] { return !carPlayConnected(kSerial); }, kLimit)) << tarq->output();
    EXPECT_TRUE(tarq->waitForLine("The core left the bus; its session ends: " + id, kLimit)) << tarq->output();
    // Started again, as its unit would, the core carries no session, and the daemon has nothing
    // left to end.
    core = std::make_unique<ChildProcess>(
        PROJECTION_CORE_PROGRAM, std::vector<std::string>{"--socket", mCoreSocket, "serve", "--kind", "carplay"});
    ASSERT_TRUE(core->waitForLine(kCoreRegistered, kLimit)) << core->output();
    EXPECT_EQ(coreTool({"status"}), "ok carplay client 201 daemon up appearances 1 sessions 0");
    EXPECT_FALSE(carPlayConnected(kSerial));
    EXPECT_EQ(tarq->output().find("The core registered again; its earlier session ends"), std::string::npos)
        << tarq->output();
}

} // namespace
