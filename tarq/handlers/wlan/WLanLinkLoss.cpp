// A known phone left the head unit's WLAN: the wireless projection session its link carried is
// wound down the way its technology needs.
#include <memory>

#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/order/QlmHandlerOrder.h"
#include "tarq/handlers/wlan/QlmHandlerWLan.h"
#include "tarq/handlers/wlan/WLanLog.h"
#include "tarq/runtime/event/EventCore.h"
#include "tarq/runtime/event/TarqThread.h"

using namespace wlan_log;
using vosk::kErr;
using vosk::kWarn;

// Winds down at most one session per call, tried in the order MirrorLink, CarLife, then CarPlay or
// Android Auto. With none of them ongoing it returns true without notifying the app. False means
// that the wind-down or the list update failed; in the second case the session has already been
// handled.
bool QlmHandlerWLan::handleOnRemoveWirelessInKnown_l(std::string _deviceId, const DEVICE_WIFI& _deviceWifi)
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "_deviceId:", _deviceId);
    TECHNOLOGY_e technology = TECH_MAX;
    SESSION_STATE_e state = SESSION_STATE_CONNECTING;
    if (mKnownDeviceList->isTechnologyInConnectingOrConnected(_deviceId, TECH_MIRRORLINK_WIRELESS)) {
        if (!postHandleForWiFiLinklossOnMirrorlink_l(_deviceId)) {
            TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "postHandleForLinklossOnMirrorlink_l() failed! Return!");
            return false;
        }
    } else if (mKnownDeviceList->isTechnologyInConnectingOrConnected(_deviceId, TECH_BCL_ANDROID_WIRELESS) ||
               mKnownDeviceList->isTechnologyInConnectingOrConnected(_deviceId, TECH_BCL_IOS_WIRELESS)) {
        // Either CarLife variant can lead here, so the Android one is asked again; it wins if both
        // are ongoing.
        const TECHNOLOGY_e carLife =
            mKnownDeviceList->isTechnologyInConnectingOrConnected(_deviceId, TECH_BCL_ANDROID_WIRELESS)
                ? TECH_BCL_ANDROID_WIRELESS
                : TECH_BCL_IOS_WIRELESS;
        if (!postHandleForWiFiLinklossOnCarLife_l(_deviceId, carLife)) {
            TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "postHandleForWiFiLinklossOnCarLife_l() failed! Return!");
            return false;
        }
    } else if (checkWirelessTechnologyOngoing_l(_deviceId, technology, state)) {
        if (!postHandleForWiFiLinkloss_l(_deviceId, _deviceWifi.wLanMacAddr, technology, state)) {
            TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "postHandleForWiFiLinkloss_l() failed! Return!");
            return false;
        }
    } else {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "AA,CP,ML wireless are not ongoing state! Return!");
        return true;
    }
    // Reached only after a successful wind-down, so that the list sent out already carries the
    // changed session states.
    if (!updateListAndNoticeToApp(DLIST_KNOWN, false)) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        return false;
    }
    return true;
}

// Leaves both output values untouched when it returns false. The outer loop runs over the states,
// so the state outranks the technology: with CarPlay connected and Android Auto connecting, the
// first pass finds Android Auto and returns it as connecting.
bool QlmHandlerWLan::checkWirelessTechnologyOngoing_l(std::string _deviceId, TECHNOLOGY_e& _technology,
                                                      SESSION_STATE_e& _state)
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "_deviceId:", _deviceId);
    // Only these two sessions run over the phone's WLAN link here (MirrorLink and CarLife are
    // taken before); a connecting one goes before a connected one.
    static constexpr TECHNOLOGY_e kCandidates[] = {TECH_CARPLAY_WIRELESS, TECH_ANDROIDAUTO_WIRELESS};
    for (SESSION_STATE_e ongoing : {SESSION_STATE_CONNECTING, SESSION_STATE_CONNECTED}) {
        for (TECHNOLOGY_e candidate : kCandidates) {
            if (!mKnownDeviceList->isTechInDevIDStatusOn(_deviceId, candidate, ongoing)) {
                continue;
            }
            _technology = candidate;
            // The state is read again instead of being copied from the loop: a technology found as
            // connecting that also counts as connected is reported as connected. If neither query
            // holds, _state keeps the caller's value, which handleOnRemoveWirelessInKnown_l()
            // presets to SESSION_STATE_CONNECTING.
            if (mKnownDeviceList->isTechnologyConnected(_deviceId, candidate)) {
                _state = SESSION_STATE_CONNECTED;
            } else if (mKnownDeviceList->isTechnologyConnecting(_deviceId, candidate)) {
                _state = SESSION_STATE_CONNECTING;
            }
            TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "Extracted technology:", text(_technology),
                     ", _state:", number(_state));
            return true;
        }
    }
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_DEBUG, "There are not ongoing technology! Return!");
    return false;
}

