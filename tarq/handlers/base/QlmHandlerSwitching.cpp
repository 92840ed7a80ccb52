// Slot limits (telephony and Bluetooth) and the steps of a replace: the queued connect and
// disconnect steps of QlmHandlerSwitch run one after the other as each request ends.
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/HandlerLog.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"

using namespace handler_log;

namespace {

constexpr uint8_t kMaxHfpSlots = 2;

void swapStates(QlmKnownDeviceList* known, const std::string& deviceId, TECHNOLOGY_e technology, uint8_t off,
                uint8_t on)
{
    known->updateSessionState(deviceId, technology, off, false);
    known->updateSessionState(deviceId, technology, on, true);
}

} // namespace

bool QlmHandler::checkTelephonySlotMaxMore()
{
    const unsigned hfp = mKnownDeviceList->getCountOnTechOfStatus(TECH_HFP, SESSION_STATE_CONNECTED);
    const unsigned projection = mKnownDeviceList->getConnectedCarplayHicarCount();
    info(__func__, "hfp:", hfp, ", carplayHicar:", projection);
    return hfp + projection > kMaxHfpSlots;
}

bool QlmHandler::checkBTMax(TECHNOLOGY_e technology)
{
    if (technology == TECH_HFP) {
        if (mKnownDeviceList->getActiveTelephonyDeviceCount() > 1) {
            info(__func__, "Telephony slot is full");
            return true;
        }
    } else if (technology == TECH_A2DP_AVRCP) {
        if (mKnownDeviceList->checkA2DPConnected() ||
            mKnownDeviceList->getCountOnTechOfStatus(TECH_A2DP_AVRCP, SESSION_STATE_CONNECTING) != 0) {
            info(__func__, "A2DP slot is full");
            return true;
        }
    } else {
        info(__func__, "Unexpected technology! Return!");
        return false;
    }
    info(__func__, "Technology(", number(technology), ") is not full");
    return false;
}

bool QlmHandler::checkNeedToMeetMaxTelephonySlot(const std::string& deviceId, const bool& needToSendRequestDone,
                                                 bool needToSendFrxResponse)
{
    info(__func__, "_deviceId:", deviceId, ", _needToSendRequestDone:", needToSendRequestDone,
         ", _needToSendFrxResponse:", needToSendFrxResponse);
    const APPREQ_TYPE type = needToSendFrxResponse  ? APPREQ_BT_DISCONN_LASTCONNECTED_ON_FRX
                             : needToSendRequestDone ? APPREQ_BT_DISCONN_LASTCONNECTED_ON
                                                     : APPREQ_BT_DISCONN_LASTCONNECTED_ON_WITHOUT_RESPONSE;
    std::string oldDeviceId;
    TECHNOLOGY_e oldTechnology = TECH_MAX;
    if (!mHdlrList.checkDeviceConnectedBeforeReplace(oldDeviceId, oldTechnology)) {
        info(__func__, "checkDeviceConnectedBeforeReplace() is false. Return.");
        return false;
    }
    if (!mKnownDeviceList->isTechnologyConnected(oldDeviceId, TECH_HFP)) {
        warn(__func__, "deviceIdConnectedBeforeReplace's hfp is not connected. Return.");
        return false;
    }
    unsigned hfp = mKnownDeviceList->getCountOnTechOfStatus(TECH_HFP, SESSION_STATE_CONNECTED);
    if (hfp > 0 && mKnownDeviceList->isTechnologyConnected(deviceId, TECH_HFP)) {
        --hfp;
    }
    if (hfp <= 1) {
        warn(__func__, "(numOfHfp < HFP_MAX_NUM) is true.", " Need not to check more! Return!");
        return false;
    }
    if (!sendEventActionToBT(type, VOSK_REQ_SESSION_DISCONNECT, oldDeviceId, TECH_HFP, "", false)) {
        error(__func__, "sendEventActionToBT() failed!");
        return false;
    }
    swapStates(mKnownDeviceList, oldDeviceId, TECH_HFP, SESSION_STATE_CONNECTED, SESSION_STATE_DISCONNECTING);
    if (!updateListAndNoticeToApp(DLIST_KNOWN, false)) {
        error(__func__, "updateListAndNoticeToApp() failed!");
        return false;
    }
    return true;
}

