// The application facade's device lists: on a list notice the list is read from the daemon's
// known-devices file or discovered-device shared memory, handed to a callback and confirmed;
// once registered with a daemon that (re)appeared, both lists are read and handed over unasked.
#include "libqlm/src/ImplQlmComProxyApp.h"

#include "common/DeviceText.h"
#include "tarq/storage/DevShmMetaInfo.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

using qlml::kErr;
using qlml::kWarn;

namespace {

std::string deviceIdOf(const DEVICE& device)
{
    return readBoundedText(device.mAttribute[ATTR_UNIQUE_ID]);
}

} // namespace

bool QlmComProxyApp::ImplQlmComProxyApp::lazyInitialize(const std::string& ownerName)
{
    std::lock_guard<std::mutex> lock(mListMutex);
    // A reader left by an earlier failed attempt goes before the next one is made.
    mpQlmlShm = std::make_unique<QlmLibShm>();
    const bool initialized = mpQlmlShm->initialize(ownerName);
    if (!initialized) {
        log(DLT_LOG_ERROR, "lazyInitialize", kErr, "mpQlmlShm->initialize() failed! Return!");
    }
    return initialized;
}

bool QlmComProxyApp::ImplQlmComProxyApp::readPairedIds(std::vector<std::string>& ids)
{
    ids.clear();
    // Only while the daemon is there: a list it left behind when it went may be stale.
    if (!mpOwner->holdProxy()) {
        log(DLT_LOG_ERROR, __func__, kErr, "checkProxyAvailable() failed! Return!");
        return false;
    }
    bool haveReader = false;
    {
        std::lock_guard<std::mutex> lock(mListMutex);
        haveReader = mpQlmlShm != nullptr;
    }
    if (!haveReader && !lazyInitialize(mClientName)) {
        return false;
    }
    std::vector<DEVICE> records(kKnownDevicesSlots);
    std::lock_guard<std::mutex> lock(mListMutex);
    if (!mpQlmlShm->readData(records.data(), DLIST_KNOWN, static_cast<int>(kKnownDevicesFileSize))) {
        log(DLT_LOG_ERROR, __func__, kErr, "readData() failed! Return!");
        return false;
    }
    for (const DEVICE& record : records) {
        const bool hasKey = std::any_of(std::begin(record.mBtLinkKey), std::end(record.mBtLinkKey),
                                        [](std::uint8_t byte) { return byte != 0; });
        const std::string id = deviceIdOf(record);
        if (hasKey && !id.empty()) {
            ids.push_back(id);
        }
    }
    return true;
}

bool QlmComProxyApp::ImplQlmComProxyApp::handleUpdatedDeviceInfo_l(DEVICE_LIST_TYPE listType, unsigned value,
                                                                   QlmCallBackApp* cb)
{
    if (!deliverDeviceList_l(listType, value, cb)) {
        return false;
    }
    responseUpdate_l();
    return true;
}

bool QlmComProxyApp::ImplQlmComProxyApp::deliverDeviceList_l(DEVICE_LIST_TYPE listType, unsigned value,
                                                             QlmCallBackApp* cb)
{
    log(DLT_LOG_INFO, __func__, "_listType:", static_cast<unsigned>(listType));
    std::unique_lock<std::mutex> lock(mListMutex);
    if (!processReceivedDeviceList_l(listType)) {
        log(DLT_LOG_ERROR, __func__, kErr, "processReceivedDeviceList_l() failed!");
    }
    lock.unlock();
    if (listType == DLIST_DISCOVERED) {
        log(DLT_LOG_INFO, __func__, "calling.. _pCb->onRcvUpdateDiscoveredDevices() size:",
            static_cast<unsigned long>(mDiscoveredDeviceList.size()));
        cb->onRcvUpdateDiscoveredDevices(mDiscoveredDeviceList, static_cast<int>(value));
    } else if (listType == DLIST_KNOWN) {
        log(DLT_LOG_INFO, __func__, "calling.. _pCb->onRcvUpdateKnownDevices() size:",
            static_cast<unsigned long>(mKnownDeviceList.size()));
        cb->onRcvUpdateKnownDevices(mKnownDeviceList, static_cast<int>(value));
    } else {
        log(DLT_LOG_ERROR, __func__, kErr, "Unexpected device list type! Return!");
        return false;
    }
    releaseDeviceListResource_l(listType);
    return true;
}

