// Marking pending requests with reported results, and the request-done callbacks that deliver
// each finished request's result to whoever asked.
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/procedure/ProcedureLog.h"
#include "tarq/procedure/QlmProcedure.h"
#include "tarq/runtime/event/EventApp.h"
#include "tarq/runtime/event/EventReconnect.h"

namespace {

using procedure_log::tag;
using vosk::kErr;
using vosk::kWarn;

// The result a finished request is answered with: a stored result stands, except that a
// failure reported when the work ends overrides an earlier success.
VOSK_RESULT_e finalResult(const QlmRequest& _request, VOSK_RESULT_e _passed)
{
    VOSK_RESULT_e stored = VOSKRES_NONE;
    // Without a stored result there is nothing to weigh, and the passed one is the answer.
    if (!_request.getResult(stored)) {
        return _passed;
    }
    TARQ_LOG(QlmProcedure::TARQ_PROCEDURE, DLT_LOG_DEBUG, "(*it)->getResult() is true! Extracted result:", stored);
    // Stored success and passed VOSKRES_FAIL give VOSKRES_FAIL, since the work broke after the
    // report. Stored VOSKRES_FAIL and passed success give VOSKRES_FAIL too, from the return below:
    // a later success does not hide a reported failure.
    if (stored == VOSKRES_SUCCESS && _passed != VOSKRES_SUCCESS) {
        return _passed;
    }
    return stored;
}

} // namespace

// For reports without an error hint. The empty string it passes on leaves a hint already kept in
// the request unchanged.
bool QlmProcedure::setResultToRequest_l(const std::string& _macOrId, const VOSK_REQUEST_e& _request,
                                        TECHNOLOGY_e _technology, VOSK_RESULT_e _result)
{
    return setResultToRequest_l(_macOrId, _request, _technology, _result, std::string());
}

// Resolves _macOrId to a device id, then offers the report to the pending requests from front to
// back until one accepts it. The accepted request is just marked with the result and stays in
// mReqList; the request-done callbacks take it out later and deliver the result. Returns false for
// an empty list, a device in neither device list, or a report that no pending request matches.
bool QlmProcedure::setResultToRequest_l(const std::string& _macOrId, const VOSK_REQUEST_e& _request,
                                        TECHNOLOGY_e _technology, VOSK_RESULT_e _result,
                                        const std::string& _errorHint)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, " _macOrId:", _macOrId, ", _request:", _request,
             ", _technology:", _technology, ", _result:", _result, ", _errorHint:", _errorHint,
             ", mReqList.size():", mReqList.size());
    if (mReqList.empty()) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "mReqList is empty! Return!");
        return false;
    }
    QlmKnownDeviceList* known = QlmKnownDeviceList::getInstance();
    QlmDiscoverdDeviceList* discovered = QlmDiscoverdDeviceList::getInstance();
    std::string deviceId;
    // Pending requests are compared by device id, so a Bluetooth address has to be translated
    // first. The id lookup comes before the address lookup, and in both the known devices come
    // before the discovered ones. On an address match findDeviceWithMacBT() fills deviceId; on an
    // id match it is _macOrId itself.
    if (known->findDevice(_macOrId) || discovered->findDevice(_macOrId)) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Found device with device Id");
        deviceId = _macOrId;
    } else if (known->findDeviceWithMacBT(_macOrId, deviceId) || discovered->findDeviceWithMacBT(_macOrId, deviceId)) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Found device with BT mac address");
    } else {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "findDevice() & findDeviceWithMacBT() both failed! Return!");
        return false;
    }
    // One report marks at most one request: the first match ends the search, and a second matching
    // entry further back keeps its state. Controller entries are passed over here, as neither
    // branch takes their type.
    for (QlmRequest* pending : mReqList) {
        if (pending->getType() == REQ_TYPE_CLIENT) {
            if (setResultToRequestFromApp_l(pending, deviceId, _request, _technology, _result, _errorHint)) {
                TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "setResultToRequestFromApp_l() is true. Return");
                return true;
            }
        } else if (pending->getType() == REQ_TYPE_RECONNECTOR) {
            if (setResultToRequestFromReconnector_l(pending, deviceId, _request, _technology, _result)) {
                TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "setResultToRequestFromReconnector_l() is true. Return");
                return true;
            }
        }
    }
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Not found matched request in mReqList");
    return false;
}

