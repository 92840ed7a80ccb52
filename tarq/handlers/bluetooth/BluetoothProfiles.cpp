// The follow-up after an HFP or A2DP answer: the other of the two profiles and iAP2 wireless
// are connected next, a projection technology that excludes the profile is disconnected
// first, and a lone iAP2 wireless link is taken down after a disconnect.
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/bluetooth/BluetoothLog.h"
#include "tarq/handlers/bluetooth/QlmHandlerBluetooth.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"

using namespace bt_log;

namespace {

constexpr CONN_TYPE_e kConnectStep = static_cast<CONN_TYPE_e>(0);

// The technologies that HFP cannot share a phone with, in the order they are looked for.
constexpr TECHNOLOGY_e kExclusiveWithHfp[] = {TECH_HICAR_WIRED, TECH_CARPLAY_WIRED, TECH_CARPLAY_WIRELESS};

} // namespace

void QlmHandlerBluetooth::checkProfilesAndHandle_l(VOSK_REQUEST_e _request, std::string _macAddr,
                                                   TECHNOLOGY_e _technology, APPREQ_TYPE _appReqType,
                                                   bool& _isProfileHandleDone)
{
    info(__func__, "_request:", number(_request), ", _macAddr:", _macAddr, ", _technology:", text(_technology),
         ", _appReqType:", text(_appReqType));
    std::string deviceId;
    if (!mKnownDeviceList->findDeviceWithMacBT(_macAddr, deviceId)) {
        error(__func__, "findDeviceWithMacBT false");
        return;
    }
    if (_request == VOSK_REQ_SESSION_CONNECT) {
        if (checkAndConnectHfpA2DP_l(deviceId, _technology, _macAddr, _appReqType) ||
            checkAndConnectiAP2Wireless_l(deviceId, _macAddr, _appReqType)) {
            _isProfileHandleDone = false;
        }
    } else if (_request == VOSK_REQ_SESSION_DISCONNECT) {
        if (_appReqType != APPREQ_BT_DISCONN_ALONE_SPP &&
            checkAndDisconAloneIAP2WL(deviceId, _macAddr, _appReqType, false)) {
            _isProfileHandleDone = false;
        }
    } else {
        warn(__func__, "Invalid VOSK_REQUEST_e.");
    }
}

bool QlmHandlerBluetooth::checkAndConnectHfpA2DP_l(std::string _deviceId, TECHNOLOGY_e _technology,
                                                   std::string _macAddr, APPREQ_TYPE _appReqType)
{
    info(__func__, "_deviceId:", _deviceId, ", _technology:", text(_technology), ", _macAddr:", _macAddr,
         ", _appReqType:", text(_appReqType));
    TECHNOLOGY_e other = TECH_MAX;
    if (_technology == TECH_HFP) {
        other = TECH_A2DP_AVRCP;
    } else if (_technology == TECH_A2DP_AVRCP) {
        other = TECH_HFP;
    } else {
        warn(__func__, "Unexpected _technology! Return!");
        return false;
    }
    info(__func__, "Extracted otherTech:", text(other));
    if (!mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, _technology, SESSION_STATE_CONNECTED)) {
        info(__func__, "Connection failed! Return!");
        return false;
    }
    if (checkBTMax(other)) {
        info(__func__, "onCheckBTMax() is true!");
        if (_technology == TECH_A2DP_AVRCP &&
            (mKnownDeviceList->isTechnologyConnected(_deviceId, TECH_CARPLAY_WIRED) ||
             mKnownDeviceList->isTechnologyConnected(_deviceId, TECH_CARPLAY_WIRELESS))) {
            if (!checkAndDisconnectExclTechOnSameDevice_l(_deviceId, _technology, true)) {
                return false;
            }
            mHdlrSwitch->setParams(kConnectStep, _deviceId, TECH_HFP, true);
            return true;
        }
        return checkAndDisconnectExclTechOnSameDevice_l(_deviceId, _technology, mHdlrSwitch->isInReplace());
    }
    if (mKnownDeviceList->isTechnologySupported(_deviceId, other) &&
        !mKnownDeviceList->isTechnologyConnected(_deviceId, other)) {
        if (checkAndDisconnectExclTechOnSameDevice_l(_deviceId, _technology, true)) {
            // The profile connects once the exclusive technology is down.
            mHdlrSwitch->setParams(kConnectStep, _deviceId, other, true);
            return true;
        }
        bool sent = false;
        if (_appReqType != APPREQ_REPLACE) {
            if (_technology == TECH_HFP && mKnownDeviceList->checkPontiloSessionConnected(_deviceId)) {
                info(__func__, "Both hfp and Pontilo is connected. Do not more.");
                return false;
            }
            sent = sendEventActionToBT(APPREQ_BT_CONN, VOSK_REQ_SESSION_CONNECT, _deviceId, other, _macAddr, true);
        } else {
            sent = sendEventActionToBT(APPREQ_REPLACE, VOSK_REQ_SESSION_CONNECT, _deviceId, other, _macAddr, false);
        }
        if (!sent) {
            error(__func__, "sendEventActionToBT() failed!");
            return false;
        }
        mKnownDeviceList->updateSessionState(_deviceId, other, SESSION_STATE_CONNECTING, true);
        return true;
    }
    info(__func__, "otherTech is not suppported or already connected");
    if (mKnownDeviceList->checkPontiloInActiveSession(_deviceId)) {
        return checkAndDisconnectExclTechOnSameDevice_l(_deviceId, _technology, mHdlrSwitch->isInReplace());
    }
    return false;
}

