// Connect and disconnect results of the projection cores, end to end through the procedure.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <string>

#include "platform/plumex/LogCapture.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/core/tests/CoreEngineScenario.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "testsupport/IsolatedCases.h"

namespace {

using coreenginetest::CoreEngineScenario;
using coreenginetest::ofMessage;
using tarq::harness::DeviceSpec;
using tarq::harness::makeDevice;

using coreenginetest::kSupported;
constexpr uint8_t kConnecting = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTING;
using coreenginetest::kConnected;

PORT_RESET_TYPE takePortReset(CoreEngineScenario& scenario, const std::string& serial, std::string& deviceId)
{
    return scenario.inEvent([&](QlmHandlerCoreEngine&) {
        TECHNOLOGY_e technology = TECH_MAX;
        std::string info;
        return QlmHandlerList().checkPortResetList(serial, deviceId, technology, info);
    });
}

TEST(CoreEngineResultTest, WiredCarPlayConnectResultRecordsTheSessionAndCompletesOnce)
{
    CoreEngineScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{
        "4", "AA:BB:CC:DD:EE:04", "SER4", 1,
        {{TECH_CARPLAY_WIRED, kConnecting}, {TECH_HFP, kSupported}, {TECH_BCL_IOS_WIRED, kConnected}}}));
    scenario.mHarness.outgoing().take();

    ASSERT_TRUE(scenario.report(COREINFO_ACTION_COMPLETE, VOSK_REQ_SESSION_CONNECT, VOSKRES_SUCCESS, "4",
                                TECH_CARPLAY_WIRED, "My iPhone"));

    const uint8_t state = scenario.mHarness.knownSessionState("4", TECH_CARPLAY_WIRED);
    EXPECT_EQ(state & (SESSION_STATE_CONNECTED | SESSION_STATE_LAST_CONNECTED | SESSION_STATE_SUPPORTED),
              SESSION_STATE_CONNECTED | SESSION_STATE_LAST_CONNECTED | SESSION_STATE_SUPPORTED);
    EXPECT_FALSE(state & SESSION_STATE_CONNECTING);
    EXPECT_TRUE(scenario.mHarness.knownSessionState("4", TECH_HFP) & SESSION_STATE_LAST_CONNECTED);
    EXPECT_FALSE(scenario.mHarness.knownSessionState("4", TECH_BCL_IOS_WIRED) & SESSION_STATE_LAST_CONNECTED);
    const auto sent = scenario.mHarness.outgoing().take();
    const auto media = ofMessage(sent, QLM_COMM_MSG_SESSION_STATE_TO_MEDIA);
    EXPECT_EQ(media.size(), 1u);
    const auto completions = scenario.completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].result, VOSKRES_SUCCESS);
    EXPECT_EQ(completions[0].deviceId, "4");
}

struct FailedWiredConnectCase {
    const char* name;
    int result;
    uint8_t extraState;  // TEMP_NOT_AVAILABLE: the phone was unplugged
    bool portResetExpected;
    PORT_RESET_TYPE resetType;
};

