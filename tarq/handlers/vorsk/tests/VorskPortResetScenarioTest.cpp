// USB port resets: the wait for the phone's return, a mode change held back on the resetting
// port, and what the return or the removal completes by the kind of reset.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "tarq/handlers/vorsk/tests/VorskScenario.h"

namespace {

using tarq::harness::DeviceSpec;
using tarq::harness::makeDevice;
using vorsktest::usbInfo;
using vorsktest::VorskScenario;

using vorsktest::kPort2;

// A known phone whose port is reset (the reset request went out); returns its USB record.
USB_INFO_s resetPortOfKnownPhone(VorskScenario& scenario, const std::string& deviceId, const std::string& serial,
                                 PORT_RESET_TYPE type)
{
    scenario.mScenario.mHarness.addKnownDevice(
        makeDevice(DeviceSpec{deviceId, "", serial, kPort2, {{TECH_CARPLAY_WIRED, SESSION_STATE_SUPPORTED}}}));
    const USB_INFO_s info = usbInfo(serial, kPort2);
    scenario.inEvent([&] {
        scenario.mList.addPortResetList(type, serial, deviceId, TECH_CARPLAY_WIRED, "");
        return scenario.mVorsk.sendEventActionToVorsk(USBREQ_PORT_RESET, deviceId, info, true, kPortStateDefault);
    });
    scenario.mScenario.mHarness.drain();
    return info;
}

TEST(VorskPortResetScenario, ModeChangeHeldOnTheResettingPortGoesOutWhenThePhoneReturns)
{
    VorskScenario scenario;
    const USB_INFO_s info = resetPortOfKnownPhone(scenario, "1", "PR1", PR_ERR_DISCONN);
    ASSERT_TRUE(scenario.portUnderReset(kPort2));
    scenario.inEvent([&] { return scenario.mVorsk.sendEventModeChangeToVorsk(TECH_CARPLAY_WIRED, "1", info); });
    ASSERT_EQ(scenario.sent(QLM_COMM_MSG_ACTION_TO_VORSK).size(), 1u) << "only the reset went out";

    scenario.result(USBREQ_PORT_RESET, "1", VOSKRES_SUCCESS, info);
    auto& harness = scenario.mScenario.mHarness;
    const auto wait = harness.armedTimer(QLM_COMM_MSG_TIMEOUT_USB);
    ASSERT_NE(wait, 0u) << "the phone's return is awaited";
    scenario.forgetSent();

    EXPECT_TRUE(scenario.notice(DETECT_ADD, TECH_CARPLAY_WIRED, info));

    EXPECT_FALSE(scenario.portUnderReset(kPort2));
    const auto toVorsk = scenario.sent(QLM_COMM_MSG_ACTION_TO_VORSK);
    ASSERT_EQ(toVorsk.size(), 1u);
    EXPECT_EQ(toVorsk[0].request, static_cast<int>(USBREQ_CARPLAY_WIRED));
    EXPECT_EQ(toVorsk[0].deviceId, "1");
    for (const auto& armed : harness.armedTimers()) {
        EXPECT_NE(armed.key, wait) << "the wait for the return ended";
    }
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    std::string text;
    EXPECT_EQ(scenario.inEvent([&] { return scenario.mList.checkPortResetList("PR1", deviceId, technology, text); }),
              PR_MAX)
        << "one reset completes once";
    EXPECT_TRUE(scenario.completions().empty());
}

TEST(VorskPortResetScenario, PhoneThatNeverReturnsEndsItsRequestWhenTheWaitExpires)
{
    VorskScenario scenario;
    const USB_INFO_s info = resetPortOfKnownPhone(scenario, "1", "PR1", PR_ERR_DISCONN);
    scenario.result(USBREQ_PORT_RESET, "1", VOSKRES_SUCCESS, info);
    auto& harness = scenario.mScenario.mHarness;

    ASSERT_TRUE(harness.fireTimer(harness.armedTimer(QLM_COMM_MSG_TIMEOUT_USB)));

    const auto done = scenario.completions();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].result, VOSKRES_TIMEOUT);
    EXPECT_EQ(done[0].deviceId, "1");
    EXPECT_FALSE(scenario.portUnderReset(kPort2));
}

