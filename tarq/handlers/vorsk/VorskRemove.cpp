// A phone detached from USB: its discovered record goes, its known record's states move to
// their detached values and the projection core ends a wired session that ran or was being set up.
#include <array>
#include <memory>

#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/order/QlmHandlerOrder.h"
#include "tarq/handlers/vorsk/QlmHandlerVorsk.h"
#include "tarq/handlers/vorsk/VorskLog.h"
#include "tarq/runtime/event/EventCore.h"
#include "tarq/runtime/event/TarqThread.h"

using namespace vorsk_log;
using vosk::kErr;
using vosk::kWarn;

namespace {

// The wired projection technologies in TECHNOLOGY_e order: only these are carried over USB.
constexpr std::array<TECHNOLOGY_e, 6> kWiredProjection = {TECH_CARPLAY_WIRED,     TECH_ANDROIDAUTO_WIRED,
                                                          TECH_MIRRORLINK_WIRED,  TECH_BCL_ANDROID_WIRED,
                                                          TECH_BCL_IOS_WIRED,     TECH_HICAR_WIRED};

// The first wired projection technology of the device whose state has the bit set.
bool findWiredProjectionOnState(_DeviceList_& list, const std::string& deviceId, SESSION_STATE_e state,
                                TECHNOLOGY_e& technology)
{
    // The array order decides when several technologies have the bit set: with both wired CarPlay
    // and wired Android Auto on, wired CarPlay is returned. With only TECH_HICAR_WIRED on, five
    // candidates miss and the sixth hits. When none matches, the output keeps the caller's value,
    // so it may be read only after a true result.
    for (TECHNOLOGY_e candidate : kWiredProjection) {
        if (list.isTechInDevIDStatusOn(deviceId, candidate, state)) {
            technology = candidate;
            return true;
        }
    }
    return false;
}

bool hasIAP2Companion(TECHNOLOGY_e technology)
{
    // For these technologies the iAP2 session state is kept next to the projection state and must
    // be moved along with it; the others have no such second state to update.
    return technology == TECH_CARPLAY_WIRELESS || technology == TECH_CARPLAY_WIRED;
}

} // namespace

// Settles a pending port reset, then clears the discovered and the known record, then closes open
// USB requests and informs media. A failing step is logged and the rest goes on; the result is
// false only when neither list knows the phone.
bool QlmHandlerVorsk::removePhone_l(TECHNOLOGY_e const& _technology, USB_INFO_s const& _usbInfo)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_technology:", text(_technology), ", _usbInfo.serial:", _usbInfo.serial);
    // Set by removeInKnown_l alone, so it stays false for a phone found only in the discovered
    // list.
    bool projectionConnected = false;
    checkRemoveOnPortReset_l(_technology, _usbInfo);

    std::string deviceId;
    const bool foundInDiscovered = mDiscoveredDeviceList->findDeviceWithUsbSerial(_usbInfo, deviceId, false);
    if (foundInDiscovered && !removeInDiscovered_l(deviceId, _technology)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "removeInDiscovered_l false.");
    }
    std::string knownId;
    const bool foundInKnown = mKnownDeviceList->findDeviceWithUsbSerial(_usbInfo, knownId, false);
    if (foundInKnown) {
        // A phone can be in both lists. The known id then replaces the discovered one for all that
        // follows; the discovered id is used further on only when there is no known record.
        deviceId = knownId;
        if (!removeInKnown_l(deviceId, _technology, _usbInfo, projectionConnected)) {
            TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "removeInKnown_l false.");
        }
    }
    // Without a device id there is no request to close, and media gets no removal notice from here
    // either.
    if (!foundInDiscovered && !foundInKnown) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "(!foundInDiscovered && !foundInKnown) is true! Return!");
        return false;
    }
    handleUnfinishedUsbRequest_l(_usbInfo, deviceId, true);
    // Only a session that was fully connected holds the notice back. If wired Android Auto was
    // still in SESSION_STATE_CONNECTING when the cable went, the flag is false and media is told
    // of the removal.
    if (!projectionConnected) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "Pontilo was not connected, Media connected.");
        sendNoticeToMedia(_technology, MEDIUM_STATE_REMOVED, _usbInfo);
    }
    return true;
}

