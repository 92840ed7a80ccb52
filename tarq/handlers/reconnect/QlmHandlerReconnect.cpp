// The handler of "PolicyMgr" through which all reconnect work passes.
#include "tarq/handlers/reconnect/QlmHandlerReconnect.h"

#include <thread>

#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/reconnect/ReconnectHandlerLog.h"
#include "tarq/handlers/reconnect/ReconnectorWakeUps.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"
#include "tarq/runtime/event/EventApp.h"
#include "tarq/runtime/event/EventReconnect.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

DltContext QlmHandlerReconnect::TARQ_HANDLER_RECONNECT = {};
// Static, yet its target captures one handler: the constructor fills it and the destructor empties
// it, both under mMutexForSuspendState.
std::function<bool(VOSK_RESULT_e)> QlmHandlerReconnect::mCbOnReconnectSuspendTimeout;
unsigned char QlmHandlerReconnect::mSuspendTryCount = 0;
bool QlmHandlerReconnect::mSuspendAnswerOwed = false;
std::mutex QlmHandlerReconnect::mMutexForSuspendState;

namespace {

using vosk::kErr;
using vosk::kWarn;

using reconnect_handler_log::tag;

} // namespace

// The log context is registered before the first log line that uses it; the destructor gives it
// back after its last one.
QlmHandlerReconnect::QlmHandlerReconnect(QlmEventHandler* _eventHandler) : mEventHandler(_eventHandler)
{
    vosk::VoskLogWrapper::instance(true)->registerContext(TARQ_HANDLER_RECONNECT, "HD_R", "QlmHandlerReconnect");
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "constructor");
    setCallbackOnSuspendTimeout_l();
}

QlmHandlerReconnect::~QlmHandlerReconnect()
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "destructor");
    {
        // The callback holds this handler's address, so it is emptied under the lock before the
        // object goes. The block ends the lock before the log context is unregistered.
        std::lock_guard<std::mutex> lock(mMutexForSuspendState);
        mCbOnReconnectSuspendTimeout = nullptr;
    }
    vosk::VoskLogWrapper::instance(true)->unregisterContext(TARQ_HANDLER_RECONNECT);
}

// Installs the callback that passes a suspend time-out on to sendReconnectSuspendDone_l(). There
// is one static slot, so a second handler would replace the first one's callback, and the
// destructor of either would empty it. In the log this method appears as setCallbackOnTimeout_l.
void QlmHandlerReconnect::setCallbackOnSuspendTimeout_l()
{
    TARQ_LOG_AS(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "setCallbackOnTimeout_l");
    std::lock_guard<std::mutex> lock(mMutexForSuspendState);
    mCbOnReconnectSuspendTimeout = [this](VOSK_RESULT_e _result) { return sendReconnectSuspendDone_l(_result); };
}

// ---- Admission ----

int QlmHandlerReconnect::reconnectMessageOf(const QlmReconnectInfo& _info)
{
    // A range test that relies on the order of the enumeration: every action from RECACT_START_ONE
    // to RECACT_START_ONE_BY_SPP, both included, becomes the "once" message. A new action placed
    // between the two would join them.
    return (_info.mAction >= RECACT_START_ONE && _info.mAction <= RECACT_START_ONE_BY_SPP)
               ? REC_MSG_ACTION_TO_RECONNECTOR_ONCE
               : REC_MSG_ACTION_TO_RECONNECTOR;
}

// Hands a record to the thread of the reconnect manager, both for a newly admitted request and for
// the next round of a running one. The queue owns the event once the push succeeds; after a failed
// push it still belongs to this method, which deletes it.
bool QlmHandlerReconnect::sendEventToReconnectManager_l(const QlmReconnectInfo& _info)
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG);
    auto* event = new EventActionToReconnector(_info, reconnectMessageOf(_info));
    if (!mUtilEvent.pushAndNotify(THREAD_RECONNECT_MANAGER, event)) {
        delete event;
        return false;
    }
    return true;
}

