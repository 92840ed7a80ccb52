// Outgoing requests to the Bluetooth application, the projection cores, the USB device
// service and the media client. A guarded request gets its timer before it is posted: when
// the timer cannot be started nothing is sent, and when the post fails the timer is stopped
// again, so no request is ever pending without its timer.
#include "common/Settings.h"
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/devices/lists/QlmMediaDeviceList.h"
#include "tarq/handlers/base/HandlerLog.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/runtime/event/EventBT.h"
#include "tarq/runtime/event/EventCore.h"
#include "tarq/runtime/event/EventMedia.h"
#include "tarq/runtime/event/EventVorsk.h"
#include "tarq/util/device/QlmConfigUsbPort.h"

using namespace handler_log;
using vosk::kErr;
using vosk::kWarn;

namespace {

// Client type of the core actions whose core the communicator chooses by technology.
constexpr int kAnyCoreClient = 901;

// Vendor and product id become decimal text, so 0x1234 is stored as "4660". The uuid is the usbID;
// sendNoticeToMedia() removes a device from the media list by this value.
MEDIUM_DATA_s mediumDataOf(const USB_INFO_s& info)
{
    MEDIUM_DATA_s data;
    data.portNum = info.pnum;
    data.speed = info.speed;
    data.uuid = info.usbID;
    data.devpath = info.devpath;
    data.vendorId = std::to_string(info.vid);
    data.productId = std::to_string(info.pid);
    data.usbClass = info.usbClass;
    data.serial = info.serial;
    data.productName = info.devName;
    data.manufacturer = info.manufacturer;
    return data;
}

} // namespace

// ---- Bluetooth ----

bool QlmHandler::sendEventActionToBT(APPREQ_TYPE type, VOSK_REQUEST_e request, std::string deviceId,
                                     TECHNOLOGY_e technology, std::string macAddress, bool isReconnect)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_type:", getAppReqTypeName(type), ", _request:", number(request),
             ", _deviceId:", deviceId, ", _technology:", text(technology), ", _mac:", macAddress,
             ", _isReconnect:", isReconnect);
    // A disconnect has its own fixed time; the other Bluetooth requests take the adjustable one
    // from btWaitTimeoutMs().
    const int duration = request == VOSK_REQ_SESSION_DISCONNECT ? kBTDisconnectTimeoutMs : btWaitTimeoutMs();
    // The caller's address wins, then the known devices, then the discovered ones; the lookup
    // stops at the first hit and fills the local copy of macAddress. Nothing has been started yet,
    // so a miss needs no clean-up.
    if (macAddress.empty() && !mKnownDeviceList->findMacBTWithDeviceId(deviceId, macAddress) &&
        !mDiscoveredDeviceList->findMacBTWithDeviceId(deviceId, macAddress)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "DeviceList->findMacBTWithDeviceId() failed!");
        return false;
    }
    const HandlerTimerKey key = startRequestTimer(QLM_COMM_MSG_TIMEOUT_BT, duration, "sendEventActionToBT");
    if (key == kNoHandlerTimer) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "startRequestTimer() failed! Nothing sent.");
        return false;
    }
    if (!sendEventActionToBT_l(macAddress, technology, request, isReconnect)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "sendEventActionToBT failed!");
        // The key is not in the timeout list yet, so the timer is stopped by the key itself.
        BTTimerErase(key);
        return false;
    }
    mHdlrList.addBTTimeoutList(deviceId, technology, key);
    if (request == VOSK_REQ_SESSION_DISCONNECT) {
        // Noted only if the technology is connected at this moment, so that a disconnect of
        // something already down is not remembered as a lost connection.
        if (mKnownDeviceList->isTechnologyConnected(deviceId, technology)) {
            mHdlrList.addConnectedBeforeDisconnectReqList(deviceId, technology);
        }
    } else if (request == VOSK_REQ_CHECK_CAPABILITY) {
        // The check still has its timer in the timeout list, but it leaves no application request
        // to be completed later.
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "Capability check: no request list entry.");
        return true;
    }
    std::string newDeviceId;
    TECHNOLOGY_e technologyForReplace = TECH_MAX;
    // For a recovery the entry names the same device and technology as the one to connect next, so
    // the disconnect is followed by a connect of the same link. For other types these two stay
    // empty and TECH_MAX.
    if (type == APPREQ_DISCONN_RECOVERY) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "Request BT disconnect and connect again for connection recovery");
        newDeviceId = deviceId;
        technologyForReplace = technology;
    }
    mHdlrList.addAppReqListBT(type, macAddress, deviceId, technology, false, technology, newDeviceId,
                              technologyForReplace);
    return true;
}

