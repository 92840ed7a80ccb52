// The follow-up after an HFP or A2DP answer: the other of the two profiles and iAP2 wireless
// are connected next, a projection technology that excludes the profile is disconnected
// first, and a lone iAP2 wireless link is taken down after a disconnect.
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/bluetooth/BluetoothLog.h"
#include "tarq/handlers/bluetooth/QlmHandlerBluetooth.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"

using namespace bt_log;
using vosk::kErr;
using vosk::kWarn;

namespace {

// Starts the follow-up work that an HFP or A2DP answer calls for. The address is resolved to a
// known device; a connect then tries the other profile first and iAP2 wireless second, while a
// disconnect looks for an iAP2 wireless link left alone. A step that has to wait for a projection
// session to go down is left in mHdlrSwitch through setParams, and a step sent at once is marked
// CONNECTING in the known list. The caller learns through one flag whether such work is under way.
constexpr CONN_TYPE_e kConnectStep = static_cast<CONN_TYPE_e>(0);

// The technologies that HFP cannot share a phone with, in the order they are looked for.
constexpr TECHNOLOGY_e kExclusiveWithHfp[] = {TECH_HICAR_WIRED, TECH_CARPLAY_WIRED, TECH_CARPLAY_WIRELESS};

} // namespace

// The flag is only ever cleared here, so the caller has to set it to true beforehand. An unknown
// address or another request kind leaves it as it was.
void QlmHandlerBluetooth::checkProfilesAndHandle_l(VOSK_REQUEST_e _request, std::string _macAddr,
                                                   TECHNOLOGY_e _technology, APPREQ_TYPE _appReqType,
                                                   bool& _isProfileHandleDone)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "_request:", number(_request), ", _macAddr:", _macAddr,
             ", _technology:", text(_technology), ", _appReqType:", text(_appReqType));
    std::string deviceId;
    if (!mKnownDeviceList->findDeviceWithMacBT(_macAddr, deviceId)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "findDeviceWithMacBT false");
        return;
    }
    if (_request == VOSK_REQ_SESSION_CONNECT) {
        // The order matters: iAP2 wireless is tried only when the profile check returned false, so
        // one answer starts at most one of the two.
        if (checkAndConnectHfpA2DP_l(deviceId, _technology, _macAddr, _appReqType) ||
            checkAndConnectiAP2Wireless_l(deviceId, _macAddr, _appReqType)) {
            _isProfileHandleDone = false;
        }
    } else if (_request == VOSK_REQ_SESSION_DISCONNECT) {
        // The answer to a lone-link disconnect does not start the same check again.
        if (_appReqType != APPREQ_BT_DISCONN_ALONE_SPP &&
            checkAndDisconAloneIAP2WL(deviceId, _macAddr, _appReqType, false)) {
            _isProfileHandleDone = false;
        }
    } else {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_WARN, kWarn, "Invalid VOSK_REQUEST_e.");
    }
}

// Returns true when a follow-up was started, and false both when there is nothing to do and when a
// step failed. Example: HFP has just connected, A2DP is supported but down and nothing excludes
// it, so an A2DP connect is sent and the result is true.
bool QlmHandlerBluetooth::checkAndConnectHfpA2DP_l(std::string _deviceId, TECHNOLOGY_e _technology,
                                                   std::string _macAddr, APPREQ_TYPE _appReqType)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology),
             ", _macAddr:", _macAddr, ", _appReqType:", text(_appReqType));
    TECHNOLOGY_e other = TECH_MAX;
    if (_technology == TECH_HFP) {
        other = TECH_A2DP_AVRCP;
    } else if (_technology == TECH_A2DP_AVRCP) {
        other = TECH_HFP;
    } else {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_WARN, kWarn, "Unexpected _technology! Return!");
        return false;
    }
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "Extracted otherTech:", text(other));
    // The known list, not a result code, tells whether the connect worked, so it has to hold the
    // CONNECTED state before this runs.
    if (!mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, _technology, SESSION_STATE_CONNECTED)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "Connection failed! Return!");
        return false;
    }
    // When checkBTMax reports true for the other profile, no connect is sent for it here; at most
    // a projection technology is taken down.
    if (checkBTMax(other)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "onCheckBTMax() is true!");
        if (_technology == TECH_A2DP_AVRCP &&
            (mKnownDeviceList->isTechnologyConnected(_deviceId, TECH_CARPLAY_WIRED) ||
             mKnownDeviceList->isTechnologyConnected(_deviceId, TECH_CARPLAY_WIRELESS))) {
            // HFP becomes the next step only if a disconnect really started; otherwise nothing
            // would lead to that step.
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
        // False also means that no exclusive technology was connected, and then the other profile
        // can be connected at once.
        if (checkAndDisconnectExclTechOnSameDevice_l(_deviceId, _technology, true)) {
            // The profile connects once the exclusive technology is down.
            mHdlrSwitch->setParams(kConnectStep, _deviceId, other, true);
            return true;
        }
        bool sent = false;
        // Within a replace the request keeps the APPREQ_REPLACE kind and skips the Pontilo check,
        // which applies to an ordinary connect after HFP.
        if (_appReqType != APPREQ_REPLACE) {
            if (_technology == TECH_HFP && mKnownDeviceList->checkPontiloSessionConnected(_deviceId)) {
                TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "Both hfp and Pontilo is connected. Do not more.");
                return false;
            }
            sent = sendEventActionToBT(APPREQ_BT_CONN, VOSK_REQ_SESSION_CONNECT, _deviceId, other, _macAddr, true);
        } else {
            sent = sendEventActionToBT(APPREQ_REPLACE, VOSK_REQ_SESSION_CONNECT, _deviceId, other, _macAddr, false);
        }
        if (!sent) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "sendEventActionToBT() failed!");
            return false;
        }
        // Marked only after the send succeeded, so a failed send leaves no profile stuck in
        // CONNECTING.
        mKnownDeviceList->updateSessionState(_deviceId, other, SESSION_STATE_CONNECTING, true);
        return true;
    }
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "otherTech is not suppported or already connected");
    // There is no profile left to connect, but a Pontilo session may still have to give way to the
    // one that just came up.
    if (mKnownDeviceList->checkPontiloInActiveSession(_deviceId)) {
        return checkAndDisconnectExclTechOnSameDevice_l(_deviceId, _technology, mHdlrSwitch->isInReplace());
    }
    return false;
}

