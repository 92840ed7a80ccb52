// The road of one request through the application handler: an application asks for wired
// CarPlay, the USB device service switches the phone, the core sets up the session and its
// result completes the application's request. Everything enters as the stub posts it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ClientRequests.h"
#include "tarq/handlers/app/tests/AppScenarioSupport.h"
#include "tarq/runtime/event/EventApp.h"
#include "tarq/runtime/event/EventBT.h"
#include "tarq/runtime/event/EventCore.h"
#include "tarq/runtime/event/EventVorsk.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/WaitFor.h"

namespace {

using namespace apptest;
using tarq::harness::OutgoingEvent;
using tarq::harness::ScenarioHarness;

class AppRoadScenarioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mHarness.setClientsReady(PREPAREDITEM_CARPLAY, PREPAREDITEM_APP_CARPLAY);
        mHarness.addKnownDevice(makeDevice(phone("1", {{TECH_CARPLAY_WIRED, kSupported}})));
        mHarness.drain();
        mHarness.outgoing().take();
    }

    std::vector<OutgoingEvent> sent(int message)
    {
        mHarness.drain();
        return handlertest::ofMessage(mHarness.outgoing().take(), message);
    }

    std::vector<OutgoingEvent> connectWiredCarPlay()
    {
        EXPECT_TRUE(mHarness.post(std::make_unique<EventActionFromApp>(APPREQ_TECHNOLOGY_START, "1",
            TECH_CARPLAY_WIRED, "")));
        mHarness.drain();
        return mHarness.outgoing().take();
    }

    ScenarioHarness mHarness;
};

// Its cases need a process of their own: the scenario harness runs the daemon's decision core
// (policy manager, procedure, controller, handlers, reconnect manager) on this process's data
// directory, and the device lists, the procedure and QlmUtil's items it leaves stay for the
// process; each case meets them as a first start does.
ZORV_ISOLATED_CASES("AppRoadScenarioTest.*");

TEST_F(AppRoadScenarioTest, WiredCarPlayFromTheApplicationToTheCoresResult)
{
    // The application's connect: the mode request to the USB device service under its 25 s
    // timer; the connecting marks of CarPlay and its iAP2 session are stored and noticed.
    const auto first = connectWiredCarPlay();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].message, QLM_COMM_MSG_ACTION_TO_VORSK);
    EXPECT_EQ(first[0].request, USBREQ_CARPLAY_WIRED);
    EXPECT_EQ(first[0].deviceId, "1");
    EXPECT_EQ(first[1].message, QLM_COMM_MSG_NOTICE_TO_APP);
    auto armed = mHarness.armedTimers();
    ASSERT_EQ(armed.size(), 1u);
    EXPECT_EQ(armed[0].message, QLM_COMM_MSG_TIMEOUT_USB);
    EXPECT_EQ(armed[0].ms, 25000);
    EXPECT_TRUE(mHarness.knownSessionState("1", TECH_CARPLAY_WIRED) & SESSION_STATE_CONNECTING);
    EXPECT_TRUE(mHarness.knownSessionState("1", TECH_IAP2_WIRED) & SESSION_STATE_CONNECTING);

    // The USB device service has switched the phone: the core's session connect goes out under
    // the 20 s session timer.
    USB_INFO_s usb;
    usb.pnum = 1;
    usb.serial = "SER1";
    ASSERT_TRUE(mHarness.post(
        std::make_unique<EventInformResultFromVorsk>(USBREQ_CARPLAY_WIRED, "1", VOSKRES_SUCCESS, usb)));
    const auto toCore = sent(QLM_COMM_MSG_ACTION_TO_CORE);
    ASSERT_EQ(toCore.size(), 1u);
    EXPECT_EQ(toCore[0].technology, TECH_CARPLAY_WIRED);
    EXPECT_EQ(toCore[0].request, VOSK_REQ_SESSION_CONNECT);
    armed = mHarness.armedTimers();
    ASSERT_EQ(armed.size(), 1u);
    EXPECT_EQ(armed[0].message, QLM_COMM_MSG_TIMEOUT_SESSION);
    EXPECT_EQ(armed[0].ms, 20000);

    // The core reports the session: the application's request is answered once, with success.
    ASSERT_TRUE(mHarness.post(std::make_unique<EventInformFromCore>(COREINFO_ACTION_COMPLETE,
        VOSK_REQ_SESSION_CONNECT, VOSKRES_SUCCESS, "1", TECH_CARPLAY_WIRED, "", "", false)));
    const auto done = sent(QLM_COMM_MSG_REQUEST_DONE_TO_APP);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].result, VOSKRES_SUCCESS);
    EXPECT_EQ(done[0].deviceId, "1");
    EXPECT_TRUE(mHarness.armedTimers().empty());
    const uint8_t state = mHarness.knownSessionState("1", TECH_CARPLAY_WIRED);
    EXPECT_TRUE(state & SESSION_STATE_CONNECTED);
    EXPECT_FALSE(state & SESSION_STATE_CONNECTING);
}

