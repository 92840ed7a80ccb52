// Turns the events of the policy thread into work.
#include "tarq/procedure/QlmProcedure.h"

#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/procedure/ProcedureLog.h"

// Builds and tears down the single procedure object and connects it to the handlers around it.
// Construction creates the handlers and then mHdlr, and installs on mHdlr the callbacks that bring
// finished requests and lookups back into the procedure; registerCallback() later adds those that
// need the communicator stub. The lambdas installed here capture the procedure's address, so the
// destructor withdraws callbacks before it deletes the handlers. Pending requests are held as raw
// pointers in mReqList, which owns them.
DltContext QlmProcedure::TARQ_PROCEDURE;
QlmProcedure* QlmProcedure::instance = nullptr;

namespace {

using procedure_log::tag;

} // namespace

// The handler is used on the first call only; later calls return the existing object and ignore
// the argument. The check takes no lock, which is enough because the instance is created and used
// on the policy thread.
QlmProcedure* QlmProcedure::getInstance(QlmEventHandler* _handler)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "");
    if (instance == nullptr) {
        instance = new QlmProcedure(_handler);
    }
    return instance;
}

// Calling it twice is harmless, since deleting a null pointer does nothing. The pointer is reset
// so that the next getInstance() builds a new procedure instead of returning a deleted one.
void QlmProcedure::destroy()
{
    delete instance;
    instance = nullptr;
}

QlmProcedure::QlmProcedure(QlmEventHandler* _handler) : mHdlrList(std::make_unique<QlmHandlerList>())
{
    vosk::VoskLogWrapper::instance(true)->registerContext(TARQ_PROCEDURE, "P_ZX", "vosk_procedure_zeph_on");
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "constructor");
    createHandlers_l(_handler);
    mHdlr = new QlmHandler();
    // Must follow the creation of mHdlr, on which it installs the callbacks.
    setReqDoneCb_l();
}

QlmProcedure::~QlmProcedure()
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "destructor");
    // The stub, the syncher, QlmUtil and the reconnectors outlive the procedure: nothing may
    // reach its handlers once they are gone.
    withdrawCallbacks_l();
    destroyHandlers_l();
    delete mHdlr;
    mHdlr = nullptr;
    // Requests still pending are freed here without a result being delivered for them.
    for (QlmRequest* request : mReqList) {
        delete request;
    }
    mReqList.clear();
    // Comes last because the steps above may still log through this context.
    vosk::VoskLogWrapper::instance(true)->unregisterContext(TARQ_PROCEDURE);
}

// Each kind of asker has its own completion callback, so a result goes back to the application,
// the reconnector or the controller that made the request. The remaining functions let mHdlr ask
// about pending requests without knowing the procedure.
void QlmProcedure::setReqDoneCb_l()
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "");
    mHdlr->setCallbackOnRequestDone(
        REQ_DONE_CB_TO_APP, [this](VOSK_RESULT_e _result, QlmReqInfo& _info) {
            return sendEventAppRequestDoneToAppCb_l(_result, _info);
        });
    mHdlr->setCallbackOnRequestDone(
        REQ_DONE_CB_TO_RECONNECTOR, [this](VOSK_RESULT_e _result, QlmReqInfo& _info) {
            return sendEventAppRequestDoneToReconnectorCb_l(_result, _info);
        });
    mHdlr->setCallbackOnRequestDone(
        REQ_DONE_CB_TO_CONTROLLER, [this](VOSK_RESULT_e _result, QlmReqInfo& _info) {
            return sendEventAppRequestDoneToControllerCb_l(_result, _info);
        });
    mHdlr->setFuncCheckRequestNeedToMeetMaxSlot([this]() { return checkRequestNeedToMeetMaxSlot_l(); });
    mHdlr->setFuncCheckRequestType(
        [this](const std::string& _deviceId, TECHNOLOGY_e _technology, TARQ_REQUEST_TYPE_e& _type) {
            return checkReqType_l(_deviceId, _technology, _type);
        });
    mHdlr->setFuncCheckDeviceInRequest(
        [this](std::string _deviceId, TARQ_REQUEST_TYPE_e _type, unsigned int& _request) {
            return checkDeviceInRequest_l(std::move(_deviceId), _type, _request);
        });
    // Forwards to the overload without an error hint.
    mHdlr->setFuncSetResultOnRequest([this](const std::string& _macOrId, const VOSK_REQUEST_e& _request,
                                                 TECHNOLOGY_e _technology, VOSK_RESULT_e _result) {
        return setResultToRequest_l(_macOrId, _request, _technology, _result);
    });
    mHdlr->setFuncCheckNeedToCheckSkipPontiloOn1stRoundInRequest(
        [this](std::string _deviceId, TECHNOLOGY_e _technology, TARQ_REQUEST_TYPE_e _type, unsigned int _request) {
            return checkNeedToCheckSkipPontiloOn1stRoundInRequest_l(std::move(_deviceId), _technology, _type,
                                                                    _request);
        });
}

void QlmProcedure::registerCallback(std::shared_ptr<QlmCommunicatorStubImpl> _stub)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "");
    registerHandlerCallbacks_l(_stub);
    // This callback is the one that arrives on the reconnect thread, which must hold the
    // known-device-list lock because the lookup works on the request list.
    mUtil.setRequestCleanOnReconnectTimeoutCallback(
        [this](RECONNECTOR_REQUEST_e& _request, std::string& _deviceId, TECHNOLOGY_e& _technology) {
            return checkRequestOnReconnector_l(_request, _deviceId, _technology);
        });
    mHdlr->setCallbackOnSendWirelessCapa();
    mHdlr->setCallbackOnPermissionInfo(_stub);
    // Kept as a weak pointer, so the procedure does not prolong the stub's life.
    mPermissionInfoStub = _stub;
}

// The mode is stored in mHdlr alone, so there is no second copy here to keep in step.
void QlmProcedure::setOpMode(const OP_MODE_e& _mode)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "mode:", _mode);
    mHdlr->setOpMode(_mode);
}

OP_MODE_e QlmProcedure::getOpMode()
{
    const OP_MODE_e mode = mHdlr->getOpMode();
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "mOpMode:", mode);
    return mode;
}

// The size counts all requests, but controller requests get no line of their own. A list with one
// client, one reconnector and one controller request logs a size of 3 and then two lines.
void QlmProcedure::logReqList_l()
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "mReqList.size():", mReqList.size());
    for (const QlmRequest* request : mReqList) {
        const char* label = nullptr;
        uint32_t code = 0;
        if (request->getType() == REQ_TYPE_CLIENT) {
            APP_REQUEST_e appRequest = APPREQ_REQUEST_MAX;
            request->getRequest(appRequest);
            label = "[C]";
            code = appRequest;
        } else if (request->getType() == REQ_TYPE_RECONNECTOR) {
            RECONNECTOR_REQUEST_e reconnectorRequest = REC_REQ_MAX;
            request->getRequest(reconnectorRequest);
            label = "[R]";
            code = reconnectorRequest;
        } else {
            continue;
        }
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, label, " request:", code, ", deviceId:", request->getDeviceId(),
                 ", technology:", request->getTechnology(), getTechnologyName(request->getTechnology()));
    }
}

// The iterator must point at an element, never at end(). Deleting the request first is fine
// because the list node holds just the pointer. Afterwards this iterator is invalid while others
// stay valid, so a loop has to fetch the next one before calling.
void QlmProcedure::eraseRequest_l(std::list<QlmRequest*>::iterator _it)
{
    delete *_it;
    mReqList.erase(_it);
}
