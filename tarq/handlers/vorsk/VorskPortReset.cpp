// The end of a USB port reset: the phone was seen again, or it went away, while its reset was
// pending. What follows depends on why the port was reset.
#include <memory>

#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"
#include "tarq/handlers/vorsk/QlmHandlerVorsk.h"
#include "tarq/handlers/vorsk/VorskLog.h"
#include "tarq/runtime/event/EventController.h"
#include "tarq/runtime/event/TarqThread.h"

using namespace vorsk_log;
using vosk::kErr;

// Called by removePhone_l before it touches any record, so a reset that ends by the phone going
// away is settled first, on the session states as they stood. The serial alone decides whether a
// reset was pending; checkPortResetList also hands back the device, the technology the reset was
// asked for and its info text. That technology may differ from the one USB reports, so both travel
// on to onPortResetDone, and DETECT_REMOVE tells it the phone is not back.
void QlmHandlerVorsk::checkRemoveOnPortReset_l(TECHNOLOGY_e _technology, USB_INFO_s const& _usbInfo)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_technology:", text(_technology), ", _usbInfo.serial:", _usbInfo.serial);
    std::string deviceId;
    TECHNOLOGY_e technologyFromReq = TECH_MAX;
    std::string resetInfo;
    const PORT_RESET_TYPE type = mHdlrList.checkPortResetList(_usbInfo.serial, deviceId, technologyFromReq, resetInfo);
    if (type == PR_MAX) {
        // No reset of this phone is pending, so no wait of it runs; the waits of other phones
        // stay armed.
        return;
    }
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_INFO, "Remove during Port Reset");
    if (!onPortResetDone(type, deviceId, _technology, technologyFromReq, _usbInfo, resetInfo, DETECT_REMOVE)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "onPortResetDone() failed!");
    }
}

