// Session actions of the wireless projection technologies and the results of their
// capability checks.
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/HandlerLog.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/handlers/order/QlmHandlerOrder.h"

using namespace handler_log;
using vosk::kErr;
using vosk::kWarn;

bool QlmHandler::sendActionOnWireless(std::string deviceId, TECHNOLOGY_e technology, VOSK_REQUEST_e request,
                                      CONNECT_CONDITION_e condition, VOSK_DISCONN_REASON_e reason)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _request:", number(request));
    _DeviceList_* list = findListOfDevice(deviceId, false);
    if (list == nullptr) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "pList is nullptr. Return!");
        return false;
    }
    if (!list->isTechInDevIDStatusOn(deviceId, technology, SESSION_STATE_SUPPORTED)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "isTechInDevIDStatusOn(SUPPORTED) is false! Return!");
        return false;
    }
    std::string interfaceName;
    std::string address;
    switch (technology) {
    case TECH_MIRRORLINK_WIRELESS:
        if (!list->getWLanInterfaceName(deviceId, interfaceName)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "getWLanInterfaceName() failed!");
            return false;
        }
        if (!list->getWLanIp(deviceId, address)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "getWLanIp() failed!");
            return false;
        }
        break;
    case TECH_BCL_ANDROID_WIRELESS:
    case TECH_BCL_IOS_WIRELESS:
    case TECH_BCL_UNKNOWN_WIRELESS:
        if (!list->getWLanIp(deviceId, address)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "getWLanIp() failed!");
            return false;
        }
        break;
    case TECH_ANDROIDAUTO_WIRELESS:
        if (!list->findMacBTWithDeviceId(deviceId, address)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "findMacBTWithDeviceId() failed!");
            return false;
        }
        if (!list->getBTInterfaceName(deviceId, UUID_AA, interfaceName)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "getBTInterfaceName() failed!");
            return false;
        }
        break;
    case TECH_CARPLAY_WIRELESS:
        if (!list->findMacBTWithDeviceId(deviceId, address)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "findMacBTWithDeviceId() failed!");
            return false;
        }
        if (!list->getBTInterfaceName(deviceId, UUID_CP, interfaceName)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "getBTInterfaceName() failed!",
                     " But, CP.WL is availble because iAP2 was connected already!");
        }
        break;
    default:
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "Unexpected technology! Return!");
        return false;
    }
    return sendEventActionToCoreWireless(technology, request, deviceId, interfaceName, condition, reason, address);
}

bool QlmHandler::connectOnMLWireless(std::string deviceId)
{
    const bool sent = sendActionOnWireless(deviceId, TECH_MIRRORLINK_WIRELESS, VOSK_REQ_SESSION_CONNECT,
                                           CONNCOND_NONE, VOSK_DISCONN_REASON_NOT_SUPPORTED);
    if (!sent) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "sendActionOnWireless() failed!");
    }
    return sent;
}

bool QlmHandler::connectOnCLWireless(std::string deviceId, TECHNOLOGY_e technology)
{
    const bool sent = sendActionOnWireless(deviceId, technology, VOSK_REQ_SESSION_CONNECT, CONNCOND_NONE,
                                           VOSK_DISCONN_REASON_NOT_SUPPORTED);
    if (!sent) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "sendActionOnWireless() failed!");
    }
    return sent;
}

bool QlmHandler::checkIsConnectingOnAAWL(std::string srcMacAddress, TECHNOLOGY_e srcTechnology)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_srcMacAddress:", srcMacAddress, ", _srcTechnology:", text(srcTechnology));
    if (srcTechnology != TECH_HFP && srcTechnology != TECH_SPP) {
        return false;
    }
    std::string deviceId;
    if (!mKnownDeviceList->findDeviceWithMacBT(srcMacAddress, deviceId)) {
        return false;
    }
    if (!mHdlrList.checkAppReqListOnAAWL(deviceId, false)) {
        return false;
    }
    return mKnownDeviceList->isTechnologyConnecting(deviceId, TECH_ANDROIDAUTO_WIRELESS);
}

