// Admission and ordering of new requests, and the queries over the request list that the
// handlers make while a request runs.
#include "tarq/procedure/ProcedureLog.h"
#include "tarq/procedure/ProcedurePartners.h"
#include "tarq/procedure/QlmProcedure.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/runtime/event/EventReconnect.h"

namespace {

using procedure_log::tag;
using vosk::kErr;
using vosk::kWarn;

// Decides whether a new request may join mReqList, and answers questions about the requests
// already there. For a client request, handleAppReq asks in a fixed order: must it wait for the
// reconnection, must it wait for the first USB scan, may it stand beside the pending requests, and
// where does it go. The checks themselves leave mReqList unchanged; the caller pushes the request
// to the front or back, or returns EVT_DONE_RETRY without queuing it. Later steps rely on earlier
// ones, so the order of the calls matters. The remaining methods look up facts about the pending
// requests or, once the list has run empty, post the event that resumes a suspended reconnection.
APP_REQUEST_e appRequestOf(const QlmRequest& _request)
{
    // Preset to the end marker: if getRequest leaves the code untouched, the result matches none
    // of the codes the checks below compare with.
    APP_REQUEST_e code = APPREQ_REQUEST_MAX;
    _request.getRequest(code);
    return code;
}

bool isOneOf(APP_REQUEST_e _code, std::initializer_list<APP_REQUEST_e> _codes)
{
    for (APP_REQUEST_e code : _codes) {
        if (code == _code) {
            return true;
        }
    }
    return false;
}

// The wired technologies that the known list marks temporarily not available at the daemon's
// start, until the USB device service finds the phone on its port.
constexpr TECHNOLOGY_e kWiredTechnologies[] = {TECH_CARPLAY_WIRED,     TECH_ANDROIDAUTO_WIRED, TECH_MIRRORLINK_WIRED,
                                               TECH_BCL_ANDROID_WIRED, TECH_BCL_IOS_WIRED,     TECH_HICAR_WIRED};

} // namespace

// True means "not yet": handleAppReq then returns EVT_DONE_RETRY and queues nothing.
// answerAppRequestGivenUp asks the same question again, there only to choose its log line.
bool QlmProcedure::checkNeedToWaitForFirstUsbScan_l(QlmRequest* _requestObj)
{
    // The order of the tests matters: null is ruled out before any access, and the type before an
    // application code is read from the request. All but a client's START pass without waiting.
    if (_requestObj == nullptr || _requestObj->getType() != REQ_TYPE_CLIENT ||
        appRequestOf(*_requestObj) != APPREQ_TECHNOLOGY_START) {
        return false;
    }
    const TECHNOLOGY_e technology = _requestObj->getTechnology();
    // Only a wired START can wait, and only while getReliabilityOnUSB() is false; once it turns
    // true this check holds nothing back.
    if (!mUtilDevice.isTechnologyWired(technology) || mUtil.getReliabilityOnUSB()) {
        return false;
    }
    // Until the first scan, "temporarily not available" only says that the port was not looked
    // at yet: the phone may well be there, and its session is about to be reconnected. Served
    // now, the connect would fall back to a wireless variant or be refused.
    QlmKnownDeviceList* known = QlmKnownDeviceList::getInstance();
    const std::string& deviceId = _requestObj->getDeviceId();
    // Looks at all wired technologies of the phone, not just the requested one. A START of
    // TECH_CARPLAY_WIRED also waits when the same phone has TECH_BCL_IOS_WIRED both supported and
    // temporarily not available. Both marks are needed: a technology without the supported mark
    // delays nothing.
    for (TECHNOLOGY_e wired : kWiredTechnologies) {
        if (known->isTechInDevIDStatusOn(deviceId, wired, SESSION_STATE_SUPPORTED) &&
            known->isTechInDevIDStatusOn(deviceId, wired, SESSION_STATE_TEMP_NOT_AVAILABLE)) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "The first USB scan is not over: wait for it. _deviceId:", deviceId,
                     ", wired:", wired, getTechnologyName(wired));
            return true;
        }
    }
    return false;
}

// Does not look at the operating mode itself: both callers test for OPMODE_RECONNECT first, and
// without that test nearly every client request would be postponed.
bool QlmProcedure::checkNeedToPostponeRequestOnReconnectMode_l(QlmRequest* _requestObj)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "");
    if (_requestObj == nullptr) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "_requestObj is nullptr! Return!");
        return false;
    }
    if (_requestObj->getType() != REQ_TYPE_CLIENT) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Need not to postpone. reqType:", _requestObj->getType());
        return false;
    }
    const APP_REQUEST_e code = appRequestOf(*_requestObj);
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_requestObj.request:", code, getAppRequestName(code));
    // Abort and prioritise are the only client requests let through during a reconnection. A
    // reject is postponed here, although it may overtake pending client requests in
    // checkNeedToAdjustRequestOrder_l.
    if (isOneOf(code, {APPREQ_TECHNOLOGY_ABORT, APPREQ_PRIORITIZEDDEVICE_SET})) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Need not to postpone.");
        return false;
    }
    // A request waits for the reconnection to end; it is tried again every pause.
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Need to postpone!");
    return true;
}