// The bare post: no timer, no address lookup and no list entry. A caller that depends on an answer
// has to guard the request itself, as sendEventActionToBT() does.
bool QlmHandler::sendEventActionToBT_l(std::string macAddress, TECHNOLOGY_e technology, VOSK_REQUEST_e request,
                                       bool isReconnect)
{
    return mUtilEvent.pushAndNotify(
        THREAD_COMMUNICATOR, std::make_unique<EventActionToBT>(macAddress, technology, request, isReconnect), false);
}

// Goes out unguarded and names no device; the result tells only whether the event was posted.
bool QlmHandler::sendEventRestartToBT()
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO);
    return sendEventActionToBT_l("", TECH_BT, VOSK_REQ_RESTART, false);
}

// Also unguarded and without an address: the switch concerns incoming connections as a whole, not
// one phone.
void QlmHandler::sendEnableOnIncoming(bool enable)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_enable:", enable);
    sendEventActionToBT_l("", TECH_BT, enable ? VOSK_REQ_SESSION_ENABLE : VOSK_REQ_SESSION_DISABLE, true);
}

// Acts only on a change. Setting the present mode again posts nothing to Bluetooth and wakes no
// waiting request.
void QlmHandler::setOpMode(OP_MODE_e const& _mode)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_mode:", number(_mode));
    if (_mode == mOpMode) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "Already in same mode. return ~");
        return;
    }
    // Stored before retryNow() below, so that a request taken up again already meets the new mode.
    mOpMode = _mode;
    // Incoming connections are disabled in OPMODE_RECONNECT and enabled in each other mode. A
    // change between two of the other modes therefore sends the enable again.
    sendEnableOnIncoming(_mode != OPMODE_RECONNECT);
    if (_mode != OPMODE_RECONNECT) {
        // The requests that waited for the reconnection are taken again now, not up to a pause
        // later: the user's answer follows the reconnection's end.
        mUtilEvent.retryNow(THREAD_POLICY_MANAGER);
    }
}

// Can be called repeatedly: each entry remembers whether its removal was posted, so a later call
// sends only what is still open.
void QlmHandler::sendRemoveRequestToBtForSync()
{
    std::list<REMOVED_DEVICE_INFO>* removed = nullptr;
    mHdlrList.getRemoveRequestedBtList(&removed);
    if (removed == nullptr || removed->empty()) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "removedList is empty! Return!");
        return;
    }
    // Taken by reference, because the mark set below has to land in the list and not in a copy.
    for (REMOVED_DEVICE_INFO& entry : *removed) {
        if (entry.mRequestSent) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "Remove request was sent already. it.mMac:", entry.mMac);
            continue;
        }
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "Send remove request. it.mMac:", entry.mMac);
        // An entry is marked only after a successful post. One that failed stays unmarked and is
        // tried again on the next call, and the loop goes on with the other entries.
        if (sendEventActionToBT_l(entry.mMac, TECH_BT, VOSK_REQ_DEVICE_REMOVE, false)) {
            entry.mRequestSent = true;
        } else {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "pushAndNotify() failed!");
        }
    }
}

// ---- Projection cores ----

bool QlmHandler::setCoreTimer(std::string deviceId, TECHNOLOGY_e technology, VOSK_REQUEST_e request)
{
    // The general session time holds unless a case below replaces it. A disconnect has one time
    // for all technologies, while the capability check and the connect have special times only for
    // wireless Android Auto: a connect over TECH_ANDROIDAUTO_WIRED keeps kSessionTimeoutMs.
    int duration = kSessionTimeoutMs;
    if (request == VOSK_REQ_SESSION_DISCONNECT) {
        duration = kSessionDisconnectTimeoutMs;
    } else if (request == VOSK_REQ_CHECK_CAPABILITY && technology == TECH_ANDROIDAUTO_WIRELESS) {
        duration = kCapabilityAAWirelessTimeoutMs;
    } else if (request == VOSK_REQ_SESSION_CONNECT && technology == TECH_ANDROIDAUTO_WIRELESS) {
        duration = kSessionConnectAAWirelessTimeoutMs;
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _request:", number(request), ", duration:", duration);
    // One device and technology have one session timer at most. The old one has to go before the
    // new one is entered, or it could still run out while the new request is pending.
    if (stopSessionTimer(deviceId, technology)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "Timer was set for same device and tech. Erase this!");
    }
    const HandlerTimerKey key = startRequestTimer(QLM_COMM_MSG_TIMEOUT_SESSION, duration, "setCoreTimer");
    // The previous timer is already stopped at this point, so after a failure the pair has no
    // timer at all and the caller must not send.
    if (key == kNoHandlerTimer) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "startRequestTimer() failed!");
        return false;
    }
    // Entered under device and technology, the pair by which stopSessionTimer() is called when the
    // post fails.
    mHdlrList.addSessionTimeoutList(deviceId, technology, key);
    return true;
}

