// Session disconnect results of the projection cores: wired and wireless handling by the
// pending request kind, replacements, disconnects nobody asked for and failed disconnects.
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/core/CoreEngineLog.h"
#include "tarq/handlers/core/CoreEngineValues.h"
#include "tarq/handlers/core/QlmHandlerCoreEngine.h"
#include "tarq/handlers/order/QlmHandlerOrder.h"
#include "tarq/policy/QlmController.h"
#include "tarq/runtime/event/EventBT.h"
#include "tarq/runtime/event/EventController.h"

using namespace core_engine;
using namespace core_log;
using vosk::kErr;
using vosk::kWarn;
using namespace core_result;

namespace {

// The controller's pending step that clears the device lists during a factory reset.
constexpr uint32_t kControlModeClearDeviceList = 2;
// The controller action that disconnects a session.
constexpr int kControllerActionDisconnect = 8;

} // namespace

// Takes the core's answer to a session disconnect and brings the known device list, the pending
// request and the media side in line with it. The result code is sorted first: a failed disconnect
// is answered and ends here, while an ended session goes to the wired or the wireless handler,
// which picks its steps by the pending request kind. Wired sessions mostly finish through a port
// reset that keeps the request open, wireless ones finish at once or try to restore the link.
// Disconnects without a request share one update path, and most paths end in processControlMode so
// that a waiting control step can go on.
bool QlmHandlerCoreEngine::onDisconnectDone(APPREQ_TYPE appReqType, VOSK_RESULT_e result, std::string deviceId,
                                            TECHNOLOGY_e technology)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_appReqType:", text(appReqType), ", _result:", number(result),
             ", _deviceId:", deviceId, ", _technology:", text(technology));
    // Read before the handlers below change the session states, and kept until the end, where it
    // decides whether the wait-for-user entry is cleared.
    const bool isAAWaitForUser = checkWaitForUserStateForAA(deviceId, technology, true);
    if (isAAWaitForUser) {
        std::string scratch;
        mHdlrList.checkDeviceNeedToCheckMerge(scratch);
    }
    // Apart from the log line, this matters only for a failed disconnect: it tells whether
    // CONNECTED may be put back for a session that is still up.
    const bool connectedBefore = mHdlrList.checkConnectedBeforeDisconnectReqList(deviceId, technology, false);
    if (!connectedBefore) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "checkConnectedBeforeDisconnectReqList() is false");
    }
    // Wireless CarPlay has dropped while the same phone's wired link is being set up. The wired
    // connect request is queued and the function stops here, so the normal disconnect handling
    // neither answers a request nor starts a restore in the middle of the switch.
    if (checkAbnormalDisconnectOnCpwlAfterReqForCpwd(deviceId, technology)) {
        mHdlrList.addAbnormalDisconnectOnCpwlAfterReqForCpwdList(deviceId);
        mHdlrList.addAppReqList(APPREQ_CONN, deviceId, "", TECH_CARPLAY_WIRED, TECH_MAX, false);
        return true;
    }
    bool preventNextReconnect = false;
    // The answer is compared as a plain number, because the codes checked here come from the
    // core's own result values as well as from VOSKRES_SUCCESS.
    const unsigned code = static_cast<unsigned>(result);
    // These three codes mean that the session is gone, so they go on to the handlers like a
    // success. With kNotSupported, for example, handleNotSupported_l runs first, a false from it
    // is only logged, and preventNextReconnect becomes true unless the technology is
    // TECH_BCL_IOS_WIRED. With kDisconnectedByPhone that call is skipped by the short circuit, but
    // the flag is set in the same way.
    if (code == kDisconnectedByPhone || code == kNotSupported || code == kNotAvailable) {
        if (code != kDisconnectedByPhone && !handleNotSupported_l(result, deviceId, technology)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "handleNotSupported_l false!");
        }
        if (technology == TECH_BCL_IOS_WIRED) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG,
                     "case of CLWD(ios), ignore preventNextReconnect value then last_connected of CLWD(ios) "
                     "will be untouched");
        } else {
            preventNextReconnect = true;
        }
    } else if (code != VOSKRES_SUCCESS && code != kDoneRestoreWireless && code != kDoneNoRetry) {
        // Reached by any code that is neither one of the three above nor VOSKRES_SUCCESS,
        // kDoneRestoreWireless or kDoneNoRetry: the disconnect failed, so the states are rolled
        // back instead of being moved on to disconnected.
        if (appReqType == APPREQ_FACTORY_RESET) {
            handleDisconnectFailedOnFactoryReset_l(deviceId, technology, connectedBefore);
        } else {
            // A failed disconnect never reaches the replace handlers, so the device remembered for
            // the replacement must not stay behind for a later one.
            if (appReqType == APPREQ_REPLACE || appReqType == APPREQ_REPLACE_WITH_LASTCONNECTED_OFF) {
                mHdlrList.clearDeviceConnectedBeforeReplace();
            }
            updateOnCoreDisconnectFailed_l(deviceId, technology, connectedBefore);
        }
        // This path returns before the handlers, so it has to answer the request and run the
        // control step itself. It returns true because the failure has been dealt with.
        sendEventRequestDone(VOSKRES_FAIL, deviceId, technology);
        processControlMode();
        return true;
    }
    // Done for both kinds of CarPlay and before the session handlers run. A failed disconnect has
    // already returned above, so Bluetooth is not asked for while the CarPlay session may still be
    // up.
    if (technology == TECH_CARPLAY_WIRELESS || technology == TECH_CARPLAY_WIRED) {
        std::string btMac;
        if (mKnownDeviceList->findMacBTWithDeviceId(deviceId, btMac)) {
            postToCommunicator(std::make_unique<EventActionToBT>(btMac, TECH_BT, VOSK_REQ_SESSION_ENABLE, false));
        } else {
            // A phone seen over USB only has no Bluetooth session to give back.
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "findMacBTWithDeviceId false! fail to enable BT!");
        }
    }
    // Worked out once and handed to either handler along with preventNextReconnect. The latter
    // takes effect only on the paths for disconnects without a request, in
    // updateOnCoreDisconnectWithoutReq_l; for a plain user disconnect the request kind alone
    // decides about LAST_CONNECTED.
    const bool needToRestoreConnection = checkNeedToRestoreConnection_l(technology, appReqType, result);
    if (isTechnologyWired(technology)) {
        if (!onDisconnectDoneOnWiredCore_l(appReqType, deviceId, technology,
                                           CoreDisconnect()
                                               .PreventingNextReconnect(preventNextReconnect)
                                               .RestoringConnection(needToRestoreConnection))) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "Fail to onDisconnectDoneOnWiredCore_l");
            return false;
        }
    } else if (!onDisconnectDoneOnWirelessCore_l(appReqType, deviceId, technology,
                                                 CoreDisconnect()
                                                     .PreventingNextReconnect(preventNextReconnect)
                                                     .RestoringConnection(needToRestoreConnection))) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "Fail to onDisconnectDoneOnWirelessCore_l");
        return false;
    }
    // Only reached when the handler succeeded. After a false above, the wait-for-user entry stays
    // in the list.
    if (isAAWaitForUser) {
        mHdlrList.clearCoreReqList(deviceId, COREREQTYPE_WAIT_FOR_USER);
    }
    // Comes last, so that a phone plugged in meanwhile is looked at with the finished session's
    // states already updated.
    reconnectOnUsbAddedButNotProcessed();
    return true;
}