// Decides whether a request may start now. Single requests (RECTYPE_ONCE) and all others take
// different checks and meet again at the trigger below. The result tells what becomes of the
// event: EVT_DONE_RETRY means try later, EVT_DONE_SUSPEND means park it, EVT_DONE_NOT_OK means
// refused or not sent. EVT_DONE_OK does not prove a start, since it is also returned for a request
// that is dropped on purpose.
EVT_DONE_TYPE_e QlmHandlerReconnect::handleActionToReconnector(QlmReconnectInfo& _info)
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG);
    mUtil.logReconnectInfo(_info);
    if (_info.mType == RECTYPE_ONCE) {
        // Only a phone noted as plugged in during a reconnection is checked again here; any other
        // single request goes on without the check. When the check fails, the second call with
        // false deals with the phone's entry before the refusal.
        if (mHdlrList.checkUsbAddInReconnList(_info.mDeviceId, true) &&
            !checkReconnectCondition(_info.mDeviceId, _info.mTechnology)) {
            TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG,
                     "checkReconnectCondition false. Return! EVT_DONE_TYPE_e::EVT_DONE_NOT_OK");
            mHdlrList.checkUsbAddInReconnList(_info.mDeviceId, false);
            return EVT_DONE_NOT_OK;
        }
        // A single request does not run beside another reconnection. It is tried again later,
        // except for the SPP action, which may get the running one suspended.
        if (getOpMode() == OPMODE_RECONNECT) {
            if (_info.mAction == RECACT_START_ONE_BY_SPP) {
                return handleReconnectBySppInReconnectMode(_info);
            }
            TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_WARN, kWarn,
                     "_info.mType is REC_TYPE_ONCE, but now in reconnect mode. Try again later!");
            return EVT_DONE_RETRY;
        }
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG,
                 "(_info.mType is REC_TYPE_ONCE). Skip additional condition check.");
    } else {
        // Comes before the suspend and mode checks, so a request for a phone that has no telephony
        // slot is neither parked nor retried.
        if (checkNeedToAbandon_l(_info)) {
            TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_WARN, kWarn, "checkNeedToAbandon_l() is true. Abandon this!");
            return EVT_DONE_OK;
        }
        if (mUtil.getSuspendFromHMI()) {
            TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "getSuspendFromHMI() is true. Check more.");
            // A retry after a failed wireless connection is not worth parking while the HMI holds
            // reconnection back, so it is dropped; other requests may be parked.
            if (_info.mAction == RECACT_START_WL_CONN_FAILED) {
                TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_WARN, kWarn, "reconnection by CONNECT_FAILED. Abandon this!");
                return EVT_DONE_OK;
            }
            return checkAndRearrangeOnSuspended_l(_info);
        }
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "getSuspendFromHMI() is false. Check reconnect mode.");
        // The boot request is let through even in reconnect mode; everything else is weighed
        // against what is already running or queued.
        if (getOpMode() == OPMODE_RECONNECT && _info.mAction != RECACT_START_BOOT_ON) {
            return checkAndRearrangeOnReconnectMode_l(_info);
        }
        // Only RECTYPE_ONCE_CCC and wireless repeats are checked here. A complete reconnection
        // names no single phone to check, and a wired repeat passes as well. For a retry after a
        // failed wireless connection the same-device exclusion is turned off.
        const bool checked = _info.mType == RECTYPE_ONCE_CCC ||
                             (_info.mType == RECTYPE_REPEAT && isTechnologyWireless(_info.mTechnology));
        if (checked && !checkReconnectCondition(_info.mDeviceId, _info.mTechnology,
                                                ReconnectChecks().LastConnected(false).SameDeviceExclusion(
                                                    _info.mAction != RECACT_START_WL_CONN_FAILED))) {
            TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_WARN, kWarn, "checkReconnectCondition() is false! Abandon this!");
            return EVT_DONE_NOT_OK;
        }
    }

    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "Passed reconnect condition check. Do trigger reconnect.");
    // The signal is raised before the push because the other thread may take the event at once.
    // The old value is kept for the failure path: if the signal was already up, it belongs to an
    // earlier start and must stay up; if this call raised it, this call lowers it again.
    const bool startSignal = mUtil.getReconnectStartSignal();
    if (!startSignal) {
        mUtil.setReconnectStartSignal(true);
    }
    if (!sendEventToReconnectManager_l(_info)) {
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_ERROR, kErr, "sendEventToReconnectManager_l() failed!");
        if (!startSignal) {
            mUtil.setReconnectStartSignal(false);
        }
        return EVT_DONE_NOT_OK;
    }
    // The mode changes only after a successful push. Set earlier, a failed push would leave the
    // handler in reconnect mode with no pass to end it.
    setOpMode(OPMODE_RECONNECT);
    // Remembered until the pass is done; handleReconnectDone() then starts a general reconnection
    // and clears the mark.
    if (_info.mFromBtTurnOn) {
        setFromTurnOnInBT_l(true);
    }
    // A complete pass, other than the one at boot, forgets the USB phones noted so far as not
    // processed. Those noted later can still be picked up by runFinalSteps_l().
    if (_info.mType == RECTYPE_ALL && _info.mAction != RECACT_START_BOOT_ON) {
        clearUsbAddedButNotProcessed();
    }
    return EVT_DONE_OK;
}

