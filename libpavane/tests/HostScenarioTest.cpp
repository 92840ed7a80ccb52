// Process tests: the host program and the phone tool as separate processes.

#include "platform/airplay/testing/PhoneTool.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

using airplay::testing::runPhoneTool;
using zorv::test::ChildInput;
using zorv::test::ChildProcess;

// The host program and the stand-in's phone tool as separate processes: a wireless session
// from start to end, as a head unit would see it.
class HostScenario : public ::testing::Test {
protected:
    std::string phone(const std::vector<std::string>& words) { return runPhoneTool(AIRPLAY_PHONE_TOOL, mSocket, words); }

    // Sends one operation and waits for its (next) answer line.
    void operate(ChildProcess& host, const std::string& line, const std::string& answer)
    {
        const size_t before = host.countLines(answer);
        ASSERT_TRUE(host.writeInput(line + "\n"));
        ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return host.countLines(answer); }, ::testing::Gt(before)))
            << line;
    }

    std::string mSocket = "pavane-host-scenario-" + std::to_string(::getpid());
};

TEST_F(HostScenario, WirelessSessionFromStartToEnd)
{
    ChildProcess host(CARPLAY_HOST_TOOL, {}, {"AIRPLAY_PHONE_SOCKET=" + mSocket}, ChildInput::FromTest);
    ASSERT_TRUE(host.waitForLine("ready"));
    operate(host, "start", "start 0");
    ASSERT_TRUE(host.waitForLine("onServerStarted"));

    EXPECT_EQ(phone({"session", "start", "64"}), "0 ok");
    for (const char* line : {"onSessionCreated", "onSessionInitialize", "onSessionStarted"}) {
        EXPECT_TRUE(host.waitForLine(line)) << line;
    }
    EXPECT_EQ(phone({"property", "deviceID"}), "0 ok 11:22:33:44:55:66") << "the first Bluetooth ID";
    operate(host, "iap2-calls", "iap2-calls end");
    for (const char* call : {"iap2 connectionState(1, 30)", "iap2 connectionMode(4, 30)", "iap2 carPlaySupport(3, 30)"}) {
        EXPECT_EQ(host.countLines(call), 1u) << call;
    }

    // The phone's first two mode updates open the command gate.
    EXPECT_EQ(phone({"modes", "2", "2", "2", "2", "0", "0", "0", "0"}), "0 ok");
    EXPECT_EQ(phone({"modes", "2", "2", "2", "2", "0", "0", "0", "0"}), "0 ok");
    ASSERT_TRUE(host.waitForLine("onModesChanged 2/2/2/2/0/0/0/0"));
    operate(host, "requestUI tel: +1 (555) 123-4567", "requestUI 0");
    const std::string calls = phone({"calls"});
    EXPECT_NE(calls.find("AirPlayReceiverSessionRequestUI(tel:+1(555)123-4567)"), std::string::npos) << calls;

    EXPECT_EQ(phone({"session", "end"}), "0 ok");
    ASSERT_TRUE(host.waitForLine("onSessionFinalized"));
    operate(host, "iap2-calls", "iap2-calls end");
    EXPECT_EQ(host.countLines("iap2 connectionState(0, 30)"), 1u);

    operate(host, "stop", "stop 0");
    EXPECT_TRUE(host.waitForLine("onServerStopped"));
    host.closeInput();
    const auto status = host.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
}