bool QlmHandlerBluetooth::checkAndConnectiAP2Wireless_l(std::string _deviceId, std::string _macAddr,
                                                        APPREQ_TYPE _appReqType)
{
    info(__func__, "_deviceId:", _deviceId, ", _macAddr:", _macAddr, ", _appReqType:", text(_appReqType));
    if (!mKnownDeviceList->isTechnologySupported(_deviceId, TECH_IAP2_WIRELESS)) {
        info(__func__, "IAP2 not supported. Return!");
        return false;
    }
    if (!mKnownDeviceList->isTechnologyConnected(_deviceId, TECH_HFP) &&
        !mKnownDeviceList->isTechnologyConnected(_deviceId, TECH_A2DP_AVRCP)) {
        info(__func__, "Both of HFP and A2DP not connected. Return!");
        return false;
    }
    if (mKnownDeviceList->isTechnologyInConnectingOrConnected(_deviceId, TECH_IAP2_WIRELESS)) {
        info(__func__, "IAP2 already in connection. Return!");
        return false;
    }
    if (mKnownDeviceList->checkPontiloInActiveSession(_deviceId)) {
        warn(__func__, "Pontilo connected on the same device! Return!");
        return false;
    }
    const APPREQ_TYPE kind = _appReqType == APPREQ_REPLACE ? APPREQ_REPLACE : APPREQ_BT_CONN;
    if (!sendEventActionToBT(kind, VOSK_REQ_SESSION_CONNECT, _deviceId, TECH_IAP2_WIRELESS, _macAddr, false)) {
        error(__func__, "sendEventActionToBT() failed! Return!");
        return false;
    }
    mKnownDeviceList->updateSessionState(_deviceId, TECH_IAP2_WIRELESS, SESSION_STATE_CONNECTING, true);
    return true;
}

bool QlmHandlerBluetooth::checkAndDisconnectExclTechOnSameDevice_l(std::string _deviceId, TECHNOLOGY_e _technology,
                                                                   bool _replace)
{
    info(__func__, "_deviceId:", _deviceId, ", _technology:", text(_technology), ", _replace:", _replace);
    TECHNOLOGY_e exclusive = TECH_MAX;
    if (_technology == TECH_HFP) {
        for (TECHNOLOGY_e candidate : kExclusiveWithHfp) {
            if (mKnownDeviceList->isTechnologyConnected(_deviceId, candidate)) {
                exclusive = candidate;
                break;
            }
        }
        if (exclusive == TECH_MAX) {
            info(__func__, "Carplay is not connected");
            return false;
        }
    } else if (_technology == TECH_A2DP_AVRCP) {
        if (!mKnownDeviceList->getCoreTechnologyOnState(_deviceId, exclusive, SESSION_STATE_CONNECTED)) {
            return false;
        }
    } else {
        error(__func__, "Unexpected _technology! Return!");
        return false;
    }
    if (!disconnectTechnology(_deviceId, exclusive, static_cast<CONNECT_CONDITION_e>(0),
                              static_cast<VOSK_DISCONN_REASON_e>(0))) {
        error(__func__, "disconnectTechnology failed!");
        return false;
    }
    mKnownDeviceList->updateSessionState(_deviceId, exclusive, SESSION_STATE_CONNECTED, false);
    mKnownDeviceList->updateSessionState(_deviceId, exclusive, SESSION_STATE_DISCONNECTING, true);
    if (!storeList(__func__, DLIST_KNOWN, false)) {
        return false;
    }
    mHdlrList.addAppReqList(_replace ? APPREQ_REPLACE_WITH_LASTCONNECTED_OFF : APPREQ_DISCONN_LASTCONNECTED_OFF,
                            _deviceId, "", TECH_MAX, TECH_MAX, false);
    return true;
}