// True when the telephony slots leave no room for the requested phone and technology. A complete
// reconnection is never abandoned here, as it is not bound to one phone.
bool QlmHandlerReconnect::checkNeedToAbandon_l(const QlmReconnectInfo& _info)
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG);
    if (_info.mType == RECTYPE_ALL) {
        return false;
    }
    return !mKnownDeviceList->checkAvailableWithMaxTelephonySlot(_info.mDeviceId, _info.mTechnology,
                                                                 _info.mAllowCarplayOnMaxSlot);
}

// Decides on an SPP request that arrives while another reconnection is in progress. EVT_DONE_OK
// drops it, EVT_DONE_RETRY brings it back later; the request itself is never started from here.
EVT_DONE_TYPE_e QlmHandlerReconnect::handleReconnectBySppInReconnectMode(QlmReconnectInfo& _info)
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO);
    // The request is dropped when the phone is on the wireless Android Auto list of application
    // requests, or when wireless Android Auto was not last connected on it.
    if (mHdlrList.checkAppReqListOnAAWL(_info.mDeviceId, true) ||
        !mKnownDeviceList->isTechInDevIDStatusOn(_info.mDeviceId, TECH_ANDROIDAUTO_WIRELESS,
                                                 SESSION_STATE_LAST_CONNECTED)) {
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO, "Base condition does not meet! Return!");
        return EVT_DONE_OK;
    }
    if (checkSameWithOngoingReconnectItem(_info.mDeviceId, _info.mTechnology, RECTYPE_MAX)) {
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO,
                 "checkSameWithOngoingReconnectItem is true. Duplicated.. Return.");
        return EVT_DONE_OK;
    }
    // With the start signal down there is no pass to suspend, so the request just waits for its
    // next try.
    if (!mUtil.getReconnectStartSignal()) {
        return EVT_DONE_RETRY;
    }
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO, "another reconnect is running, suspend that reconnect");
    // The suspension is queued as an event of its own, not carried out in the middle of this one.
    // The request returns as a retry and can be admitted once the suspended pass has set the mode
    // back to normal.
    mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER,
                             std::make_unique<EventReconnectSuspend>(ReconnectSuspension::Suspend()), false);
    return EVT_DONE_RETRY;
}