bool QlmHandler::sendEventActionToCore(TECHNOLOGY_e technology, VOSK_REQUEST_e request, std::string deviceId,
                                       const USB_INFO_s& usbInfo, CONNECT_CONDITION_e condition,
                                       VOSK_DISCONN_REASON_e reason)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_technology:", text(technology), ", _request:", number(request),
             ", _deviceId:", deviceId);
    std::string macAddress;
    if (!mKnownDeviceList->findMacBTWithDeviceId(deviceId, macAddress)) {
        // A phone seen over USB only has no Bluetooth address: the core goes without it.
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "findMacBTWithDeviceId() is false!");
    }
    // Comes before the post. From here on each failure has to stop the timer again.
    if (!setCoreTimer(deviceId, technology, request)) {
        return false;
    }
    if (!mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR,
                                  std::make_unique<EventActionToCore>(technology, request, deviceId, usbInfo,
                                                                      macAddress, condition, reason),
                                  false)) {
        // setCoreTimer() has already entered its key in the list, so the timer is stopped by
        // device and technology and not by a key.
        stopSessionTimer(deviceId, technology);
        return false;
    }
    // Only a wired technology is noted here; sendEventActionToCoreWireless() does the same for the
    // wireless ones. The entries are cleared in sendEventRequestDone() when a start request on a
    // Pontilo technology is done.
    if (request == VOSK_REQ_SESSION_CONNECT && mUtilDevice.isTechnologyWired(technology)) {
        mHdlrList.addConnectRequestedList(deviceId, technology);
    }
    if (request == VOSK_REQ_SESSION_DISCONNECT) {
        if (mKnownDeviceList->isTechnologyConnected(deviceId, technology)) {
            mHdlrList.addConnectedBeforeDisconnectReqList(deviceId, technology);
        }
        // Wired CarPlay goes together with a wired iAP2 session. If both are connected, this one
        // request leaves two entries, one for each. The second test does not depend on the outcome
        // of the first.
        if (technology == TECH_CARPLAY_WIRED && mKnownDeviceList->isTechnologyConnected(deviceId, TECH_IAP2_WIRED)) {
            mHdlrList.addConnectedBeforeDisconnectReqList(deviceId, TECH_IAP2_WIRED);
        }
    }
    return true;
}

bool QlmHandler::sendEventActionToCoreWireless(TECHNOLOGY_e technology, VOSK_REQUEST_e request, std::string deviceId,
                                               std::string devicePath, CONNECT_CONDITION_e condition,
                                               VOSK_DISCONN_REASON_e reason, std::string macAddress)
{
    // The wireless counterpart of sendEventActionToCore(): the caller supplies the Bluetooth
    // address and a device path, and neither a lookup nor USB data is needed.
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_technology:", text(technology), ", _request:", number(request),
             ", _deviceId:", deviceId);
    // The same order as for the wired cores: timer, post, then the list entries. The lists thus
    // name only requests that were really posted.
    if (!setCoreTimer(deviceId, technology, request)) {
        return false;
    }
    if (!mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR,
                                  std::make_unique<EventActionToCoreWireless>(technology, request, deviceId,
                                                                              devicePath, macAddress, condition,
                                                                              reason, kAnyCoreClient),
                                  false)) {
        stopSessionTimer(deviceId, technology);
        return false;
    }
    // A wired technology passed to this method is sent as well, but leaves no connect entry.
    if (request == VOSK_REQ_SESSION_CONNECT && mUtilDevice.isTechnologyWireless(technology)) {
        mHdlrList.addConnectRequestedList(deviceId, technology);
    }
    if (request == VOSK_REQ_SESSION_DISCONNECT && mKnownDeviceList->isTechnologyConnected(deviceId, technology)) {
        mHdlrList.addConnectedBeforeDisconnectReqList(deviceId, technology);
    }
    return true;
}

