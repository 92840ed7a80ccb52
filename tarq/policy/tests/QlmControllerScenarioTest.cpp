// Control modes through the policy thread's queue: events in, events out, technology states
// and device lists afterwards.
#include "testsupport/LogMatchers.h"
#include "tarq/policy/tests/PolicyScenario.h"

#include <gtest/gtest.h>

#include "common/ControlMode.h"
#include "platform/plumex/LogCapture.h"
#include "tarq/policy/QlmController.h"
#include "tarq/runtime/event/Events.h"
#include "tarq/runtime/timer/RequestTimers.h"
#include "tarq/util/QlmUtil.h"
#include "testsupport/IsolatedCases.h"

namespace {

using tarq::test::RecordingThread;

// The session-state aliases serve both as whole values and as bit masks: a test may compare a
// state for equality or pick single marks out of it with &.
constexpr uint8_t kConnected = SESSION_STATE_CONNECTED;
constexpr uint8_t kLastConnected = SESSION_STATE_LAST_CONNECTED;
constexpr uint8_t kDeactivated = SESSION_STATE_DEACTIVATED;

constexpr uint32_t kEmergencyCallStart = 0x14A01;
constexpr uint32_t kEmergencyCallEnd = 0x22500;
constexpr uint32_t kFactoryReset = 0xA03;
// A mode is a set of flags, so one event can ask for several things. This one also drops the
// last-connected mark, so a device that starts with kLastConnected ends with kDeactivated as the
// only one of the two set.
constexpr uint32_t kDiagDisable = DISABLE_TECHNOLOGY | CLEAR_LAST_CONNECTED;
constexpr uint32_t kDiagEnable = ENABLE_TECHNOLOGY;

// Each case posts control modes or calls the controller directly, lets mPolicy run the events,
// then reads the controller, the device lists and what mCommunicator recorded. mCommunicator is
// declared before mPolicy, so it exists before the policy manager is built and is destroyed after
// it. Keep that order, or messages posted during construction or teardown would find no recorder.
class QlmControllerScenarioTest : public ::testing::Test {
protected:
    // The device lists are the process's: a case meets them empty, whatever ran before it in
    // the process, as the daemon has them when it starts.
    void SetUp() override
    {
        QlmKnownDeviceList::getInstance()->mDevices.clear();
        QlmDiscoverdDeviceList::getInstance()->mDevices.clear();
        mCommunicator.confirmListNotices();
    }

    void controlMode(uint32_t _mode, uint32_t _technology, VOSK_FUNC_ITEM_e _item, const std::string& _deviceId = "")
    {
        // Nothing happens until pump() or a direct worker() call takes the event. The event's
        // constructor wants the device id before the item, the reverse of this helper's
        // parameters.
        mPolicy.post(new EventControlMode(_mode, _technology, _deviceId, _item));
    }

    // The items and results of the operation-mode reports sent to the applications.
    std::vector<std::pair<int, int>> funcOpModeDone() const
    {
        // The recorder accumulates, so this answers every report since the last
        // mCommunicator.clear(). A case that compares the whole vector in a second phase must
        // clear first. An item or result the event does not fill in would show as -1.
        std::vector<std::pair<int, int>> all;
        for (QlmEvent* event : mCommunicator.events(QLM_COMM_MSG_CHECK_FUNC_OPMODE_DONE)) {
            int item = -1;
            int result = -1;
            event->getCheckFuncOpModeDone(item, result);
            all.emplace_back(item, result);
        }
        return all;
    }

    // Whether the messages ran in this order (the reconnect thread may post others between).
    static bool ranInOrder(const std::vector<std::pair<int, EVT_DONE_TYPE_e>>& _ran, const std::vector<int>& _messages)
    {
        // A subsequence match: next advances only when the awaited message turns up. For the
        // messages {A, B}, a run of A, X, B reaches the end and passes, while B, A stops after A
        // and fails. Verdicts are ignored, so an event answered "retry" counts as having run.
        auto next = _messages.begin();
        for (const auto& entry : _ran) {
            if (next != _messages.end() && entry.first == *next) {
                ++next;
            }
        }
        return next == _messages.end();
    }

