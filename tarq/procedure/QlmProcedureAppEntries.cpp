// The entries of the application clients: requests (connect, disconnect, abort, delete,
// reject, prioritise), information, and the registration notices.
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/procedure/ProcedureLog.h"
#include "tarq/procedure/ProcedurePartners.h"
#include "tarq/procedure/QlmProcedure.h"
#include "tarq/runtime/event/EventApp.h"

namespace {

using procedure_log::tag;
using vosk::kErr;
using vosk::kWarn;

bool isServedAppRequest(APP_REQUEST_e _request)
{
    switch (_request) {
    case APPREQ_TECHNOLOGY_START:
    case APPREQ_TECHNOLOGY_STOP:
    case APPREQ_TECHNOLOGY_ABORT:
    case APPREQ_DEVICE_DELETE:
    case APPREQ_DEVICE_REJECT:
    case APPREQ_PRIORITIZEDDEVICE_SET:
        return true;
    default:
        return false;
    }
}

} // namespace

EVT_DONE_TYPE_e QlmProcedure::handleAppReq(const APP_REQUEST_e& _request, const std::string& _deviceId,
                                           const TECHNOLOGY_e& _technology, const std::string& _deviceIdToReplace)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_request:", _request, getAppRequestName(_request),
             ", _deviceId:", _deviceId, ", _technology:", _technology, getTechnologyName(_technology),
             ", _deviceIdToReplace:", _deviceIdToReplace);
    // A request the procedure does not serve is answered at once and never queued, so it can
    // neither stand in the way of later requests nor leave its client waiting.
    if (!isServedAppRequest(_request)) {
        // One of the interface's requests that the procedure leaves unserved (a slot question)
        // is the usual answer "no"; a number beyond the interface's requests is a client's fault.
        if (_request < APPREQ_REQUEST_MAX) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Unknown _request!");
        } else {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "Unknown _request!");
        }
        answerAppRequestGivenUp(_request, _deviceId, _technology);
        return EVT_DONE_INVALID;
    }
    // A device id that names no device (empty, or not all digits) never becomes valid: the
    // request is refused at once, in any mode, and never queued. Its answer goes to the client
    // alone: ended as a queued request, it ran the end of whatever request was running (the
    // order of the known list and its write and notice to every client, the switch and order
    // state of the request it overtook), once for every such request a client sent. An abort
    // names its phone by its Bluetooth address instead.
    if (_request != APPREQ_TECHNOLOGY_ABORT &&
        (!mUtil.isDeviceIdValid(_deviceId) || (!_deviceIdToReplace.empty() && !mUtil.isDeviceIdValid(_deviceIdToReplace)))) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Refused: no valid device id. _request:", _request,
                 getAppRequestName(_request), ", _deviceId:", _deviceId, ", _deviceIdToReplace:", _deviceIdToReplace);
        mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR,
                                 std::make_unique<EventAppRequestDoneToApp>(
                                     static_cast<int>(_request), static_cast<int>(VOSKRES_INVALID_DEVICE_ID),
                                     _deviceId, static_cast<int>(_technology), ""),
                                 false);
        return static_cast<EVT_DONE_TYPE_e>(3);
    }
    auto record = std::make_unique<QlmReqClient>(_deviceId, _technology, _request);
    if (getOpMode() == OPMODE_RECONNECT && checkNeedToPostponeRequestOnReconnectMode_l(record.get())) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG,
                 "checkNeedToPostponeRequestOnReconnectMode_l() is true! Try again later!");
        return EVT_DONE_RETRY;
    }
    if (checkNeedToWaitForFirstUsbScan_l(record.get())) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "checkNeedToWaitForFirstUsbScan_l() is true! Try again later!");
        return EVT_DONE_RETRY;
    }
    if (!checkRequestExclusiveHandlingCondition_l(record.get())) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG,
                 "checkRequestExclusiveHandlingCondition_l() is false! Try again later!");
        return EVT_DONE_RETRY;
    }
    switch (checkNeedToAdjustRequestOrder_l(record.get())) {
    case REQ_ORDER_MID:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Mid priority! Do mReqList.push_back");
        mReqList.push_back(record.release());
        break;
    case REQ_ORDER_LOW:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Low priority! Try again later!");
        return EVT_DONE_RETRY;
    case REQ_ORDER_HIGH:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_WARN, kWarn, "High priority event! mReqList.push_front!");
        mReqList.push_front(record.release());
        break;
    case REQ_ORDER_DUPLICATED:
        // The pending original keeps its place; only the repeated request is answered.
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_WARN, kWarn, "Duplicated request! Answer it without queuing.");
        mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR,
                                 std::make_unique<EventAppRequestDoneToApp>(
                                     static_cast<int>(_request), static_cast<int>(VOSKRES_DUPLICATED_REQUEST),
                                     _deviceId, static_cast<int>(_technology), ""),
                                 false);
        return EVT_DONE_OK;
    default:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_WARN, kWarn, "Fail to set order priority");
        return EVT_DONE_NOT_OK;
    }

    return dispatchAppReq_l(_request, _deviceId, _technology, _deviceIdToReplace);
}

