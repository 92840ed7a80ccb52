// The reconnect handler's decisions on "PolicyMgr", without threads: the reconnect side's
// signals and record are plain values behind QlmUtil's slots, and the queues of the threads
// are handlers that nobody runs, so every posted event can be inspected.
#include "testsupport/LogMatchers.h"
#include "common/Device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "common/DeviceText.h"
#include "platform/plumex/LogCapture.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/reconnect/QlmHandlerReconnect.h"
#include "tarq/runtime/event/EventApp.h"
#include "tarq/runtime/event/EventReconnect.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/util/QlmUtil.h"

namespace {

// What the reconnect manager publishes, as plain values.
struct ReconnectSide {
    // The state a case starts from: reconnection is allowed, none is started and there is no
    // record. GoogleTest builds a new fixture for each case, so changes made here do not reach the
    // next one.
    bool enabled = true;
    bool started = false;
    bool hasRecord = false;
    QlmReconnectInfo record;
};

class HandlerReconnect : public ::testing::Test {
protected:
    HandlerReconnect()
    {
        QlmUtil util;
        util.setGetReconnectEnableSignalCallback([this] { return mSide.enabled; });
        util.setSetReconnectEnableSignalCallback([this](bool _on) { mSide.enabled = _on; });
        util.setGetReconnectStartSignalCallback([this] { return mSide.started; });
        util.setSetReconnectStartSignalCallback([this](bool _on) { mSide.started = _on; });
        // Hands out a copy of the record. Without a record it returns false and leaves _out as it
        // was, which is how a case plays a reconnect side that has no running object.
        util.setGetReconnectObjectFunc([this](QlmReconnectInfo& _out) {
            if (mSide.hasRecord) {
                _out = mSide.record;
            }
            return mSide.hasRecord;
        });
        util.setSetReconnectInfoFunc([this](RECONNECT_INFO_e _type, unsigned _value) {
            // Of the values the handler writes to the record, only the forced finish is kept, with
            // any value other than 0 as true. The cases can therefore check this one change
            // through mSide.record.
            if (_type == RECINFO_FORCED_FINISH) {
                mSide.record.mForcedFinish = _value != 0;
            }
        });
        QlmUtilEvent utilEvent;
        utilEvent.setEnvForEventTransfer(THREAD_COMMUNICATOR, mCommunicator);
        utilEvent.setEnvForEventTransfer(THREAD_POLICY_MANAGER, mPolicy);
        utilEvent.setEnvForEventTransfer(THREAD_RECONNECT_MANAGER, mReconnect);
        mHandler = std::make_unique<QlmHandlerReconnect>(mPolicy);
    }
    ~HandlerReconnect() override
    {
        // The operation mode is shared by every handler of the process, the user interface's
        // suspension and the known list are the process's: each case leaves them as a new
        // process has them, so that the next case, in any order, starts from there.
        mHandler->setOpMode(OPMODE_NORMAL);
        // The handler goes only after the mode has been put back, because setOpMode() is called
        // through it.
        mHandler.reset();
        QlmUtil().setSuspendFromHMI(false);
        {
            std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
            QlmKnownDeviceList::getInstance()->mDevices.clear();
        }
        QlmUtilEvent utilEvent;
        for (TARQ_THREAD_t thread : {THREAD_COMMUNICATOR, THREAD_POLICY_MANAGER, THREAD_RECONNECT_MANAGER}) {
            utilEvent.clearEnvForEventTransfer(thread);
        }
    }

