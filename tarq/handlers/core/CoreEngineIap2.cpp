// iAP2 connect and disconnect results of the CarPlay core.
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/core/CoreEngineLog.h"
#include "tarq/handlers/core/QlmHandlerCoreEngine.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"

using namespace core_log;

namespace {

bool isCarplay(TECHNOLOGY_e technology)
{
    return technology == TECH_CARPLAY_WIRELESS || technology == TECH_CARPLAY_WIRED;
}

} // namespace

bool QlmHandlerCoreEngine::onIAP2ConnectDone(APPREQ_TYPE appReqType, VOSK_RESULT_e result, std::string deviceId,
                                             TECHNOLOGY_e technology, bool roleSwitchDone)
{
    info(__func__, "_appReqType:", text(appReqType), ", _result:", number(result), ", _deviceId:", deviceId,
         ", _technology:", text(technology), ", _roleSwitchDone:", roleSwitchDone);
    if (result == VOSKRES_FAIL) {
        if (technology == TECH_CARPLAY_WIRED) {
            if (!handleConnectFailed_l(appReqType, deviceId, TECH_CARPLAY_WIRED, roleSwitchDone, false, false, false)) {
                error(__func__, "handleConnectFailed_l() failed!");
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
        error(__func__, "Unknown Result");
        if (isCarplay(technology)) {
            mKnownDeviceList->updateIAP2SessionState(deviceId, technology, SESSION_STATE_CONNECTING, false);
            updateListAndNoticeToApp(DLIST_KNOWN, false);
        }
        sendEventRequestDone(VOSKRES_FAIL, deviceId, technology);
        return false;
    }
    if (!isCarplay(technology)) {
        error(__func__, "Unknown Behaviour. tech: ", number(technology));
        return false;
    }
    mKnownDeviceList->updateIAP2SessionState(deviceId, technology, SESSION_STATE_CONNECTING, false);
    mKnownDeviceList->updateIAP2SessionState(deviceId, technology, SESSION_STATE_CONNECTED, true);
    if (mKnownDeviceList->isTechnologyConnected(deviceId, TECH_CARPLAY_WIRELESS)) {
        info(__func__, "Already Connected to CPWL. Same Device Connected Wired RoleSwitch Done.");
        if (checkNeedToMeetMaxTelephonySlot(deviceId, true, false)) {
            info(__func__, "checkNeedToMeetMaxTelephonySlot() is true.");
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
            error(__func__, "handleIAP2OnCPWLDisconnect() failed!");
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
    info(__func__, "_result:", number(result), ", _deviceId:", deviceId, ", _technology:", text(technology),
         ", _appReqType:", text(appReqType));
    if (!mHdlrList.checkConnectedBeforeDisconnectReqList(deviceId, TECH_IAP2_WIRED, false)) {
        debug(__func__, "checkConnectedBeforeDisconnectReqList() is false");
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
            error(__func__, "handleIAP2DisconnectRecovery_l false.");
        }
        return done;
    }
    case APPREQ_DISCONN_TIMEOUT: {
        if (!mKnownDeviceList->isTechnologyConnected(deviceId, TECH_CARPLAY_WIRELESS) &&
            !mHdlrList.checkAbnormalDisconnectOnCpwlAfterReqForCpwdList(deviceId, true)) {
            mHdlrList.addAppReqList(APPREQ_DISCONN_TIMEOUT, deviceId, "", technology, TECH_MAX, false);
            return true;
        }
        info(__func__, "CP.engine will not send more!");
        USB_INFO_s usbInfo;
        if (sendPortReset_l(deviceId, usbInfo, true)) {
            mHdlrList.addPortResetList(PR_DISCONN_RECOVERY, usbInfo.serial, deviceId, technology, "");
        } else {
            error(__func__, "sendPortReset_l() failed!");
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
        if (!onDisconnectDoneOnWiredCore_l(APPREQ_REPLACE, deviceId, TECH_CARPLAY_WIRED, false, false)) {
            error(__func__, "Fail to onDisconnectDoneOnWiredCore_l");
            return false;
        }
        return true;
    case APPREQ_DEL: {
        if (anyCarplayDisconnecting()) {
            mHdlrList.addAppReqList(APPREQ_DEL, deviceId, "", TECH_MAX, TECH_MAX, false);
            return true;
        }
        if (mKnownDeviceList->isTechInDevIDStatusOn(deviceId, technology, SESSION_STATE_TEMP_NOT_AVAILABLE)) {
            debug(__func__, "Usb removed device");
            const bool done = handleTechnologyDisconnectDoneOnDelete(deviceId, technology);
            if (!done) {
                error(__func__, "handleTechnologyDisconnectDoneOnDelete failed!");
            }
            return done;
        }
        USB_INFO_s usbInfo;
        if (!sendPortReset_l(deviceId, usbInfo, true)) {
            error(__func__, "Fail to sendPortReset_l.");
            return false;
        }
        mHdlrList.addPortResetList(PR_DEL, usbInfo.serial, deviceId, technology, "");
        return true;
    }
    default:
        info(__func__, "Unknown App Request Type. appReqType : ", number(appReqType));
        return false;
    }
}

bool QlmHandlerCoreEngine::handleIAP2DisconnectRecovery_l(std::string deviceId, TECHNOLOGY_e technology,
                                                          bool fromController)
{
    info(__func__, "_deviceId:", deviceId, ", _technology:", text(technology), ", _fromController:", fromController);
    if (!isTechnologyWired(technology)) {
        return true;
    }
    USB_INFO_s usbInfo;
    if (!mKnownDeviceList->getUsbInfo(deviceId, usbInfo)) {
        error(__func__, "getUsbInfo() failed!");
        return false;
    }
    if (!sendPortReset_l(deviceId, usbInfo, true)) {
        error(__func__, "Fail to sendPortReset_l.");
        return false;
    }
    info(__func__, "send port reset for recovery");
    mHdlrList.addPortResetList(fromController ? PR_DISCONN_FROM_CTRL : PR_DISCONN_RECOVERY, usbInfo.serial, deviceId,
                               technology, "");
    return true;
}

bool QlmHandlerCoreEngine::checkIAP2DeviceConnected_l(std::string deviceId)
{
    info(__func__, "_deviceId:", deviceId);
    return mKnownDeviceList->isTechnologyInConnectingOrConnected(deviceId, TECH_CARPLAY_WIRELESS) ||
           mKnownDeviceList->isTechnologyInConnectingOrConnected(deviceId, TECH_CARPLAY_WIRED) ||
           mKnownDeviceList->isTechnologyConnected(deviceId, TECH_IAP2_WIRELESS);
}
