// Session connect results of the projection cores: the connected and failed paths, the
// CarPlay wireless/wired race and the session timer decision.
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/core/CoreEngineLog.h"
#include "tarq/handlers/core/CoreEngineValues.h"
#include "tarq/handlers/core/QlmHandlerCoreEngine.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"
#include "tarq/policy/QlmController.h"
#include "tarq/runtime/event/EventReconnect.h"

using namespace core_engine;
using namespace core_log;
using vosk::kErr;
using namespace core_result;

namespace {


// A session that connects takes the last-connected mark from these technologies of the phone.
std::initializer_list<TECHNOLOGY_e> lastConnectedExclusionOf(TECHNOLOGY_e technology)
{
    // The lists are static because an initializer_list only refers to its elements. Their arrays
    // live as long as the static objects, so the returned copies stay valid; a list local to the
    // call would leave the caller with dead elements.
    static const std::initializer_list<TECHNOLOGY_e> kCarplay = {TECH_BCL_IOS_WIRED};
    static const std::initializer_list<TECHNOLOGY_e> kAndroidAutoWired = {TECH_MIRRORLINK_WIRED,
                                                                          TECH_BCL_ANDROID_WIRED};
    static const std::initializer_list<TECHNOLOGY_e> kMirrorLinkWired = {TECH_ANDROIDAUTO_WIRED,
                                                                         TECH_BCL_ANDROID_WIRED};
    static const std::initializer_list<TECHNOLOGY_e> kCarLifeAndroidWired = {
        TECH_MIRRORLINK_WIRED, TECH_ANDROIDAUTO_WIRED, TECH_HICAR_WIRED};
    static const std::initializer_list<TECHNOLOGY_e> kCarLifeIosWired = {TECH_CARPLAY_WIRED};
    static const std::initializer_list<TECHNOLOGY_e> kHiCarWired = {TECH_BCL_ANDROID_WIRED, TECH_MIRRORLINK_WIRED,
                                                                    TECH_ANDROIDAUTO_WIRED};
    switch (technology) {
    case TECH_CARPLAY_WIRELESS:
    case TECH_CARPLAY_WIRED:
        return kCarplay;
    case TECH_ANDROIDAUTO_WIRED:
        return kAndroidAutoWired;
    case TECH_MIRRORLINK_WIRED:
        return kMirrorLinkWired;
    case TECH_BCL_ANDROID_WIRED:
        return kCarLifeAndroidWired;
    case TECH_BCL_IOS_WIRED:
        return kCarLifeIosWired;
    case TECH_HICAR_WIRED:
        return kHiCarWired;
    // Wireless technologies other than CarPlay take no marks: the loop in handleConnected_l then
    // runs zero times.
    default:
        return {};
    }
}

} // namespace

