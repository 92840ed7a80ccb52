// Reconnect requests to the reconnect manager, the questions about its current item, and the
// permission wait before the boot reconnection.
#include "common/Settings.h"
#include "tarq/communicator/QlmCommunicatorStubImpl.h"
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/HandlerLog.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/handlers/permission/QlmPermission.h"
#include "tarq/reconnect/QlmReconnector.h"
#include "tarq/reconnect/medium/QlmCMC_BT.h"
#include "tarq/reconnect/medium/QlmCMC_WLAN.h"
#include "tarq/runtime/event/EventReconnect.h"
#include "tarq/runtime/timer/RequestTimers.h"

using namespace handler_log;
using vosk::kErr;
using vosk::kWarn;

namespace {

// Message and type of a reconnect request by its action.
void classify(RECONNECT_ACTION_e action, int& message, RECONNECT_TYPE_e& type)
{
    switch (action) {
    case RECACT_START:
    case RECACT_START_BOOT_ON:
    case RECACT_START_LAST_CONNECTED:
        message = REC_MSG_ACTION_TO_RECONNECTOR;
        type = RECTYPE_ALL;
        return;
    case RECACT_START_BT_LINKLOSS:
    case RECACT_START_WL_DISCON:
    case RECACT_START_WL_CONN_FAILED:
        message = REC_MSG_ACTION_TO_RECONNECTOR;
        type = RECTYPE_REPEAT;
        return;
    case RECACT_START_ONE_ON_CCC:
        message = REC_MSG_ACTION_TO_RECONNECTOR_ONCE;
        type = RECTYPE_ONCE_CCC;
        return;
    default:
        message = REC_MSG_ACTION_TO_RECONNECTOR_ONCE;
        type = RECTYPE_ONCE;
        return;
    }
}

} // namespace

bool QlmHandler::sendEventReconnectOneToReconnectManager(std::string deviceId, TECHNOLOGY_e technology,
                                                         RECONNECT_ACTION_e action, const ReconnectOneOptions& options)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _action:", getReconnectActionName(action));
    QlmReconnectInfo record(action);
    record.mPresetDeviceId = deviceId;
    record.mDeviceId = deviceId;
    record.mPresetTechnology = technology;
    record.mTechnology = technology;
    record.mFromBtTurnOn = options.fromBtTurnOn;
    record.mAllowCarplayOnMaxSlot = options.allowCarplayOnMaxSlot;
    int message = REC_MSG_ACTION_TO_RECONNECTOR_ONCE;
    classify(action, message, record.mType);
    return mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::make_unique<EventActionToReconnector>(record, message),
                                    false);
}

bool QlmHandler::sendEventReconnectToReconnectManager(RECONNECT_ACTION_e action, std::string deviceId,
                                                      TECHNOLOGY_e technology)
{
    return sendEventReconnectOneToReconnectManager(deviceId, technology, action);
}

bool QlmHandler::checkSameWithOngoingReconnectItem(std::string deviceId, TECHNOLOGY_e technology,
                                                   RECONNECT_TYPE_e recType)
{
    if (mOpMode != OPMODE_RECONNECT) {
        return false;
    }
    QlmReconnectInfo item(RECACT_MAX);
    if (!mUtil.getReconnectObject(item) || item.mAction == RECACT_MAX) {
        return false;
    }
    if (item.mDeviceId == deviceId && item.mTechnology == technology &&
        (recType == RECTYPE_MAX || recType == item.mType)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "same with reconnect item and _recType");
        return true;
    }
    return false;
}

bool QlmHandler::checkCompleteReconnectOngoing()
{
    if (mOpMode != OPMODE_RECONNECT) {
        return false;
    }
    QlmReconnectInfo item(RECACT_MAX);
    if (!mUtil.getReconnectObject(item) || item.mAction == RECACT_MAX || item.mType != RECTYPE_ALL) {
        return false;
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "Complete reconnect is ongoing");
    return true;
}

void QlmHandler::clearUsbAddedButNotProcessed()
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG);
    mHdlrList.clearUsbAddInReconnList();
}

