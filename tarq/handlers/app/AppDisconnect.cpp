// Ending a technology (an application's stop, the controller's disconnect steps) and deleting
// a device. The request stays open until Bluetooth or the core answers, unless it was settled
// here.
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/app/AppLog.h"
#include "tarq/handlers/app/QlmHandlerApp.h"
#include "tarq/handlers/order/QlmHandlerOrder.h"

using namespace app_log;
using vosk::kErr;

// Picks the variant that is really in use, sends the disconnect to Bluetooth or to the core, and
// only then marks the session as disconnecting. If sending fails, the device list keeps its old
// state.
bool QlmHandlerApp::onDisconnectTechnology(APPREQ_TYPE _appReqType, std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "_request:", text(_appReqType), ", _deviceId:", _deviceId,
             ", _technology:", text(_technology));
    TECHNOLOGY_e technologyToDisconnect = TECH_MAX;
    bool isDisconnectIap2wdOnly = false;
    // The controller's plain disconnect step must not overwrite the order being worked on. Its
    // recovery variant is not exempt and does record an order.
    if (_appReqType != APPREQ_DISCONN_FROM_CONTROLLER) {
        mHdlrOrder->setOrderInfo(REQ_TYPE_DISCONNECT, _deviceId, _technology, "");
    }
    if (_technology == TECH_BCL_ANDROID_WIRED || _technology == TECH_BCL_IOS_WIRED) {
        TECHNOLOGY_e available = _technology;
        // Only the known list is asked here, while a connect also looks in the discovered one.
        // Without a hit the technology stays as requested.
        if (mKnownDeviceList->findAvailableCarLifeTech(_deviceId, available, true)) {
            _technology = available;
            TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "Changed of CL TechType : ", text(_technology));
        }
    }
    // Recovery takes the technology exactly as given, without the switch to a wireless variant.
    // The other requests may end up on the wireless one: a stop for TECH_CARPLAY_WIRED while only
    // the wireless session runs ends TECH_CARPLAY_WIRELESS.
    if (_appReqType == APPREQ_DISCONN_RECOVERY_FROM_CONTROLLER) {
        // Wired CarPlay whose own session is down while its wired iAP2 session is up: only the
        // iAP2 session goes.
        technologyToDisconnect = _technology;
        isDisconnectIap2wdOnly = _technology == TECH_CARPLAY_WIRED
            && !mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, TECH_CARPLAY_WIRED,
                static_cast<uint8_t>(SESSION_STATE_CONNECTED | SESSION_STATE_CONNECTING));
    } else {
        checkSelectedDeviceWireless_l(_deviceId, _technology, technologyToDisconnect, true);
    }
    // Wired HiCar without wired capability has no wireless stand-in: no core serves it.
    if (technologyToDisconnect == TECH_MAX) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "No technology to disconnect! Return!");
        return false;
    }
    if (isBTTechnology(technologyToDisconnect)) {
        // Deleting a device asks Bluetooth to remove it, and any other request only ends the
        // session. The request type travels with the Bluetooth call, so only the core branch below
        // adds a list entry itself.
        const VOSK_REQUEST_e btRequest =
            _appReqType == APPREQ_DEL ? VOSK_REQ_DEVICE_REMOVE : VOSK_REQ_SESSION_DISCONNECT;
        if (!disconnectOnBT_l(_deviceId, technologyToDisconnect, APPREQ_BT_DISCONN_LASTCONNECTED_OFF, btRequest)) {
            TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "disconnectOnBT_l failed!");
            return false;
        }
    } else {
        if (!disconnectTechnology(_deviceId, technologyToDisconnect, CONNCOND_NONE, VOSK_DISCONN_REASON_NONE)) {
            TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "disconnectTechnology failed!");
            return false;
        }
        mHdlrList.addAppReqList(_appReqType, _deviceId, "", TECH_MAX, TECH_MAX, false);
    }
    // The disconnect is already on its way, so a failed update is logged and the request still
    // counts as started.
    if (!updateDisconnectingTech_l(_deviceId, technologyToDisconnect, isDisconnectIap2wdOnly)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "updateDisconnectingTech_l() false!");
    }
    return true;
}

bool QlmHandlerApp::disconnectOnBT_l(
    std::string _deviceId, TECHNOLOGY_e _technology, APPREQ_TYPE _appReqType, VOSK_REQUEST_e _btRequest)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology),
             ", _appReqType:", text(_appReqType), ", _btRequest:", number(_btRequest));
    return sendEventActionToBT(_appReqType, _btRequest, _deviceId, _technology, "", false);
}