// Used while the HMI holds reconnection back. The lock covers the search, the size test and the
// discarding, so the queue can't change between them. Example: with two repeats parked, a new
// complete request discards both and is parked alone; a repeat that comes after it is dropped.
EVT_DONE_TYPE_e QlmHandlerReconnect::checkAndRearrangeOnSuspended_l(const QlmReconnectInfo& _info)
{
    std::lock_guard<std::mutex> lock(QlmEventQueue::mMutexForReconnectEvent);
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO);
    QlmEventQueue& suspended = mEventHandler->mSuspendedEventQueue;
    // No target is needed, because a complete reconnection matches by its type alone.
    if (findNotSuspendedReconnectEvent_l(suspended, RECTYPE_ALL, nullptr)) {
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_WARN, kWarn,
                 "Abandon this. findNotSuspendedReconnectEvent_l() is true.");
        return EVT_DONE_OK;
    }
    // Only a new complete request clears the queue. One that had been suspended before, or a
    // request for a single phone, is parked along with what is already there.
    if (_info.mType != RECTYPE_ALL || _info.mSuspended || suspended.empty()) {
        return EVT_DONE_SUSPEND;
    }
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO, "mSuspendedEventQueue.size():", suspended.size(),
             " Erase all of mSuspendedEventQueue");
    discardSuspendedQueue_l();
    return EVT_DONE_SUSPEND;
}

// Asks for the running reconnection to stop, while the result EVT_DONE_SUSPEND parks the new
// request that the caller is handling. With _forceFinish the stopped pass is given up; without it,
// handleReconnectDone() can park it to be resumed later.
EVT_DONE_TYPE_e QlmHandlerReconnect::suspendRunningReconnection_l(bool _forceFinish)
{
    if (_forceFinish) {
        // Marked before the suspension is queued, so that the pass already carries the mark when
        // it stops and is not parked again.
        mUtil.setReconnectInfo(RECINFO_FORCED_FINISH, 1);
    }
    mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER,
                             std::make_unique<EventReconnectSuspend>(ReconnectSuspension::Suspend()), false);
    return EVT_DONE_SUSPEND;
}

// Weighs a request against the running reconnection and the queued ones, in this order: drop a
// duplicate, let a new complete request replace what runs, treat retries after a failed wireless
// connection, then park what is left. It never starts anything itself; a parked request has to
// come through admission again.
EVT_DONE_TYPE_e QlmHandlerReconnect::checkAndRearrangeOnReconnectMode_l(const QlmReconnectInfo& _info)
{
    // Inside a lambda __func__ would give the name of the call operator, so the method's name is
    // kept here for the log lines of the two lambdas.
    const char* method = __func__;
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG);
    std::this_thread::sleep_for(std::chrono::microseconds(1));
    QlmReconnectInfo running;
    const bool objectExists = mUtil.getReconnectObject(running);
    // The record is looked at only when an object exists; otherwise it was not filled in.
    const bool fullRuns = objectExists && running.mType == RECTYPE_ALL;
    // Answers EVT_DONE_OK in every case; the condition only decides whether the reason is logged
    // as a warning.
    const auto dropped = [&]() {
        if (_info.mSuspended && fullRuns) {
            TARQ_LOG_AS(TARQ_HANDLER_RECONNECT, DLT_LOG_WARN, method, kWarn,
                        "Abandon this! This is suspended and a complete is running already.");
        }
        TARQ_LOG_AS(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, method, "Return EVT_DONE_OK");
        return EVT_DONE_OK;
    };
    // Step 4: park behind a running reconnection, or change the order with a complete one.
    const auto parkOrChangeOrder = [&]() {
        if (!objectExists) {
            return dropped();
        }
        if (fullRuns) {
            TARQ_LOG_AS(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO, method,
                        "Change order! This is not complete (ex.linkloss) and another complete is running already.");
            // Not forced, so the complete pass is kept for later. This request is parked when the
            // result is returned, the complete one only when its end is reported, which puts the
            // smaller request first.
            return suspendRunningReconnection_l(false);
        }
        return EVT_DONE_SUSPEND;
    };

    if ((_info.mType == RECTYPE_ALL || _info.mType == RECTYPE_REPEAT) && !_info.mSuspended) {
        bool pending = false;
        {
            // One lock spans the three searches, so an event that is moved from one queue to
            // another under the same mutex can't slip past between them. The block releases it
            // before a suspension is pushed.
            std::lock_guard<std::mutex> lock(QlmEventQueue::mMutexForReconnectEvent);
            // The request itself is the target: a repeat is a duplicate only for the same phone
            // and technology, and the request can't match itself.
            pending = findNotSuspendedReconnectEvent_l(mEventHandler->mEventQueue, _info.mType, &_info) ||
                      findNotSuspendedReconnectEvent_l(mEventHandler->mRetryEventQueue, _info.mType, &_info) ||
                      findNotSuspendedReconnectEvent_l(mEventHandler->mSuspendedEventQueue, _info.mType, &_info);
        }
        if (pending) {
            TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_WARN, kWarn,
                     "Abandon this. findNotSuspendedReconnectEvent_l() is true.");
            return EVT_DONE_OK;
        }
        if (_info.mType == RECTYPE_ALL && objectExists) {
            TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG,
                     "Replace! This is complete and not suspended and another reconnect is running already.");
            // Forced, because the new complete request takes the place of the running one, which
            // is not to come back afterwards.
            return suspendRunningReconnection_l(true);
        }
    } else if (_info.mType == RECTYPE_ALL) {
        return dropped(); // a suspended complete reconnection
    }
    if (_info.mAction == RECACT_START_WL_CONN_FAILED) {
        if (_info.mSuspended) {
            return parkOrChangeOrder();
        }
        // The same retry is already running for this phone and technology, so the older one is
        // ended for good and the newer one is parked in its place.
        if (checkSameWithOngoingReconnectItem(_info.mDeviceId, _info.mTechnology, RECTYPE_REPEAT)) {
            TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO,
                     "Replace! This is retry reconnect and not suspended and the same retry reconnect is running "
                     "already.");
            return suspendRunningReconnection_l(true);
        }
    }
    // A complete request gets this far only when no reconnection object exists: a suspended one
    // and one that meets a running pass have both returned above.
    if (_info.mType == RECTYPE_ALL) {
        return dropped();
    }
    return parkOrChangeOrder();
}