// Finishes a wired session. The lambdas capture usbInfo, lastConnectedOff, keepOpen and
// controlStep by reference, so each case must set these before it calls finish() or noRequest().
// Cases with a request end in finish(), a timeout and the default case in noRequest(), and both
// then send the media notice. An unplugged phone asked to disconnect or to be deleted is completed
// directly instead.
bool QlmHandlerCoreEngine::onDisconnectDoneOnWiredCore_l(APPREQ_TYPE appReqType, std::string deviceId,
                                                         TECHNOLOGY_e technology, const CoreDisconnect& disconnect)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_appReqType:", text(appReqType), ", _deviceId:", deviceId,
             ", _technology:", text(technology), ", _preventNextReconnect:", disconnect.preventNextReconnect,
             ", _needToRestoreConnection:", disconnect.restoreConnection);
    USB_INFO_s usbInfo;
    bool lastConnectedOff = false;
    // When true, finish() passes it on as SkippingRequestDone and the request stays unanswered,
    // because a port reset or a device switch still has to complete.
    bool keepOpen = false;
    // When false, mediaNotice() leaves out processControlMode, so the next control step does not
    // start while a replacement or a factory reset's port reset is still running.
    bool controlStep = true;
    // Asked once, before any state changes. A phone that has left its port cannot be reset, so the
    // cases below use this to skip the reset and complete right away.
    const bool unplugged = leftItsPort_l(deviceId, technology);
    if (unplugged) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Usb removed device");
    }
    // The entry is added only after the reset was sent, since sendPortReset_l fills in the serial
    // the entry needs and a failed send must not leave an entry waiting. It also sets keepOpen,
    // which a caller may still overrule before finish().
    const auto portReset = [&](PORT_RESET_TYPE type) {
        if (!sendPortReset_l(deviceId, usbInfo, true)) {
            return false;
        }
        mHdlrList.addPortResetList(type, usbInfo.serial, deviceId, technology, "");
        keepOpen = true;
        return true;
    };
    // The shared last step of finish() and noRequest(). If the notice fails, it returns false
    // before the control step is run.
    const auto mediaNotice = [&]() {
        if (!sendEventSessionStateNoticeToMedia(technology, kSessionDisconnected, deviceId)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "sendEventSessionStateNoticeToMedia() failed!");
            return false;
        }
        if (controlStep) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Check whether event is existed in process control mode.");
            processControlMode();
        }
        return true;
    };
    // Wired CarPlay also holds a connected state under TECH_IAP2_WIRED. It is cleared before the
    // request is completed, so that the phone does not still count as connected over that link.
    const auto finish = [&]() {
        if (technology == TECH_CARPLAY_WIRED) {
            mKnownDeviceList->updateSessionState(deviceId, TECH_IAP2_WIRED, SESSION_STATE_CONNECTED, false);
        }
        if (!handleTechDisconnectDoneByAppReq(
                deviceId, technology,
                DisconnectDone().LastConnectedOff(lastConnectedOff).SkippingRequestDone(keepOpen))) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "handleTechDisconnectDoneByAppReq failed!");
            return false;
        }
        return mediaNotice();
    };
    // Separates a session the phone or core ended from one that ended because the device was
    // removed. In the first case the states are updated in full and a port reset may follow,
    // depending on restoreConnection; after a removal only the connected and disconnecting states
    // are cleared, and no reset is sent from here.
    const auto noRequest = [&]() {
        if (!mHdlrList.checkRemoteRemoveReqList(deviceId, false)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Not AppReq Not USB triggered Core Disconnect event");
            updateOnCoreDisconnectWithoutReq_l(deviceId, technology, disconnect.preventNextReconnect);
            if (!sendPortResetOnDisconnWithoutReq_l(deviceId, technology, disconnect.restoreConnection)) {
                TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "sendPortResetOnDisconnWithoutReq_l false.");
                return false;
            }
        } else {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "USB remove triggered Core Disconnect event");
            updateDisconnectingOff_l(deviceId, technology);
        }
        return mediaNotice();
    };

    switch (appReqType) {
    case APPREQ_CONN:
        // A disconnect answer while a connect is pending means that the connection attempt is
        // over. With the phone still plugged in, the port is reset as PR_CONN_FAIL and the connect
        // request stays open; with the phone unplugged, keepOpen is still false and finish()
        // completes the request now.
        mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTING, false);
        if (!unplugged && !portReset(PR_CONN_FAIL)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "Fail to sendPortReset_l.");
            return false;
        }
        return finish();
    case APPREQ_DISCONN_LASTCONNECTED_OFF:
    case APPREQ_DISCONN_LASTCONNECTED_ON:
    case APPREQ_DISCONN_FROM_CONTROLLER:
    case APPREQ_DEL: {
        lastConnectedOff = appReqType == APPREQ_DISCONN_LASTCONNECTED_OFF;
        // Without a phone on the port there is no reset to wait for. The request is completed here
        // and the function returns without finish(), which would complete it a second time.
        if (unplugged) {
            if (appReqType == APPREQ_DEL) {
                if (!handleTechnologyDisconnectDoneOnDelete(deviceId, technology)) {
                    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr,
                             "handleTechnologyDisconnectDoneOnDelete failed!");
                    return false;
                }
                return true;
            }
            // handleTechDisconnectDoneByAppReq completes the request itself; a second
            // completion would answer the next request in the queue.
            if (!handleTechDisconnectDoneByAppReq(deviceId, technology,
                                                  DisconnectDone()
                                                      .LastConnectedOff(lastConnectedOff)
                                                      .FromController(appReqType == APPREQ_DISCONN_FROM_CONTROLLER))) {
                TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "handleTechDisconnectDoneByAppReq failed!");
                return false;
            }
            return true;
        }
        // PR_MAX is only a start value. getPortResetType_l has to replace it with the type that
        // matches the request, and if it cannot, nothing is sent or recorded.
        PORT_RESET_TYPE type = PR_MAX;
        if (!getPortResetType_l(appReqType, type)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "getPortResetType_l() failed!");
            return false;
        }
        if (!portReset(type)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "sendPortReset_l() failed!");
            return false;
        }
        // The user's disconnect is done once the session has ended: the port's reset only puts
        // the phone back into a defined state, and a phone that stays off the bus after it would
        // keep the user waiting for the reset's whole wait (and every later request behind it).
        // A removal or a controller's step goes on only once the phone is back.
        keepOpen = appReqType != APPREQ_DISCONN_LASTCONNECTED_OFF;
        // For APPREQ_DISCONN_LASTCONNECTED_OFF, portReset() set keepOpen to true and the line
        // above turned it back to false, so finish() answers now although the reset is still under
        // way. For APPREQ_DISCONN_LASTCONNECTED_ON, APPREQ_DISCONN_FROM_CONTROLLER and APPREQ_DEL
        // it stays true and the request remains open.
        return finish();
    }
    case APPREQ_DISCONN_TIMEOUT:
        // The pending request is answered with VOSKRES_TIMEOUT first. The session is then cleaned
        // up as if nobody had asked for the disconnect, which also clears CONNECTED.
        updateOnCoreDisconnectOnTimeout_l(deviceId, technology);
        sendEventRequestDone(VOSKRES_TIMEOUT, deviceId, technology);
        if (technology == TECH_CARPLAY_WIRED) {
            mKnownDeviceList->updateSessionState(deviceId, TECH_IAP2_WIRED, SESSION_STATE_CONNECTED, false);
        }
        return noRequest();
    case APPREQ_REPLACE:
    case APPREQ_REPLACE_WITH_LASTCONNECTED_OFF:
        lastConnectedOff = appReqType == APPREQ_REPLACE_WITH_LASTCONNECTED_OFF;
        if (!handleWiredDisconnectDoneOnReplace_l(deviceId, technology, lastConnectedOff)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "handleWiredDisconnectDoneOnReplace_l failed!");
            return false;
        }
        // The replacement goes on after this function, either through a port reset or through the
        // switch already started, so the request stays open and no control step may cut in.
        keepOpen = true;
        controlStep = false;
        return finish();
    case APPREQ_FACTORY_RESET:
        // The last-connected mark goes for this technology and its paired one, so that neither is
        // picked for a reconnect after the factory reset.
        mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_DISCONNECTING, false);
        mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_LAST_CONNECTED, false);
        updateLastConnectedOnPairTech(deviceId, technology, false);
        if (!mKnownDeviceList->getUsbInfo(deviceId, usbInfo)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "Fail to getUsbInfo.");
            return false;
        }
        // With the phone plugged in, the request and the control step both wait for the port
        // reset. With it unplugged, keepOpen stays false and controlStep true, so finish() answers
        // the request and the factory reset's next step can run at once.
        if (!unplugged) {
            if (!portReset(PR_FACTORY_RESET)) {
                TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "Fail to sendPortReset_l.");
                return false;
            }
            controlStep = false;
        }
        return finish();
    default:
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Unknown App Request Type. appReqType : ", number(appReqType));
        if (technology == TECH_CARPLAY_WIRED) {
            mKnownDeviceList->updateSessionState(deviceId, TECH_IAP2_WIRED, SESSION_STATE_CONNECTED, false);
        }
        return noRequest();
    }
}

