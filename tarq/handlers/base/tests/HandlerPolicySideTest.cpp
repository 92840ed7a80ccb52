// What the handler base posts to "PolicyMgr" itself (reconnect requests, the boot
// reconnection after the permission wait) and its slot-limit questions, with a recording
// event handler in place of the policy thread.
#include "testsupport/LogMatchers.h"
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/handlers/permission/QlmPermission.h"
#include "tarq/harness/ScenarioHarness.h"
#include "tarq/runtime/event/EventReconnect.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/timer/RequestTimers.h"
#include "testsupport/IsolatedCases.h"

namespace {

using tarq::harness::DeviceSpec;
using tarq::harness::makeDevice;

struct PostedAction {
    int message;
    QlmReconnectInfo info;
};

// Stands in for "PolicyMgr": the posted events stay queued and are read from the queue.
class PolicySideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RequestTimers::getInstance().eraseAll();
        mPolicy = new QlmEventHandler([](QlmEvent*) { return EVT_DONE_OK; });
        QlmUtilEvent().setEnvForEventTransfer(THREAD_POLICY_MANAGER, mPolicy);
        mCommunicator = new QlmEventHandler([](QlmEvent*) { return EVT_DONE_OK; });
        QlmUtilEvent().setEnvForEventTransfer(THREAD_COMMUNICATOR, mCommunicator);
    }
    void TearDown() override
    {
        RequestTimers::getInstance().eraseAll();
        QlmUtilEvent().clearEnvForEventTransfer(THREAD_POLICY_MANAGER);
        QlmUtilEvent().clearEnvForEventTransfer(THREAD_COMMUNICATOR);
    }

    // The messages posted to the communicator thread, in order.
    std::vector<QlmEvent*> sentToCommunicator()
    {
        const std::deque<QlmEvent*> queued = mCommunicator->mEventQueue.get();
        return std::vector<QlmEvent*>(queued.begin(), queued.end());
    }

    std::vector<PostedAction> postedActions()
    {
        std::vector<PostedAction> actions;
        for (QlmEvent* event : mPolicy->mEventQueue.get()) {
            if (auto* action = dynamic_cast<EventActionToReconnector*>(event)) {
                PostedAction posted{event->getMessage(), QlmReconnectInfo()};
                action->getReconnectInfo(posted.info);
                actions.push_back(posted);
            }
        }
        return actions;
    }

    // The queue holds the events without owning them.
    void dropPostedEvents()
    {
        for (QlmEvent* event : mPolicy->mEventQueue.get()) {
            delete event;
        }
        mPolicy->mEventQueue.clear();
    }

    void addKnown(const DeviceSpec& spec)
    {
        QlmKnownDeviceList::getInstance()->add(makeDevice(spec));
    }

    QlmEventHandler* mPolicy = nullptr;
    QlmEventHandler* mCommunicator = nullptr;
    QlmHandler mHandler;
};

// Its cases need a process of their own: the known-device list, the permission map and the request timers are singletons of the process, made on first use and never
// reset, and each case must meet them as a new process has them.
ZORV_ISOLATED_CASES("PolicySideTest.*");

TEST_F(PolicySideTest, ReconnectRequestMessageAndTypeByAction)
{
    struct Case {
        RECONNECT_ACTION_e action;
        int message;
        RECONNECT_TYPE_e type;
    };
    const Case cases[] = {
        {RECACT_START, REC_MSG_ACTION_TO_RECONNECTOR, RECTYPE_ALL},
        {RECACT_START_LAST_CONNECTED, REC_MSG_ACTION_TO_RECONNECTOR, RECTYPE_ALL},
        {RECACT_START_BT_LINKLOSS, REC_MSG_ACTION_TO_RECONNECTOR, RECTYPE_REPEAT},
        {RECACT_START_WL_CONN_FAILED, REC_MSG_ACTION_TO_RECONNECTOR, RECTYPE_REPEAT},
        {RECACT_START_ONE_ON_CCC, REC_MSG_ACTION_TO_RECONNECTOR_ONCE, RECTYPE_ONCE_CCC},
        {RECACT_START_ONE_FROM_APP, REC_MSG_ACTION_TO_RECONNECTOR_ONCE, RECTYPE_ONCE},
        {RECACT_STOP, REC_MSG_ACTION_TO_RECONNECTOR_ONCE, RECTYPE_ONCE},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(mHandler.sendEventReconnectOneToReconnectManager(
            "3", TECH_CARPLAY_WIRED, c.action, ReconnectOneOptions().FromBtTurnOn().AllowingCarplayOnMaxSlot()));
    }
    const auto posted = postedActions();
    ASSERT_EQ(posted.size(), std::size(cases));
    for (size_t i = 0; i < posted.size(); ++i) {
        SCOPED_TRACE(getReconnectActionName(cases[i].action));
        EXPECT_EQ(posted[i].message, cases[i].message);
        EXPECT_EQ(posted[i].info.mType, cases[i].type);
        EXPECT_EQ(posted[i].info.mAction, cases[i].action);
        EXPECT_EQ(posted[i].info.mDeviceId, "3");
        EXPECT_EQ(posted[i].info.mPresetTechnology, TECH_CARPLAY_WIRED);
        EXPECT_TRUE(posted[i].info.mFromBtTurnOn);
        EXPECT_TRUE(posted[i].info.mAllowCarplayOnMaxSlot);
    }
}