// Looks for a queued reconnection of the given type that is not itself a suspended one. The caller
// must hold mMutexForReconnectEvent, as the queue is walked in place. Without a target only
// RECTYPE_ALL can match; every other type also needs the target's phone and technology. Example: a
// queued repeat for wired CarPlay on one phone does not match a repeat for wireless CarPlay on
// that phone.
bool QlmHandlerReconnect::findNotSuspendedReconnectEvent_l(QlmEventQueue& _eventQueue, RECONNECT_TYPE_e _recType,
                                                          const QlmReconnectInfo* _pTarget)
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "_eventQueue.mName:", _eventQueue.getName(),
             ", _eventQueue.size():", _eventQueue.size(),
             ", _pTarget:", _pTarget != nullptr ? _pTarget->mBasePointer : 0,
             ", _recType:", static_cast<unsigned>(_recType), getReconnectTypeName(_recType));
    for (QlmEvent* event : _eventQueue.get()) {
        // The queues also hold events of other kinds. The cast gives null for those and for a null
        // entry, which is why the log line below tests the pointer again.
        auto* action = dynamic_cast<EventActionToReconnector*>(event);
        if (action == nullptr) {
            TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "Casting failed! Try next item!",
                     " it->getMessage():", event != nullptr ? event->getMessage() : 0);
            continue;
        }
        QlmReconnectInfo record;
        action->getReconnectInfo(record);
        // The base pointer serves as the identity of a request, so one that is found in a queue is
        // not taken for its own duplicate.
        if (_pTarget != nullptr && record.mBasePointer == _pTarget->mBasePointer) {
            TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "Same object with _pTarget! Try next item!");
            continue;
        }
        mUtil.logReconnectInfo(record);
        if (record.mSuspended) {
            continue;
        }
        const bool matches =
            record.mType == _recType &&
            (_recType == RECTYPE_ALL || (_pTarget != nullptr && record.mDeviceId == _pTarget->mDeviceId &&
                                         record.mTechnology == _pTarget->mTechnology));
        if (matches) {
            TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO, "Found.");
            return true;
        }
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO, "Not matched. Try next item!");
    }
    return false;
}

