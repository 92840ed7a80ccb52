// The time-out lists: one entry per pending wait, each carrying the key of the one timer that
// guards it. An answer erases its entry by device and technology (or request) and hands the
// key out so that exactly that timer is stopped; an expiry takes the entry of its own key, so
// with several waits of one kind pending each expiry is attributed to its own wait, and an
// expiry whose entry was already answered finds nothing.
#include "tarq/handlers/list/QlmHandlerList.h"

#include "tarq/handlers/list/HandlerListLog.h"

using namespace handler_list_log;
using vosk::kWarn;

namespace {

// Takes the entry of the key out of the list; false when the list holds none.
template <typename Entry>
bool takeByKey(std::list<Entry>& list, HandlerTimerKey key, Entry& taken)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->mTimerKey == key) {
            taken = *it;
            list.erase(it);
            return true;
        }
    }
    return false;
}

void handOut(HandlerTimerKey* out, HandlerTimerKey key)
{
    if (out != nullptr) {
        *out = key;
    }
}

} // namespace

// ---- Session ----

void QlmHandlerList::addSessionTimeoutList(std::string deviceId, TECHNOLOGY_e technology, HandlerTimerKey key)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology), ", _timerKey:", key);
    mSessionTimeoutList.push_back(TIMED_DEVID_TECH{deviceId, technology, key});
}

bool QlmHandlerList::checkSessionTimeoutList(std::string deviceId, TECHNOLOGY_e technology,
                                             HandlerTimerKey* erasedKey)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology));
    if (mSessionTimeoutList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mSessionTimeoutList Empty! Return!");
        return false;
    }
    for (auto it = mSessionTimeoutList.begin(); it != mSessionTimeoutList.end(); ++it) {
        if (it->mDeviceId != deviceId) {
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Device ID Not Match");
        } else if (it->mTechnology != technology) {
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Technology Not Match");
        } else {
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Found the same DeviceId and Technology in list.");
            handOut(erasedKey, it->mTimerKey);
            mSessionTimeoutList.erase(it);
            return true;
        }
    }
    return false;
}

bool QlmHandlerList::checkSessionTimeoutListOnTimeout(HandlerTimerKey key, std::string& deviceId,
                                                      TECHNOLOGY_e& technology)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "_timerKey:", key);
    if (mSessionTimeoutList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_WARN, kWarn, "mSessionTimeoutList is empty! Return!");
        return false;
    }
    TARQ_LOG(HD_L, DLT_LOG_INFO, "mSessionTimeoutList.size(Before):", mSessionTimeoutList.size());
    TIMED_DEVID_TECH taken;
    if (!takeByKey(mSessionTimeoutList, key, taken)) {
        TARQ_LOG(HD_L, DLT_LOG_WARN, kWarn, "No entry of this timer! Return!");
        return false;
    }
    deviceId = taken.mDeviceId;
    technology = taken.mTechnology;
    TARQ_LOG(HD_L, DLT_LOG_INFO, "Extracted deviceId : ", deviceId, ", _technology:", text(technology));
    TARQ_LOG(HD_L, DLT_LOG_INFO, "mSessionTimeoutList.size(After):", mSessionTimeoutList.size());
    return true;
}

std::vector<HandlerTimerKey> QlmHandlerList::clearSessionTimeoutList()
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG);
    std::vector<HandlerTimerKey> keys;
    if (mSessionTimeoutList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mSessionTimeoutList is already empty!");
        return keys;
    }
    for (const TIMED_DEVID_TECH& entry : mSessionTimeoutList) {
        keys.push_back(entry.mTimerKey);
    }
    mSessionTimeoutList.clear();
    return keys;
}

// ---- Bluetooth ----

void QlmHandlerList::addBTTimeoutList(std::string deviceId, TECHNOLOGY_e technology, HandlerTimerKey key)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology), ", _timerKey:", key);
    mBTTimeoutList.push_back(TIMED_DEVID_TECH{deviceId, technology, key});
}

bool QlmHandlerList::checkBTTimeoutList(std::string& deviceId, TECHNOLOGY_e& technology, HandlerTimerKey* takenKey)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO);
    if (mBTTimeoutList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_WARN, kWarn, "mBTTimeoutList Empty! Return!");
        return false;
    }
    const TIMED_DEVID_TECH front = mBTTimeoutList.front();
    mBTTimeoutList.pop_front();
    deviceId = front.mDeviceId;
    technology = front.mTechnology;
    handOut(takenKey, front.mTimerKey);
    TARQ_LOG(HD_L, DLT_LOG_INFO, "mBTTimeoutList.begin()'s info. _deviceId:", deviceId,
             ", _technology:", text(technology));
    return true;
}