// The same connect left unanswered: the USB time-out fires through the seam and the
// application gets 316, once.
TEST_F(AppRoadScenarioTest, UnansweredModeRequestTimesOut)
{
    connectWiredCarPlay();
    const auto key = mHarness.armedTimer(QLM_COMM_MSG_TIMEOUT_USB);
    ASSERT_NE(key, 0u);
    ASSERT_TRUE(mHarness.fireTimer(key));
    const auto done = sent(QLM_COMM_MSG_REQUEST_DONE_TO_APP);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].result, 316);
    EXPECT_TRUE(mHarness.armedTimers().empty());
}

// The user aborts a Bluetooth connect that is being set up: the abort is answered at once,
// and Bluetooth's answer to it ends the aborted connect as failed, once.
TEST_F(AppRoadScenarioTest, AbortOfAPendingBluetoothConnect)
{
    mHarness.addKnownDevice(makeDevice(phone("2", {{TECH_HFP, kSupported}})));
    ASSERT_TRUE(mHarness.post(std::make_unique<EventActionFromApp>(APPREQ_TECHNOLOGY_START, "2", TECH_HFP, "")));
    const auto connect = sent(QLM_COMM_MSG_ACTION_TO_BT);
    ASSERT_EQ(connect.size(), 1u);
    EXPECT_EQ(connect[0].request, VOSK_REQ_SESSION_CONNECT);

    ASSERT_TRUE(mHarness.post(std::make_unique<EventActionFromApp>(APPREQ_TECHNOLOGY_ABORT, macOf("2"), TECH_HFP, "")));
    mHarness.drain();
    const auto afterAbort = mHarness.outgoing().take();
    const auto abort = handlertest::ofMessage(afterAbort, QLM_COMM_MSG_ACTION_TO_BT);
    ASSERT_EQ(abort.size(), 1u);
    EXPECT_EQ(abort[0].request, VOSK_REQ_CONNECT_ABORT);
    EXPECT_EQ(abort[0].technology, TECH_HFP);
    const auto abortDone = handlertest::ofMessage(afterAbort, QLM_COMM_MSG_REQUEST_DONE_TO_APP);
    ASSERT_EQ(abortDone.size(), 1u);
    EXPECT_EQ(abortDone[0].result, VOSKRES_SUCCESS);

    ASSERT_TRUE(mHarness.post(std::make_unique<EventInformFromBT>(BTINFO_ACTION_COMPLETE, std::list<DEVICE_BT>{},
        VOSK_REQ_CONNECT_ABORT, VOSKRES_SUCCESS, macOf("2"), TECH_HFP)));
    const auto connectDone = sent(QLM_COMM_MSG_REQUEST_DONE_TO_APP);
    ASSERT_EQ(connectDone.size(), 1u);
    EXPECT_EQ(connectDone[0].result, VOSKRES_FAIL);
    EXPECT_EQ(connectDone[0].deviceId, "2");
    EXPECT_FALSE(mHarness.knownSessionState("2", TECH_HFP) & SESSION_STATE_CONNECTING);
    EXPECT_TRUE(mHarness.armedTimers().empty());
}

