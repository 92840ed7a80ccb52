#include "platform/airplay/testing/PhoneTool.h"
#include "testsupport/ChildProcess.h"

#include <gtest/gtest.h>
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
        ASSERT_TRUE(zorv::test::waitFor([&] { return host.countLines(answer) > before; })) << line;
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

} // namespace