void PrintTo(const FailedWiredConnectCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailedWiredConnectTest : public ::testing::TestWithParam<FailedWiredConnectCase> {};

// Its cases need a process of their own: the known-device list is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("Cases/FailedWiredConnectTest.*");

// A plugged phone gets a port reset and its request stays open for the reset's end; an
// unplugged one fails at once.
TEST_P(FailedWiredConnectTest, PortResetOrImmediateFailure)
{
    const FailedWiredConnectCase& c = GetParam();
    CoreEngineScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(
        DeviceSpec{"5", "AA:BB:CC:DD:EE:05", "SER5", 1,
                   {{TECH_CARPLAY_WIRED, static_cast<uint8_t>(kConnecting | c.extraState)}}}));
    scenario.mHarness.outgoing().take();

    ASSERT_TRUE(
        scenario.report(COREINFO_ACTION_COMPLETE, VOSK_REQ_SESSION_CONNECT, c.result, "5", TECH_CARPLAY_WIRED));

    EXPECT_FALSE(scenario.mHarness.knownSessionState("5", TECH_CARPLAY_WIRED) & SESSION_STATE_CONNECTING);
    const auto vorsk = ofMessage(scenario.mHarness.outgoing().take(), QLM_COMM_MSG_ACTION_TO_VORSK);
    std::string resetDevice;
    const PORT_RESET_TYPE reset = takePortReset(scenario, "SER5", resetDevice);
    if (c.portResetExpected) {
        ASSERT_EQ(vorsk.size(), 1u);
        EXPECT_EQ(vorsk[0].request, USBREQ_PORT_RESET);
        EXPECT_EQ(reset, c.resetType);
        EXPECT_EQ(resetDevice, "5");
        EXPECT_TRUE(scenario.completions().empty()) << "the port reset's end completes the request";
    } else {
        EXPECT_TRUE(vorsk.empty());
        EXPECT_EQ(reset, PR_MAX);
        const auto completions = scenario.completions();
        ASSERT_EQ(completions.size(), 1u);
        EXPECT_EQ(completions[0].result, VOSKRES_FAIL);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedWiredConnectTest,
    ::testing::Values(FailedWiredConnectCase{"Plugged", VOSKRES_FAIL, 0, true, PR_CONN_FAIL},
                      FailedWiredConnectCase{"PluggedRestore", 104, 0, true, PR_RESTORE_CONNECTION_BY_CONNECT_FAIL},
                      FailedWiredConnectCase{"Unplugged", VOSKRES_FAIL, SESSION_STATE_TEMP_NOT_AVAILABLE, false,
                                             PR_MAX}),
    [](const ::testing::TestParamInfo<FailedWiredConnectCase>& info) { return std::string(info.param.name); });

TEST(CoreEngineResultTest, UnknownConnectResultFailsTheRequest)
{
    CoreEngineScenario scenario;
    scenario.mHarness.addKnownDevice(
        makeDevice(DeviceSpec{"7", "AA:BB:CC:DD:EE:07", "SER7", 1, {{TECH_CARPLAY_WIRED, kConnecting}}}));
    plumex::LogCapture log;
    ASSERT_TRUE(scenario.report(COREINFO_ACTION_COMPLETE, VOSK_REQ_SESSION_CONNECT, 101, "7", TECH_CARPLAY_WIRED));
    EXPECT_THAT(log, zorv::test::Logged("[HD_C][onConnectDone] @@@ ERR. Unknown Result"));
    const auto completions = scenario.completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].result, VOSKRES_FAIL);
}

// A wireless CarPlay session that ends without a request is lost: the user interface hears
// of it (notice 7) and the reconnect manager gets one request to restore it.
TEST(CoreEngineResultTest, LostWirelessCarPlaySessionIsAnnouncedAndRestoredOnce)
{
    CoreEngineScenario scenario;
    scenario.mHarness.addKnownDevice(
        makeDevice(DeviceSpec{"8", "AA:BB:CC:DD:EE:08", "", 0, {{TECH_CARPLAY_WIRELESS, kConnected}}}));
    // A paired phone: a wireless session of a phone without a link key is not restored.
    scenario.inEvent([](QlmHandlerCoreEngine&) {
        const unsigned char key[DEVICE_LINK_KEY_SIZE] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        return QlmKnownDeviceList::getInstance()->overwriteBTLinkkey("8", key);
    });
    scenario.mHarness.outgoing().take();
    plumex::LogCapture log;

    ASSERT_TRUE(scenario.report(COREINFO_ACTION_COMPLETE, VOSK_REQ_SESSION_DISCONNECT, VOSKRES_SUCCESS, "8",
                                TECH_CARPLAY_WIRELESS));

    const auto notices = ofMessage(scenario.mHarness.outgoing().take(), QLM_COMM_MSG_NOTICE_TO_APP);
    int lost = 0;
    for (const auto& notice : notices) {
        if (notice.notice == 7) {
            ++lost;
            EXPECT_EQ(notice.deviceId, "8");
        }
    }
    EXPECT_EQ(lost, 1);
    EXPECT_THAT(log, zorv::test::LoggedTimes("[HDLR][sendEventReconnectOneToReconnectManager] _deviceId:8", 1u));
    EXPECT_THAT(log, zorv::test::Logged("(RECACT_START_WL_DISCON)"));
    EXPECT_FALSE(scenario.mHarness.knownSessionState("8", TECH_CARPLAY_WIRELESS) & SESSION_STATE_CONNECTED);
    EXPECT_TRUE(scenario.completions().empty()) << "nobody asked for this disconnect";
}

