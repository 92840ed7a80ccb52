// The road of one request through the handler base: an application connects wired CarPlay.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/plumex/LogCapture.h"
#include "tarq/handlers/base/tests/HandlerScenarioSupport.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "testsupport/IsolatedCases.h"

namespace {

using handlertest::HandlerScenario;
using tarq::harness::DeviceSpec;
using tarq::harness::makeDevice;
using tarq::harness::OutgoingEvent;

using handlertest::kSupported;

// Its cases need a process of their own: the scenario harness runs the daemon's decision core
// (policy manager, procedure, controller, handlers, reconnect manager) on this process's data
// directory, and the device lists, the procedure and QlmUtil's items it leaves stay for the
// process; each case meets them as a first start does.
ZORV_ISOLATED_CASES("HandlerRoadScenarioTest.*");

TEST(HandlerRoadScenarioTest, WiredCarPlayConnectFromModeChangeToResult)
{
    HandlerScenario scenario;
    scenario.mHarness.setClientsReady(PREPAREDITEM_CARPLAY, PREPAREDITEM_APP_CARPLAY);
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"4", "AA:04", "SER4", 1, {{TECH_CARPLAY_WIRED, kSupported}}}));
    scenario.mHarness.outgoing().take();

    // The application's connect reaches the handler base: the USB mode change goes out under
    // its 25 s timer and the connecting marks are stored and noticed.
    bool reconnector = false;
    ASSERT_TRUE(scenario.inEvent(
        [&](QlmHandler& h) { return h.connectCoreTechnology("4", TECH_CARPLAY_WIRED, reconnector); }));
    ASSERT_TRUE(scenario.mHarness.drain());
    EXPECT_FALSE(reconnector);
    auto sent = scenario.mHarness.outgoing().take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].message, QLM_COMM_MSG_ACTION_TO_VORSK);
    EXPECT_EQ(sent[0].request, USBREQ_CARPLAY_WIRED);
    EXPECT_EQ(sent[0].deviceId, "4");
    EXPECT_EQ(sent[1].message, QLM_COMM_MSG_NOTICE_TO_APP);
    EXPECT_EQ(sent[1].notice, UPDATED_KNOWN_LIST);
    auto armed = scenario.mHarness.armedTimers();
    ASSERT_EQ(armed.size(), 1u);
    EXPECT_EQ(armed[0].message, QLM_COMM_MSG_TIMEOUT_USB);
    EXPECT_EQ(armed[0].ms, 25000);
    EXPECT_TRUE(scenario.mHarness.knownSessionState("4", TECH_CARPLAY_WIRED) & SESSION_STATE_CONNECTING);
    EXPECT_TRUE(scenario.mHarness.knownSessionState("4", TECH_IAP2_WIRED) & SESSION_STATE_CONNECTING);

    // The USB device service answers: its wait ends and the core's session connect goes out
    // under the 20 s session timer.
    ASSERT_TRUE(scenario.inEvent([&](QlmHandler& h) {
        USB_INFO_s usb;
        return h.stopUSBTimer("4", USBREQ_CARPLAY_WIRED) &&
               h.sendEventActionToCore(TECH_CARPLAY_WIRED, VOSK_REQ_SESSION_CONNECT, "4", usb, CONNCOND_NONE,
                                       VOSK_DISCONN_REASON_NONE);
    }));
    ASSERT_TRUE(scenario.mHarness.drain());
    sent = scenario.mHarness.outgoing().take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message, QLM_COMM_MSG_ACTION_TO_CORE);
    EXPECT_EQ(sent[0].request, VOSK_REQ_SESSION_CONNECT);
    EXPECT_EQ(sent[0].macAddress, "AA:04");
    armed = scenario.mHarness.armedTimers();
    ASSERT_EQ(armed.size(), 1u);
    EXPECT_EQ(armed[0].message, QLM_COMM_MSG_TIMEOUT_SESSION);
    EXPECT_EQ(armed[0].ms, 20000);

    // The core's result: the session wait ends and the request completes once.
    ASSERT_TRUE(scenario.inEvent([&](QlmHandler& h) {
        return h.stopSessionTimer("4", TECH_CARPLAY_WIRED) &&
               h.sendEventRequestDone(VOSKRES_SUCCESS, "4", TECH_CARPLAY_WIRED);
    }));
    EXPECT_TRUE(scenario.mHarness.armedTimers().empty());
    const auto completions = scenario.completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].result, VOSKRES_SUCCESS);
    EXPECT_FALSE(scenario.inEvent(
        [&](QlmHandler&) { return QlmHandlerList().checkConnectRequestedList("4", TECH_CARPLAY_WIRED); }))
        << "a finished projection connect clears its connect-requested mark";
}

