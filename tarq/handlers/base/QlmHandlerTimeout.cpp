// Time-out handling on "PolicyMgr". Every expiry names the key of its timer and so the one
// pending entry it guarded; an expiry whose entry was already answered is dropped. A
// time-out touches only the timed-out device's entries, and every path that took a pending
// entry answers its request (VOSKRES_TIMEOUT) and lets the controller go on, also when the
// device is gone and whenever the timed-out request was the controller's.
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/HandlerLog.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"
#include "tarq/util/device/QlmConfigUsbPort.h"

using namespace handler_log;
using vosk::kErr;
using vosk::kWarn;

namespace {

// The placeholder address of the Bluetooth requests that concern no single device.
const char* const kNoDeviceMac = "temp";

} // namespace

// Dispatches an expiry by its message. USB, Bluetooth, session, media and store-retry expiries
// pass their key on, and the shown list handlers look it up to find the entry. CCC and the
// disable-Bluetooth guard run one timer at a time, so the key is compared with a member here
// instead. The permission wait ignores the key. False means that the expiry was dropped, was
// unknown, or that a step in its handler failed.
bool QlmHandler::postHandleForTimeout(int message, HandlerTimerKey key)
{
    // The wait for the projection service's permissions ends so whenever none is running (a head
    // unit without one, or one that starts late): the boot goes on with the defaults, a state.
    if (message == QLM_COMM_MSG_TIMEOUT_PERMISSION) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "_message:", message, ", _key:", key);
    } else if (message == QLM_COMM_MSG_TIMEOUT_USB) {
        // Its handler says whether the wait that ended is a fault: a phone that does not come
        // back after its port reset is not one.
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_message:", message, ", _key:", key);
    } else {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "_message:", message, ", _key:", key);
    }
    switch (message) {
    case QLM_COMM_MSG_TIMEOUT_SESSION:
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "case QLM_COMM_MSG_TIMEOUT_SESSION:");
        return postHandleTimeOutForSession_l(key);
    case QLM_COMM_MSG_TIMEOUT_USB:
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "case QLM_COMM_MSG_TIMEOUT_USB:");
        return postHandleTimeOutForUSB_l(key);
    case QLM_COMM_MSG_TIMEOUT_BT:
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "case QLM_COMM_MSG_TIMEOUT_BT:");
        return postHandleTimeOutForBT_l(key);
    case QLM_COMM_MSG_TIMEOUT_CCC:
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "case QLM_COMM_MSG_TIMEOUT_CCC:");
        // Stands in for the list lookup of the other handlers. With mCCCTimerKey at 7, a late
        // expiry carrying 5 belongs to an earlier timer and must not end the country code change
        // that timer 7 still guards.
        if (key != mCCCTimerKey) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "Expiry of a stopped timer. Drop it!");
            return false;
        }
        return postHandleTimeOutForCCC_l();
    case QLM_COMM_MSG_TIMEOUT_PERMISSION:
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "case QLM_COMM_MSG_TIMEOUT_PERMISSION:");
        return postHandleTimeOutForPermissionInfo_l();
    case QLM_COMM_MSG_TIMEOUT_MEDIA:
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "case QLM_COMM_MSG_TIMEOUT_MEDIA:");
        return postHandleTimeOutForMedia_l(key);
    case kDisableBtGuardMessage: {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "case kDisableBtGuardMessage:");
        if (key != mDisableBtGuardKey) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "Expiry of a stopped timer. Drop it!");
            return false;
        }
        // Cleared before the callback runs: the same key cannot match twice, and a guard that the
        // callback starts anew keeps its key instead of having it overwritten afterwards.
        mDisableBtGuardKey = kNoHandlerTimer;
        std::function<bool()> expiry;
        {
            // The lock covers the copy only. The callback runs outside it, so it may replace
            // mCbOnDisableBtGuardExpiry without locking the same mutex twice, and the copy stays
            // callable even if the member is changed meanwhile.
            std::lock_guard<std::mutex> lock(mMutexForDisableBtGuardExpiry);
            expiry = mCbOnDisableBtGuardExpiry;
        }
        // Calling an empty std::function throws std::bad_function_call, so an unset callback ends
        // here with false.
        if (!expiry) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "mCbOnDisableBtGuardExpiry is nullptr!");
            return false;
        }
        return expiry();
    }
    case kStoreRetryMessage:
        return retryStoringKnownList_l(key);
    default:
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "Unexpected message!");
        return false;
    }
}

// Runs only after the key has matched mCCCTimerKey. It forgets the timer and ends the changing
// state; no device request hangs on this wait, so nothing is answered here.
bool QlmHandler::postHandleTimeOutForCCC_l()
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "");
    mCCCTimerKey = kNoHandlerTimer;
    mUtil.setCountryCodeChangingState(false);
    return true;
}

// ---- USB device service ----