// A controller the phone announces, connected, asked and told of a departed station by the
// host; the phone's session controls with their parameters; container properties as JSON.
TEST_F(HostScenario, ControllersSessionControlsAndContainerPropertiesFromOutside)
{
    ChildProcess host(CARPLAY_HOST_TOOL, {}, {"AIRPLAY_PHONE_SOCKET=" + mSocket}, ChildInput::FromTest);
    ASSERT_TRUE(host.waitForLine("ready"));
    operate(host, "start", "start 0");
    ASSERT_TRUE(host.waitForLine("onServerStarted"));
    operate(host, "connect phone1", "connect unknown controller phone1");

    EXPECT_EQ(phone({"controller", "add", "phone1", "aa:bb:cc:dd:ee:01", "wlan0"}), "0 ok");
    ASSERT_TRUE(host.waitForLine("onControlClientEvent phone1 0"));
    operate(host, "connect phone1", "connect 0");
    const std::string calls = phone({"calls"});
    EXPECT_NE(calls.find("CarPlayControlClientConnect(phone1)"), std::string::npos) << calls;
    operate(host, "isWireless phone1", "isWireless 1");
    operate(host, "STALeft phone1 10.0.0.2", "STALeft ");

    EXPECT_EQ(phone({"session", "start", "64"}), "0 ok");
    ASSERT_TRUE(host.waitForLine("onSessionStarted"));
    // Parameters as the phone sends them: the device ID upper-cased, an unknown input mode as 0,
    // the HID device's UID from hexadecimal.
    EXPECT_EQ(phone({"session-control", "disableBluetooth", "deviceID=aa:bb:cc:dd:ee:ff", "transportType=64"}), "0 ok");
    EXPECT_TRUE(host.waitForLine("onDisableBluetooth AA:BB:CC:DD:EE:FF"));
    EXPECT_EQ(phone({"session-control", "hidSetInputMode", "hidInputMode=7", "uuid=1A"}), "0 ok");
    EXPECT_TRUE(host.waitForLine("onHidSetInputMode 0 26"));
    EXPECT_EQ(phone({"session-control", "hidSetInputMode", "hidInputMode=2", "uuid=ff"}), "0 ok");
    EXPECT_TRUE(host.waitForLine("onHidSetInputMode 2 255"));
    EXPECT_NE(phone({"session-control", "disableBluetooth"}), "0 ok") << "no device ID";
    EXPECT_EQ(phone({"session-control", "hidSetInputMode", "uuid"}), "1 error -6705");

    // The head unit's screen as JSON, with the numbers the host configured.
    const std::string displays = phone({"property", "displays"});
    ASSERT_EQ(displays.rfind("0 ok [{", 0), 0u) << displays;
    for (const char* field : {"\"widthPixels\":1280", "\"heightPixels\":720", "\"maxFPS\":60", "\"uuid\":\""}) {
        EXPECT_NE(displays.find(field), std::string::npos) << field << " in " << displays;
    }
    EXPECT_EQ(displays.back(), ']');
    const std::string formats = phone({"property", "audioFormats"});
    EXPECT_NE(formats.find("{\"type\":100,\"audioType\":\"default\""), std::string::npos) << formats;

    EXPECT_EQ(phone({"session", "end"}), "0 ok");
    ASSERT_TRUE(host.waitForLine("onSessionFinalized"));
    operate(host, "disconnect phone1", "disconnect ");
    operate(host, "stop", "stop 0");
    host.closeInput();
    const auto status = host.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
}

// A scripted connect: the host on a clock that only its "advance" operation moves, with the
// framework's log lines, so that the session start's controller map,
// initial-mode folding, screen-setup timer and command gate are seen from outside.
class HostConnectScript : public HostScenario {
protected:
    // `logControl`: the logger's category rules; empty leaves the framework's categories at
    // their default level.
    void startHost(std::vector<std::string> args, const std::string& logControl)
    {
        args.push_back("--manual-clock");
        std::vector<std::string> environment{"AIRPLAY_PHONE_SOCKET=" + mSocket, "PLUMEX_LOG_LEVEL=all",
                                             "PLUMEX_LOG_REPEATS=0"};
        if (!logControl.empty()) {
            environment.push_back("AIRPLAY_LOG_CONTROL=" + logControl);
        }
        mHost = std::make_unique<ChildProcess>(CARPLAY_HOST_TOOL, args, environment, ChildInput::FromTest);
        ASSERT_TRUE(mHost->waitForLine("ready"));
    }
    void op(const std::string& line, const std::string& answer) { operate(*mHost, line, answer); }
    // Waits until the host's held command sits in its timed wait, so that time moved next
    // reaches it.
    void waitForClockWaiter()
    {
        ASSERT_TRUE(zorv::test::waitFor([&] {
            const size_t before = mHost->countLines("clockWaiters ");
            mHost->writeInput("clockWaiters\n");
            zorv::test::waitFor([&] { return mHost->countLines("clockWaiters ") > before; });
            return mHost->lines().back().find("clockWaiters 0") == std::string::npos &&
                   mHost->countLines("clockWaiters 1") > 0;
        }));
    }
    void stopHost()
    {
        op("stop", "stop 0");
        mHost->closeInput();
        const auto status = mHost->waitForExit();
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(status->exited);
        EXPECT_EQ(status->code, 0);
    }

    std::unique_ptr<ChildProcess> mHost;
};