// Finishes a wireless session. There is no port to reset, so the request is usually answered
// within the switch. The local flag handled then decides whether the block for disconnects without
// a request runs as well, which is also the one that restores a lost connection.
bool QlmHandlerCoreEngine::onDisconnectDoneOnWirelessCore_l(APPREQ_TYPE appReqType, std::string deviceId,
                                                            TECHNOLOGY_e technology, const CoreDisconnect& disconnect)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_appReqType:", text(appReqType), ", _deviceId:", deviceId,
             ", _technology:", text(technology), ", _preventNextReconnect:", disconnect.preventNextReconnect,
             ", _needToRestoreConnection:", disconnect.restoreConnection);
    // Cleared at the start, so that a true value read at the end can only have been set during
    // this disconnect and not by an earlier one.
    mUtil.setNeedToSkipProcCtrlMode(false);
    mKnownDeviceList->checkAvailabilityOnWirelessWithLinkKey(deviceId, technology);
    bool handled = true;
    // Unlike the wired side, a failure is only logged here: the media notice and the control step
    // below still have to run.
    const auto byAppReq = [&](const DisconnectDone& done) {
        if (!handleTechDisconnectDoneByAppReq(deviceId, technology, done)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "handleTechDisconnectDoneByAppReq() failed!");
        }
    };
    switch (appReqType) {
    case APPREQ_CONN:
        mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTING, false);
        mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_DISCONNECTING, false);
        if (!updateListAndNoticeToApp(DLIST_KNOWN, false)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        }
        // If the link is to be restored, the connect request is left unanswered and handled
        // becomes false, so that the block below starts the restore. Otherwise the attempt is over
        // and the request is answered with VOSKRES_FAIL.
        if (disconnect.restoreConnection) {
            handled = false;
        } else {
            sendEventRequestDone(VOSKRES_FAIL, deviceId, technology);
        }
        break;
    case APPREQ_DISCONN_LASTCONNECTED_OFF:
        byAppReq(DisconnectDone().LastConnectedOff());
        break;
    case APPREQ_DISCONN_LASTCONNECTED_ON:
        byAppReq(DisconnectDone());
        break;
    case APPREQ_DISCONN_FROM_CONTROLLER:
    case APPREQ_FACTORY_RESET:
        byAppReq(DisconnectDone().FromController());
        break;
    case APPREQ_DISCONN_TIMEOUT:
    case APPREQ_DISCONN_LINKLOSS:
        updateOnCoreDisconnectOnTimeout_l(deviceId, technology);
        // No timeout is reported while a restore is wanted, since the connection may still come
        // back.
        if (!disconnect.restoreConnection) {
            // With the telephony slots full, the phone's HFP link has to go too. The device is
            // recorded together with the result to report before disconnectHFP() is called, and
            // the answer waits for that. If the call fails, nothing would complete the entry, so
            // it is cleared and the request is answered here.
            if (technology == TECH_ANDROIDAUTO_WIRELESS && checkTelephonySlotMaxMore()) {
                mHdlrList.addDeviceNeedToDisconnectHFP(deviceId, VOSKRES_TIMEOUT);
                if (!disconnectHFP(deviceId)) {
                    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "disconnectHFP() failed.");
                    mHdlrList.clearDeviceNeedToDisconnectHFP();
                    sendEventRequestDone(VOSKRES_TIMEOUT, deviceId, technology);
                }
            } else {
                sendEventRequestDone(VOSKRES_TIMEOUT, deviceId, technology);
            }
        }
        handled = appReqType == APPREQ_DISCONN_LINKLOSS;
        break;
    case APPREQ_REPLACE:
    case APPREQ_REPLACE_WITH_LASTCONNECTED_OFF:
        if (!handleWirelessDisconnectDoneOnReplace_l(deviceId, technology,
                                                     appReqType == APPREQ_REPLACE_WITH_LASTCONNECTED_OFF)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "handleWirelessDisconnectDoneOnReplace_l() failed!");
            return false;
        }
        break;
    case APPREQ_DEL:
        if (!handleTechnologyDisconnectDoneOnDelete(deviceId, technology)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "handleTechnologyDisconnectDoneOnDelete() failed!");
            return false;
        }
        break;
    case APPREQ_MAX:
        // A wired IAP2 link can remain after wireless CarPlay has ended on its own. Its disconnect
        // is posted to the policy as a controller action instead of being run here. It is left
        // alone when the wireless session is to be restored.
        if (!disconnect.restoreConnection && technology == TECH_CARPLAY_WIRELESS &&
            mKnownDeviceList->isTechnologyConnected(deviceId, TECH_IAP2_WIRED)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Disconnect IAP2.WD connected on CPWL");
            if (!postToPolicy(std::make_unique<EventActionFromController>(kControllerActionDisconnect, deviceId,
                                                                          TECH_CARPLAY_WIRED))) {
                TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "pushAndNotify() failed! Return!");
            }
        }
        // No request of an application: the phone or the core ended the session.
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Unknown App Request Type.");
        handled = false;
        break;
    default:
        // No request of an application: the phone or the core ended the session.
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Unknown App Request Type.");
        handled = false;
        break;
    }
    // Sent before the block for unrequested disconnects, because that block can return early once
    // a reconnect has started, and media must have heard of the lost session by then.
    if (!sendEventSessionStateNoticeToMedia(technology, kSessionDisconnected, deviceId)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "sendEventSessionStateNoticeToMedia() failed!");
        return false;
    }
    if (!handled) {
        // A device on the remote remove list is on its way out, so its states are only cleared and
        // no restore is tried.
        if (!mHdlrList.checkRemoteRemoveReqList(deviceId, false)) {
            updateOnCoreDisconnectWithoutReq_l(deviceId, technology, disconnect.preventNextReconnect);
            // The states are already set to disconnected at this point, so the reconnect starts
            // from a clean entry. For example, a pending APPREQ_CONN with restoreConnection set
            // arrives here with handled false; if the reconnect starts and the phone's WLAN
            // address is known, the phone goes on the link loss retry list.
            if (disconnect.restoreConnection) {
                bool reconnectStarted = false;
                if (!handleRestoreWirelessConnection_l(deviceId, technology, reconnectStarted, true)) {
                    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "handleRestoreWirelessConnection_l() failed!");
                } else {
                    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "reconnectStarted:", reconnectStarted);
                    std::string wlanMac;
                    if (reconnectStarted && mKnownDeviceList->getWLanMacAddress(deviceId, wlanMac)) {
                        mHdlrList.addLinklossRetryDeviceList(deviceId, wlanMac, technology);
                        // Skips the postponed capability change, the CarLife cleanup and the
                        // control step, as the session is being brought back. A failed restore, or
                        // one that did not start, falls through to them.
                        return true;
                    }
                }
            }
        } else {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Remote remove triggered Core Disconnect event");
            updateDisconnectingOff_l(deviceId, technology);
        }
    }
    runPostponedCapabilityOff_l(deviceId, technology);
    std::string wlanMac;
    // The short circuit keeps the removal to CarLife wireless phones whose WLAN address is not
    // known. It comes after the state updates and the notice, because they still need the device's
    // record.
    if (isTechnologyCLWL(technology) && !mKnownDeviceList->getWLanMacAddress(deviceId, wlanMac) &&
        !forgetWirelessCarLifeOfPhoneWithoutWifi_l(deviceId)) {
        return false;
    }
    if (!mUtil.getNeedToSkipProcCtrlMode()) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Check whether event is existed in process control mode.");
        processControlMode();
    }
    return true;
}