bool QlmHandler::postHandleTimeOutForUSB_l(HandlerTimerKey key)
{
    std::string deviceId;
    USB_SERVICE_REQUEST_e request = USBREQ_MAX;
    // The lookup by key does two jobs: it tells whether the request is still open, and it fills in
    // the device and the request that everything below works with.
    if (!mHdlrList.checkUSBTimeoutListOnTimeout(key, deviceId, request)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "Expiry of an answered request. Drop it!");
        return false;
    }
    // A phone that stays away after its port reset is the phone's doing, which the request's
    // answer (a time-out) tells; a request the USB service left unanswered is a fault.
    if (request == USBREQ_PORT_RESET) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "_deviceId:", deviceId, ", _request:", number(request));
    } else {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "_deviceId:", deviceId, ", _request:", number(request));
    }
    // These values stay as they are for any request other than a port reset. With type at PR_MAX
    // none of the reset cases below match, and a known device outside a user switch reaches the
    // last call, answered with TECH_MAX.
    TECHNOLOGY_e technology = TECH_MAX;
    PORT_RESET_TYPE type = PR_MAX;
    if (request == USBREQ_PORT_RESET) {
        std::string serial;
        // Recovers why the port was reset and for which technology, since the USB time-out entry
        // holds only the device and the request. The type decides below who is answered. The
        // serial is filled in but not used further.
        mHdlrList.checkPortResetListOfDevice(deviceId, technology, type, serial);
        USB_INFO_s usbInfo;
        // The port number comes from the known device's USB data. Without it, neither the port's
        // precondition can be lifted nor a held request looked up, but the timed-out request is
        // still dealt with below.
        if (mKnownDeviceList->getUsbInfo(deviceId, usbInfo)) {
            mUtil.setPreConditionOnUSBPort(QlmConfig::getPortLocation(static_cast<int>(usbInfo.pnum)), false);
            // A mode change held back for the resetting port goes out now that the reset is over.
            USB_SERVICE_REQUEST_e heldRequest = USBREQ_MAX;
            std::string heldDeviceId;
            // The send is tried only when the port holds a request. The held request may belong to
            // another device than the one that timed out, so a failed send answers heldDeviceId
            // with VOSKRES_FAIL, and the handling of deviceId goes on unchanged.
            if (mHdlrList.checkUsbPortReqList(usbInfo.pnum, heldRequest, heldDeviceId) &&
                !sendEventActionToVorsk(heldRequest, heldDeviceId, usbInfo, true, kPortStateDefault)) {
                TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "Held request not sent! _deviceId:", heldDeviceId);
                sendEventRequestDone(VOSKRES_FAIL, heldDeviceId, TECH_MAX);
            }
        } else {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "getUsbInfo() false!");
        }
    }
    // Only the log uses this type. The choices below depend on the reason of the port reset, not
    // on the type of the application's request.
    const APPREQ_TYPE appReqType = mHdlrList.checkAppReqList(deviceId);
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "AppReqType:", getAppReqTypeName(appReqType));
    // Comes before the check for a gone device, because the request to answer is the incoming
    // phone's and not that of deviceId. When no replace is open the call returns false and the
    // time-out is handled like any other.
    if (type == PR_REPLACE && endReplaceOnPortResetTimeout_l()) {
        return true;
    }
    // A removal's reset followed the end of the phone's session: the removal goes on without the
    // phone's return, and ends as it does after the reset.
    if (type == PR_DEL && handleTechnologyDisconnectDoneOnDelete(deviceId, technology)) {
        return true;
    }
    // The validity check runs first, so the known list is searched only with a valid id. The
    // result is kept rather than returned on, because the request has to be answered for a missing
    // device too.
    const bool deviceGone = !mUtil.isDeviceIdValid(deviceId) || !mKnownDeviceList->findDevice(deviceId);
    if (deviceGone) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr,
                 "deviceId is not valid or not known! Answer the request all the same.");
    } else if (mUtil.getUserSwitchStatus()) {
        mHdlrList.clearAAUserSwitchStatusAndList();
        return true;
    }
    if (type == PR_DISCONN_LASTCONNECTED_OFF) {
        // The user's disconnect was answered when the session ended; an answer now would
        // complete the request that came after it.
        return true;
    }
    // These cases are answered directly with the timed-out device's own id, and the controller is
    // then started by processControlMode(), instead of going through
    // answerTimeoutAndResumeController() as the remaining ones do.
    if (deviceGone || type == PR_FACTORY_RESET || type == PR_DISCONN_FROM_CTRL) {
        sendEventRequestDone(VOSKRES_TIMEOUT, deviceId, technology);
        processControlMode();
        return true;
    }
    answerTimeoutAndResumeController(deviceId, technology);
    return true;
}