TEST(VorskPortResetScenario, TheRefusedResetOfAPhoneUnpluggedBeforeItWasTakenChangesNothing)
{
    // The phone's session ended without a request: its port is reset, and the phone is unplugged
    // before the USB service takes the reset. The refusal may come while the phone is still
    // known, or after the user's removal of the phone has already ended.
    for (const bool removedFirst : {false, true}) {
        SCOPED_TRACE(removedFirst ? "phone removed before the refusal" : "phone still known");
        VorskScenario scenario;
        const USB_INFO_s info = resetPortOfKnownPhone(scenario, "1", "PR1", PR_ERR_DISCONN);
        ASSERT_TRUE(scenario.notice(DETECT_REMOVE, TECH_CARPLAY_WIRED, info));
        ASSERT_FALSE(scenario.portUnderReset(kPort2)) << "the removal ended the reset";
        if (removedFirst) {
            ASSERT_TRUE(scenario.inEvent([] { return QlmKnownDeviceList::getInstance()->remove("1"); }));
        }
        const size_t answered = scenario.completions().size();
        scenario.forgetSent();
        plumex::LogCapture capture;

        scenario.result(USBREQ_PORT_RESET, "1", VOSKRES_FAIL, info);

        EXPECT_THAT(capture, zorv::test::Logged("Port reset refused after the phone's removal ended it. Drop it."));
        EXPECT_EQ(scenario.completions().size(), answered) << "no request is answered by the stale refusal";
        EXPECT_TRUE(scenario.sent(QLM_COMM_MSG_ACTION_TO_VORSK).empty());
        for (const plumex::LogLine& line : capture.lines()) {
            EXPECT_LT(line.level, plumex::kTraceWarning) << line.text;
        }
    }
}

// The USB service refuses a reset the daemon still waits for: the refusal ends the reset, and it
// answers the request that the reset held open, and no other. A reset after the user's plain
// disconnect (answered as the session ended) or after a session that ended by itself holds none.
TEST(VorskPortResetScenario, ARefusalAnswersOnlyTheRequestItsResetHeld)
{
    struct Case {
        const char* what;
        PORT_RESET_TYPE type;
        std::vector<VOSK_RESULT_e> completions;
    };
    const std::vector<Case> cases = {
        {"failed connect", PR_CONN_FAIL, {VOSKRES_FAIL}},
        {"disconnect that waits for the phone", PR_DISCONN_LASTCONNECTED_ON, {VOSKRES_FAIL}},
        {"connect failed, connection to restore", PR_RESTORE_CONNECTION_BY_CONNECT_FAIL, {VOSKRES_FAIL}},
        {"the user's disconnect, answered at the session's end", PR_DISCONN_LASTCONNECTED_OFF, {}},
        {"session ended by itself", PR_ERR_DISCONN, {}},
        {"session ended by itself, connection to restore", PR_RESTORE_CONNECTION, {}},
        {"waiting for the user", PR_WAIT_USER, {}},
    };
    VorskScenario scenario;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = scenario.completions().size();
        const std::string deviceId = std::to_string(20 + n);
        const std::string serial = "REFUSED" + std::to_string(n++);
        const USB_INFO_s info = resetPortOfKnownPhone(scenario, deviceId, serial, c.type);
        ASSERT_TRUE(scenario.portUnderReset(kPort2));
        plumex::LogCapture capture;

        scenario.result(USBREQ_PORT_RESET, deviceId, VOSKRES_FAIL, info);

        EXPECT_THAT(capture, zorv::test::Logged("Port Reset Failed!"));
        EXPECT_FALSE(scenario.portUnderReset(kPort2)) << "the port is open again";
        const auto done = scenario.completions();
        ASSERT_EQ(done.size() - before, c.completions.size());
        for (size_t i = 0; i < c.completions.size(); ++i) {
            EXPECT_EQ(done[before + i].result, c.completions[i]);
            EXPECT_EQ(done[before + i].deviceId, deviceId);
        }
        std::string left;
        TECHNOLOGY_e technology = TECH_MAX;
        std::string text;
        EXPECT_EQ(scenario.inEvent([&] { return scenario.mList.checkPortResetList(serial, left, technology, text); }),
                  PR_MAX)
            << "the refusal ended the reset";
        for (const plumex::LogLine& line : capture.lines()) {
            EXPECT_LT(line.level, plumex::kTraceWarning) << line.text;
        }
    }
}