bool QlmHandlerVorsk::removeInDiscovered_l(std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    // The record goes before the list is published, so the app gets the list without this phone.
    // If publishing fails the record is gone all the same; false reports only the missed notice.
    mDiscoveredDeviceList->remove(_deviceId);
    if (!updateListAndNoticeToApp(DLIST_DISCOVERED, true)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        return false;
    }
    return true;
}

// Picks one of three ways out by the session state: connected, being set up, or neither. The first
// two work on the technology found in the record, the last on the one USB reported, since no
// session names a better one.
bool QlmHandlerVorsk::removeInKnown_l(std::string _deviceId, TECHNOLOGY_e _technology, USB_INFO_s const& _usbInfo,
                                      bool& projectionConnected)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    // Checked before the first write, so an unknown technology leaves the record untouched.
    if (_technology == TECH_MAX) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "Unexpected _technology! Return!");
        return false;
    }
    // Comes before the early return below, so the medium counts as removed whichever path is
    // taken.
    mKnownDeviceList->setMediumState(_deviceId, _technology, MEDIUM_STATE_REMOVED);
    // A true result means this call has dealt with the case, and the session states are left alone
    // here. The false then returned leaves projectionConnected unset, so removePhone_l still
    // informs media.
    if (finalizeOnAbnormalDisconnectOnCpwlAfterReqForCpwd(_deviceId)) {
        return false;
    }
    // Only a wired session runs over the cable that went away; a wireless session of the same
    // phone (CarPlay wireless comes first in technology order) goes on.
    TECHNOLOGY_e coreTechnology = TECH_MAX;
    // Connected is looked for before connecting, so a phone with both bits on, even on different
    // technologies, is handled as one in session.
    if (findWiredProjectionOnState(*mKnownDeviceList, _deviceId, SESSION_STATE_CONNECTED, coreTechnology)) {
        // Set before the handler runs, so a failure in it does not turn the phone into one without
        // projection for removePhone_l.
        projectionConnected = true;
        const bool done = handleRemoveInConnected_l(_deviceId, coreTechnology, _usbInfo);
        if (!done) {
            TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "handleRemoveInConnected_l false.");
        }
        return done;
    }
    if (findWiredProjectionOnState(*mKnownDeviceList, _deviceId, SESSION_STATE_CONNECTING, coreTechnology)) {
        const bool done = handleRemoveInConnecting_l(_deviceId, coreTechnology, _usbInfo);
        if (!done) {
            TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "handleRemoveInConnecting_l false.");
        }
        return done;
    }
    // Reached with no wired projection connected or connecting. A wired iAP2 session may still
    // exist, and the handler looks for it.
    const bool done = handleRemoveInDisconnected_l(_deviceId, _technology, _usbInfo);
    if (!done) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "handleRemoveInDisconnected_l false.");
    }
    return done;
}

bool QlmHandlerVorsk::handleRemoveInConnected_l(std::string _deviceId, TECHNOLOGY_e _technology,
                                                USB_INFO_s const& _usbInfo)
{
    // Steps of the removal of a phone in session: the stub's detector notice names it, its
    // request to the core the disconnect.
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    // The record is moved and published before the core is asked. If publishing fails, the method
    // stops here: no entry in the remote remove list and no disconnect request.
    if (!updateOnRemovedConnectedDevice_l(_deviceId, _technology)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "updateOnRemovedConnectedDevice_l false.");
        return false;
    }
    mHdlrList.addRemoteRemoveReqList(_deviceId);
    sendEventActionToCore(_technology, VOSK_REQ_SESSION_DISCONNECT, _deviceId, _usbInfo, CONNCOND_NONE,
                          VOSK_DISCONN_REASON_NONE);
    return true;
}

