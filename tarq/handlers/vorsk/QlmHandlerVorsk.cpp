// The USB handler: the USB device service's attach and detach notices.
#include "tarq/handlers/vorsk/QlmHandlerVorsk.h"

#include <memory>

#include "common/ClientRequests.h"
#include "common/DeviceEnums.h"
#include "common/VoskRequest.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/HandlerBaseTypes.h"
#include "tarq/handlers/switch/QlmHandlerSwitch.h"
#include "tarq/handlers/vorsk/VorskLog.h"
#include "tarq/runtime/event/EventCore.h"
#include "tarq/runtime/event/TarqThread.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/util/device/QlmConfigUsbPort.h"

DltContext QlmHandlerVorsk::TARQ_HDLR_VORSK = {};

namespace {

// The Android Auto core's condition for a wireless session after a failed user switch.
constexpr int kConnCondAAWirelessAfterUserSwitchFail = 10;

// Whether the request that caused a port reset of this kind stays open until the reset ends, so
// that a refusal of the reset must answer it. The user's plain disconnect was answered as its
// session ended (the reset only puts the phone back into a defined state); a session that ended
// by itself, a phone left waiting for the user and a connection restored after such an end have
// no request; a reset without a record was already ended by the phone's removal or its time-out,
// which answered what it held.
bool resetHoldsItsRequest(PORT_RESET_TYPE type)
{
    switch (type) {
    case PR_CONN_FAIL:
    case PR_DISCONN_LASTCONNECTED_ON:
    case PR_DISCONN_RECOVERY:
    case PR_DISCONN_FROM_CTRL:
    case PR_REPLACE:
    case PR_DEL:
    case PR_FACTORY_RESET:
    case PR_SET_DIAG:
    case PR_EMERGENCY_CALL:
    case PR_RESTORE_CONNECTION_BY_CONNECT_FAIL: return true;
    default: return false;
    }
}

} // namespace

using namespace vorsk_log;
using vosk::kErr;
using vosk::kWarn;

QlmHandlerVorsk::QlmHandlerVorsk()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(TARQ_HDLR_VORSK, "HD_U", "QlmHandlerVorsk");
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "constructor");
}

QlmHandlerVorsk::~QlmHandlerVorsk()
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(TARQ_HDLR_VORSK);
}

bool QlmHandlerVorsk::technologyOfModeChange(USB_SERVICE_REQUEST_e _request, TECHNOLOGY_e& _technology)
{
    switch (_request) {
    case USBREQ_ANDROIDAUTO_WIRED: _technology = TECH_ANDROIDAUTO_WIRED; return true;
    case USBREQ_MIRRORLINK_WIRED: _technology = TECH_MIRRORLINK_WIRED; return true;
    case USBREQ_CARPLAY_WIRED: _technology = TECH_CARPLAY_WIRED; return true;
    case USBREQ_BCL_ANDROID_WIRED: _technology = TECH_BCL_ANDROID_WIRED; return true;
    case USBREQ_BCL_IOS_WIRED: _technology = TECH_BCL_IOS_WIRED; return true;
    case USBREQ_HICAR_WIRED: _technology = TECH_HICAR_WIRED; return true;
    default: return false;
    }
}

void QlmHandlerVorsk::retrieveUsbId_l(USB_INFO_s& _usbInfo)
{
    _usbInfo.usbID = std::to_string(_usbInfo.vid) + std::to_string(_usbInfo.pid) + _usbInfo.serial;
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_usbInfo.usbId:", _usbInfo.usbID);
}