void QlmComProxyApp::ImplQlmComProxyApp::deliverListsAgain()
{
    for (QlmCallBackApp* cb : callbacksToNotify(__func__, "mCbList is empty! Return!")) {
        for (DEVICE_LIST_TYPE listType : {DLIST_KNOWN, DLIST_DISCOVERED}) {
            if (!deliverDeviceList_l(listType, 1, cb)) {
                log(DLT_LOG_ERROR, __func__, kErr, "deliverDeviceList_l() failed!");
            }
        }
    }
}

bool QlmComProxyApp::ImplQlmComProxyApp::processReceivedDeviceList_l(DEVICE_LIST_TYPE listType)
{
    log(DLT_LOG_INFO, __func__, "_listType:", static_cast<unsigned>(listType));
    return composeDeviceList_l(listType);
}

bool QlmComProxyApp::ImplQlmComProxyApp::composeDeviceList_l(DEVICE_LIST_TYPE listType)
{
    log(DLT_LOG_INFO, __func__, "_listType:", static_cast<unsigned>(listType));
    if (!resetDeviceList_l(listType)) {
        log(DLT_LOG_ERROR, __func__, kErr, "resetDeviceList_l() failed! Return!");
        return false;
    }
    if (listType == DLIST_KNOWN) {
        if (!composeKnownDeviceList_l()) {
            log(DLT_LOG_ERROR, __func__, kErr, "composeKnownDeviceList_l() failed! Return!");
            return false;
        }
    } else if (listType == DLIST_DISCOVERED) {
        if (!composeDiscoveredDeviceList_l()) {
            log(DLT_LOG_ERROR, __func__, kErr, "composeDiscoveredDeviceList_l() failed! Return!");
            return false;
        }
    } else {
        log(DLT_LOG_ERROR, __func__, kErr, "Unknown device list type. Return !");
        return false;
    }
    return true;
}

bool QlmComProxyApp::ImplQlmComProxyApp::resetDeviceList_l(DEVICE_LIST_TYPE listType)
{
    log(DLT_LOG_INFO, __func__, "_listType:", static_cast<unsigned>(listType));
    if (listType == DLIST_KNOWN) {
        mKnownDeviceList.clear();
        return true;
    }
    if (listType == DLIST_DISCOVERED) {
        // The entries go back to the reader, which fills them again in the read that follows.
        if (mpQlmlShm != nullptr) {
            mpQlmlShm->recycleDeviceList(mDiscoveredDeviceList);
        } else {
            mDiscoveredDeviceList.clear();
        }
        return true;
    }
    log(DLT_LOG_ERROR, __func__, kErr, "Unknown device list type.");
    return false;
}

bool QlmComProxyApp::ImplQlmComProxyApp::composeKnownDeviceList_l()
{
    log(DLT_LOG_INFO, __func__, "[ADTX] composeKnownDeviceList_l()");
    mpDeviceArray = new DEVICE[kKnownDevicesSlots]();
    const bool read = mpQlmlShm != nullptr &&
                      mpQlmlShm->readData(mpDeviceArray, DLIST_KNOWN, static_cast<int>(kKnownDevicesFileSize));
    if (read) {
        changeArrayToList_l(DLIST_KNOWN, static_cast<unsigned>(kKnownDevicesSlots));
    }
    delete[] mpDeviceArray;
    mpDeviceArray = nullptr;
    return read;
}