bool QlmHandler::sendEventCheckCapability(std::string deviceId, TECHNOLOGY_e technology,
                                          std::string sppNodePathOrWifiMac, std::string btMac,
                                          const std::list<WIFI_CREDENTIALS_s>& credentials, bool setTimer)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _setTimer:", setTimer);
    // With setTimer false the check runs without a timer of its own, and a timer that the pair
    // already has is left alone.
    if (setTimer && !setCoreTimer(deviceId, technology, VOSK_REQ_CHECK_CAPABILITY)) {
        return false;
    }
    if (!mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR,
                                  std::make_unique<EventCheckCapability>(deviceId, sppNodePathOrWifiMac, btMac,
                                                                         credentials, technology),
                                  false)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "pushAndNotify() failed!");
        // Only a timer started by this call may be stopped. Without the test, a failed check with
        // setTimer false would stop the timer of another request for the same device and
        // technology.
        if (setTimer) {
            stopSessionTimer(deviceId, technology);
        }
        return false;
    }
    // The mark follows the post, so a check that never left is not shown as ongoing. If the mark
    // cannot be set, the result is still true, because the check is already on its way.
    if (technology == TECH_ANDROIDAUTO_WIRELESS &&
        !mKnownDeviceList->setCheckCapabilityOnWirelessOngoing(deviceId, TECH_ANDROIDAUTO_WIRELESS, true)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "setCheckCapabilityOnWirelessOngoing() failed!");
    }
    return true;
}

// ---- USB device service ----

bool QlmHandler::checkPreConditionOnUSBPort_l(unsigned int port, USB_SERVICE_REQUEST_e request)
{
    // Tells whether a request may go to the port now. False means that it has to wait for a port
    // reset; the only caller here then queues it.
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_port:", port, ", _request:", number(request));
    // The reset mark is kept by location and not by port number, so ports that map to the same
    // location share it.
    const PORT_LOCATION_e location = QlmConfig::getPortLocation(static_cast<int>(port));
    // Compares enum values: each request up to and including USBREQ_HICAR_WIRED waits while the
    // mark is set. A new enumerator falls under this rule or not depending on where it is placed.
    if (request <= USBREQ_HICAR_WIRED) {
        return !mUtil.getPreConditionOnUSBPort(location);
    }
    if (request == USBREQ_PORT_RESET) {
        // A reset is never held back. It sets the mark itself, so a mode change that follows on
        // the same location gets false until the mark is taken away; nothing in this method clears
        // it.
        mUtil.setPreConditionOnUSBPort(location, true);
        return true;
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "Nothings to do on this request");
    return true;
}

bool QlmHandler::sendEventActionToVorsk(USB_SERVICE_REQUEST_e request, std::string deviceId, const USB_INFO_s& info,
                                        bool roleSwitchDone, PORT_STATE_e portState)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_request:", number(request), ", _deviceId:", deviceId,
             ", _roleSwitchDone:", roleSwitchDone);
    // A held request counts as accepted: the caller gets true although nothing was posted and no
    // timer runs for it yet. The port check comes first, so that the time spent waiting does not
    // use up the request's own timeout.
    if (!checkPreConditionOnUSBPort_l(info.pnum, request)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "checkPreConditionOnUSBPort_l() false. Execute after port reset done.");
        // The held request keeps its device, so a reset that times out can fail it.
        mHdlrList.addUsbPortReqList(info.pnum, request, deviceId);
        return true;
    }
    const HandlerTimerKey key = startRequestTimer(QLM_COMM_MSG_TIMEOUT_USB, kUSBTimeoutMs, "sendEventActionToVorsk");
    if (key == kNoHandlerTimer) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "startRequestTimer() failed! Nothing sent.");
        return false;
    }
    if (!mUtilEvent.pushAndNotify(
            THREAD_COMMUNICATOR,
            std::make_unique<EventActionToVorsk>(request, deviceId, info, roleSwitchDone, portState), false)) {
        // The timeout list does not know the key yet, so the timer is erased directly.
        USBTimerErase(key);
        return false;
    }
    // Filed by device and request, since USB requests are told apart by their kind and not by a
    // technology.
    mHdlrList.addUSBTimeoutList(deviceId, request, key);
    return true;
}

// Bounds each Bluetooth request of sendEventActionToBT() except the disconnect.
int QlmHandler::btWaitTimeoutMs()
{
    return zorv::positiveSetting("TARQ_BT_WAIT_MS", kBTTimeoutMs);
}