// Ends one pending reset in three stages: common clean-up of the wait and the known record, a
// switch on why the port was reset, and a common tail for USB requests still open. The cases leave
// the switch with break, never with return, because the tail has to run for each reason.
bool QlmHandlerVorsk::onPortResetDone(PORT_RESET_TYPE _resetReq, std::string _deviceId,
                                      TECHNOLOGY_e _technologyFromUsb, TECHNOLOGY_e _technologyFromReq,
                                      USB_INFO_s const& _usbInfo, std::string _info, DEV_DETECT_e _detectType)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_resetReq:", text(_resetReq), ", _deviceId:", _deviceId,
             ", _technologyFromUsb:", text(_technologyFromUsb), ", _technologyFromReq:", text(_technologyFromReq),
             ", _usbInfo.serial:", _usbInfo.serial, ", _info:", _info, ", _detectType:", number(_detectType));
    // Only the wait of this phone's reset ends here.
    stopUSBTimer(_deviceId, USBREQ_PORT_RESET);
    std::string foundId;
    // A phone without a known record is no error: the && skips updateUsbInfo, and only a failed
    // update of a found record is logged. Neither outcome stops the reset handling.
    if (mKnownDeviceList->findDeviceWithUsbSerial(_usbInfo, foundId, true) &&
        !mKnownDeviceList->updateUsbInfo(foundId, _usbInfo)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "mKnownDeviceList->updateForPortReset failed!");
    }
    // A phone the user removed while its reset was under way has no record left to update.
    if (_technologyFromReq == TECH_CARPLAY_WIRED && mKnownDeviceList->findDevice(_deviceId)) {
        mKnownDeviceList->updateSessionState(_deviceId, TECH_IAP2_WIRED, SESSION_STATE_CONNECTED, false);
    }
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "Port reset type:", getPortResetTypeName(_resetReq));

    const bool attached = _detectType == DETECT_ADD;
    // Media hears only of a phone that came back. When the phone went away, removePhone_l decides
    // later whether media gets the removal notice. The technology here is the one USB reports,
    // whereas requestDone below answers for the one in the request.
    const auto noticeAttachedToMedia = [&] {
        if (attached) {
            sendNoticeToMedia(_technologyFromUsb, MEDIUM_STATE_INSERTED, _usbInfo);
        }
    };
    const auto requestDone = [&](VOSK_RESULT_e result) {
        sendEventRequestDone(result, _deviceId, _technologyFromReq);
    };

    // Stays true unless a step below reports failure. With DETECT_REMOVE the cases that would add
    // the phone again have nothing to do, so they count as success.
    bool answer = true;
    switch (_resetReq) {
    case PR_CONN_FAIL:
        if (_technologyFromReq == TECH_ANDROIDAUTO_WIRED &&
            mKnownDeviceList->isTechnologyDisconnecting(_deviceId, TECH_ANDROIDAUTO_WIRED)) {
            TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "if (AAWD && Disconnecting) then Disconnecting=off");
            // The reset ends the Android Auto disconnect that was still marked as running. The bit
            // is cleared before addPhone_l below sees the device, and the app is told of the
            // change.
            mKnownDeviceList->updateSessionState(_deviceId, TECH_ANDROIDAUTO_WIRED, SESSION_STATE_DISCONNECTING,
                                                 false);
            if (!updateListAndNoticeToApp(DLIST_KNOWN, false)) {
                TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
            }
        }
        answer = attached ? addPhone_l(_technologyFromReq, _usbInfo, true) : true;
        // During a user switch the case ends here: the switch status and list are cleared and the
        // connect request gets no answer from this case.
        if (mUtil.getUserSwitchStatus()) {
            mHdlrList.clearAAUserSwitchStatusAndList();
            break;
        }
        finalizeOnAbnormalDisconnectOnCpwlAfterReqForCpwd(_deviceId);
        // Decides how the failed connect is answered. Without a wireless CarPlay session it fails
        // at once. With one, the telephony slot check and then a pending replace may take over,
        // and no failure is sent here; if neither does, the request fails after all. The order
        // matters, since handleSwitchDevice runs only when the slot check returned false.
        if (!mKnownDeviceList->isTechnologyConnected(_deviceId, TECH_CARPLAY_WIRELESS)) {
            requestDone(VOSKRES_FAIL);
        } else if (checkNeedToMeetMaxTelephonySlot(_deviceId, ReplaceAnswer::RequestDone)) {
            TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "checkNeedToMeetMaxTelephonySlot() is true.");
        } else if (mHdlrSwitch->isInReplace() && handleSwitchDevice()) {
            TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "handleSwitchDevice() is true.");
        } else {
            requestDone(VOSKRES_FAIL);
        }
        break;
    case PR_DISCONN_LASTCONNECTED_OFF:
        // The user's disconnect was finished and answered when the session ended.
        noticeAttachedToMedia();
        break;
    case PR_DISCONN_LASTCONNECTED_ON:
    case PR_DISCONN_RECOVERY:
    case PR_DISCONN_FROM_CTRL:
        // The result is not needed here, as the disconnect is completed either way;
        // removeInKnown_l, in contrast, stops when the same call returns true.
        finalizeOnAbnormalDisconnectOnCpwlAfterReqForCpwd(_deviceId);
        answer = handleTechDisconnectDoneByAppReq(_deviceId, _technologyFromReq);
        if (!answer) {
            TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "handleTechDisconnectDoneByAppReq failed!");
        }
        noticeAttachedToMedia();
        // Only a disconnect ordered by the control mode resumes it, and only after the disconnect
        // has been handled and media informed.
        if (_resetReq == PR_DISCONN_FROM_CTRL) {
            processControlMode();
        }
        break;
    // Nothing is answered for this reason; a phone that is back is just added again.
    case PR_ERR_DISCONN: answer = attached ? addPhone_l(_technologyFromReq, _usbInfo, true) : true; break;
    case PR_REPLACE:
        noticeAttachedToMedia();
        answer = handleReplaceOnPortResetDone_l(_deviceId);
        if (!answer) {
            TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "handleReplaceOnPortResetDone_l false.");
        }
        break;
    case PR_DEL:
        answer = handleTechnologyDisconnectDoneOnDelete(_deviceId, _technologyFromReq);
        if (!answer) {
            TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "handleTechnologyDisconnectDoneOnDelete failed!");
        }
        noticeAttachedToMedia();
        break;
    case PR_FACTORY_RESET:
    case PR_SET_DIAG:
        // Both are steps of a control mode: the step is done and the controller goes on.
        requestDone(VOSKRES_SUCCESS);
        processControlMode();
        break;
    case PR_EMERGENCY_CALL:
        // The phone's projection is down: the emergency call goes on with Bluetooth.
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "case PORTRESET_TYPE_EMERGENCY_CALL:");
        answer = handleBTInEmeregencyCall();
        if (!answer) {
            TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "handleBTInEmeregencyCall failed!");
        }
        break;
    // Needs no step of its own: the wait was stopped and the USB info refreshed above the switch,
    // and the tail below still runs.
    case PR_WAIT_USER: break;
    case PR_RESTORE_CONNECTION: answer = attached ? addPhone_l(_technologyFromReq, _usbInfo, false) : true; break;
    case PR_RESTORE_CONNECTION_BY_CONNECT_FAIL:
        // The failed request is closed first, then a fresh connect for the same device and
        // technology is queued for the policy manager thread. Swapping the two would leave the old
        // request open while the new one is already queued.
        requestDone(VOSKRES_FAIL);
        mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER,
                                 std::make_unique<EventActionFromController>(VOSK_ACT_CONNECT, _deviceId,
                                                                             _technologyFromReq),
                                 false);
        break;
    default:
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "Unexpected resetReq!");
        answer = false;
        break;
    }
    // Runs for unknown reset types too. On a removal, removePhone_l calls it again afterwards with
    // true as the last argument.
    handleUnfinishedUsbRequest_l(_usbInfo, _deviceId, false);
    return answer;
}

// The id serves the log only; handleSwitchDevice takes no argument, so the device to switch to
// does not come from this caller.
bool QlmHandlerVorsk::handleReplaceOnPortResetDone_l(std::string _deviceId)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_deviceId:", _deviceId);
    return handleSwitchDevice();
}
