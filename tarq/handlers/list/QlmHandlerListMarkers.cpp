// Device markers: a device (sometimes with a technology, MAC or result) remembered between
// one step of a handler flow and a later one. Nothing here expires by time.
#include "tarq/handlers/list/QlmHandlerList.h"

#include <algorithm>

#include "tarq/handlers/list/HandlerListLog.h"

using namespace handler_list_log;
using vosk::kErr;
using vosk::kWarn;

namespace {

DEVID_TECH makeDevIdTech(const std::string& deviceId, TECHNOLOGY_e technology, const std::string& mac = "",
                         VOSK_RESULT_e result = VOSKRES_NONE)
{
    DEVID_TECH entry;
    entry.mDeviceId = deviceId;
    entry.mTechnology = technology;
    entry.mMacAddress = mac;
    entry.mResult = result;
    return entry;
}

// Appends unless an entry already matches; the warning names the duplicate.
template <typename Entry, typename Match>
bool appendUnique(std::list<Entry>& list, Entry entry, Match matches, const char* operation,
                  const char* duplicateWarning)
{
    // A marker set again is a repeat: the list holds it once, as before.
    if (std::any_of(list.begin(), list.end(), matches)) {
        TARQ_LOG_AS(QlmHandlerList::HD_L, DLT_LOG_DEBUG, operation, duplicateWarning);
        return false;
    }
    list.push_back(std::move(entry));
    return true;
}

// Clear with the warning that names an already empty list.
template <typename Entry>
bool clearNamed(std::list<Entry>& list, const char* operation, const char* emptyWarning)
{
    TARQ_LOG_AS(QlmHandlerList::HD_L, DLT_LOG_DEBUG, operation);
    if (list.empty()) {
        TARQ_LOG_AS(QlmHandlerList::HD_L, DLT_LOG_DEBUG, operation, emptyWarning);
        return false;
    }
    list.clear();
    return true;
}

const char* removeText(bool readOnly)
{
    return readOnly ? " Check done." : " Remove!";
}

} // namespace

// ---- mConnectedBeforeDisconnectReqList ----

void QlmHandlerList::addConnectedBeforeDisconnectReqList(std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    appendUnique(
        mConnectedBeforeDisconnectReqList, makeDevIdTech(_deviceId, _technology),
        [&](const DEVID_TECH& e) { return e.mDeviceId == _deviceId && e.mTechnology == _technology; }, __func__,
        "Duplicated! Already exist information! Return!");
}

bool QlmHandlerList::checkConnectedBeforeDisconnectReqList(const std::string& _deviceId,
                                                           const TECHNOLOGY_e& _technology, bool _readOnly)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology),
             ", _readOnly:", _readOnly,
             ", mConnectedBeforeDisconnectReqList.size():", mConnectedBeforeDisconnectReqList.size());
    if (_deviceId.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_ERROR, kErr, "_deviceId is empty! Return!");
        return false;
    }
    if (_technology >= TECH_MAX) {
        TARQ_LOG(HD_L, DLT_LOG_ERROR, kErr, "(_technology >= TECHNOLOGY_e::TECH_MAX) is true! Return!");
        return false;
    }
    if (mConnectedBeforeDisconnectReqList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mConnectedBeforeDisconnectReqList is empty! Return!");
        return false;
    }
    bool found = false;
    for (auto it = mConnectedBeforeDisconnectReqList.begin(); it != mConnectedBeforeDisconnectReqList.end();) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mDeviceId:", it->mDeviceId,
                 ", mTechnology:", getTechnologyName(it->mTechnology));
        if (it->mDeviceId == _deviceId && it->mTechnology == _technology) {
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Found matched device & technology!", removeText(_readOnly));
            found = true;
            if (!_readOnly) {
                it = mConnectedBeforeDisconnectReqList.erase(it);
                continue;
            }
        }
        ++it;
    }
    if (!found) {
        TARQ_LOG(HD_L, DLT_LOG_INFO, "Not-Found matched device & technology!");
    }
    return found;
}

// ---- mDeviceConnectedBeforeReplace, mDeviceNeedToCheckMerge ----