bool QlmHandlerList::checkBTTimeoutList(HandlerTimerKey* droppedKey)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO);
    if (mBTTimeoutList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_WARN, kWarn, "mBTTimeoutList Empty! Return!");
        return false;
    }
    const TIMED_DEVID_TECH& front = mBTTimeoutList.front();
    TARQ_LOG(HD_L, DLT_LOG_INFO, "mBTTimeoutList.begin()'s info. (*it).mDeviceId:", front.mDeviceId,
             ", (*it).mTechnology:", text(front.mTechnology));
    handOut(droppedKey, front.mTimerKey);
    mBTTimeoutList.pop_front();
    return true;
}

bool QlmHandlerList::checkBTTimeoutListOnTimeout(HandlerTimerKey key, std::string& deviceId,
                                                 TECHNOLOGY_e& technology)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "_timerKey:", key);
    if (mBTTimeoutList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_WARN, kWarn, "mBTTimeoutList Empty! Return!");
        return false;
    }
    TIMED_DEVID_TECH taken;
    if (!takeByKey(mBTTimeoutList, key, taken)) {
        TARQ_LOG(HD_L, DLT_LOG_WARN, kWarn, "No entry of this timer! Return!");
        return false;
    }
    deviceId = taken.mDeviceId;
    technology = taken.mTechnology;
    TARQ_LOG(HD_L, DLT_LOG_INFO, "mBTTimeoutList.begin()'s info. _deviceId:", deviceId,
             ", _technology:", text(technology));
    return true;
}

bool QlmHandlerList::takeBTTimeoutList(const std::string& deviceId, TECHNOLOGY_e technology,
                                       HandlerTimerKey* takenKey)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology));
    auto found = mBTTimeoutList.end();
    for (auto it = mBTTimeoutList.begin(); it != mBTTimeoutList.end(); ++it) {
        if (it->mDeviceId != deviceId) {
            continue;
        }
        if (it->mTechnology == technology) {
            found = it;
            break;
        }
        if (found == mBTTimeoutList.end()) {
            found = it;
        }
    }
    if (found == mBTTimeoutList.end()) {
        TARQ_LOG(HD_L, DLT_LOG_WARN, kWarn, "No Bluetooth wait of this device! Return!");
        return false;
    }
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Taken. _deviceId:", found->mDeviceId, ", _technology:", text(found->mTechnology));
    handOut(takenKey, found->mTimerKey);
    mBTTimeoutList.erase(found);
    return true;
}

// ---- USB ----

void QlmHandlerList::addUSBTimeoutList(std::string deviceId, USB_SERVICE_REQUEST_e request, HandlerTimerKey key)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _request:", number(request), ", _timerKey:", key);
    mUSBTimeoutList.push_back(USBREQ{0, deviceId, request, key});
    mAnsweredUsbReqList.remove_if(
        [&](const USBREQ& answered) { return answered.mDeviceId == deviceId && answered.mRequest == request; });
}

bool QlmHandlerList::addAnsweredUsbReqList(std::string deviceId, USB_SERVICE_REQUEST_e request)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _request:", number(request));
    for (const USBREQ& answered : mAnsweredUsbReqList) {
        if (answered.mDeviceId == deviceId && answered.mRequest == request) {
            return false;
        }
    }
    mAnsweredUsbReqList.push_back(USBREQ{0, deviceId, request, kNoHandlerTimer});
    return true;
}

bool QlmHandlerList::checkUSBTimeoutList(std::string deviceId, USB_SERVICE_REQUEST_e request,
                                         HandlerTimerKey* erasedKey)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _request:", number(request));
    if (mUSBTimeoutList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mUSBTimeoutList Empty! Return!");
        return false;
    }
    for (auto it = mUSBTimeoutList.begin(); it != mUSBTimeoutList.end(); ++it) {
        if (it->mDeviceId != deviceId) {
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Device ID Not Match");
        } else if (it->mRequest != request) {
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Request Not Match");
        } else {
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Found the same DeviceId and Request in list.");
            handOut(erasedKey, it->mTimerKey);
            mUSBTimeoutList.erase(it);
            return true;
        }
    }
    return false;
}

