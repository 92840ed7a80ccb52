// The user ends a wired session: the disconnect is answered once the session has ended, and the
// port reset that follows it, whether the phone comes back from it or not, answers nothing more.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/ClientRequests.h"
#include "tarq/handlers/vorsk/tests/VorskScenario.h"
#include "tarq/runtime/event/EventApp.h"
#include "tarq/runtime/event/EventCore.h"
#include "testsupport/IsolatedCases.h"

namespace {

using tarq::harness::DeviceSpec;
using tarq::harness::makeDevice;
using vorsktest::kConnected;
using vorsktest::kPort1;
using vorsktest::usbInfo;
using vorsktest::VorskScenario;

struct Reset {
    const char* what;
    bool phoneBack;
};

std::string resetCaseName(const ::testing::TestParamInfo<Reset>& info)
{
    return info.param.what;
}

// A CarPlay phone in session on port 1; the user asks to end it, and the daemon has asked the
// core to. What the daemon sent before the core's answer is forgotten.
void userEndsCarPlaySession(VorskScenario& scenario)
{
    auto& harness = scenario.mScenario.mHarness;
    harness.setClientsReady(PREPAREDITEM_CARPLAY, PREPAREDITEM_APP_CARPLAY);
    harness.addKnownDevice(makeDevice(DeviceSpec{"1", "", "CP1", kPort1,
                                                 {{TECH_CARPLAY_WIRED, kConnected},
                                                  {TECH_IAP2_WIRED, SESSION_STATE_CONNECTED},
                                                  {TECH_BCL_IOS_WIRED, SESSION_STATE_SUPPORTED}}}));
    ASSERT_TRUE(harness.drain());
    scenario.forgetSent();
    ASSERT_TRUE(harness.post(std::make_unique<EventActionFromApp>(APPREQ_TECHNOLOGY_STOP, "1",
                                                                  TECH_CARPLAY_WIRED, "")));
    ASSERT_TRUE(harness.drain());
    ASSERT_EQ(scenario.sent(QLM_COMM_MSG_ACTION_TO_CORE).size(), 1u);
    scenario.forgetSent();
}

class VorskUserDisconnectScenario : public ::testing::TestWithParam<Reset> {};

// Its cases need a process of their own: the scenario harness runs the daemon's decision core
// on this process's data directory, and the device lists it leaves stay for the process.
ZORV_ISOLATED_CASES("Vorsk/VorskUserDisconnectScenario.*");

TEST_P(VorskUserDisconnectScenario, DisconnectIsAnsweredAtTheSessionsEndNotAtTheResetsEnd)
{
    VorskScenario scenario;
    auto& harness = scenario.mScenario.mHarness;
    ASSERT_NO_FATAL_FAILURE(userEndsCarPlaySession(scenario));
    ASSERT_TRUE(harness.post(std::make_unique<EventInformFromCore>(COREINFO_ACTION_COMPLETE,
        VOSK_REQ_SESSION_DISCONNECT, VOSKRES_SUCCESS, "1", TECH_CARPLAY_WIRED, "", "", false)));
    ASSERT_TRUE(harness.drain());

    const auto done = scenario.completions();
    ASSERT_EQ(done.size(), 1u) << "answered as the session ended";
    EXPECT_EQ(done[0].result, VOSKRES_SUCCESS);
    const auto toUsb = scenario.sent(QLM_COMM_MSG_ACTION_TO_VORSK);
    ASSERT_EQ(toUsb.size(), 1u);
    EXPECT_EQ(toUsb[0].request, USBREQ_PORT_RESET) << "the port is still reset";
    EXPECT_FALSE(harness.knownSessionState("1", TECH_CARPLAY_WIRED) & SESSION_STATE_LAST_CONNECTED);

    // The USB service reset the port; the daemon waits for the phone.
    scenario.result(USBREQ_PORT_RESET, "1", VOSKRES_SUCCESS, usbInfo("CP1", kPort1));
    if (GetParam().phoneBack) {
        EXPECT_TRUE(scenario.notice(DETECT_ADD, TECH_CARPLAY_WIRED, usbInfo("CP1", kPort1)));
    } else {
        const auto wait = harness.armedTimer(QLM_COMM_MSG_TIMEOUT_USB);
        ASSERT_NE(wait, 0u);
        ASSERT_TRUE(harness.fireTimer(wait));
    }
    EXPECT_EQ(scenario.completions().size(), 1u) << "no second answer";
    EXPECT_FALSE(scenario.portUnderReset(kPort1)) << "the port is free for the next request";
}

ZORV_ISOLATED_CASES("VorskUserEndScenario.*");

// The phone is pulled out and plugged back in while the core ends the session the user asked to
// end: the session's end resets no port, as the port now holds the phone that arrived after it.
TEST(VorskUserEndScenario, APhonePluggedInAgainWhileTheSessionEndsKeepsItsPort)
{
    VorskScenario scenario;
    auto& harness = scenario.mScenario.mHarness;
    ASSERT_NO_FATAL_FAILURE(userEndsCarPlaySession(scenario));

    EXPECT_TRUE(scenario.notice(DETECT_REMOVE, TECH_CARPLAY_WIRED, usbInfo("CP1", kPort1)));
    EXPECT_TRUE(scenario.notice(DETECT_ADD, TECH_CARPLAY_WIRED, usbInfo("CP1", kPort1)));
    ASSERT_TRUE(harness.post(std::make_unique<EventInformFromCore>(COREINFO_ACTION_COMPLETE,
        VOSK_REQ_SESSION_DISCONNECT, VOSKRES_SUCCESS, "1", TECH_CARPLAY_WIRED, "", "", false)));
    ASSERT_TRUE(harness.drain());

    EXPECT_TRUE(scenario.sent(QLM_COMM_MSG_ACTION_TO_VORSK).empty()) << "no reset of the newly arrived phone";
    EXPECT_FALSE(scenario.portUnderReset(kPort1));
    const auto done = scenario.completions();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].result, VOSKRES_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Vorsk, VorskUserDisconnectScenario,
                         ::testing::Values(Reset{"PhoneBackFromItsReset", true}, Reset{"PhoneStaysOffTheBus", false}),
                         resetCaseName);

} // namespace