// True means the request may stand in mReqList beside what is pending. Client requests tolerate
// each other, while a reconnector's request needs an empty list. On false, handleAppReq has the
// request tried again later.
bool QlmProcedure::checkRequestExclusiveHandlingCondition_l(QlmRequest* _requestObj)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "");
    if (_requestObj == nullptr) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "_requestObj is null! Return!");
        return false;
    }
    // Comes before the look at the type, so an empty list admits a request of any type, including
    // those refused further down.
    if (mReqList.empty()) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "mReqList is empty. Return OK.");
        return true;
    }
    const TARQ_REQUEST_TYPE_e type = _requestObj->getType();
    if (type == REQ_TYPE_CLIENT) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "case REQ_TYPE_CLIENT:");
        const APP_REQUEST_e code = appRequestOf(*_requestObj);
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_requestObj->getRequest(appReq):", code);
        // Abort and prioritise are admitted whatever is pending, even a reconnector's request; the
        // order check then places them in front of it.
        if (code == APPREQ_TECHNOLOGY_ABORT) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Abort Request. Return.");
            return true;
        }
        if (code == APPREQ_PRIORITIZEDDEVICE_SET) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Prioritize Request. Return.");
            return true;
        }
    } else if (type == REQ_TYPE_RECONNECTOR) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "case REQ_TYPE_RECONNECTOR:");
        RECONNECTOR_REQUEST_e code = REC_REQ_MAX;
        // Read for the log only; the code of a reconnector's request has no say in the result.
        _requestObj->getRequest(code);
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_requestObj->getRequest(reconnectorReq):", code);
    } else {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "Unexpected reqType! Return!");
        return false;
    }
    // An empty device id is only logged, it does not refuse the request.
    if (_requestObj->getDeviceId().empty()) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_WARN, kWarn, "reqDevId is empty!");
    }
    // For a client request the first pending entry that is not a client's decides. With a client
    // START followed by a reconnector's request in the list, a new STOP skips the START, meets the
    // reconnector's entry and gets false. For a reconnector's request the very first entry already
    // ends the loop with false.
    for (const QlmRequest* pending : mReqList) {
        if (type == REQ_TYPE_CLIENT && pending->getType() == REQ_TYPE_CLIENT) {
            continue;
        }
        // Equal types can only mean two reconnector requests here: client pairs were skipped
        // above, and other types of new request have already returned.
        if (pending->getType() == type) {
            // The request waits for the one before it: it is tried again.
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Same request from reconnector or controller exists! Return!");
            return false;
        }
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "There is a different type of request already! Return! ");
        if (pending->getType() == REQ_TYPE_CLIENT) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "request in the list (type.client) : ", appRequestOf(*pending));
        } else if (pending->getType() == REQ_TYPE_RECONNECTOR) {
            RECONNECTOR_REQUEST_e code = REC_REQ_MAX;
            pending->getRequest(code);
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "request in the list (type.reconnector) : ", code);
        } else if (pending->getType() == REQ_TYPE_CONTROLLER) {
            CONTROLLER_REQUEST_e code = CON_REQ_MAX;
            pending->getRequest(code);
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "request in the list (type.controller) : ", code);
        } else {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "Unexpected request type! Return!");
        }
        return false;
    }
    // Reached only by a client request when all pending entries are client requests too.
    return true;
}