    static QlmEventHandler* idleHandler()
    {
        return new QlmEventHandler([](QlmEvent*) { return EVT_DONE_OK; });
    }
    // Copies the records of the reconnect actions out of a queue, in queue order, and skips events
    // of other types. The queue keeps its events, so a case may look at the same queue several
    // times.
    static std::vector<QlmReconnectInfo> actionsIn(QlmEventQueue& _queue)
    {
        std::vector<QlmReconnectInfo> records;
        for (QlmEvent* event : _queue.get()) {
            if (auto* action = dynamic_cast<EventActionToReconnector*>(event)) {
                QlmReconnectInfo info;
                action->getReconnectInfo(info);
                records.push_back(info);
            }
        }
        return records;
    }
    // Counts every suspend event in the policy queue since the case began. Nobody takes events
    // out, so a case that acts more than once has to compare the counts before and after.
    size_t suspendsPosted() const
    {
        size_t count = 0;
        for (QlmEvent* event : mPolicy->mEventQueue.get()) {
            count += dynamic_cast<EventReconnectSuspend*>(event) != nullptr ? 1 : 0;
        }
        return count;
    }
    // The results of the suspend request sent to the user interface, in order.
    std::vector<int> suspendAnswers() const
    {
        std::vector<int> answers;
        for (QlmEvent* event : mCommunicator->mEventQueue.get()) {
            if (auto* done = dynamic_cast<EventAppRequestDoneToApp*>(event)) {
                int request = 0;
                int result = 0;
                std::string deviceId;
                int technology = 0;
                std::string hint;
                done->getAppRequestDone(request, result, deviceId, technology, hint);
                // Answers to other requests may lie in the same queue. With them left out, an
                // empty result means that the user interface has not had its suspend answered yet.
                if (request == QlmHandlerReconnect::kSuspendRequest) {
                    answers.push_back(result);
                }
            }
        }
        return answers;
    }
    // Puts the operation mode, the start signal and the record into the state of a running
    // reconnection, without going through handleActionToReconnector(). The three must agree, as
    // the handler reads the mode from itself and the other two through the callbacks.
    void runningReconnection(RECONNECT_TYPE_e _type, const std::string& _deviceId = "",
                             TECHNOLOGY_e _technology = TECH_MAX)
    {
        mHandler->setOpMode(OPMODE_RECONNECT);
        mSide.started = true;
        mSide.hasRecord = true;
        // Every type but RECTYPE_ALL gets the Bluetooth link-loss action, RECTYPE_ONCE too. A case
        // that needs another running action has to overwrite mAction afterwards, as the wireless
        // retry case does.
        mSide.record = QlmReconnectInfo(_type == RECTYPE_ALL ? RECACT_START : RECACT_START_BT_LINKLOSS);
        mSide.record.mType = _type;
        mSide.record.mDeviceId = _deviceId;
        mSide.record.mTechnology = _technology;
    }
    static QlmReconnectInfo record(RECONNECT_ACTION_e _action, RECONNECT_TYPE_e _type, const std::string& _id = "",
                                   TECHNOLOGY_e _technology = TECH_MAX)
    {
        QlmReconnectInfo info(_action);
        info.mType = _type;
        info.mDeviceId = _id;
        info.mTechnology = _technology;
        return info;
    }