bool QlmHandlerList::checkUSBTimeoutListOnTimeout(HandlerTimerKey key, std::string& deviceId,
                                                  USB_SERVICE_REQUEST_e& request)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_timerKey:", key);
    if (mUSBTimeoutList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mUSBTimeoutList Empty! Return!");
        return false;
    }
    USBREQ taken;
    if (!takeByKey(mUSBTimeoutList, key, taken)) {
        TARQ_LOG(HD_L, DLT_LOG_WARN, kWarn, "No entry of this timer! Return!");
        return false;
    }
    deviceId = taken.mDeviceId;
    request = taken.mRequest;
    return true;
}

// ---- Media ----

void QlmHandlerList::addMediaTimeoutList(std::string deviceId, MEDIA_REQUEST_e request, HandlerTimerKey key)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "_deviceId:", deviceId, ", _request:", number(request), ", _timerKey:", key);
    mMediaTimeoutList.push_back(MEDIAREQ{deviceId, request, key});
}

bool QlmHandlerList::checkMediaTimeoutList(std::string deviceId, MEDIA_REQUEST_e request,
                                           HandlerTimerKey* erasedKey)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "_deviceId:", deviceId, ", _request:", number(request));
    if (mMediaTimeoutList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_WARN, kWarn, "mMediaTimeoutList Empty! Return!");
        return false;
    }
    for (auto it = mMediaTimeoutList.begin(); it != mMediaTimeoutList.end(); ++it) {
        if (it->mDeviceId == deviceId && it->mRequest == request) {
            TARQ_LOG(HD_L, DLT_LOG_INFO, "Found the same DeviceId and Request in list.");
            handOut(erasedKey, it->mTimerKey);
            mMediaTimeoutList.erase(it);
            return true;
        }
    }
    return false;
}

bool QlmHandlerList::checkMediaTimeoutListOnTimeout(HandlerTimerKey key, std::string& deviceId,
                                                    MEDIA_REQUEST_e& request)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "_timerKey:", key);
    if (mMediaTimeoutList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_WARN, kWarn, "mMediaTimeoutList Empty! Return!");
        return false;
    }
    MEDIAREQ taken;
    if (!takeByKey(mMediaTimeoutList, key, taken)) {
        TARQ_LOG(HD_L, DLT_LOG_WARN, kWarn, "No entry of this timer! Return!");
        return false;
    }
    deviceId = taken.mDeviceId;
    request = taken.mRequest;
    return true;
}

// ---- Abnormal disconnect ----

void QlmHandlerList::addAbnormalDisconnectReqList(std::string deviceId, TECHNOLOGY_e technology)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", text(technology));
    DEVID_TECH entry;
    entry.mDeviceId = deviceId;
    entry.mTechnology = technology;
    mAbnormalDisconnectReqList.push_back(entry);
}

bool QlmHandlerList::checkAbnormalDisconnectTimeoutList(std::string& deviceId, TECHNOLOGY_e& technology)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO);
    if (mAbnormalDisconnectReqList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_WARN, kWarn, "checkAbnormalDisconnectTimeoutList is empty! Return!");
        return false;
    }
    deviceId = mAbnormalDisconnectReqList.front().mDeviceId;
    technology = mAbnormalDisconnectReqList.front().mTechnology;
    mAbnormalDisconnectReqList.pop_front();
    return true;
}

void QlmHandlerList::clearAbnormalDisconnectReqList()
{
    TARQ_LOG(HD_L, DLT_LOG_INFO);
    if (mAbnormalDisconnectReqList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mAbnormalDisconnectReqList is already empty!");
        return;
    }
    mAbnormalDisconnectReqList.clear();
}

// ---- Merge support ----

void QlmHandlerList::renameDeviceInPendingLists(const std::string& fromDeviceId, const std::string& toDeviceId)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "_fromDeviceId:", fromDeviceId, ", _toDeviceId:", toDeviceId);
    const auto rename = [&](auto& list) {
        for (auto& entry : list) {
            if (entry.mDeviceId == fromDeviceId) {
                entry.mDeviceId = toDeviceId;
            }
        }
    };
    rename(mSessionTimeoutList);
    rename(mBTTimeoutList);
    rename(mUSBTimeoutList);
    rename(mMediaTimeoutList);
    rename(mAppReqList);
    rename(mAppReqListBT);
    rename(mAppReqListMedia);
    rename(mPortResetList);
    rename(mCapaReqList);
    rename(mConnectRequestedList);
    rename(mConnectedBeforeDisconnectReqList);
    std::lock_guard<std::mutex> lock(mMutexCoreReqList);
    rename(mCoreReqList);
}