// The replaced phone did not come back after its port reset. Its own request was answered
// when its session ended; the request still open is the one of the device the replace was to
// bring in, and its connect waits in the switch for the reset. Both end here, so that the
// request is answered and the requests queued behind it run.
bool QlmHandler::endReplaceOnPortResetTimeout_l()
{
    DEVID_TECH incoming;
    DEVID_TECH replaced;
    // Nothing has been changed when this returns false, so the caller can carry on with its normal
    // handling. Unlike endReplaceOnEndTimeout_l() there is no match against the timed-out device:
    // the caller has already established that the reset was of type PR_REPLACE.
    if (!mHdlrSwitch->isInReplace() || !mHdlrSwitch->getReplaceInfo(incoming, replaced)) {
        return false;
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "The replaced phone did not come back after its port reset; the replace ",
             "fails. _deviceId:", incoming.mDeviceId, ", _technology:", text(incoming.mTechnology),
             ", _replacedDeviceId:", replaced.mDeviceId);
    endReplaceAnsweringIncoming_l(incoming);
    return true;
}

// The core or Bluetooth was asked to end the session a replace takes the place of and never
// reported the end.
// The request still open is the one of the phone the replace was to bring in, whose connect waits
// in the switch for that end: answered by the ended session's phone and technology, it would
// find no request of theirs, and the user would wait for ever. Both end here.
bool QlmHandler::endReplaceOnEndTimeout_l(const std::string& deviceId, TECHNOLOGY_e technology)
{
    DEVID_TECH incoming;
    DEVID_TECH replaced;
    // Device and technology must both match the replaced session. If the replace waits for phone A
    // to end TECH_CARPLAY_WIRED, a time-out of phone A on TECH_SPP returns false here and leaves
    // the replace open.
    if (!mHdlrSwitch->isInReplace() || !mHdlrSwitch->getReplaceInfo(incoming, replaced) ||
        replaced.mDeviceId != deviceId || replaced.mTechnology != technology) {
        return false;
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "The end of the replaced session was not reported in time; the replace ",
             "fails. _deviceId:", incoming.mDeviceId, ", _technology:", text(incoming.mTechnology),
             ", _replacedDeviceId:", replaced.mDeviceId, ", _replacedTechnology:", text(replaced.mTechnology));
    endReplaceAnsweringIncoming_l(incoming);
    return true;
}

// The common end of both replace time-outs. The incoming phone is answered last, after the switch,
// the device list and the request lists have been cleaned up, because the answer lets the
// controller go on and the next request must not meet leftovers of this replace. The reference is
// to the caller's own copy, so clearing the switch does not touch it.
void QlmHandler::endReplaceAnsweringIncoming_l(const DEVID_TECH& incoming)
{
    // Restores the state while the switch still holds the data of the replace; clearParams()
    // follows only then.
    restoreReplaceStateOfNextOnCurrentFail_l();
    mHdlrSwitch->clearParams();
    // A failed notice is logged and no more: returning here would leave the incoming phone's
    // request without its answer.
    if (!updateListAndNoticeToApp(DLIST_KNOWN, false)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
    }
    mHdlrList.clearAppReqList();
    if (mUtil.getUserSwitchStatus()) {
        mHdlrList.clearAAUserSwitchStatusAndList();
    }
    answerTimeoutAndResumeController(incoming.mDeviceId, incoming.mTechnology);
}

// ---- Media client ----

bool QlmHandler::postHandleTimeOutForMedia_l(HandlerTimerKey key)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "");
    std::string deviceId;
    MEDIA_REQUEST_e request = MEDIAREQ_ATTACH;
    // On success this overwrites deviceId and request; the MEDIAREQ_ATTACH above is only a
    // starting value and is not looked at when the lookup fails.
    if (!mHdlrList.checkMediaTimeoutListOnTimeout(key, deviceId, request)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "Expiry of an answered request. Drop it!");
        return false;
    }
    TECHNOLOGY_e technology = TECH_MAX;
    USB_INFO_s usbInfo;
    // A separate copy goes into the call below, so that deviceId keeps naming the timed-out device
    // whatever the call does to its argument.
    std::string mediaDeviceId = deviceId;
    const APPREQ_TYPE type = mHdlrList.checkAppReqListMedia(mediaDeviceId, technology, usbInfo, false);
    mHdlrList.checkAppReqList(deviceId);
    const bool deviceGone = !mUtil.isDeviceIdValid(deviceId) || !mKnownDeviceList->findDevice(deviceId);
    // Both the application request and the media request must fit before an answer is sent. For
    // example, an expired MEDIAREQ_ATTACH gives false even when the application request is a
    // release, and on a known device the handler then just returns true.
    const bool answers = type == APPREQTYPE_MEDIA_RELEASE_FOR_PONTILO && request == MEDIAREQ_RELEASE;
    if (deviceGone) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "deviceId is not valid or not known!");
        if (answers) {
            sendEventRequestDone(VOSKRES_TIMEOUT, deviceId, technology);
        }
        // The controller is started for a gone device whether or not there was a request to
        // answer. For a known device, answerTimeoutAndResumeController() below covers both steps.
        processControlMode();
        return true;
    }
    if (answers) {
        answerTimeoutAndResumeController(deviceId, technology);
    }
    return true;
}

// ---- Bluetooth ----