// Separate from kUSBTimeoutMs, which guards an ordinary request to the USB service.
int QlmHandler::portResetWaitTimeoutMs()
{
    return zorv::positiveSetting("TARQ_PORT_RESET_WAIT_MS", kUSBPortResetWaitTimeoutMs);
}

// Starts a timer only; nothing is posted. It uses the same timeout message as the ordinary USB
// requests, and the list entry with USBREQ_PORT_RESET is what tells the two apart.
bool QlmHandler::startPortResetWait(const std::string& deviceId)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId);
    const HandlerTimerKey key =
        startRequestTimer(QLM_COMM_MSG_TIMEOUT_USB, portResetWaitTimeoutMs(), "startPortResetWait");
    if (key == kNoHandlerTimer) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "startRequestTimer() failed!");
        return false;
    }
    mHdlrList.addUSBTimeoutList(deviceId, USBREQ_PORT_RESET, key);
    return true;
}

// Translates a wired projection technology into its USB request and hands it to
// sendEventActionToVorsk(), so true can also mean that the request is held until a port reset is
// done.
bool QlmHandler::sendEventModeChangeToVorsk(TECHNOLOGY_e technology, std::string deviceId, const USB_INFO_s& info)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_technology:", text(technology), ", _deviceId:", deviceId);
    USB_SERVICE_REQUEST_e request = USBREQ_MAX;
    switch (technology) {
    case TECH_ANDROIDAUTO_WIRED: request = USBREQ_ANDROIDAUTO_WIRED; break;
    case TECH_MIRRORLINK_WIRED: request = USBREQ_MIRRORLINK_WIRED; break;
    case TECH_CARPLAY_WIRED: request = USBREQ_CARPLAY_WIRED; break;
    case TECH_BCL_ANDROID_WIRED: request = USBREQ_BCL_ANDROID_WIRED; break;
    case TECH_BCL_IOS_WIRED: request = USBREQ_BCL_IOS_WIRED; break;
    case TECH_HICAR_WIRED: request = USBREQ_HICAR_WIRED; break;
    // Wireless technologies, plain iPod and the rest have no mode to switch to. They are refused
    // before a timer or an event exists.
    default:
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "Unexpected _technology!");
        return false;
    }
    return sendEventActionToVorsk(request, deviceId, info, true, kPortStateDefault);
}

// ---- Media client ----

bool QlmHandler::sendEventActionToMedia(MEDIA_REQUEST_e request, TECHNOLOGY_e technology, const USB_INFO_s& info,
                                        std::string deviceId)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "_request:", number(request), ", _technology:", text(technology),
             ", serial:", info.serial, ", devType:", info.devType, ", _deviceId:", deviceId);
    // This request waits for an answer and is guarded; the two notices to the media client further
    // down expect none and go without a timer.
    const HandlerTimerKey key = startRequestTimer(QLM_COMM_MSG_TIMEOUT_MEDIA, kMediaTimeoutMs, "sendEventActionToMedia");
    if (key == kNoHandlerTimer) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "startRequestTimer() failed! Nothing sent.");
        return false;
    }
    if (!mUtilEvent.pushAndNotify(
            THREAD_COMMUNICATOR,
            std::make_unique<EventActionToMedia>(request, technology, mediumDataOf(info), deviceId), false)) {
        // Nothing was entered in the media list yet, so erasing the timer by its key undoes the
        // whole attempt.
        MediaTimerErase(key);
        return false;
    }
    mHdlrList.addMediaTimeoutList(deviceId, request, key);
    return true;
}

bool QlmHandler::sendEventSessionStateNoticeToMedia(TECHNOLOGY_e technology, CONNECTION_e state, std::string deviceId)
{
    // The notice needs both the USB record and the name of the device. If either is missing,
    // nothing is posted and the caller gets false.
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_technology:", text(technology), ", _state:", number(state),
             ", _deviceId:", deviceId);
    USB_INFO_s usbInfo;
    if (!mKnownDeviceList->getUsbInfo(deviceId, usbInfo)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "getUsbInfo() failed!");
        return false;
    }
    std::string name;
    if (!mKnownDeviceList->selectDeviceName(deviceId, name)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "selectDeviceName() failed!");
        return false;
    }
    // The client sees port 0 for a technology that is not wired. A phone on port 2 is reported
    // with 2 for wired CarPlay, but with 0 for a wireless session, even while it is plugged in.
    const int port = mUtilDevice.isTechnologyWired(technology) ? static_cast<int>(usbInfo.pnum) : 0;
    return mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR,
                                    std::make_unique<EventSessionStateNoticeToMedia>(technology, port, state, name),
                                    false);
}

