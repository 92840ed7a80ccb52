// Carries out control modes.
#include "tarq/policy/QlmController.h"

#include "common/DeviceEnums.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/policy/ControllerLog.h"
#include "tarq/runtime/event/EventController.h"
#include "tarq/runtime/event/EventMisc.h"
#include "tarq/runtime/event/EventReconnect.h"
#include "tarq/runtime/timer/RequestTimers.h"

namespace {

using controller_log::tag;
using vosk::kErr;
using vosk::kWarn;

// One clock for the whole process, created at first use. It stamps the start of a wait and
// measures its age, so a replaced clock moves both.
std::function<QlmController::Clock::time_point()>& clockFunction()
{
    static std::function<QlmController::Clock::time_point()> clock = [] { return QlmController::Clock::now(); };
    return clock;
}

} // namespace

DltContext QlmController::TARQ_CONTROLLER;

QlmController* QlmController::getInstance()
{
    static QlmController instance;
    return &instance;
}

QlmController::QlmController()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(TARQ_CONTROLLER, "QLMC", "QlmController");
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "QlmController() constructor");
    initialize_l();
}

QlmController::~QlmController()
{
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(TARQ_CONTROLLER);
}

void QlmController::setClock(std::function<Clock::time_point()> _clock)
{
    // An empty function brings back the real clock, so clockFunction() always holds something
    // callable.
    clockFunction() = _clock ? std::move(_clock) : [] { return Clock::now(); };
}

void QlmController::initialize_l()
{
    // The table pairs each device technology with its control-mode technology. The pairing is not
    // one to one: the Android and iOS BCL entries share VOSK_CM_TECH_BCL_WIRED and
    // VOSK_CM_TECH_BCL_WIRELESS, so a control for either value concerns two records.
    const std::pair<TECHNOLOGY_e, VOSK_CM_TECH_e> records[] = {
        {TECH_ANDROIDAUTO_WIRED, VOSK_CM_TECH_ANDROIDAUTO_WIRED},
        {TECH_ANDROIDAUTO_WIRELESS, VOSK_CM_TECH_ANDROIDAUTO_WIRELESS},
        {TECH_CARPLAY_WIRED, VOSK_CM_TECH_CARPLAY_WIRED},
        {TECH_CARPLAY_WIRELESS, VOSK_CM_TECH_CARPLAY_WIRELESS},
        {TECH_MIRRORLINK_WIRED, VOSK_CM_TECH_MIRRORLINK_WIRED},
        {TECH_MIRRORLINK_WIRELESS, VOSK_CM_TECH_MIRRORLINK_WIRELESS},
        {TECH_BT, VOSK_CM_TECH_BT},
        {TECH_HFP, VOSK_CM_TECH_HFP},
        {TECH_A2DP_AVRCP, VOSK_CM_TECH_A2DP},
        {TECH_IPOD_WIRED, VOSK_CM_TECH_IPOD_WIRED},
        {TECH_IPOD_WIRELESS, VOSK_CM_TECH_IPOD_WIRELESS},
        {TECH_BCL_ANDROID_WIRED, VOSK_CM_TECH_BCL_WIRED},
        {TECH_BCL_ANDROID_WIRELESS, VOSK_CM_TECH_BCL_WIRELESS},
        {TECH_BCL_IOS_WIRED, VOSK_CM_TECH_BCL_WIRED},
        {TECH_BCL_IOS_WIRELESS, VOSK_CM_TECH_BCL_WIRELESS},
        {TECH_HICAR_WIRED, VOSK_CM_TECH_HICAR_WIRED},
        {TECH_HICAR_WIRELESS, VOSK_CM_TECH_HICAR_WIRELESS},
    };
    for (const auto& record : records) {
        mControlTechnologyList.push_back(std::make_shared<QlmControllerTechnology>(record.first, record.second));
    }
    mpHandler = std::make_shared<QlmHandler>();
    // The handlers resume the controller and ask for blocked technologies through these slots.
    mpHandler->setCallbackOnProcessControlMode([this] { processControlMode(); });
    // Both slots capture this, so the handler must not call them after the controller is gone. The
    // resume slot takes mMutex, which is not recursive: a handler called from inside a step must
    // not use it on the same thread.
    mpHandler->setFuncIsPossibleToConnectWithTechnology(
        [this](TECHNOLOGY_e _technology) { return IsPossibleToConnectWithTechnology(_technology); });
}

