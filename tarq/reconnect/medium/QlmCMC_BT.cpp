// The Bluetooth medium controller.
#include "tarq/reconnect/medium/QlmCMC_BT.h"

#include <memory>
#include <mutex>

#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/reconnect/ReconnectWaitTime.h"
#include "tarq/runtime/event/EventMedium.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/util/QlmUtil.h"

DltContext QlmCMC_BT::QLM_CMC_B = {};
QlmCMC_BT::BT_STATUS_s QlmCMC_BT::mBTStatus;

namespace {

using vosk::kErr;
using vosk::kWarn;

} // namespace

std::string QlmCMC_BT::tag(const char* _method)
{
    return std::string("[CMCB][") + _method + "] ";
}


QlmCMC_BT::QlmCMC_BT()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(QLM_CMC_B, "CMCB", "QlmCMC_BT");
    TARQ_LOG(QLM_CMC_B, DLT_LOG_DEBUG, "constructor");
}

QlmCMC_BT::~QlmCMC_BT()
{
    TARQ_LOG(QLM_CMC_B, DLT_LOG_DEBUG, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(QLM_CMC_B);
    // Under the medium-response lock: a wake-up that is running finishes before the object goes.
    util().clearWakeUpCallbackOnMediumResponse(M_BT);
}

void QlmCMC_BT::setStatus(VOSK_MEDIUM_FUNC_ITEM_e _item, VOSK_FUNC_MODE_e _mode)
{
    std::lock_guard<std::mutex> lock(mSetMutex);
    TARQ_LOG(QLM_CMC_B, DLT_LOG_DEBUG, "_item:", static_cast<unsigned>(_item), ", _mode:",
             static_cast<unsigned>(_mode));
    switch (_item) {
    case MF_BOOT:
        TARQ_LOG(QLM_CMC_B, DLT_LOG_DEBUG, "case BT_STATUS_TYPE_FULLY_BOOTED_UP:");
        if (_mode == mBTStatus.fullyBootedUp) {
            TARQ_LOG(QLM_CMC_B, DLT_LOG_DEBUG, "duplicated setting.. return!");
        } else {
            mBTStatus.fullyBootedUp = _mode;
        }
        // Bluetooth is back after the restart of a country-code change: a switch that was on
        // before is handled as the user switching Bluetooth on, so reconnection starts again.
        if (isOn(mBTStatus.fullyBootedUp) && util().getBtRestartWaitState()) {
            util().setBtRestartWaitState(false);
            if (mBTStatus.switchedOnUI == FM_ON) {
                TARQ_LOG(QLM_CMC_B, DLT_LOG_WARN, kWarn, "BT boot on after switch on.",
                         " Do trigger reconnect like BT switch on by user.");
                utilEvent().pushAndNotify(THREAD_POLICY_MANAGER,
                                          std::make_unique<EventInformMediumOpMode>(M_BT, MF_SWITCH, FM_ON_USER,
                                                                                    WIFI_MODE_UNKNOWN),
                                          false);
            }
        }
        break;
    case MF_SWITCH:
        TARQ_LOG(QLM_CMC_B, DLT_LOG_DEBUG, "case BT_STATUS_TYPE_SWITCHED_ON_UI:");
        if (_mode != mBTStatus.switchedOnUI) {
            mBTStatus.switchedOnUI = _mode;
        } else {
            TARQ_LOG(QLM_CMC_B, DLT_LOG_DEBUG, "duplicated setting.. return!");
        }
        break;
    default:
        TARQ_LOG(QLM_CMC_B, DLT_LOG_ERROR, kErr, "unexpected item type !");
        break;
    }
}

bool QlmCMC_BT::isBootedUp()
{
    std::lock_guard<std::mutex> lock(mSetMutex);
    return answerBootedUp(&QLM_CMC_B, tag(__func__), mBTStatus.fullyBootedUp);
}

bool QlmCMC_BT::checkSwitchedOnUI()
{
    std::lock_guard<std::mutex> lock(mSetMutex);
    TARQ_LOG(QLM_CMC_B, DLT_LOG_DEBUG, "mBTStatus.switchedOnUI:",
             static_cast<unsigned>(mBTStatus.switchedOnUI));
    return isOn(mBTStatus.switchedOnUI);
}

bool QlmCMC_BT::checkFullyBootedUp()
{
    std::unique_lock<std::mutex> lock(mSetMutex);
    TARQ_LOG(QLM_CMC_B, DLT_LOG_DEBUG);
    if (util().getBtRestartWaitState()) {
        // Bluetooth restarts by itself: wait for its own boot report without asking.
        lock.unlock();
        arm(&mMutexForBT, &mResponseDelivered);
        if (!registerCallbackOnMediumResponse_l()) {
            TARQ_LOG(QLM_CMC_B, DLT_LOG_ERROR, kErr, "registerCallbackOnMediumResponse_l false!");
            return false;
        }
        waitForBootReport();
        lock.lock();
    }
    if (checkBootedOn(mBTStatus.fullyBootedUp)) {
        return true;
    }
    arm(&mMutexForBT, &mResponseDelivered);
    if (!registerCallbackOnMediumResponse_l()) {
        TARQ_LOG(QLM_CMC_B, DLT_LOG_ERROR, kErr, "registerCallbackOnMediumResponse_l false!");
        return false;
    }
    // A lost post ends as a time-out.
    sendEventCheckToBT_l(MF_BOOT);
    lock.unlock();
    waitForBootReport();
    lock.lock();
    return checkBootedOn(mBTStatus.fullyBootedUp);
}

void QlmCMC_BT::waitForBootReport()
{
    const int seconds = ReconnectWaitTime::seconds(kMediumResponseWaitSec);
    if (util().wait(&mCondForBT, &mMutexForBT, seconds, &mResponseDelivered, CLOCK_MONOTONIC)) {
        std::lock_guard<std::mutex> lock(mSetMutex);
        // A step of the boot check; the stack's state is the frame's line of its report.
        TARQ_LOG_AS(QLM_CMC_B, DLT_LOG_DEBUG, "checkFullyBootedUp",
                    "Received! mBTStatus.fullyBootedUp:", static_cast<unsigned>(mBTStatus.fullyBootedUp));
        return;
    }
    // No Bluetooth application has answered: one that is not up yet (it starts after the daemon,
    // or restarts) is asked again at the reconnection's next check, and it reports its boot
    // state by itself as it starts. A state, not a fault of the daemon's.
    TARQ_LOG_AS(QLM_CMC_B, DLT_LOG_INFO, "checkFullyBootedUp", "mUtil.wait() failed!");
    util().clearWakeUpCallbackOnMediumResponse(M_BT);
}

bool QlmCMC_BT::checkAnotherBTDeviceConnected(std::string _deviceId)
{
    TARQ_LOG(QLM_CMC_B, DLT_LOG_INFO, "_deviceId:", _deviceId);
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    if (!mKnownDeviceList->checkBTConnected()) {
        return false;
    }
    return !mKnownDeviceList->checkDeviceBTConnected(_deviceId);
}

bool QlmCMC_BT::registerCallbackOnMediumResponse_l()
{
    TARQ_LOG(QLM_CMC_B, DLT_LOG_DEBUG);
    if (!util().setWakeUpCallbackOnMediumResponse(M_BT, [this]() { wakeUpOnResponse(); })) {
        TARQ_LOG(QLM_CMC_B, DLT_LOG_ERROR, kErr, "registerCallback fail!");
        return false;
    }
    return true;
}

bool QlmCMC_BT::sendEventCheckToBT_l(VOSK_MEDIUM_FUNC_ITEM_e _item)
{
    TARQ_LOG(QLM_CMC_B, DLT_LOG_DEBUG);
    return utilEvent().pushAndNotify(THREAD_COMMUNICATOR, std::make_unique<EventCheckToBT>(_item), false);
}

void QlmCMC_BT::wakeUpOnResponse()
{
    TARQ_LOG(QLM_CMC_B, DLT_LOG_DEBUG);
    if (util().getBtRestartWaitState()) {
        util().setBtRestartWaitState(false);
    }
    util().wakeup(&mCondForBT, &mMutexForBT, &mResponseDelivered);
}