bool QlmHandler::isTechConnectWithReconnector(TECHNOLOGY_e technology)
{
    switch (technology) {
    case TECH_ANDROIDAUTO_WIRED:
    case TECH_MIRRORLINK_WIRELESS:
    case TECH_MIRRORLINK_WIRED:
    case TECH_BCL_ANDROID_WIRELESS:
    case TECH_BCL_ANDROID_WIRED:
    case TECH_BCL_UNKNOWN_WIRELESS:
        return true;
    default:
        return false;
    }
}

void QlmHandler::setCallbackOnSendWirelessCapa()
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG);
    QlmReconnector::setSendCheckWirelessCapaToCoreCallback(
        [this](std::string deviceId, std::string interfaceName, std::string btMac, TECHNOLOGY_e technology,
               bool responseRequired) {
            std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
            return sendCheckWirelessCapabilityToCore(deviceId, interfaceName, btMac, technology, responseRequired);
        });
}

// ---- Permission wait ----

namespace {

bool postBootReconnect(QlmUtilEvent& utilEvent)
{
    QlmReconnectInfo record(RECACT_START_BOOT_ON);
    record.mType = RECTYPE_ALL;
    return utilEvent.pushAndNotify(THREAD_POLICY_MANAGER, std::make_unique<EventActionToReconnector>(record), false);
}

} // namespace

int QlmHandler::permissionInfoTimeoutMs()
{
    return zorv::positiveSetting("TARQ_PERMISSION_WAIT_MS", kPermissionInfoTimeoutMs);
}

// The waiting flag is taken (tested and cleared at once) by whichever of the permission
// information and the time-out comes first; only that one starts the boot reconnection.
void QlmHandler::onPermissionInfo(bool startWaiting)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_startWaiting:", startWaiting);
    std::lock_guard<std::mutex> lock(mMutexForPermissionInfo);
    if (startWaiting) {
        mPermissionInfoTimerKey =
            startRequestTimer(QLM_COMM_MSG_TIMEOUT_PERMISSION, permissionInfoTimeoutMs(), "onPermissionInfo");
        QlmPermission::getInstance()->setWaitingProcess(true);
        if (mPermissionInfoTimerKey == kNoHandlerTimer) {
            // Without its guard the wait would never end: give up waiting at once.
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "Timer not started! Reconnect without waiting.");
            if (QlmPermission::getInstance()->takeWaitingProcess()) {
                QlmPermission::getInstance()->setDefaultValueOnUnregisteredItems();
                postBootReconnect(mUtilEvent);
            }
        }
        return;
    }
    if (!QlmPermission::getInstance()->takeWaitingProcess()) {
        return;
    }
    RequestTimers::getInstance().erase(mPermissionInfoTimerKey);
    mPermissionInfoTimerKey = kNoHandlerTimer;
    postBootReconnect(mUtilEvent);
}

bool QlmHandler::leavesReconnectToBoot_l()
{
    if (QlmPermission::getInstance()->isReadyOnSystemBootOn()) {
        return false;
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO,
             "The permissions are not known yet: the boot reconnection reconnects the known devices once they are");
    return true;
}

void QlmHandler::setCallbackOnPermissionInfo(std::shared_ptr<QlmCommunicatorStubImpl> stub)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG);
    if (!stub) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "_stub is nullptr!");
        return;
    }
    stub->setPermissionInfoCallback([this](bool startWaiting) { onPermissionInfo(startWaiting); });
}

bool QlmHandler::postHandleTimeOutForPermissionInfo_l()
{
    // Its caller's line names the expiry; the defaults stand in for the permissions not sent.
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "");
    {
        std::lock_guard<std::mutex> lock(mMutexForPermissionInfo);
        mPermissionInfoTimerKey = kNoHandlerTimer;
    }
    if (!QlmPermission::getInstance()->takeWaitingProcess()) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "Permission information arrived already.");
        return false;
    }
    QlmPermission::getInstance()->setDefaultValueOnUnregisteredItems();
    return postBootReconnect(mUtilEvent);
}