bool QlmHandler::checkNeedToHandleSwitchBeforeFinish()
{
    if (!mFuncToCheckRequestNeedToMeetMaxSlot) {
        error(__func__, "mFuncToCheckRequestNeedToMeetMaxSlot() is nullptr! Return!");
        return false;
    }
    if (!mFuncToCheckRequestNeedToMeetMaxSlot()) {
        info(__func__, "mFuncToCheckRequestNeedToMeetMaxSlot() is false. Return.");
        return false;
    }
    CONN_TYPE_e type = SW_MAX;
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    if (!mHdlrSwitch->getParams(type, deviceId, technology, true)) {
        return false;
    }
    if (mKnownDeviceList->getConnectedTelephonyDeviceCount() <= kMaxHfpSlots) {
        return false;
    }
    if (type != SW_DISCONNECT) {
        return false;
    }
    if (!mKnownDeviceList->isPontiloTechnology(technology) && technology != TECH_HFP) {
        return false;
    }
    if (mKnownDeviceList->isTechnologyConnected(deviceId, technology)) {
        warn(__func__, "Need to disconnect replace technology!");
        return true;
    }
    return false;
}

bool QlmHandler::updateConnectionStateForReplace(std::string deviceIdToReplace, TECHNOLOGY_e technologyToReplace,
                                                 bool restore)
{
    info(__func__, "_deviceIdToReplace:", deviceIdToReplace, ", _technologyToReplace:", text(technologyToReplace),
         ", _restore:", restore);
    const uint8_t off = restore ? SESSION_STATE_DISCONNECTING : SESSION_STATE_CONNECTED;
    const uint8_t on = restore ? SESSION_STATE_CONNECTED : SESSION_STATE_DISCONNECTING;
    if (!mKnownDeviceList->findDevice(deviceIdToReplace)) {
        error(__func__, "findDevice() failed!");
        return false;
    }
    swapStates(mKnownDeviceList, deviceIdToReplace, technologyToReplace, off, on);
    if (technologyToReplace == TECH_CARPLAY_WIRED &&
        (restore || mKnownDeviceList->isTechnologyConnected(deviceIdToReplace, TECH_IAP2_WIRED))) {
        swapStates(mKnownDeviceList, deviceIdToReplace, TECH_IAP2_WIRED, off, on);
    }
    if (!updateListAndNoticeToApp(DLIST_KNOWN, false)) {
        error(__func__, "updateListAndNoticeToApp() failed!");
        return false;
    }
    return true;
}

void QlmHandler::restoreReplaceStateOfNextOnCurrentFail_l()
{
    info(__func__);
    const auto steps = mHdlrSwitch->getOrderList();
    for (size_t i = 0; i < steps.size(); ++i) {
        CONN_TYPE_e type = SW_MAX;
        std::string deviceId;
        TECHNOLOGY_e technology = TECH_MAX;
        if (!mHdlrSwitch->getParams(type, deviceId, technology, false)) {
            warn(__func__, "mHdlrSwitch->getParams() failed! Return!");
            break;
        }
        if (mKnownDeviceList->isTechnologyDisconnecting(deviceId, technology)) {
            swapStates(mKnownDeviceList, deviceId, technology, SESSION_STATE_DISCONNECTING, SESSION_STATE_CONNECTED);
            const TECHNOLOGY_e iap2 = technology == TECH_CARPLAY_WIRED    ? TECH_IAP2_WIRED
                                      : technology == TECH_CARPLAY_WIRELESS ? TECH_IAP2_WIRELESS
                                                                            : TECH_MAX;
            if (iap2 != TECH_MAX && mKnownDeviceList->isTechnologyDisconnecting(deviceId, iap2)) {
                swapStates(mKnownDeviceList, deviceId, iap2, SESSION_STATE_DISCONNECTING, SESSION_STATE_CONNECTED);
            }
        } else if (mKnownDeviceList->isTechnologyConnecting(deviceId, technology)) {
            mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTING, false);
        }
    }
    info(__func__, "Restore done");
}