void QlmHandlerVorsk::onInformResult(USB_SERVICE_REQUEST_e _request, std::string _deviceId, VOSK_RESULT_e& _result,
                                     USB_INFO_s& _usbInfo)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_request:", number(_request), ", _deviceId:", _deviceId,
             ", _result:", number(_result));
    mHdlrList.checkUSBTimeoutList(_deviceId, _request);
    TECHNOLOGY_e technology = TECH_MAX;
    const bool modeChange = technologyOfModeChange(_request, technology);
    // The service reports some mode changes twice (CarLife iOS when the phone is switched and
    // again when the gadget suspends or ends; HiCar after a failed enumeration). The request was
    // answered by the first report, so a repeat must neither answer nor start anything again.
    if (modeChange && !mHdlrList.addAnsweredUsbReqList(_deviceId, _request)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_WARN, kWarn, "Repeated result of an answered request! Drop it.");
        return;
    }
    // A phone unplugged just as its session ended: the removal came before the reset was taken,
    // ended the reset's wait, opened the port again and answered what waited for it; the user's
    // removal of the phone may have followed before the refusal is handled. The service could
    // only refuse a reset of an empty port, and that refusal must neither answer a later request
    // nor drop one held for whatever came next.
    if (_request == USBREQ_PORT_RESET && _result != VOSKRES_SUCCESS && !mHdlrList.isPortResetPending(_usbInfo.serial) &&
        !mUtil.getPreConditionOnUSBPort(QlmConfig::getPortLocation(static_cast<int>(_usbInfo.pnum)))) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_INFO, "Port reset refused after the phone's removal ended it. Drop it.");
        return;
    }
    if (!mKnownDeviceList->findDevice(_deviceId)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "Device was not found in both Known and Discovered!");
        // The request that waited for this answer must not hang until its client gives up.
        sendEventRequestDone(VOSKRES_FAIL, _deviceId, technology);
        return;
    }
    retrieveUsbId_l(_usbInfo);
    mKnownDeviceList->updateUsbInfo(_deviceId, _usbInfo);

    if (_request != USBREQ_PORT_RESET && mUtil.getUserSwitchStatus()) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "AndroidAuto User Switch Triggered Mode Change");
        if (!handleAAUserSwitchModeChange_l(_deviceId, _usbInfo, _result)) {
            TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "handleAAUserSwitchModeChange_l failed!");
            sendEventRequestDone(VOSKRES_FAIL, _deviceId, TECH_ANDROIDAUTO_WIRED);
        }
        return;
    }
    if (_result == VOSKRES_SUCCESS) {
        handleSuccessInVorskReq_l(_request, _deviceId, _usbInfo);
        return;
    }
    if (_request == USBREQ_PORT_RESET) {
        // The usual refusal is a port the phone has left as its session ended (unplugged by its
        // user), whose removal follows; the USB service writes its own warning or error for a
        // refusal of any other cause (a port in another state, a reset that failed).
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_INFO, "(_result == VOSK_RESULT_e::VOSKRES_SUCCESS) is false!");
    } else {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_WARN, kWarn, "(_result == VOSK_RESULT_e::VOSKRES_SUCCESS) is false!");
    }
    if (!handleFailedInVorskReq_l(_request, _deviceId, _usbInfo)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "handleFailedInVorskReq_l false!");
    }
}

void QlmHandlerVorsk::handleSuccessInVorskReq_l(USB_SERVICE_REQUEST_e _request, std::string _deviceId,
                                                USB_INFO_s const& _usbInfo)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_request:", number(_request), ", _deviceId:", _deviceId);
    TECHNOLOGY_e technology = TECH_MAX;
    if (technologyOfModeChange(_request, technology)) {
        sendNoticeToMedia(technology, MEDIUM_STATE_REMOVED, _usbInfo);
        if (!sendEventActionToCore(technology, VOSK_REQ_SESSION_CONNECT, _deviceId, _usbInfo, CONNCOND_NONE,
                                   VOSK_DISCONN_REASON_NOT_SUPPORTED)) {
            TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "sendEventActionToCore() failed!");
            sendEventRequestDone(VOSKRES_FAIL, _deviceId, technology);
        }
        return;
    }
    if (_request == USBREQ_PORT_RESET) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "PORT RESET. waiting for ADD event");
        startPortResetWait(_deviceId);
    }
}