// ---- End of a pass ----

void QlmHandlerReconnect::finishReconnect_l()
{
    // Lowers the signal that admission raised. The paths that end a pass call this as their last
    // step, after the mode has gone back to normal; a pass that goes another round leaves the
    // signal up.
    mUtil.setReconnectStartSignal(false);
}

// Takes the report of a finished round and either sends the record on for another round or winds
// the reconnection up: mode, answers to those waiting, parked events, then the final steps. The
// order matters, because the later steps may start or release further reconnections.
void QlmHandlerReconnect::handleReconnectDone(const QlmReconnectInfo& _info)
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG);
    mUtil.logReconnectInfo(_info);
    // Becomes true once the parked events have been moved to the retry queue; the final steps then
    // do not start the USB phones as well.
    bool released = false;

    // This action has a short end of its own: no further round, no answer to an application and no
    // release of parked events. If the telephony slot check has something to settle, even the
    // final steps are left out.
    if (_info.mAction == RECACT_START_ONE_HFP_FOR_FRX) {
        setOpMode(OPMODE_NORMAL);
        if (checkNeedToMeetMaxTelephonySlot(_info.mDeviceId, ReplaceAnswer::None)) {
            TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO, "checkNeedToMeetMaxTelephonySlot() is true. Goto END!");
            finishReconnect_l();
            return;
        }
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO, "checkNeedToMeetMaxTelephonySlot() is false. Goto FINALIZE!");
        runFinalSteps_l(_info, released);
        return;
    }

    // Neither a stop condition nor a suspension: the same record goes round again, with mode and
    // start signal left as they are.
    if (!_info.mMeetStopCondition && !_info.mSuspended) {
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "Try again");
        if (!sendEventToReconnectManager_l(_info)) {
            // Without a next pass nothing would ever end the reconnect mode.
            TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_ERROR, kErr,
                     "sendEventToReconnectManager_l() failed! Finish reconnect!");
            setOpMode(OPMODE_NORMAL);
            // The application still waits for an answer, and no later round will give it one.
            if (_info.mAction == RECACT_START_ONE_FROM_APP) {
                reconnectFromAppDone_l(VOSKRES_FAIL, _info.mDeviceId, _info.mTechnology);
            }
            finishReconnect_l();
        }
        return;
    }

    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG,
             "Stop Reconnect. (_info.mMeetStopCondition || _info.mSuspended) is true.");
    // Set back before anything is released below: an event handled while the mode was still on
    // would be sent through the reconnect-mode rules instead of being started.
    setOpMode(OPMODE_NORMAL);
    checkReconnectSuspendDone_l(mUtil.getSuspendFromHMI(), _info.mSuspended);
    if (_info.mAction == RECACT_START_ONE_FROM_APP) {
        reconnectFromAppDone_l(_info.mResult ? VOSKRES_SUCCESS : VOSKRES_FAIL, _info.mDeviceId, _info.mTechnology);
    }
    if (_info.mAction == RECACT_START_WL_DISCON) {
        resetLinklossRetryDeviceList_l(_info.mDeviceId);
    }
    if (!_info.mResult) {
        handleReconnectFail_l(_info.mDeviceId, _info.mTechnology);
    }
    // A pass started by turning on Bluetooth is followed by one general reconnection. The mark is
    // cleared first, or the end of each pass would start yet another. Parked events and the final
    // steps are left alone here.
    if (getFromTurnOnInBT_l()) {
        setFromTurnOnInBT_l(false);
        onReconnectDoneOneByTurnOnInUI_l();
        finishReconnect_l();
        return;
    }
    // Parked events go back to the retry queue only when no suspension is in progress and the HMI
    // does not hold reconnection back; otherwise they would just be parked again.
    if (!checkSuspendIsOngoing_l() && !mUtil.getSuspendFromHMI()) {
        if (mEventHandler->mSuspendedEventQueue.empty()) {
            TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "mSuspendedEventQueue is empty");
        } else {
            moveQueueAndNotify_l(mEventHandler->mSuspendedEventQueue, mEventHandler->mRetryEventQueue, false);
            released = true;
        }
    }
    // The pass was interrupted before it met its stop condition. A forced one ends here because
    // another request has taken its place; a complete or repeating one is parked so that it can go
    // on later; other types are not kept.
    if (_info.mSuspended && !_info.mMeetStopCondition) {
        if (_info.mForcedFinish) {
            TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG,
                     "_info.mSuspended is true && _info.mForcedFinish is true. Abandon this.");
            finishReconnect_l();
            return;
        }
        if (_info.mType == RECTYPE_ALL || _info.mType == RECTYPE_REPEAT) {
            TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "_info.mSuspended is true && _info.mForcedFinish is false",
                     " && _info.mType is all or linkloss.", " Enqueue this to mSuspendedEventQueue");
            enqueueToSuspendedQueue_l(_info);
            // The suspension may have been lifted before this record came back. The record just
            // parked would then wait for a release that has already happened, so it is moved on at
            // once, and the mark is cleared to serve only this once.
            if (mSuspendReleasedAlreadyBeforeSuspended && !mUtil.getSuspendFromHMI() && !released) {
                TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "move queue : mSuspended -> mRetry");
                mSuspendReleasedAlreadyBeforeSuspended = false;
                moveQueueAndNotify_l(mEventHandler->mSuspendedEventQueue, mEventHandler->mRetryEventQueue, false);
                released = true;
            }
        }
    }
    runFinalSteps_l(_info, released);
}

