// Suspending and resuming the reconnection: the suspend guard, the try counter, the answer
// to the user interface and the moves of the policy thread's suspended queue.
#include "tarq/handlers/reconnect/QlmHandlerReconnect.h"
#include "tarq/handlers/reconnect/ReconnectHandlerLog.h"
#include "tarq/handlers/reconnect/ReconnectorWakeUps.h"
#include "tarq/runtime/event/EventApp.h"
#include "tarq/runtime/event/EventReconnect.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

namespace {

using vosk::kErr;
using vosk::kWarn;

using reconnect_handler_log::tag;

// Accepts both action messages, the plain one and the ONCE variant, and tolerates a null entry in
// a queue. Other events of the reconnect group are refused, so a filtered move leaves them where
// they are.
bool isReconnectAction(const QlmEvent* _event)
{
    return _event != nullptr && _event->getMessageGroup() == MSG_GRP_RECONNECT &&
           (_event->getMessage() == REC_MSG_ACTION_TO_RECONNECTOR ||
            _event->getMessage() == REC_MSG_ACTION_TO_RECONNECTOR_ONCE);
}

} // namespace

// A resume closes a pending suspend and hands the parked events back. A suspend either tells a
// running reconnection to stop or, when the start signal is already down, parks the queued
// reconnect actions. In the running case EVT_DONE_OK means only that the stop was requested: the
// answer to the user interface follows from checkReconnectSuspendDone_l or from the guard's
// expiry.
EVT_DONE_TYPE_e QlmHandlerReconnect::handleReconnectSuspend(const ReconnectSuspension& _suspension)
{
    {
        std::lock_guard<std::mutex> lock(mMutexForSuspendState);
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "_suspend:", _suspension.suspend,
                 ", _hmiRequest:", _suspension.hmiRequest, ", _clearAllReconnect:", _suspension.clearAllReconnect,
                 ", _stopWaitCmcBootUp:", _suspension.stopWaitCmcBootUp,
                 ", mOpMode:", static_cast<unsigned>(getOpMode()),
                 ", mSuspendTryCount:", static_cast<unsigned>(mSuspendTryCount));
    }
    // Recorded before the branches because the resume path reads it back. Only a user-interface
    // request changes it, so an internal resume cannot lift a suspend that the user interface set.
    if (_suspension.hmiRequest) {
        mUtil.setSuspendFromHMI(_suspension.suspend);
    }
    // When nobody asked, there is nothing to send and the result is success. Otherwise a failed
    // push becomes EVT_DONE_NOT_OK.
    const auto answerIfAsked = [&](bool _asked) {
        if (!_asked) {
            return EVT_DONE_OK;
        }
        return sendReconnectSuspendDone_l(VOSKRES_SUCCESS) ? EVT_DONE_OK : EVT_DONE_NOT_OK;
    };

    if (!_suspension.suspend) {
        if (mUtil.getReconnectStartSignal()) {
            TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO, "Reconnection started already.");
        } else {
            checkReconnectSuspendDone_l(_suspension.hmiRequest, false);
        }
        // Example: the user interface suspends, then an internal resume arrives with hmiRequest
        // false. The flag is still true, so the parked events stay parked. A resume from the user
        // interface has just cleared the flag above and goes on to the move.
        if (mUtil.getSuspendFromHMI()) {
            TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO, "Do nothing. getSuspendFromHMI() is true.");
            return EVT_DONE_OK;
        }
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "Do resume. getSuspendFromHMI() is false.",
                 "mSuspendedEventQueue.size():", mEventHandler->mSuspendedEventQueue.size());
        // Unfiltered move: whatever was parked goes to the back of the retry queue, in its parked
        // order.
        if (!mEventHandler->mSuspendedEventQueue.empty()) {
            moveQueueAndNotify_l(mEventHandler->mSuspendedEventQueue, mEventHandler->mRetryEventQueue, false);
        }
        return answerIfAsked(_suspension.hmiRequest);
    }

    // A new suspend must not inherit the marker left by an earlier end that found no suspend
    // counted. The test avoids the duplicate warning of the setter.
    if (mSuspendReleasedAlreadyBeforeSuspended) {
        setSuspendReleasedAlreadyBeforeSuspended_l(false);
    }
    if (_suspension.clearAllReconnect) {
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO,
                 "_suspension.clearAllReconnect is set TRUE, Set 'ForcedFinish' on current reconnect object!");
        // The copy is not read; the call only tells whether there is a current reconnect object to
        // mark as finished for good.
        QlmReconnectInfo running;
        if (mUtil.getReconnectObject(running)) {
            mUtil.setReconnectInfo(RECINFO_FORCED_FINISH, 1);
        }
        // discardSuspendedQueue_l relies on this lock. It must be released at the end of this
        // block, because suspendAllReconnectEvent_l further down takes the same non-recursive
        // mutex through moveQueueAndNotify_l.
        std::lock_guard<std::mutex> lock(QlmEventQueue::mMutexForReconnectEvent);
        if (!mEventHandler->mSuspendedEventQueue.empty()) {
            TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO,
                     "mSuspendedEventQueue.size():", mEventHandler->mSuspendedEventQueue.size(),
                     " Erase all of mSuspendedEventQueue");
            discardSuspendedQueue_l();
        }
    }
    // The count, the owed answer and the guard are set up before the start signal drops and the
    // reconnector is woken. An end of the pass that came while the count was still zero would be
    // treated as unexpected and would not be answered.
    if (mUtil.getReconnectStartSignal()) {
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "Do suspend");
        incSuspendTryCount_l();
        {
            std::lock_guard<std::mutex> lock(mMutexForSuspendState);
            // The user interface is answered when the suspend closes, whoever closes it.
            mSuspendAnswerOwed = mSuspendAnswerOwed || _suspension.hmiRequest;
        }
        setTimerOnReconnectSuspend_l();
        // Lowered before the wake-ups, so that a waiter that wakes and checks the signal already
        // finds it false.
        mUtil.setReconnectStartSignal(false);
        if (_suspension.stopWaitCmcBootUp) {
            mUtil.wakeUpOnReconnectSuspend(M_MAX);
        }
        ReconnectorWakeUps::callWakeIdleTime();
        ReconnectorWakeUps::callWakeLinkLossTryRest();
        return EVT_DONE_OK;
    }
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "Reconnection suspended already.");
    // With the signal already down there are three cases. An internal request only parks events. A
    // user-interface request during an unfinished suspend also records the debt and is answered
    // when that suspend closes. With no suspend pending, nothing is left to wait for and the
    // answer goes out at once.
    if (!_suspension.hmiRequest || checkSuspendIsOngoing_l()) {
        if (_suspension.hmiRequest) {
            std::lock_guard<std::mutex> lock(mMutexForSuspendState);
            mSuspendAnswerOwed = true;
        }
        suspendAllReconnectEvent_l();
        return EVT_DONE_OK;
    }
    // The verdict is kept rather than returned directly, so the events are parked even if the
    // answer could not be pushed.
    const EVT_DONE_TYPE_e verdict = answerIfAsked(true);
    suspendAllReconnectEvent_l();
    return verdict;
}

