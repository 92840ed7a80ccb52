// The entries of the reconnect group: reconnect actions, pass results, suspension, a
// reconnector's connect request and its answer, and the reorder mode.
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/procedure/ProcedureLog.h"
#include "tarq/procedure/ProcedurePartners.h"
#include "tarq/procedure/QlmProcedure.h"
#include "tarq/runtime/event/EventMisc.h"
#include "tarq/runtime/event/EventReconnect.h"

namespace {

using procedure_log::tag;
using vosk::kErr;
using vosk::kWarn;

} // namespace

EVT_DONE_TYPE_e QlmProcedure::handleActionToReconnector(QlmEvent* _pEvent)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "");
    auto* event = dynamic_cast<EventActionToReconnector*>(_pEvent);
    if (event == nullptr) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "Casting failed! Return!");
        return EVT_DONE_NOT_OK;
    }
    QlmReconnectInfo info;
    event->getReconnectInfo(info);
#ifdef TARQ_PROCEDURE_HAS_RECONNECT
    return mReconnectHdlr->handleActionToReconnector(info);
#else
    procedure_partners::notServed(__func__, "reconnect");
    return EVT_DONE_NOT_OK;
#endif
}

void QlmProcedure::handleReconnectDone(QlmEvent* _pEvent)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "");
    auto* event = dynamic_cast<EventReconnectDoneFromReconnector*>(_pEvent);
    if (event == nullptr) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "Casting failed! Return!");
        return;
    }
    const QlmReconnectInfo info = event->getReconnectInfo();
    mUtil.logReconnectInfo(info);
    BY_RECONNECT_HANDLER(handleReconnectDone, info);
}

EVT_DONE_TYPE_e QlmProcedure::handleReconnectSuspend(QlmEvent* _pEvent)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "");
    auto* event = dynamic_cast<EventReconnectSuspend*>(_pEvent);
    if (event == nullptr) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "Casting failed! Return!");
        return EVT_DONE_NOT_OK;
    }
#ifdef TARQ_PROCEDURE_HAS_RECONNECT
    return mReconnectHdlr->handleReconnectSuspend(event->getSuspension());
#else
    procedure_partners::notServed(__func__, "reconnect");
    return EVT_DONE_NOT_OK;
#endif
}

EVT_DONE_TYPE_e QlmProcedure::handleReconnectorReq(const RECONNECTOR_REQUEST_e& _request,
                                                   const std::string& _deviceId, const TECHNOLOGY_e& _technology,
                                                   const bool& _needToCheckSkipPontiloOn1stRound, uint32_t _sequence)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_request:", _request, getReconnectorRequestName(_request),
             ", _deviceId:", _deviceId, ", _technology:", getTechnologyName(_technology));
    if (mHdlrList->checkCoreReqListWithDevID(_deviceId, true) == COREREQTYPE_DISABLE_BT) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_WARN, kWarn, "DisableBT is ongoing! Return!");
        return EVT_DONE_RETRY;
    }
    auto record = std::make_unique<QlmReqReconnector>(_request, _deviceId, _technology,
                                                      _needToCheckSkipPontiloOn1stRound, _sequence);
    bool hmiConnectWithReconnect = false;
    if (_request == REC_REQ_START_FROM_APP) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "AppRequest Start using reconnector case.");
        if (checkRequestExclusiveHandlingCondition_l(record.get())) {
            // No application request waits for this connect: the reconnector gets a failure.
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr,
                     "(hmiConnectWithReconnect && mReqList.empty()) is true! Return!");
            mReqList.push_back(record.release());
            if (!mHdlr->sendEventRequestDone(VOSKRES_FAIL, _deviceId, _technology)) {
                TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "sendEventRequestDone(fail) failed!");
            }
            return EVT_DONE_OK;
        }
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "AppRequest Start using reconnector case.");
        mReqList.push_front(record.release());
        hmiConnectWithReconnect = true;
    } else if (_request == REC_REQ_START) {
        if (!checkRequestExclusiveHandlingCondition_l(record.get())) {
            return EVT_DONE_RETRY;
        }
        mReqList.push_back(record.release());
    } else {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "Unexpected _request : ", _request);
        return EVT_DONE_INVALID;
    }

    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "case RCNTMGRREQ_TECHNOLOGY_START:");
    if (!BY_APP_HANDLER(isBTTechnology, _technology) && mHdlrList->checkUsbAddInReconnList(_deviceId, true)) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Reconnection on USB added device");
    }
    if (QlmKnownDeviceList::getInstance()->isTechInDevIDStatusOn(_deviceId, _technology,
                                                                 static_cast<uint8_t>(SESSION_STATE_CONNECTED))) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_WARN, kWarn, "Already connected!");
        if (!mHdlr->sendEventRequestDone(VOSKRES_SUCCESS, _deviceId, _technology)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "sendEventRequestDone(success) failed!");
        }
        return EVT_DONE_OK;
    }
    if (!BY_APP_HANDLER(onConnectTechnology, _deviceId, _technology,
                        ConnectOrigin().ByReconnect().HmiConnectWithReconnect(hmiConnectWithReconnect), "")) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "mAppHdlr->onConnectTechnology() failed!");
        mHdlr->sendEventRequestDone(VOSKRES_FAIL, _deviceId, _technology);
    }
    return EVT_DONE_OK;
}

void QlmProcedure::handleRequestDoneToReconnector(QlmEvent* _pEvent)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "");
    auto* event = dynamic_cast<EventRequestDoneToReconnector*>(_pEvent);
    if (event == nullptr) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "Casting failed! Return!");
        return;
    }
    int request = REC_REQ_MAX;
    int result = VOSKRES_NONE;
    std::string deviceId;
    int technology = TECH_MAX;
    event->getRequestDoneToReconnector(request, result, deviceId, technology);
    BY_RECONNECT_HANDLER(handleRequestDoneToReconnector, static_cast<VOSK_RESULT_e>(result), event->getSequence());
}

bool QlmProcedure::handleReorderMode(QlmEvent* _pEvent)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "");
    auto* event = dynamic_cast<EventReorderModeToPolicyManager*>(_pEvent);
    if (event == nullptr) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "Casting failed! Return!");
        return false;
    }
    bool mode = false;
    event->getOnOff(mode);
    mHdlr->setReorderMode(mode);
    return true;
}
