// The entries of the projection cores: reports (action complete, addresses, names,
// capabilities, serial numbers) and the cores' own requests.
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/procedure/ProcedureLog.h"
#include "tarq/procedure/ProcedurePartners.h"
#include "tarq/procedure/QlmProcedure.h"

namespace {

using procedure_log::tag;
using vosk::kErr;
using vosk::kWarn;

// The client value of the Android Auto wait for the user's consent: no client type.
constexpr CLIENT_TYPE_e kNoClient = static_cast<CLIENT_TYPE_e>(901);

bool isAndroidAuto(TECHNOLOGY_e _technology)
{
    return _technology == TECH_ANDROIDAUTO_WIRELESS || _technology == TECH_ANDROIDAUTO_WIRED;
}

} // namespace

// Routes a core's report by _coreInfo. _info1 changes its meaning with the case: a Bluetooth or
// Wi-Fi address, a friendly name or a USB serial number, while a completed action and a capability
// use _info2 as well. A handler that returns false is logged, and the report is not tried again.
void QlmProcedure::handleCoreInfo(CORE_INFO_e _coreInfo, VOSK_REQUEST_e _request, VOSK_RESULT_e _result,
                                  std::string _deviceId, TECHNOLOGY_e _technology, std::string _info1,
                                  std::string _info2, bool _booInfo)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_coreInfo:", _coreInfo, getCoreInfoName(_coreInfo), ", _request:", _request,
             getVoskRequestName(_request), ", _result:", _result, ", _deviceId:", _deviceId,
             ", _technology:", _technology, getTechnologyName(_technology), ", _info1:", _info1, ", _info2:", _info2,
             ", _booInfo:", _booInfo);
    switch (_coreInfo) {
    case COREINFO_ACTION_COMPLETE:
    case COREINFO_WAIT_FOR_USER:
        // A completed action and a wait for the user take the same path; _coreInfo goes along
        // because checkAndHandleFrxSetting_l() treats them differently.
        handleCoreActionComplete_l(_coreInfo, _request, _result, _deviceId, _technology, _info1, _info2, _booInfo);
        break;
    case COREINFO_BT_MAC:
        if (!BY_CORE_HANDLER(onBTMacReceive, _info1, _deviceId)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "onBTMacReceive() false!");
        }
        break;
    case COREINFO_WIFI_MAC:
        if (!BY_CORE_HANDLER(onWIFIMacReceive, _info1, _deviceId)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "onWIFIMacReceive() false!");
        }
        break;
    case COREINFO_FRIENDLY_NAME:
        if (!BY_CORE_HANDLER(onFriendlyNameReceive, _info1, _deviceId, _technology)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "onFriendlyNameReceive() false!");
        }
        break;
    case COREINFO_CAPABILITY:
        if (!BY_CORE_HANDLER(onRcvCapability, _deviceId, _technology, _info1, _info2, _result, _booInfo)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "onRcvCapability() failed!");
        }
        break;
    case COREINFO_USB_SERIAL:
        if (!BY_CORE_HANDLER(onUsbSerialReceive, _info1, _deviceId)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "onUsbSerialReceive() false!");
        }
        break;
    default:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "Unexpected _coreInfo !!!");
        break;
    }
}