// USB: the initial modes the host folds before and during the session, the screen-setup timer
// following the screen owner, and a command held until the phone's second mode update.
TEST_F(HostConnectScript, WiredConnect)
{
    startHost({"--wired"}, "PavaneSupport:level=trace");
    // Without a session an unborrow of the screen gives the screen back: type 1.
    op("setInitialModes 3:100:0:1:b0 0", "setInitialModes 0");
    op("setInitialModes 4:0:0:0:b0 0", "setInitialModes 0");
    op("initialModes", "initialModes 0 screen=1:");
    op("setInitialModes 0 0 1 1 -1", "setInitialModes 0");
    op("initialModes", "initialModes 0 screen=1:0:0:0: mainAudio=0:0:0:0: speech=1 phoneCall=1 turnByTurn=-1");
    op("setInitialModes 5:1 0", "setInitialModes bad request 5:1 0");
    op("start", "start 0");
    ASSERT_TRUE(mHost->waitForLine("onServerStarted"));

    EXPECT_EQ(phone({"session", "start", "8"}), "0 ok");
    ASSERT_TRUE(mHost->waitForLine("onSessionStarted"));
    op("requestUI maps: &", "");
    ASSERT_TRUE(mHost->waitForLine("waitReadyToSend: wait until command ready"));
    EXPECT_EQ(mHost->countLines("requestUI 0"), 0u) << "held until the phone's mode updates";
    // Screen entities 2, 1, 1, 2: the timer starts with the second update, stops with the fourth.
    EXPECT_EQ(phone({"modes", "2", "2", "2", "2", "0", "0", "0", "0"}), "0 ok");
    EXPECT_EQ(phone({"modes", "1", "1", "2", "2", "0", "0", "0", "0"}), "0 ok");
    ASSERT_TRUE(mHost->waitForLine("msec delayed for command"));
    ASSERT_TRUE(mHost->waitForLine("requestUI 0"));
    EXPECT_EQ(mHost->countLines("(timeout)"), 0u);
    EXPECT_NE(phone({"calls"}).find("AirPlayReceiverSessionRequestUI(maps:)"), std::string::npos);
    op("requestUI", "requestUI 0");
    EXPECT_EQ(mHost->countLines("waitReadyToSend: bypass"), 1u) << "the gate is open";
    EXPECT_EQ(phone({"modes", "1", "1", "2", "2", "0", "0", "0", "0"}), "0 ok");
    EXPECT_EQ(phone({"modes", "2", "2", "2", "2", "0", "0", "0", "0"}), "0 ok");
    EXPECT_EQ(mHost->countLines("startScreenSetupTimer: screen setup timer started"), 1u);
    EXPECT_EQ(mHost->countLines("cancelScreenSetupTimer: screen setup timer canceled"), 1u);
    op("advance 5000", "advance 0");

    // With a session and the screen on the head unit, two borrows and one unborrow keep the
    // borrow (its first ID); the second unborrow ends it.
    op("setInitialModes 3:100:0:1:b1 0", "setInitialModes 0");
    op("setInitialModes 3:100:0:1:b2 0", "setInitialModes 0");
    op("setInitialModes 4:0:0:0:b2 0", "setInitialModes 0");
    op("initialModes", "initialModes 0 screen=3:100:0:1:b2 ");
    op("setInitialModes 4:0:0:0:b1 0", "setInitialModes 0");
    op("initialModes", "initialModes 0 screen=1:0:0:0: ");
    // A borrow without an ID leaves none.
    op("setInitialModes 3:100:0:1 0", "setInitialModes 0");
    EXPECT_TRUE(mHost->waitForLine("BorrowOrUnborrowBorrowID is empty"));
    op("initialModes", "initialModes 0 screen=3:100:0:1: ");

    EXPECT_EQ(phone({"session", "end"}), "0 ok");
    ASSERT_TRUE(mHost->waitForLine("onSessionFinalized"));
    EXPECT_EQ(mHost->countLines("onScreenSessionFailed"), 0u);
    EXPECT_EQ(mHost->countLines("iap2 "), 0u);
    // Each category keeps its own level: the support category's detailed trace passes as asked,
    // the receiver's category at its default passes verbose lines and drops detailed trace.
    EXPECT_GT(mHost->countLines("handleSessionStarted is base class"), 0u);
    EXPECT_GT(mHost->countLines("getAirPlayServer: AirPlayServer("), 0u);
    EXPECT_EQ(mHost->countLines("getAirPlaySession: AirPlaySession("), 0u);
    stopHost();
}