// Requests the handler settles at once reach the application as one answer each.
TEST_F(AppRoadScenarioTest, RequestsAnsweredAtOnce)
{
    struct Case {
        const char* what;
        APP_REQUEST_e request;
        std::string deviceId;
        TECHNOLOGY_e technology;
        int result;
    };
    const Case cases[] = {
        {"unsupported technology", APPREQ_TECHNOLOGY_START, "1", TECH_HFP, VOSKRES_FAIL},
        {"invalid device id", APPREQ_TECHNOLOGY_START, "x1", TECH_CARPLAY_WIRED, 301},
        {"abort of an unknown address", APPREQ_TECHNOLOGY_ABORT, "AA:BB:CC:DD:EE:09", TECH_HFP, VOSKRES_FAIL},
        {"reject of a phone with nothing to do", APPREQ_DEVICE_REJECT, "1", TECH_MAX, VOSKRES_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(mHarness.post(std::make_unique<EventActionFromApp>(c.request, c.deviceId, c.technology, "")));
        const auto done = sent(QLM_COMM_MSG_REQUEST_DONE_TO_APP);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].result, c.result);
        EXPECT_TRUE(mHarness.armedTimers().empty());
    }
}

// The user asks for CarLife as the wired Android variant, as the projection service does, on a
// phone that offers it for iOS: the daemon carries the connect out under the variant offered,
// whose work never reports. The request is answered at its time-out with that reason under the
// technology asked for, and the phone's connecting mark goes with it: the next request, of
// another phone, is served instead of being refused or held.
TEST_F(AppRoadScenarioTest, AConnectWhoseWorkNeverReportsIsAnsweredAtItsTimeOutAndTheNextRequestIsServed)
{
    mHarness.setClientsReady(PREPAREDITEM_CARLIFE, PREPAREDITEM_APP_CARLIFE);
    mHarness.addKnownDevice(makeDevice(phone("3", {{TECH_BCL_IOS_WIRED, kSupported}})));
    mHarness.addKnownDevice(makeDevice(phone("4", {{TECH_HFP, kSupported}})));
    ASSERT_TRUE(mHarness.post(
        std::make_unique<EventActionFromApp>(APPREQ_TECHNOLOGY_START, "3", TECH_BCL_ANDROID_WIRED, "")));
    EXPECT_TRUE(sent(QLM_COMM_MSG_REQUEST_DONE_TO_APP).empty());
    const auto armed = mHarness.armedTimers();
    ASSERT_EQ(armed.size(), 1u) << "the connect's work waits under its time-out";

    ASSERT_TRUE(mHarness.fireTimer(armed[0].key));
    const auto done = sent(QLM_COMM_MSG_REQUEST_DONE_TO_APP);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].deviceId, "3");
    EXPECT_EQ(done[0].technology, TECH_BCL_ANDROID_WIRED);
    EXPECT_EQ(done[0].result, VOSKRES_TIMEOUT);
    EXPECT_FALSE(mHarness.knownSessionState("3", TECH_BCL_IOS_WIRED) & SESSION_STATE_CONNECTING);

    ASSERT_TRUE(mHarness.post(std::make_unique<EventActionFromApp>(APPREQ_TECHNOLOGY_START, "4", TECH_HFP, "")));
    const auto toBluetooth = sent(QLM_COMM_MSG_ACTION_TO_BT);
    ASSERT_EQ(toBluetooth.size(), 1u) << "the next request is served";
    EXPECT_EQ(toBluetooth[0].request, VOSK_REQ_SESSION_CONNECT);
}