// Only the reporting device's pending handler request is taken: other devices' work in
// progress keeps its entries.
void QlmProcedure::handleCoreActionComplete_l(CORE_INFO_e _coreInfo, VOSK_REQUEST_e _request, VOSK_RESULT_e _result,
                                              const std::string& _deviceId, TECHNOLOGY_e _technology,
                                              const std::string& _info1, const std::string& _info2, bool _booInfo)
{
    // Read once at the start, because the connect and disconnect handlers below all need the type
    // of the request that led to this report.
    const APPREQ_TYPE appReqType = mHdlrList->checkAppReqList(_deviceId);
    // Must stay ahead of the Android Auto check, which may rewrite _request and _result: the timer
    // is judged by what the core really reported.
    handleTimerOnCoreActionComplete_l(_request, _result, _deviceId, _technology);
    if (isAndroidAuto(_technology)) {
        // While the phone still waits for its user, the report may be the end of a disconnect in
        // disguise, and checkAndHandleFrxConnectFail_l() can change _request and _result through
        // references. Both are by-value parameters, so the change stays in this method and steers
        // the switch below. When no wait is on, the other branch checks whether one begins now.
        if (BY_CORE_HANDLER(checkWaitForUserStateForAA, _deviceId, _technology, true)) {
            checkAndHandleFrxConnectFail_l(_request, _result, _deviceId, _technology);
        } else {
            checkAndHandleFrxSetting_l(_coreInfo, _request, _result, _deviceId, _technology);
        }
    }
    switch (_request) {
    case VOSK_REQ_SESSION_CONNECT:
        // The result is stored before onConnectDone() runs, so that it is in the pending request
        // if the handler finishes that request. _info2 is the error hint kept with it. False is
        // logged at debug level, since a session may also connect without a pending request.
        if (!setResultToRequest_l(_deviceId, _request, _technology, _result, _info2)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "setResultToRequest_l() failed!");
        }
        if (!BY_CORE_HANDLER(onConnectDone, appReqType, _result, _deviceId, _technology, _info1, _booInfo, _info2)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "onConnectDone() failed!");
        }
        break;
    case VOSK_REQ_IAP2_CONNECT:
        // An iAP2 result is not stored in a pending request: client and reconnector requests are
        // answered by the session, and the iAP2 link is just a step towards it.
        if (!BY_CORE_HANDLER(onIAP2ConnectDone, appReqType, _result, _deviceId, _technology, _booInfo)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "onIAP2ConnectDone() failed!");
        }
        break;
    case VOSK_REQ_SESSION_DISCONNECT:
    case VOSK_REQ_DEVICE_REMOVE:
        // A disconnect can answer a client's stop. A removal takes the same path, but
        // setResultToRequestFromApp_l() turns it down, so for a client request just
        // onDisconnectDone() has an effect.
        if (!setResultToRequest_l(_deviceId, _request, _technology, _result)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "setResultToRequest_l() failed!");
        }
        if (!BY_CORE_HANDLER(onDisconnectDone, appReqType, _result, _deviceId, _technology)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "onDisconnectDone() false");
        }
        break;
    case VOSK_REQ_IAP2_DISCONNECT:
        if (!BY_CORE_HANDLER(onIAP2DisconnectDone, _result, _deviceId, _technology, appReqType)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "onIAP2DisconnectDone() false");
        }
        break;
    default:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "Unexpected _request !!!");
        break;
    }
}

// Stops the session timer that guarded the reported work. isNeedToClearTimer() decides first
// whether the report ends the wait at all; if not, the timer keeps running.
void QlmProcedure::handleTimerOnCoreActionComplete_l(const VOSK_REQUEST_e& _request, const VOSK_RESULT_e& _result,
                                                     std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, ", _request:", _request, ", _result:", _result, ", _deviceId:", _deviceId,
             ", _technology:", _technology, getTechnologyName(_technology));
    if (!BY_CORE_HANDLER(isNeedToClearTimer, _request, _result, _deviceId, _technology)) {
        return;
    }
    if (mHdlr->stopSessionTimer(_deviceId, _technology)) {
        return;
    }
    // Tried just when no timer was stopped under the reported technology. For a connect that
    // isAppleKnownIssue() recognises, the timer may run under TECH_CARPLAY_WIRED instead, and
    // without this second attempt it would go on after the session is up.
    if (_request == VOSK_REQ_SESSION_CONNECT && BY_CORE_HANDLER(isAppleKnownIssue, _deviceId, _technology) &&
        mHdlr->stopSessionTimer(_deviceId, TECH_CARPLAY_WIRED)) {
        return;
    }
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Not meet condition to erase timer");
}