bool QlmHandler::postHandleTimeOutForBT_l(HandlerTimerKey key)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "");
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    if (!mHdlrList.checkBTTimeoutListOnTimeout(key, deviceId, technology)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "checkBTTimeoutList empty.");
        return false;
    }
    std::string mac;
    TECHNOLOGY_e technologyForReplace = TECH_MAX;
    std::string deviceIdForReplace;
    TECHNOLOGY_e technologyAppRequest = TECH_MAX;
    bool isReconnect = false;
    // Has to come before the lookups below, which need a real device: an empty id has no Bluetooth
    // address to find, so kNoDeviceMac takes its place in the search for the application request.
    if (deviceId.empty() && technology == TECH_BT) {
        // A request for no single device (factory reset, emergency call).
        const APPREQ_TYPE type = mHdlrList.checkAppReqListBT(deviceId, technology, kNoDeviceMac, technologyForReplace,
                                                             deviceIdForReplace, technologyAppRequest, isReconnect,
                                                             true);
        if (type == APPREQ_FACTORY_RESET) {
            mUtil.setReconnectEnableSignal(true);
        }
        processControlMode();
        return sendEventRequestDone(type == APPREQ_BT_DISCONN_LASTCONNECTED_ON_FRX ? static_cast<VOSK_RESULT_e>(2)
                                                                                   : VOSKRES_TIMEOUT);
    }
    // Stays APPREQ_MAX when the device has no known Bluetooth address. The final answer is then
    // VOSKRES_TIMEOUT, and mac is still empty when it is passed on below.
    APPREQ_TYPE type = APPREQ_MAX;
    if (mKnownDeviceList->findMacBTWithDeviceId(deviceId, mac)) {
        type = mHdlrList.checkAppReqListBT(deviceId, technology, mac, technologyForReplace, deviceIdForReplace,
                                           technologyAppRequest, isReconnect, true);
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "AppReqType:", getAppReqTypeName(type));
        if (type != APPREQ_REPLACE && mHdlrList.checkCapaReqList(deviceId, TECH_CARPLAY_WIRELESS, false)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "checkCapaReqList() is true.");
        }
    }
    if (!mUtil.isDeviceIdValid(deviceId)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "deviceId is not valid!");
        processControlMode();
        return sendEventRequestDone(VOSKRES_TIMEOUT, deviceId, technology);
    }
    // Asked before any state is updated: for TECH_SPP, updateOnTimeoutTech_l() clears the
    // connecting state of TECH_ANDROIDAUTO_WIRELESS, and a later question could get a different
    // reply.
    const bool connectingOnAAWL = checkIsConnectingOnAAWL(mac, technology);
    bool disconnectHfp = false;
    // An SPP time-out can leave the phone's HFP link standing. Only in this combination is it
    // decided whether that link has to go as well; for any other technology disconnectHfp stays
    // false.
    if (technology == TECH_SPP && mKnownDeviceList->isTechnologyConnected(deviceId, TECH_HFP)) {
        disconnectHfp = checkNeedToDisconnectHfpOnSppTimeout_l(deviceId);
        if (!disconnectHfp) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "Need to maintain HFP connection");
        }
    }
    // APPREQ_MAX selects the ordinary state update, not the one for a disconnect that timed out.
    // While Android Auto wireless is connecting, the notice of the known list is skipped, because
    // the block below changes that list once more and then sends it.
    if (!updateOnTimeoutTech_l(deviceId, technology, APPREQ_MAX, connectingOnAAWL)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "updateOnTimeoutTech_l() false!");
    }
    if (connectingOnAAWL) {
        mKnownDeviceList->updateSessionState(deviceId, TECH_ANDROIDAUTO_WIRELESS, SESSION_STATE_CONNECTING, false);
        if (!updateListAndNoticeToApp(DLIST_KNOWN, false)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "updateListAndNoticeToApp() failed! Return!");
        }
    }
    // The function object may be unset, so it is tested before the call. A false result is only
    // logged, as the request is still answered further down.
    if (mFuncToSetResultOnRequest &&
        !mFuncToSetResultOnRequest(deviceId, VOSK_REQ_SESSION_CONNECT, technology, VOSKRES_TIMEOUT)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "mFuncToSetResultOnRequest() is false.");
    }
    mHdlrList.checkCoreReqListWithDevID(deviceId, false);
    // Reached after the ended technology's state has been updated and the connect's result set. If
    // HFP must still be disconnected, the replace is not ended at this point.
    if (!disconnectHfp && endReplaceOnEndTimeout_l(deviceId, technology)) {
        processControlMode();
        return true;
    }
    if (disconnectHfp) {
        // The answer is put off while HFP is being disconnected: the time-out result is stored
        // with the device and nothing is sent from here. If the disconnect cannot be started,
        // control falls through and the request is answered at once.
        if (disconnectHFP(deviceId)) {
            mHdlrList.addDeviceNeedToDisconnectHFP(deviceId, VOSKRES_TIMEOUT);
            return true;
        }
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "disconnectHFP() failed!");
    } else {
        VOSK_RESULT_e stored = VOSKRES_NONE;
        if (!mHdlrList.checkDeviceNeedToDisconnectHFP(deviceId, stored, false)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "checkDeviceNeedToDisconnectHFP() is false!");
        }
    }
    processControlMode();
    return sendEventRequestDone(
        type == APPREQ_BT_DISCONN_LASTCONNECTED_ON_FRX ? static_cast<VOSK_RESULT_e>(2) : VOSKRES_TIMEOUT, deviceId,
        technology);
}