// Four conditions must hold before anything is sent: iAP2 wireless is supported, HFP or A2DP is
// connected, iAP2 wireless is neither connecting nor connected, and no Pontilo session is active
// on the phone.
bool QlmHandlerBluetooth::checkAndConnectiAP2Wireless_l(std::string _deviceId, std::string _macAddr,
                                                        APPREQ_TYPE _appReqType)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _macAddr:", _macAddr,
             ", _appReqType:", text(_appReqType));
    if (!mKnownDeviceList->isTechnologySupported(_deviceId, TECH_IAP2_WIRELESS)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "IAP2 not supported. Return!");
        return false;
    }
    if (!mKnownDeviceList->isTechnologyConnected(_deviceId, TECH_HFP) &&
        !mKnownDeviceList->isTechnologyConnected(_deviceId, TECH_A2DP_AVRCP)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "Both of HFP and A2DP not connected. Return!");
        return false;
    }
    if (mKnownDeviceList->isTechnologyInConnectingOrConnected(_deviceId, TECH_IAP2_WIRELESS)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "IAP2 already in connection. Return!");
        return false;
    }
    if (mKnownDeviceList->checkPontiloInActiveSession(_deviceId)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_WARN, kWarn, "Pontilo connected on the same device! Return!");
        return false;
    }
    // Only a replace keeps its kind; any other request type goes out as APPREQ_BT_CONN.
    const APPREQ_TYPE kind = _appReqType == APPREQ_REPLACE ? APPREQ_REPLACE : APPREQ_BT_CONN;
    if (!sendEventActionToBT(kind, VOSK_REQ_SESSION_CONNECT, _deviceId, TECH_IAP2_WIRELESS, _macAddr, false)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "sendEventActionToBT() failed! Return!");
        return false;
    }
    mKnownDeviceList->updateSessionState(_deviceId, TECH_IAP2_WIRELESS, SESSION_STATE_CONNECTING, true);
    return true;
}

// Returns true only after the disconnect was accepted, the new state stored and a request entry
// added. For HFP the technology comes from the fixed list above, for A2DP from the known list's
// connected core technology.
bool QlmHandlerBluetooth::checkAndDisconnectExclTechOnSameDevice_l(std::string _deviceId, TECHNOLOGY_e _technology,
                                                                   bool _replace)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "_deviceId:", _deviceId, ", _technology:", text(_technology),
             ", _replace:", _replace);
    TECHNOLOGY_e exclusive = TECH_MAX;
    if (_technology == TECH_HFP) {
        // The first match wins, so one call takes down one technology: with wired and wireless
        // CarPlay both marked connected, the wired one is chosen.
        for (TECHNOLOGY_e candidate : kExclusiveWithHfp) {
            if (mKnownDeviceList->isTechnologyConnected(_deviceId, candidate)) {
                exclusive = candidate;
                break;
            }
        }
        if (exclusive == TECH_MAX) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "Carplay is not connected");
            return false;
        }
    } else if (_technology == TECH_A2DP_AVRCP) {
        if (!mKnownDeviceList->getCoreTechnologyOnState(_deviceId, exclusive, SESSION_STATE_CONNECTED)) {
            return false;
        }
    } else {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "Unexpected _technology! Return!");
        return false;
    }
    if (!disconnectTechnology(_deviceId, exclusive, static_cast<CONNECT_CONDITION_e>(0),
                              static_cast<VOSK_DISCONN_REASON_e>(0))) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "disconnectTechnology failed!");
        return false;
    }
    // CONNECTED is exchanged for DISCONNECTING only once the disconnect was accepted; a refused
    // one leaves the session state as it was.
    mKnownDeviceList->updateSessionState(_deviceId, exclusive, SESSION_STATE_CONNECTED, false);
    mKnownDeviceList->updateSessionState(_deviceId, exclusive, SESSION_STATE_DISCONNECTING, true);
    if (!storeList(__func__, DLIST_KNOWN, false)) {
        return false;
    }
    mHdlrList.addAppReqList(_replace ? APPREQ_REPLACE_WITH_LASTCONNECTED_OFF : APPREQ_DISCONN_LASTCONNECTED_OFF,
                            _deviceId, "", TECH_MAX, TECH_MAX, false);
    return true;
}