// Takes the core's answer to a session connect and decides who completes the request. It may be
// answered here, by the replace handling, by a later identity report or by the telephony slot
// handling. Several paths therefore return true without sending a result, and a new path must make
// sure that exactly one side answers.
bool QlmHandlerCoreEngine::onConnectDone(APPREQ_TYPE appReqType, VOSK_RESULT_e result, std::string deviceId,
                                         TECHNOLOGY_e technology, std::string friendlyName, bool roleSwitchDone,
                                         const std::string& errorHint)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_appReqType:", text(appReqType), ", _result:", number(result),
             ", _technology:", text(technology), ", _friendlyName:", friendlyName, ", _roleSwitchDone:", roleSwitchDone,
             ",_errorHint:", errorHint);
    stopAllSessionTimers();
    bool done = false;
    // Checked before the result is looked at, because in this case the answer is booked on
    // wireless CarPlay instead of the reported technology. The normal handling must not run on top
    // of it.
    if (checkAppleKnownIssueOnConnectDone_l(appReqType, result, deviceId, technology, friendlyName, done)) {
        return done;
    }
    // Read once and passed on, because both the success and the failure path depend on whether
    // Android Auto is waiting for the user.
    const bool waitForUser = checkWaitForUserStateForAA(deviceId, technology, true);

    switch (static_cast<unsigned>(result)) {
    case VOSKRES_SUCCESS:
        break;
    case kDisconnectedByPhone:
    case VOSKRES_FAIL:
    case kConnectFail102:
    case kConnectFail103:
    case kLostRestoreWireless:
    case kSameReconnectRunning:
    case kConnectFail106:
        return onConnectFailedResult_l(appReqType, result, deviceId, technology, roleSwitchDone, waitForUser);
    case kNotSupported:
    case kNotAvailable:
        // This step comes in addition to the failure path, not instead of it. Its false is only
        // logged, so the request is still ended by onConnectFailedResult_l.
        if (!handleNotSupported_l(result, deviceId, technology)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "handleNotSupported_l false!");
        }
        return onConnectFailedResult_l(appReqType, result, deviceId, technology, roleSwitchDone, waitForUser);
    default:
        // Nobody else answers this request: it fails rather than waiting for ever.
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "Unknown Result");
        sendEventRequestDone(VOSKRES_FAIL, deviceId, technology);
        return false;
    }

    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "case VOSK_RESULT_e::VOSKRES_SUCCESS:");
    std::string wlanMac;
    if (mKnownDeviceList->getWLanMacAddress(deviceId, wlanMac)) {
        mHdlrList.checkLinklossRetryDeviceList(wlanMac, false);
    }
    // Android Auto can report success twice. On the first, with the user still to agree, the
    // session is not yet CONNECTED, so everything below runs and the request is answered with
    // kWaitForUser. The second finds it CONNECTED and must not repeat the notices and the answer.
    if (waitForUser && mKnownDeviceList->isTechnologyConnected(deviceId, technology)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "AA wait for user finished(Agreed). Return.");
        return true;
    }
    // handleConnected_l sets this to false when the answer comes from elsewhere, as after a
    // completed replace. It is looked at only near the end, so merge and slot checks still run.
    bool requestDone = true;
    if (!handleConnected_l(appReqType, deviceId, technology, friendlyName, requestDone)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "handleConnected_l() failed!");
        return false;
    }
    if (!sendEventSessionStateNoticeToMedia(technology, kSessionConnected, deviceId)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "sendEventSessionStateNoticeToMedia() failed!");
        return false;
    }
    // The list is sent again only after a merge, since handleConnected_l has already stored the
    // unmerged state.
    if (checkAndMerge_l(deviceId, technology) && !updateListAndNoticeToApp(DLIST_KNOWN, true)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        return false;
    }
    std::string identity;
    bool heldBack = false;
    // A wired session without a known Bluetooth MAC, or a wireless one without a known USB serial,
    // cannot yet be matched with the phone's other record. For example, wired Android Auto with no
    // MAC on record is put on the merge list and its request stays open. CarPlay is exempt both
    // ways. identity only receives the lookup and is not used further.
    if (isTechnologyWired(technology) && technology != TECH_CARPLAY_WIRED &&
        !mKnownDeviceList->findMacBTWithDeviceId(deviceId, identity)) {
        mHdlrList.addDeviceNeedToCheckMerge(deviceId, technology);
        heldBack = true;
    } else if (isTechnologyWireless(technology) && technology != TECH_CARPLAY_WIRELESS &&
               !mKnownDeviceList->findUsbSerialWithDeviceId(deviceId, identity)) {
        mHdlrList.addDeviceNeedToCheckMerge(deviceId, technology);
        heldBack = true;
    }
    // While Android Auto waits for the user the method goes on, because the requester must learn
    // of the waiting state now and not only after the identity report.
    if (heldBack && !waitForUser) {
        // The identity report that follows completes the request (see onBTMacReceive).
        return true;
    }
    // True means that a telephony connection has to give way first, and the answer is left to that
    // handling. The second argument tells it which kind of answer is due: the response to the user
    // prompt or the normal completion.
    if (checkNeedToMeetMaxTelephonySlot(deviceId,
                                        waitForUser ? ReplaceAnswer::FrxResponse : ReplaceAnswer::RequestDone)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "checkNeedToMeetMaxTelephonySlot() is true. Return!");
        return true;
    }
    // The phone runs CarPlay wirelessly but is plugged in as well, so the wired side is connected
    // in addition. The iAP2 test avoids a second link, and the temporary mark excludes a phone
    // whose wired side is not available at the moment.
    if (technology == TECH_CARPLAY_WIRELESS && !mKnownDeviceList->isTechnologyConnected(deviceId, TECH_IAP2_WIRED) &&
        mKnownDeviceList->isTechnologySupported(deviceId, TECH_CARPLAY_WIRED) &&
        !mKnownDeviceList->isTechnologyTempNotAvailable(deviceId, TECH_CARPLAY_WIRED)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG,
                 "(CPWL connected) && (IAP2WD not connected) && (iphone usb attached): connect iap2wd using "
                 "controller");
        QlmController::getInstance()->addControl(kControlModeConnect, kControlTechCarplayWired, deviceId);
    }
    if (!requestDone) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "requestDone is false.");
        return true;
    }
    // During an Android Auto user switch this success closes the switch itself: its status and
    // list are cleared and no request result is sent.
    if (mUtil.getUserSwitchStatus()) {
        mHdlrList.clearAAUserSwitchStatusAndList();
        return true;
    }
    sendEventRequestDone(waitForUser ? kWaitForUser : VOSKRES_SUCCESS, deviceId, technology);
    if (!mUtil.getNeedToSkipProcCtrlMode()) {
        processControlMode();
    }
    return true;
}