// A client request is answered by a core's session connect (START) or disconnect (STOP) of the
// same device, reported under whatever technology its work ran: the one asked for, its
// wired/wireless twin, or the CarLife variant the daemon changed it to and the system the phone
// told (isRequestedTechnology_l). Passing over a request that is not the one is the usual case.
bool QlmProcedure::setResultToRequestFromApp_l(QlmRequest* _request, const std::string& _deviceId,
                                               const VOSK_REQUEST_e& _vRequest, TECHNOLOGY_e _technology,
                                               VOSK_RESULT_e _result, const std::string& _errorHint)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, " _deviceId:", _deviceId, ", _request:", _vRequest,
             ", _technology:", _technology, ", _result:", _result, ", _errorHint:", _errorHint);
    if (_vRequest == VOSK_REQ_DEVICE_REMOVE) {
        // The Bluetooth application's answer to the removal the daemon made for a client's
        // delete: no session request of a client is its answer, and the delete has its own.
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "a removal answers no session request");
        return false;
    }
    APP_REQUEST_e reported = APPREQ_REQUEST_MAX;
    // The report speaks in VOSK_REQUEST_e and the pending entry in APP_REQUEST_e, so the report is
    // converted before the two can be compared. A request with no client counterpart cannot be an
    // answer.
    if (!convertRequest_l(_vRequest, reported)) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_WARN, kWarn, "convertRequest_l() failed! Return!");
        return false;
    }
    // TECH_MAX and above name no technology, so such a report could not be told apart from one
    // about other work on the same device.
    if (_technology >= TECH_MAX) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_WARN, kWarn, "A session report without technology! Return!");
        return false;
    }
    // Repeats the caller's type check, so that the APP_REQUEST_e read below comes from a client
    // entry even if this method is called from elsewhere.
    if (_request->getType() != REQ_TYPE_CLIENT) {
        return false;
    }
    APP_REQUEST_e saved = APPREQ_REQUEST_MAX;
    _request->getRequest(saved);
    if (_request->getDeviceId() == _deviceId && saved == reported &&
        isRequestedTechnology_l(_request->getTechnology(), _technology)) {
        // An empty hint does not overwrite one set by an earlier report for the same request.
        if (!_errorHint.empty()) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_INFO, "Set error hint to this");
            _request->setErrorHint(_errorHint);
        }
        _request->setResult(_result);
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Found the same request app from mReqList. Set result to this.");
        return true;
    }
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Extracted other request!", " savedDevId:", _request->getDeviceId(),
             ", savedReq:", saved, ", savedTech:", _request->getTechnology());
    return false;
}