// ---- Emergency call ----

// Bluetooth answers every emergency-call request and the step runs again, until no known
// device has Bluetooth connected; a phone that keeps its link would repeat the step without
// end, so the re-sends are bounded and the item is then reported failed.
bool QlmHandler::handleBTInEmeregencyCall()
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "resends:", mEmergencyCallResendCount);
    if (!mKnownDeviceList->checkBTConnected()) {
        // Both ways out, success and giving up, set the count back, so the next emergency call
        // starts with the full number of attempts.
        mEmergencyCallResendCount = 0;
        if (!sendEventCheckFuncOpModeDoneToApp(FUNC_EMEGENCY_CALL, VOSKRES_SUCCESS)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "sendEventCheckFuncOpModeDoneToApp failed!");
            return false;
        }
        return true;
    }
    // The test comes before the count goes up. Were the limit 3, calls with counts 0, 1 and 2
    // would each send a request, and the call that finds 3 would report the failure.
    if (mEmergencyCallResendCount >= kEmergencyCallResendLimit) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "Bluetooth still connected after ", mEmergencyCallResendCount,
                 " requests! Give up.");
        mEmergencyCallResendCount = 0;
        return sendEventCheckFuncOpModeDoneToApp(FUNC_EMEGENCY_CALL, VOSKRES_FAIL);
    }
    // Counted before the send, so an attempt that cannot be posted uses up one of the re-sends
    // too.
    ++mEmergencyCallResendCount;
    // The request is not for one phone, so the device id is empty. The address must not be empty
    // as well: sendEventActionToBT() would then look it up by the empty id and send nothing if it
    // found none.
    if (!sendEventActionToBT(APPREQ_EMERGENCY_CALL, VOSK_REQ_EMERGENCY_CALL, "", TECH_BT, "temp", false)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "sendEventActionToBT failed!");
        return false;
    }
    return true;
}

// ---- Media notices ----

void QlmHandler::sendNoticeToMedia(TECHNOLOGY_e technology, MEDIUM_STATE_e state, const USB_INFO_s& info)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_technology:", text(technology), ", _state:", number(state),
             ", serial:", info.serial, ", devType:", info.devType);
    // Decides whether the media client cares about the device at all. An Android phone matters
    // only as MTP storage, while an Apple device is reported whatever its devType is.
    switch (technology) {
    case TECH_ANDROIDAUTO_WIRED:
    case TECH_MIRRORLINK_WIRED:
    case TECH_BCL_ANDROID_WIRED:
    case TECH_HICAR_WIRED:
        if (info.devType != kUsbDeviceTypeMtp) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG,
                     "Android Device && NOT MTP Type: no need to send info to media. Return here!!");
            return;
        }
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "Android Device && MTP Type");
        // From here on the phone is storage and no longer a projection device: one that came in as
        // TECH_ANDROIDAUTO_WIRED is listed and reported as TECH_USB_MTP.
        technology = TECH_USB_MTP;
        break;
    case TECH_CARPLAY_WIRED:
    case TECH_BCL_IOS_WIRED:
    case TECH_IPOD_WIRED:
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "Apple Device");
        break;
    default:
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "Unexpected _technology! Return!");
        return;
    }
    const MEDIUM_DATA_s record = mediumDataOf(info);
    // Stays false unless the list really changed, so an insertion or removal that changes nothing
    // in the list is not announced. Any state other than inserted or removed also ends without a
    // notice.
    bool changed = false;
    if (state == MEDIUM_STATE_INSERTED) {
        changed = mMediaDeviceList->add(technology, state, record);
    } else if (state == MEDIUM_STATE_REMOVED) {
        // Removal goes by the uuid alone, so the USB data given for a removal must carry the same
        // usbID as at the insertion.
        changed = mMediaDeviceList->remove(record.uuid);
    }
    if (!changed) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "No need to send Notice to Media.");
        return;
    }
    MEDIA_DEVICE_s device;
    device.technology = technology;
    device.mediumState = state;
    device.mediumData = record;
    // The list is already updated when the notice is posted, and no timer waits for a reply.
    mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR, std::make_unique<EventNoticeMediaToClient>(device), false);
}