// Common path for all failed connects. The order matters: HFP and the restore decision come first
// because handleConnectFailed_l needs both, and the postponed capability off comes after it, when
// the connect has been answered and its state cleared.
bool QlmHandlerCoreEngine::onConnectFailedResult_l(APPREQ_TYPE appReqType, VOSK_RESULT_e result,
                                                   const std::string& deviceId, TECHNOLOGY_e technology,
                                                   bool roleSwitchDone, bool waitForUser)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "case VOSKRES_FAIL or DISCONNECTED_BY_PHONE");
    bool ret = true;
    bool ignoreRequestDone = false;
    // A wireless Android Auto connect can leave HFP over the telephony limit, so HFP is taken
    // down, unless the phone itself ended the connect. The entry is added before the disconnect so
    // that the HFP result finds it and answers the request. If the disconnect fails, the entry is
    // cleared and the request is answered here after all.
    if (result != kDisconnectedByPhone && technology == TECH_ANDROIDAUTO_WIRELESS && checkTelephonySlotMaxMore()) {
        ignoreRequestDone = mHdlrList.addDeviceNeedToDisconnectHFP(deviceId, result);
        ret = disconnectHFP(deviceId);
        if (!ret) {
            mHdlrList.clearDeviceNeedToDisconnectHFP();
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "disconnectHFP() failed!");
            ignoreRequestDone = false;
        }
    }
    if (waitForUser) {
        std::string scratch;
        // Called for its effect on the merge list, where the first success may have put this
        // phone. Neither the return value nor the text is used.
        mHdlrList.checkDeviceNeedToCheckMerge(scratch);
    }
    // Decided up front because it steers handleConnectFailed_l: with a restore the last-connected
    // mark is kept, a wireless technology starts its reconnect, and a wired one gets its own kind
    // of port reset entry.
    const bool restore = checkNeedToRestoreConnection_l(technology, appReqType, result);
    if (!handleConnectFailed_l(appReqType, deviceId, technology,
                               ConnectFailure()
                                   .RoleSwitchDone(roleSwitchDone)
                                   .AaWaitingForUser(waitForUser)
                                   .IgnoringRequestDone(ignoreRequestDone)
                                   .RestoringConnection(restore))) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "handleConnectFailed_l() failed!");
        ret = false;
    }
    if (waitForUser) {
        mHdlrList.clearCoreReqList(deviceId, COREREQTYPE_WAIT_FOR_USER);
    }
    runPostponedCapabilityOff_l(deviceId, technology);
    // The core refused because the same reconnect is already running. The forced-finish mark is
    // set before the suspend event is posted, so that it is in place when the event is handled.
    if (result == kSameReconnectRunning && checkSameWithOngoingReconnectItem(deviceId, technology, RECTYPE_REPEAT)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO,
                 "Found same with current running reconnection! Terminate current reconnection");
        mUtil.setReconnectInfo(RECINFO_FORCED_FINISH, 1);
        if (!postToPolicy(std::make_unique<EventReconnectSuspend>(ReconnectSuspension::Suspend()))) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "pushAndNotify() failed!");
        }
    }
    return ret;
}