bool QlmHandlerVorsk::updateOnRemovedConnectedDevice_l(std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    // The states are separate bits, each written by its own call. A session with only CONNECTED on
    // ends up with DISCONNECTING and LAST_CONNECTED on. DISCONNECTING is left on, because the core
    // has yet to be asked to end the session.
    mKnownDeviceList->updateSessionState(_deviceId, _technology, SESSION_STATE_CONNECTED, false);
    mKnownDeviceList->updateSessionState(_deviceId, _technology, SESSION_STATE_DISCONNECTING, true);
    mKnownDeviceList->updateSessionState(_deviceId, _technology, SESSION_STATE_LAST_CONNECTED, true);
    return finishUpdateOnRemovedSession_l(_deviceId, _technology);
}

bool QlmHandlerVorsk::handleRemoveInConnecting_l(std::string _deviceId, TECHNOLOGY_e _technology,
                                                 USB_INFO_s const& _usbInfo)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_INFO, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    // The set-up is called off before its states change: the reconnect entry is dealt with and the
    // session timer stopped, so that no timeout of this connect arrives for a phone already gone.
    mHdlrList.checkUsbAddInReconnList(_deviceId, false);
    stopSessionTimer(_deviceId, _technology);
    if (!updateOnRemovedConnectingDevice_l(_deviceId, _technology)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "updateOnRemovedConnectingDevice_l false.");
        return false;
    }
    // False means the connect never went out to the core, so there is no session there to end.
    // DISCONNECTING, which updateOnRemovedConnectingDevice_l has just switched on, is taken back
    // for the technology and its iAP2 state, because no disconnect will follow. The list is
    // published again, and the request is answered with a failure from here.
    if (!mHdlrList.checkConnectRequestedList(_deviceId, _technology)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_INFO, "checkConnectRequestedList() is false. Do not send disconnect.");
        mKnownDeviceList->updateSessionState(_deviceId, _technology, SESSION_STATE_DISCONNECTING, false);
        if (hasIAP2Companion(_technology)) {
            mKnownDeviceList->updateIAP2SessionState(_deviceId, _technology, SESSION_STATE_DISCONNECTING, false);
        }
        if (!updateListAndNoticeToApp(DLIST_KNOWN, false)) {
            TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        }
        return sendEventRequestDone(VOSKRES_FAIL, _deviceId, _technology);
    }
    if (!sendEventActionToCore(_technology, VOSK_REQ_SESSION_DISCONNECT, _deviceId, _usbInfo, CONNCOND_NONE,
                               VOSK_DISCONN_REASON_NONE)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "sendEventActionToCore() failed! Return!");
        // No disconnect answer will come: the connect under way ends here.
        sendEventRequestDone(VOSKRES_FAIL, _deviceId, _technology);
        return false;
    }
    // Entered only once the request has gone out, so a failed send leaves no entry behind.
    mHdlrList.addRemoteRemoveReqList(_deviceId);
    return true;
}

// Counterpart of updateOnRemovedConnectedDevice_l for a session that never came up: CONNECTING
// gives way to DISCONNECTING, and LAST_CONNECTED is left as it was.
bool QlmHandlerVorsk::updateOnRemovedConnectingDevice_l(std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_INFO, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    mKnownDeviceList->updateSessionState(_deviceId, _technology, SESSION_STATE_DISCONNECTING, true);
    mKnownDeviceList->updateSessionState(_deviceId, _technology, SESSION_STATE_CONNECTING, false);
    return finishUpdateOnRemovedSession_l(_deviceId, _technology);
}