bool QlmComProxyApp::ImplQlmComProxyApp::composeDiscoveredDeviceList_l()
{
    log(DLT_LOG_INFO, __func__, "[ADTX] composeDiscoveredDeviceList_l()");
    const bool read = mpQlmlShm != nullptr && mpQlmlShm->readDiscoverdData(mDiscoveredDeviceList);
    if (!read) {
        log(DLT_LOG_ERROR, __func__, kErr, "readDiscoverdData() failed!");
    }
    return read;
}

void QlmComProxyApp::ImplQlmComProxyApp::changeArrayToList_l(DEVICE_LIST_TYPE listType, unsigned count)
{
    log(DLT_LOG_INFO, __func__, "_listType:", static_cast<unsigned>(listType), ", _count:", count, ")");
    std::list<DEVICE>* target = nullptr;
    if (listType == DLIST_KNOWN) {
        target = &mKnownDeviceList;
    } else if (listType == DLIST_DISCOVERED) {
        target = &mDiscoveredDeviceList;
    } else {
        log(DLT_LOG_ERROR, __func__, kErr, "Unknown device list type! Return!");
        return;
    }
    for (unsigned i = 0; i < count; ++i) {
        if (deviceIdOf(mpDeviceArray[i]).empty()) {
            log(DLT_LOG_WARN, __func__, kWarn, "mpDeviceArray[", i, "]'s deviceId is empty!");
            continue;
        }
        target->push_back(mpDeviceArray[i]);
    }
    log(DLT_LOG_INFO, __func__, kWarn, "pDevList.size:", static_cast<unsigned long>(target->size()));
}

void QlmComProxyApp::ImplQlmComProxyApp::releaseDeviceListResource_l(DEVICE_LIST_TYPE listType)
{
    log(DLT_LOG_INFO, __func__, "_listType:", static_cast<unsigned>(listType));
    if (listType != DLIST_KNOWN && listType != DLIST_DISCOVERED) {
        log(DLT_LOG_ERROR, __func__, kErr, "Unknown listType. (_listType:", static_cast<unsigned>(listType), ")");
        return;
    }
    delete[] mpDeviceArray;
    mpDeviceArray = nullptr;
    delete[] mpValidDeviceArray;
    mpValidDeviceArray = nullptr;
}

bool QlmComProxyApp::ImplQlmComProxyApp::responseUpdate_l()
{
    log(DLT_LOG_INFO, __func__);
    return sendInformFromApp(APPINFO_DATA_CONFIRMATION, mClientName, "");
}

bool QlmComProxyApp::ImplQlmComProxyApp::composeDeviceListToIncludeValidItemOnly_l()
{
    if (mpDeviceArray == nullptr) {
        log(DLT_LOG_ERROR, __func__, kErr, "(mpDeviceArray == NULL) is true! Return!");
        return false;
    }
    unsigned valid = 0;
    while (valid < kKnownDevicesSlots && !deviceIdOf(mpDeviceArray[valid]).empty()) {
        ++valid;
    }
    if (valid < kKnownDevicesSlots) {
        log(DLT_LOG_INFO, __func__, "found last item in KnownDevie list. index:", valid);
        if (valid == 0) {
            return false;
        }
    }
    // A copy made earlier in the same read is replaced, never leaked.
    delete[] mpValidDeviceArray;
    mpValidDeviceArray = new DEVICE[valid];
    std::copy(mpDeviceArray, mpDeviceArray + valid, mpValidDeviceArray);
    return true;
}

void QlmComProxyApp::ImplQlmComProxyApp::qlmlDisplayDeviceList_l(const std::list<DEVICE>& list)
{
    log(DLT_LOG_INFO, __func__);
    unsigned index = 0;
    for (const DEVICE& device : list) {
        log(DLT_LOG_INFO, __func__, "[", index, "] deviceId:", deviceIdOf(device));
        ++index;
    }
}