// Closes one counted suspend, cancels the guard and reports success if an answer is due. With a
// count of zero nothing is closed; if _suspended is true, the early end is remembered in the
// marker that the next suspend clears.
void QlmHandlerReconnect::checkReconnectSuspendDone_l(bool _hmiRequest, bool _suspended)
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "_hmiRequest:", _hmiRequest, ", _suspended:",
             _suspended);
    if (!checkSuspendIsOngoing_l()) {
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "checkSuspendIsOngoing_l() is false!");
        if (_suspended) {
            setSuspendReleasedAlreadyBeforeSuspended_l(true);
        }
        return;
    }
    decSuspendTryCount_l();
    mTimer.erase(mTimerIDForReconnect, true);
    // The callback is copied under the lock and called after it is released, so it may itself
    // reach code that takes this mutex. Clearing the debt in the same locked block keeps a later
    // expiry from finding it again.
    std::function<bool(VOSK_RESULT_e)> answer;
    {
        std::lock_guard<std::mutex> lock(mMutexForSuspendState);
        if (!(_hmiRequest || mSuspendAnswerOwed)) {
            return;
        }
        mSuspendAnswerOwed = false;
        answer = mCbOnReconnectSuspendTimeout;
    }
    if (!answer) {
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_WARN, kWarn, "mCbOnReconnectSuspendTimeout is nullptr!");
        return;
    }
    answer(VOSKRES_SUCCESS);
}