// Completes an off report that onRcvCapability held back during the connect. The update goes
// straight to updateOnCapability_l, which does not test the flag, so clearing it afterwards does
// not block the update.
void QlmHandlerCoreEngine::runPostponedCapabilityOff_l(const std::string& deviceId, TECHNOLOGY_e technology)
{
    if (!mCapabilityOffPostponed) {
        return;
    }
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO,
             "Continue change CPWL SSTATE_SUPPORTED to OFF after is received response from CP engine");
    updateCapabilityPostponedBefore_l(deviceId, technology, false);
    mCapabilityOffPostponed = false;
}

// Returns true if it has taken over the result, in which case done is the value for onConnectDone
// to return. False leaves done untouched and the normal handling goes on. The result code does not
// influence the state changes; it is only logged and passed on at the end.
bool QlmHandlerCoreEngine::checkAppleKnownIssueOnConnectDone_l(APPREQ_TYPE appReqType, VOSK_RESULT_e result,
                                                              std::string deviceId, TECHNOLOGY_e technology,
                                                              std::string friendlyName, bool& done)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_appReqType:", text(appReqType), " _result:", number(result),
             ", _deviceId:", deviceId, ", _technology:", text(technology), ", _friendlyName:", friendlyName);
    if (!isAppleKnownIssue(deviceId, technology)) {
        return false;
    }
    // The connecting state moves from the wired to the wireless side and is published before
    // CONNECTED is set. The application thus sees wireless CarPlay go through connecting to
    // connected instead of jumping, which is why the list is sent twice.
    mKnownDeviceList->updateSessionState(deviceId, TECH_CARPLAY_WIRED, SESSION_STATE_CONNECTING, false);
    mKnownDeviceList->updateSessionState(deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_SUPPORTED, true);
    mKnownDeviceList->updateSessionState(deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_CONNECTING, true);
    if (!updateListAndNoticeToApp(DLIST_KNOWN, true)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        done = false;
        return true;
    }
    mKnownDeviceList->updateSessionState(deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_CONNECTING, false);
    mKnownDeviceList->updateSessionState(deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_CONNECTED, true);
    mKnownDeviceList->updateSessionState(deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_LAST_CONNECTED, true);
    mKnownDeviceList->increaseConnectedUpdateCnt(deviceId, TECH_CARPLAY_WIRELESS);
    updateLastConnectedOnPairTech(deviceId, TECH_CARPLAY_WIRELESS, true);
    // HFP shares the last-connected mark with CarPlay, as in handleConnected_l, but only if the
    // phone supports it.
    if (mKnownDeviceList->isTechnologySupported(deviceId, TECH_HFP)) {
        mKnownDeviceList->updateSessionState(deviceId, TECH_HFP, SESSION_STATE_LAST_CONNECTED, true);
    }
    if (!friendlyName.empty()) {
        mKnownDeviceList->updateFriendlyName(deviceId, TECH_CARPLAY_WIRELESS, friendlyName);
    } else {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_friendlyName is empty.");
    }
    // No separate notice is needed after a merge, because the list goes out right below in any
    // case.
    if (checkAndMerge_l(deviceId, technology)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "Device merge happened.");
    }
    if (!updateListAndNoticeToApp(DLIST_KNOWN, true)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        done = false;
        return true;
    }
    if (!sendEventSessionStateNoticeToMedia(TECH_CARPLAY_WIRELESS, kSessionConnected, deviceId)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "sendEventSessionStateNoticeToMedia() failed!");
    }
    // One of three sides completes the request. A replace is finished under wired CarPlay although
    // the session is wireless; otherwise the telephony slot handling takes it if a slot is needed;
    // only then is the result sent from here, as the core gave it.
    if (appReqType == APPREQ_REPLACE) {
        done = handleConnectDoneOnReplace(deviceId, TECH_CARPLAY_WIRED);
    } else if (checkNeedToMeetMaxTelephonySlot(deviceId, ReplaceAnswer::RequestDone)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "checkNeedToMeetMaxTelephonySlot() is true.");
        done = true;
    } else {
        done = sendEventRequestDone(result);
    }
    return true;
}