// A connected session is only reported to its core as a link loss, with no state changed here. A
// connecting one passes three checks in turn: a pending capability request is ended as failed, a
// session without a connect request is left alone, and so is a phone on the link-loss retry list.
// Only what remains is disconnected.
bool QlmHandlerWLan::postHandleForWiFiLinkloss_l(std::string _deviceId, std::string _wLanMac,
                                                 TECHNOLOGY_e _technology, SESSION_STATE_e _state)
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "_deviceId:", _deviceId, ", _wLanMac:", _wLanMac,
             ", _technology:", text(_technology), ", _state:", number(_state));
    if (_state == SESSION_STATE_CONNECTED) {
        // The initial value is a placeholder that checkClientType_l() overwrites on every call.
        CLIENT_TYPE_e clientType = CLIENT_CORE_CARPLAY;
        checkClientType_l(_technology, clientType);
        mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR, std::make_unique<EventNoticeToCoreLinkLoss>(_wLanMac, clientType),
                                 false);
        return true;
    }
    if (mHdlrList.checkCapaReqList(_deviceId, _technology, false)) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_WARN, kWarn, "checkCapaReqList() is true! Return!");
        // The connecting state and the timer are cleared before the request is reported as failed,
        // so that neither outlives the request. Wireless CarPlay is stopped through its Bluetooth
        // timer, the other technology through the session timer.
        mKnownDeviceList->updateSessionState(_deviceId, _technology, SESSION_STATE_CONNECTING, false);
        if (_technology != TECH_CARPLAY_WIRELESS) {
            stopSessionTimer(_deviceId, _technology);
        } else {
            stopBTTimerOf(_deviceId, _technology);
        }
        return sendEventRequestDone(VOSKRES_FAIL, _deviceId, _technology);
    }
    if (!mHdlrList.checkConnectRequestedList(_deviceId, _technology)) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_WARN, kWarn, "checkConnectRequestedList() is false! Return!");
        return true;
    }
    if (mHdlrList.checkLinklossRetryDeviceList(_wLanMac, true)) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_WARN, kWarn, "checkLinklossRetryDeviceList() is true! Return!");
        return true;
    }
    // For wireless Android Auto the pending app requests are kept; in this function that leaves
    // wireless CarPlay as the case where they are dropped.
    if (_technology != TECH_ANDROIDAUTO_WIRELESS) {
        mHdlrList.clearAppReqList();
    }
    // Connecting is taken away before disconnecting is set, so the session does not carry both
    // states at once.
    mKnownDeviceList->updateSessionState(_deviceId, _technology, SESSION_STATE_CONNECTING, false);
    mKnownDeviceList->updateSessionState(_deviceId, _technology, SESSION_STATE_DISCONNECTING, true);
    if (!disconnectTechnology(_deviceId, _technology, CONNCOND_NONE, VOSK_DISCONN_REASON_NONE)) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "disconnectTechnology failed!");
        return false;
    }
    // Added only after the disconnect was accepted. When it fails, the function returns earlier
    // with the session already marked as disconnecting and no link-loss entry in the list.
    mHdlrList.addAppReqList(APPREQ_DISCONN_LINKLOSS, _deviceId, "", TECH_MAX, TECH_MAX, false);
    return true;
}

// The removal entry is written before the disconnect is sent, so it is already in place when the
// core receives the request; it also stays if the send fails.
bool QlmHandlerWLan::postHandleForWiFiLinklossOnMirrorlink_l(std::string _deviceId)
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "_deviceId:", _deviceId);
    return windDownWirelessSession_l(_deviceId, TECH_MIRRORLINK_WIRELESS, true);
}

// Unlike MirrorLink, the removal entry is written only once the disconnect has been sent, so a
// failed send leaves none behind. The caller picks the Android or iOS variant.
bool QlmHandlerWLan::postHandleForWiFiLinklossOnCarLife_l(std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    return windDownWirelessSession_l(_deviceId, _technology, false);
}

// Changes the states and the device order first, then looks up what the disconnect needs. A failed
// lookup of the interface name or MAC address therefore returns false with the session already
// marked as disconnecting and temporarily unavailable, but with no removal entry and nothing sent.
bool QlmHandlerWLan::windDownWirelessSession_l(const std::string& _deviceId, TECHNOLOGY_e _technology,
                                               bool _recordRemovalFirst)
{
    // The callers only know that the session is connecting or connected, so both states are
    // cleared before the new ones are set.
    mKnownDeviceList->updateSessionState(_deviceId, _technology, SESSION_STATE_CONNECTED, false);
    mKnownDeviceList->updateSessionState(_deviceId, _technology, SESSION_STATE_CONNECTING, false);
    mKnownDeviceList->updateSessionState(_deviceId, _technology, SESSION_STATE_DISCONNECTING, true);
    mKnownDeviceList->updateSessionState(_deviceId, _technology, SESSION_STATE_TEMP_NOT_AVAILABLE, true);
    // Done after the connected state is cleared, so that the phone is placed as one whose wireless
    // session is gone.
    mHdlrOrder->checkAndSetPositionBehindConnected(_deviceId, false);
    std::string interfaceName;
    if (!mKnownDeviceList->getWLanInterfaceName(_deviceId, interfaceName)) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "getWLanInterfaceName() failed!");
        return false;
    }
    std::string wLanMac;
    if (!mKnownDeviceList->getWLanMacAddress(_deviceId, wLanMac)) {
        TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_ERROR, kErr, "getWLanMacAddress() failed!");
        return false;
    }
    if (_recordRemovalFirst) {
        mHdlrList.addRemoteRemoveReqList(_deviceId);
    }
    const bool sent = sendEventActionToCoreWireless(_technology, VOSK_REQ_SESSION_DISCONNECT, _deviceId, interfaceName,
                                                    CONNCOND_NONE, VOSK_DISCONN_REASON_NONE, wLanMac);
    if (sent && !_recordRemovalFirst) {
        mHdlrList.addRemoteRemoveReqList(_deviceId);
    }
    return sent;
}

// Every technology except wireless CarPlay maps to the Android Auto client, so it fits only the
// two that checkWirelessTechnologyOngoing_l() can return. The result is always true.
bool QlmHandlerWLan::checkClientType_l(TECHNOLOGY_e _technology, CLIENT_TYPE_e& _clientType)
{
    TARQ_LOG(TARQ_HANDLER_WLAN, DLT_LOG_INFO, "_technology:", text(_technology));
    _clientType = _technology == TECH_CARPLAY_WIRELESS ? CLIENT_CORE_CARPLAY : CLIENT_CORE_ANDROIDAUTO;
    return true;
}