void QlmHandlerList::addDeviceConnectedBeforeReplace(std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    appendUnique(
        mDeviceConnectedBeforeReplace, makeDevIdTech(_deviceId, _technology),
        [&](const DEVID_TECH& e) { return e.mDeviceId == _deviceId && e.mTechnology == _technology; }, __func__,
        "The same device exist already! Return!");
}

namespace {

// Takes every entry; the out-values end with those of the newest entry.
bool takeAll(std::list<DEVID_TECH>& list, const char* operation, const char* listName, std::string& deviceId,
             TECHNOLOGY_e* technology)
{
    TARQ_LOG_AS(QlmHandlerList::HD_L, DLT_LOG_DEBUG, operation, listName, ".size():", list.size());
    if (list.empty()) {
        // The usual case: most answers come with no replacement or merge waiting.
        TARQ_LOG_AS(QlmHandlerList::HD_L, DLT_LOG_DEBUG, operation, listName, " is empty! Return!");
        return false;
    }
    if (list.size() > 1) {
        TARQ_LOG_AS(QlmHandlerList::HD_L, DLT_LOG_WARN, operation, kWarn, "There are more than one!");
    }
    for (const DEVID_TECH& entry : list) {
        deviceId = entry.mDeviceId;
        if (technology != nullptr) {
            *technology = entry.mTechnology;
        }
        TARQ_LOG_AS(QlmHandlerList::HD_L, DLT_LOG_DEBUG, operation, "Found device >>", " deviceId:", entry.mDeviceId,
                    ", technology:", getTechnologyName(entry.mTechnology));
    }
    list.clear();
    return true;
}

} // namespace

bool QlmHandlerList::checkDeviceConnectedBeforeReplace(std::string& _deviceId, TECHNOLOGY_e& _technology)
{
    return takeAll(mDeviceConnectedBeforeReplace, __func__, "mDeviceConnectedBeforeReplace", _deviceId,
                   &_technology);
}

void QlmHandlerList::clearDeviceConnectedBeforeReplace()
{
    clearNamed(mDeviceConnectedBeforeReplace, __func__, "mDeviceConnectedBeforeReplace is already empty!");
}

void QlmHandlerList::addDeviceNeedToCheckMerge(std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    appendUnique(
        mDeviceNeedToCheckMerge, makeDevIdTech(_deviceId, _technology),
        [&](const DEVID_TECH& e) { return e.mDeviceId == _deviceId && e.mTechnology == _technology; }, __func__,
        "The same device exist already! Return!");
}

bool QlmHandlerList::checkDeviceNeedToCheckMerge(std::string& _deviceId)
{
    return takeAll(mDeviceNeedToCheckMerge, __func__, "mDeviceNeedToCheckMerge", _deviceId, nullptr);
}

bool QlmHandlerList::takeDeviceNeedToCheckMerge(const std::string& _deviceId, TECHNOLOGY_e& _technology)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", _deviceId,
             ", mDeviceNeedToCheckMerge.size():", mDeviceNeedToCheckMerge.size());
    for (auto it = mDeviceNeedToCheckMerge.begin(); it != mDeviceNeedToCheckMerge.end(); ++it) {
        if (it->mDeviceId == _deviceId) {
            _technology = it->mTechnology;
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Found device >>", " deviceId:", it->mDeviceId,
                     ", technology:", getTechnologyName(it->mTechnology));
            mDeviceNeedToCheckMerge.erase(it);
            return true;
        }
    }
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Not Found");
    return false;
}

void QlmHandlerList::clearDeviceNeedToCheckMerge()
{
    clearNamed(mDeviceNeedToCheckMerge, __func__, "mDeviceNeedToCheckMerge is already empty!");
}

// ---- mDeviceNeedToDisconnectHFP ----

bool QlmHandlerList::addDeviceNeedToDisconnectHFP(std::string _deviceId, VOSK_RESULT_e _result)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "_deviceId:", _deviceId, ", _result:", static_cast<unsigned>(_result));
    return appendUnique(
        mDeviceNeedToDisconnectHFP, makeDevIdTech(_deviceId, TECH_MAX, "", _result),
        [&](const DEVID_TECH& e) { return e.mDeviceId == _deviceId; }, __func__,
        "The same device exist already! Return!");
}