// Decides whether an answer from the core ends the timer of its request. True is the default, and
// the cases below keep the timer where the work goes on. For wireless CarLife the method also
// moves session states and erases a timer, so it is no pure query and must not be called twice for
// one answer.
bool QlmHandlerCoreEngine::isNeedToClearTimer(VOSK_REQUEST_e request, VOSK_RESULT_e result, std::string deviceId,
                                              TECHNOLOGY_e technology)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_request:", number(request), " _result:", number(result),
             " _deviceId:", deviceId, " _technology:", text(technology));
    bool clear = true;
    if (request == VOSK_REQ_IAP2_CONNECT) {
        if (mKnownDeviceList->isTechnologyConnected(deviceId, TECH_CARPLAY_WIRELESS)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG,
                     "Already Connected to CPWL. Same Device Connected Wired RoleSwitch Done.");
        } else {
            // A successful iAP2 connect is only an intermediate step, so the timer keeps running;
            // a failure ends it. With wireless CarPlay already connected nothing more is awaited,
            // and the timer goes in both cases.
            clear = result != VOSKRES_SUCCESS;
        }
    } else if (request == VOSK_REQ_IAP2_DISCONNECT) {
        // As long as the technology is still disconnecting, the answer to the iAP2 part does not
        // finish the request, and the timer stays.
        clear = !mKnownDeviceList->isTechnologyDisconnecting(deviceId, technology);
    } else if (request == VOSK_REQ_SESSION_CONNECT && isTechnologyCLWL(technology)) {
        HandlerTimerKey key = kNoHandlerTimer;
        // The timer was filed under the placeholder, so it is looked up by that technology and not
        // by the reported one. It is erased below by its key, which is why clear becomes false:
        // the caller has nothing left to clear.
        if (mHdlrList.checkSessionTimeoutList(deviceId, TECH_BCL_UNKNOWN_WIRELESS, &key)) {
            // The connect ran under the placeholder technology: its state moves to the one
            // the core reported.
            clear = false;
            // The phone may still be only discovered. After the state has moved, the phone must go
            // to the known list too, because handleConnected_l and handleConnectFailed_l accept
            // known devices only.
            if (mDiscoveredDeviceList->moveSessionStateOnTech(deviceId, TECH_BCL_UNKNOWN_WIRELESS, technology)) {
                TimerErase(key);
                if (!moveDiscoveredToKnown(deviceId)) {
                    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "moveDiscoveredToKnown() failed!");
                }
            } else if (mKnownDeviceList->moveSessionStateOnTech(deviceId, TECH_BCL_UNKNOWN_WIRELESS, technology)) {
                TimerErase(key);
            } else {
                TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "moveSessionStateOnTech is false!");
                // The taken entry keeps guarding the placeholder session until its timer runs out.
                mHdlrList.addSessionTimeoutList(deviceId, TECH_BCL_UNKNOWN_WIRELESS, key);
            }
        }
    }
    if (clear) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "It's need to clear timer.");
    }
    return clear;
}