// The reconnector's counterpart of setResultToRequestFromApp_l(). It takes no error hint, and it
// compares technologies more strictly. False tells the caller to try the next pending request.
bool QlmProcedure::setResultToRequestFromReconnector_l(QlmRequest* _request, const std::string& _deviceId,
                                                       const VOSK_REQUEST_e& _vRequest, TECHNOLOGY_e _technology,
                                                       VOSK_RESULT_e _result)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, " _deviceId:", _deviceId, ", _request:", _vRequest,
             ", _technology:", _technology, ", _result:", _result);
    // A session connect can answer REC_REQ_START and nothing else. Other reports expect
    // REC_REQ_MAX, so a disconnect passes over a pending start; a pending REC_REQ_START_FROM_APP
    // is not matched by a connect either.
    const RECONNECTOR_REQUEST_e expected = _vRequest == VOSK_REQ_SESSION_CONNECT ? REC_REQ_START : REC_REQ_MAX;
    if (_request->getType() != REQ_TYPE_RECONNECTOR) {
        return false;
    }
    RECONNECTOR_REQUEST_e saved = REC_REQ_MAX;
    _request->getRequest(saved);
    // The technology compares unconverted (no wired/wireless twin), but a wireless CarLife
    // connect asked for without a system is answered under the system the phone told.
    const TECHNOLOGY_e savedTech = _request->getTechnology();
    const bool sameTechnology = savedTech == _technology || resolvesUnknownCarLife(savedTech, _technology);
    if (_request->getDeviceId() == _deviceId && saved == expected && sameTechnology) {
        _request->setResult(_result);
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Found the same request reconnector from mReqList. Set result to this.");
        return true;
    }
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Extracted other request!", " savedDevId:", _request->getDeviceId(),
             ", savedReqRec:", saved, ", savedTech:", _request->getTechnology());
    return false;
}

// Writes the found client request back into _info, which came in as the description of the
// finished work. The caller of the callback thereby learns which request was answered. The
// reconnector and controller fields keep their values.
void QlmProcedure::setFoundRequestApp_l(QlmReqInfo& _info, APP_REQUEST_e _request, const std::string& _deviceId,
                                        TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_request:", _request, getAppRequestName(_request),
             ", _deviceId:", _deviceId, ", _technology:", _technology);
    _info.mAppReq = _request;
    _info.mDeviceId = _deviceId;
    _info.mTechnology = _technology;
}

// Does for a reconnector request what setFoundRequestApp_l() does for a client's, filling
// mReconnectorReq in place of mAppReq.
void QlmProcedure::setFoundRequestReconnector_l(QlmReqInfo& _info, RECONNECTOR_REQUEST_e _request,
                                                const std::string& _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_request:", _request, getReconnectorRequestName(_request),
             ", _deviceId:", _deviceId, ", _technology:", _technology);
    _info.mReconnectorReq = _request;
    _info.mDeviceId = _deviceId;
    _info.mTechnology = _technology;
}

