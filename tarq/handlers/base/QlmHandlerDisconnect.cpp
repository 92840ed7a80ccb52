// Disconnecting a technology, and the Bluetooth profiles that go down with a projection
// session. The callers store and announce the lists where they need it.
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/HandlerLog.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/handlers/order/QlmHandlerOrder.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"

using namespace handler_log;
using vosk::kErr;
using vosk::kWarn;

// Sends the disconnect requests for a phone's projection sessions and Bluetooth profiles, and
// completes them once the session has ended. disconnectTechnology picks the wired or the wireless
// path, which reads the addressing data from the known list and passes the request on. It changes
// no session state, so a caller such as handleIAP2OnCPWLDisconnect marks the technology as
// disconnecting itself. A true result means that the request went out, not that the session is
// over. The two done handlers clear the states later, then either answer the request or start a
// follow-up disconnect and leave the answer open.
bool QlmHandler::disconnectTechnology(std::string deviceId, TECHNOLOGY_e technology, CONNECT_CONDITION_e condition,
                                      VOSK_DISCONN_REASON_e reason)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _condition:", number(condition));
    if (mUtilDevice.isTechnologyWired(technology)) {
        if (!disconnectOnWiredCore_l(deviceId, technology, condition, reason)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "disconnectOnWiredCore_l() failed!");
            return false;
        }
        return true;
    }
    if (!disconnectOnWirelessCore_l(deviceId, technology, condition, reason)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "disconnectOnWirelessCore_l() failed!");
        return false;
    }
    return true;
}

// The device must still be in the known list with its USB information, because the request carries
// that information along with the id. If the lookup fails, nothing is sent and the caller gets
// false.
bool QlmHandler::disconnectOnWiredCore_l(std::string deviceId, TECHNOLOGY_e technology, CONNECT_CONDITION_e condition,
                                         VOSK_DISCONN_REASON_e reason)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _condition:", number(condition), ", _reason:", number(reason));
    USB_INFO_s usbInfo;
    if (!mKnownDeviceList->getUsbInfo(deviceId, usbInfo)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "getUsbInfo() failed!");
        return false;
    }
    return sendEventActionToCore(technology, VOSK_REQ_SESSION_DISCONNECT, deviceId, usbInfo, condition, reason);
}

bool QlmHandler::disconnectOnWirelessCore_l(std::string deviceId, TECHNOLOGY_e technology,
                                            CONNECT_CONDITION_e condition, VOSK_DISCONN_REASON_e reason)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _condition:", number(condition), ", _reason:", number(reason));
    std::string interfaceName;
    std::string address;
    // What goes into address depends on the technology: the WLAN IP for MirrorLink and the two BCL
    // technologies, the Bluetooth MAC for CarPlay and Android Auto. Only MirrorLink fills
    // interfaceName as well; for the others it is sent empty. A missing value ends the method
    // before any request is sent.
    switch (technology) {
    case TECH_MIRRORLINK_WIRELESS:
        if (!mKnownDeviceList->getWLanInterfaceName(deviceId, interfaceName)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "getInterfaceName() failed!");
            return false;
        }
        if (!mKnownDeviceList->getWLanIp(deviceId, address)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "getWLanIp() failed!");
            return false;
        }
        break;
    case TECH_BCL_ANDROID_WIRELESS:
    case TECH_BCL_IOS_WIRELESS:
        if (!mKnownDeviceList->getWLanIp(deviceId, address)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "getWLanIp() failed!");
            return false;
        }
        break;
    case TECH_CARPLAY_WIRELESS:
    case TECH_ANDROIDAUTO_WIRELESS:
        if (!mKnownDeviceList->findMacBTWithDeviceId(deviceId, address)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "findMacBTWithDeviceId failed!");
            return false;
        }
        break;
    default:
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "Unknown Technology! technology: ", number(technology));
        // A value beyond the technologies has no core to ask and no session to end.
        if (technology >= TECH_MAX) {
            return false;
        }
        // A technology below TECH_MAX that has no case goes on with both strings empty.
        // TECH_HICAR_WIRELESS, for instance, is logged as unknown and its request is still sent.
        break;
    }
    if (!sendEventActionToCoreWireless(technology, VOSK_REQ_SESSION_DISCONNECT, deviceId, interfaceName, condition,
                                       reason, address)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "sendEventActionToCoreWireless() failed!");
        return false;
    }
    return true;
}

