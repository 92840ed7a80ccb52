// iAP2 connect and disconnect results of the CarPlay core.
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/core/CoreEngineLog.h"
#include "tarq/handlers/core/QlmHandlerCoreEngine.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"

using namespace core_log;
using vosk::kErr;

namespace {

bool isCarplay(TECHNOLOGY_e technology)
{
    return technology == TECH_CARPLAY_WIRELESS || technology == TECH_CARPLAY_WIRED;
}

} // namespace

bool QlmHandlerCoreEngine::onIAP2ConnectDone(APPREQ_TYPE appReqType, VOSK_RESULT_e result, std::string deviceId,
                                             TECHNOLOGY_e technology, bool roleSwitchDone)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_appReqType:", text(appReqType), ", _result:", number(result),
             ", _deviceId:", deviceId, ", _technology:", text(technology), ", _roleSwitchDone:", roleSwitchDone);
    if (result == VOSKRES_FAIL) {
        if (technology == TECH_CARPLAY_WIRED) {
            if (!handleConnectFailed_l(appReqType, deviceId, TECH_CARPLAY_WIRED,
                                       ConnectFailure().RoleSwitchDone(roleSwitchDone))) {
                TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "handleConnectFailed_l() failed!");
                return false;
            }
            return true;
        }
        // Nothing else answers the request of this connect: it fails here and its mark goes.
        if (isCarplay(technology)) {
            mKnownDeviceList->updateIAP2SessionState(deviceId, technology, SESSION_STATE_CONNECTING, false);
            updateListAndNoticeToApp(DLIST_KNOWN, false);
        }
        sendEventRequestDone(VOSKRES_FAIL, deviceId, technology);
        return true;
    }
    if (result != VOSKRES_SUCCESS) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "Unknown Result");
        if (isCarplay(technology)) {
            mKnownDeviceList->updateIAP2SessionState(deviceId, technology, SESSION_STATE_CONNECTING, false);
            updateListAndNoticeToApp(DLIST_KNOWN, false);
        }
        sendEventRequestDone(VOSKRES_FAIL, deviceId, technology);
        return false;
    }
    if (!isCarplay(technology)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "Unknown Behaviour. tech: ", number(technology));
        return false;
    }
    mKnownDeviceList->updateIAP2SessionState(deviceId, technology, SESSION_STATE_CONNECTING, false);
    mKnownDeviceList->updateIAP2SessionState(deviceId, technology, SESSION_STATE_CONNECTED, true);
    if (mKnownDeviceList->isTechnologyConnected(deviceId, TECH_CARPLAY_WIRELESS)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO,
                 "Already Connected to CPWL. Same Device Connected Wired RoleSwitch Done.");
        if (checkNeedToMeetMaxTelephonySlot(deviceId, ReplaceAnswer::RequestDone)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "checkNeedToMeetMaxTelephonySlot() is true.");
            return true;
        }
        if (QlmHandlerSwitch::getInstance()->isInReplace()) {
            return handleSwitchDevice();
        }
        sendEventRequestDone(VOSKRES_SUCCESS, deviceId, technology);
        return true;
    }
    if (mHdlrList.checkAbnormalDisconnectOnCpwlAfterReqForCpwdList(deviceId, true)) {
        if (!handleIAP2OnCPWLDisconnect(deviceId, APPREQ_DISCONN_RECOVERY)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "handleIAP2OnCPWLDisconnect() failed!");
            finalizeOnAbnormalDisconnectOnCpwlAfterReqForCpwd(deviceId);
            sendEventRequestDone(VOSKRES_SUCCESS, deviceId, technology);
        }
        return true;
    }
    // The request stays open for the CarPlay session result.
    if (appReqType == APPREQ_REPLACE) {
        mHdlrList.addAppReqList(APPREQ_REPLACE, deviceId, "", TECH_MAX, TECH_MAX, false);
    } else {
        mHdlrList.addAppReqList(APPREQ_CONN, deviceId, "", technology, TECH_MAX, false);
    }
    return true;
}

