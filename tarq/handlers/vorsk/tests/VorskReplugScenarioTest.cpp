// A projected phone pulled out and plugged in again before its session has ended: the daemon
// hears it leave (the session's end goes to the core) and arrive while the core still ends the
// session, and reconnects it once the core reports the end, whatever else is connected.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarq/handlers/vorsk/tests/VorskScenario.h"
#include "tarq/runtime/event/EventCore.h"
#include "testsupport/IsolatedCases.h"

namespace {

using tarq::harness::DeviceSpec;
using tarq::harness::makeDevice;
using tarq::harness::OutgoingEvent;
using vorsktest::kPort1;
using vorsktest::usbInfo;
using vorsktest::VorskScenario;

using vorsktest::kConnected;

struct Beside {
    const char* what;
    bool handsFree;
};

std::string besideCaseName(const ::testing::TestParamInfo<Beside>& info)
{
    return info.param.what;
}

class VorskReplugScenario : public ::testing::TestWithParam<Beside> {};

// Its cases need a process of their own: the scenario harness runs the daemon's decision core
// on this process's data directory, and the device lists and the reconnect it started stay
// for the process.
ZORV_ISOLATED_CASES("Vorsk/VorskReplugScenario.*");

size_t reconnectsOf(VorskScenario& scenario, const std::string& deviceId)
{
    size_t count = 0;
    for (const OutgoingEvent& action : scenario.mScenario.mHarness.reconnectActions()) {
        count += action.deviceId == deviceId && action.request == RECACT_START_ONE;
    }
    return count;
}

// A phone beside on hands-free takes one of the two telephony slots; the re-plugged phone's
// own session, still ending, must not be counted as the other.
TEST_P(VorskReplugScenario, PhonePluggedInAgainWhileItsSessionEndsIsReconnectedWhenTheEndIsReported)
{
    VorskScenario scenario;
    auto& harness = scenario.mScenario.mHarness;
    harness.setClientsReady(PREPAREDITEM_CARPLAY, PREPAREDITEM_APP_CARPLAY);
    scenario.scanFinished();
    scenario.grantCarPlayPermissions();
    if (GetParam().handsFree) {
        harness.addKnownDevice(makeDevice(
            DeviceSpec{"9", "AABBCCDDEE09", "", 0, {{TECH_HFP, kConnected}, {TECH_A2DP_AVRCP, kConnected}}}));
    }
    harness.addKnownDevice(makeDevice(DeviceSpec{"1", "", "CP1", kPort1,
                                                 {{TECH_CARPLAY_WIRED, kConnected},
                                                  {TECH_IAP2_WIRED, SESSION_STATE_CONNECTED},
                                                  {TECH_BCL_IOS_WIRED, SESSION_STATE_SUPPORTED}}}));
    ASSERT_TRUE(harness.post(
        std::make_unique<EventNotifyFromVorsk>(DETECT_REMOVE, TECH_CARPLAY_WIRED, usbInfo("CP1", kPort1))));
    ASSERT_TRUE(harness.post(
        std::make_unique<EventNotifyFromVorsk>(DETECT_ADD, TECH_CARPLAY_WIRED, usbInfo("CP1", kPort1))));
    ASSERT_TRUE(harness.drain());
    ASSERT_TRUE(harness.knownSessionState("1", TECH_CARPLAY_WIRED) & SESSION_STATE_DISCONNECTING)
        << "the core has not yet reported the end";
    EXPECT_EQ(reconnectsOf(scenario, "1"), 0u) << "not while its session ends";

    ASSERT_TRUE(harness.post(std::make_unique<EventInformFromCore>(COREINFO_ACTION_COMPLETE,
        VOSK_REQ_SESSION_DISCONNECT, VOSKRES_SUCCESS, "1", TECH_CARPLAY_WIRED, "", "", false)));
    ASSERT_TRUE(harness.drain());

    EXPECT_FALSE(harness.knownSessionState("1", TECH_CARPLAY_WIRED) & SESSION_STATE_DISCONNECTING);
    EXPECT_EQ(reconnectsOf(scenario, "1"), 1u) << "the session comes back by itself";
}

INSTANTIATE_TEST_SUITE_P(Vorsk, VorskReplugScenario,
                         ::testing::Values(Beside{"Alone", false}, Beside{"BesideAHandsFreePhone", true}), besideCaseName);

} // namespace