// Moves the technology from connecting or connected to disconnecting in the known list. With
// _isDisconnectIap2wdOnly set, the technology's own session bits stay untouched and only the iAP2
// bits change, because the CarPlay session was not up to begin with.
bool QlmHandlerApp::updateDisconnectingTech_l(
    std::string _deviceId, TECHNOLOGY_e _technology, bool _isDisconnectIap2wdOnly)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology),
             ", _isDisconnectIap2wdOnly:", _isDisconnectIap2wdOnly);
    if (!mKnownDeviceList->findDevice(_deviceId)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "findDevice(_deviceId) failed!");
        return false;
    }
    if (!_isDisconnectIap2wdOnly) {
        mKnownDeviceList->updateSessionState(_deviceId, _technology, SESSION_STATE_DISCONNECTING, true);
        mKnownDeviceList->updateSessionState(_deviceId, _technology, SESSION_STATE_CONNECTING, false);
        mKnownDeviceList->updateSessionState(_deviceId, _technology, SESSION_STATE_CONNECTED, false);
    }
    // Only Bluetooth technologies lose the last-connected mark here; a projection technology keeps
    // it.
    if (isBTTechnology(_technology)) {
        mKnownDeviceList->updateSessionState(_deviceId, _technology, SESSION_STATE_LAST_CONNECTED, false);
    }
    // The wired iAP2 session goes down together with wired CarPlay, so this runs in both the
    // normal and the iAP2-only case.
    if (_technology == TECH_CARPLAY_WIRED) {
        mKnownDeviceList->updateIAP2SessionState(_deviceId, _technology, SESSION_STATE_CONNECTING, false);
        mKnownDeviceList->updateIAP2SessionState(_deviceId, _technology, SESSION_STATE_CONNECTED, false);
        mKnownDeviceList->updateIAP2SessionState(_deviceId, _technology, SESSION_STATE_DISCONNECTING, true);
    }
    // Called once after all the marks are set, so applications are not told of a half-changed
    // state.
    if (!updateListAndNoticeToApp(DLIST_KNOWN, false)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        return false;
    }
    return true;
}

// Takes one of three ways. A phone with a connected core session is disconnected first, one with
// only a Bluetooth address is removed through Bluetooth, and one with neither is moved out of the
// known list at once. Only the last way answers the request here.
bool QlmHandlerApp::onRemoveDevice(std::string _deviceId)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "_deviceId:", _deviceId);
    TECHNOLOGY_e connectedTechnology = TECH_MAX;
    if (mKnownDeviceList->getCoreTechnologyOnState(_deviceId, connectedTechnology, SESSION_STATE_CONNECTED)) {
        // The session ends first; the delete goes on when its disconnect is done.
        mHdlrList.addDeleteDisconnectList(connectedTechnology);
        // The session is connected, so the variant choice in onDisconnectTechnology() stays on
        // this technology. APPREQ_DEL is kept in the request list, which tells this disconnect
        // from an ordinary stop.
        if (!onDisconnectTechnology(APPREQ_DEL, _deviceId, connectedTechnology)) {
            TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "onDisconnectTechnology failed!");
            return false;
        }
        return true;
    }
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "Connected Core Technology NOT Found");
    std::string macAddress;
    // With an address the request stays open until Bluetooth answers the removal, so no done event
    // is sent on this path.
    if (mKnownDeviceList->findMacBTWithDeviceId(_deviceId, macAddress)) {
        if (!sendEventActionToBT(APPREQ_DEL, VOSK_REQ_DEVICE_REMOVE, _deviceId, TECH_BT, macAddress, false)) {
            TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "sendEventActionToBT failed!");
            return false;
        }
        return true;
    }
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "findMacBTWithDeviceId false");
    if (!moveKnownDeviceToDiscoveredOnRemove(_deviceId)) {
        // The procedure's answer to the delete reports the failure.
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "moveKnownDeviceToDiscoveredOnRemove failed!");
        return false;
    }
    // No other component is involved on this path, so without this event the request would stay
    // unanswered.
    if (!sendEventRequestDone(VOSKRES_SUCCESS)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "sendEventRequestDone failed!");
        return false;
    }
    return true;
}

bool QlmHandlerApp::updateDeactivated_l(std::string _deviceId, TECHNOLOGY_e _technology, bool _onoff)
{
    // Passing __func__ makes the shared helper log under the name of the calling method.
    return updateKnownMark_l(__func__, _deviceId, _technology, SESSION_STATE_DEACTIVATED, _onoff);
}

bool QlmHandlerApp::updateLastConnected_l(std::string _deviceId, TECHNOLOGY_e _technology, bool _onoff)
{
    return updateKnownMark_l(__func__, _deviceId, _technology, SESSION_STATE_LAST_CONNECTED, _onoff);
}

// Sets or clears one mark in the known list. It does not call updateListAndNoticeToApp(), so a
// caller that wants applications to see the change has to do that itself.
bool QlmHandlerApp::updateKnownMark_l(const char* _operation, const std::string& _deviceId, TECHNOLOGY_e _technology,
                                      SESSION_STATE_e _mark, bool _onoff)
{
    TARQ_LOG_AS(TARQ_HDLR_APP, DLT_LOG_INFO, _operation, "_deviceId:", _deviceId, ", _technology:", text(_technology),
                ", _onoff:", _onoff);
    if (!mKnownDeviceList->findDevice(_deviceId)) {
        TARQ_LOG_AS(TARQ_HDLR_APP, DLT_LOG_ERROR, _operation, kErr, "findDevice false!");
        return false;
    }
    // TECH_BT stands for both Bluetooth profiles here: switching SESSION_STATE_DEACTIVATED on for
    // TECH_BT sets it on TECH_HFP and on TECH_A2DP_AVRCP, and no mark is stored under TECH_BT
    // itself.
    if (_technology == TECH_BT) {
        mKnownDeviceList->updateSessionState(_deviceId, TECH_HFP, _mark, _onoff);
        mKnownDeviceList->updateSessionState(_deviceId, TECH_A2DP_AVRCP, _mark, _onoff);
        return true;
    }
    mKnownDeviceList->updateSessionState(_deviceId, _technology, _mark, _onoff);
    return true;
}