    QlmController& controller() { return *QlmController::getInstance(); }

    RecordingThread mCommunicator{THREAD_COMMUNICATOR};
    tarq::test::PolicyScenario mPolicy;
};

// Its cases need a process of their own: the controller's control modes and the request timers
// are singletons of the process, made on first use and never reset, and each case must meet them
// as a new process has them.
ZORV_ISOLATED_CASES("QlmControllerScenarioTest.*");

// One control mode fans out into several follow-up events, which pump() runs in the same call, so
// all effects can be checked right after it. TECH_SPP stays connectable throughout:
// kControlTechAll does not cover it.
TEST_F(QlmControllerScenarioTest, EmergencyCallBlocksEveryTechnologyUntilItEnds)
{
    controlMode(kEmergencyCallStart, kControlTechAll, FUNC_EMEGENCY_CALL);
    const auto started = mPolicy.pump();

    // Reordering off, reconnection suspended, the post-control report; then each handled.
    EXPECT_TRUE(ranInOrder(started, {CTRL_MSG_CONTROL_MODE, MISC_MSG_SET_REORDER_MODE, REC_MSG_RECONNECT_SUSPEND,
                                     CTRL_MSG_POST_CONTROL_MODE}));
    // The control mode completes within one pump, since the lists are empty and there is no
    // session whose end it would wait for.
    EXPECT_FALSE(controller().IsControlOnGoing());
    for (TECHNOLOGY_e technology : {TECH_CARPLAY_WIRED, TECH_ANDROIDAUTO_WIRELESS, TECH_BT, TECH_HFP}) {
        EXPECT_FALSE(controller().IsPossibleToConnectWithTechnology(technology)) << technology;
    }
    EXPECT_TRUE(controller().IsPossibleToConnectWithTechnology(TECH_SPP));
    EXPECT_FALSE(QlmUtil().getReorderMode());
    EXPECT_EQ(funcOpModeDone(), (std::vector<std::pair<int, int>>{{FUNC_EMEGENCY_CALL, VOSKRES_SUCCESS}}));

    // Drops the start's report. Without this the comparison at the end would see two equal entries
    // instead of one.
    mCommunicator.clear();
    controlMode(kEmergencyCallEnd, kControlTechAll, FUNC_EMEGENCY_CALL);
    const auto ended = mPolicy.pump();

    EXPECT_TRUE(ranInOrder(ended, {CTRL_MSG_CONTROL_MODE, MISC_MSG_SET_REORDER_MODE, REC_MSG_ACTION_TO_RECONNECTOR,
                                   CTRL_MSG_POST_CONTROL_MODE}));
    for (TECHNOLOGY_e technology : {TECH_CARPLAY_WIRED, TECH_ANDROIDAUTO_WIRELESS, TECH_BT, TECH_HFP}) {
        EXPECT_TRUE(controller().IsPossibleToConnectWithTechnology(technology)) << technology;
    }
    EXPECT_TRUE(QlmUtil().getReorderMode());
    EXPECT_EQ(funcOpModeDone(), (std::vector<std::pair<int, int>>{{FUNC_EMEGENCY_CALL, VOSKRES_SUCCESS}}));
}

// Disables are counted per technology. Traced through the case, the count for wired CarPlay goes
// 1, then 2 and back to 1 (still blocked), 0 (free), 0 again for the surplus enable, 1 (blocked),
// 0 (free). The deactivated mark in the known list has no count: the latest enable or disable
// decides it.
TEST_F(QlmControllerScenarioTest, DiagnosticDisablesNestAndFollowTheDeviceLists)
{
    tarq::test::addKnown(tarq::test::makeDevice(
        "1", {{TECH_CARPLAY_WIRED, kLastConnected}, {TECH_ANDROIDAUTO_WIRED, kLastConnected}}));
    // A lambda instead of a stored value, because the state has to be read afresh after each pump.
    const auto carplay = [] { return tarq::test::knownState("1", TECH_CARPLAY_WIRED); };

    controlMode(kDiagDisable, VOSK_CM_TECH_CARPLAY_WIRED, FUNC_DIAG);
    mPolicy.pump();
    EXPECT_FALSE(controller().IsPossibleToConnectWithTechnology(TECH_CARPLAY_WIRED));
    EXPECT_TRUE(controller().IsPossibleToConnectWithTechnology(TECH_ANDROIDAUTO_WIRED));
    // The mask looks at two marks: deactivated must be set and last-connected gone. Other bits are
    // left unchecked here, whereas the next line compares the whole state to show that the other
    // technology was not touched.
    EXPECT_EQ(carplay() & (kLastConnected | kDeactivated), kDeactivated);
    EXPECT_EQ(tarq::test::knownState("1", TECH_ANDROIDAUTO_WIRED), kLastConnected);

    // Two disables, one enable: the technology stays blocked by the count, while the lists'
    // deactivated mark follows the enable.
    controlMode(kDiagDisable, VOSK_CM_TECH_CARPLAY_WIRED, FUNC_DIAG);
    controlMode(kDiagEnable, VOSK_CM_TECH_CARPLAY_WIRED, FUNC_DIAG);
    mPolicy.pump();
    EXPECT_FALSE(controller().IsPossibleToConnectWithTechnology(TECH_CARPLAY_WIRED));
    EXPECT_EQ(carplay() & kDeactivated, 0);

    controlMode(kDiagEnable, VOSK_CM_TECH_CARPLAY_WIRED, FUNC_DIAG);
    mPolicy.pump();
    EXPECT_TRUE(controller().IsPossibleToConnectWithTechnology(TECH_CARPLAY_WIRED));
    EXPECT_EQ(carplay() & kDeactivated, 0);

    // An enable with no disable left changes nothing: the next disable blocks again, and one
    // enable frees the technology (the count never went below zero).
    controlMode(kDiagEnable, VOSK_CM_TECH_CARPLAY_WIRED, FUNC_DIAG);
    controlMode(kDiagDisable, VOSK_CM_TECH_CARPLAY_WIRED, FUNC_DIAG);
    mPolicy.pump();
    EXPECT_FALSE(controller().IsPossibleToConnectWithTechnology(TECH_CARPLAY_WIRED));
    EXPECT_EQ(carplay() & kDeactivated, kDeactivated);
    controlMode(kDiagEnable, VOSK_CM_TECH_CARPLAY_WIRED, FUNC_DIAG);
    mPolicy.pump();
    EXPECT_TRUE(controller().IsPossibleToConnectWithTechnology(TECH_CARPLAY_WIRED));
    EXPECT_EQ(carplay() & kDeactivated, 0);
    // Nothing is cleared during this case, so this covers all its control modes: unlike the
    // emergency call item, FUNC_DIAG sends no operation-mode report.
    EXPECT_EQ(funcOpModeDone().size(), 0u);
}

// Events are taken and run by hand, because pump() would run straight past the state between them,
// which is what this case looks at.
TEST_F(QlmControllerScenarioTest, AControlModeArrivingWhileAnotherRunsIsRetried)
{
    tarq::test::addKnown(tarq::test::makeDevice("1", {{TECH_CARPLAY_WIRED, kConnected}}));
    plumex::LogCapture capture;

    // The projection disconnect is asked for and the control mode waits for it.
    controlMode(DISCONNECT_PROJECTION, kControlTechAll, FUNC_ITEM_MAX);
    QlmEventHandler* handler = QlmPolicyManager::getEventHandler();
    auto first = tarq::test::takeQueuedEvent(handler);
    // The verdict is OK although the work is unfinished. The wait is state kept in the controller;
    // the event is neither retried nor holding up the thread.
    EXPECT_EQ(mPolicy.manager().worker(first.get()), EVT_DONE_OK);
    EXPECT_TRUE(controller().IsControlOnGoing());
    auto disconnect = tarq::test::takeQueuedEvent(handler);
    ASSERT_NE(disconnect, nullptr);
    EXPECT_EQ(disconnect->getMessage(), CTRL_MSG_ACTION_FROM_CONTROLLER);

    // The test owns this event and does not queue it, so the same object can be given to the
    // worker twice, as happens with an event that is retried.
    auto second = std::make_unique<EventControlMode>(ENABLE_RECONNECT, kControlTechAll, "", FUNC_ITEM_MAX);
    EXPECT_EQ(mPolicy.manager().worker(second.get()), EVT_DONE_RETRY);
    EXPECT_THAT(capture, zorv::test::Logged("control is ongoing. try later"));

    // The session's end resumes the waiting control mode; then the retried one is taken.
    controller().processControlMode();
    // The known list still says kConnected, as the test leaves the state alone. It is the call to
    // processControlMode() that moves the control mode on, and the same session is not asked for
    // again.
    EXPECT_FALSE(controller().IsControlOnGoing());
    EXPECT_EQ(mPolicy.manager().worker(second.get()), EVT_DONE_OK);
    EXPECT_TRUE(QlmUtil().getReconnectEnableSignal());
}

TEST_F(QlmControllerScenarioTest, AControlModeThatWaitsTooLongIsResumed)
{
    tarq::test::addKnown(tarq::test::makeDevice("1", {{TECH_CARPLAY_WIRED, kConnected}}));
    auto now = QlmController::Clock::now();
    // The clock reads now by reference, so advancing the variable moves the controller's time
    // without any sleeping.
    QlmController::setClock([&now] { return now; });
    controlMode(DISCONNECT_PROJECTION, kControlTechAll, FUNC_ITEM_MAX);
    QlmEventHandler* handler = QlmPolicyManager::getEventHandler();
    auto first = tarq::test::takeQueuedEvent(handler);
    mPolicy.manager().worker(first.get());
    ASSERT_TRUE(controller().IsControlOnGoing());

    auto next = std::make_unique<EventControlMode>(ENABLE_RECONNECT, kControlTechAll, "", FUNC_ITEM_MAX);
    // One second short of the limit the new mode is still put off. Two more seconds bring the wait
    // to the limit plus one, and it is over. The exact limit itself is not pinned down.
    now += QlmController::kControlWaitTimeout - std::chrono::seconds(1);
    EXPECT_EQ(mPolicy.manager().worker(next.get()), EVT_DONE_RETRY);
    now += std::chrono::seconds(2);
    // The arriving mode triggers the check. It ends the overdue wait and is then handled in the
    // same call, so the verdict is OK and not one more retry.
    EXPECT_EQ(mPolicy.manager().worker(next.get()), EVT_DONE_OK);
    EXPECT_FALSE(controller().IsControlOnGoing());
    QlmController::setClock(nullptr);
}

// The wait has a timer of its own: it ends the wait after 60 s also when no further control
// mode comes to check it. An expiry of an ended wait changes nothing.
TEST_F(QlmControllerScenarioTest, AControlModeThatWaitsIsResumedByItsOwnTimer)
{
    // The timers are shared by the process. Starting from none makes sure that the search below
    // finds the timer this case armed.
    RequestTimers::getInstance().eraseAll();
    tarq::test::addKnown(tarq::test::makeDevice("1", {{TECH_CARPLAY_WIRED, kConnected}}));
    controlMode(DISCONNECT_PROJECTION, kControlTechAll, FUNC_ITEM_MAX);
    QlmEventHandler* handler = QlmPolicyManager::getEventHandler();
    auto first = tarq::test::takeQueuedEvent(handler);
    mPolicy.manager().worker(first.get());
    ASSERT_TRUE(controller().IsControlOnGoing());
    // The disconnect the control mode asked for is never answered.
    auto disconnect = tarq::test::takeQueuedEvent(handler);
    // The event is held here, out of the queue, so the pump() below cannot run it and the timer's
    // expiry has to end the wait.
    ASSERT_NE(disconnect, nullptr);
    // Value-initialised, so a key of 0 means that no matching timer was found; the assertion after
    // the loop relies on that.
    RequestTimers::Armed wait{};
    for (const RequestTimers::Armed& armed : RequestTimers::getInstance().armed()) {
        if (armed.message == QlmController::kControlWaitMessage) {
            wait = armed;
        }
    }
    ASSERT_NE(wait.key, 0u);
    EXPECT_EQ(wait.ms, 60000);

    ASSERT_TRUE(RequestTimers::getInstance().fire(wait.key));
    mPolicy.pump();
    EXPECT_FALSE(controller().IsControlOnGoing());
    // The key names one particular wait. Once that wait is over the same key is refused, so a late
    // expiry cannot resume a control mode that it was not armed for.
    EXPECT_FALSE(controller().resumeOnWaitExpiry(wait.key));
}

// Projection sessions are taken down one at a time, each needing a resume, and Bluetooth links
// follow together at the end. The disconnect events are taken off the queue without being run, so
// processControlMode() plays the part of each session's end.
TEST_F(QlmControllerScenarioTest, EveryProjectionSessionAndBluetoothLinkIsTakenDown)
{
    tarq::test::addKnown(tarq::test::makeDevice("", {{TECH_ANDROIDAUTO_WIRED, kConnected}}));
    tarq::test::addKnown(tarq::test::makeDevice("1", {{TECH_CARPLAY_WIRED, kConnected}, {TECH_HFP, kConnected}},
                                                "AA:BB:CC:DD:EE:01"));
    tarq::test::addKnown(tarq::test::makeDevice("2", {{TECH_ANDROIDAUTO_WIRED, kConnected}, {TECH_HFP, kConnected}},
                                                "AA:BB:CC:DD:EE:02"));
    QlmEventHandler* handler = QlmPolicyManager::getEventHandler();
    // Takes one event off the queue and answers its device and technology. An empty queue or any
    // other message gives an empty id with -1, which is how the case recognises that no further
    // disconnect follows. An event of another kind is consumed as well.
    const auto nextDisconnect = [handler]() -> std::pair<std::string, int> {
        auto event = tarq::test::takeQueuedEvent(handler);
        if (event == nullptr || event->getMessage() != CTRL_MSG_ACTION_FROM_CONTROLLER) {
            return {"", -1};
        }
        int action = 0;
        std::string deviceId;
        int technology = 0;
        event->getActionFromController(action, deviceId, technology);
        EXPECT_EQ(action, static_cast<int>(VOSK_ACT_DISCONNECT));
        return {deviceId, technology};
    };

    // Goes to the controller directly, so the first disconnect is already queued when this
    // returns, with no control-mode event ahead of it.
    controller().addControl(DISCONNECT_PROJECTION | DISCONNECT_BT, kControlTechAll, "");
    EXPECT_EQ(nextDisconnect(), std::make_pair(std::string("1"), static_cast<int>(TECH_CARPLAY_WIRED)));
    // The mode includes DISCONNECT_BT, but no Bluetooth request may go out while a projection
    // session is still being waited for.
    EXPECT_TRUE(mCommunicator.events(QLM_COMM_MSG_ACTION_TO_BT).empty());
    // Each session's end resumes the control mode, which goes on with the next session.
    controller().processControlMode();
    EXPECT_EQ(nextDisconnect(), std::make_pair(std::string("2"), static_cast<int>(TECH_ANDROIDAUTO_WIRED)));
    controller().processControlMode();
    EXPECT_EQ(nextDisconnect(), std::make_pair(std::string(), -1));
    // Nobody has answered the Bluetooth requests, yet the control mode is over: it does not wait
    // for links, in contrast to the factory reset, which does wait for Bluetooth's answer.
    EXPECT_FALSE(controller().IsControlOnGoing());

    std::vector<std::string> addresses;
    for (QlmEvent* event : mCommunicator.events(QLM_COMM_MSG_ACTION_TO_BT)) {
        std::string address;
        int technology = 0;
        int request = 0;
        bool reconnect = true;
        event->getActionToBT(address, technology, request, reconnect);
        EXPECT_EQ(request, static_cast<int>(VOSK_REQ_SESSION_DISCONNECT));
        addresses.push_back(address);
    }
    EXPECT_EQ(addresses, (std::vector<std::string>{"AA:BB:CC:DD:EE:01", "AA:BB:CC:DD:EE:02"}));
}

// The reset has two halves: the first asks Bluetooth and waits, the second runs on its answer.
// With two known devices and one discovered, success leaves 0 and 0, while failure leaves 2 and 1.
// Both outcomes end the control mode and are reported.
TEST_F(QlmControllerScenarioTest, FactoryResetClearsTheListsOnlyAfterBluetoothSucceeded)
{
    struct Case {
        const char* name;
        bool bluetoothSucceeded;
        std::size_t knownAfter;
    };
    const Case cases[] = {{"success", true, 0}, {"failure", false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QlmKnownDeviceList::getInstance()->mDevices.clear();
        tarq::test::addKnown(tarq::test::makeDevice("1"));
        tarq::test::addKnown(tarq::test::makeDevice("2"));
        tarq::test::addDiscovered(tarq::test::makeDevice("3"));
        // Each round counts requests and reports from zero; otherwise the second round would find
        // those of the first as well.
        mCommunicator.clear();

        controlMode(kFactoryReset, kControlTechAll, FUNC_FACTORY_RESET);
        mPolicy.pump();

        // Bluetooth is asked for its factory reset; the lists wait for its answer.
        ASSERT_TRUE(controller().IsControlOnGoing());
        ASSERT_EQ(mCommunicator.events(QLM_COMM_MSG_ACTION_TO_BT).size(), 1u);
        std::string address;
        int technology = 0;
        int request = 0;
        bool reconnect = true;
        mCommunicator.events(QLM_COMM_MSG_ACTION_TO_BT)[0]->getActionToBT(address, technology, request, reconnect);
        EXPECT_EQ(request, static_cast<int>(VOSK_REQ_FACTORY_RESET));
        EXPECT_EQ(QlmKnownDeviceList::getInstance()->mDevices.size(), 2u);

        // Bluetooth's answer, through the Bluetooth handler.
        const VOSK_RESULT_e answer = c.bluetoothSucceeded ? VOSKRES_SUCCESS : VOSKRES_FAIL;
        // The answer names the request it belongs to as well as the result, and travels through
        // the queue like any other event.
        mPolicy.post(new EventInformFromBT(BTINFO_ACTION_COMPLETE, {}, VOSK_REQ_FACTORY_RESET, answer, "", TECH_MAX));
        mPolicy.pump();

        EXPECT_FALSE(controller().IsControlOnGoing());
        EXPECT_EQ(QlmKnownDeviceList::getInstance()->mDevices.size(), c.knownAfter);
        // Compares emptiness with the outcome: on success the list must be empty, on failure
        // device "3" must still be in it.
        EXPECT_EQ(QlmDiscoverdDeviceList::getInstance()->mDevices.empty(), c.bluetoothSucceeded);
        // Bluetooth's result is passed on unchanged, so a failed reset reaches the applications as
        // VOSKRES_FAIL.
        EXPECT_EQ(funcOpModeDone(), (std::vector<std::pair<int, int>>{{FUNC_FACTORY_RESET, answer}}));
        EXPECT_TRUE(QlmUtil().getReconnectEnableSignal()) << "reconnection is allowed again";
    }
}

// The mode contains no projection disconnect, so no session end would come to resume it, and
// waiting would only hold up later control modes. The whole known list goes, including a device
// connected by wired CarPlay, although the mode names VOSK_CM_TECH_BT.
TEST_F(QlmControllerScenarioTest, ClearingTheListsDoesNotWaitForASessionItCannotTakeDown)
{
    tarq::test::addKnown(tarq::test::makeDevice("1", {{TECH_CARPLAY_WIRED, kConnected}}));
    plumex::LogCapture capture;

    controller().addControl(CLEAR_DEVICE_LIST, VOSK_CM_TECH_BT, "");

    EXPECT_FALSE(controller().IsControlOnGoing());
    EXPECT_TRUE(QlmKnownDeviceList::getInstance()->mDevices.empty());
    EXPECT_THAT(capture, zorv::test::Logged("Projection is still connected. Clear the lists anyway."));
}

// Items are queued apart from the modes that brought them, and a mode that runs through takes one
// from the front. Here the queue holds FUNC_DOOR, then 4. The first valid mode reports the door;
// the second takes 4, which is logged as unknown and not reported.
TEST_F(QlmControllerScenarioTest, APostControlItemOfADroppedControlModeIsPostedByTheNextOne)
{
    plumex::LogCapture capture;

    // Dropped: enable and disable together. Its door item stays queued.
    controlMode(ENABLE_TECHNOLOGY | DISABLE_TECHNOLOGY, kControlTechAll, FUNC_DOOR);
    // Dropped: technology out of range; its item 4 has no name.
    controlMode(ENABLE_RECONNECT, 0x0FFFF, static_cast<VOSK_FUNC_ITEM_e>(4));
    mPolicy.pump();
    EXPECT_THAT(capture, zorv::test::Logged("Enable and disable (Technology) are checked. Invalid case !!!"));
    EXPECT_THAT(capture, zorv::test::Logged("Technology is not in range of VOSK_CM_TECH_e. Invalid case !!!"));
    EXPECT_TRUE(funcOpModeDone().empty());

    controlMode(ENABLE_RECONNECT, kControlTechAll, FUNC_ITEM_MAX);
    mPolicy.pump();
    // The report belongs to the dropped mode's item. The mode that triggers it carries
    // FUNC_ITEM_MAX, which yields no report of its own.
    EXPECT_EQ(funcOpModeDone(), (std::vector<std::pair<int, int>>{{FUNC_DOOR, VOSKRES_SUCCESS}}));

    controlMode(ENABLE_RECONNECT, kControlTechAll, FUNC_ITEM_MAX);
    mPolicy.pump();
    // Still the one door report, since the recorder was not cleared in between.
    EXPECT_EQ(funcOpModeDone().size(), 1u);
    EXPECT_THAT(capture, zorv::test::Logged("Unknown _item"));
}

} // namespace

namespace {

TEST_F(QlmControllerScenarioTest, ClearingLastConnectedMarksFollowsTheControlledTechnologies)
{
    struct Case {
        const char* name;
        uint32_t technology;
        std::vector<TECHNOLOGY_e> cleared;
        std::vector<TECHNOLOGY_e> kept;
    };
    // The kept lists mark the edge of each group: "every technology" leaves out TECH_SPP, and the
    // wired CarLife group takes in both the Android and the iOS variant but not the wireless one.
    const std::vector<Case> cases = {
        {"every technology", kControlTechAll, {TECH_CARPLAY_WIRED, TECH_HFP, TECH_A2DP_AVRCP, TECH_BT}, {TECH_SPP}},
        {"wired CarLife", VOSK_CM_TECH_BCL_WIRED, {TECH_BCL_ANDROID_WIRED, TECH_BCL_IOS_WIRED},
         {TECH_BCL_ANDROID_WIRELESS, TECH_HFP, TECH_CARPLAY_WIRED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QlmKnownDeviceList::getInstance()->mDevices.clear();
        DEVICE device = tarq::test::makeDevice("1");
        // Every technology starts with the mark, so a kept one shows that it was spared and not
        // merely that it had nothing to clear.
        for (uint8_t& state : device.mSessionState) {
            state = kLastConnected;
        }
        tarq::test::addKnown(device);

        controller().addControl(CLEAR_LAST_CONNECTED, c.technology, "");

        for (TECHNOLOGY_e technology : c.cleared) {
            EXPECT_EQ(tarq::test::knownState("1", technology), 0) << technology;
        }
        for (TECHNOLOGY_e technology : c.kept) {
            EXPECT_EQ(tarq::test::knownState("1", technology), kLastConnected) << technology;
        }
        // Runs what addControl() queued, so that nothing from this round is left for the next. The
        // marks were checked before this, which shows that they are cleared at once and not by a
        // later event.
        mPolicy.pump();
    }
}

} // namespace