// A wireless CarLife session of a phone without a Wi-Fi address ends: a phone the head unit
// knows only by that session leaves the known list, while a phone paired over Bluetooth (its
// CarLife record merged into the paired one) keeps its record and its hands-free connection and
// loses only its CarLife wireless service.
TEST(CoreEngineResultTest, EndOfAWirelessCarLifeSessionWithoutWifiAddressKeepsAPairedPhone)
{
    struct Case {
        const char* what;
        DeviceSpec phone;
        bool kept;
    };
    const Case cases[] = {
        {"CarLife only", DeviceSpec{"11", "", "", 0, {{TECH_BCL_ANDROID_WIRELESS, kConnected}}}, false},
        {"paired, hands-free up",
         DeviceSpec{"12", "AA:BB:CC:DD:EE:12", "", 0, {{TECH_HFP, kConnected}, {TECH_BCL_ANDROID_WIRELESS, kConnected}}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CoreEngineScenario scenario;
        scenario.mHarness.addKnownDevice(makeDevice(c.phone));
        scenario.mHarness.outgoing().take();
        const std::string& id = c.phone.deviceId;

        ASSERT_TRUE(scenario.report(COREINFO_ACTION_COMPLETE, VOSK_REQ_SESSION_DISCONNECT, VOSKRES_SUCCESS, id,
                                    TECH_BCL_ANDROID_WIRELESS));

        EXPECT_EQ(scenario.mHarness.inKnownList(id), c.kept);
        if (c.kept) {
            EXPECT_TRUE(scenario.mHarness.knownSessionState(id, TECH_HFP) & SESSION_STATE_CONNECTED);
            EXPECT_EQ(scenario.mHarness.knownSessionState(id, TECH_BCL_ANDROID_WIRELESS), 0);
        }
        EXPECT_FALSE(ofMessage(scenario.mHarness.outgoing().take(), QLM_COMM_MSG_NOTICE_TO_APP).empty())
            << "the applications hear of the changed list";
    }
}

// A connect that waits for the phone's Bluetooth address is completed by the address report,
// once, and only for the reporting phone.
TEST(CoreEngineResultTest, HeldBackConnectIsCompletedOnceByTheIdentityReport)
{
    CoreEngineScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"9", "", "SER9", 1, {{TECH_BCL_ANDROID_WIRED, kConnecting}}}));
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"10", "", "SER10", 2, {{TECH_HFP, kSupported}}}));
    scenario.inEvent([](QlmHandlerCoreEngine&) {
        QlmHandlerList().addDeviceNeedToCheckMerge("10", TECH_ANDROIDAUTO_WIRELESS);
        return true;
    });

    ASSERT_TRUE(scenario.report(COREINFO_ACTION_COMPLETE, VOSK_REQ_SESSION_CONNECT, VOSKRES_SUCCESS, "9",
                                TECH_BCL_ANDROID_WIRED));
    EXPECT_TRUE(scenario.completions().empty()) << "held back until the Bluetooth address is known";

    ASSERT_TRUE(scenario.report(COREINFO_BT_MAC, VOSK_REQ_MAX, VOSKRES_SUCCESS, "9", TECH_MAX, "AA:BB:CC:DD:EE:09"));
    ASSERT_TRUE(scenario.report(COREINFO_BT_MAC, VOSK_REQ_MAX, VOSKRES_SUCCESS, "9", TECH_MAX, "AA:BB:CC:DD:EE:09"));

    const auto completions = scenario.completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].result, VOSKRES_SUCCESS);
    EXPECT_EQ(completions[0].deviceId, "9");
    EXPECT_TRUE(scenario.inEvent([](QlmHandlerCoreEngine&) {
        TECHNOLOGY_e technology = TECH_MAX;
        return QlmHandlerList().takeDeviceNeedToCheckMerge("10", technology);
    })) << "another phone's held-back connect stays";
}

} // namespace