// A wireless CarLife phone without a Wi-Fi address cannot be found again over the air, so its
// record goes when the session ends. A phone known by another technology too (paired over
// Bluetooth, its CarLife record merged into the paired one) keeps its record, its stored
// services and their connections: only its CarLife wireless service goes.
bool QlmHandlerCoreEngine::forgetWirelessCarLifeOfPhoneWithoutWifi_l(const std::string& deviceId)
{
    std::string btMac;
    // A Bluetooth address that is not empty is enough to keep the record, and the loop below then
    // ends before its first pass.
    bool knownOtherwise = mKnownDeviceList->findMacBTWithDeviceId(deviceId, btMac) && !btMac.empty();
    // Walks all technologies below TECH_MAX and stops at the first supported one that is not
    // CarLife wireless. A phone without a Bluetooth address that supports TECH_CARPLAY_WIRED, for
    // example, keeps its record.
    for (int technology = 0; technology < static_cast<int>(TECH_MAX) && !knownOtherwise; ++technology) {
        const auto other = static_cast<TECHNOLOGY_e>(technology);
        knownOtherwise = !isTechnologyCLWL(other) && mKnownDeviceList->isTechnologySupported(deviceId, other);
    }
    if (knownOtherwise) {
        // Overwriting with 0 drops every state of the entry, where updateSessionState would change
        // just one. All three variants are cleared, so it does not matter which of them the phone
        // was stored under.
        for (const TECHNOLOGY_e carLife : {TECH_BCL_ANDROID_WIRELESS, TECH_BCL_IOS_WIRELESS, TECH_BCL_UNKNOWN_WIRELESS}) {
            mKnownDeviceList->overwriteSessionState(deviceId, carLife, 0);
        }
        if (!updateListAndNoticeToApp(DLIST_KNOWN, true)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
            return false;
        }
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "Known by another technology: only its CarLife wireless "
                 "service is removed. _deviceId:", deviceId);
        return true;
    }
    // The applications are told only if the removal worked, since the short circuit skips the
    // notice otherwise.
    if (!mKnownDeviceList->remove(deviceId) || !updateListAndNoticeToApp(DLIST_KNOWN, true)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "Failed remove() or DLIST_KNOW");
        return false;
    }
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "update remove() & DLIST_KNOW");
    return true;
}