// ---- Queue and run ----

void QlmController::addControl(unsigned int _control_mode, unsigned int _control_technology, std::string _deviceId,
                               const ReconnectSuspension& _reconnectStop)
{
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "_control_mode:", _control_mode,
             ", _control_technology:", _control_technology, ", _deviceId:", _deviceId,
             ", _clearAllReconnect:", _reconnectStop.clearAllReconnect,
             ", _stopWaitCmcBootUp:", _reconnectStop.stopWaitCmcBootUp);
    // FUNC_ITEM_MAX marks an entry without a post-control item. The entry goes to the back of the
    // queue; if another mode is still in progress, the call below resumes that one and the new
    // entry waits its turn.
    mControlModeList.push_back(std::make_shared<QlmControllerMode>(
        _control_mode, _control_technology, std::move(_deviceId), _reconnectStop, FUNC_ITEM_MAX));
    processControlMode();
}

void QlmController::processControlMode()
{
    // The lock is held for the whole run. Functions ending in _l expect it to be held and must not
    // come back through this entry.
    std::lock_guard<std::mutex> lock(mMutex);
    runControlMode_l();
}

void QlmController::runControlMode_l()
{
    // Each run first ends the current wait, whoever triggered it: a handler, a new control or a
    // timeout. A resumed mode then goes through the steps from the top again, and bits already
    // removed with checkAndRemoveControlMode_l() no longer ask for their work.
    mWaiting = false;
    stopWaitTimer_l();
    if (!processPopProcessingControlMode_l()) {
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Nothing to process Control mode !!!");
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "It's no need to process control mode !!");
        return;
    }
    if (!processValidCheck_l()) {
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Some control mode has invalid case !!");
        return;
    }
    using Step = bool (QlmController::*)();
    // The order matters: the reconnector is stopped and devices are disconnected before
    // technologies are switched, and connecting comes last. A step returns false to halt the run,
    // and the steps after it are not reached until the mode is resumed.
    static constexpr Step kSteps[] = {
        &QlmController::processEnableAndDisableReordering_l,
        &QlmController::processStopReconnector_l,
        &QlmController::processDisconnect_l,
        &QlmController::processEnableAndDisableTechnology_l,
        &QlmController::processClearLastConnectedInfo_l,
        &QlmController::processClearDeviceList_l,
        &QlmController::processEnableAndDisableReconnector_l,
        &QlmController::processStartReconnector_l,
        &QlmController::processPostControlMode_l,
        &QlmController::processConnectTechnology_l,
    };
    for (Step step : kSteps) {
        if (!(this->*step)()) {
            TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "It's need to stop processing mode !!");
            // A recursive run may have released the control mode already.
            if (mProcessingControlMode != nullptr && !mWaiting) {
                // mWaiting may already be true when a recursive run inside the step has begun the
                // wait. Starting again would overwrite mWaitTimerKey and leave the first timer
                // running with nobody able to erase it.
                mWaiting = true;
                mWaitingSince = clockFunction()();
                startWaitTimer_l();
            }
            return;
        }
    }
    // Reached when no step halted. This run does not itself go on to the next queued mode; a later
    // run takes it from the list.
    processReleaseProcessingControlMode_l();
}

// Also true while a mode is halted and waiting for its action.
bool QlmController::IsControlOnGoing() { return mProcessingControlMode != nullptr; }

bool QlmController::resumeOnWaitTimeout()
{
    // This check works from the clock alone, so it also ends a wait whose timer could not be
    // started. It must be called without mMutex held, because processControlMode() takes it.
    if (mProcessingControlMode == nullptr || !mWaiting) {
        return false;
    }
    // A wait that has lasted exactly kControlWaitTimeout counts as expired.
    if (clockFunction()() - mWaitingSince < kControlWaitTimeout) {
        return false;
    }
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_WARN, kWarn, "The control mode waited too long for its action. Resume it!");
    mUtil.setNeedToSkipProcCtrlMode(false);
    processControlMode();
    return true;
}