bool QlmHandlerList::checkDeviceNeedToDisconnectHFP(const std::string& _deviceId, VOSK_RESULT_e& _result,
                                                    const bool& _readOnly)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _readOnly:", _readOnly,
             ", mDeviceNeedToDisconnectHFP.size():", mDeviceNeedToDisconnectHFP.size());
    if (_deviceId.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_ERROR, kErr, "_deviceId is empty! Return!");
        return false;
    }
    if (mDeviceNeedToDisconnectHFP.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mDeviceNeedToDisconnectHFP is empty! Return!");
        return false;
    }
    if (mDeviceNeedToDisconnectHFP.size() > 1) {
        TARQ_LOG(HD_L, DLT_LOG_WARN, kWarn, "There are more than one!");
    }
    for (auto it = mDeviceNeedToDisconnectHFP.begin(); it != mDeviceNeedToDisconnectHFP.end(); ++it) {
        if (it->mDeviceId == _deviceId) {
            _result = it->mResult;
            TARQ_LOG(HD_L, DLT_LOG_INFO, "Found matched device >>", " deviceId:", it->mDeviceId,
                     " _result:", static_cast<unsigned>(_result), _readOnly ? " Return." : " Remove!");
            if (!_readOnly) {
                mDeviceNeedToDisconnectHFP.erase(it);
            }
            return true;
        }
    }
    TARQ_LOG(HD_L, DLT_LOG_INFO, "Not Found");
    return false;
}

bool QlmHandlerList::clearDeviceNeedToDisconnectHFP()
{
    return clearNamed(mDeviceNeedToDisconnectHFP, __func__, "mDeviceNeedToDisconnectHFP is already empty!");
}

// ---- mConnectRequestedList ----

bool QlmHandlerList::addConnectRequestedList(std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology));
    return appendUnique(
        mConnectRequestedList, makeDevIdTech(_deviceId, _technology),
        [&](const DEVID_TECH& e) { return e.mDeviceId == _deviceId && e.mTechnology == _technology; }, __func__,
        "The same device exist already! Return!");
}

bool QlmHandlerList::checkConnectRequestedList(std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "_deviceId:", _deviceId, ", _technology:", text(_technology),
             ", mConnectRequestedList.size():", mConnectRequestedList.size());
    if (mConnectRequestedList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_INFO, "mConnectRequestedList is empty! Return!");
        return false;
    }
    for (const DEVID_TECH& entry : mConnectRequestedList) {
        if (entry.mDeviceId == _deviceId && entry.mTechnology == _technology) {
            TARQ_LOG(HD_L, DLT_LOG_INFO, "Found!");
            return true;
        }
    }
    TARQ_LOG(HD_L, DLT_LOG_INFO, "Not Found!");
    return false;
}

void QlmHandlerList::clearConnectRequestedList()
{
    clearNamed(mConnectRequestedList, __func__, "mConnectRequestedList is already empty!");
}

// ---- Device-id markers ----

namespace {

bool appendUniqueId(std::list<std::string>& list, const std::string& deviceId, const char* operation)
{
    return appendUnique(
        list, deviceId, [&](const std::string& e) { return e == deviceId; }, operation,
        "The same device exist already! Return!");
}

} // namespace

bool QlmHandlerList::addAbnormalDisconnectOnCpwlAfterReqForCpwdList(std::string _deviceId)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "_deviceId:", _deviceId);
    return appendUniqueId(mAbnormalDisconnectOnCpwlAfterReqForCpwdList, _deviceId, __func__);
}