// Finishes the client request that belongs to the work in _info: finds it, settles its final
// result, removes it from mReqList, clears the state kept for it and queues the answer for the
// client. CB_DONE_NOT_FOUND means that no client was answered. On CB_DONE_OK, _info holds the
// request, device and technology of the removed entry, which may differ from what was passed in.
CB_DONE_TYPE QlmProcedure::sendEventAppRequestDoneToAppCb_l(VOSK_RESULT_e _result, QlmReqInfo& _info)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_result:", _result, ", mReqList.size():", mReqList.size());
    if (mReqList.empty()) {
        return CB_DONE_NOT_FOUND;
    }
    const QlmRequest* front = mReqList.front();
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "(*it)->getType():", front->getType());
    RECONNECTOR_REQUEST_e frontReconnector = REC_REQ_MAX;
    front->getRequest(frontReconnector);
    // While a reconnector start made for an application heads the list, no client request is
    // looked for, even if one waits further back. This return, like the one for an empty list,
    // also comes before the clearing steps below.
    if (front->getType() == REQ_TYPE_RECONNECTOR && frontReconnector == REC_REQ_START_FROM_APP) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "rRequest == RECONNECTORREQ_TECHNOLOGY_START_FROM_APP");
        return CB_DONE_NOT_FOUND;
    }

    APP_REQUEST_e appRequest = APPREQ_REQUEST_MAX;
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    std::string errorHint;
    VOSK_RESULT_e result = _result;
    // The search uses a copy because setFoundRequestApp_l() overwrites _info with the found
    // request.
    const QlmReqInfo work = _info;
    const auto it = findRequestOfWork_l(REQ_TYPE_CLIENT, work);
    if (it != mReqList.end()) {
        (*it)->getRequest(appRequest);
        deviceId = (*it)->getDeviceId();
        technology = (*it)->getTechnology();
        errorHint = (*it)->getErrorHint();
        // Everything the answer needs is read before eraseRequest_l(), after which the iterator no
        // longer leads to the request. The result stored by setResultToRequest_l() is weighed here
        // against the one passed in.
        result = finalResult(**it, _result);
        setFoundRequestApp_l(_info, appRequest, deviceId, technology);
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Found matched type.", " request:", appRequest, ", deviceId:", deviceId,
                 ", technology:", technology, ", errorHint:", errorHint, ", Final _result:", result);
        eraseRequest_l(it);
    }
    // Tells whether the finished request owned the handler list, the switch information and the
    // ongoing state. An abort, a reject or a priority change may end while other work runs, so
    // their end leaves that state alone. With no request found, appRequest is still
    // APPREQ_REQUEST_MAX and nothing is cleared either. Example: APPREQ_TECHNOLOGY_START gives
    // true, APPREQ_DEVICE_REJECT gives false.
    const bool clearsRequestState =
        appRequest != APPREQ_REQUEST_MAX && appRequest != APPREQ_TECHNOLOGY_ABORT &&
        appRequest != APPREQ_DEVICE_REJECT && appRequest != APPREQ_PRIORITIZEDDEVICE_SET;
    if (appRequest != APPREQ_REQUEST_MAX && !clearsRequestState) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "No need to clearAppReqList");
    }
    if (clearsRequestState) {
        mHdlrList->clearAppReqList();
    }
    if (!mReqList.empty()) {
        logReqList_l();
    }
    // Also runs when no client request was found, then with APPREQ_REQUEST_MAX and the passed
    // result. That is why the return for the missing request comes after it.
    if (!checkAndClearLastConnectedOnReplaceDone_l(appRequest, result)) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "checkAndClearLastConnectedOnReplaceDone_l() is false!");
    }
    if (clearsRequestState) {
        clearSwitchInfo_l();
        checkAndClearOngoingState_l(deviceId, technology);
    }
    // From here on there is a client to answer; deviceId, technology and errorHint are still at
    // their defaults when the search found nothing.
    if (appRequest == APPREQ_REQUEST_MAX) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "There is no request for client!");
        return CB_DONE_NOT_FOUND;
    }
    // Done before the answer is queued, so the device list is already corrected when the event
    // goes out.
    clearDataConfirmationOnFailedStart_l(appRequest, deviceId, technology, result);
    // The event holds its own copies of the values, with the enumerations as int, because the
    // entry it reports on has already left mReqList.
    mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR,
                             std::make_unique<EventAppRequestDoneToApp>(static_cast<int>(appRequest),
                                                                        static_cast<int>(result), deviceId,
                                                                        static_cast<int>(technology), errorHint),
                             false);
    // Comes last, once the client's answer is in the queue, so that a resumed reconnect does not
    // get ahead of it.
    checkNeedToResumeReconnect_l(appRequest);
    return CB_DONE_OK;
}

// A failed start on a phone that is not paired leaves no data confirmation behind.
void QlmProcedure::clearDataConfirmationOnFailedStart_l(APP_REQUEST_e _request, const std::string& _deviceId,
                                                        TECHNOLOGY_e _technology, VOSK_RESULT_e _result)
{
    QlmDiscoverdDeviceList* discovered = QlmDiscoverdDeviceList::getInstance();
    // All four conditions must hold: the device is among the discovered ones, the technology is a
    // projection one, the request was a start, and it failed. The range test relies on the order
    // of TECHNOLOGY_e: a value added between TECH_CARPLAY_WIRELESS and TECH_HICAR_WIRED is covered
    // as well, one placed outside is not.
    if (!discovered->findDevice(_deviceId) || _technology < TECH_CARPLAY_WIRELESS || _technology > TECH_HICAR_WIRED ||
        _request != APPREQ_TECHNOLOGY_START || _result == VOSKRES_SUCCESS) {
        return;
    }
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_INFO,
             "Device is not paired and not moved to KDL. Its mDataConfirmation must be reset!");
    // The applications are told of a new list just when a confirmation was set and could be reset.
    // If none was set, the second call is not made and no notice goes out.
    if (discovered->isDataConfirmation(_deviceId, _technology) &&
        discovered->setDataConfirmation(_deviceId, _technology, false)) {
        mHdlr->updateListAndNoticeToApp(DLIST_DISCOVERED, true);
    }
}

