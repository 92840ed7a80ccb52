// The bookkeeping lists of the handlers.
#include "tarq/handlers/list/QlmHandlerList.h"

#include "tarq/handlers/list/HandlerListLog.h"

using namespace handler_list_log;
using vosk::kErr;
using vosk::kWarn;

// One log context serves the whole class. The constructor registers it and the destructor
// unregisters it.
DltContext QlmHandlerList::HD_L = {};

// The lists are static, so all QlmHandlerList objects share them and entries outlive any one
// object; neither the constructor nor the destructor touches them. The add functions append at the
// back and the check functions search from the front, so with several entries for one device the
// oldest is answered first.
std::list<APPREQ> QlmHandlerList::mAppReqList;
std::list<APPREQBT> QlmHandlerList::mAppReqListBT;
std::list<APPREQMEDIA> QlmHandlerList::mAppReqListMedia;
std::list<COREREQ> QlmHandlerList::mCoreReqList;
// Guards mCoreReqList only. The functions on the three application request lists take no lock, so
// their callers must not run them at the same time from different threads.
std::mutex QlmHandlerList::mMutexCoreReqList;

// The entries of this list, of mBTTimeoutList, of the two USBREQ lists that follow and of
// mMediaTimeoutList have a field for a timer key, which ties an entry to the timer guarding it.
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

// Registration comes first because the log line after it already uses HD_L.
QlmHandlerList::QlmHandlerList()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(HD_L, "HD_L", "QlmHandlerList");
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "constructor");
}

// The order mirrors the constructor: the last message must go out while HD_L is still registered.
// The lists keep their entries.
QlmHandlerList::~QlmHandlerList()
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(HD_L);
}

// Empties every list defined above. It only drops entries: a timer whose key was stored in one of
// them is not stopped here, and no request is answered or cancelled. A list added to the class has
// to be added here as well, or its entries survive the reset.
void QlmHandlerList::clearAllLists()
{
    mAppReqList.clear();
    mAppReqListBT.clear();
    mAppReqListMedia.clear();
    {
        // The inner block ends the lock as soon as the core requests are gone, so the mutex is not
        // held while the other lists are cleared.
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
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_type:", text(_type), " _deviceId:", _deviceId,
             ", _deviceIdToReplace:", _deviceIdToReplace, ", _technology:", text(_technology),
             ", _technologyToReplace:", text(_technologyToReplace));
    // The braces fill APPREQ by member order, which differs from the parameter order: the two ids
    // come before the type. Both ids are strings and both technologies share a type, so a swap
    // would still compile. Nothing looks for an existing entry, so the same request added twice is
    // kept twice and has to be taken twice.
    mAppReqList.push_back(APPREQ{_deviceId, _deviceIdToReplace, _type, _technology, _technologyToReplace, flag});
}

// Takes the oldest request whose mDeviceId matches: it is removed and its type returned, so asking
// is not repeatable. With APPREQ_CONN and then APPREQ_DEL stored for one device, three calls
// return APPREQ_CONN, APPREQ_DEL and APPREQ_MAX. APPREQ_MAX means that nothing was found. An entry
// that names the device only in mDeviceIdToReplace is not matched; the longer overload does that.
APPREQ_TYPE QlmHandlerList::checkAppReqList(std::string _deviceId)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", mAppReqList.size():", mAppReqList.size());
    if (mAppReqList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mAppReqList is empty! Return!");
        return APPREQ_MAX;
    }
    for (auto it = mAppReqList.begin(); it != mAppReqList.end(); ++it) {
        if (it->mDeviceId == _deviceId) {
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Found matched with deviceId. (*it).mAppReqType:", number(it->mAppReqType));
            // The type is copied out first because erasing the entry invalidates the iterator.
            const APPREQ_TYPE type = it->mAppReqType;
            mAppReqList.erase(it);
            return type;
        }
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Not same with _deviceId. (*it).mDeviceId):", it->mDeviceId);
    }
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Not found matching with _deviceId!");
    return APPREQ_MAX;
}