// Readies a wired session's port for the next device. The switch normally waits for the PR_REPLACE
// reset recorded here. lastConnectedOff is only logged, as the caller applies it through finish().
bool QlmHandlerCoreEngine::handleWiredDisconnectDoneOnReplace_l(std::string deviceId, TECHNOLOGY_e technology,
                                                                const bool& lastConnectedOff)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _lastConnectedOff:", lastConnectedOff);
    // A device marked as temporarily not available gets no port reset, so there is nothing to wait
    // for and the switch starts at once.
    if (mKnownDeviceList->isTechInDevIDStatusOn(deviceId, technology, SESSION_STATE_TEMP_NOT_AVAILABLE)) {
        return handleSwitchDevice();
    }
    USB_INFO_s usbInfo;
    if (!sendPortReset_l(deviceId, usbInfo, true)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "sendPortReset_l() failed!");
        return false;
    }
    mHdlrList.addPortResetList(PR_REPLACE, usbInfo.serial, deviceId, technology, "");
    return true;
}

// Updates the old device's states and then switches directly, as no port reset stands in between.
// The list is stored before the switch, and a failed store stops the replacement.
bool QlmHandlerCoreEngine::handleWirelessDisconnectDoneOnReplace_l(std::string deviceId, TECHNOLOGY_e technology,
                                                                   bool lastConnectedOff)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _lastConnectedOff:", lastConnectedOff);
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_DISCONNECTING, false);
    if (lastConnectedOff) {
        mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_LAST_CONNECTED, false);
        updateLastConnectedOnPairTech(deviceId, technology, false);
    }
    if (!storeKnownList(__func__, true)) {
        return false;
    }
    // The phone's wired IAP2 link has to be taken down before the next device gets its turn. The
    // call is given APPREQ_REPLACE, and handleSwitchDevice is not called from here in that case.
    if (technology == TECH_CARPLAY_WIRELESS && mKnownDeviceList->isTechnologyConnected(deviceId, TECH_IAP2_WIRED)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "Disconnect IAP2 connected on CPWL");
        if (!handleIAP2OnCPWLDisconnect(deviceId, APPREQ_REPLACE)) {
            TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "handleIAP2OnCPWLDisconnect() failed!");
            return false;
        }
        return true;
    }
    return handleSwitchDevice();
}