bool QlmHandlerCoreEngine::onIAP2DisconnectDone(VOSK_RESULT_e result, std::string deviceId, TECHNOLOGY_e technology,
                                                APPREQ_TYPE appReqType)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_result:", number(result), ", _deviceId:", deviceId,
             ", _technology:", text(technology), ", _appReqType:", text(appReqType));
    if (!mHdlrList.checkConnectedBeforeDisconnectReqList(deviceId, TECH_IAP2_WIRED, false)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "checkConnectedBeforeDisconnectReqList() is false");
    }
    if (result != VOSKRES_SUCCESS) {
        mKnownDeviceList->updateIAP2SessionState(deviceId, technology, SESSION_STATE_CONNECTED, true);
        mKnownDeviceList->updateIAP2SessionState(deviceId, technology, SESSION_STATE_DISCONNECTING, false);
        sendEventRequestDone(result, deviceId, technology);
        processControlMode();
        return true;
    }
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTING, false);
    for (SESSION_STATE_e bit : {SESSION_STATE_CONNECTING, SESSION_STATE_CONNECTED, SESSION_STATE_DISCONNECTING}) {
        mKnownDeviceList->updateIAP2SessionState(deviceId, technology, bit, false);
    }
    const auto anyCarplayDisconnecting = [&]() {
        return mKnownDeviceList->isTechnologyDisconnecting(deviceId, TECH_CARPLAY_WIRED) ||
               mKnownDeviceList->isTechnologyDisconnecting(deviceId, TECH_CARPLAY_WIRELESS);
    };
    switch (appReqType) {
    case APPREQ_CONN:
    case APPREQ_DISCONN_LASTCONNECTED_OFF:
    case APPREQ_DISCONN_LASTCONNECTED_ON:
    case APPREQ_DISCONN_FROM_CONTROLLER:
    case APPREQ_FACTORY_RESET:
        mHdlrList.addAppReqList(appReqType, deviceId, "", technology, TECH_MAX, false);
        return true;
    case APPREQ_DISCONN_RECOVERY:
    case APPREQ_DISCONN_RECOVERY_FROM_CONTROLLER: {
        const bool done = handleIAP2DisconnectRecovery_l(deviceId, technology,
                                                         appReqType == APPREQ_DISCONN_RECOVERY_FROM_CONTROLLER);
        if (!done) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "handleIAP2DisconnectRecovery_l false.");
        }
        return done;
    }
    case APPREQ_DISCONN_TIMEOUT: {
        if (!mKnownDeviceList->isTechnologyConnected(deviceId, TECH_CARPLAY_WIRELESS) &&
            !mHdlrList.checkAbnormalDisconnectOnCpwlAfterReqForCpwdList(deviceId, true)) {
            mHdlrList.addAppReqList(APPREQ_DISCONN_TIMEOUT, deviceId, "", technology, TECH_MAX, false);
            return true;
        }
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "CP.engine will not send more!");
        USB_INFO_s usbInfo;
        if (sendPortReset_l(deviceId, usbInfo, true)) {
            mHdlrList.addPortResetList(PR_DISCONN_RECOVERY, usbInfo.serial, deviceId, technology, "");
        } else {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "sendPortReset_l() failed!");
            finalizeOnAbnormalDisconnectOnCpwlAfterReqForCpwd(deviceId);
        }
        return true;
    }
    case APPREQ_REPLACE:
    case APPREQ_REPLACE_WITH_LASTCONNECTED_OFF:
        if (anyCarplayDisconnecting()) {
            mHdlrList.addAppReqList(appReqType, deviceId, "", TECH_MAX, TECH_MAX, false);
            return true;
        }
        if (!onDisconnectDoneOnWiredCore_l(APPREQ_REPLACE, deviceId, TECH_CARPLAY_WIRED, CoreDisconnect())) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "Fail to onDisconnectDoneOnWiredCore_l");
            return false;
        }
        return true;
    case APPREQ_DEL: {
        if (anyCarplayDisconnecting()) {
            mHdlrList.addAppReqList(APPREQ_DEL, deviceId, "", TECH_MAX, TECH_MAX, false);
            return true;
        }
        if (mKnownDeviceList->isTechInDevIDStatusOn(deviceId, technology, SESSION_STATE_TEMP_NOT_AVAILABLE)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Usb removed device");
            const bool done = handleTechnologyDisconnectDoneOnDelete(deviceId, technology);
            if (!done) {
                TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "handleTechnologyDisconnectDoneOnDelete failed!");
            }
            return done;
        }
        USB_INFO_s usbInfo;
        if (!sendPortReset_l(deviceId, usbInfo, true)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "Fail to sendPortReset_l.");
            return false;
        }
        mHdlrList.addPortResetList(PR_DEL, usbInfo.serial, deviceId, technology, "");
        return true;
    }
    default:
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "Unknown App Request Type. appReqType : ", number(appReqType));
        return false;
    }
}

bool QlmHandlerCoreEngine::handleIAP2DisconnectRecovery_l(std::string deviceId, TECHNOLOGY_e technology,
                                                          bool fromController)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _fromController:", fromController);
    if (!isTechnologyWired(technology)) {
        return true;
    }
    USB_INFO_s usbInfo;
    if (!mKnownDeviceList->getUsbInfo(deviceId, usbInfo)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "getUsbInfo() failed!");
        return false;
    }
    if (!sendPortReset_l(deviceId, usbInfo, true)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "Fail to sendPortReset_l.");
        return false;
    }
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "send port reset for recovery");
    mHdlrList.addPortResetList(fromController ? PR_DISCONN_FROM_CTRL : PR_DISCONN_RECOVERY, usbInfo.serial, deviceId,
                               technology, "");
    return true;
}

bool QlmHandlerCoreEngine::checkIAP2DeviceConnected_l(std::string deviceId)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_deviceId:", deviceId);
    return mKnownDeviceList->isTechnologyInConnectingOrConnected(deviceId, TECH_CARPLAY_WIRELESS) ||
           mKnownDeviceList->isTechnologyInConnectingOrConnected(deviceId, TECH_CARPLAY_WIRED) ||
           mKnownDeviceList->isTechnologyConnected(deviceId, TECH_IAP2_WIRELESS);
}