// Answers the reconnector request that belongs to the work in _info. Unlike the client callback it
// does not look at the head of the list and leaves the handler list and switch information alone;
// just the ongoing state of the device and technology is checked.
CB_DONE_TYPE QlmProcedure::sendEventAppRequestDoneToReconnectorCb_l(VOSK_RESULT_e _result, QlmReqInfo& _info)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_result:", _result, ", mReqList.size():", mReqList.size());
    const auto it = findRequestOfWork_l(REQ_TYPE_RECONNECTOR, _info);
    if (it == mReqList.end()) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "checkRequestOnReconnector_l() is false!");
        return CB_DONE_NOT_FOUND;
    }
    // The result and the sequence number must be read now, since checkAndRemoveReqList_l() takes
    // the entry out below and hands back just its code, device and technology. The cast relies on
    // the search having asked for REQ_TYPE_RECONNECTOR.
    const VOSK_RESULT_e result = finalResult(**it, _result);
    const uint32_t sequence = static_cast<const QlmReqReconnector*>(*it)->getSequence();
    RECONNECTOR_REQUEST_e request = REC_REQ_MAX;
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    unsigned int code = 0;
    // The removal is given the device and technology of the entry just found, not those of _info,
    // which may describe the work differently. Otherwise it could miss the entry or take another
    // one.
    QlmReqInfo exact;
    exact.mDeviceId = (*it)->getDeviceId();
    exact.mTechnology = (*it)->getTechnology();
    checkAndRemoveReqList_l(REQ_TYPE_RECONNECTOR, code, deviceId, technology, exact);
    // The removal reports the request as a plain number, which turns back into the reconnector's
    // own enumeration here.
    request = static_cast<RECONNECTOR_REQUEST_e>(code);
    setFoundRequestReconnector_l(_info, request, deviceId, technology);
    if (!mReqList.empty()) {
        logReqList_l();
    }
    checkAndClearOngoingState_l(deviceId, technology);
    // The answer goes to the policy manager's thread and carries the sequence number of the
    // request it belongs to, so that two starts for the same device and technology can be told
    // apart.
    mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER,
                             std::make_unique<EventRequestDoneToReconnector>(static_cast<int>(request),
                                                                             static_cast<int>(result), deviceId,
                                                                             static_cast<int>(technology), sequence),
                             false);
    return CB_DONE_OK;
}

// Closes a controller request without queueing an event: _result is just logged, and the caller
// learns the outcome from CB_DONE_OK and the fields filled in _info. The ongoing state is checked
// as in the other callbacks.
CB_DONE_TYPE QlmProcedure::sendEventAppRequestDoneToControllerCb_l(VOSK_RESULT_e _result, QlmReqInfo& _info)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_result:", _result, ", mReqList.size():", mReqList.size());
    CONTROLLER_REQUEST_e request = CON_REQ_MAX;
    std::string deviceId;
    TECHNOLOGY_e technology = TECH_MAX;
    if (!checkRequestOnController_l(request, deviceId, technology, _info)) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "checkRequestOnController_l() is false!");
        return CB_DONE_NOT_FOUND;
    }
    _info.mControllerReq = request;
    _info.mDeviceId = deviceId;
    _info.mTechnology = technology;
    if (!mReqList.empty()) {
        logReqList_l();
    }
    checkAndClearOngoingState_l(deviceId, technology);
    return CB_DONE_OK;
}