// Rolls back a disconnect that did not happen. CONNECTED is set again only with stateRecovery,
// because a session that was not connected before the request must not appear connected after it.
bool QlmHandlerCoreEngine::updateOnCoreDisconnectFailed_l(std::string deviceId, TECHNOLOGY_e technology,
                                                          bool stateRecovery)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _stateRecovery:", stateRecovery);
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_DISCONNECTING, false);
    if (stateRecovery) {
        mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTED, true);
    }
    return storeKnownList(__func__, false);
}

// Decides whether a failed disconnect stops the factory reset. Only a wired session that was
// connected before does so: its state is restored and the application gets VOSKRES_FAIL. For a
// wireless session, stateRecovery is false even if connectedBefore is true, so only DISCONNECTING
// is cleared and the reset may continue.
bool QlmHandlerCoreEngine::handleDisconnectFailedOnFactoryReset_l(std::string deviceId, TECHNOLOGY_e technology,
                                                                  bool connectedBefore)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _connectedBefore:", connectedBefore);
    const bool stateRecovery = connectedBefore && isTechnologyWired(technology);
    updateOnCoreDisconnectFailed_l(deviceId, technology, stateRecovery);
    if (!stateRecovery) {
        return true;
    }
    QlmController* controller = QlmController::getInstance();
    // Must come before the caller's processControlMode(), which could otherwise still run the step
    // that clears the device lists although the reset has failed.
    if (!controller->removeControl(kControlModeClearDeviceList)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_WARN, kWarn, "removeControl(CLEAR_DEVICE_LIST) false!");
    }
    // Reconnecting is enabled again only if the controller confirms the factory reset check. A
    // false is logged, and the application is still told about the failure.
    if (!controller->checkPostControl(FUNC_FACTORY_RESET, true)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_WARN, kWarn, "checkPostControl(FACTORY_RESET) false!");
    } else {
        mUtil.setReconnectEnableSignal(true);
    }
    if (!sendEventCheckFuncOpModeDoneToApp(FUNC_FACTORY_RESET, VOSKRES_FAIL)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_ERROR, kErr, "sendEventCheckFuncOpModeDoneToApp() failed!");
        return false;
    }
    return true;
}