    // The callbacks set in the constructor read and write this object directly, so a case changes
    // what the handler sees by assigning to a field.
    ReconnectSide mSide;
    // Member initialisers run before the constructor's body, so the three handlers exist by the
    // time the body registers them as event targets.
    QlmEventHandler* mCommunicator = idleHandler();
    QlmEventHandler* mPolicy = idleHandler();
    QlmEventHandler* mReconnect = idleHandler();
    std::unique_ptr<QlmHandlerReconnect> mHandler;
};

TEST_F(HandlerReconnect, SingleDeviceActionInNormalModeIsForwardedAndStartsTheReconnectMode)
{
    QlmReconnectInfo info = record(RECACT_START_ONE, RECTYPE_ONCE, "5", TECH_HFP);
    EXPECT_EQ(mHandler->handleActionToReconnector(info), EVT_DONE_OK);
    EXPECT_EQ(mReconnect->mEventQueue.front()->getMessage(), REC_MSG_ACTION_TO_RECONNECTOR_ONCE);
    // The signal started as false and no reconnect thread runs here, so it was the handler that
    // set it while forwarding the action.
    EXPECT_TRUE(mSide.started);
    EXPECT_EQ(mHandler->getOpMode(), OPMODE_RECONNECT);

    // A second single-device action waits until the reconnect mode is over.
    QlmReconnectInfo second = record(RECACT_START_ONE, RECTYPE_ONCE, "6", TECH_HFP);
    EXPECT_EQ(mHandler->handleActionToReconnector(second), EVT_DONE_RETRY);
    // Still 1: the second action was only told to retry and was not forwarded as well.
    EXPECT_EQ(mReconnect->mEventQueue.size(), 1u);
}

TEST_F(HandlerReconnect, ANewFullReconnectionReplacesTheRunningOne)
{
    runningReconnection(RECTYPE_ALL);
    QlmReconnectInfo info = record(RECACT_START, RECTYPE_ALL);
    EXPECT_EQ(mHandler->handleActionToReconnector(info), EVT_DONE_SUSPEND);
    // Replacing takes two steps: the running record is forced to finish, and one suspend event is
    // posted to the policy queue. The new action itself is answered with EVT_DONE_SUSPEND and
    // waits.
    EXPECT_TRUE(mSide.record.mForcedFinish);
    EXPECT_EQ(suspendsPosted(), 1u);
}

TEST_F(HandlerReconnect, ALinkLossChangesTheOrderWithARunningFullReconnection)
{
    runningReconnection(RECTYPE_ALL);
    QlmReconnectInfo info = record(RECACT_START_BT_LINKLOSS, RECTYPE_REPEAT);
    EXPECT_EQ(mHandler->handleActionToReconnector(info), EVT_DONE_SUSPEND);
    // This is what separates a link loss from a new full reconnection. The running pass is
    // suspended but not forced to finish, and a pass that ends suspended without being forced is
    // parked for later instead of being given up.
    EXPECT_FALSE(mSide.record.mForcedFinish);
    EXPECT_EQ(suspendsPosted(), 1u);
}

TEST_F(HandlerReconnect, AnotherLinkLossWaitsSilentlyBehindARunningLinkLoss)
{
    runningReconnection(RECTYPE_REPEAT, "1", TECH_BT);
    QlmReconnectInfo info = record(RECACT_START_BT_LINKLOSS, RECTYPE_REPEAT, "2", TECH_BT);
    EXPECT_EQ(mHandler->handleActionToReconnector(info), EVT_DONE_SUSPEND);
    // The answer is the same as for a link loss during a full reconnection, so only the missing
    // suspend event shows that the running link loss is left alone.
    EXPECT_EQ(suspendsPosted(), 0u);
}

// A wireless retry runs for phone 3 over wireless Android Auto; a new wireless action comes.
TEST_F(HandlerReconnect, ANewWirelessRetryWhileOneRuns)
{
    struct Case {
        const char* name;
        RECONNECT_ACTION_e action;
        const char* deviceId;
        TECHNOLOGY_e technology;
        bool suspended;
        // Expected: the answer, whether the running retry is suspended and forced to finish.
        EVT_DONE_TYPE_e answer;
        bool replaces;
    };
    // Each later row differs from the first in exactly one field: the suspended flag, the device,
    // the technology or the action. A row that fails therefore names the condition that was lost.
    const Case cases[] = {
        // A failed connect of the same session replaces the retry that runs for it.
        {"FailedConnectOfTheSameSession", RECACT_START_WL_CONN_FAILED, "3", TECH_ANDROIDAUTO_WIRELESS, false,
         EVT_DONE_SUSPEND, true},
        // Anything else waits, parked, until the running retry ends.
        {"FailedConnectAlreadySuspended", RECACT_START_WL_CONN_FAILED, "3", TECH_ANDROIDAUTO_WIRELESS, true,
         EVT_DONE_SUSPEND, false},
        {"FailedConnectOfAnotherPhone", RECACT_START_WL_CONN_FAILED, "4", TECH_ANDROIDAUTO_WIRELESS, false,
         EVT_DONE_SUSPEND, false},
        {"FailedConnectOfAnotherTechnology", RECACT_START_WL_CONN_FAILED, "3", TECH_CARPLAY_WIRELESS, false,
         EVT_DONE_SUSPEND, false},
        {"AbnormalDisconnectOfTheSameSession", RECACT_START_WL_DISCON, "3", TECH_ANDROIDAUTO_WIRELESS, false,
         EVT_DONE_SUSPEND, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runningReconnection(RECTYPE_REPEAT, "3", TECH_ANDROIDAUTO_WIRELESS);
        // runningReconnection() has just filled in the Bluetooth link-loss action for
        // RECTYPE_REPEAT, but the retry that runs here is a wireless one.
        mSide.record.mAction = RECACT_START_WL_DISCON;
        // The replacement in the first row sets this flag through the callback, and each row has
        // to start from false for its own check to mean anything.
        mSide.record.mForcedFinish = false;
        // The rows share one policy queue, which keeps the first row's suspend event. The first
        // row counts 1 - 0 = 1, the second 1 - 1 = 0; the bare total would stay at 1 and fail the
        // rows that expect none.
        const size_t suspendsBefore = suspendsPosted();
        plumex::LogCapture capture;
        QlmReconnectInfo info = record(c.action, RECTYPE_REPEAT, c.deviceId, c.technology);
        info.mSuspended = c.suspended;
        // All rows expect the same answer, so it cannot tell a replacement from a wait. The forced
        // finish, the number of suspend events and the log line below do that.
        EXPECT_EQ(mHandler->handleActionToReconnector(info), c.answer);
        EXPECT_EQ(mSide.record.mForcedFinish, c.replaces);
        EXPECT_EQ(suspendsPosted() - suspendsBefore, c.replaces ? 1u : 0u);
        EXPECT_EQ(capture.contains("Replace! This is retry reconnect and not suspended and the same retry reconnect "
                                   "is running already."),
                  c.replaces);
        // Nothing starts while the retry runs.
        EXPECT_TRUE(mReconnect->mEventQueue.empty());
    }
}

TEST_F(HandlerReconnect, AFullReconnectionWithoutARunningObjectIsDropped)
{
    plumex::LogCapture capture;
    runningReconnection(RECTYPE_ALL);
    // The mode and the start signal still say that a reconnection runs; only its record is gone.
    // The handler then has nothing it could suspend or replace.
    mSide.hasRecord = false;
    QlmReconnectInfo info = record(RECACT_START, RECTYPE_ALL);
    EXPECT_EQ(mHandler->handleActionToReconnector(info), EVT_DONE_OK);
    // EVT_DONE_OK is also the answer to an action that was forwarded. The log line and the empty
    // reconnect queue together prove that this one was dropped.
    EXPECT_THAT(capture, zorv::test::Logged("[HD_R][checkAndRearrangeOnReconnectMode_l] Return EVT_DONE_OK"));
    EXPECT_TRUE(mReconnect->mEventQueue.empty());
}

TEST_F(HandlerReconnect, AnEquivalentPendingActionMakesTheNewOneRedundant)
{
    runningReconnection(RECTYPE_REPEAT, "1", TECH_BT);
    const QlmReconnectInfo pending = record(RECACT_START_WL_DISCON, RECTYPE_REPEAT, "3", TECH_ANDROIDAUTO_WIRELESS);
    // The pending action lies in the retry queue, not in the main one, so the search for an
    // equivalent has to cover that queue too.
    mPolicy->mRetryEventQueue.push_back(new EventActionToReconnector(pending));
    QlmReconnectInfo same = record(RECACT_START_WL_DISCON, RECTYPE_REPEAT, "3", TECH_ANDROIDAUTO_WIRELESS);
    // EVT_DONE_OK finishes the new action without parking it, since the pending one will do the
    // same work.
    EXPECT_EQ(mHandler->handleActionToReconnector(same), EVT_DONE_OK);
    // Its own copy never counts as a pending one.
    QlmReconnectInfo copy = pending;
    // Action, type, device and technology are equal in both records; the difference is that this
    // one was copied from the pending record and the other was built anew. An action that returns
    // from a queue must be handed in as a copy of its record, otherwise it would count as
    // redundant to itself and be lost.
    EXPECT_EQ(mHandler->handleActionToReconnector(copy), EVT_DONE_SUSPEND);
}

TEST_F(HandlerReconnect, APassWithoutStopOrSuspensionRunsAgain)
{
    runningReconnection(RECTYPE_ALL);
    QlmReconnectInfo info = record(RECACT_START, RECTYPE_ALL);
    info.mItCount = 1;
    // Neither mMeetStopCondition nor mSuspended is set in the record, so the end of this pass
    // leads straight to the next one.
    mHandler->handleReconnectDone(info);
    // This has to be an ASSERT, because the next line reads element 0, which an empty vector does
    // not have.
    ASSERT_EQ(actionsIn(mReconnect->mEventQueue).size(), 1u);
    // The count goes in as 1 and comes out as 1: the handler passes it on and does not advance it.
    EXPECT_EQ(actionsIn(mReconnect->mEventQueue)[0].mItCount, 1u);
    EXPECT_EQ(mHandler->getOpMode(), OPMODE_RECONNECT);
    EXPECT_TRUE(mSide.started);
}

TEST_F(HandlerReconnect, AFailedNextPassEndsTheReconnectMode)
{
    runningReconnection(RECTYPE_ALL);
    // With its event environment cleared, the reconnect manager can no longer be reached, so
    // sending the next pass fails.
    QlmUtilEvent().clearEnvForEventTransfer(THREAD_RECONNECT_MANAGER);
    mReconnect = nullptr;
    plumex::LogCapture capture;
    mHandler->handleReconnectDone(record(RECACT_START, RECTYPE_ALL));
    // No further pass will come whose end could leave the mode. If the handler stayed in
    // OPMODE_RECONNECT, later single-device actions would be told to retry again and again.
    EXPECT_EQ(mHandler->getOpMode(), OPMODE_NORMAL);
    EXPECT_FALSE(mSide.started);
    EXPECT_THAT(capture, zorv::test::Logged("sendEventToReconnectManager_l() failed! Finish reconnect!"));
}

TEST_F(HandlerReconnect, AFailedSingleDeviceEndClearsTheConnectingBit)
{
    {
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        DEVICE device{};
        setAttributeText(device, ATTR_UNIQUE_ID, "9");
        // The state is a set of bits. The device is known to support the technology and is marked
        // as connecting, as it would be during the attempt that now fails.
        device.mSessionState[TECH_ANDROIDAUTO_WIRED] = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTING;
        QlmKnownDeviceList::getInstance()->mDevices.assign(1, device);
    }
    runningReconnection(RECTYPE_ONCE, "9", TECH_ANDROIDAUTO_WIRED);
    QlmReconnectInfo info = record(RECACT_START_ONE, RECTYPE_ONCE, "9", TECH_ANDROIDAUTO_WIRED);
    // The stop condition marks this as the last pass, so the handler ends the reconnect mode
    // instead of sending the record out again.
    info.mMeetStopCondition = true;
    mHandler->handleReconnectDone(info);
    EXPECT_EQ(mHandler->getOpMode(), OPMODE_NORMAL);
    EXPECT_FALSE(mSide.started);
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    EXPECT_FALSE(QlmKnownDeviceList::getInstance()->isTechInDevIDStatusOn("9", TECH_ANDROIDAUTO_WIRED,
                                                                         SESSION_STATE_CONNECTING));
}

// A failed pass over a phone as a whole names no technology: it leaves every mark as it is and
// asks the list for no change of a technology out of range.
TEST_F(HandlerReconnect, AFailedPassOverAWholePhoneLeavesItsMarks)
{
    const uint8_t connecting = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTING;
    {
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        DEVICE device{};
        setAttributeText(device, ATTR_UNIQUE_ID, "9");
        // The mark sits on a technology that the pass does not name, so a handler that cleared
        // marks across the whole phone would be noticed.
        device.mSessionState[TECH_HFP] = connecting;
        QlmKnownDeviceList::getInstance()->mDevices.assign(1, device);
    }
    runningReconnection(RECTYPE_ONCE, "9", TECH_MAX);
    QlmReconnectInfo info = record(RECACT_START_ONE, RECTYPE_ONCE, "9", TECH_MAX);
    info.mMeetStopCondition = true;
    plumex::LogCapture capture;
    mHandler->handleReconnectDone(info);
    EXPECT_EQ(mHandler->getOpMode(), OPMODE_NORMAL);
    EXPECT_THAT(capture, testing::Not(zorv::test::Logged("_technology is over TECH_MAX")));
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    // Compares the whole state, so a lost supported bit would fail the case as well as a lost
    // connecting bit.
    EXPECT_EQ(QlmKnownDeviceList::getInstance()->mDevices.front().mSessionState[TECH_HFP], connecting);
}

TEST_F(HandlerReconnect, UserInterfaceSuspendIsAnsweredAtTheEndOfThePassAndResumeReleasesIt)
{
    runningReconnection(RECTYPE_ALL);
    EXPECT_EQ(mHandler->handleReconnectSuspend(ReconnectSuspension::Suspend().ByHmi()), EVT_DONE_OK);
    // The start signal drops at once, but the answer to the user interface is held back until the
    // running pass reports its end.
    EXPECT_FALSE(mSide.started);
    EXPECT_TRUE(suspendAnswers().empty());

    QlmReconnectInfo ended = record(RECACT_START, RECTYPE_ALL);
    // The pass comes back marked as suspended, which makes the handler park it where an unmarked
    // one would run again.
    ended.mSuspended = true;
    mHandler->handleReconnectDone(ended);
    EXPECT_THAT(suspendAnswers(), ::testing::ElementsAre(VOSKRES_SUCCESS));
    EXPECT_EQ(mHandler->getOpMode(), OPMODE_NORMAL);
    ASSERT_EQ(actionsIn(mPolicy->mSuspendedEventQueue).size(), 1u);
    EXPECT_TRUE(mHandler->checkSuspendedReconnectItem());

    EXPECT_EQ(mHandler->handleReconnectSuspend(ReconnectSuspension::Resume().ByHmi()), EVT_DONE_OK);
    // The resume is answered under the same request number as the suspend, so the list now holds
    // two results, one for each.
    EXPECT_THAT(suspendAnswers(), ::testing::ElementsAre(VOSKRES_SUCCESS, VOSKRES_SUCCESS));
    EXPECT_TRUE(mPolicy->mSuspendedEventQueue.empty());
    // Resuming moves the parked action to the retry queue and does not send it to the reconnect
    // manager directly.
    EXPECT_EQ(actionsIn(mPolicy->mRetryEventQueue).size(), 1u);
}

TEST_F(HandlerReconnect, AUserInterfaceSuspendIsAnsweredAlsoWhenAnotherResumeClosesIt)
{
    runningReconnection(RECTYPE_ALL);
    mHandler->handleReconnectSuspend(ReconnectSuspension::Suspend().ByHmi());
    // The end of the procedure's requests resumes; the user interface still suspends.
    mHandler->handleReconnectSuspend(ReconnectSuspension::Resume());
    // No end of the pass has been reported here. The plain resume closes the suspension, and the
    // answer still owed to the user interface has to go out with it, or the request would stay
    // open.
    EXPECT_THAT(suspendAnswers(), ::testing::ElementsAre(VOSKRES_SUCCESS));
}

TEST_F(HandlerReconnect, TheGuardAnswersFailureAndALateEndIsReleasedByTheResume)
{
    runningReconnection(RECTYPE_ALL);
    mHandler->handleReconnectSuspend(ReconnectSuspension::Suspend().ByHmi());
    // The case calls the timer's callback itself, so it need not wait for the guard time. The
    // callback is static and has to find the handler without being given one.
    QlmHandlerReconnect::timeOutCallback(QlmHandlerReconnect::kSuspendGuardSignal);
    EXPECT_THAT(suspendAnswers(), ::testing::ElementsAre(VOSKRES_FAIL));

    QlmReconnectInfo ended = record(RECACT_START, RECTYPE_ALL);
    ended.mSuspended = true;
    mHandler->handleReconnectDone(ended);
    // The guard has answered with a failure, but the suspension still stands. The pass that ends
    // late is therefore parked like any other, and the resume below releases it.
    EXPECT_EQ(actionsIn(mPolicy->mSuspendedEventQueue).size(), 1u);
    mHandler->handleReconnectSuspend(ReconnectSuspension::Resume().ByHmi());
    EXPECT_EQ(actionsIn(mPolicy->mRetryEventQueue).size(), 1u);
}

TEST_F(HandlerReconnect, SuspendWhileIdleParksOnlyTheQueuedReconnectActions)
{
    mPolicy->mEventQueue.push_back(new EventActionToReconnector(record(RECACT_START, RECTYPE_ALL)));
    mPolicy->mEventQueue.push_back(new EventReconnectSuspend(ReconnectSuspension::Resume()));
    mPolicy->mRetryEventQueue.push_back(new EventActionToReconnector(record(RECACT_START_BT_LINKLOSS, RECTYPE_REPEAT)));
    EXPECT_EQ(mHandler->handleReconnectSuspend(ReconnectSuspension::Suspend().ByHmi()), EVT_DONE_OK);
    // No pass is running whose end would have to be awaited, so the answer goes out during the
    // call itself.
    EXPECT_THAT(suspendAnswers(), ::testing::ElementsAre(VOSKRES_SUCCESS));
    // One action comes from the main queue and one from the retry queue, which makes 2. The resume
    // event stays behind in the main queue; parking it too would leave nothing to end the
    // suspension.
    EXPECT_EQ(actionsIn(mPolicy->mSuspendedEventQueue).size(), 2u);
    EXPECT_EQ(mPolicy->mEventQueue.size(), 1u);
    EXPECT_TRUE(mPolicy->mRetryEventQueue.empty());

    // While the user interface suspends, the parked full reconnection covers a new one.
    QlmReconnectInfo full = record(RECACT_START, RECTYPE_ALL);
    EXPECT_EQ(mHandler->handleActionToReconnector(full), EVT_DONE_OK);
}

TEST_F(HandlerReconnect, ClearAllForcesTheRunningOneAndEmptiesTheSuspendedQueue)
{
    runningReconnection(RECTYPE_ALL);
    mPolicy->mSuspendedEventQueue.push_back(new EventActionToReconnector(record(RECACT_START_BT_LINKLOSS, RECTYPE_REPEAT)));
    mHandler->handleReconnectSuspend(ReconnectSuspension::Suspend().ClearingAll());
    // ClearingAll() gives the running reconnection up: it is forced to finish, and the actions
    // already parked are thrown away.
    EXPECT_TRUE(mSide.record.mForcedFinish);
    EXPECT_TRUE(mPolicy->mSuspendedEventQueue.empty());

    QlmReconnectInfo ended = record(RECACT_START, RECTYPE_ALL);
    ended.mSuspended = true;
    ended.mForcedFinish = true;
    mHandler->handleReconnectDone(ended);
    // The record carries both flags and the forced finish wins. With mSuspended alone the pass
    // would have been parked here and would come back with the next resume.
    EXPECT_TRUE(mPolicy->mSuspendedEventQueue.empty());
}

// The slots are full only with both telephony slots and the audio link taken.
TEST_F(HandlerReconnect, DeviceSlotsAreFullWithTwoTelephonyLinksAndTheAudioLink)
{
    constexpr uint8_t kConnected = SESSION_STATE_SUPPORTED | SESSION_STATE_CONNECTED;
    const auto phone = [](const char* id, uint8_t hfp, uint8_t a2dp) {
        DEVICE device{};
        setAttributeText(device, ATTR_UNIQUE_ID, id);
        device.mSessionState[TECH_HFP] = hfp;
        device.mSessionState[TECH_A2DP_AVRCP] = a2dp;
        return device;
    };
    // Held for the rest of the case, also during checkMaxDeviceSlotIsFull(), which is called here
    // with the list's lock already taken.
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    QlmKnownDeviceList* known = QlmKnownDeviceList::getInstance();
    // Relies on the empty list that the fixture's destructor leaves behind: without devices no
    // slot is taken.
    EXPECT_FALSE(mHandler->checkMaxDeviceSlotIsFull());
    known->add(phone("1", kConnected, SESSION_STATE_SUPPORTED));
    known->add(phone("2", kConnected, SESSION_STATE_SUPPORTED));
    EXPECT_FALSE(mHandler->checkMaxDeviceSlotIsFull()) << "the audio link is free";
    // Adds the connected bit for audio to the second phone, whose telephony is connected already.
    // Now 2 telephony links and 1 audio link are in use, and the answer turns to true.
    known->updateSessionState("2", TECH_A2DP_AVRCP, SESSION_STATE_CONNECTED, true);
    EXPECT_TRUE(mHandler->checkMaxDeviceSlotIsFull());
}

} // namespace
