// Lookups over the request list, the removal of a finished reconnector or controller request,
// and the conversion of a core's reported request into the client request it answers.
#include <algorithm>
#include <vector>

#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/procedure/ProcedureLog.h"
#include "tarq/procedure/QlmProcedure.h"

namespace {

using procedure_log::tag;
using vosk::kErr;
using vosk::kWarn;

// The CarLife technologies: the daemon carries out a request for one of them under the variant
// the phone offers (a wired request becomes the one the phone announced, wired or wireless, of its
// system or still unknown), and the service reports the session under the system the phone told.
bool isCarLife(TECHNOLOGY_e _technology)
{
    switch (_technology) {
    case TECH_BCL_ANDROID_WIRELESS:
    case TECH_BCL_ANDROID_WIRED:
    case TECH_BCL_IOS_WIRELESS:
    case TECH_BCL_IOS_WIRED:
    case TECH_BCL_UNKNOWN_WIRELESS:
        return true;
    default:
        return false;
    }
}

} // namespace

bool QlmProcedure::checkReqType_l(const std::string& _deviceId, TECHNOLOGY_e _technology, TARQ_REQUEST_TYPE_e& _type)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_INFO, "_deviceId:", _deviceId, ", _technology:", _technology);
    if (mReqList.empty()) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_WARN, kWarn, "mReqList is empty! Return!");
        return false;
    }
    for (const QlmRequest* pending : mReqList) {
        TECHNOLOGY_e pair = TECH_MAX;
        mUtilDevice.getPairWireTech(pending->getTechnology(), pair);
        if (pending->getDeviceId() == _deviceId && (_technology == pending->getTechnology() || _technology == pair)) {
            _type = pending->getType();
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_INFO, "Found! RequestType : ", _type);
            return true;
        }
    }
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_INFO, "Not Found Request Item");
    return false;
}

bool QlmProcedure::checkDeviceInRequest_l(std::string _deviceId, TARQ_REQUEST_TYPE_e _reqType, unsigned int& _request)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _reqType:", _reqType);
    if (mReqList.empty()) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_WARN, kWarn, "mReqList is empty! Return!");
        return false;
    }
    for (const QlmRequest* pending : mReqList) {
        if (pending->getType() == _reqType && pending->getDeviceId() == _deviceId) {
            _request = pending->getRequestCode();
            TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Found. Extarcted _request:", _request);
            return true;
        }
    }
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Not Found");
    return false;
}

// A wireless CarLife phone announces no system, so its connect is asked for under the unknown
// wireless CarLife technology, while the service reports the session under the system the phone
// then told (Android or iOS): that report answers the request.
bool QlmProcedure::resolvesUnknownCarLife(TECHNOLOGY_e _requested, TECHNOLOGY_e _reported)
{
    return _requested == TECH_BCL_UNKNOWN_WIRELESS &&
           (_reported == TECH_BCL_ANDROID_WIRELESS || _reported == TECH_BCL_IOS_WIRELESS);
}

// The technologies the work of a request may run or report under: the one asked for, its
// wired/wireless twin, and for a CarLife request every CarLife technology, as the daemon changes
// such a request into the variant the phone offers and the phone tells its system only in the
// session (a phone has one CarLife session at a time).
std::vector<TECHNOLOGY_e> QlmProcedure::workTechnologies_l(TECHNOLOGY_e _requested) const
{
    if (isCarLife(_requested)) {
        return {TECH_BCL_ANDROID_WIRELESS, TECH_BCL_ANDROID_WIRED, TECH_BCL_IOS_WIRELESS, TECH_BCL_IOS_WIRED,
                TECH_BCL_UNKNOWN_WIRELESS};
    }
    std::vector<TECHNOLOGY_e> technologies{_requested};
    TECHNOLOGY_e pair = TECH_MAX;
    mUtilDevice.getPairWireTech(_requested, pair);
    if (pair != TECH_MAX) {
        technologies.push_back(pair);
    }
    return technologies;
}