// Used when the device itself was removed. LAST_CONNECTED is left untouched, so a phone that was
// merely unplugged can still be found as the last connected one. CarPlay holds its IAP2 session
// state separately, so that is cleared as well.
bool QlmHandlerCoreEngine::updateDisconnectingOff_l(std::string deviceId, TECHNOLOGY_e technology)
{
    // A step of the core's disconnect answer, which the stub's line names.
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology));
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTED, false);
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_DISCONNECTING, false);
    if (technology == TECH_CARPLAY_WIRELESS || technology == TECH_CARPLAY_WIRED) {
        mKnownDeviceList->updateIAP2SessionState(deviceId, technology, SESSION_STATE_CONNECTED, false);
        mKnownDeviceList->updateIAP2SessionState(deviceId, technology, SESSION_STATE_DISCONNECTING, false);
    }
    return storeKnownList(__func__, false);
}

// Clears only DISCONNECTING. On a timeout, CONNECTED is cleared afterwards by the path for
// disconnects without a request.
bool QlmHandlerCoreEngine::updateOnCoreDisconnectOnTimeout_l(std::string deviceId, TECHNOLOGY_e technology)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", text(technology));
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_DISCONNECTING, false);
    return storeKnownList(__func__, false);
}

// Stores the list twice: first with the session shown as no longer connected, then with the
// passing states cleared. If the first store fails, the function returns before the second half,
// and CONNECTING, DISCONNECTING and LAST_CONNECTED stay as they are.
bool QlmHandlerCoreEngine::updateOnCoreDisconnectWithoutReq_l(std::string deviceId, TECHNOLOGY_e technology,
                                                              bool preventNextReconnect)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _preventNextReconnect:", preventNextReconnect);
    // Must be asked before CONNECTED is cleared on the next step. A session that was still
    // connecting, for example, is stored as disconnecting the first time and with neither state
    // the second time.
    if (!mKnownDeviceList->isTechnologyConnected(deviceId, technology)) {
        mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_DISCONNECTING, true);
    }
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTED, false);
    // Runs after CONNECTED was cleared, so that the device is sorted in behind those that are
    // still connected.
    mHdlrOrder->checkAndSetPositionBehindConnected(deviceId, false);
    if (!storeKnownList(__func__, true)) {
        return false;
    }
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_CONNECTING, false);
    mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_DISCONNECTING, false);
    // After kDisconnectedByPhone on wireless CarPlay, for example, the flag is true and the mark
    // goes for this technology and its paired one. After a plain success it is false, and the
    // phone stays the last connected one.
    if (preventNextReconnect) {
        mKnownDeviceList->updateSessionState(deviceId, technology, SESSION_STATE_LAST_CONNECTED, false);
        updateLastConnectedOnPairTech(deviceId, technology, false);
    }
    return storeKnownList(__func__, true);
}

// Does more than check: when it returns true it has already changed the wireless session's states
// and told the applications, so it must be called once per answer. It applies only if wireless
// CarPlay ended while TECH_IAP2_WIRED is still connecting; in any other case nothing is changed.
bool QlmHandlerCoreEngine::checkAbnormalDisconnectOnCpwlAfterReqForCpwd(std::string deviceId,
                                                                        TECHNOLOGY_e technology)
{
    TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology));
    if (technology != TECH_CARPLAY_WIRELESS || !mKnownDeviceList->isTechnologyConnecting(deviceId, TECH_IAP2_WIRED)) {
        TARQ_LOG(TARQ_HDLR_COREENGINE, DLT_LOG_DEBUG, "This is not an issue situation.");
        return false;
    }
    mKnownDeviceList->updateSessionState(deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_CONNECTED, false);
    // DISCONNECTING is set and not cleared here. The caller returns right after queuing the wired
    // connect, so the cleanup of the normal path does not run for this answer.
    mKnownDeviceList->updateSessionState(deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_DISCONNECTING, true);
    updateListAndNoticeToApp(DLIST_KNOWN, false);
    return true;
}