namespace {

// Connected -> disconnecting, the pair of state changes of every disconnect request.
void markDisconnecting(QlmKnownDeviceList* known, const std::string& deviceId, TECHNOLOGY_e technology)
{
    // The states are separate flags of one technology, so setting DISCONNECTING alone would leave
    // CONNECTED on, and checks for a connected session would still succeed. Other flags, such as
    // LAST_CONNECTED, stay as they are. Only the list in memory changes here.
    known->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTED, false);
    known->updateSessionState(deviceId, technology, SESSION_STATE_DISCONNECTING, true);
}

} // namespace

// Follow-up step of both done handlers, for wireless CarPlay that has ended while wired iAP2 is
// still connected. The request names TECH_CARPLAY_WIRED, while the state that is marked belongs to
// TECH_IAP2_WIRED, the technology the handlers found connected. The state change and the entry in
// mHdlrList come after the request, so a failed request leaves neither behind.
bool QlmHandler::handleIAP2OnCPWLDisconnect(std::string deviceId, APPREQ_TYPE type)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "_deviceId:", deviceId, ", _type:", getAppReqTypeName(type));
    if (!disconnectTechnology(deviceId, TECH_CARPLAY_WIRED, CONNCOND_NONE, VOSK_DISCONN_REASON_NONE)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "disconnectTechnology() failed!");
        return false;
    }
    markDisconnecting(mKnownDeviceList, deviceId, TECH_IAP2_WIRED);
    mHdlrList.addAppReqList(type, deviceId, "", TECH_MAX, TECH_MAX, false);
    return true;
}

bool QlmHandler::handleRemoveOnBT_l(std::string deviceId, std::string macAddress)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "_deviceId:", deviceId);
    if (mKnownDeviceList->isTechInDevIDStatusOn(deviceId, TECH_HFP, SESSION_STATE_CONNECTED)) {
        markDisconnecting(mKnownDeviceList, deviceId, TECH_HFP);
    } else if (mKnownDeviceList->isTechInDevIDStatusOn(deviceId, TECH_A2DP_AVRCP, SESSION_STATE_CONNECTED)) {
        markDisconnecting(mKnownDeviceList, deviceId, TECH_A2DP_AVRCP);
    }
    // The removal names TECH_BT and the MAC, not a single profile, because it concerns the whole
    // device. The result says only whether the request was sent; the caller sends the failure
    // answer when it was not.
    const bool sent = sendEventActionToBT(APPREQ_DEL, VOSK_REQ_DEVICE_REMOVE, deviceId, TECH_BT, macAddress, false);
    if (!sent) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "sendEventActionToBT failed!");
    }
    return sent;
}

// ---- Bluetooth profile companions ----

bool QlmHandler::checkA2DPConnectOnPPAndDisconnect(APPREQ_TYPE type, std::string deviceId, TECHNOLOGY_e technology,
                                                   bool& needToSendRequestDone)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_type:", getAppReqTypeName(type), ", _deviceId:", deviceId,
             ", _technology:", text(technology));
    // False means that no A2DP disconnect was started here. It covers CarPlay, an A2DP that is not
    // connected and a request that could not be sent, so a caller can't tell these apart by the
    // result.
    if (technology == TECH_CARPLAY_WIRELESS || technology == TECH_CARPLAY_WIRED) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "Carplay request disconnect BT with sendReqDisableBT");
        return false;
    }
    if (!mKnownDeviceList->isTechnologyConnected(deviceId, TECH_A2DP_AVRCP)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "A2DP Not Connected.");
        return false;
    }
    const bool replace = type == APPREQ_REPLACE;
    // Only a replace keeps its own request type. Any other type is turned into
    // APPREQ_DISCONN_WITHOUT_RESPONSE, whatever the caller passed in.
    if (!sendEventActionToBT(replace ? APPREQ_REPLACE : APPREQ_DISCONN_WITHOUT_RESPONSE, VOSK_REQ_SESSION_DISCONNECT,
                             deviceId, TECH_A2DP_AVRCP, "", false)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "sendEventActionToBT() failed!");
        return false;
    }
    // The flag is written only after a replace request has gone out. On every other path it keeps
    // the caller's value, so the caller has to set it before the call.
    if (replace) {
        needToSendRequestDone = false;
    }
    markDisconnecting(mKnownDeviceList, deviceId, TECH_A2DP_AVRCP);
    return true;
}

// Unlike most helpers here, this one stores and announces the known list itself. False can
// therefore also mean that the request is already out and HFP is marked, but the update of the
// list failed.
bool QlmHandler::disconnectHFP(std::string deviceId)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "_deviceId:", deviceId);
    if (!sendEventActionToBT(APPREQ_BT_DISCONN_BY_AAWL_FAIL, VOSK_REQ_SESSION_DISCONNECT, deviceId, TECH_HFP, "",
                             false)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "sendEventActionToBT() failed!");
        return false;
    }
    markDisconnecting(mKnownDeviceList, deviceId, TECH_HFP);
    if (!updateListAndNoticeToApp(DLIST_KNOWN, false)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        return false;
    }
    return true;
}