// Takes the oldest request that names the device on either side and returns its type, or
// APPREQ_MAX if there is none. The reference parameters are written for APPREQ_CONN and
// APPREQ_REPLACE only; in the other cases they keep what the caller put in, so the caller should
// initialise them and read them according to the returned type.
APPREQ_TYPE QlmHandlerList::checkAppReqList(const std::string& _deviceId, TECHNOLOGY_e& technology,
                                            std::string& otherDeviceId, TECHNOLOGY_e& technologyToReplace,
                                            bool& flag)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", mAppReqList.size():", mAppReqList.size());
    if (mAppReqList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mAppReqList is empty! Return!");
        return APPREQ_MAX;
    }
    for (auto it = mAppReqList.begin(); it != mAppReqList.end(); ++it) {
        // An entry is skipped only if both ids differ. A replacement stored with mDeviceId "B" and
        // mDeviceIdToReplace "A" is therefore found by an answer for "A" as well as by one for
        // "B".
        if (it->mDeviceId != _deviceId && it->mDeviceIdToReplace != _deviceId) {
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Unknown Device Id:", _deviceId);
            continue;
        }
        switch (it->mAppReqType) {
        case APPREQ_CONN:
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "appReq: Connect");
            // For a connect the other device is the one to be replaced, and the technologies and
            // the flag are not passed on.
            otherDeviceId = it->mDeviceIdToReplace;
            break;
        case APPREQ_DISCONN_LASTCONNECTED_OFF:
        case APPREQ_DISCONN_LASTCONNECTED_ON:
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "appReq: Disconnect");
            break;
        case APPREQ_DISCONN_RECOVERY:
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "appReq: Disconnect Recovery");
            break;
        case APPREQ_DISCONN_FROM_CONTROLLER:
        case APPREQ_DISCONN_RECOVERY_FROM_CONTROLLER:
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "appReq: Disconnect from controller");
            break;
        case APPREQ_DISCONN_TIMEOUT:
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "appReq: Disconnect Timeout");
            break;
        case APPREQ_REPLACE:
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "appReq: Replace Connect");
            // Here the other device is mDeviceId, the opposite side from the connect case. For the
            // entry with "B" and "A", a call for "A" gets "B" back; a call for "B" also gets "B".
            otherDeviceId = it->mDeviceId;
            technology = it->mTechnology;
            technologyToReplace = it->mTechnologyToReplace;
            flag = it->mFlag;
            break;
        case APPREQ_DEL:
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "appReq: Remove");
            break;
        case APPREQ_FACTORY_RESET:
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "appReq: Factory Reset");
            break;
        case APPREQ_EMERGENCY_CALL:
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "appReq: Emeregency Call");
            break;
        // A type without its own case, such as APPREQ_ABORT, is logged as an error but still
        // removed and returned unchanged. checkAppReqListBT differs here: it turns an unexpected
        // type into APPREQ_MAX.
        default:
            TARQ_LOG(HD_L, DLT_LOG_ERROR, kErr, "Unknown mAppReqType. appReq:", number(it->mAppReqType));
            break;
        }
        const APPREQ_TYPE type = it->mAppReqType;
        mAppReqList.erase(it);
        return type;
    }
    return APPREQ_MAX;
}

// Tells whether a wireless Android Auto request is stored for the device. The request type is not
// compared, so an entry of any kind counts if device and technology match. With _isReadOnly false
// the oldest match is also removed; with true the list stays as it is and the question can be
// repeated.
bool QlmHandlerList::checkAppReqListOnAAWL(std::string _deviceId, bool _isReadOnly)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _isReadOnly:", _isReadOnly,
             ", mAppReqList's size:", mAppReqList.size());
    if (mAppReqList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "AppReq list empty");
        return false;
    }
    for (auto it = mAppReqList.begin(); it != mAppReqList.end(); ++it) {
        if (it->mDeviceId == _deviceId && it->mTechnology == TECH_ANDROIDAUTO_WIRELESS) {
            TARQ_LOG(HD_L, DLT_LOG_INFO, "AAWL Connect");
            if (!_isReadOnly) {
                // Erasing inside the loop is possible only because the function returns right
                // after it; the iterator must not be advanced any more.
                mAppReqList.erase(it);
            }
            return true;
        }
    }
    return false;
}

bool QlmHandlerList::isAppReqListEmpty()
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mAppReqList.size:", mAppReqList.size());
    return mAppReqList.empty();
}

// Drops the requests of mAppReqList only; the Bluetooth and media lists have their own clear
// functions. The test for an empty list changes nothing but the log.
void QlmHandlerList::clearAppReqList()
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG);
    if (mAppReqList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mAppReqList is already empty!");
        return;
    }
    mAppReqList.clear();
}

// ---- mAppReqListBT ----

