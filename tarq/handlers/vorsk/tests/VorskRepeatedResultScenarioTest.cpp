// The USB device service may answer one mode change twice: CarLife iOS reports once when the
// phone is switched and once when the gadget side suspends or ends, and a failed HiCar
// enumeration is followed by a second HiCar result. Only the first answer may act.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/handlers/vorsk/tests/VorskScenario.h"
#include "testsupport/IsolatedCases.h"

namespace {

using tarq::harness::DeviceSpec;
using tarq::harness::makeDevice;
using vorsktest::usbInfo;
using vorsktest::VorskScenario;

using vorsktest::kPort1;
const char* const kRepeatDropped = "[HD_U][onInformResult] @@@ WARN. Repeated result of an answered request! Drop it.";

size_t armedTimers(VorskScenario& scenario, int message)
{
    const auto armed = scenario.mScenario.mHarness.armedTimers();
    return static_cast<size_t>(std::count_if(armed.begin(), armed.end(),
                                             [&](const auto& timer) { return timer.message == message; }));
}

// A known phone whose wired technology is connecting and whose mode change went out.
USB_INFO_s requestModeChange(VorskScenario& scenario, const std::string& deviceId, TECHNOLOGY_e technology)
{
    const USB_INFO_s info = usbInfo("SER" + deviceId, kPort1);
    scenario.mScenario.mHarness.addKnownDevice(makeDevice(
        DeviceSpec{deviceId, "", info.serial, kPort1, {{technology, SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTING}}}));
    scenario.inEvent([&] { return scenario.mVorsk.sendEventModeChangeToVorsk(technology, deviceId, info); });
    scenario.mScenario.mHarness.drain();
    return info;
}

// The result as the USB device service sends it, through the policy manager and the procedure.
void answer(VorskScenario& scenario, USB_SERVICE_REQUEST_e request, const std::string& deviceId,
            VOSK_RESULT_e result, const USB_INFO_s& info)
{
    ASSERT_TRUE(scenario.mScenario.mHarness.post(
        std::make_unique<EventInformResultFromVorsk>(request, deviceId, result, info)));
    ASSERT_TRUE(scenario.mScenario.mHarness.drain());
}

// Its cases need a process of their own: the scenario harness runs the daemon's decision core
// (policy manager, procedure, controller, handlers, reconnect manager) on this process's data
// directory, and the device lists, the procedure and QlmUtil's items it leaves stay for the
// process; each case meets them as a first start does.
ZORV_ISOLATED_CASES("VorskRepeatedResultScenario.*");

TEST(VorskRepeatedResultScenario, OnlyTheFirstResultOfAModeChangeActs)
{
    struct Case {
        const char* what;
        TECHNOLOGY_e technology;
        USB_SERVICE_REQUEST_e request;
        VOSK_RESULT_e first;
        VOSK_RESULT_e second;
        // What the first result did, and nothing more after the second.
        size_t sessionConnects;
        std::vector<VOSK_RESULT_e> completions;
        uint8_t knownState;
    };
    const uint8_t connecting = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTING;
    const std::vector<Case> cases = {
        {"CarLife iOS switched, then the gadget ends", TECH_BCL_IOS_WIRED, USBREQ_BCL_IOS_WIRED, VOSKRES_SUCCESS,
         VOSKRES_FAIL, 1, {}, connecting},
        {"CarLife iOS switched, then the gadget suspends", TECH_BCL_IOS_WIRED, USBREQ_BCL_IOS_WIRED, VOSKRES_SUCCESS,
         VOSKRES_SUCCESS, 1, {}, connecting},
        {"HiCar enumeration failed, then failed again", TECH_HICAR_WIRED, USBREQ_HICAR_WIRED, VOSKRES_FAIL,
         VOSKRES_FAIL, 0, {VOSKRES_FAIL}, SESSION_STATE_SUPPORTED},
        {"HiCar enumeration failed, then a late success", TECH_HICAR_WIRED, USBREQ_HICAR_WIRED, VOSKRES_FAIL,
         VOSKRES_SUCCESS, 0, {VOSKRES_FAIL}, SESSION_STATE_SUPPORTED},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VorskScenario scenario;
        const std::string deviceId = std::to_string(++n);
        const USB_INFO_s info = requestModeChange(scenario, deviceId, c.technology);
        ASSERT_EQ(scenario.sent(QLM_COMM_MSG_ACTION_TO_VORSK).size(), 1u);
        scenario.forgetSent();

        answer(scenario, c.request, deviceId, c.first, info);
        const size_t listNotices = scenario.sent(QLM_COMM_MSG_NOTICE_TO_APP).size();
        plumex::LogCapture capture;
        answer(scenario, c.request, deviceId, c.second, info);

        const auto toCore = scenario.sent(QLM_COMM_MSG_ACTION_TO_CORE);
        ASSERT_EQ(toCore.size(), c.sessionConnects);
        for (const auto& event : toCore) {
            EXPECT_EQ(event.technology, static_cast<int>(c.technology));
            EXPECT_EQ(event.request, static_cast<int>(VOSK_REQ_SESSION_CONNECT));
        }
        EXPECT_EQ(armedTimers(scenario, QLM_COMM_MSG_TIMEOUT_SESSION), c.sessionConnects) << "one session wait";
        EXPECT_EQ(armedTimers(scenario, QLM_COMM_MSG_TIMEOUT_USB), 0u);
        const auto done = scenario.completions();
        ASSERT_EQ(done.size(), c.completions.size());
        for (size_t i = 0; i < done.size(); ++i) {
            EXPECT_EQ(done[i].result, c.completions[i]);
            EXPECT_EQ(done[i].deviceId, deviceId);
            EXPECT_EQ(done[i].technology, c.technology);
        }
        EXPECT_EQ(scenario.mScenario.mHarness.knownSessionState(deviceId, c.technology), c.knownState);
        EXPECT_EQ(scenario.sent(QLM_COMM_MSG_NOTICE_TO_APP).size(), listNotices) << "the list is not stored again";
        EXPECT_EQ(scenario.sent(QLM_COMM_MSG_ACTION_TO_VORSK).size(), 0u) << "nothing is asked again";
        EXPECT_THAT(capture, zorv::test::LoggedTimes(kRepeatDropped, 1u));
    }
}

// A new request of the same phone and mode is answered again; a result that arrives after the
// wait for it expired is still the first answer of its request.
TEST(VorskRepeatedResultScenario, ANewRequestOrALateFirstResultIsStillHandled)
{
    VorskScenario scenario;
    const USB_INFO_s info = requestModeChange(scenario, "1", TECH_BCL_IOS_WIRED);
    answer(scenario, USBREQ_BCL_IOS_WIRED, "1", VOSKRES_SUCCESS, info);
    answer(scenario, USBREQ_BCL_IOS_WIRED, "1", VOSKRES_FAIL, info);
    ASSERT_EQ(scenario.sent(QLM_COMM_MSG_ACTION_TO_CORE).size(), 1u);

    scenario.inEvent([&] { return scenario.mVorsk.sendEventModeChangeToVorsk(TECH_BCL_IOS_WIRED, "1", info); });
    scenario.mScenario.mHarness.drain();
    answer(scenario, USBREQ_BCL_IOS_WIRED, "1", VOSKRES_SUCCESS, info);
    EXPECT_EQ(scenario.sent(QLM_COMM_MSG_ACTION_TO_CORE).size(), 2u) << "the new request connects again";

    const USB_INFO_s hiCar = requestModeChange(scenario, "2", TECH_HICAR_WIRED);
    auto& harness = scenario.mScenario.mHarness;
    ASSERT_TRUE(harness.fireTimer(harness.armedTimer(QLM_COMM_MSG_TIMEOUT_USB)));
    ASSERT_EQ(scenario.completions().size(), 1u);
    EXPECT_EQ(scenario.completions()[0].result, VOSKRES_TIMEOUT);
    scenario.forgetSent();
    plumex::LogCapture capture;
    answer(scenario, USBREQ_HICAR_WIRED, "2", VOSKRES_FAIL, hiCar);
    EXPECT_THAT(capture, zorv::test::LoggedTimes(kRepeatDropped, 0u));
    EXPECT_FALSE(scenario.sent(QLM_COMM_MSG_NOTICE_TO_APP).empty()) << "the failure is handled";
}

} // namespace