// A pending request of the same code and device is a duplicate; for a START the technology
// must match too, so a START of another technology of the same phone waits its turn.
REQ_ORDER_e QlmProcedure::checkNeedToAdjustRequestOrder_l(QlmRequest* _requestObj)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "");
    if (_requestObj == nullptr) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_ERROR, kErr, "_requestObj is nullptr! Return!");
        return REQ_ORDER_INVALID;
    }
    // With nothing pending there is nothing to overtake or repeat; handleAppReq appends the
    // request and dispatches it at once.
    if (mReqList.empty()) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "mReqList is empty");
        return REQ_ORDER_MID;
    }
    const APP_REQUEST_e code = appRequestOf(*_requestObj);
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_requestObj.request:", code, getAppRequestName(code));
    const bool overtakes = isOneOf(code, {APPREQ_TECHNOLOGY_ABORT, APPREQ_DEVICE_REJECT, APPREQ_PRIORITIZEDDEVICE_SET});
    // Walks from the front, and the first entry that allows a decision ends the search; entries
    // behind it are not looked at.
    for (const QlmRequest* pending : mReqList) {
        if (pending->getType() == REQ_TYPE_CLIENT) {
            const APP_REQUEST_e pendingCode = appRequestOf(*pending);
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Stored request's type is client > ", pendingCode,
                     getAppRequestName(pendingCode), ", srcDevId: ", pending->getDeviceId());
            // With a START of TECH_CARPLAY_WIRED pending for device 7, a START of
            // TECH_ANDROIDAUTO_WIRED for device 7 is no duplicate. It matches no other rule
            // either, so it ends as REQ_ORDER_LOW and is tried again. For codes other than START
            // the technology is ignored.
            const bool sameTechnology =
                code != APPREQ_TECHNOLOGY_START || pending->getTechnology() == _requestObj->getTechnology();
            if (pendingCode == code && pending->getDeviceId() == _requestObj->getDeviceId() && sameTechnology) {
                TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG,
                         "Duplicated Client Request on same device. Need to send RequestDone with Error");
                return REQ_ORDER_DUPLICATED;
            }
            if (overtakes && isOneOf(pendingCode, {APPREQ_TECHNOLOGY_START, APPREQ_TECHNOLOGY_STOP,
                                                   APPREQ_DEVICE_DELETE, APPREQ_SUSPEND})) {
                return REQ_ORDER_HIGH;
            }
        } else if (pending->getType() == REQ_TYPE_RECONNECTOR) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Stored request's type is reconnector.");
            // In handleAppReq the exclusive check has already sent other client requests away
            // while a reconnector's entry is pending, so what arrives here from there is an abort
            // or a prioritise, and the answer is REQ_ORDER_HIGH.
            return isOneOf(code, {APPREQ_TECHNOLOGY_ABORT, APPREQ_PRIORITIZEDDEVICE_SET}) ? REQ_ORDER_HIGH
                                                                                          : REQ_ORDER_MID;
        }
    }
    // Only other client requests are pending and none is repeated or overtaken. The caller does
    // not queue the request but has it tried again, so an ordinary START, STOP or delete enters
    // only once the list is empty.
    return REQ_ORDER_LOW;
}

bool QlmProcedure::checkRequestNeedToMeetMaxSlot_l()
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "");
    if (mReqList.empty()) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "mReqList is empty! Return!");
        return false;
    }
    // Only the front entry counts. When an abort has been pushed in front of a pending START, the
    // answer is false until the START is at the front again.
    const QlmRequest* front = mReqList.front();
    if (front->getType() != REQ_TYPE_CLIENT) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "No. Request's type is not client.");
        return false;
    }
    const APP_REQUEST_e code = appRequestOf(*front);
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Extracted client's request : ", code, getAppRequestName(code));
    if (code == APPREQ_TECHNOLOGY_START) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Yes. Request needs to meet max slot.");
        return true;
    }
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "No. Request is not appropriate.");
    return false;
}

bool QlmProcedure::checkNeedToCheckSkipPontiloOn1stRoundInRequest_l(std::string _deviceId, TECHNOLOGY_e _technology,
                                                                    TARQ_REQUEST_TYPE_e _reqType,
                                                                    unsigned int _request)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", _technology,
             ", _reqType:", _reqType, ", _request:", _request);
    if (mReqList.empty()) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "mReqList is empty! Return!");
        return false;
    }
    for (const QlmRequest* pending : mReqList) {
        // The type has to match along with the code, because the number in _request comes from a
        // different enumeration for each type of request. False is returned both when nothing
        // matches and when the matching request has its flag off.
        if (pending->getDeviceId() == _deviceId && pending->getTechnology() == _technology &&
            pending->getType() == _reqType && pending->getRequestCode() == _request) {
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG,
                     "Found. needToCheckSkipPontiloOn1stRound:", pending->getNeedToCheckSkipPontiloOn1stRound());
            return pending->getNeedToCheckSkipPontiloOn1stRound();
        }
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Unmatched request: deviceId:", pending->getDeviceId(),
                 ", tech:", pending->getTechnology(), getTechnologyName(pending->getTechnology()),
                 ", reqType:", pending->getType(), ", request:", pending->getRequestCode());
    }
    return false;
}

void QlmProcedure::checkNeedToResumeReconnect_l(APP_REQUEST_e _request)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_request:", _request, getAppRequestName(_request));
    if (!isOneOf(_request, {APPREQ_TECHNOLOGY_START, APPREQ_TECHNOLOGY_STOP, APPREQ_TECHNOLOGY_ABORT,
                            APPREQ_DEVICE_DELETE, APPREQ_DEVICE_REJECT})) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_request need not checking resume reconnect. Return!");
        return;
    }
    // The finished request must have left mReqList before this call, otherwise it counts as
    // pending itself and the reconnection stays suspended.
    if (!mReqList.empty()) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG,
                 "mReqList is not empty. Need to wait for the existing Req item to proceed");
        return;
    }
    if (BY_RECONNECT_HANDLER(checkSuspendedReconnectItem)) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Try to resume Suspended Reconnection");
        // The resumption is not carried out here, only posted as an event for
        // THREAD_POLICY_MANAGER.
        mUtilEvent.pushAndNotify(THREAD_POLICY_MANAGER,
                                 std::make_unique<EventReconnectSuspend>(ReconnectSuspension::Resume()), false);
    }
}