void QlmHandlerList::addAppReqListBT(APPREQ_TYPE _type, std::string _mac, std::string _deletedDeviceId,
                                     TECHNOLOGY_e _tech, bool _isReconnect, TECHNOLOGY_e _techAppReq,
                                     std::string _newDeviceId, TECHNOLOGY_e _techForReplace)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_type:", text(_type), ", _mac:", _mac, ", _deletedDeviceId:", _deletedDeviceId,
             ", _tech:", text(_tech), ", _isReconnect:", _isReconnect, ", _techAppReq:", text(_techAppReq),
             ", _newDeviceId:", _newDeviceId, ", _techForReplace:", text(_techForReplace));
    // _deletedDeviceId becomes mDeviceId and _newDeviceId becomes mDeviceIdForReplace. The three
    // technologies are stored in the order _tech, _techForReplace, _techAppReq, which is not the
    // order of the parameters. They share one type, so the compiler would not notice a swap.
    mAppReqListBT.push_back(
        APPREQBT{_deletedDeviceId, _newDeviceId, _type, _tech, _techForReplace, _techAppReq, _mac, _isReconnect});
}

// Looks without removing: true if some entry has both this address and this type. The whole list
// is searched, so an older entry with the same address but another type does not hide the match.
bool QlmHandlerList::checkAppReqListBT(std::string _mac, APPREQ_TYPE _type)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_mac:", _mac, ", _type:", text(_type));
    if (mAppReqListBT.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "AppReqBT list empty");
        return false;
    }
    for (const APPREQBT& entry : mAppReqListBT) {
        if (entry.mMacAddress == _mac && entry.mAppReqType == _type) {
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "found device has the same mac and request type");
            return true;
        }
    }
    return false;
}

// Removes the oldest entry with both this address and this type, and hands out its device and
// technology. On false the two outputs are untouched. Unlike the long checkAppReqListBT, it passes
// over entries with the same address and another type: with APPREQ_BT_CONN and then APPREQ_DEL
// stored for one address, asking for APPREQ_DEL takes the second and leaves the first.
bool QlmHandlerList::takeAppReqListBT(const std::string& _mac, APPREQ_TYPE _type, std::string& _deviceId,
                                      TECHNOLOGY_e& _technology)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "_mac:", _mac, ", _type:", text(_type));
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

// Reads the oldest entry with this address, whatever its type, and returns that type. The type
// decides which reference parameters are filled; the others keep the caller's values, so they need
// a defined value before the call. APPREQ_MAX is returned for an empty list, an empty address, no
// match or a type not handled in the switch. _removeMatchedItem true also takes the entry out.
APPREQ_TYPE QlmHandlerList::checkAppReqListBT(std::string& _deviceId, TECHNOLOGY_e& _technology, std::string _mac,
                                              TECHNOLOGY_e& _technologyForReplace, std::string& _deviceIdForReplace,
                                              TECHNOLOGY_e& _technologyAppRequest, bool& _isReconnect,
                                              bool _removeMatchedItem)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mAppReqListBT.size:", mAppReqListBT.size(), ", _mac:", _mac,
             ", _removeMatchedItem:", _removeMatchedItem);
    if (mAppReqListBT.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mAppReqListBT.size() is zero. Return APPREQTYPE_MAX!");
        return APPREQ_MAX;
    }
    // An empty address cannot identify a phone, and it would otherwise match any entry stored
    // without one.
    if (_mac.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_ERROR, kErr, "mac.size() is zero. Return APPREQTYPE_MAX!");
        return APPREQ_MAX;
    }
    for (auto it = mAppReqListBT.begin(); it != mAppReqListBT.end(); ++it) {
        if (it->mMacAddress != _mac) {
            TARQ_LOG(HD_L, DLT_LOG_WARN, kWarn, "Not-found _mac! Try next item! (*it).mMacAddress:", it->mMacAddress);
            continue;
        }
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Found _mac. It's mAppReqType:", text(it->mAppReqType));
        // Kept apart from the entry because the default case may replace it, and because the entry
        // may be erased before the return.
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
            // These types concern a single device, so the replacement outputs and _isReconnect are
            // left alone.
            _deviceId = it->mDeviceId;
            _technology = it->mTechnology;
            _technologyAppRequest = it->mTechnologyAppRequest;
            break;
        case APPREQ_CONN_RECOVERY:
        case APPREQ_DISCONN_RECOVERY:
        case APPREQ_DISCONN_TIMEOUT:
        case APPREQ_REPLACE:
            // These types also carry a second device with its technology, so the caller gets both
            // sides.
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
            // A connect passes on the second device id but not its technology, and it is the only
            // case that sets _isReconnect.
            _deviceIdForReplace = it->mDeviceIdForReplace;
            _isReconnect = it->mIsReconnect;
            break;
        default:
            TARQ_LOG(HD_L, DLT_LOG_ERROR, kErr, "Unexpected mAppReqType! Set mAppReqType with APPREQTYPE_MAX");
            // The outputs stay untouched, but the removal below still applies: a stored
            // APPREQ_CONN, for example, yields APPREQ_MAX and is gone if _removeMatchedItem is
            // true. So APPREQ_MAX does not prove that the list is unchanged.
            result = APPREQ_MAX;
            break;
        }
        // Outputs that the matched case did not set appear here with the values the caller passed
        // in.
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Extracted info. >>>", " _deviceId:", _deviceId,
                 ", _technology:", text(_technology), ", _deviceIdForReplace:", _deviceIdForReplace,
                 ", _technologyForReplace:", text(_technologyForReplace),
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
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mAppReqListBT.size:", mAppReqListBT.size());
    return mAppReqListBT.empty();
}