// Books a successful connect on the device record and settles whether the request may be answered
// by the caller. The phone must be in the known list. requestDone keeps the caller's value unless
// a step here takes over the answer.
bool QlmHandlerCoreEngine::handleConnected_l(APPREQ_TYPE appReqType, std::string deviceId, TECHNOLOGY_e technology,
                                             std::string friendlyName, bool& requestDone)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_appReqType:", text(appReqType), ", _deviceId:", deviceId,
             ", _technology:", text(technology), ", _friendlyName:", friendlyName);
    if (!mKnownDeviceList->findDevice(deviceId)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "findDevice() failed! Return!");
        return false;
    }
    // The transient states are cleared before the lasting ones are set, so the record does not
    // pass through connected and connecting at once.
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_DISCONNECTING, false);
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTING, false);
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_SUPPORTED, true);
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTED, true);
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_LAST_CONNECTED, true);
    mKnownDeviceList->increaseConnectedUpdateCnt(deviceId, technology);
    if ((technology == TECH_CARPLAY_WIRELESS || technology == TECH_CARPLAY_WIRED) &&
        mKnownDeviceList->isTechnologySupported(deviceId, TECH_HFP)) {
        mKnownDeviceList->updateSessionState(deviceId, TECH_HFP, SESSION_STATE_LAST_CONNECTED, true);
    }
    // The phone should come back with the technology used last, so rival technologies lose their
    // mark. When wired Android Auto connects, wired MirrorLink and wired CarLife for Android lose
    // theirs.
    for (TECHNOLOGY_e other : lastConnectedExclusionOf(technology)) {
        mKnownDeviceList->updateSessionState(deviceId, other, SESSION_STATE_LAST_CONNECTED, false);
    }
    updateLastConnectedOnPairTech(deviceId, technology, true);
    if (friendlyName.empty()) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "friendlyName is empty.");
    } else {
        mKnownDeviceList->updateFriendlyName(deviceId, technology, friendlyName);
    }
    if (!storeKnownList(__func__, true)) {
        return false;
    }
    if (appReqType == APPREQ_REPLACE) {
        // A replace whose connect was started by the reconnector is not finished here. requestDone
        // stays true, so onConnectDone answers it like a plain connect.
        if (isTechConnectWithReconnector(technology)) {
            return true;
        }
        if (!handleConnectDoneOnReplace(deviceId, technology)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "handleConnectDoneOnReplace false.");
            return false;
        }
        requestDone = false;
        return true;
    }
    // requestDone is handed on so that this check can also take over the answer. A false from it
    // does not fail the connect.
    if (!checkA2DPConnectOnPPAndDisconnect(appReqType, deviceId, technology, requestDone)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "checkA2DPConnectOnPPAndDisconnect() failed!");
    }
    return true;
}

