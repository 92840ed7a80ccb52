// The controller's reordering and reconnection steps.
#include "tarq/policy/QlmController.h"
#include "tarq/policy/ControllerLog.h"
#include "tarq/runtime/event/EventMisc.h"
#include "tarq/runtime/event/EventReconnect.h"

namespace {

using controller_log::tag;

} // namespace

bool QlmController::processEnableAndDisableReordering_l()
{
    if (!checkControlMode_l(ENABLE_REORDERING | DISABLE_REORDERING)) {
        return true;
    }
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Enable or disable reordering");
    // Has to be read before both bits are removed. Enable wins: with both bits set the mode is
    // true, and with only DISABLE_REORDERING set it is false.
    const bool mode = checkControlMode_l(ENABLE_REORDERING);
    RemoveControlMode_l(ENABLE_REORDERING | DISABLE_REORDERING);
    setReorderingMode_l(mode);
    return true;
}

bool QlmController::processStopReconnector_l()
{
    if (!checkAndRemoveControlMode_l(STOP_RECONNECT)) {
        return true;
    }
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Stop reconnect manager");
    // The control mode carries its own stop order, given to addControl(), so different control
    // modes can stop the reconnection in different ways. The result is ignored and the run goes on
    // without waiting.
    startReconnectManager_l(mProcessingControlMode->mReconnectStop);
    return true;
}

bool QlmController::processEnableAndDisableReconnector_l()
{
    if (!checkControlMode_l(ENABLE_RECONNECT | DISABLE_RECONNECT)) {
        return true;
    }
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Enable or disable reconnect manager");
    // Same rule as for reordering: the enable bit decides, also when both are set, and both bits
    // are then dropped so that a resumed run does not switch again.
    const bool enable = checkControlMode_l(ENABLE_RECONNECT);
    RemoveControlMode_l(ENABLE_RECONNECT | DISABLE_RECONNECT);
    setReconnectManager_l(enable);
    return true;
}

bool QlmController::processStartReconnector_l()
{
    if (!checkAndRemoveControlMode_l(START_RECONNECT)) {
        return true;
    }
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Start reconnect manager");
    // Shares startReconnectManager_l() with the stop step; the Resume() order is what turns the
    // call into a start.
    startReconnectManager_l(ReconnectSuspension::Resume());
    return true;
}

bool QlmController::setReorderingMode_l(bool _mode)
{
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "_mode:", _mode);
    return mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::make_unique<EventReorderModeToPolicyManager>(_mode),
                                    false);
}

bool QlmController::setReconnectManager_l(bool _enable)
{
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "_enable:", _enable);
    // Switches the signal by a direct call, whereas reordering, start and stop are passed on as
    // events.
    mUtil.setReconnectEnableSignal(_enable);
    return true;
}

// Handles both directions despite its name: the order's suspend field decides between a start
// event and a suspend event. The result tells only whether the event was pushed, not whether the
// reconnection has started or stopped.
bool QlmController::startReconnectManager_l(const ReconnectSuspension& _order)
{
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "_start:", !_order.suspend,
             ", _clearAllReconnect:", _order.clearAllReconnect, ", _stopWaitCmcBootUp:", _order.stopWaitCmcBootUp);
    if (!_order.suspend) {
        // A full reconnection, so that the reconnect handler parks and resumes it like any other.
        QlmReconnectInfo reconnectInfo(RECACT_START_LAST_CONNECTED);
        reconnectInfo.mType = RECTYPE_ALL;
        return mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER,
                                        std::make_unique<EventActionToReconnector>(reconnectInfo), false);
    }
    // Passes on the whole order, so the handler of the event also receives clearAllReconnect and
    // stopWaitCmcBootUp; a start leaves them unused.
    return mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::make_unique<EventReconnectSuspend>(_order), false);
}