bool QlmHandler::updateOnMLWLCheckDone(const std::string& deviceId, bool supported)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "_deviceId:", deviceId, ", _supported:", supported);
    if (!mDiscoveredDeviceList->findDevice(deviceId)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "mDiscoveredDeviceList->findDevice() failed!");
        return false;
    }
    if (!supported) {
        mDiscoveredDeviceList->remove(deviceId);
    } else {
        mDiscoveredDeviceList->updateSessionState(deviceId, TECH_MIRRORLINK_WIRELESS, SESSION_STATE_SUPPORTED, true);
        mDiscoveredDeviceList->increaseSupportUpdateCnt(deviceId, TECH_MIRRORLINK_WIRELESS);
        mDiscoveredDeviceList->updateSessionState(deviceId, TECH_MIRRORLINK_WIRELESS, SESSION_STATE_TEMP_NOT_AVAILABLE,
                                                  false);
    }
    const bool stored = updateListAndNoticeToApp(DLIST_DISCOVERED, true);
    if (!stored) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
    }
    return stored;
}

bool QlmHandler::connectOnAAWireless(std::string deviceId, const AaWirelessConnect& connect)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "_deviceId:", deviceId, ", _needToConnectHfp:", connect.withHfp,
             ", _isUserSwitch:", connect.userSwitch);
    bool sppConnected = mKnownDeviceList->isTechnologyConnected(deviceId, TECH_SPP);
    if (connect.withHfp && !mKnownDeviceList->isTechnologyConnected(deviceId, TECH_HFP)) {
        if (sppConnected && mKnownDeviceList->isTechnologyConnecting(deviceId, TECH_HFP)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO,
                     "SPP connected but HFP is connecting. Wait for HFP connection to complete! Return!");
            return true;
        }
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "HFP is Not Connected");
        if (!sendEventActionToBT(APPREQ_BT_CONN, VOSK_REQ_SESSION_CONNECT, deviceId, TECH_HFP, "", false)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "sendEventActionToBT() failed!");
            return false;
        }
        mKnownDeviceList->updateSessionState(deviceId, TECH_HFP, SESSION_STATE_CONNECTING, true);
        return true;
    }
    if (!sppConnected) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "try to re-connect HFP for SPP connection");
        if (sendEventActionToBT(APPREQ_DISCONN_RECOVERY, VOSK_REQ_SESSION_DISCONNECT, deviceId, TECH_HFP, "", false)) {
            return true;
        }
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "SPP Connected");
    if (mKnownDeviceList->isCheckCapabilityDoneOnWireless(deviceId, TECH_ANDROIDAUTO_WIRELESS)) {
        CONNECT_CONDITION_e condition = CONNCOND_NONE;
        if (connect.userSwitch) {
            condition = CONNCOND_AAWL_NORMAL;
        } else {
            checkAAWirelessConnCond_l(deviceId, TECH_ANDROIDAUTO_WIRELESS, condition);
        }
        return sendActionOnWireless(deviceId, TECH_ANDROIDAUTO_WIRELESS, VOSK_REQ_SESSION_CONNECT, condition,
                                    VOSK_DISCONN_REASON_NOT_SUPPORTED);
    }
    if (!mKnownDeviceList->isCheckCapabilityOnWirelessOngoing(deviceId, TECH_ANDROIDAUTO_WIRELESS)) {
        std::string mac;
        std::string interfaceName;
        if (!mKnownDeviceList->findMacBTWithDeviceId(deviceId, mac) ||
            !mKnownDeviceList->getBTInterfaceName(deviceId, UUID_AA, interfaceName)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "Failed to get mac or interfaceName! Return!");
            return false;
        }
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "Need to check capability!");
        return sendCheckWirelessCapabilityToCore(deviceId, interfaceName, mac, TECH_ANDROIDAUTO_WIRELESS, true);
    }
    if (!mHdlrList.checkCapaReqList(deviceId, TECH_ANDROIDAUTO_WIRELESS, true)) {
        mHdlrList.addCapaReqList(deviceId, TECH_ANDROIDAUTO_WIRELESS, true);
    }
    return true;
}