void QlmHandlerList::clearAppReqListBT()
{
    TARQ_LOG(HD_L, DLT_LOG_INFO);
    if (mAppReqListBT.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mAppReqListBT is already empty!");
        return;
    }
    mAppReqListBT.clear();
}

// ---- mAppReqListMedia ----

void QlmHandlerList::addAppReqListMedia(std::string _deviceId, APPREQ_TYPE _type, TECHNOLOGY_e _tech,
                                        const USB_INFO_s& usbInfo)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "_deviceId:", _deviceId, ", _type:", text(_type), ", _tech:", text(_tech));
    // usbInfo is copied into the entry, so the caller's object may change or go away afterwards.
    mAppReqListMedia.push_back(APPREQMEDIA{_deviceId, _type, _tech, usbInfo});
}

// Finds the oldest media request for _deviceId, which is the search key as well as an output.
// _technology and usbInfo are filled only when APPREQTYPE_MEDIA_RELEASE_FOR_PONTILO is returned;
// with APPREQ_MAX they keep the caller's values. The last flag works the other way round from
// _removeMatchedItem: here false removes the entry.
APPREQ_TYPE QlmHandlerList::checkAppReqListMedia(std::string& _deviceId, TECHNOLOGY_e& _technology,
                                                 USB_INFO_s& usbInfo, bool _readOnly)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "mAppReqListMedia.size:", mAppReqListMedia.size(), ", _deviceId:", _deviceId,
             ", _technology:", number(_technology), ", _readOnly:", _readOnly);
    if (mAppReqListMedia.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_WARN, kWarn, "mAppReqListMedia.size() is zero. Return APPREQTYPE_MAX!");
        return APPREQ_MAX;
    }
    for (auto it = mAppReqListMedia.begin(); it != mAppReqListMedia.end(); ++it) {
        if (it->mDeviceId != _deviceId) {
            TARQ_LOG(HD_L, DLT_LOG_WARN, kWarn, "Not-found _deviceId! Try next item! (*it).mDeviceId:", it->mDeviceId);
            continue;
        }
        TARQ_LOG(HD_L, DLT_LOG_INFO, "Found _deviceId. It's mAppReqType:", text(it->mAppReqType));
        APPREQ_TYPE result = it->mAppReqType;
        // The only type accepted in this list. Any other is reported as APPREQ_MAX, yet it counts
        // as the match: the search ends and the entry is removed unless _readOnly is set.
        if (it->mAppReqType == APPREQTYPE_MEDIA_RELEASE_FOR_PONTILO) {
            _deviceId = it->mDeviceId;
            _technology = it->mTechnology;
            // Copied before the erase below, which destroys the stored USB data.
            usbInfo = it->mUsbInfo;
        } else {
            TARQ_LOG(HD_L, DLT_LOG_ERROR, kErr, "Unexpected mAppReqType! Set mAppReqType with APPREQTYPE_MAX");
            result = APPREQ_MAX;
        }
        TARQ_LOG(HD_L, DLT_LOG_INFO, "Extracted info. >>>", " _deviceId:", _deviceId,
                 ", _technology:", text(_technology));
        if (!_readOnly) {
            mAppReqListMedia.erase(it);
        }
        return result;
    }
    return APPREQ_MAX;
}

bool QlmHandlerList::isAppReqListMediaEmpty()
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "mAppReqListMedia.size:", mAppReqListMedia.size());
    return mAppReqListMedia.empty();
}

// Forgets the stored media requests together with their USB data; nothing is sent to the media
// client from here.
void QlmHandlerList::clearAppReqListMedia()
{
    TARQ_LOG(HD_L, DLT_LOG_INFO);
    if (mAppReqListMedia.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mAppReqListMedia is already empty!");
        return;
    }
    mAppReqListMedia.clear();
}