bool QlmHandlerVorsk::handleFailedInVorskReq_l(USB_SERVICE_REQUEST_e _request, std::string _deviceId,
                                               USB_INFO_s const& _usbInfo)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_INFO, "_request:", number(_request), ", _deviceId:", _deviceId);
    if (_request == USBREQ_PORT_RESET) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_INFO, "Port Reset Failed!");
        std::string resetDeviceId;
        TECHNOLOGY_e resetTechnology = TECH_MAX;
        std::string resetInfo;
        const PORT_RESET_TYPE type =
            mHdlrList.checkPortResetList(_usbInfo.serial, resetDeviceId, resetTechnology, resetInfo);
        // The port is open again; a mode change held back for it is dropped with the reset.
        mUtil.setPreConditionOnUSBPort(QlmConfig::getPortLocation(static_cast<int>(_usbInfo.pnum)), false);
        USB_SERVICE_REQUEST_e held = USBREQ_MAX;
        std::string heldDeviceId;
        const bool heldDropped = mHdlrList.checkUsbPortReqList(_usbInfo.pnum, held, heldDeviceId);
        // A removal's reset only follows the end of the phone's session, which is over: the
        // removal goes on without the phone's return (it was unplugged, or its port is dead).
        if (type == PR_DEL) {
            return handleTechnologyDisconnectDoneOnDelete(_deviceId, resetTechnology);
        }
        TECHNOLOGY_e heldTechnology = TECH_MAX;
        if (heldDropped && technologyOfModeChange(held, heldTechnology)) {
            // The connect whose mode change waited for the port ends with the reset.
            sendEventRequestDone(VOSKRES_FAIL, heldDeviceId.empty() ? _deviceId : heldDeviceId, heldTechnology);
        }
        if (resetHoldsItsRequest(type)) {
            sendEventRequestDone(VOSKRES_FAIL, _deviceId, resetTechnology);
        } else {
            // The request that waits now is another one (most often the user's removal of the
            // phone, sent as the disconnect was answered): it is answered by its own work.
            TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_INFO, "No request waits for this reset ", getPortResetTypeName(type),
                     ": the refusal answers none.");
        }
        return true;
    }
    TECHNOLOGY_e technology = TECH_MAX;
    if (!technologyOfModeChange(_request, technology)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_INFO, "Invalid request!");
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "out of bound!");
        // Nothing to undo for a request of no technology, but its requester still gets an answer.
        sendEventRequestDone(VOSKRES_FAIL, _deviceId, technology);
        return false;
    }
    mKnownDeviceList->updateSessionState(_deviceId, technology, 0x04, false);
    mKnownDeviceList->increaseSupportUpdateCnt(_deviceId, technology);
    if (!updateListAndNoticeToApp(DLIST_KNOWN, true)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        sendEventRequestDone(VOSKRES_FAIL, _deviceId, technology);
        return false;
    }
    if (!increaseUpdateCntOnFirstCnt(_deviceId, technology)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_INFO, "increaseUpdateCntOnFirstCnt() is false!");
    }
    // The phone did not come back from its replace's reset in the new mode: the connect ends as
    // every replace whose phone stays away does, with the time-out, and not as a refused mode.
    if (isModeChangeOfPhoneBackFromReplace_l(_deviceId, technology) && mFuncToSetResultOnRequest &&
        mFuncToSetResultOnRequest(_deviceId, VOSK_REQ_SESSION_CONNECT, technology, VOSKRES_TIMEOUT)) {
        TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_INFO, "The replaced phone did not come back in its new mode after its ",
                 "port reset; the replace fails. _deviceId:", _deviceId, ", _technology:", text(technology));
    }
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "send done to client with failure!");
    sendEventRequestDone(VOSKRES_FAIL, _deviceId, technology);
    return true;
}

// A replace on one phone ends the phone's wired session, which resets its port, and then asks
// the USB service for the phone in the new mode. A refusal there (its answer gives no reason;
// the usual one is a phone that is not on the port) leaves the replace without its phone.
bool QlmHandlerVorsk::isModeChangeOfPhoneBackFromReplace_l(const std::string& _deviceId,
                                                           TECHNOLOGY_e _technology)
{
    DEVID_TECH incoming;
    DEVID_TECH replaced;
    if (!mHdlrSwitch->getReplaceInfo(incoming, replaced)) {
        return false;
    }
    return incoming.mDeviceId == _deviceId && incoming.mTechnology == _technology &&
           replaced.mDeviceId == _deviceId && mUtilDevice.isTechnologyWired(replaced.mTechnology);
}

bool QlmHandlerVorsk::handleAAUserSwitchModeChange_l(std::string _deviceId, USB_INFO_s const& _usbInfo,
                                                     VOSK_RESULT_e _result)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_INFO, "_deviceId:", _deviceId);
    if (_result == VOSKRES_SUCCESS) {
        const bool sent = sendEventActionToCore(TECH_ANDROIDAUTO_WIRED, VOSK_REQ_SESSION_CONNECT, _deviceId, _usbInfo,
                                                CONNCOND_AAWL_NORMAL, VOSK_DISCONN_REASON_NOT_SUPPORTED);
        if (!sent) {
            TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_ERROR, kErr, "sendEventActionToCore() failed!");
        }
        return sent;
    }
    mHdlrList.clearAAUserSwitchStatusAndList();
    return mUtilEvent.pushAndNotify(
        THREAD_COMMUNICATOR,
        std::make_unique<EventActionToCore>(TECH_ANDROIDAUTO_WIRELESS, VOSK_REQ_SESSION_CONNECT, _deviceId, _usbInfo,
                                            "", kConnCondAAWirelessAfterUserSwitchFail,
                                            VOSK_DISCONN_REASON_NOT_SUPPORTED),
        false);
}

void QlmHandlerVorsk::handleUnfinishedUsbRequest_l(USB_INFO_s const& _usbInfo, std::string _deviceId, bool _drop)
{
    TARQ_LOG(TARQ_HDLR_VORSK, DLT_LOG_DEBUG, "_usbInfo.pnum:", _usbInfo.pnum, ", _deviceId:", _deviceId);
    mUtil.setPreConditionOnUSBPort(QlmConfig::getPortLocation(static_cast<int>(_usbInfo.pnum)), false);
    USB_SERVICE_REQUEST_e request = USBREQ_MAX;
    if (!mHdlrList.checkUsbPortReqList(_usbInfo.pnum, request) || _drop) {
        return;
    }
    sendEventActionToVorsk(request, _deviceId, _usbInfo, true, kPortStateDefault);
}