// Brings the device's state and the lists shown to applications in line after a time-out. False
// means that the user-switch retry was not sent or a list notice failed; both callers log it and
// go on to answer the request. Callers set skipNotifyKnown when they change the known list again
// themselves, so that applications are not shown the state in between.
bool QlmHandler::updateOnTimeoutTech_l(std::string deviceId, TECHNOLOGY_e technology, APPREQ_TYPE appReqType,
                                       bool skipNotifyKnown)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _appReqType:", getAppReqTypeName(appReqType), ", _skipNotifyKnown:", skipNotifyKnown);
    const bool androidAutoWireless = technology == TECH_SPP || technology == TECH_ANDROIDAUTO_WIRELESS;
    // An SPP time-out is booked on the Android Auto wireless session: TECH_SPP becomes
    // TECH_ANDROIDAUTO_WIRELESS for the state update, while for example TECH_CARPLAY_WIRED stays
    // as it is.
    const TECHNOLOGY_e stateTechnology = androidAutoWireless ? TECH_ANDROIDAUTO_WIRELESS : technology;
    // During a user switch the wireless connect is tried again first. If that cannot be sent, the
    // method returns before any state or list is touched.
    if (androidAutoWireless && mUtil.getUserSwitchStatus()) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "User Switch AA Wireless Connection Fail");
        if (!sendActionOnWireless(deviceId, TECH_ANDROIDAUTO_WIRELESS, VOSK_REQ_SESSION_CONNECT,
                                  CONNCOND_AAWL_USER_SWITCH_RETRY, static_cast<VOSK_DISCONN_REASON_e>(2))) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "sendActionOnWireless Fail");
            return false;
        }
    }
    // Here the request that timed out was itself a disconnect, so only the disconnecting state is
    // cleared and no earlier connection is restored. Example: a connect times out,
    // handleSessionTimeoutOnConnecting_l() sends a disconnect and adds APPREQ_DISCONN_TIMEOUT; if
    // that disconnect expires too, its type leads into this branch.
    if (appReqType == APPREQ_DISCONN_TIMEOUT || appReqType == APPREQ_DISCONN_LINKLOSS ||
        appReqType == APPREQ_FACTORY_RESET) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "_appReqType == DISCONNECT_TIMEOUT or FACTORY_RESET");
        mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_DISCONNECTING, false);
    } else if (!updateStateOnTimeout_l(deviceId, stateTechnology)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "updateStateOnTimeout_l() failed!");
    }
    if (!updateListAndNoticeToApp(DLIST_DISCOVERED, true)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed! Return!");
        return false;
    }
    if (skipNotifyKnown) {
        return true;
    }
    if (!updateListAndNoticeToApp(DLIST_KNOWN, false)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed! Return!");
        return false;
    }
    return true;
}

// Ends the transitional states of one technology. Connecting is simply cleared; a disconnect that
// was never confirmed puts the session back to connected if it was connected when the disconnect
// was requested. Returns false, with nothing changed, when the device is in neither list.
bool QlmHandler::updateStateOnTimeout_l(std::string deviceId, TECHNOLOGY_e technology)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology));
    _DeviceList_* list = findListOfDevice(deviceId, true);
    if (list == nullptr) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "findDevice() failed in both known and discovered!");
        return false;
    }
    const bool carPlay = technology == TECH_CARPLAY_WIRELESS || technology == TECH_CARPLAY_WIRED;
    list->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTING, false);
    // CarPlay has an iAP2 session state beside its own. Both are cleared, here and again for
    // disconnecting, or the device would go on looking busy on iAP2.
    if (carPlay) {
        list->updateIAP2SessionState(deviceId, technology, SESSION_STATE_CONNECTING, false);
    }
    // This test has to precede the clearing of SESSION_STATE_DISCONNECTING below, since afterwards
    // it could no longer be seen that a disconnect was pending.
    if (list->isTechnologyDisconnecting(deviceId, technology) &&
        mHdlrList.checkConnectedBeforeDisconnectReqList(deviceId, technology, false)) {
        // A wired session whose device is temporarily not available is not put back to connected,
        // even though it was connected before the request.
        if (mUtilDevice.isTechnologyWired(technology) && list->isTechnologyTempNotAvailable(deviceId, technology)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "Wired Device && Connected Before && TempNotAvailable:True");
        } else {
            list->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTED, true);
        }
    }
    list->updateSessionState(deviceId, technology, SESSION_STATE_DISCONNECTING, false);
    if (carPlay) {
        list->updateIAP2SessionState(deviceId, technology, SESSION_STATE_DISCONNECTING, false);
    }
    return true;
}

// ---- Session ----