bool QlmHandlerList::checkAbnormalDisconnectOnCpwlAfterReqForCpwdList(std::string _deviceId, bool _readOnly)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _readOnly:", _readOnly);
    if (_deviceId.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_ERROR, kErr, "_deviceId is empty! Return!");
        return false;
    }
    if (mAbnormalDisconnectOnCpwlAfterReqForCpwdList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mAbnormalDisconnectOnCpwlAfterReqForCpwdList is empty! Return!");
        return false;
    }
    bool found = false;
    auto& list = mAbnormalDisconnectOnCpwlAfterReqForCpwdList;
    for (auto it = list.begin(); it != list.end();) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Saved deviceId : ", *it);
        if (*it == _deviceId) {
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Found!", removeText(_readOnly));
            found = true;
            if (!_readOnly) {
                it = list.erase(it);
                continue;
            }
        }
        ++it;
    }
    if (!found) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Not Found!");
    }
    return found;
}

void QlmHandlerList::clearAbnormalDisconnectOnCpwlAfterReqForCpwdList()
{
    clearNamed(mAbnormalDisconnectOnCpwlAfterReqForCpwdList, __func__,
               "mAbnormalDisconnectOnCpwlAfterReqForCpwdList is already empty!");
}

bool QlmHandlerList::addWifiStartFromMdList(std::string _deviceId)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", _deviceId);
    return appendUniqueId(mWifiStartFromMdList, _deviceId, __func__);
}

bool QlmHandlerList::checkWifiStartFromMdList(std::string _deviceId, bool _readOnly)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _readOnly:", _readOnly);
    if (mWifiStartFromMdList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mWifiStartFromMdList is empty! Return!");
        return false;
    }
    bool found = false;
    for (auto it = mWifiStartFromMdList.begin(); it != mWifiStartFromMdList.end();) {
        if (*it == _deviceId) {
            found = true;
            if (_readOnly) {
                TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Found.");
            } else {
                TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Found. Erase this ~");
                it = mWifiStartFromMdList.erase(it);
                continue;
            }
        } else {
            TARQ_LOG(HD_L, DLT_LOG_DEBUG, "Not found! Saved deviceId:", *it);
        }
        ++it;
    }
    return found;
}

// ---- mRemoveRequestedBtList ----

bool QlmHandlerList::addRemoveRequestedBtList(std::string _mac)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "_mac:", _mac);
    return appendUnique(
        mRemoveRequestedBtList, REMOVED_DEVICE_INFO{_mac, false},
        [&](const REMOVED_DEVICE_INFO& e) { return e.mMac == _mac; }, __func__,
        "The same device exist already! Return!");
}

bool QlmHandlerList::checkRemoveRequestedBtList(std::string _mac, bool _readOnly)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_mac:", _mac, ", _readOnly:", _readOnly);
    if (mRemoveRequestedBtList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mRemoveRequestedBtList is empty! Return!");
        return false;
    }
    for (auto it = mRemoveRequestedBtList.begin(); it != mRemoveRequestedBtList.end(); ++it) {
        if (it->mMac == _mac) {
            TARQ_LOG(HD_L, DLT_LOG_INFO, "Found!");
            if (!_readOnly) {
                mRemoveRequestedBtList.erase(it);
            }
            return true;
        }
    }
    TARQ_LOG(HD_L, DLT_LOG_INFO, "Not Found!");
    return false;
}

void QlmHandlerList::getRemoveRequestedBtList(std::list<REMOVED_DEVICE_INFO>** _destList)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mRemoveRequestedBtList.size():", mRemoveRequestedBtList.size());
    if (_destList == nullptr) {
        TARQ_LOG(HD_L, DLT_LOG_ERROR, kErr, "_destList is nullptr! Return!");
        return;
    }
    *_destList = &mRemoveRequestedBtList;
}

// ---- mLinklossRetryDeviceList ----

void QlmHandlerList::addLinklossRetryDeviceList(std::string _deviceId, std::string _mac, TECHNOLOGY_e _technology)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "_deviceId:", _deviceId, ", _mac:", _mac, ", _technology:", text(_technology));
    appendUnique(
        mLinklossRetryDeviceList, makeDevIdTech(_deviceId, _technology, _mac),
        [&](const DEVID_TECH& e) { return e.mMacAddress == _mac; }, __func__, "The same mac exist already! Return!");
}

