// Reconnect actions on the "ReconnectMgr" thread: dispatch, postponement of start actions,
// single-device attempts and the one end report of every action.
#include <algorithm>

#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"
#include "tarq/reconnect/QlmReconnectManager.h"
#include "tarq/runtime/event/EventReconnect.h"

namespace {

using vosk::kErr;
using vosk::kWarn;

} // namespace

// Turns a reconnect event into one blocking run on this thread and, for an action that is
// accepted, one end report. The message number picks the path: a pass that may be postponed, or a
// single-device attempt that is not. Both first copy the event's record into a local info and into
// mReconnectInfo, which the loops then read and update. Both finish in sendReconnectDone_l, which
// completes the report from the enable and start signals, clears the record and hands the report
// to the policy manager. mCurrentMsg must be set before dispatch, because the reconnectors are
// created with it.
EVT_DONE_TYPE_e QlmReconnectManager::handleMsgGrpReconnect_l(QlmEvent* _pEvent)
{
    const int message = _pEvent->getMessage();
    mCurrentMsg = static_cast<QLM_MSG_REC_e>(message);
    switch (message) {
    case REC_MSG_ACTION_TO_RECONNECTOR:
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "case QLM_COMM_MSG_ACTION_TO_RECONNECTOR:");
        return executeActionForReconnector_l(_pEvent);
    case REC_MSG_ACTION_TO_RECONNECTOR_ONCE:
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG,
                 "case QLM_COMM_MSG_ACTION_TO_RECONNECTOR_ONCE:");
        return executeActionForReconnectorOnce_l(_pEvent);
    default:
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "Unexpected message. message:", message);
        return EVT_DONE_NOT_OK;
    }
}

bool QlmReconnectManager::takeActionRecord_l(QlmEvent* _pEvent, QlmReconnectInfo& _info)
{
    // The cast gives null for a null event as well as for an event of another type. Neither has a
    // record, so the callers return without an end report and mReconnectInfo stays as it was.
    auto* action = dynamic_cast<EventActionToReconnector*>(_pEvent);
    if (action == nullptr) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "pEvent is nullptr! Return!");
        return false;
    }
    action->getReconnectInfo(_info);
    setReconnectObject(_info);
    return true;
}

EVT_DONE_TYPE_e QlmReconnectManager::executeActionForReconnector_l(QlmEvent* _pEvent)
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG);
    QlmReconnectInfo info;
    if (!takeActionRecord_l(_pEvent, info)) {
        return EVT_DONE_NOT_OK;
    }
    // This check comes before the postponement, so a disabled or suspended action is answered at
    // once instead of being retried. GoesOn is only the starting value: sendReconnectDone_l turns
    // it into a stop when reconnecting is disabled, and adds the suspended mark when the start
    // signal is off.
    if (mUtil.checkReconnectStopConditionBase(true)) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG,
                 "Reconnect is disabled or suspended! Do no more!");
        sendReconnectDone_l(info, ReconnectEnd::GoesOn, ReconnectResult::Failed);
        return EVT_DONE_OK;
    }
    // A postponed action has not run, so it leaves with the retry answer and without an end
    // report. Reporting here would end an item that is still due.
    if (checkTryAgainCondition_l(info.mAction)) {
        return EVT_DONE_RETRY;
    }
    // A stop mark that came in with the record is cleared in the manager's copy before the loops
    // work on it. The local info may keep its old value, since the end report overwrites that
    // field in either case.
    if (getReconnectInfo(RECINFO_STOP_CONDITION) != 0) {
        setReconnectInfo_l(mReconnectInfo, RECINFO_STOP_CONDITION, 0);
    }
    switch (info.mAction) {
    case RECACT_START:
    case RECACT_START_BOOT_ON:
    case RECACT_START_LAST_CONNECTED:
        reconnectLoop_l();
        return EVT_DONE_OK;
    case RECACT_START_BT_LINKLOSS:
        reconnectLoopOnBtLinkloss_l();
        return EVT_DONE_OK;
    case RECACT_START_WL_DISCON:
    case RECACT_START_WL_CONN_FAILED:
        reconnectLoopOnWirelessRetry_l(info);
        return EVT_DONE_OK;
    // An action without a loop still reports an end, and as a stop. Otherwise the policy manager
    // would get no answer for it.
    default:
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "Unexpected info.mAction! Finish!");
        sendReconnectDone_l(ReconnectEnd::Stops, ReconnectResult::Failed);
        return EVT_DONE_UNEXPECTED;
    }
}