bool QlmHandler::postHandleTimeOutForSession_l(HandlerTimerKey key)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "");
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    if (!mHdlrList.checkSessionTimeoutListOnTimeout(key, deviceId, technology)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "Expiry of an answered request. Drop it!");
        return false;
    }
    const APPREQ_TYPE appReqType = mHdlrList.checkAppReqList(deviceId);
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "AppReqType:", getAppReqTypeName(appReqType));
    // Done ahead of all the branches below, so a replace that timed out forgets the previously
    // connected device whichever way the handler returns.
    if (appReqType == APPREQ_REPLACE || appReqType == APPREQ_REPLACE_WITH_LASTCONNECTED_OFF) {
        mHdlrList.clearDeviceConnectedBeforeReplace();
    }
    // Capability checks share the session timer list. They are recognised by their own entry and
    // leave here, before the code below treats the expiry as a failed connect or disconnect and
    // changes session states.
    if (mHdlrList.checkCapaReqList(deviceId, technology, false)) {
        return handleSessionTimeoutOnCheckCapability_l(deviceId, technology);
    }
    // Devices of TECH_BCL_UNKNOWN_WIRELESS are looked up in the discovered list, all others in the
    // known list. The same list must serve for the existence check and for the connecting state
    // below.
    _DeviceList_* list = technology == TECH_BCL_UNKNOWN_WIRELESS ? static_cast<_DeviceList_*>(mDiscoveredDeviceList)
                                                                 : mKnownDeviceList;
    if (!mUtil.isDeviceIdValid(deviceId) || technology >= TECH_MAX || !list->findDevice(deviceId)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr,
                 "deviceId is not valid or not found! Answer the request all the same.");
        processControlMode();
        return sendEventRequestDone(VOSKRES_TIMEOUT, deviceId, technology);
    }
    // Only the iAP2 stage of wired CarPlay is in progress here, while CarPlay itself is neither
    // connecting nor disconnecting. The general path looks at CarPlay's own state, so it would
    // take a hanging iAP2 connect for a disconnect. The two flags are combined to ask for either
    // state in one call.
    if (technology == TECH_CARPLAY_WIRED &&
        mKnownDeviceList->isTechInDevIDStatusOn(deviceId, TECH_IAP2_WIRED,
                                                SESSION_STATE_CONNECTING | SESSION_STATE_DISCONNECTING) &&
        !mKnownDeviceList->isTechInDevIDStatusOn(deviceId, TECH_CARPLAY_WIRED,
                                                 SESSION_STATE_CONNECTING | SESSION_STATE_DISCONNECTING)) {
        handleSessionTimeoutOnIAP2WiredOnly_l(deviceId);
        return true;
    }
    // Read before updateOnTimeoutTech_l(), which clears the connecting state. The value then
    // chooses between the connect and the disconnect handling at the end.
    const bool connecting = list->isTechnologyConnecting(deviceId, technology);
    // Asked only for a disconnect, and kept from before the update, because
    // updateStateOnTimeout_l() consults the same list again. The disconnect handling needs the
    // answer as it stood at the expiry.
    const bool connectedBeforeDisconnectReq =
        !connecting && mHdlrList.checkConnectedBeforeDisconnectReqList(deviceId, technology, true);
    // A connect skips the known-list notice: handleSessionTimeoutOnConnecting_l() marks the
    // session as disconnecting and sends the list afterwards.
    if (!updateOnTimeoutTech_l(deviceId, technology, appReqType, connecting)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "updateOnTimeoutTech_l() false!");
    }
    mHdlrList.checkRemoteRemoveReqList(deviceId, false);
    processControlMode();
    // A replace waits for the old session to end, so a timed-out connect is not tested against it.
    if (!connecting && endReplaceOnEndTimeout_l(deviceId, technology)) {
        return true;
    }
    if (connecting) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "technology:", text(technology), " SSTATE_CONNECTING is true");
        return handleSessionTimeoutOnConnecting_l(deviceId, technology);
    }
    return handleSessionTimeoutOnDisconnecting_l(deviceId, technology, connectedBeforeDisconnectReq);
}

// The Android Auto wireless check is the one a reconnector waits for: its mark is cleared and
// the reconnector woken, and the request is answered like every other time-out.
bool QlmHandler::handleSessionTimeoutOnCheckCapability_l(std::string deviceId, TECHNOLOGY_e technology)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", text(technology));
    // The mark is cleared before the wake-up, so that the woken waiter does not find the check
    // still marked as ongoing.
    if (technology == TECH_ANDROIDAUTO_WIRELESS) {
        mKnownDeviceList->setCheckCapabilityOnWirelessOngoing(deviceId, TECH_ANDROIDAUTO_WIRELESS, false);
        wakeUpCheckCapaWait();
    } else if (technology == TECH_MIRRORLINK_WIRELESS && getSupportedPP(VOSK_CM_TECH_MIRRORLINK_WIRELESS)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "MirrorLink capability Request Timeout.");
        updateOnMLWLCheckDone(deviceId, false);
    }
    return answerTimeoutAndResumeController(deviceId, technology);
}