// Shared end of both state updates; the caller has already moved the projection bits. Its result
// decides whether the caller goes on to the core.
bool QlmHandlerVorsk::finishUpdateOnRemovedSession_l(const std::string& _deviceId, TECHNOLOGY_e _technology)
{
    if (hasIAP2Companion(_technology)) {
        // iAP2 can be further along than the projection, for instance connected while CarPlay is
        // still connecting. Clearing both bits covers either stage, and DISCONNECTING then matches
        // the projection state.
        mKnownDeviceList->updateIAP2SessionState(_deviceId, _technology, SESSION_STATE_CONNECTED, false);
        mKnownDeviceList->updateIAP2SessionState(_deviceId, _technology, SESSION_STATE_CONNECTING, false);
        mKnownDeviceList->updateIAP2SessionState(_deviceId, _technology, SESSION_STATE_DISCONNECTING, true);
    }
    // Follows the state changes, so the device is placed in the order with its connected bit
    // already off.
    mHdlrOrder->checkAndSetPositionBehindConnected(_deviceId, false);
    updateTempNotAvailable_l(_deviceId, _technology, DEVICE_STATE_ON);
    // Published last, so the app receives the states, the order and the availability together.
    if (!updateListAndNoticeToApp(DLIST_KNOWN, true)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        return false;
    }
    return true;
}

bool QlmHandlerVorsk::handleRemoveInDisconnected_l(std::string _deviceId, TECHNOLOGY_e _technology,
                                                   USB_INFO_s const& _usbInfo)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    // Remembers that wired iAP2 was up or being set up. The branches below clear those very bits,
    // so they could not be asked for it later.
    bool iap2Active = false;
    if (mKnownDeviceList->isTechnologyConnected(_deviceId, TECH_IAP2_WIRED)) {
        mKnownDeviceList->updateSessionState(_deviceId, TECH_IAP2_WIRED, SESSION_STATE_CONNECTED, false);
        iap2Active = true;
    } else if (mKnownDeviceList->isTechnologyConnecting(_deviceId, TECH_IAP2_WIRED)) {
        // The wired iAP2 set-up is abandoned with its request.
        iap2Active = true;
        mHdlrList.checkUsbAddInReconnList(_deviceId, false);
        // Two timers may belong to this set-up, one under the technology USB reported and one
        // under wired iAP2; both have to stop.
        stopSessionTimer(_deviceId, _technology);
        stopSessionTimer(_deviceId, TECH_IAP2_WIRED);
        mHdlrList.checkAppReqList(_deviceId);
        // The bit is cleared before the failure is sent, so the answer goes out with the set-up
        // already closed in the record.
        mKnownDeviceList->updateSessionState(_deviceId, TECH_IAP2_WIRED, SESSION_STATE_CONNECTING, false);
        sendEventRequestDone(VOSKRES_FAIL, _deviceId, TECH_IAP2_WIRED);
    }
    updateTempNotAvailable_l(_deviceId, _technology, DEVICE_STATE_ON);
    // A failed notice ends the method before the core is told, even if an iAP2 session was active.
    if (!updateListAndNoticeToApp(DLIST_KNOWN, false)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        return false;
    }
    // With no iAP2 activity the core has nothing to end, and the removal is complete with the list
    // update.
    if (iap2Active) {
        std::string macBT;
        if (!mKnownDeviceList->findMacBTWithDeviceId(_deviceId, macBT)) {
            TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_WARN, kWarn, "findMacBTWithDeviceId");
            // A missing Bluetooth address does not stop the disconnect: the event goes out with an
            // empty one, whatever the lookup may have left in the string.
            macBT.clear();
        }
        // The event is built here instead of through sendEventActionToCore, as it carries the
        // Bluetooth address just looked up. It names the technology USB reported, not wired iAP2,
        // and its reason is VOSK_DISCONN_REASON_NOT_SUPPORTED, where the session paths above send
        // VOSK_DISCONN_REASON_NONE. Ownership passes to the queue.
        mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR,
                                 std::make_unique<EventActionToCore>(_technology, VOSK_REQ_SESSION_DISCONNECT,
                                                                     _deviceId, _usbInfo, macBT, CONNCOND_NONE,
                                                                     VOSK_DISCONN_REASON_NOT_SUPPORTED),
                                 false);
    }
    return true;
}