TEST(HandlerRoadScenarioTest, ClientsNotReadyHandTheConnectToTheReconnectManager)
{
    HandlerScenario scenario;
    scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{"4", "AA:04", "SER4", 1, {{TECH_CARPLAY_WIRED, kSupported}}}));
    bool reconnector = false;
    plumex::LogCapture log;
    ASSERT_TRUE(scenario.inEvent(
        [&](QlmHandler& h) { return h.connectCoreTechnology("4", TECH_CARPLAY_WIRED, reconnector); }));
    EXPECT_TRUE(reconnector);
    EXPECT_THAT(log, zorv::test::Logged("checkPreConditionOnClients_l() failed! Set _needToUseReconnector as true!"));
    EXPECT_TRUE(scenario.mHarness.armedTimers().empty()) << "no path was started";
}

// The list's writer never waits for the clients' confirmation of the notice before: a client
// that left, died or is slow would hold every write behind it. The notices' handshake is the
// communicator's, which holds a list notice while the clients have not answered the one before.
TEST(HandlerRoadScenarioTest, SecondListChangeIsWrittenAndPostedWithoutWaitingForTheConfirmationOfTheFirst)
{
    HandlerScenario scenario;
    scenario.mHarness.drain();
    scenario.mHarness.outgoing().setConfirmListNotices(false);
    scenario.mHarness.outgoing().take();
    QlmHandler& handler = scenario.mHandler;
    plumex::LogCapture log;
    std::atomic<int> updates{0};
    std::thread policy([&] {
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        for (int update = 0; update < 2; ++update) {
            if (handler.updateListAndNoticeToApp(DLIST_KNOWN, false)) {
                ++updates;
            }
        }
    });
    policy.join();
    EXPECT_EQ(updates.load(), 2);
    ASSERT_TRUE(
        zorv::test::eventuallyMatches([&] { return scenario.mHarness.outgoing().events().size(); }, ::testing::Eq(2)));
    EXPECT_THAT(log, ::testing::Not(zorv::test::Logged("call.. mUtil.wait() for ListUpdateDone")));
    EXPECT_EQ(QlmUtil().getLogicStatus_l(), LSTATUS_READY) << "no gate is left closed";
    scenario.mHarness.outgoing().confirmListNotice();
    scenario.mHarness.outgoing().confirmListNotice();
}

TEST(HandlerRoadScenarioTest, MediaListIsNoListToStore)
{
    HandlerScenario scenario;
    plumex::LogCapture log;
    EXPECT_FALSE(scenario.inEvent([&](QlmHandler& h) { return h.updateListAndNoticeToApp(DLIST_MEDIA, true); }));
    EXPECT_THAT(log, zorv::test::Logged("Unexpected _listType"));
    EXPECT_EQ(QlmUtil().getLogicStatus_l(), LSTATUS_READY)
        << "the gate is open again";
}

} // namespace

namespace {

// The reconnect requests a handler posts reach "PolicyMgr" as 700 (full reconnection) or 701
// (one device), and the harness sees them as that thread handled them.
TEST(HandlerRoadScenarioTest, ReconnectRequestsArePostedToThePolicyThread)
{
    HandlerScenario scenario;
    struct Case {
        RECONNECT_ACTION_e action;
        int message;
    };
    const Case cases[] = {{RECACT_START_ONE_FROM_APP, REC_MSG_ACTION_TO_RECONNECTOR_ONCE},
                          {RECACT_START_LAST_CONNECTED, REC_MSG_ACTION_TO_RECONNECTOR}};
    for (const Case& c : cases) {
        EXPECT_TRUE(scenario.inEvent([&](QlmHandler& h) {
            return h.sendEventReconnectOneToReconnectManager("3", TECH_CARPLAY_WIRED, c.action);
        }));
    }
    scenario.mHarness.drain();
    std::vector<std::pair<int, int>> posted;
    for (const OutgoingEvent& action : scenario.mHarness.reconnectActions()) {
        if (action.deviceId == "3") {
            EXPECT_EQ(action.technology, static_cast<int>(TECH_CARPLAY_WIRED));
            posted.emplace_back(action.message, action.request);
        }
    }
    EXPECT_EQ(posted, (std::vector<std::pair<int, int>>{{cases[0].message, cases[0].action},
                                                        {cases[1].message, cases[1].action}}));
}

} // namespace