// Clears the failed session and ends its request. Wireless technologies are answered at once
// unless ignoreRequestDone leaves that to the HFP result. Wired ones usually need a USB port reset
// first, and their request stays open until it is answered.
bool QlmHandlerCoreEngine::handleConnectFailed_l(APPREQ_TYPE appReqType, std::string deviceId, TECHNOLOGY_e technology,
                                                 const ConnectFailure& failure)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_appReqType:", text(appReqType), ", _deviceId:", deviceId,
             ", _technology:", text(technology), ", _roleSwitchDone:", failure.roleSwitchDone,
             ", _isAAWaitForUser:", failure.aaWaitsForUser, ", _isIgnoreRequestDone:", failure.ignoreRequestDone,
             ", _needToRestoreConnection:", failure.restoreConnection);
    if (!mKnownDeviceList->findDevice(deviceId)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "mKnownDeviceList->findDevice(_deviceId) failed!");
        // The request still ends: nobody else would answer it.
        if (!failure.ignoreRequestDone) {
            sendEventRequestDone(VOSKRES_FAIL, deviceId, technology);
        }
        return false;
    }
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTING, false);
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTED, false);
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_DISCONNECTING, false);
    // The user prompt ended without a session and no restore is planned, so the phone loses its
    // last-connected mark. With a restore the mark stays, because the connection is to be brought
    // back.
    if (failure.aaWaitsForUser && !failure.restoreConnection) {
        mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_LAST_CONNECTED, false);
        updateLastConnectedOnPairTech(deviceId, technology, false);
        if (technology == TECH_ANDROIDAUTO_WIRED &&
            !mKnownDeviceList->isTechnologyTempNotAvailable(deviceId, technology) &&
            !mHdlrList.checkRemoteRemoveReqList(deviceId, true)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "AAWD FRX case, block HMI until PortReset ended");
            // Set on purpose after the general clearing above; in the opposite order the bit would
            // be lost at once. It applies only while the phone is still plugged in, as there is no
            // port reset to wait for after a removal.
            mKnownDeviceList->updateSessionState(deviceId, TECH_ANDROIDAUTO_WIRED, SESSION_STATE_DISCONNECTING, true);
        }
    } else if (technology == TECH_CARPLAY_WIRED) {
        // Wired CarPlay keeps a separate iAP2 state, which the session updates above do not clear.
        // A stale bit there would make the link look alive after the failure.
        for (SESSION_STATE_e bit : {SESSION_STATE_CONNECTED, SESSION_STATE_CONNECTING, SESSION_STATE_DISCONNECTING}) {
            mKnownDeviceList->updateIAP2SessionState(deviceId, TECH_CARPLAY_WIRED, bit, false);
        }
    }
    if (!storeKnownList(__func__, false)) {
        return false;
    }
    if (!isTechnologyWired(technology)) {
        // As on success, a failure during an Android Auto user switch only closes the switch;
        // neither a restore nor a request result follows.
        if (mUtil.getUserSwitchStatus()) {
            mHdlrList.clearAAUserSwitchStatusAndList();
            return true;
        }
        // The restore is started before the failed request is answered. Its outcome is only logged
        // and does not change the answer, which stays a failure.
        if (failure.restoreConnection) {
            bool reconnectStarted = false;
            if (handleRestoreWirelessConnection_l(deviceId, technology, reconnectStarted, false)) {
                TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "reconnectStarted:", reconnectStarted);
            }
        }
        if (!failure.ignoreRequestDone) {
            sendEventRequestDone(VOSKRES_FAIL, deviceId, technology);
            processControlMode();
        }
        return true;
    }
    // The pending application request is none of the connect kinds, so the end of the waiting
    // session is the answer to a different request. It is completed through the wired disconnect
    // path, and no connect failure is sent.
    if (failure.aaWaitsForUser && technology == TECH_ANDROIDAUTO_WIRED && appReqType != APPREQ_CONN &&
        appReqType != APPREQ_MAX && appReqType != APPREQ_REPLACE) {
        if (!onDisconnectDoneOnWiredCore_l(appReqType, deviceId, TECH_ANDROIDAUTO_WIRED, CoreDisconnect())) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "onDisconnectDoneOnWiredCore_l() failed!");
            return false;
        }
        return true;
    }
    // The phone is gone from USB or about to go, so a port reset would have no answer to wait for.
    // The request fails at once.
    if (mHdlrList.checkRemoteRemoveReqList(deviceId, false) ||
        mKnownDeviceList->isTechnologyTempNotAvailable(deviceId, technology)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "USB remove triggered.");
        const bool done = sendEventRequestDone(VOSKRES_FAIL, deviceId, technology);
        processControlMode();
        return done;
    }
    USB_INFO_s usbInfo;
    if (!sendPortReset_l(deviceId, usbInfo, failure.roleSwitchDone)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "sendPortReset_l() failed!");
        // Without a reset nothing would complete the request later, so it is answered here. The
        // return value is saved because the control mode step must still run after the answer.
        const bool done = sendEventRequestDone(VOSKRES_FAIL, deviceId, technology);
        processControlMode();
        return done;
    }
    // The request stays open until the port reset has been answered.
    mHdlrList.addPortResetList(failure.restoreConnection ? PR_RESTORE_CONNECTION_BY_CONNECT_FAIL : PR_CONN_FAIL,
                               usbInfo.serial, deviceId, technology, "");
    return true;
}