// Wi-Fi: the controller map keyed by Bluetooth address, the screen-setup timer expiring once,
// a held command timing out, and a command late in a session passing without a wait.
TEST_F(HostConnectScript, WirelessConnect)
{
    startHost({}, "CarPlayReceiver:level=20");
    op("start", "start 0");
    ASSERT_TRUE(mHost->waitForLine("onServerStarted"));
    EXPECT_EQ(phone({"controller", "add", "phone1", "aa:bb:cc:dd:ee:01", "p2p0"}), "0 ok");
    ASSERT_TRUE(mHost->waitForLine("onControlClientEvent phone1 0"));
    EXPECT_TRUE(mHost->waitForLine("addUpdateController: controller[")) << "inserted";
    // Another controller with the same Bluetooth address takes the first one's place.
    EXPECT_EQ(phone({"controller", "add", "phone2", "aa:bb:cc:dd:ee:01", "p2p0"}), "0 ok");
    ASSERT_TRUE(mHost->waitForLine("onControlClientEvent phone2 0"));
    EXPECT_EQ(mHost->countLines("addUpdateController: controller mismatch."), 1u);
    EXPECT_EQ(mHost->countLines("is inserted (1)"), 2u) << "one entry, replaced";
    op("connect phone2", "connect 0");
    EXPECT_TRUE(mHost->waitForLine("setInConnectController: controller is set"));

    EXPECT_EQ(phone({"session", "start", "64"}), "0 ok");
    ASSERT_TRUE(mHost->waitForLine("onSessionStarted"));
    EXPECT_TRUE(mHost->waitForLine("setInSessionController: controller is set"));
    op("isWireless phone2", "isWireless 1");

    // No mode update comes: the held command waits its second and goes.
    op("requestUI &", "");
    ASSERT_TRUE(mHost->waitForLine("waitReadyToSend: wait until command ready"));
    waitForClockWaiter();
    // In one step: the gate waits once, and any wake before its deadline lets the command go.
    op("advance 1000", "advance 0");
    ASSERT_TRUE(mHost->waitForLine("msec delayed for command (timeout)"));
    ASSERT_TRUE(mHost->waitForLine("requestUI 0"));
    op("requestUI music:", "requestUI 0");
    EXPECT_EQ(mHost->countLines("waitReadyToSend: bypass"), 1u) << "the timed-out gate stays open";

    // The phone takes the screen and sets no screen stream up: reported once, two seconds on.
    EXPECT_EQ(phone({"modes", "1", "1", "2", "2", "0", "0", "0", "0"}), "0 ok");
    ASSERT_TRUE(mHost->waitForLine("screen setup timer started"));
    op("advance 1999", "advance 0");
    op("advance 1", "advance 0");
    ASSERT_TRUE(mHost->waitForLine("onScreenSessionFailed 1"));
    op("advance 6000", "advance 0");
    EXPECT_EQ(phone({"session", "end"}), "0 ok");
    ASSERT_TRUE(mHost->waitForLine("onSessionFinalized"));
    EXPECT_EQ(mHost->countLines("cancelScreenSetupTimer: screen setup timer is not running"), 1u)
        << "the expired timer was forgotten";
    EXPECT_EQ(mHost->countLines("screenSetupTimeoutCallback called"), 1u);
    EXPECT_EQ(mHost->countLines("onScreenSessionFailed 1"), 1u);

    // A command more than three seconds into a session does not wait for mode updates.
    EXPECT_EQ(phone({"session", "start", "64"}), "0 ok");
    ASSERT_TRUE(mHost->waitForLine("onSessionStarted"));
    op("advance 3001", "advance 0");
    op("requestUI", "requestUI 0");
    EXPECT_EQ(mHost->countLines("waitReadyToSend: modesChanged Count timed-out"), 1u);
    EXPECT_EQ(phone({"session", "end"}), "0 ok");
    ASSERT_TRUE(mHost->waitForLine("releaseInSessionController: controller is released"));

    EXPECT_EQ(phone({"controller", "remove", "phone2"}), "0 ok");
    ASSERT_TRUE(mHost->waitForLine("onControlClientEvent phone2 1"));
    EXPECT_TRUE(mHost->waitForLine("removeController: controller["));
    // The receiver's detailed trace passes as asked; the support category keeps its default.
    EXPECT_GT(mHost->countLines("getAirPlaySession: AirPlaySession("), 0u);
    EXPECT_EQ(mHost->countLines("is base class"), 0u);
    stopHost();
}

} // namespace