// The common end of a reconnection. _released tells that parked events are already on their way.
void QlmHandlerReconnect::runFinalSteps_l(const QlmReconnectInfo& _info, bool _released)
{
    if (_info.mType == RECTYPE_ALL) {
        // The notice reads the list of USB phones added during the reconnection, so it must come
        // before the list is cleared.
        checkAndSendMediaNotice_l();
        mHdlrList.clearUsbAddInReconnList();
    } else if (isTechnologyWired(_info.mTechnology) && mHdlrList.checkUsbAddInReconnList(_info.mDeviceId, true)) {
        mHdlrList.checkUsbAddInReconnList(_info.mDeviceId, false);
        TARQ_LOG_AS(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO, "handleReconnectDone",
                    "Reconnection of devices added in reconnect mode is completed.");
    }
    // Left out when parked events were released, so that the USB phones do not compete with them
    // for the next start.
    if (!_released) {
        reconnectOnUsbAddedButNotProcessed();
    }
    finishReconnect_l();
}

// Answers a reconnection that an application asked for. During a replacement a success goes first
// to handleConnectDoneOnReplace(), and if that takes it, no request-done event is sent from here.
// A failure, or a success outside a replacement, is sent directly.
void QlmHandlerReconnect::reconnectFromAppDone_l(VOSK_RESULT_e _result, std::string _deviceId,
                                                 TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "_result:", static_cast<unsigned>(_result),
             ", _deviceId:", _deviceId, ", _technology:", static_cast<int>(_technology), getTechnologyName(_technology));
    if (mHdlrSwitch->isInReplace() && _result == VOSKRES_SUCCESS && handleConnectDoneOnReplace(_deviceId, _technology)) {
        return;
    }
    sendEventRequestDone(_result, _deviceId, _technology);
}