bool QlmHandler::checkAAWirelessConnCond_l(std::string deviceId, TECHNOLOGY_e technology,
                                           CONNECT_CONDITION_e& condition)
{
    if (!mFuncToCheckRequestType) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "mFuncToCheckRequestType is nullptr");
        return false;
    }
    TARQ_REQUEST_TYPE_e type = REQ_TYPE_MAX;
    if (!mFuncToCheckRequestType(deviceId, technology, type)) {
        return false;
    }
    if (type == REQ_TYPE_CLIENT) {
        condition = CONNCOND_AAWL_HFP_CONNECTED;
    } else if (type == REQ_TYPE_RECONNECTOR) {
        const unsigned action = mUtil.getReconnectInfo(RECINFO_ACTION);
        if (action == RECACT_START_WL_DISCON || action == RECACT_START_WL_CONN_FAILED) {
            condition = CONNCOND_AAWL_USER_SWITCH;
        } else if (action == RECACT_START_ONE_FROM_APP) {
            condition = CONNCOND_AAWL_HFP_CONNECTED;
        } else {
            condition = CONNCOND_AAWL_HFP_NOT_CONNECTED;
        }
    } else if (type == REQ_TYPE_CONTROLLER) {
        condition = CONNCOND_AAWL_HFP_NOT_CONNECTED;
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "AA wireless connection condition:", number(condition));
    return true;
}

bool QlmHandler::updateOnCLWLCheckDone(const std::string& deviceId, TECHNOLOGY_e technology, bool supported)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _supported:", supported);
    const bool discovered = mDiscoveredDeviceList->findDevice(deviceId);
    if (!discovered && !mKnownDeviceList->findDevice(deviceId)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "updateOnCLWLCheckDone() failed!");
        return false;
    }
    _DeviceList_* list = discovered ? static_cast<_DeviceList_*>(mDiscoveredDeviceList) : mKnownDeviceList;
    if (!discovered && !supported && mKnownDeviceList->isTechnologyInConnectingOrConnected(deviceId, technology)) {
        if (!disconnectOnWirelessCore_l(deviceId, technology, CONNCOND_NONE, VOSK_DISCONN_REASON_NONE)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "disconnectOnWirelessCore_l() failed!");
            return false;
        }
        mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTED | SESSION_STATE_CONNECTING,
                                             false);
        mKnownDeviceList->updateSessionState(
            deviceId, technology, SESSION_STATE_DISCONNECTING | SESSION_STATE_TEMP_NOT_AVAILABLE, true);
        mHdlrOrder->checkAndSetPositionBehindConnected(deviceId, false);
        mHdlrList.addRemoteRemoveReqList(deviceId);
        return true;
    }
    list->updateSessionState(deviceId, technology, SESSION_STATE_TEMP_NOT_AVAILABLE, !supported);
    if (!supported) {
        if (discovered) {
            mDiscoveredDeviceList->remove(deviceId);
        }
    } else {
        list->updateSessionState(deviceId, technology, SESSION_STATE_SUPPORTED, true);
        list->increaseSupportUpdateCnt(deviceId, technology);
        if (technology != TECH_BCL_UNKNOWN_WIRELESS) {
            list->updateSessionState(deviceId, TECH_BCL_UNKNOWN_WIRELESS,
                                     SESSION_STATE_TEMP_NOT_AVAILABLE | SESSION_STATE_SUPPORTED, false);
        }
    }
    const bool stored = updateListAndNoticeToApp(discovered ? DLIST_DISCOVERED : DLIST_KNOWN, true);
    if (!stored) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
    }
    return stored;
}