// Answers true when the action must wait. An action is taken off the pending list only when it is
// about to run, so a repeated delivery finds it still listed. Example: a start during a device
// switch is listed and answers true; delivered again after the switch, it answers false, is
// removed and runs.
bool QlmReconnectManager::checkTryAgainCondition_l(RECONNECT_ACTION_e _action)
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "_action:", static_cast<unsigned>(_action),
             getReconnectActionName(_action));
    // Values from RECACT_STOP upwards are not postponed. False lets them through to the caller's
    // switch, whose default branch reports them.
    if (_action >= RECACT_STOP) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "Unexpected _action!");
        return false;
    }
    if (checkTryAgainConditionOnStart_l(_action)) {
        return true;
    }
    removeActionFromList_l(_action);
    return false;
}

bool QlmReconnectManager::checkTryAgainConditionOnStart_l(RECONNECT_ACTION_e _action)
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG);
    const bool listWasEmpty = mActionList.empty();
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG,
             listWasEmpty ? "mActionList is empty." : "mActionList is not empty. Reconnect action is pending");
    // Two things hold a start back: a previous connection that is not done yet, and a replacement
    // in progress in the switch handler. Both are read anew on each delivery; the list itself does
    // not decide.
    const bool pending = !isPreviousConnectionDone_l() || mHdlrSwitch->isInReplace();
    if (!pending) {
        if (!listWasEmpty) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO,
                     "Previous connection done. Start pending condition is finished");
        }
        return false;
    }
    // One entry per action is enough however often it is retried. removeActionFromList_l erases
    // just the first match, so a duplicate would stay behind after the action has run.
    if (std::find(mActionList.begin(), mActionList.end(), _action) != mActionList.end()) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "Same action is already in the list.");
    } else {
        mActionList.push_back(_action);
    }
    return true;
}

void QlmReconnectManager::removeActionFromList_l(RECONNECT_ACTION_e _action)
{
    const auto found = std::find(mActionList.begin(), mActionList.end(), _action);
    if (found != mActionList.end()) {
        mActionList.erase(found);
    }
}

// Differs from the pass path in two ways: it has no postponement, so the attempt starts even while
// another connection is pending, and its normal end is a stop, because there is no further device
// to go on to.
EVT_DONE_TYPE_e QlmReconnectManager::executeActionForReconnectorOnce_l(QlmEvent* _pEvent)
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG);
    QlmReconnectInfo info;
    if (!takeActionRecord_l(_pEvent, info)) {
        return EVT_DONE_NOT_OK;
    }
    if (getReconnectInfo(RECINFO_STOP_CONDITION) != 0) {
        setReconnectInfo_l(mReconnectInfo, RECINFO_STOP_CONDITION, 0);
    }
    if (mUtil.checkReconnectStopConditionBase(true)) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG,
                 "Reconnect is disabled or suspended! Do no more!");
        sendReconnectDone_l(info, ReconnectEnd::GoesOn, ReconnectResult::Failed);
        return EVT_DONE_OK;
    }
    // Acts as a filter only: the listed actions share one path, and runSingleDeviceAttempt_l tells
    // them apart again. Anything else ends as a failed stop, though the event itself counts as
    // handled.
    switch (info.mAction) {
    case RECACT_START_ONE_ON_CCC:
    case RECACT_START_ONE:
    case RECACT_START_ONE_FROM_APP:
    case RECACT_START_ONE_HFP_FOR_FRX:
    case RECACT_START_ONE_BY_SPP:
        break;
    default:
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "Unexpected info.mAction!");
        sendReconnectDone_l(info, ReconnectEnd::Stops, ReconnectResult::Failed);
        return EVT_DONE_OK;
    }
    bool alreadyConnected = false;
    // The attempt answers 0 for success and another value for failure, the reverse of a bool.
    // ReconnectResult has bool as its underlying type with Succeeded as true, so the condition
    // converts directly.
    const unsigned int attempt = runSingleDeviceAttempt_l(info, alreadyConnected);
    // A device found connected already reports success without an attempt.
    sendReconnectDone_l(info, ReconnectEnd::Stops, ReconnectResult{alreadyConnected || attempt == 0});
    return EVT_DONE_OK;
}