// Takes the "connecting" mark off a phone whose reconnection failed and tells the applications,
// which would otherwise go on showing the attempt.
void QlmHandlerReconnect::handleReconnectFail_l(std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:",
             static_cast<int>(_technology), getTechnologyName(_technology));
    // A pass that tried no device (none was known, as after a first start) ends with no id.
    if (_deviceId.empty()) {
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "Device Not Found. _deviceId:", _deviceId);
        return;
    }
    _DeviceList_* list = nullptr;
    DEVICE_LIST_TYPE type = DLIST_KNOWN;
    // The discovered list is asked first, so a phone found in both lists is updated there only.
    // The list and its type are set together, because the notice below must be about the list that
    // was changed.
    if (mDiscoveredDeviceList->findDevice(_deviceId)) {
        list = mDiscoveredDeviceList;
        type = DLIST_DISCOVERED;
    } else if (mKnownDeviceList->findDevice(_deviceId)) {
        list = mKnownDeviceList;
    }
    if (list == nullptr) {
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_WARN, kWarn, "Device Not Found. _deviceId:", _deviceId);
        return;
    }
    // A pass over the phone as a whole (after a start, when a Bluetooth application comes) names
    // no one technology: each technology it tried cleared its own mark with its answer.
    if (_technology >= TECH_MAX) {
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "A pass over every technology of the phone: no mark to clear.");
        return;
    }
    list->updateSessionState(_deviceId, _technology, SESSION_STATE_CONNECTING, false, nullptr);
    if (!updateListAndNoticeToApp(type, false)) {
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
    }
}

// Tells media about a USB phone that was added during the reconnection but whose technology is not
// connected after it. Nothing is sent when the list is empty or the phone's USB details are not
// known.
void QlmHandlerReconnect::checkAndSendMediaNotice_l()
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG);
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    if (!mHdlrList.getUsbAddInReconnList(deviceId, technology)) {
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "Usb Added In Reconnect Mode Device Not Found");
        return;
    }
    USB_INFO_s usbInfo{};
    if (!mKnownDeviceList->isTechnologyConnected(deviceId, technology) &&
        mKnownDeviceList->getUsbInfo(deviceId, usbInfo)) {
        sendNoticeToMedia(technology, static_cast<MEDIUM_STATE_e>(1), usbInfo);
    }
}

// The list of link-loss retries goes by the phone's WLAN address, not by its device id, so the id
// is translated first. Without an address there is no entry to look for and the list stays as it
// is.
void QlmHandlerReconnect::resetLinklossRetryDeviceList_l(std::string _deviceId)
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "_deviceId:", _deviceId);
    std::string mac;
    if (!mKnownDeviceList->getWLanMacAddress(_deviceId, mac)) {
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_WARN, kWarn, "getWLanMacAddress() failed!");
        return;
    }
    mHdlrList.checkLinklossRetryDeviceList(mac, false);
}

bool QlmHandlerReconnect::onReconnectDoneOneByTurnOnInUI_l()
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO);
    // The empty id and TECH_MAX name no particular phone or technology, which makes this a general
    // request.
    return sendEventReconnectToReconnectManager(RECACT_START, "", TECH_MAX);
}

// Setting the value it already has is logged but otherwise harmless. Admission sets the mark and
// handleReconnectDone() clears it.
void QlmHandlerReconnect::setFromTurnOnInBT_l(bool _state)
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO, "_state:", _state);
    if (mFromTurnOnInBT == _state) {
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO,
                 "(mFromTurnOnInBT == _state) is true. Trying duplicated setting !");
        return;
    }
    mFromTurnOnInBT = _state;
}

bool QlmHandlerReconnect::getFromTurnOnInBT_l()
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "mFromTurnOnInBT:", mFromTurnOnInBT);
    return mFromTurnOnInBT;
}

bool QlmHandlerReconnect::checkMaxDeviceSlotIsFull()
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO);
    return mKnownDeviceList->checkMaxTelephonyAndA2DPConnected_l();
}

// Passes the result on with its sequence number unchanged; no state of this handler is read or
// written.
void QlmHandlerReconnect::handleRequestDoneToReconnector(const VOSK_RESULT_e& _result, uint32_t _sequence)
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "_result:", static_cast<unsigned>(_result),
             ", _sequence:", _sequence);
    ReconnectorWakeUps::callRequestDone(_result, _sequence);
}