// Whichever of the permission information and the wait's time-out comes first starts the
// boot reconnection; the other finds the wait over. A wait that ends by its time-out (no
// projection service running) is no warning.
TEST_F(PolicySideTest, PermissionWaitStartsOneBootReconnection)
{
    for (bool informationFirst : {true, false}) {
        SCOPED_TRACE(informationFirst ? "information first" : "time-out first");
        dropPostedEvents();
        plumex::LogCapture log;
        mHandler.onPermissionInfo(true);
        const auto armed = RequestTimers::getInstance().armed();
        ASSERT_EQ(armed.size(), 1u);
        EXPECT_EQ(armed[0].ms, 5000);
        EXPECT_TRUE(QlmPermission::getInstance()->getWaitingProcess());
        if (informationFirst) {
            mHandler.onPermissionInfo(false);
            EXPECT_FALSE(mHandler.postHandleForTimeout(QLM_COMM_MSG_TIMEOUT_PERMISSION, armed[0].key));
        } else {
            EXPECT_TRUE(mHandler.postHandleForTimeout(QLM_COMM_MSG_TIMEOUT_PERMISSION, armed[0].key));
            mHandler.onPermissionInfo(false);
        }
        for (const plumex::LogLine& line : log.lines()) {
            EXPECT_LT(line.level, plumex::kTraceWarning) << line.text;
        }
        RequestTimers::getInstance().eraseAll();
        const auto posted = postedActions();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].message, REC_MSG_ACTION_TO_RECONNECTOR);
        EXPECT_EQ(posted[0].info.mAction, RECACT_START_BOOT_ON);
        EXPECT_EQ(posted[0].info.mType, RECTYPE_ALL);
        EXPECT_FALSE(QlmPermission::getInstance()->getWaitingProcess());
    }
}

// Bluetooth answers each emergency-call request and the step runs again; a phone that keeps
// its link does not make the step repeat without end.
TEST_F(PolicySideTest, EmergencyCallStepIsRepeatedABoundedNumberOfTimes)
{
    addKnown(DeviceSpec{"1", "AA:01", "", 0, {{TECH_HFP, SESSION_STATE_CONNECTED}}});
    for (int i = 0; i < QlmHandler::kEmergencyCallResendLimit; ++i) {
        EXPECT_TRUE(mHandler.handleBTInEmeregencyCall());
    }
    EXPECT_TRUE(mHandler.handleBTInEmeregencyCall());
    const auto sent = sentToCommunicator();
    ASSERT_EQ(sent.size(), static_cast<size_t>(QlmHandler::kEmergencyCallResendLimit) + 1);
    for (int i = 0; i < QlmHandler::kEmergencyCallResendLimit; ++i) {
        EXPECT_EQ(sent[i]->getMessage(), QLM_COMM_MSG_ACTION_TO_BT);
    }
    int item = -1;
    int result = -1;
    sent.back()->getCheckFuncOpModeDone(item, result);
    EXPECT_EQ(item, FUNC_EMEGENCY_CALL);
    EXPECT_EQ(result, VOSKRES_FAIL);
}

TEST_F(PolicySideTest, TimeoutDispatchByMessage)
{
    plumex::LogCapture log;
    EXPECT_FALSE(mHandler.postHandleForTimeout(QLM_COMM_MSG_TIMEOUT_ABNORMAL_DISCONNECT, 0));
    EXPECT_THAT(log, zorv::test::Logged("Unexpected message!"));

    EXPECT_FALSE(mHandler.postHandleForTimeout(QlmHandler::kDisableBtGuardMessage, 0));
    EXPECT_THAT(log, zorv::test::Logged("mCbOnDisableBtGuardExpiry is nullptr!"));
    int guardExpiries = 0;
    QlmHandler::setCallbackOnDisableBtGuardExpiry([&] { return ++guardExpiries == 1; });
    EXPECT_TRUE(mHandler.postHandleForTimeout(QlmHandler::kDisableBtGuardMessage, 0));
    QlmHandler::setCallbackOnDisableBtGuardExpiry(nullptr);
    EXPECT_EQ(guardExpiries, 1);

    QlmUtil util;
    util.setCountryCodeChangingState(true);
    EXPECT_FALSE(mHandler.postHandleForTimeout(QLM_COMM_MSG_TIMEOUT_CCC, 99)) << "not the country-code wait's timer";
    EXPECT_TRUE(util.getCountryCodeChangingState());
}

TEST_F(PolicySideTest, SlotLimits)
{
    struct Case {
        const char* name;
        std::vector<DeviceSpec> devices;
        bool hfpFull;
        bool a2dpFull;
        bool telephonyMore;
    };
    const uint8_t connected = SESSION_STATE_CONNECTED;
    const uint8_t connecting = SESSION_STATE_CONNECTING;
    const Case cases[] = {
        {"one phone", {{"1", "", "", 0, {{TECH_HFP, connected}}}}, false, false, false},
        {"CarPlay connecting and another hands-free",
         {{"1", "", "", 0, {{TECH_CARPLAY_WIRED, connecting}}}, {"2", "", "", 0, {{TECH_HFP, connected}}}},
         true, false, false},
        {"A2DP only connecting", {{"1", "", "", 0, {{TECH_A2DP_AVRCP, connecting}}}}, false, true, false},
        {"two hands-free and CarPlay",
         {{"1", "", "", 0, {{TECH_HFP, connected}}},
          {"2", "", "", 0, {{TECH_HFP, connected}}},
          {"3", "", "", 0, {{TECH_CARPLAY_WIRELESS, connected}}}},
         true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QlmKnownDeviceList::getInstance()->clear();
        for (const DeviceSpec& spec : c.devices) {
            addKnown(spec);
        }
        EXPECT_EQ(mHandler.checkBTMax(TECH_HFP), c.hfpFull);
        EXPECT_EQ(mHandler.checkBTMax(TECH_A2DP_AVRCP), c.a2dpFull);
        EXPECT_FALSE(mHandler.checkBTMax(TECH_SPP));
        EXPECT_EQ(mHandler.checkTelephonySlotMaxMore(), c.telephonyMore);
    }
}

} // namespace