EVT_DONE_TYPE_e QlmProcedure::dispatchAppReq_l(APP_REQUEST_e _request, const std::string& _deviceId,
                                               TECHNOLOGY_e _technology, const std::string& _deviceIdToReplace)
{
    (void)_deviceIdToReplace;
    QlmKnownDeviceList* known = QlmKnownDeviceList::getInstance();
    switch (_request) {
    case APPREQ_TECHNOLOGY_START:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "case APP_REQUEST_e::APPREQ_TECHNOLOGY_START:");
        if (known->getOngoingTelephonyDeviceCount() != 0) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_WARN, kWarn,
                     "TelephonyDevice with (connecting|disconnecting) state found. stop current request "
                     "and response FAIL to HMI");
            endRequest_l(_deviceId, _technology, VOSKRES_FAIL, "sendEventRequestDone() failed!");
        } else if (known->isTechInDevIDStatusOn(_deviceId, _technology, static_cast<uint8_t>(SESSION_STATE_CONNECTED))) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_WARN, kWarn, "Already connected!");
            endRequest_l(_deviceId, _technology, VOSKRES_SUCCESS, "sendEventRequestDone() failed!");
        } else {
            clearSwitchInfo_l();
            mHdlrList->checkWifiStartFromMdList(_deviceId, false);
            if (!BY_APP_HANDLER(onConnectTechnology, _deviceId, _technology, ConnectOrigin(), _deviceIdToReplace)) {
                TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "mAppHdlr->connect() failed!");
                endRequest_l(_deviceId, _technology, VOSKRES_FAIL, nullptr);
            }
        }
        break;
    case APPREQ_TECHNOLOGY_STOP:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "case APP_REQUEST_e::APPREQ_TECHNOLOGY_STOP:");
        clearSwitchInfo_l();
        if (!BY_APP_HANDLER(onDisconnectTechnology, APPREQ_DISCONN_LASTCONNECTED_OFF, _deviceId, _technology)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "mAppHdlr->onDisconnectTechnology() failed!");
            endRequest_l(_deviceId, _technology, VOSKRES_FAIL, nullptr);
        }
        break;
    case APPREQ_TECHNOLOGY_ABORT:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "case APP_REQUEST_e::APPREQ_TECHNOLOGY_ABORT:");
        if (BY_APP_HANDLER(onAbortBTService, _deviceId)) {
            endRequest_l(_deviceId, _technology, VOSKRES_SUCCESS, nullptr);
        } else {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "mAppHdlr->onAbortBTService() failed!");
            endRequest_l(_deviceId, _technology, VOSKRES_FAIL, nullptr);
        }
        break;
    case APPREQ_DEVICE_DELETE:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "case APP_REQUEST_e::APPREQ_DEVICE_DELETE:");
        clearSwitchInfo_l();
        if (!BY_APP_HANDLER(onRemoveDevice, _deviceId)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "mAppHdlr->delete() failed!");
            endRequest_l(_deviceId, _technology, VOSKRES_FAIL, nullptr);
        }
        break;
    case APPREQ_DEVICE_REJECT: {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "case APP_REQUEST_e::APPREQ_DEVICE_REJECT:");
        [[maybe_unused]] bool connecting = false;
        if (BY_APP_HANDLER(onRejectTechnologySelection, _deviceId, connecting)) {
            endRequest_l(_deviceId, _technology, VOSKRES_SUCCESS, nullptr);
        } else {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "mAppHdlr->onRejectTechnologySelection() failed!");
            endRequest_l(_deviceId, _technology, VOSKRES_FAIL, nullptr);
        }
        break;
    }
    case APPREQ_PRIORITIZEDDEVICE_SET:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG,
                 "case APP_REQUEST_e::APPREQ_PRIORITIZEDDEVICE_SET: (deviceId:", _deviceId, ")");
        if (mHdlr->onPrioritize(_deviceId, DEV_PRIORITY_HIGHEST)) {
            endRequest_l(_deviceId, _technology, VOSKRES_SUCCESS, nullptr);
        } else {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "mAppHdlr->onPrioritize() failed!");
            endRequest_l(_deviceId, _technology, VOSKRES_FAIL, nullptr);
        }
        break;
    default:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "Unknown _request!");
        return EVT_DONE_INVALID;
    }
    return EVT_DONE_OK;
}