// The user asks for wired CarLife while no CarLife service has registered: the connect goes to
// the reconnect manager as the user's one-device attempt. That attempt does not sit out the
// client wait the boot reconnection keeps for a service still starting; it is answered at once
// that it failed, the reconnect mode ends, and the next request, of another phone, is served
// instead of being retried until its limit.
TEST_F(AppRoadScenarioTest, AConnectWhoseServiceHasNotRegisteredIsAnsweredAtOnceAndTheNextRequestIsServed)
{
    mHarness.addKnownDevice(makeDevice(phone("3", {{TECH_BCL_ANDROID_WIRED, kSupported}})));
    ASSERT_TRUE(mHarness.post(std::make_unique<EventNotifyFromVorsk>(DETECT_SCAN_FINISHED, TECH_MAX, USB_INFO_s())));
    ASSERT_TRUE(mHarness.post(
        std::make_unique<EventActionFromApp>(APPREQ_TECHNOLOGY_START, "3", TECH_BCL_ANDROID_WIRED, "")));
    std::vector<OutgoingEvent> done;
    ASSERT_TRUE(zorv::test::waitFor([&] {
        const auto more = sent(QLM_COMM_MSG_REQUEST_DONE_TO_APP);
        done.insert(done.end(), more.begin(), more.end());
        return !done.empty();
    })) << "the connect is answered without the client wait";
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].deviceId, "3");
    EXPECT_EQ(done[0].technology, TECH_BCL_ANDROID_WIRED);
    EXPECT_EQ(done[0].result, VOSKRES_FAIL);
    bool carriedByReconnector = false;
    for (const OutgoingEvent& action : mHarness.reconnectActions()) {
        carriedByReconnector |= action.deviceId == "3" && action.request == RECACT_START_ONE_FROM_APP;
    }
    EXPECT_TRUE(carriedByReconnector) << "the connect went the reconnect manager's way";
    EXPECT_FALSE(mHarness.knownSessionState("3", TECH_BCL_ANDROID_WIRED) & SESSION_STATE_CONNECTING);

    const auto next = connectWiredCarPlay();
    const auto toUsb = handlertest::ofMessage(next, QLM_COMM_MSG_ACTION_TO_VORSK);
    ASSERT_EQ(toUsb.size(), 1u) << "the next request is served";
    EXPECT_EQ(toUsb[0].request, USBREQ_CARPLAY_WIRED);
    EXPECT_EQ(toUsb[0].deviceId, "1");
}

// A connect of the user's that takes the place of a session that is asked to end first: the
// connect waits behind that end.
struct QueuedConnect {
    const char* name;
    std::vector<DeviceSpec> phones;
    std::string deviceId;  // the phone the user connects
    TECHNOLOGY_e technology;
    std::string deviceIdToReplace;
    std::string ending;    // the phone whose session is asked to end
    TECHNOLOGY_e endingTechnology;
    int endMessage;        // where that end is asked: the core or Bluetooth
    int endTimer;          // the time-out it waits under
    TECHNOLOGY_e next;     // a Bluetooth technology the next request connects on another phone
};

void PrintTo(const QueuedConnect& c, std::ostream* os)
{
    *os << c.name;
}

class AppQueuedConnectScenarioTest : public AppRoadScenarioTest,
                                     public ::testing::WithParamInterface<QueuedConnect> {};

// Its cases need a process of their own, as the road's do.
ZORV_ISOLATED_CASES("Cases/AppQueuedConnectScenarioTest.*");