// A connect that timed out: the session is taken down, and the connect request is answered
// at once through the procedure's result; the disconnect's own result follows.
bool QlmHandler::handleSessionTimeoutOnConnecting_l(std::string deviceId, TECHNOLOGY_e technology)
{
    std::string wifiMac;
    // The conditions build on each other: the address is valid only once getWLanMacAddress() has
    // succeeded, and an empty one is not looked up. The outcome affects the log only.
    if (mUtilDevice.isTechnologyWired(technology) && mKnownDeviceList->getWLanMacAddress(deviceId, wifiMac) &&
        !wifiMac.empty() && mHdlrList.checkLinklossRetryDeviceList(wifiMac, false)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "checkLinklossRetryDeviceList() is true!");
    }
    if (mFuncToSetResultOnRequest &&
        !mFuncToSetResultOnRequest(deviceId, VOSK_REQ_SESSION_CONNECT, technology, VOSKRES_TIMEOUT)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "mFuncToSetResultOnRequest() is false.");
    }
    // If the disconnect cannot be started, no result of it will follow, so the time-out is
    // answered here. No APPREQ_DISCONN_TIMEOUT entry is left behind for a disconnect that never
    // ran.
    if (!disconnectTechnology(deviceId, technology, CONNCOND_NONE, VOSK_DISCONN_REASON_NONE)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "disconnectTechnology() failed!");
        sendEventRequestDone(VOSKRES_TIMEOUT, deviceId, technology);
        return false;
    }
    // Marks the running disconnect as the consequence of a time-out. Should it expire as well,
    // updateOnTimeoutTech_l() recognises it by this type.
    mHdlrList.addAppReqList(APPREQ_DISCONN_TIMEOUT, deviceId, "", TECH_MAX, TECH_MAX, false);
    // The state is set in the list that postHandleTimeOutForSession_l() used for this technology,
    // and that same list is sent to the applications.
    if (technology == TECH_BCL_UNKNOWN_WIRELESS) {
        mDiscoveredDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_DISCONNECTING, true);
        return updateListAndNoticeToApp(DLIST_DISCOVERED, true);
    }
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_DISCONNECTING, true);
    return updateListAndNoticeToApp(DLIST_KNOWN, false);
}

// Handles a disconnect that was not confirmed in time. A wired session that was not connected
// before gets a port reset, and the answer waits for its outcome; other wired cases are answered
// at once. Wireless ones are answered too, unless a user switch is running, whose state and list
// are cleared instead.
bool QlmHandler::handleSessionTimeoutOnDisconnecting_l(std::string deviceId, TECHNOLOGY_e technology,
                                                       bool connectedBeforeDisconnectReq)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _connectedBeforeDisconnectReq:", connectedBeforeDisconnectReq);
    const bool wired = mUtilDevice.isTechnologyWired(technology);
    if (connectedBeforeDisconnectReq) {
        // The result differs from a plain time-out, so that the requester can tell a session that
        // was connected before the disconnect from one that was not.
        if (mFuncToSetResultOnRequest &&
            !mFuncToSetResultOnRequest(deviceId, VOSK_REQ_SESSION_DISCONNECT, technology,
                                       kVoskResultTimeoutOnConnected)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "mFuncToSetResultOnRequest() is false.");
        }
        if (wired) {
            return sendEventRequestDone(VOSKRES_TIMEOUT, deviceId, technology);
        }
    } else if (wired) {
        // No port reset is attempted while the wired device is temporarily not available; the
        // request is answered straight away.
        if (mKnownDeviceList->isTechnologyTempNotAvailable(deviceId, technology)) {
            return sendEventRequestDone(VOSKRES_TIMEOUT, deviceId, technology);
        }
        USB_INFO_s usbInfo;
        if (!mKnownDeviceList->getUsbInfo(deviceId, usbInfo)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "getUsbInfo() failed!");
            return sendEventRequestDone(VOSKRES_TIMEOUT, deviceId, technology);
        }
        if (!sendEventActionToVorsk(USBREQ_PORT_RESET, deviceId, usbInfo, true, kPortStateDefault)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "Port reset not sent!");
            return sendEventRequestDone(VOSKRES_TIMEOUT, deviceId, technology);
        }
        // Recorded only after the reset has been sent. No answer goes out now: if the phone stays
        // away, postHandleTimeOutForUSB_l() finds PR_CONN_FAIL, which matches none of its special
        // reset types, and a device still known outside a user switch is answered through
        // answerTimeoutAndResumeController().
        mHdlrList.addPortResetList(PR_CONN_FAIL, usbInfo.serial, deviceId, technology, "");
        return true;
    }
    // Only wireless technologies get this far, as each wired path above has returned.
    if (mUtil.getUserSwitchStatus()) {
        mHdlrList.clearAAUserSwitchStatusAndList();
        return true;
    }
    return sendEventRequestDone(VOSKRES_TIMEOUT, deviceId, technology);
}