// Ends the client request that this event has just queued.
void QlmProcedure::endRequest_l(const std::string& _deviceId, TECHNOLOGY_e _technology, VOSK_RESULT_e _result,
                                const char* _failureLog)
{
    // By device and technology: the request queued behind other pending ones is the one that
    // ends, not the first of its kind.
    if (!mHdlr->sendEventRequestDone(_result, _deviceId, _technology) && _failureLog != nullptr) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, _failureLog);
    }
}

void QlmProcedure::answerAppRequestGivenUp(APP_REQUEST_e _request, const std::string& _deviceId,
                                           TECHNOLOGY_e _technology)
{
    // A request that still meets the reconnect mode waited for the reconnection all along: its
    // line says so, as the user sees only the failure.
    QlmReqClient record(_deviceId, _technology, _request);
    if (isServedAppRequest(_request) && getOpMode() == OPMODE_RECONNECT &&
        checkNeedToPostponeRequestOnReconnectMode_l(&record)) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_INFO,
                 "Refused: the request waited for the reconnection to end, which did not end in time. _request:",
                 _request, getAppRequestName(_request), ", _deviceId:", _deviceId);
    } else if (isServedAppRequest(_request) && checkNeedToWaitForFirstUsbScan_l(&record)) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_INFO,
                 "Refused: the request waited for the first USB scan, which did not end in time. _request:",
                 _request, getAppRequestName(_request), ", _deviceId:", _deviceId);
    } else {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_request:", _request, getAppRequestName(_request),
                 ", _deviceId:", _deviceId);
    }
    mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR,
                             std::make_unique<EventAppRequestDoneToApp>(static_cast<int>(_request),
                                                                        static_cast<int>(VOSKRES_FAIL), _deviceId,
                                                                        static_cast<int>(_technology), ""),
                             false);
}

void QlmProcedure::handleAppInfo(APP_INFO_e _appInfo, const std::string& _info1, const std::string& _info2)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_appInfo:", _appInfo, ", _info1:", _info1, ", _info2:", _info2);
    switch (_appInfo) {
    case APPINFO_ERROR_MESSAGE: BY_APP_HANDLER(onReceiveErrorMessage, _info1, _info2); break;
    case APPINFO_LAST_USED_NAVI: BY_APP_HANDLER(onUpdateLastUsedNavi, _info1); break;
    default:
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "Unexpected case. _appInfo:", _appInfo);
        break;
    }
}

void QlmProcedure::handleRegisterAppNotice()
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "");
    BY_APP_HANDLER(onAppRegister);
}

void QlmProcedure::handleRegisterMediaAppNotice()
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "");
}

void QlmProcedure::enableMediaDeviceNotify()
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "enableMediaDeviceNotify()");
}
