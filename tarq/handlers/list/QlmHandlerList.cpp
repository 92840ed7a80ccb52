// The bookkeeping lists of the handlers.
#include "tarq/handlers/list/QlmHandlerList.h"

#include "tarq/handlers/list/HandlerListLog.h"

using namespace handler_list_log;

DltContext QlmHandlerList::HD_L = {};

std::list<APPREQ> QlmHandlerList::mAppReqList;
std::list<APPREQBT> QlmHandlerList::mAppReqListBT;
std::list<APPREQMEDIA> QlmHandlerList::mAppReqListMedia;
std::list<COREREQ> QlmHandlerList::mCoreReqList;
std::mutex QlmHandlerList::mMutexCoreReqList;

std::list<TIMED_DEVID_TECH> QlmHandlerList::mSessionTimeoutList;
std::list<TIMED_DEVID_TECH> QlmHandlerList::mBTTimeoutList;
std::list<USBREQ> QlmHandlerList::mUSBTimeoutList;
std::list<USBREQ> QlmHandlerList::mAnsweredUsbReqList;
std::list<MEDIAREQ> QlmHandlerList::mMediaTimeoutList;
std::list<DEVID_TECH> QlmHandlerList::mAbnormalDisconnectReqList;

std::list<USBREQ> QlmHandlerList::mUsbPortReqList;
std::list<PORT_RESET> QlmHandlerList::mPortResetList;
std::list<DEVID_TECH> QlmHandlerList::mUsbAddInReconnList;
std::list<CAPAREQ> QlmHandlerList::mCapaReqList;
std::list<TECHNOLOGY_e> QlmHandlerList::mTechListToDisconnect;

std::list<DEVID_TECH> QlmHandlerList::mConnectedBeforeDisconnectReqList;
std::list<DEVID_TECH> QlmHandlerList::mDeviceConnectedBeforeReplace;
std::list<DEVID_TECH> QlmHandlerList::mDeviceNeedToCheckMerge;
std::list<DEVID_TECH> QlmHandlerList::mDeviceNeedToDisconnectHFP;
std::list<DEVID_TECH> QlmHandlerList::mConnectRequestedList;
std::list<std::string> QlmHandlerList::mAbnormalDisconnectOnCpwlAfterReqForCpwdList;
std::list<std::string> QlmHandlerList::mWifiStartFromMdList;
std::list<REMOVED_DEVICE_INFO> QlmHandlerList::mRemoveRequestedBtList;
std::list<DEVID_TECH> QlmHandlerList::mLinklossRetryDeviceList;
std::list<std::string> QlmHandlerList::mRemoteRemoveReqList;
std::list<std::string> QlmHandlerList::mAAUserSwitchList;

QlmHandlerList::QlmHandlerList()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(HD_L, "HD_L", "QlmHandlerList");
    debug("QlmHandlerList", "constructor");
}