// The end is never reported: the end's time-out answers the user's connect, the request
// the user waits for, once, and the next request is served.
TEST_P(AppQueuedConnectScenarioTest, IsAnsweredAtTheTimeOutOfAnEndNeverReported)
{
    const QueuedConnect& c = GetParam();
    for (const DeviceSpec& spec : c.phones) {
        mHarness.addKnownDevice(makeDevice(spec));
    }
    mHarness.drain();
    mHarness.outgoing().take();
    ASSERT_TRUE(mHarness.post(
        std::make_unique<EventActionFromApp>(APPREQ_TECHNOLOGY_START, c.deviceId, c.technology, c.deviceIdToReplace)));
    const auto asked = sent(c.endMessage);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].request, VOSK_REQ_SESSION_DISCONNECT);
    EXPECT_EQ(asked[0].technology, c.endingTechnology);
    const auto end = mHarness.armedTimer(c.endTimer);
    ASSERT_NE(end, 0u) << "the end waits under its time-out";

    ASSERT_TRUE(mHarness.fireTimer(end));
    // A step that follows the end (the port's reset) waits under a time-out of its own: the USB
    // service resets the port, and the phone stays off the bus until that wait runs out.
    std::vector<OutgoingEvent> done;
    for (int step = 0; step < 4 && done.empty(); ++step) {
        for (const OutgoingEvent& e : mHarness.outgoing().take()) {
            if (e.message == QLM_COMM_MSG_REQUEST_DONE_TO_APP) {
                done.push_back(e);
            }
        }
        const auto wait = mHarness.armedTimer(QLM_COMM_MSG_TIMEOUT_USB);
        if (!done.empty() || wait == 0u) {
            break;
        }
        ASSERT_TRUE(mHarness.fireTimer(wait));
    }
    ASSERT_EQ(done.size(), 1u) << "the user's connect is answered";
    EXPECT_EQ(done[0].deviceId, c.deviceId);
    EXPECT_EQ(done[0].technology, c.technology);
    EXPECT_EQ(done[0].result, VOSKRES_TIMEOUT);
    EXPECT_FALSE(mHarness.knownSessionState(c.ending, c.endingTechnology) & SESSION_STATE_DISCONNECTING)
        << "no mark of the end is left behind";

    mHarness.addKnownDevice(makeDevice(phone("9", {{c.next, kSupported}})));
    ASSERT_TRUE(mHarness.post(std::make_unique<EventActionFromApp>(APPREQ_TECHNOLOGY_START, "9", c.next, "")));
    const auto toBluetooth = sent(QLM_COMM_MSG_ACTION_TO_BT);
    ASSERT_FALSE(toBluetooth.empty()) << "the next request is served";
    EXPECT_EQ(toBluetooth.back().request, VOSK_REQ_SESSION_CONNECT);
    EXPECT_EQ(toBluetooth.back().technology, c.next);
}

const QueuedConnect kQueuedConnects[] = {
    {"AnotherPhonesCarPlayWithBothTelephonySlotsTaken",
        {phone("2", {{TECH_HFP, kSupported}}),
         phone("3", {{TECH_HFP, kConnected}, {TECH_CARPLAY_WIRED, kConnected}, {TECH_IAP2_WIRED, kConnected}})},
        "2", TECH_HFP, "3", "3", TECH_CARPLAY_WIRED, QLM_COMM_MSG_ACTION_TO_CORE, QLM_COMM_MSG_TIMEOUT_SESSION,
        TECH_A2DP_AVRCP},
    {"ItsOwnCarPlayThatHandsFreeReplaces",
        {phone("4", {{TECH_HFP, kSupported}, {TECH_CARPLAY_WIRED, kConnected}, {TECH_IAP2_WIRED, kConnected}})},
        "4", TECH_HFP, "", "4", TECH_CARPLAY_WIRED, QLM_COMM_MSG_ACTION_TO_CORE, QLM_COMM_MSG_TIMEOUT_SESSION,
        TECH_A2DP_AVRCP},
    {"AnotherPhonesAudioStream",
        {phone("5", {{TECH_A2DP_AVRCP, kSupported}}), phone("6", {{TECH_A2DP_AVRCP, kConnected}})},
        "5", TECH_A2DP_AVRCP, "", "6", TECH_A2DP_AVRCP, QLM_COMM_MSG_ACTION_TO_BT, QLM_COMM_MSG_TIMEOUT_BT, TECH_HFP},
};

INSTANTIATE_TEST_SUITE_P(Cases, AppQueuedConnectScenarioTest, ::testing::ValuesIn(kQueuedConnects),
    [](const ::testing::TestParamInfo<QueuedConnect>& info) { return std::string(info.param.name); });

} // namespace