// Chooses the kind of attempt, and the order of the tests matters. The CCC action is tested first
// and takes the projection path whatever its technology. After that the technology decides, so an
// HFP request goes to Bluetooth under the other actions. What remains is a projection technology,
// for which an existing connection is looked up first.
unsigned int QlmReconnectManager::runSingleDeviceAttempt_l(const QlmReconnectInfo& _info, bool& _alreadyConnected)
{
    const std::string& id = _info.mDeviceId;
    if (_info.mAction == RECACT_START_ONE_ON_CCC) {
        return startReconnectPontilo_l(id, _info.mTechnology, ProjectionAttempt().Once());
    }
    if (_info.mTechnology == TECH_HFP || _info.mTechnology == TECH_A2DP_AVRCP) {
        return startReconnectBT_l(id, _info.mTechnology, BluetoothAttempt().Dedicated().ExitOnAnyOneFail());
    }
    if (_info.mTechnology == TECH_BT) {
        return startReconnectBT_l(id, TECH_BT, BluetoothAttempt().FromBluetooth().ExitOnAnyOneFail());
    }
    // Both the projection session and HFP must be connected to skip the attempt. With the
    // projection up but HFP missing, the attempt below still runs.
    if (isTechInState(id, _info.mTechnology, SESSION_STATE_CONNECTED) &&
        isTechInState(id, TECH_HFP, SESSION_STATE_CONNECTED)) {
        TARQ_LOG_AS(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "executeActionForReconnectorOnce_l",
                    "Already Connected. info.mTechnology:", static_cast<int>(_info.mTechnology),
                    getTechnologyName(_info.mTechnology));
        _alreadyConnected = true;
        return 0;
    }
    // The action shapes the attempt: from the app it is marked FromApp and not Dedicated, by SPP
    // the other way round, and for the remaining actions neither is set. Once applies to all of
    // them.
    return startReconnectPontilo_l(id, _info.mTechnology,
                                   ProjectionAttempt()
                                       .FromApp(_info.mAction == RECACT_START_ONE_FROM_APP)
                                       .Once()
                                       .Dedicated(_info.mAction == RECACT_START_ONE_BY_SPP));
}

void QlmReconnectManager::sendReconnectDone_l(QlmReconnectInfo& _info, ReconnectEnd _end, ReconnectResult _result)
{
    const bool stops = _end == ReconnectEnd::Stops;
    const bool succeeded = _result == ReconnectResult::Succeeded;
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "_meetReconnectStopCondition:", stops, ", _result:", succeeded);
    setReconnectInfo_l(_info, RECINFO_STOP_CONDITION, stops ? 1U : 0U);
    setReconnectInfo_l(_info, RECINFO_RESULT, succeeded ? 1U : 0U);
    // The signals override what the caller passed. Example: GoesOn and Failed with reconnecting
    // disabled and the start signal off gives stop condition 1, result 0 and suspended 1. The
    // suspended mark is only ever set here, so a pass that resumes has to clear it itself.
    if (!checkReconnectEnable_l()) {
        setReconnectInfo_l(_info, RECINFO_STOP_CONDITION, 1);
    }
    if (!getReconnectStartSignal()) {
        setReconnectInfo_l(_info, RECINFO_SUSPENDED, 1);
        if (_info.mAction == RECACT_START_WL_CONN_FAILED) {
            setReconnectInfo_l(_info, RECINFO_FORCED_FINISH, 1);
        }
    }
    QlmReconnectInfo report;
    {
        // _info may be mReconnectInfo itself, through the overload below, so the report is copied
        // before either record is reset. The lock ends before the push, because other threads take
        // this mutex through the published operations.
        std::lock_guard<std::mutex> lock(mMutexForReconnectInfo);
        report = _info;
        // The item has ended, whichever copy reported it: the manager's record is unset until
        // the next action arrives, so nobody takes an ended item for a running one.
        _info = QlmReconnectInfo();
        _info.mBasePointer = 0;
        mReconnectInfo = QlmReconnectInfo();
        mReconnectInfo.mBasePointer = 0;
    }
    mUtil.logReconnectInfo(report);
    auto* event = new EventReconnectDoneFromReconnector(report);
    // The event belongs to the queue once the push succeeds. After a failed push it is still owned
    // here and has to be deleted.
    if (!mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, event)) {
        delete event;
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "pushAndNotify(THREAD_POLICY_MANAGER) failed!");
    }
}

void QlmReconnectManager::sendReconnectDone_l(ReconnectEnd _end, ReconnectResult _result)
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "_meetReconnectStopCondition:", _end == ReconnectEnd::Stops,
             ", _result:", _result == ReconnectResult::Succeeded);
    sendReconnectDone_l(mReconnectInfo, _end, _result);
}

bool QlmReconnectManager::checkReconnectEnable_l()
{
    return getReconnectEnableSignal();
}

// Suspended means that the start signal is off. It is separate from disabled: a suspended item may
// go on later, while a disabled one is reported as stopped.
bool QlmReconnectManager::checkReconnectSuspend_l()
{
    return !getReconnectStartSignal();
}