// The user removes the phone while its port reset is under way; the USB service reports the
// phone gone from the port after that. The reset's end touches no record of the removed phone.
TEST(VorskPortResetScenario, TheEndOfAResetOfAPhoneTheUserRemovedMeanwhileIsQuiet)
{
    VorskScenario scenario;
    const USB_INFO_s info = resetPortOfKnownPhone(scenario, "1", "PR1", PR_ERR_DISCONN);
    scenario.result(USBREQ_PORT_RESET, "1", VOSKRES_SUCCESS, info);
    // The user's removal: the phone leaves the known list and, still on its port, is listed
    // discovered under a new id.
    ASSERT_TRUE(scenario.mScenario.inEvent([](QlmHandler& h) {
        QlmHandlerList().addDeleteDisconnectList(TECH_CARPLAY_WIRED);
        return h.handleTechnologyDisconnectDoneOnDelete("1", TECH_CARPLAY_WIRED);
    }));
    ASSERT_FALSE(scenario.inEvent([] { return QlmKnownDeviceList::getInstance()->findDevice("1"); }));
    plumex::LogCapture capture;

    ASSERT_TRUE(scenario.notice(DETECT_REMOVE, TECH_CARPLAY_WIRED, info));

    EXPECT_THAT(capture, zorv::test::Logged("Remove during Port Reset"));
    EXPECT_FALSE(scenario.portUnderReset(kPort2));
    for (const plumex::LogLine& line : capture.lines()) {
        EXPECT_LT(line.level, plumex::kTraceWarning) << line.text;
    }
}

TEST(VorskPortResetScenario, CompletionByKindOfReset)
{
    struct Case {
        const char* what;
        PORT_RESET_TYPE type;
        DEV_DETECT_e detect;
        std::vector<VOSK_RESULT_e> completions;
        const char* logText;
    };
    const std::vector<Case> cases = {
        {"failed connect, phone gone", PR_CONN_FAIL, DETECT_REMOVE, {VOSKRES_FAIL}, "Remove during Port Reset"},
        {"waiting for the user", PR_WAIT_USER, DETECT_ADD, {}, "Port reset type:(PR_WAIT_USER)"},
        {"a kind no return completes", PR_TIMEOUT, DETECT_REMOVE, {}, "Unexpected resetReq!"},
        // Last: it hands over to the controller.
        {"factory reset", PR_FACTORY_RESET, DETECT_ADD, {VOSKRES_SUCCESS}, "Port reset type:(PR_FACTORY_RESET)"},
    };
    VorskScenario scenario;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = scenario.completions().size();
        const std::string deviceId = std::to_string(10 + n);
        const std::string serial = "KIND" + std::to_string(n++);
        const USB_INFO_s info = resetPortOfKnownPhone(scenario, deviceId, serial, c.type);
        scenario.forgetSent();
        plumex::LogCapture capture;

        scenario.notice(c.detect, TECH_CARPLAY_WIRED, info);

        EXPECT_THAT(capture, zorv::test::Logged(c.logText));
        EXPECT_FALSE(scenario.portUnderReset(kPort2)) << "the port is open again in every case";
        const auto done = scenario.completions();
        ASSERT_EQ(done.size() - before, c.completions.size());
        for (size_t i = 0; i < c.completions.size(); ++i) {
            EXPECT_EQ(done[before + i].result, c.completions[i]);
            EXPECT_EQ(done[before + i].deviceId, deviceId);
        }
    }
}

} // namespace