QlmHandlerList::~QlmHandlerList()
{
    debug("~QlmHandlerList", "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(HD_L);
}

void QlmHandlerList::clearAllLists()
{
    mAppReqList.clear();
    mAppReqListBT.clear();
    mAppReqListMedia.clear();
    {
        std::lock_guard<std::mutex> lock(mMutexCoreReqList);
        mCoreReqList.clear();
    }
    mSessionTimeoutList.clear();
    mBTTimeoutList.clear();
    mUSBTimeoutList.clear();
    mAnsweredUsbReqList.clear();
    mMediaTimeoutList.clear();
    mAbnormalDisconnectReqList.clear();
    mUsbPortReqList.clear();
    mPortResetList.clear();
    mUsbAddInReconnList.clear();
    mCapaReqList.clear();
    mTechListToDisconnect.clear();
    mConnectedBeforeDisconnectReqList.clear();
    mDeviceConnectedBeforeReplace.clear();
    mDeviceNeedToCheckMerge.clear();
    mDeviceNeedToDisconnectHFP.clear();
    mConnectRequestedList.clear();
    mAbnormalDisconnectOnCpwlAfterReqForCpwdList.clear();
    mWifiStartFromMdList.clear();
    mRemoveRequestedBtList.clear();
    mLinklossRetryDeviceList.clear();
    mRemoteRemoveReqList.clear();
    mAAUserSwitchList.clear();
}

// ---- mAppReqList ----

void QlmHandlerList::addAppReqList(APPREQ_TYPE _type, std::string _deviceId, std::string _deviceIdToReplace,
                                   TECHNOLOGY_e _technology, TECHNOLOGY_e _technologyToReplace, bool flag)
{
    info(__func__, "_type:", text(_type), " _deviceId:", _deviceId, ", _deviceIdToReplace:", _deviceIdToReplace,
         ", _technology:", text(_technology), ", _technologyToReplace:", text(_technologyToReplace));
    mAppReqList.push_back(APPREQ{_deviceId, _deviceIdToReplace, _type, _technology, _technologyToReplace, flag});
}

APPREQ_TYPE QlmHandlerList::checkAppReqList(std::string _deviceId)
{
    info(__func__, "_deviceId:", _deviceId, ", mAppReqList.size():", mAppReqList.size());
    if (mAppReqList.empty()) {
        warn(__func__, "mAppReqList is empty! Return!");
        return APPREQ_MAX;
    }
    for (auto it = mAppReqList.begin(); it != mAppReqList.end(); ++it) {
        if (it->mDeviceId == _deviceId) {
            info(__func__, "Found matched with deviceId. (*it).mAppReqType:", number(it->mAppReqType));
            const APPREQ_TYPE type = it->mAppReqType;
            mAppReqList.erase(it);
            return type;
        }
        info(__func__, "Not same with _deviceId. (*it).mDeviceId):", it->mDeviceId);
    }
    warn(__func__, "Not found matching with _deviceId!");
    return APPREQ_MAX;
}

APPREQ_TYPE QlmHandlerList::checkAppReqList(const std::string& _deviceId, TECHNOLOGY_e& technology,
                                            std::string& otherDeviceId, TECHNOLOGY_e& technologyToReplace,
                                            bool& flag)
{
    info(__func__, "_deviceId:", _deviceId, ", mAppReqList.size():", mAppReqList.size());
    if (mAppReqList.empty()) {
        warn(__func__, "mAppReqList is empty! Return!");
        return APPREQ_MAX;
    }
    for (auto it = mAppReqList.begin(); it != mAppReqList.end(); ++it) {
        if (it->mDeviceId != _deviceId && it->mDeviceIdToReplace != _deviceId) {
            error(__func__, "Unknown Device Id:", _deviceId);
            continue;
        }
        switch (it->mAppReqType) {
        case APPREQ_CONN:
            info(__func__, "appReq: Connect");
            otherDeviceId = it->mDeviceIdToReplace;
            break;
        case APPREQ_DISCONN_LASTCONNECTED_OFF:
        case APPREQ_DISCONN_LASTCONNECTED_ON:
            info(__func__, "appReq: Disconnect");
            break;
        case APPREQ_DISCONN_RECOVERY:
            info(__func__, "appReq: Disconnect Recovery");
            break;
        case APPREQ_DISCONN_FROM_CONTROLLER:
        case APPREQ_DISCONN_RECOVERY_FROM_CONTROLLER:
            info(__func__, "appReq: Disconnect from controller");
            break;
        case APPREQ_DISCONN_TIMEOUT:
            info(__func__, "appReq: Disconnect Timeout");
            break;
        case APPREQ_REPLACE:
            info(__func__, "appReq: Replace Connect");
            otherDeviceId = it->mDeviceId;
            technology = it->mTechnology;
            technologyToReplace = it->mTechnologyToReplace;
            flag = it->mFlag;
            break;
        case APPREQ_DEL:
            info(__func__, "appReq: Remove");
            break;
        case APPREQ_FACTORY_RESET:
            info(__func__, "appReq: Factory Reset");
            break;
        case APPREQ_EMERGENCY_CALL:
            info(__func__, "appReq: Emeregency Call");
            break;
        default:
            error(__func__, "Unknown mAppReqType. appReq:", number(it->mAppReqType));
            break;
        }
        const APPREQ_TYPE type = it->mAppReqType;
        mAppReqList.erase(it);
        return type;
    }
    return APPREQ_MAX;
}

bool QlmHandlerList::checkAppReqListOnAAWL(std::string _deviceId, bool _isReadOnly)
{
    info(__func__, "_deviceId:", _deviceId, ", _isReadOnly:", _isReadOnly, ", mAppReqList's size:",
         mAppReqList.size());
    if (mAppReqList.empty()) {
        info(__func__, "AppReq list empty");
        return false;
    }
    for (auto it = mAppReqList.begin(); it != mAppReqList.end(); ++it) {
        if (it->mDeviceId == _deviceId && it->mTechnology == TECH_ANDROIDAUTO_WIRELESS) {
            info(__func__, "AAWL Connect");
            if (!_isReadOnly) {
                mAppReqList.erase(it);
            }
            return true;
        }
    }
    return false;
}

bool QlmHandlerList::isAppReqListEmpty()
{
    info(__func__, "mAppReqList.size:", mAppReqList.size());
    return mAppReqList.empty();
}

void QlmHandlerList::clearAppReqList()
{
    debug(__func__);
    if (mAppReqList.empty()) {
        alreadyEmpty(__func__, "mAppReqList is already empty!");
        return;
    }
    mAppReqList.clear();
}

// ---- mAppReqListBT ----

void QlmHandlerList::addAppReqListBT(APPREQ_TYPE _type, std::string _mac, std::string _deletedDeviceId,
                                     TECHNOLOGY_e _tech, bool _isReconnect, TECHNOLOGY_e _techAppReq,
                                     std::string _newDeviceId, TECHNOLOGY_e _techForReplace)
{
    info(__func__, "_type:", text(_type), ", _mac:", _mac, ", _deletedDeviceId:", _deletedDeviceId,
         ", _tech:", text(_tech), ", _isReconnect:", _isReconnect, ", _techAppReq:", text(_techAppReq),
         ", _newDeviceId:", _newDeviceId, ", _techForReplace:", text(_techForReplace));
    mAppReqListBT.push_back(
        APPREQBT{_deletedDeviceId, _newDeviceId, _type, _tech, _techForReplace, _techAppReq, _mac, _isReconnect});
}

bool QlmHandlerList::checkAppReqListBT(std::string _mac, APPREQ_TYPE _type)
{
    info(__func__, "_mac:", _mac, ", _type:", text(_type));
    if (mAppReqListBT.empty()) {
        info(__func__, "AppReqBT list empty");
        return false;
    }
    for (const APPREQBT& entry : mAppReqListBT) {
        if (entry.mMacAddress == _mac && entry.mAppReqType == _type) {
            info(__func__, "found device has the same mac and request type");
            return true;
        }
    }
    return false;
}

bool QlmHandlerList::takeAppReqListBT(const std::string& _mac, APPREQ_TYPE _type, std::string& _deviceId,
                                      TECHNOLOGY_e& _technology)
{
    info(__func__, "_mac:", _mac, ", _type:", text(_type));
    for (auto it = mAppReqListBT.begin(); it != mAppReqListBT.end(); ++it) {
        if (it->mMacAddress == _mac && it->mAppReqType == _type) {
            _deviceId = it->mDeviceId;
            _technology = it->mTechnology;
            mAppReqListBT.erase(it);
            return true;
        }
    }
    return false;
}

APPREQ_TYPE QlmHandlerList::checkAppReqListBT(std::string& _deviceId, TECHNOLOGY_e& _technology, std::string _mac,
                                              TECHNOLOGY_e& _technologyForReplace, std::string& _deviceIdForReplace,
                                              TECHNOLOGY_e& _technologyAppRequest, bool& _isReconnect,
                                              bool _removeMatchedItem)
{
    info(__func__, "mAppReqListBT.size:", mAppReqListBT.size(), ", _mac:", _mac, ", _removeMatchedItem:",
         _removeMatchedItem);
    if (mAppReqListBT.empty()) {
        warn(__func__, "mAppReqListBT.size() is zero. Return APPREQTYPE_MAX!");
        return APPREQ_MAX;
    }
    if (_mac.empty()) {
        error(__func__, "mac.size() is zero. Return APPREQTYPE_MAX!");
        return APPREQ_MAX;
    }
    for (auto it = mAppReqListBT.begin(); it != mAppReqListBT.end(); ++it) {
        if (it->mMacAddress != _mac) {
            warn(__func__, "Not-found _mac! Try next item! (*it).mMacAddress:", it->mMacAddress);
            continue;
        }
        info(__func__, "Found _mac. It's mAppReqType:", text(it->mAppReqType));
        APPREQ_TYPE result = it->mAppReqType;
        switch (it->mAppReqType) {
        case APPREQ_DISCONN_FROM_CONTROLLER:
        case APPREQ_DISCONN_WITHOUT_RESPONSE:
        case APPREQ_BT_DISCONN_LASTCONNECTED_OFF:
        case APPREQ_BT_DISCONN_LASTCONNECTED_ON:
        case APPREQ_BT_DISCONN_LASTCONNECTED_ON_FRX:
        case APPREQ_BT_DISCONN_BY_AAWL_FAIL:
        case APPREQ_BT_DISCONN_ALONE_SPP:
        case APPREQ_DEL:
        case APPREQ_ABORT:
        case APPREQ_FACTORY_RESET:
        case APPREQ_SET_DIAG:
            _deviceId = it->mDeviceId;
            _technology = it->mTechnology;
            _technologyAppRequest = it->mTechnologyAppRequest;
            break;
        case APPREQ_CONN_RECOVERY:
        case APPREQ_DISCONN_RECOVERY:
        case APPREQ_DISCONN_TIMEOUT:
        case APPREQ_REPLACE:
            _deviceId = it->mDeviceId;
            _technology = it->mTechnology;
            _technologyAppRequest = it->mTechnologyAppRequest;
            _deviceIdForReplace = it->mDeviceIdForReplace;
            _technologyForReplace = it->mTechnologyForReplace;
            break;
        case APPREQ_BT_CONN:
            _deviceId = it->mDeviceId;
            _technology = it->mTechnology;
            _technologyAppRequest = it->mTechnologyAppRequest;
            _deviceIdForReplace = it->mDeviceIdForReplace;
            _isReconnect = it->mIsReconnect;
            break;
        default:
            error(__func__, "Unexpected mAppReqType! Set mAppReqType with APPREQTYPE_MAX");
            result = APPREQ_MAX;
            break;
        }
        info(__func__, "Extracted info. >>>", " _deviceId:", _deviceId, ", _technology:", text(_technology),
             ", _deviceIdForReplace:", _deviceIdForReplace, ", _technologyForReplace:", text(_technologyForReplace),
             ", _technologyAppRequest:", text(_technologyAppRequest), ", _isReconnect:", _isReconnect);
        if (_removeMatchedItem) {
            mAppReqListBT.erase(it);
        }
        return result;
    }
    return APPREQ_MAX;
}

bool QlmHandlerList::isAppReqListBTEmpty()
{
    info(__func__, "mAppReqListBT.size:", mAppReqListBT.size());
    return mAppReqListBT.empty();
}

void QlmHandlerList::clearAppReqListBT()
{
    info(__func__);
    if (mAppReqListBT.empty()) {
        alreadyEmpty(__func__, "mAppReqListBT is already empty!");
        return;
    }
    mAppReqListBT.clear();
}

// ---- mAppReqListMedia ----

void QlmHandlerList::addAppReqListMedia(std::string _deviceId, APPREQ_TYPE _type, TECHNOLOGY_e _tech,
                                        const USB_INFO_s& usbInfo)
{
    info(__func__, "_deviceId:", _deviceId, ", _type:", text(_type), ", _tech:", text(_tech));
    mAppReqListMedia.push_back(APPREQMEDIA{_deviceId, _type, _tech, usbInfo});
}

APPREQ_TYPE QlmHandlerList::checkAppReqListMedia(std::string& _deviceId, TECHNOLOGY_e& _technology,
                                                 USB_INFO_s& usbInfo, bool _readOnly)
{
    info(__func__, "mAppReqListMedia.size:", mAppReqListMedia.size(), ", _deviceId:", _deviceId,
         ", _technology:", number(_technology), ", _readOnly:", _readOnly);
    if (mAppReqListMedia.empty()) {
        warn(__func__, "mAppReqListMedia.size() is zero. Return APPREQTYPE_MAX!");
        return APPREQ_MAX;
    }
    for (auto it = mAppReqListMedia.begin(); it != mAppReqListMedia.end(); ++it) {
        if (it->mDeviceId != _deviceId) {
            warn(__func__, "Not-found _deviceId! Try next item! (*it).mDeviceId:", it->mDeviceId);
            continue;
        }
        info(__func__, "Found _deviceId. It's mAppReqType:", text(it->mAppReqType));
        APPREQ_TYPE result = it->mAppReqType;
        if (it->mAppReqType == APPREQTYPE_MEDIA_RELEASE_FOR_PONTILO) {
            _deviceId = it->mDeviceId;
            _technology = it->mTechnology;
            usbInfo = it->mUsbInfo;
        } else {
            error(__func__, "Unexpected mAppReqType! Set mAppReqType with APPREQTYPE_MAX");
            result = APPREQ_MAX;
        }
        info(__func__, "Extracted info. >>>", " _deviceId:", _deviceId, ", _technology:", text(_technology));
        if (!_readOnly) {
            mAppReqListMedia.erase(it);
        }
        return result;
    }
    return APPREQ_MAX;
}

bool QlmHandlerList::isAppReqListMediaEmpty()
{
    info(__func__, "mAppReqListMedia.size:", mAppReqListMedia.size());
    return mAppReqListMedia.empty();
}

void QlmHandlerList::clearAppReqListMedia()
{
    info(__func__);
    if (mAppReqListMedia.empty()) {
        alreadyEmpty(__func__, "mAppReqListMedia is already empty!");
        return;
    }
    mAppReqListMedia.clear();
}