// Only queues the answer for the communicator thread; the returned value tells how the push went,
// not that the user interface has received it.
bool QlmHandlerReconnect::sendReconnectSuspendDone_l(VOSK_RESULT_e _result)
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "_result:", static_cast<unsigned>(_result));
    QlmUtilEvent utilEvent;
    return utilEvent.pushAndNotify(THREAD_COMMUNICATOR,
                                   std::make_unique<EventAppRequestDoneToApp>(kSuspendRequest, _result, "", TECH_MAX, ""),
                                   false);
}

// The stored timer id is what lets checkReconnectSuspendDone_l cancel the guard when the suspend
// ends within the 60 seconds.
void QlmHandlerReconnect::setTimerOnReconnectSuspend_l()
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG);
    mTimer.start(&QlmHandlerReconnect::timeOutCallback, kSuspendGuardMs, &mTimerIDForReconnect, kSuspendGuardSignal,
                 "setTimerOnReconnectSuspend_l");
}

// Gives up on the pending suspends: the count goes to zero whatever it was, and the user interface
// is told of a failure if it is concerned. An end that arrives afterwards finds no suspend counted
// and sends no second answer.
void QlmHandlerReconnect::timeOutCallback(int _signum)
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "_signum:", _signum);
    if (_signum != kSuspendGuardSignal) {
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_ERROR, kErr, "Unexpected _sigNum! Return!");
        return;
    }
    resetSuspendTryCount_l();
    mTimer.erase(mTimerIDForReconnect, true);
    std::function<bool(VOSK_RESULT_e)> answer;
    bool owed = false;
    {
        std::lock_guard<std::mutex> lock(mMutexForSuspendState);
        // Either a recorded debt or a user-interface suspend still in force is enough for a
        // failure answer.
        owed = mSuspendAnswerOwed || mUtil.getSuspendFromHMI();
        mSuspendAnswerOwed = false;
        answer = mCbOnReconnectSuspendTimeout;
    }
    if (!owed) {
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO,
                 "getSuspendFromHMI() is false. Need not to send response.");
        return;
    }
    if (!answer) {
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_ERROR, kErr, "mCbOnReconnectSuspendTimeout is nullptr!");
        return;
    }
    answer(VOSKRES_FAIL);
}

// The queue holds raw pointers and takes over the new event, which is later moved on to the retry
// queue or deleted by discardSuspendedQueue_l.
void QlmHandlerReconnect::enqueueToSuspendedQueue_l(const QlmReconnectInfo& _info)
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG);
    auto* event = new EventActionToReconnector(_info, reconnectMessageOf(_info));
    std::lock_guard<std::mutex> lock(QlmEventQueue::mMutexForReconnectEvent);
    mEventHandler->mSuspendedEventQueue.push_back(event);
}

// Moves the pointers themselves, so ownership passes to _dest. The caller must not hold
// mMutexForReconnectEvent, and the two queues must differ, or the loop would keep meeting events
// it had just appended. Example with the filter on: action A, other event X, action B in _src
// gives A, B at the back of _dest, leaves X and returns 2.
size_t QlmHandlerReconnect::moveQueueAndNotify_l(QlmEventQueue& _src, QlmEventQueue& _dest, bool _isReconnectEventOnly)
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "_src.mName:", _src.getName(), ", _src.size():",
             _src.size(), ", _dest.mName:", _dest.getName(), ", _dest.size():", _dest.size(),
             ", _isReconnectEventOnly:", _isReconnectEventOnly);
    size_t moved = 0;
    {
        std::lock_guard<std::mutex> lock(QlmEventQueue::mMutexForReconnectEvent);
        // The iterator advances by hand only for a skipped event; after a move, erase already
        // yields the next one.
        for (auto it = _src.begin(); it != _src.end();) {
            if (_isReconnectEventOnly && !isReconnectAction(*it)) {
                TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "Not a Reconnect Event. ignore");
                ++it;
                continue;
            }
            _dest.push_back(*it);
            it = _src.erase(it);
            ++moved;
        }
    }
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "moved Event Count : ", moved);
    return moved;
}