bool QlmHandler::checkAndDisconAloneIAP2WL(std::string deviceId, std::string macAddress, APPREQ_TYPE type,
                                           bool skipAloneCheck)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _mac:", macAddress,
             ", _type:", getAppReqTypeName(type), ", _skipAloneCheck:", skipAloneCheck);
    // Without skipAloneCheck the disconnect goes ahead only if wireless iAP2 is the device's only
    // connection. False here means there was nothing to do, and it is not logged as an error.
    if (!skipAloneCheck && !mKnownDeviceList->isIAP2WlOnlyConnected(deviceId)) {
        return false;
    }
    // The MAC is a by-value parameter, so the lookup fills a local copy and the caller's string
    // stays unchanged. A MAC that was passed in is used without a lookup.
    if (macAddress.empty() && !mKnownDeviceList->findMacBTWithDeviceId(deviceId, macAddress)) {
        return false;
    }
    // APPREQ_MAX stands for "no type given" and becomes APPREQ_BT_DISCONN_ALONE_SPP. Any other
    // type is passed through.
    if (!sendEventActionToBT(type == APPREQ_MAX ? APPREQ_BT_DISCONN_ALONE_SPP : type, VOSK_REQ_SESSION_DISCONNECT,
                             deviceId, TECH_IAP2_WIRELESS, macAddress, false)) {
        return false;
    }
    markDisconnecting(mKnownDeviceList, deviceId, TECH_IAP2_WIRELESS);
    // The result is not used: the request has already been sent, so the method reports true even
    // if the list could not be updated.
    updateListAndNoticeToApp(DLIST_KNOWN, false);
    return true;
}

// Decides only; the disconnect itself is left to the caller. If HFP was not connected before the
// connect request, it should go down again, unless a replace is under way. Otherwise the answer
// depends on whether a reconnector request exists for the device and which one it is.
bool QlmHandler::checkNeedToDisconnectHfpOnSppTimeout_l(std::string deviceId)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "_deviceId:", deviceId);
    if (mHdlrOrder->checkHfpNotConnectedBeforeConnectRequestOnAAWL()) {
        if (!mHdlrSwitch->checkReplaceInfoAvailable()) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "Need to disconnect HFP");
            return true;
        }
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "Replace is ongoing state..");
        return false;
    }
    // Starts as REC_REQ_MAX so that it differs from REC_REQ_START until the callback writes a
    // value.
    unsigned request = REC_REQ_MAX;
    // The callback may be unset, and calling an empty std::function would throw, so it is tested
    // first. With no callback or no matching request, HFP stays connected. With a match,
    // REC_REQ_START also keeps it, and any other value lets it go.
    if (!mFuncToCheckDeviceInRequest || !mFuncToCheckDeviceInRequest(deviceId, REQ_TYPE_RECONNECTOR, request)) {
        return false;
    }
    if (request == REC_REQ_START) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "on Reconnection routine..");
        return false;
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "Need to disconnect HFP");
    return true;
}

// ---- Completing disconnects ----