bool QlmController::resumeOnWaitExpiry(uint64_t _timerKey)
{
    // The key ties an expiry to its own wait. If the wait with key 7 was resumed and a new one
    // runs under key 8, a late expiry for 7 is dropped and does not cut the new wait short. Key 0
    // means "no timer" and must be refused separately, since it would equal mWaitTimerKey when the
    // start failed.
    if (mProcessingControlMode == nullptr || !mWaiting || _timerKey == 0 || _timerKey != mWaitTimerKey) {
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Expiry of an ended wait. Drop it!");
        return false;
    }
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_WARN, kWarn, "The control mode waited too long for its action. Resume it!");
    // This timer has already expired, so its key is forgotten here and the run's stopWaitTimer_l()
    // has nothing left to erase.
    mWaitTimerKey = 0;
    mUtil.setNeedToSkipProcCtrlMode(false);
    processControlMode();
    return true;
}

void QlmController::startWaitTimer_l()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(kControlWaitTimeout).count();
    // The key is kept both to erase the timer when the wait ends early and to recognise its expiry
    // in resumeOnWaitExpiry().
    mWaitTimerKey = RequestTimers::getInstance().start(kControlWaitMessage, kSignalControlWait, static_cast<int>(ms),
                                                       "QlmController");
    if (mWaitTimerKey == 0) {
        // The wait is then still ended by the next control mode's check.
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_ERROR, kErr, "The wait's timer could not be started!");
    }
}

void QlmController::stopWaitTimer_l()
{
    if (mWaitTimerKey != 0) {
        RequestTimers::getInstance().erase(mWaitTimerKey);
        mWaitTimerKey = 0;
    }
}

bool QlmController::processPopProcessingControlMode_l()
{
    // A mode in progress comes before the queue. It is returned to until it is released or
    // refused, and only then is the oldest entry taken.
    if (mProcessingControlMode != nullptr) {
        return true;
    }
    if (mControlModeList.empty()) {
        return false;
    }
    mProcessingControlMode = mControlModeList.front();
    mControlModeList.pop_front();
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Control mode is pop in list (mControlModeList)");
    return true;
}

void QlmController::processReleaseProcessingControlMode_l()
{
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "");
    // Bits still set in the mode are discarded with it.
    mProcessingControlMode.reset();
    mWaiting = false;
    mUtil.setNeedToSkipProcCtrlMode(false);
}

bool QlmController::validCheck_l(const char*& _error)
{
    // A null text means the mode is accepted; otherwise it is the reason that gets logged. The
    // check runs on resumed modes too, with the bits they have left.
    _error = controlModeRefusal(mProcessingControlMode->mControlMode, mProcessingControlMode->mControlTechnology);
    return _error == nullptr;
}

bool QlmController::processValidCheck_l()
{
    const char* reason = nullptr;
    if (validCheck_l(reason)) {
        return true;
    }
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_ERROR, kErr, reason);
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_ERROR, kErr, "Control mode is not valid.");
    // The control mode is dropped with all its steps; the next one runs at once.
    mProcessingControlMode.reset();
    mWaiting = false;
    // The inner run does all the work for the next mode, so the caller must simply return on
    // false. With a refused A followed by a valid B, the inner run pops B and carries out its
    // steps, and the outer run ends without touching it. An empty queue ends the recursion.
    processControlModeForRecursiveCall_l();
    return false;
}

bool QlmController::processPostControlMode_l()
{
    if (mPostControlModeList.empty()) {
        return true;
    }
    // One item is taken per pass; those behind it stay for a later run. It leaves the list before
    // it is posted, so a run resumed after the factory reset's wait does not post the same item
    // again.
    mPostingControlMode = mPostControlModeList.front();
    mPostControlModeList.pop_front();
    // Copied first, because the reset on the next line may free the entry.
    const VOSK_FUNC_ITEM_e item = mPostingControlMode->mItem;
    mPostingControlMode.reset();
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Extracted mPostControlModeList's Item:", item, getFuncItemName(item));
    // The item is queued as an event and not carried out here, where mMutex is held.
    mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::make_unique<EventControlMode>(static_cast<int>(item)),
                             false);
    // Bluetooth's factory reset is awaited before the lists are cleared.
    return item != FUNC_FACTORY_RESET;
}

