// The core request list: the one list that work outside "PolicyMgr" (the expiry of the
// Bluetooth-disable guard) also reaches, so every operation holds mMutexCoreReqList for its
// whole walk. The count in an entry line is read under the lock too: reading the list
// unguarded would race with the other thread's change.
#include "tarq/handlers/list/QlmHandlerList.h"

#include "tarq/handlers/list/HandlerListLog.h"

using namespace handler_list_log;
using vosk::kErr;
using vosk::kWarn;

namespace {

bool isExpectedCoreRequest(COREREQ_TYPE type)
{
    return type == COREREQTYPE_DISABLE_BT || type == COREREQTYPE_WAIT_FOR_USER;
}

} // namespace

void QlmHandlerList::addCoreReqList(COREREQ_TYPE _type, std::string _deviceId, std::string _BTmac,
                                    CLIENT_TYPE_e _clientType)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_type:", number(_type), ", _deviceId:", _deviceId, ", _BTmac:", _BTmac,
             ", _clientType", static_cast<int>(_clientType));
    std::lock_guard<std::mutex> lock(mMutexCoreReqList);
    mCoreReqList.push_back(COREREQ{_type, _deviceId, _BTmac, _clientType});
}

bool QlmHandlerList::checkCoreReqListWithRequest(COREREQ_TYPE _request, std::string& deviceId)
{
    std::lock_guard<std::mutex> lock(mMutexCoreReqList);
    TARQ_LOG(HD_L, DLT_LOG_INFO, "mCoreReqList.size:", mCoreReqList.size(), ", _request:", number(_request));
    if (mCoreReqList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mCoreReqList is empty! Return!");
        return false;
    }
    bool erased = false;
    for (auto it = mCoreReqList.begin(); it != mCoreReqList.end();) {
        if (it->mCoreReqType == _request) {
            TARQ_LOG(HD_L, DLT_LOG_INFO, "Found. (*it).mDeviceId:", it->mDeviceId);
            deviceId = it->mDeviceId;
            it = mCoreReqList.erase(it);
            erased = true;
        } else {
            TARQ_LOG(HD_L, DLT_LOG_INFO, "Not same with _request. (*it).mCoreReqType):", number(it->mCoreReqType));
            ++it;
        }
    }
    return erased;
}

COREREQ_TYPE QlmHandlerList::checkCoreReqListWithDevID(std::string _deviceId, bool _readOnly)
{
    std::lock_guard<std::mutex> lock(mMutexCoreReqList);
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mCoreReqList.size:", mCoreReqList.size(), ", _deviceId:", _deviceId,
             ", _readOnly:", _readOnly);
    if (mCoreReqList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mCoreReqList is empty! Return COREREQTYPE_MAX!");
        return COREREQTYPE_MAX;
    }
    for (auto it = mCoreReqList.begin(); it != mCoreReqList.end(); ++it) {
        if (it->mDeviceId != _deviceId) {
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Not same with _deviceId. (*it).mDeviceId:", it->mDeviceId);
            continue;
        }
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Found matched with deviceId. (*it).mCoreReqType:", number(it->mCoreReqType));
        COREREQ_TYPE result = it->mCoreReqType;
        if (!isExpectedCoreRequest(result)) {
            TARQ_LOG(HD_L, DLT_LOG_ERROR, kErr, "Unexpected mCoreReqType! Set this as COREREQTYPE_MAX!");
            result = COREREQTYPE_MAX;
        }
        if (!_readOnly) {
            mCoreReqList.erase(it);
        }
        return result;
    }
    // Another phone's entry (a core's disable of Bluetooth for its own phone) is no match.
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Not found matching with _deviceId!");
    return COREREQTYPE_MAX;
}

COREREQ_TYPE QlmHandlerList::checkCoreReqListWithMacAddr(std::string& deviceId, CLIENT_TYPE_e& clientType,
                                                         std::string _mac)
{
    std::lock_guard<std::mutex> lock(mMutexCoreReqList);
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mCoreReqList.size:", mCoreReqList.size(), ", _mac :", _mac);
    if (mCoreReqList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mCoreReqList is empty! Return COREREQTYPE_MAX!");
        return COREREQTYPE_MAX;
    }
    if (_mac.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_ERROR, kErr, "mac.size() is zero. Return COREREQTYPE_MAX!");
        return COREREQTYPE_MAX;
    }
    for (auto it = mCoreReqList.begin(); it != mCoreReqList.end(); ++it) {
        if (it->mBtMacAddress != _mac) {
            // Another phone's entry: the look goes on.
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Unknown Mac Address");
            continue;
        }
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Found coreReq:", number(it->mCoreReqType));
        COREREQ_TYPE result = it->mCoreReqType;
        if (!isExpectedCoreRequest(result)) {
            TARQ_LOG(HD_L, DLT_LOG_ERROR, kErr, "Unknown mCoreReqType. coreReq:", number(it->mCoreReqType));
            result = COREREQTYPE_MAX;
        } else {
            deviceId = it->mDeviceId;
            clientType = it->mClientType;
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Extracted _deviceId :", deviceId,
                     ", _clientType:", static_cast<int>(clientType));
        }
        mCoreReqList.erase(it);
        return result;
    }
    return COREREQTYPE_MAX;
}

void QlmHandlerList::clearCoreReqList(const std::string& _deviceId, COREREQ_TYPE _request)
{
    std::lock_guard<std::mutex> lock(mMutexCoreReqList);
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _request:", number(_request),
             ", mCoreReqList.size:", mCoreReqList.size());
    if (mCoreReqList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mCoreReqList is empty! Return!");
        return;
    }
    for (auto it = mCoreReqList.begin(); it != mCoreReqList.end(); ++it) {
        if (it->mDeviceId != _deviceId) {
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Not same with _deviceId. (*it).mDeviceId):", it->mDeviceId);
            continue;
        }
        if (_request != COREREQTYPE_MAX && it->mCoreReqType != _request) {
            continue;
        }
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Found. (*it).mDeviceId:", it->mDeviceId);
        mCoreReqList.erase(it);
        return;
    }
}