// Wired CarPlay whose iAP2 stage hangs. The two helpers report through needFinalize whether the
// matter ends now or a further step, a disconnect or a port reset, is under way. It starts as
// true, so an unexpected state is answered as well.
void QlmHandler::handleSessionTimeoutOnIAP2WiredOnly_l(std::string deviceId)
{
    bool needFinalize = true;
    if (mKnownDeviceList->isTechnologyConnecting(deviceId, TECH_IAP2_WIRED)) {
        handleTimeoutOnIAP2WiredOnlyConnecting_l(deviceId, needFinalize);
    } else if (mKnownDeviceList->isTechnologyDisconnecting(deviceId, TECH_IAP2_WIRED)) {
        handleTimeoutOnIAP2WiredOnlyDisconnecting_l(deviceId, needFinalize);
    } else {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "Unexpected state on iAP2.WD!");
    }
    if (needFinalize) {
        // The wireless session is tidied up before the answer. The answer names
        // TECH_CARPLAY_WIRED, the technology the session timer was kept for, not the iAP2 stage
        // that hung.
        finalizeOnAbnormalDisconnectOnCpwlAfterReqForCpwd(deviceId);
        sendEventRequestDone(VOSKRES_TIMEOUT, deviceId, TECH_CARPLAY_WIRED);
    }
}

// The iAP2 counterpart of handleSessionTimeoutOnConnecting_l(). The disconnect is asked for
// TECH_CARPLAY_WIRED, while the state is tracked on TECH_IAP2_WIRED. Connecting is cleared first,
// and disconnecting is set only when the disconnect has really started; otherwise the caller
// answers the request.
void QlmHandler::handleTimeoutOnIAP2WiredOnlyConnecting_l(std::string deviceId, bool& needFinalize)
{
    mKnownDeviceList->updateSessionState(deviceId, TECH_IAP2_WIRED, SESSION_STATE_CONNECTING, false);
    if (disconnectTechnology(deviceId, TECH_CARPLAY_WIRED, CONNCOND_NONE, VOSK_DISCONN_REASON_NONE)) {
        mHdlrList.addAppReqList(APPREQ_DISCONN_TIMEOUT, deviceId, "", TECH_MAX, TECH_MAX, false);
        mKnownDeviceList->updateSessionState(deviceId, TECH_IAP2_WIRED, SESSION_STATE_DISCONNECTING, true);
        needFinalize = false;
    } else {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "disconnectTechnology() failed!");
        needFinalize = true;
    }
}

// Clears needFinalize only when a port reset has been sent and recorded. A session connected
// before, a device temporarily not available, missing USB data and a failed send all leave it
// true, and the caller answers at once.
void QlmHandler::handleTimeoutOnIAP2WiredOnlyDisconnecting_l(std::string deviceId, bool& needFinalize)
{
    mKnownDeviceList->updateSessionState(deviceId, TECH_IAP2_WIRED, SESSION_STATE_DISCONNECTING, false);
    // The session was up before the unconfirmed disconnect, so it counts as connected again and
    // its port is left alone.
    if (mHdlrList.checkConnectedBeforeDisconnectReqList(deviceId, TECH_IAP2_WIRED, false)) {
        mKnownDeviceList->updateSessionState(deviceId, TECH_IAP2_WIRED, SESSION_STATE_CONNECTED, true);
        needFinalize = true;
        return;
    }
    if (mKnownDeviceList->isTechnologyTempNotAvailable(deviceId, TECH_CARPLAY_WIRED)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "isTechnologyTempNotAvailable is true!");
        needFinalize = true;
        return;
    }
    USB_INFO_s usbInfo;
    // The order matters: getUsbInfo() fills usbInfo, and the reset is sent only if that succeeded.
    if (!mKnownDeviceList->getUsbInfo(deviceId, usbInfo) ||
        !sendEventActionToVorsk(USBREQ_PORT_RESET, deviceId, usbInfo, true, kPortStateDefault)) {
        needFinalize = true;
        return;
    }
    // Filed under TECH_CARPLAY_WIRED rather than TECH_IAP2_WIRED, so that a time-out of the reset
    // reads back the technology that the open request carries.
    mHdlrList.addPortResetList(PR_CONN_FAIL, usbInfo.serial, deviceId, TECH_CARPLAY_WIRED, "");
    needFinalize = false;
}

// Finishes a wireless CarPlay session that was noted as abnormally disconnected after wired
// CarPlay had been requested for the same device. Without such a note it returns false and leaves
// the wireless state alone. Otherwise it clears the disconnecting state and tells the
// applications; true does not say whether that notice succeeded.
bool QlmHandler::finalizeOnAbnormalDisconnectOnCpwlAfterReqForCpwd(std::string deviceId)
{
    if (!mHdlrList.checkAbnormalDisconnectOnCpwlAfterReqForCpwdList(deviceId, false)) {
        return false;
    }
    mKnownDeviceList->updateSessionState(deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_DISCONNECTING, false);
    updateListAndNoticeToApp(DLIST_KNOWN, false);
    return true;
}
