// Records of one phone: the merge of its Bluetooth and USB records, and a wireless CarPlay
// connect that cannot start.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <string>

#include "platform/plumex/LogCapture.h"
#include "tarq/handlers/base/tests/HandlerScenarioSupport.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "testsupport/IsolatedCases.h"

namespace {

using handlertest::HandlerScenario;
using handlertest::ofMessage;
using tarq::harness::DeviceSpec;
using tarq::harness::makeDevice;

// Its cases need a process of their own: the scenario harness runs the daemon's decision core
// (policy manager, procedure, controller, handlers, reconnect manager) on this process's data
// directory, and the device lists, the procedure and QlmUtil's items it leaves stay for the
// process; each case meets them as a first start does.
ZORV_ISOLATED_CASES("HandlerRecordScenarioTest.*");

// One phone seen over Bluetooth (id 1) and over USB (id 2): the Bluetooth record goes, and a
// Bluetooth request still pending under its id is answered under the id that stays.
TEST(HandlerRecordScenarioTest, MergeOfOnePhoneSeenOverBluetoothAndUsb)
{
    HandlerScenario scenario;
    scenario.mHarness.addKnownDevice(
        makeDevice(DeviceSpec{"1", "AA:01", "", 0, {{TECH_HFP, SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTING}}}));
    scenario.mHarness.addKnownDevice(makeDevice(
        DeviceSpec{"2", "", "SER2", 1, {{TECH_CARPLAY_WIRED, SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED}}}));
    ASSERT_TRUE(scenario.inEvent([&](QlmHandler& h) {
        return h.sendEventActionToBT(APPREQ_BT_CONN, VOSK_REQ_SESSION_CONNECT, "1", TECH_HFP, "", false);
    }));
    scenario.mHarness.drain();
    scenario.mHarness.outgoing().take();

    ASSERT_TRUE(scenario.inEvent([&](QlmHandler& h) { return h.mergeDevice("1", "2", DeviceMerge()); }));
    scenario.mHarness.drain();
    const auto sent = scenario.mHarness.outgoing().take();
    ASSERT_EQ(ofMessage(sent, QLM_COMM_MSG_NOTICE_TO_CORE).size(), 1u);
    const auto notices = ofMessage(sent, QLM_COMM_MSG_NOTICE_TO_APP);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].notice, CHANGED_DEVICE_ID);
    EXPECT_EQ(notices[0].deviceId, "1") << "the removed id";
    EXPECT_EQ(scenario.mHarness.knownSessionState("1", TECH_HFP), 0u) << "no record keeps the removed id";
    EXPECT_TRUE(scenario.mHarness.knownSessionState("2", TECH_HFP) & SESSION_STATE_SUPPORTED);

    ASSERT_TRUE(scenario.mHarness.fireTimer(scenario.mHarness.armedTimer(QLM_COMM_MSG_TIMEOUT_BT)));
    const auto completions = scenario.completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].result, VOSKRES_TIMEOUT);
    EXPECT_EQ(completions[0].deviceId, "2");
}

// The connect that cannot ask for the capability fails once: its caller answers the request,
// the operation itself completes nothing.
TEST(HandlerRecordScenarioTest, WirelessCarPlayConnectThatCannotStartIsNotCompletedTwice)
{
    HandlerScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{
        "1", "AA:01", "", 0,
        {{TECH_IAP2_WIRELESS, SESSION_STATE_CONNECTED}, {TECH_CARPLAY_WIRELESS, SESSION_STATE_CONNECTING}}}));
    plumex::LogCapture log;
    EXPECT_FALSE(scenario.inEvent([&](QlmHandler& h) { return h.connectOnCPWireless("1"); }));
    EXPECT_THAT(log, zorv::test::Logged("wifiCredentialsList is empty! Return!"));
    EXPECT_TRUE(scenario.completions().empty());
    EXPECT_FALSE(scenario.mHarness.knownSessionState("1", TECH_CARPLAY_WIRELESS) & SESSION_STATE_CONNECTING);
    EXPECT_TRUE(scenario.mHarness.armedTimers().empty());
}

} // namespace
