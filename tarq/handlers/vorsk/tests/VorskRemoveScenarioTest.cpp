// Phones detached from USB: a wired session that ran or was being set up is ended, the
// discovered record goes, and the media client hears of what was not projected.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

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
using vorsktest::kConnected;

// Its cases need a process of their own: the scenario harness runs the daemon's decision core
// (policy manager, procedure, controller, handlers, reconnect manager) on this process's data
// directory, and the device lists, the procedure and QlmUtil's items it leaves stay for the
// process; each case meets them as a first start does.
ZORV_ISOLATED_CASES("VorskRemoveScenario.*");

// The cable carries only the wired session: it is ended even when the same phone also has
// wireless CarPlay connected (which comes first in technology order).
TEST(VorskRemoveScenario, UnplugDuringAWiredCarPlaySessionEndsThatSession)
{
    struct Case {
        const char* what;
        const char* deviceId;
        const char* serial;
        bool wirelessToo;
    };
    const std::vector<Case> cases = {
        {"wired CarPlay", "1", "CP1", false},
        {"wired and wireless CarPlay", "2", "CP2", true},
    };
    // Both phones are known before the first unplug and share port 1, so the two removal notices
    // differ in nothing but the serial.
    VorskScenario scenario;
    auto& harness = scenario.mScenario.mHarness;
    for (const auto& c : cases) {
        DeviceSpec spec{c.deviceId, "", c.serial, kPort1,
                        {{TECH_CARPLAY_WIRED, kConnected},
                         {TECH_IAP2_WIRED, SESSION_STATE_CONNECTED},
                         {TECH_BCL_IOS_WIRED, SESSION_STATE_SUPPORTED}}};
        // Wired and wireless CarPlay are then connected at once, so a lookup that took the phone's
        // first connected technology could end the wrong session.
        if (c.wirelessToo) {
            spec.sessionStates.push_back({TECH_CARPLAY_WIRELESS, kConnected});
        }
        harness.addKnownDevice(makeDevice(spec));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The record of sent events accumulates. Without this the second case would also count the
        // first case's disconnect, and the size check of 1 below would fail.
        scenario.forgetSent();

        EXPECT_TRUE(scenario.notice(DETECT_REMOVE, TECH_CARPLAY_WIRED, usbInfo(c.serial, kPort1)));

        const auto toCore = scenario.sent(QLM_COMM_MSG_ACTION_TO_CORE);
        ASSERT_EQ(toCore.size(), 1u);
        EXPECT_EQ(toCore[0].deviceId, c.deviceId);
        EXPECT_EQ(toCore[0].technology, static_cast<int>(TECH_CARPLAY_WIRED));
        EXPECT_EQ(toCore[0].request, static_cast<int>(VOSK_REQ_SESSION_DISCONNECT));
        // An exact match: the phone began as SUPPORTED, CONNECTED and LAST_CONNECTED. The unplug
        // clears CONNECTED and adds DISCONNECTING and TEMP_NOT_AVAILABLE, while LAST_CONNECTED
        // survives.
        EXPECT_EQ(harness.knownSessionState(c.deviceId, TECH_CARPLAY_WIRED),
                  SESSION_STATE_SUPPORTED | SESSION_STATE_DISCONNECTING | SESSION_STATE_LAST_CONNECTED |
                      SESSION_STATE_TEMP_NOT_AVAILABLE);
        // iAP2 began as CONNECTED alone, so DISCONNECTING is all that remains. Unlike the CarPlay
        // state, it gains no TEMP_NOT_AVAILABLE.
        EXPECT_EQ(harness.knownSessionState(c.deviceId, TECH_IAP2_WIRED), SESSION_STATE_DISCONNECTING);
        EXPECT_TRUE(harness.knownSessionState(c.deviceId, TECH_BCL_IOS_WIRED) & SESSION_STATE_TEMP_NOT_AVAILABLE);
        EXPECT_TRUE(scenario.inEvent([&] { return scenario.mList.checkRemoteRemoveReqList(c.deviceId, true); }));
        EXPECT_EQ(scenario.mediaNotices(), 0u) << "a projected phone is no medium";
        if (c.wirelessToo) {
            EXPECT_EQ(harness.knownSessionState(c.deviceId, TECH_CARPLAY_WIRELESS), kConnected)
                << "the wireless session goes on";
        }
    }
    // Checked once after both unplugs, so it shows that a session wait is armed, not that there is
    // one for each phone.
    EXPECT_NE(harness.armedTimer(QLM_COMM_MSG_TIMEOUT_SESSION), 0u) << "the core's answer is awaited";
}