// ---- Reconnect conditions ----

namespace {

// The technology looked at instead when the requested one was not the last connected.
TECHNOLOGY_e lastConnectedAlternative(TECHNOLOGY_e technology)
{
    switch (technology) {
    case TECH_ANDROIDAUTO_WIRED: return TECH_MIRRORLINK_WIRED;
    case TECH_BCL_ANDROID_WIRED: return TECH_MIRRORLINK_WIRED;
    case TECH_CARPLAY_WIRED: return TECH_BCL_IOS_WIRED;
    case TECH_HICAR_WIRED: return TECH_BCL_ANDROID_WIRED;
    default: return TECH_MAX;
    }
}

} // namespace

bool QlmHandler::checkReconnectCondition(std::string deviceId, TECHNOLOGY_e& technology, const ReconnectChecks& checks)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _checkLastConnected:", checks.lastConnected);
    if (!mKnownDeviceList->isPontiloTechnology(technology)) {
        return false;
    }
    if (!mUtil.getReconnectEnableSignal()) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "getReconnectEnableSignal() is false! Return!");
        return false;
    }
    if (!mUtil.getReliabilityOnUSB() || mKnownDeviceList->checkPontiloSessionConnectedAlready() ||
        mKnownDeviceList->checkPontiloSessionOnState(SESSION_STATE_CONNECTING, "") ||
        mDiscoveredDeviceList->checkPontiloSessionOnState(SESSION_STATE_CONNECTING, "")) {
        return false;
    }
    if (checks.lastConnected && !mKnownDeviceList->isTechnologyLastConnected(deviceId, technology)) {
        const TECHNOLOGY_e alternative = lastConnectedAlternative(technology);
        const TECHNOLOGY_e shown = alternative == TECH_MAX ? technology : alternative;
        if (alternative == TECH_MAX || !mKnownDeviceList->isTechnologyLastConnected(deviceId, alternative)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "last_connected was not set.", " Do not auto connect! (state:",
                     static_cast<unsigned>(mKnownDeviceList->getSessionState(deviceId, shown)), ")");
            return false;
        }
        technology = alternative;
    }
    if (mKnownDeviceList->isTechnologyInConnectingOrConnected(deviceId, technology)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "isTechnologyInConnectingOrConnected() is true! Return!");
        return false;
    }
    if (!isPossibleToConnectWithTechnology(technology)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "IsPossibleToConnectWithTechnology() failed!");
        return false;
    }
    if (mUtilDevice.isTechnologyWired(technology) && mKnownDeviceList->isTechnologyTempNotAvailable(deviceId, technology)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "isTechnologyWired() is true. But not in USB port! Return!");
        return false;
    }
    if (mUtilDevice.isTechnologyWireless(technology) && !checkWirelessCondition_l(deviceId, technology)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "checkWirelessCondition_l() failed! Return!");
        return false;
    }
    bool allowMutualExclTechWithHfpOnMaxSlot = false;
    if (checks.sameDeviceExclusion) {
        if (!checkMutualExclusiveConditionOnSameDevice_l(deviceId, technology, checks.lastConnected,
                                                         allowMutualExclTechWithHfpOnMaxSlot)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn,
                     "checkMutualExclusiveConditionOnSameDevice_l() is false! Return false!");
            return false;
        }
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "checkMutualExclusiveConditionOnSameDevice_l() is true. Go on ~");
    } else {
        allowMutualExclTechWithHfpOnMaxSlot = true;
    }
    if (!mKnownDeviceList->checkAvailableWithMaxTelephonySlot(deviceId, technology,
                                                              allowMutualExclTechWithHfpOnMaxSlot)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "checkAvailableWithMaxTelephonySlot() is false!");
        return false;
    }
    if ((technology == TECH_ANDROIDAUTO_WIRELESS || technology == TECH_ANDROIDAUTO_WIRED) &&
        mKnownDeviceList->getDisconnectReason(deviceId, technology) == DISCONN_REASON_NOT_SUPPORTED) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "This device does not support _technology:", text(technology));
        return false;
    }
    return QlmPermission::getInstance()->checkReconnectCondition(technology);
}