bool QlmHandlerList::checkLinklossRetryDeviceList(const std::string& _mac, bool _readOnly)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_mac:", _mac, ", _readOnly:", _readOnly,
             ", mLinklossRetryDeviceList.size():", mLinklossRetryDeviceList.size());
    if (_mac.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_ERROR, kErr, "_mac is empty! Return!");
        return false;
    }
    if (mLinklossRetryDeviceList.empty()) {
        // No phone waits for a reconnection after a link loss: the usual case.
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mLinklossRetryDeviceList is empty! Return!");
        return false;
    }
    for (auto it = mLinklossRetryDeviceList.begin(); it != mLinklossRetryDeviceList.end(); ++it) {
        if (it->mMacAddress == _mac) {
            TARQ_LOG(HD_L, DLT_LOG_INFO, "Found matched device >>", " deviceId:", it->mDeviceId,
                     " technology:", getTechnologyName(it->mTechnology), _readOnly ? " Return." : " Remove!");
            if (!_readOnly) {
                mLinklossRetryDeviceList.erase(it);
            }
            return true;
        }
    }
    TARQ_LOG(HD_L, DLT_LOG_INFO, "Not-Found matched device!");
    return false;
}

void QlmHandlerList::clearLinklossRetryDeviceList()
{
    clearNamed(mLinklossRetryDeviceList, __func__, "mLinklossRetryDeviceList is already empty!");
}

// ---- mRemoteRemoveReqList ----

void QlmHandlerList::addRemoteRemoveReqList(std::string _deviceId)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", _deviceId);
    mRemoteRemoveReqList.push_back(_deviceId);
}

bool QlmHandlerList::checkRemoteRemoveReqList(std::string _deviceId, bool _readOnly)
{
    TARQ_LOG(HD_L, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _readOnly:", _readOnly,
             ", mRemoteRemoveReqList.size():", mRemoteRemoveReqList.size());
    if (mRemoteRemoveReqList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_DEBUG, "mRemoteRemoveReqList is empty! Return!");
        return false;
    }
    const auto it = std::find(mRemoteRemoveReqList.begin(), mRemoteRemoveReqList.end(), _deviceId);
    if (it == mRemoteRemoveReqList.end()) {
        TARQ_LOG(HD_L, DLT_LOG_ERROR, kErr, "Device ID not found in list");
        return false;
    }
    if (!_readOnly) {
        mRemoteRemoveReqList.erase(it);
    }
    return true;
}

void QlmHandlerList::clearRemoteRemoveReqList()
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "mRemoteRemoveReqList.size:", mRemoteRemoveReqList.size());
    clearNamed(mRemoteRemoveReqList, __func__, "mRemoteRemoveReqList is already empty!");
}

// ---- mAAUserSwitchList ----

void QlmHandlerList::addAAUserSwitchList(std::string _deviceId)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "_deviceId:", _deviceId);
    mAAUserSwitchList.push_back(_deviceId);
}

bool QlmHandlerList::getAAUserSwitchDevice(std::string& _deviceId)
{
    TARQ_LOG(HD_L, DLT_LOG_INFO, "mAAUserSwitchList.size:", mAAUserSwitchList.size());
    if (mAAUserSwitchList.empty()) {
        TARQ_LOG(HD_L, DLT_LOG_WARN, kWarn, "mAAUserSwitchList is empty! Return!");
        return false;
    }
    _deviceId = mAAUserSwitchList.front();
    if (!mUtil.isDeviceIdValid(_deviceId)) {
        TARQ_LOG(HD_L, DLT_LOG_ERROR, kErr, "Device ID is not VALID");
        return false;
    }
    TARQ_LOG(HD_L, DLT_LOG_INFO, "AAUserSwitchList Device ID : ", _deviceId);
    return true;
}

void QlmHandlerList::clearAAUserSwitchList()
{
    clearNamed(mAAUserSwitchList, __func__, "mAAUserSwitchList is already empty!");
}

void QlmHandlerList::clearAAUserSwitchStatusAndList()
{
    TARQ_LOG(HD_L, DLT_LOG_INFO);
    mUtil.setUserSwitchStatus(false);
    clearAAUserSwitchList();
}