// Four detaches run on one scenario, ordered from a session being set up to a phone nobody knows.
// Each block forgets the sent events first, but device lists and completions carry over from block
// to block.
TEST(VorskRemoveScenario, DetachByWhatThePhoneWasDoing)
{
    VorskScenario scenario;
    auto& harness = scenario.mScenario.mHarness;
    // The connecting state is written straight into the known list, so no connect request has gone
    // to the core for this phone.
    harness.addKnownDevice(makeDevice(DeviceSpec{
        "3", "", "CONN3", kPort1, {{TECH_CARPLAY_WIRED, SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTING}}}));
    harness.addKnownDevice(makeDevice(DeviceSpec{"4", "AABBCCDDEE04", "IAP4", kPort1,
                                                 {{TECH_CARPLAY_WIRED, SESSION_STATE_SUPPORTED},
                                                  {TECH_IAP2_WIRED, SESSION_STATE_CONNECTED}}}));
    // This phone is not added to the known list; the attach notice itself creates its discovered
    // record. Asserting that the record exists gives the later check that it is gone its meaning.
    ASSERT_TRUE(scenario.notice(DETECT_ADD, TECH_CARPLAY_WIRED, usbInfo("NEW5", kPort1)));
    std::string newId;
    ASSERT_TRUE(scenario.discoveredHasSerial("NEW5", newId));

    {
        SCOPED_TRACE("connecting, connect not yet sent to the core");
        scenario.forgetSent();
        EXPECT_TRUE(scenario.notice(DETECT_REMOVE, TECH_CARPLAY_WIRED, usbInfo("CONN3", kPort1)));
        // The core was never asked to connect, so there is nothing for it to end. The attempt is
        // closed within the daemon and answered with VOSKRES_FAIL.
        EXPECT_TRUE(scenario.sent(QLM_COMM_MSG_ACTION_TO_CORE).empty());
        // The mask looks at these two bits alone; SUPPORTED and other bits may stay set.
        EXPECT_EQ(harness.knownSessionState("3", TECH_CARPLAY_WIRED) &
                      (SESSION_STATE_CONNECTING | SESSION_STATE_DISCONNECTING),
                  0);
        const auto done = scenario.completions();
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].result, VOSKRES_FAIL);
        EXPECT_EQ(done[0].deviceId, "3");
        EXPECT_EQ(scenario.mediaNotices(), 0u) << "it never reached the media list";
    }
    {
        SCOPED_TRACE("wired iAP2 alone");
        scenario.forgetSent();
        EXPECT_TRUE(scenario.notice(DETECT_REMOVE, TECH_CARPLAY_WIRED, usbInfo("IAP4", kPort1)));
        const auto toCore = scenario.sent(QLM_COMM_MSG_ACTION_TO_CORE);
        ASSERT_EQ(toCore.size(), 1u);
        EXPECT_EQ(toCore[0].request, static_cast<int>(VOSK_REQ_SESSION_DISCONNECT));
        // The notice carries a serial but no MAC address, so this value has to come from the
        // phone's known record.
        EXPECT_EQ(toCore[0].macAddress, "AABBCCDDEE04");
        EXPECT_FALSE(harness.knownSessionState("4", TECH_IAP2_WIRED) & SESSION_STATE_CONNECTED);
        // The one completion is still that of phone 3, as forgetSent leaves completions alone. An
        // unchanged count means this detach answered no request.
        EXPECT_EQ(scenario.completions().size(), 1u) << "no request was running";
        EXPECT_EQ(scenario.mediaNotices(), 0u) << "it never reached the media list";
    }
    {
        SCOPED_TRACE("discovered only");
        scenario.forgetSent();
        EXPECT_TRUE(scenario.notice(DETECT_REMOVE, TECH_CARPLAY_WIRED, usbInfo("NEW5", kPort1)));
        std::string gone;
        EXPECT_FALSE(scenario.discoveredHasSerial("NEW5", gone));
        EXPECT_FALSE(scenario.sent(QLM_COMM_MSG_NOTICE_TO_APP).empty()) << "the discovered list is announced";
        // In contrast to the known phones above, which were projected or being set up, this one
        // was merely discovered, so the media client is told once that it left.
        EXPECT_EQ(scenario.mediaNotices(), 1u);
    }
    {
        SCOPED_TRACE("in neither list");
        scenario.forgetSent();
        // The capture has to exist before the notice is handled, or the expected line would be
        // missed.
        plumex::LogCapture capture;
        EXPECT_FALSE(scenario.notice(DETECT_REMOVE, TECH_CARPLAY_WIRED, usbInfo("NOBODY", kPort1)));
        EXPECT_THAT(capture, zorv::test::Logged("(!foundInDiscovered && !foundInKnown) is true! Return!"));
        // This covers outgoing events of every message number, so it relies on forgetSent above
        // having cleared the announcements made for NEW5.
        EXPECT_TRUE(scenario.mScenario.mHarness.outgoing().events().empty());
    }
}

// Removing one phone leaves the wait for another phone's port reset armed.
TEST(VorskRemoveScenario, RemovalStopsNoOtherPhonesPortResetWait)
{
    VorskScenario scenario;
    auto& harness = scenario.mScenario.mHarness;
    // The waiting phone sits on port 2 and the one to be removed on port 1, so they differ in id,
    // serial and port.
    harness.addKnownDevice(
        makeDevice(DeviceSpec{"6", "", "RESET6", 2, {{TECH_CARPLAY_WIRED, SESSION_STATE_SUPPORTED}}}));
    harness.addKnownDevice(
        makeDevice(DeviceSpec{"7", "", "GONE7", kPort1, {{TECH_CARPLAY_WIRED, SESSION_STATE_SUPPORTED}}}));
    // The wait is started by device id alone; the serial, technology and reset reason are in the
    // list entry added just before it.
    scenario.inEvent([&] {
        scenario.mList.addPortResetList(PR_ERR_DISCONN, "RESET6", "6", TECH_CARPLAY_WIRED, "");
        return scenario.mVorsk.startPortResetWait("6");
    });
    const auto waitOf6 = harness.armedTimer(QLM_COMM_MSG_TIMEOUT_USB);
    // Zero means no timer is armed. Without this check the final comparison could pass as 0
    // against 0, with no wait ever started.
    ASSERT_NE(waitOf6, 0u);

    EXPECT_TRUE(scenario.notice(DETECT_REMOVE, TECH_CARPLAY_WIRED, usbInfo("GONE7", kPort1)));

    EXPECT_EQ(harness.armedTimer(QLM_COMM_MSG_TIMEOUT_USB), waitOf6);
}

} // namespace