// The inner run goes on under the lock its caller holds: giving the lock back in the middle of
// a step would let another thread see the control mode half carried out.
void QlmController::processControlModeForRecursiveCall_l()
{
    runControlMode_l();
}

bool QlmController::checkControlMode_l(uint32_t _bits)
{
    // One matching bit is enough: mode 0x5 checked against 0x6 gives 0x4, which is true.
    return mProcessingControlMode != nullptr && (mProcessingControlMode->mControlMode & _bits) != 0;
}

bool QlmController::checkAndRemoveControlMode_l(uint32_t _bits)
{
    if (!checkControlMode_l(_bits)) {
        return false;
    }
    // Clears all the given bits, not just those that matched: 0x5 with 0x6 leaves 0x1. A second
    // call with the same bits then returns false, which lets a step do its work once per request.
    mProcessingControlMode->mControlMode &= ~_bits;
    return true;
}

void QlmController::RemoveControlMode_l(uint32_t _bits)
{
    // For callers that need no answer; without a mode in progress it does nothing.
    if (mProcessingControlMode != nullptr) {
        mProcessingControlMode->mControlMode &= ~_bits;
    }
}

bool QlmController::addControlModeInPocessingControlMode_l(uint32_t _bits)
{
    if (mProcessingControlMode == nullptr) {
        return false;
    }
    const uint32_t before = mProcessingControlMode->mControlMode;
    // The steps run in a fixed order, so a bit added for a step that has already been passed takes
    // effect only if the mode is run again from the top.
    mProcessingControlMode->mControlMode |= _bits;
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "State:", _bits, ", Before:", before,
             ", After:", mProcessingControlMode->mControlMode);
    return true;
}

bool QlmController::removeControl(uint32_t _control_mode)
{
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "_control_mode:", _control_mode);
    // Concerns the mode in progress alone; entries still queued keep their bits. The result is
    // true when at least one of the bits was set.
    return checkAndRemoveControlMode_l(_control_mode);
}

void QlmController::addPostControl(VOSK_FUNC_ITEM_e _item)
{
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "_item:", _item, getFuncItemName(_item));
    // This only queues the item and starts no run; processPostControlMode_l() picks it up when a
    // run gets that far. The entry carries no mode or technology bits, and duplicates are kept.
    mPostControlModeList.push_back(
        std::make_shared<QlmControllerMode>(0, 0, "", ReconnectSuspension::Suspend(), _item));
}

bool QlmController::checkPostControl(VOSK_FUNC_ITEM_e _itemToCheck, bool _remove)
{
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "checkPostControl()", " _itemToCheck:", _itemToCheck,
             ", _remove:", _remove, ", mPostControlModeList.size():", mPostControlModeList.size());
    // FUNC_ITEM_MAX is the "no item" value that addControl() gives its entries, so it cannot be
    // looked for.
    if (_itemToCheck == FUNC_ITEM_MAX) {
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_ERROR, kErr, "_itemToCheck is invalid! Return!");
        return false;
    }
    if (mPostControlModeList.empty()) {
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "mPostControlModeList is empty! Return!");
        return false;
    }
    bool found = false;
    // The walk goes on after a match because an item may be queued more than once. Removing A from
    // A, B, A leaves B and returns true.
    for (auto it = mPostControlModeList.begin(); it != mPostControlModeList.end();) {
        if ((*it)->mItem == _itemToCheck) {
            TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Found matched!");
            found = true;
            if (_remove) {
                // erase() already returns the following entry, so the increment below is skipped;
                // otherwise that entry would be passed over unchecked.
                it = mPostControlModeList.erase(it);
                continue;
            }
        } else {
            TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Not matched!", ", Extracted item:", (*it)->mItem);
        }
        ++it;
    }
    return found;
}

bool QlmController::postActionFromController_l(VOSK_ACTION_e _action, const std::string& _deviceId,
                                               TECHNOLOGY_e _technology)
{
    // The action is handled later from the policy manager's queue, so the return value tells about
    // the push and not about the action's outcome.
    return mUtilEvent.pushAndNotify(
        THREAD_POLICY_MANAGER,
        std::make_unique<EventActionFromController>(static_cast<int>(_action), _deviceId, static_cast<int>(_technology)),
        false);
}