bool QlmHandler::disconnectOnReplaceConnectDone_l(std::string deviceIdToDisconnect,
                                                  TECHNOLOGY_e technologyToDisconnect)
{
    info(__func__, "_deviceId:", deviceIdToDisconnect, ", _technology:", text(technologyToDisconnect));
    if (technologyToDisconnect == TECH_HFP || technologyToDisconnect == TECH_A2DP_AVRCP) {
        return sendEventActionToBT(APPREQ_BT_DISCONN_LASTCONNECTED_ON, VOSK_REQ_SESSION_DISCONNECT,
                                   deviceIdToDisconnect, technologyToDisconnect, "", false);
    }
    if (!disconnectTechnology(deviceIdToDisconnect, technologyToDisconnect, CONNCOND_NONE, VOSK_DISCONN_REASON_NONE)) {
        return false;
    }
    mHdlrList.addAppReqList(APPREQ_DISCONN_LASTCONNECTED_ON, deviceIdToDisconnect, "", TECH_MAX, TECH_MAX, false);
    return true;
}

// ---- Switch steps ----

bool QlmHandler::handleSwitchDevice()
{
    CONN_TYPE_e type = SW_MAX;
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    if (!mHdlrSwitch->getParams(type, deviceId, technology, false)) {
        error(__func__, "mHdlrSwitch->getParams() failed! Return!");
        return false;
    }
    info(__func__, "type:", number(type), ", deviceId:", deviceId, ", technology:", text(technology));
    if (type == SW_CONNECT) {
        if (!connectOnReplaceDisconnectDone_l(deviceId, technology, mHdlrSwitch->isInReplace())) {
            error(__func__, "connectOnReplaceDisconnectDone() failed!");
            sendEventRequestDone(VOSKRES_FAIL);
            return false;
        }
        if (!updateConnectionStateForConnect(deviceId, technology, false)) {
            error(__func__, "updateConnectionStateForConnect() failed!");
        }
        return true;
    }
    if (type == SW_DISCONNECT) {
        if (!disconnectOnReplaceConnectDone_l(deviceId, technology)) {
            error(__func__, "disconnectOnReplaceConnectDone() failed!");
            sendEventRequestDone(VOSKRES_FAIL);
            return false;
        }
        if (!updateConnectionStateForReplace(deviceId, technology, false)) {
            error(__func__, "updateConnectionStateForReplace() failed!");
        }
        return true;
    }
    error(__func__, "Unexpected typeForNext!");
    return false;
}

bool QlmHandler::connectOnReplaceDisconnectDone_l(std::string deviceIdToConnect, TECHNOLOGY_e technologyToConnect,
                                                  bool isInReplace)
{
    info(__func__, "_deviceId:", deviceIdToConnect, ", _technology:", text(technologyToConnect), ", _isInReplace:",
         isInReplace);
    if (technologyToConnect == TECH_HFP || technologyToConnect == TECH_A2DP_AVRCP) {
        return sendEventActionToBT(isInReplace ? APPREQ_REPLACE : APPREQ_BT_CONN, VOSK_REQ_SESSION_CONNECT,
                                   deviceIdToConnect, technologyToConnect, "", false);
    }
    bool needToUseReconnector = isTechConnectWithReconnector(technologyToConnect);
    if (!connectCoreTechnology(deviceIdToConnect, technologyToConnect, needToUseReconnector)) {
        info(__func__, "connectCoreTechnology() failed!");
        return false;
    }
    if (needToUseReconnector) {
        return true;
    }
    mHdlrList.addAppReqList(isInReplace ? APPREQ_REPLACE : APPREQ_CONN, deviceIdToConnect, "", technologyToConnect,
                            TECH_MAX, false);
    return true;
}

bool QlmHandler::handleConnectDoneOnReplace(std::string deviceId, TECHNOLOGY_e technology)
{
    bool needToSendRequestDone = true;
    if (checkA2DPConnectOnPPAndDisconnect(APPREQ_REPLACE, deviceId, technology, needToSendRequestDone)) {
        info(__func__, "checkA2DPConnectOnPPAndDisconnect() is true. Return!");
        return true;
    }
    return handleSwitchDevice();
}