// The caller must hold mMutexForReconnectEvent; locking here as well would block
// handleReconnectSuspend against itself. The events are deleted because the queue owns them.
void QlmHandlerReconnect::discardSuspendedQueue_l()
{
    QlmEventQueue& suspended = mEventHandler->mSuspendedEventQueue;
    while (!suspended.empty()) {
        QlmEvent* event = suspended.front();
        suspended.pop_front();
        delete event;
    }
}

// The main queue is emptied of its actions before the retry queue, which fixes the resume order:
// with P already parked, A in the main queue and R in the retry queue, the result is P, A, R.
// Events that are not reconnect actions stay and are still processed during the suspend.
void QlmHandlerReconnect::suspendAllReconnectEvent_l()
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG);
    if (!mEventHandler->mEventQueue.empty()) {
        moveQueueAndNotify_l(mEventHandler->mEventQueue, mEventHandler->mSuspendedEventQueue, true);
    }
    if (!mEventHandler->mRetryEventQueue.empty()) {
        moveQueueAndNotify_l(mEventHandler->mRetryEventQueue, mEventHandler->mSuspendedEventQueue, true);
    }
}

bool QlmHandlerReconnect::checkSuspendedReconnectItem()
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG);
    if (mEventHandler->mSuspendedEventQueue.empty()) {
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "mSuspendedEventQueue is empty");
        return false;
    }
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "mSuspendedEventQueue size:",
             mEventHandler->mSuspendedEventQueue.size());
    return true;
}

// Takes mMutexForSuspendState itself, as do the three counter methods below, so none may be called
// from a block that already holds it.
void QlmHandlerReconnect::incSuspendTryCount_l()
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG);
    std::lock_guard<std::mutex> lock(mMutexForSuspendState);
    mUtil.increaseCount(mSuspendTryCount);
}

void QlmHandlerReconnect::decSuspendTryCount_l()
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG);
    std::lock_guard<std::mutex> lock(mMutexForSuspendState);
    mUtil.decreaseCount(mSuspendTryCount);
}

// Static because the guard's expiry calls it without an instance. It drops every pending suspend
// at once, where decSuspendTryCount_l closes a single one.
void QlmHandlerReconnect::resetSuspendTryCount_l()
{
    std::lock_guard<std::mutex> lock(mMutexForSuspendState);
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO, "mSuspendTryCount:",
             static_cast<unsigned>(mSuspendTryCount));
    mUtil.resetCount(mSuspendTryCount);
}

bool QlmHandlerReconnect::checkSuspendIsOngoing_l()
{
    std::lock_guard<std::mutex> lock(mMutexForSuspendState);
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "mSuspendTryCount:",
             static_cast<unsigned>(mSuspendTryCount));
    return mSuspendTryCount != 0;
}

// The marker needs no lock of its own here: the guard's expiry, which runs on another thread, does
// not touch it.
void QlmHandlerReconnect::setSuspendReleasedAlreadyBeforeSuspended_l(bool _mode)
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_DEBUG, "_mode:", _mode);
    if (mSuspendReleasedAlreadyBeforeSuspended == _mode) {
        TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_WARN, kWarn, "Duplicated setting!");
        return;
    }
    mSuspendReleasedAlreadyBeforeSuspended = _mode;
}

bool QlmHandlerReconnect::getSuspendReleasedAlreadyBeforeSuspended_l()
{
    TARQ_LOG(TARQ_HANDLER_RECONNECT, DLT_LOG_INFO, "mSuspendReleasedAlreadyBeforeSuspended:",
             mSuspendReleasedAlreadyBeforeSuspended);
    return mSuspendReleasedAlreadyBeforeSuspended;
}