bool QlmHandler::handleTechDisconnectDoneByAppReq(std::string deviceId, TECHNOLOGY_e technology,
                                                  const DisconnectDone& done)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _lastConnectedOff:", done.lastConnectedOff, ", _skipRequestDone:", done.skipRequestDone,
             ", _fromController:", done.fromController);
    // The controller's disconnect completes the controller's request only, never a client's
    // pending request of the same phone and technology.
    const TARQ_REQUEST_TYPE_e kind = done.fromController ? REQ_TYPE_CONTROLLER : REQ_TYPE_MAX;
    // The result tells whether the request was answered, not whether the disconnect worked. For an
    // unknown device with skipRequestDone off, VOSKRES_FAIL is sent and true comes back; with it
    // on, nothing is sent and the caller gets false.
    const auto fail = [&]() {
        if (done.skipRequestDone) {
            return false;
        }
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr,
                 "ret == false or checkRemoteRemoveReqList() => disconnected by usb detach.");
        sendEventRequestDone(VOSKRES_FAIL, deviceId, technology, kind);
        return true;
    };
    if (!mKnownDeviceList->findDevice(deviceId)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "mKnownDeviceList->findDevice() failed!");
        return fail();
    }
    // Without this option LAST_CONNECTED stays set on the technology. With it, the flag is also
    // cleared on the paired technology, and for either CarPlay variant on HFP if HFP carries it.
    if (done.lastConnectedOff) {
        mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_LAST_CONNECTED, false);
        updateLastConnectedOnPairTech(deviceId, technology, false);
        if ((technology == TECH_CARPLAY_WIRELESS || technology == TECH_CARPLAY_WIRED) &&
            mKnownDeviceList->isTechnologyLastConnected(deviceId, TECH_HFP)) {
            mKnownDeviceList->updateSessionState(deviceId, TECH_HFP, SESSION_STATE_LAST_CONNECTED, false);
        }
    }
    // Both flags are cleared because the session may end in two ways: after a request, where
    // markDisconnecting has already taken CONNECTED off, or without one, where CONNECTED is still
    // on.
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTED, false);
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_DISCONNECTING, false);
    if (!updateListAndNoticeToApp(DLIST_KNOWN, true)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        return fail();
    }
    // The phone still holds wired iAP2 after wireless CarPlay has ended, so a second disconnect
    // follows. On success the method returns without answering the request, since that disconnect
    // is still running. The recovery type keeps the controller's case apart from a client's.
    if (technology == TECH_CARPLAY_WIRELESS && mKnownDeviceList->isTechnologyConnected(deviceId, TECH_IAP2_WIRED)) {
        const APPREQ_TYPE recovery =
            done.fromController ? APPREQ_DISCONN_RECOVERY_FROM_CONTROLLER : APPREQ_DISCONN_RECOVERY;
        if (handleIAP2OnCPWLDisconnect(deviceId, recovery)) {
            mUtil.setNeedToSkipProcCtrlMode(true);
            return true;
        }
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "handleIAP2OnCPWLDisconnect false.");
        return fail();
    }
    if (done.skipRequestDone) {
        return true;
    }
    // A hit in the remote remove list turns the answer into a failure, although the states above
    // are already cleared and stored. This check comes last, so it is not reached when
    // skipRequestDone is set.
    if (mHdlrList.checkRemoteRemoveReqList(deviceId, false)) {
        return fail();
    }
    sendEventRequestDone(VOSKRES_SUCCESS, deviceId, technology, kind);
    return true;
}

// Continues a delete after the session has ended. It takes the first of three ways that fits:
// disconnect wired iAP2, remove the device over Bluetooth, or move the record off the known list
// at once. Only the last one sends a success answer here; the first two return true with the
// delete still in progress.
bool QlmHandler::handleTechnologyDisconnectDoneOnDelete(std::string deviceId, TECHNOLOGY_e technology)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology));
    // A missing entry is only worth a warning; the delete goes on without it.
    if (!mHdlrList.checkDeleteDisconnectList(technology)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "checkDeleteDisconnectList false.");
    }
    if (!mKnownDeviceList->findDevice(deviceId)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "mKnownDeviceList->findDevice() failed!");
        return false;
    }
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_DISCONNECTING, false);
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_LAST_CONNECTED, false);
    updateLastConnectedOnPairTech(deviceId, technology, false);
    if (technology == TECH_CARPLAY_WIRELESS && mKnownDeviceList->isTechnologyConnected(deviceId, TECH_IAP2_WIRED)) {
        if (!updateListAndNoticeToApp(DLIST_KNOWN, true)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
            sendEventRequestDone(VOSKRES_FAIL, deviceId, technology);
            return false;
        }
        // APPREQ_DEL is recorded for the follow-up disconnect, so it still counts as part of the
        // delete and not as a recovery.
        return handleIAP2OnCPWLDisconnect(deviceId, APPREQ_DEL);
    }
    std::string mac;
    if (mKnownDeviceList->findMacBTWithDeviceId(deviceId, mac)) {
        if (handleRemoveOnBT_l(deviceId, mac)) {
            return true;
        }
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "handleRemoveOnBT_l() failed!");
        sendEventRequestDone(VOSKRES_FAIL, deviceId, technology);
        return false;
    }
    // Without a Bluetooth MAC there is nothing to remove on the Bluetooth side, so the record can
    // leave the known list right away.
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "findMacBTWithDeviceId() false");
    if (!moveKnownDeviceToDiscoveredOnRemove(deviceId)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "moveKnownDeviceToDiscoveredOnRemove failed!");
        sendEventRequestDone(VOSKRES_FAIL, deviceId, technology);
        return false;
    }
    sendEventRequestDone(VOSKRES_SUCCESS, deviceId, technology);
    return true;
}