// Whether work reported under one technology is the work a request asked for (one of its work
// technologies). A request of no technology (a removal) is carried out by whatever work its
// device needs (a session's end, the Bluetooth application's removal, a port reset), so any of
// it answers it.
bool QlmProcedure::isRequestedTechnology_l(TECHNOLOGY_e _requested, TECHNOLOGY_e _reported) const
{
    if (_requested == TECH_MAX) {
        return true;
    }
    const std::vector<TECHNOLOGY_e> technologies = workTechnologies_l(_requested);
    return std::find(technologies.begin(), technologies.end(), _reported) != technologies.end();
}

// The request of the kind that the finished work belongs to: with the work's device id, the
// first request of that device for the technology the work was asked for; without one, the
// first request of the kind.
std::list<QlmRequest*>::iterator QlmProcedure::findRequestOfWork_l(TARQ_REQUEST_TYPE_e _type, const QlmReqInfo& _work)
{
    for (auto it = mReqList.begin(); it != mReqList.end(); ++it) {
        const QlmRequest* pending = *it;
        if (pending->getType() != _type) {
            continue;
        }
        if (_work.mDeviceId.empty()) {
            return it;
        }
        if (pending->getDeviceId() != _work.mDeviceId) {
            continue;
        }
        if (_work.mTechnology == TECH_MAX || isRequestedTechnology_l(pending->getTechnology(), _work.mTechnology)) {
            return it;
        }
    }
    return mReqList.end();
}

bool QlmProcedure::checkAndRemoveReqList_l(TARQ_REQUEST_TYPE_e _type, unsigned int& _request, std::string& _deviceId,
                                           TECHNOLOGY_e& _technology, const QlmReqInfo& _work)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "[Before] mReqList.size():", mReqList.size());
    if (mReqList.empty()) {
        return false;
    }
    const auto it = findRequestOfWork_l(_type, _work);
    if (it == mReqList.end()) {
        TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "[After] mReqList.size():", mReqList.size());
        return false;
    }
    _request = (*it)->getRequestCode();
    _deviceId = (*it)->getDeviceId();
    _technology = (*it)->getTechnology();
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "Matched request:", _request, ", deviceId:", _deviceId,
             ", technology:", _technology, getTechnologyName(_technology));
    eraseRequest_l(it);
    mHdlrList->clearAppReqList();
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "[After] mReqList.size():", mReqList.size());
    return true;
}

bool QlmProcedure::checkRequestOnReconnector_l(RECONNECTOR_REQUEST_e& _request, std::string& _deviceId,
                                               TECHNOLOGY_e& _technology)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_INFO, "");
    // A reconnector that gave up waiting names neither device nor technology: it waits for one
    // answer at a time, so its request is the first of its kind.
    unsigned int code = 0;
    if (!checkAndRemoveReqList_l(REQ_TYPE_RECONNECTOR, code, _deviceId, _technology, QlmReqInfo())) {
        return false;
    }
    _request = static_cast<RECONNECTOR_REQUEST_e>(code);
    return true;
}

bool QlmProcedure::checkRequestOnController_l(CONTROLLER_REQUEST_e& _request, std::string& _deviceId,
                                              TECHNOLOGY_e& _technology, const QlmReqInfo& _work)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "");
    unsigned int code = 0;
    if (!checkAndRemoveReqList_l(REQ_TYPE_CONTROLLER, code, _deviceId, _technology, _work)) {
        return false;
    }
    _request = static_cast<CONTROLLER_REQUEST_e>(code);
    return true;
}

bool QlmProcedure::convertRequest_l(VOSK_REQUEST_e _srcReq, APP_REQUEST_e& _destReq)
{
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_DEBUG, "_srcReq:", _srcReq);
    if (_srcReq == VOSK_REQ_SESSION_CONNECT) {
        _destReq = APPREQ_TECHNOLOGY_START;
        return true;
    }
    if (_srcReq == VOSK_REQ_SESSION_DISCONNECT) {
        _destReq = APPREQ_TECHNOLOGY_STOP;
        return true;
    }
    TARQ_LOG(TARQ_PROCEDURE, DLT_LOG_WARN, kWarn, "Unexpected _srcReq!");
    return false;
}