bool QlmHandler::checkMutualExclusiveConditionOnSameDevice_l(std::string deviceId, TECHNOLOGY_e technology,
                                                             bool checkLastConnected,
                                                             bool& allowMutualExclTechWithHfpOnMaxSlot)
{
    const bool lastConnected = mKnownDeviceList->isTechnologyLastConnected(deviceId, technology);
    if (mKnownDeviceList->isTechnologyConnected(deviceId, TECH_A2DP_AVRCP)) {
        if (!checkLastConnected) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn,
                     "A2DP is connected and trying reconnect Pontilo! Return false!");
            return false;
        }
        if (!lastConnected) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn,
                     "A2DP is connected and _technology's last_connected is false! Return false!");
            return false;
        }
    }
    if (mKnownDeviceList->isTechnologyConnected(deviceId, TECH_HFP) &&
        mUtilDevice.isTechMutuallyExclusiveWithHFP(technology)) {
        if (!checkLastConnected) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn,
                     "HFP Connected && trying _technology is mutually exclusive with HFP! Return false!");
            return false;
        }
        if (!lastConnected) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn,
                     "HFP is connected && trying _technology's last_connected is false! Return false!");
            return false;
        }
        allowMutualExclTechWithHfpOnMaxSlot = true;
    }
    return true;
}

// The medium controllers answer whether Bluetooth and the access point are up; until a medium
// has reported its boot, its condition holds, as it does for the time of a Bluetooth restart.
bool QlmHandler::checkWirelessCondition_l(std::string deviceId, const TECHNOLOGY_e& technology)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology));
    // Before Bluetooth has booted, or while it restarts, nothing is known of its switch: the
    // check passes.
    const bool needsBluetooth = technology == TECH_CARPLAY_WIRELESS || technology == TECH_ANDROIDAUTO_WIRELESS;
    if (needsBluetooth && !mUtil.getBtRestartWaitState() && QlmCMC_BT::isBootedUp() &&
        !QlmCMC_BT::checkSwitchedOnUI()) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "QlmCMC_BT::checkSwitchedOnUI() is false! Return!");
        return false;
    }
    if (mUtilDevice.isTechnologyCLWL(technology)) {
        if (!mKnownDeviceList->isTechInDevIDStatusOn(deviceId, technology, SESSION_STATE_SUPPORTED) &&
            !mDiscoveredDeviceList->isTechInDevIDStatusOn(deviceId, technology, SESSION_STATE_SUPPORTED)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "CLWL Not supported. Return!");
            return false;
        }
    } else if (QlmCMC_WLAN::isBootedUp() && !QlmCMC_WLAN::checkAccessPointActive()) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "QlmCMC_WLAN::checkAccessPointActive() is false! Return!");
        return false;
    }
    if (mUtil.getCountryCodeChangingState()) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "getCountryCodeChangingState() is true! Return!");
        return false;
    }
    if (technology == TECH_ANDROIDAUTO_WIRELESS && mUtil.getWifiAPBandType() == 1) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "AP'band is 2.4GHz only! AAWL is unavailable! Return!");
        return false;
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "BT and WiFi check done. Go on.");
    return true;
}

bool QlmHandler::reconnectOnUsbAddedButNotProcessed()
{
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    if (!mHdlrList.getUsbAddInReconnList(deviceId, technology)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "Usb Added In Reconnect Mode Device Not Found");
        return false;
    }
    if (mOpMode == OPMODE_RECONNECT) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "Reconnect is not finished! Return!");
        return false;
    }
    if (checkReconnectCondition(deviceId, technology)) {
        return sendEventReconnectOneToReconnectManager(deviceId, technology, RECACT_START_ONE);
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "checkReconnectCondition false.");
    mHdlrList.checkUsbAddInReconnList(deviceId, false);
    return false;
}