// Translates a misleading report. When a disconnect is made while the phone waits for its user,
// the core answers with a failed connect instead of a finished disconnect. _request and _result
// are references so that the caller goes on with the corrected pair.
void QlmProcedure::checkAndHandleFrxConnectFail_l(VOSK_REQUEST_e& _request, VOSK_RESULT_e& _result,
                                                  std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, ", _request:", _request, ", _result:", _result, ", _deviceId:", _deviceId,
             ", _technology:", _technology, getTechnologyName(_technology));
    // All three must hold. Example: a device in the disconnecting state reports
    // VOSK_REQ_SESSION_CONNECT with VOSKRES_FAIL; it leaves as VOSK_REQ_SESSION_DISCONNECT with
    // VOSKRES_SUCCESS, and the caller then runs onDisconnectDone() and not onConnectDone(). If the
    // device is not disconnecting, the failure is a real one and stays.
    if (QlmKnownDeviceList::getInstance()->isTechnologyDisconnecting(_deviceId, _technology) &&
        _request == VOSK_REQ_SESSION_CONNECT && _result == VOSKRES_FAIL) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_WARN, kWarn,
                 "Received connectDone(fail) for disconnect during waitForUser()! Change _request and "
                 "_result !!!");
        _request = VOSK_REQ_SESSION_DISCONNECT;
        _result = VOSKRES_SUCCESS;
        return;
    }
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Not the case.");
}

// Notes that an Android Auto phone waits for its user. An explicit COREINFO_WAIT_FOR_USER is
// enough by itself; for a completed connect the wait is inferred from what is known about the
// phone.
void QlmProcedure::checkAndHandleFrxSetting_l(CORE_INFO_e _coreInfo, VOSK_REQUEST_e _request, VOSK_RESULT_e _result,
                                              std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_coreInfo:", _coreInfo, getCoreInfoName(_coreInfo), ", _request:", _request,
             getVoskRequestName(_request), ", _result:", _result, ", _deviceId:", _deviceId,
             ", _technology:", _technology, getTechnologyName(_technology));
    if (_request != VOSK_REQ_SESSION_CONNECT) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Not the case : _request");
        return;
    }
    if (_coreInfo == COREINFO_ACTION_COMPLETE) {
        QlmKnownDeviceList* known = QlmKnownDeviceList::getInstance();
        std::string address;
        // Looks for a trace of the other transport: the Bluetooth address for a wired session, the
        // USB serial number for a wireless one. If it is on record, no wait is noted. Example: a
        // wired connect of a phone without a known Bluetooth address goes on to addCoreReqList().
        // The address itself is not used, just whether it was found.
        if ((mUtilDevice.isTechnologyWired(_technology) && known->findMacBTWithDeviceId(_deviceId, address)) ||
            (mUtilDevice.isTechnologyWireless(_technology) && known->findUsbSerialWithDeviceId(_deviceId, address))) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "FRX:No. Not the case.");
            return;
        }
    } else if (_coreInfo != COREINFO_WAIT_FOR_USER) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Not the case : _coreInfo");
        return;
    }
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "FRX:Yes !!!");
    // Kept per device. No client asked for this wait, hence kNoClient where a client type is
    // expected.
    mHdlrList->addCoreReqList(COREREQTYPE_WAIT_FOR_USER, _deviceId, "", kNoClient);
}

// Passes the question on to the core handler, which does the work; no result is looked at here.
void QlmProcedure::handleCheckClientReadyState(CLIENT_TYPE_e _type)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "");
    BY_CORE_HANDLER(handleCheckClientReadyState, _type);
}

// Like the ready check above, a plain hand-over to the core handler with the type of the client
// that left.
void QlmProcedure::handleCoreClientLeft(CLIENT_TYPE_e _type)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "");
    BY_CORE_HANDLER(handleCoreClientLeft, _type);
}

// Routes the requests that come from a core itself. They are not recorded in mReqList here, and a
// handler that returns false is logged without an answer to the core. _flag matters for
// COREREQ_USER_SWITCH alone.
void QlmProcedure::handleCoreAction(CLIENT_TYPE_e _clientType, CORE_REQUEST_e _request, std::string _deviceId,
                                    bool _flag)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "");
    switch (_request) {
    case COREREQ_DISABLE_BT:
        if (!BY_CORE_HANDLER(onReqDisableBT, _deviceId, _clientType)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "onReqDisableBT() false!");
        }
        break;
    case COREREQ_USER_SWITCH:
        if (!BY_CORE_HANDLER(onReqUserSwitch, _deviceId, _clientType, _flag)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "onReqUserSwitch() false!");
        }
        break;
    case COREREQ_WIFI_START_FROM_MD:
        if (!BY_CORE_HANDLER(onReqWifiStartFromMD, _deviceId, _clientType)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "onReqWifiStartFromMD() false!");
        }
        break;
    default:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "Unexpected case. _core request:", _request);
        break;
    }
}
