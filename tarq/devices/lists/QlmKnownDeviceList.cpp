// The daemon's known devices.
#include "tarq/devices/lists/QlmKnownDeviceList.h"

#include <algorithm>
#include <cstring>

#include "tarq/devices/DeviceListText.h"
#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/DevShmMetaInfo.h"

using vosk::kErr;
using vosk::kWarn;

namespace {

// The bits that describe a connection in progress or held; none survives a restart.
constexpr uint8_t kBootClearedBits[] = {SESSION_STATE_CONNECTING, SESSION_STATE_CONNECTED, SESSION_STATE_DISCONNECTING,
                                        SESSION_STATE_DEACTIVATED};

} // namespace

QlmKnownDeviceList* QlmKnownDeviceList::getInstance()
{
    static QlmKnownDeviceList instance;
    TARQ_LOG(instance.mLog.context(), DLT_LOG_DEBUG);
    return &instance;
}

QlmKnownDeviceList::QlmKnownDeviceList()
    : _DeviceList_(DLIST_KNOWN),
      mLog("LT_K", "QlmKnownDeviceList"), mUtilEvent(), mMutex(), mKnownDevInfo(), mSharedMemory()
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "constructor");
    if (!composeDevicesListOnBoot_l()) {
        TARQ_LOG(mLog.context(), DLT_LOG_WARN, kWarn, "composeDevicesListOnBoot_l() failed!");
    }
    initSharedMemory_l();
    // The file still holds what the previous run wrote; replace it at once so that no
    // client reads connections that ended with that run.
    if (!updateSharedMemoryWithDummy()) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "updateSharedMemoryWithDummy() failed!");
    }
    logDeviceList();
}

QlmKnownDeviceList::~QlmKnownDeviceList()
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO, "destructor.");
    if (mQlmStorage != nullptr) {
        DEVICE_LIST_TYPE type = DLIST_KNOWN;
        mQlmStorage->doRelease(type);
    }
    releaseSharedMemory_l();
}

bool QlmKnownDeviceList::add(const DEVICE& device)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    const std::string deviceId = getAttributeText(device, ATTR_UNIQUE_ID);
    if (deviceId.empty()) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "The device id is empty! Return!");
        return false;
    }
    if (findDevice(deviceId)) {
        TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "add(): This Device already exists in known device list");
        return false;
    }
    mDevices.push_front(device);
    if (mDevices.size() > kMaxDevices) {
        const std::string droppedId = getAttributeText(mDevices.back(), ATTR_UNIQUE_ID);
        mDevices.pop_back();
        // A dropped device is removed like any other: nothing may reconnect it later.
        if (!droppedId.empty() && !findDevice(droppedId)) {
            mUtilEvent.checkRemovedDeviceOnSuspendedEventQueue(droppedId);
        }
    }
    logDeviceList();
    return true;
}

bool QlmKnownDeviceList::remove(const std::string& _deviceId)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "_deviceId:", _deviceId);
    Iterator it;
    if (!findDevice(_deviceId, it)) {
        // A phone removed meanwhile; the request that asked for the removal answers the failure.
        TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "(findDevice(_deviceId)) failed!");
        return false;
    }
    mDevices.erase(it);
    logDeviceList();
    mUtilEvent.checkRemovedDeviceOnSuspendedEventQueue(_deviceId);
    return true;
}

bool QlmKnownDeviceList::clear()
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    mDevices.clear();
    if (!resetDeviceList_l()) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "resetDeviceList_l() failed! Return!");
        return false;
    }
    logDeviceList();
    return true;
}

bool QlmKnownDeviceList::resetDeviceList_l()
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    if (mQlmStorage == nullptr) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "mQlmStorage is nullptr");
        return false;
    }
    const bool reset = mQlmStorage->doDelete(DLIST_KNOWN);
    if (!reset) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "mQlmStorage->doDelete(DLIST_KNOWN) is false!");
    }
    return reset;
}

bool QlmKnownDeviceList::getListOfDeviceId(std::list<std::string>& _deviceList)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    return extractDeviceIds_l(__func__, _deviceList, [](const DEVICE&) { return true; });
}

bool QlmKnownDeviceList::extractDeviceIds_l(const char* operation, std::list<std::string>& out,
                                            const std::function<bool(const DEVICE&)>& accept)
{
    out.clear();
    for (const DEVICE& device : mDevices) {
        const std::string deviceId = getAttributeText(device, ATTR_UNIQUE_ID);
        if (deviceId.empty()) {
            TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation, "This device is unavailable");
            continue;
        }
        if (accept(device)) {
            out.push_back(deviceId);
        }
    }
    TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation,
                "Extracted _deviceList.size():", static_cast<unsigned long>(out.size()));
    return !out.empty();
}

void QlmKnownDeviceList::initSharedMemory_l()
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    releaseSharedMemory_l();
    mSharedMemory = std::make_unique<QlmSharedMemory>(false);
    mKnownDevInfo = DevShmInfo{};
    mKnownDevInfo.fd = -1;
    mKnownDevInfo.size = kKnownDevicesFileSize;
    mKnownDevInfo.written_size = -1;
    mKnownDevInfo.resized_size = static_cast<int32_t>(kKnownDevicesFileSize);
    mKnownDevInfo.address = nullptr;
    mKnownDevInfo.existed = false;
    mKnownDevInfo.name = QlmConfig::mKNOWN_DEVICES_PATH;
    mKnownDevInfo.type = DEV_SHM_KNOWN_DEVICES_FILE;
    // A failure is logged inside and shows later as failed writes.
    mSharedMemory->shmComposeDeviceInfoOnBoot(mKnownDevInfo, SHM_OPEN_RWCREATE);
}

void QlmKnownDeviceList::releaseSharedMemory_l()
{
    if (mSharedMemory == nullptr) {
        return;
    }
    // A file that could not be opened has nothing to unmap or close.
    if (mKnownDevInfo.fd >= 0) {
        mSharedMemory->shmClose(mKnownDevInfo);
    }
    mSharedMemory.reset();
}

bool QlmKnownDeviceList::updateSharedMemoryWithDummy()
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    const std::size_t count = mDevices.size();
    if (count < kKnownDevicesSlots) {
        TARQ_LOG(mLog.context(), DLT_LOG_DEBUG,
                 "The number of added dummy data : ", static_cast<unsigned long>(kKnownDevicesSlots - count));
    } else if (count > kKnownDevicesSlots) {
        TARQ_LOG(mLog.context(), DLT_LOG_WARN, kWarn,
                 "Exceed Max number of Known list size. list size : ", static_cast<unsigned long>(count));
    }
    if (mSharedMemory == nullptr) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "mSharedMemory is nullptr");
        return false;
    }
    // The records go straight into their slots: the file's image is never built in memory.
    return mSharedMemory->shmLockWriteKnownRecords(mKnownDevInfo, mDevices);
}

bool QlmKnownDeviceList::composeDevicesListOnBoot_l()
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    if (mQlmStorage == nullptr) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "mQlmStorage is nullptr");
        return false;
    }
    int size = 0;
    if (!mQlmStorage->doGetFileSize(size)) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "doGetFileSize() failed! Return!");
        return false;
    }
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "doGetFileSize : ", size);
    if (size == 0) {
        TARQ_LOG(mLog.context(), DLT_LOG_INFO, "Do create");
        return resetDeviceList_l();
    }
    if (size < 0) {
        return false;
    }
    if (!mQlmStorage->doRead(mDevices)) {
        // The store answers false for a list without devices too: the normal first state. A
        // store that cannot be read has logged why.
        if (mDevices.empty()) {
            TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "doRead() failed!");
            return true;
        }
        TARQ_LOG(mLog.context(), DLT_LOG_WARN, kWarn, "doRead() failed!");
        return false;
    }
    resetConnectStateOnBoot_l();
    return true;
}

void QlmKnownDeviceList::resetConnectStateOnBoot_l()
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO);
    unsigned int unavailable = 0;
    for (DEVICE& device : mDevices) {
        if (getAttributeText(device, ATTR_UNIQUE_ID).empty()) {
            ++unavailable;
            continue;
        }
        resetConnectStateOfRecord_l(device);
    }
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "unavailableKnownDeviceListSlotCount:", unavailable);
}

void QlmKnownDeviceList::resetConnectStateOfRecord_l(DEVICE& device)
{
    const char* operation = "resetConnectStateOnBoot_l";
    const std::string deviceId = getAttributeText(device, ATTR_UNIQUE_ID);
    for (TECHNOLOGY_e technology : kDeviceTechnologies) {
        device.mMediumState[technology] = MEDIUM_STATE_REMOVED;
        for (uint8_t bit : kBootClearedBits) {
            updateSessionState(deviceId, technology, bit, false, &device);
        }
        const bool bootUnavailable = std::find(kBootUnavailableTechnologies.begin(), kBootUnavailableTechnologies.end(),
                                               technology) != kBootUnavailableTechnologies.end();
        if (bootUnavailable && hasStateOn(device, technology, SESSION_STATE_SUPPORTED)) {
            updateSessionState(deviceId, technology, SESSION_STATE_TEMP_NOT_AVAILABLE, true, &device);
        }
        if (technology == TECH_CARPLAY_WIRELESS) {
            TARQ_LOG_AS(mLog.context(), DLT_LOG_INFO, "checkAvailabilityOnWirelessWithLinkKey", "_deviceId:", deviceId,
                        ", _technology:", technologyText(technology));
            checkAvailabilityOnWirelessWithLinkKey_l(device);
        }
    }
    // No serial-port link outlives a restart.
    std::memset(device.mUuid, 0, sizeof(device.mUuid));

    const auto state = [&device](TECHNOLOGY_e technology) {
        return static_cast<unsigned int>(device.mSessionState[technology]);
    };
    TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation, "TECH_HFP state : ", state(TECH_HFP));
    TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation, "TECH_A2DP_AVRCPstate : ", state(TECH_A2DP_AVRCP));
    TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation, "TECH_CARPLAY_WIRED state : ", state(TECH_CARPLAY_WIRED));
    TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation,
                "TECH_ANDROIDAUTO_WIRED state : ", state(TECH_ANDROIDAUTO_WIRED));
    TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation,
                "TECH_MIRRORLINK_WIRED state : ", state(TECH_MIRRORLINK_WIRED));
    TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation,
                "TECH_MIRRORLINK_WIRELESS state : ", state(TECH_MIRRORLINK_WIRELESS));
    TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation, "TECH_HICAR_WIRED state : ", state(TECH_HICAR_WIRED));
}

bool QlmKnownDeviceList::checkAndClearOngoingState()
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO);
    unsigned int connecting = 0;
    unsigned int disconnecting = 0;
    for (DEVICE& device : mDevices) {
        const std::string deviceId = getAttributeText(device, ATTR_UNIQUE_ID);
        for (TECHNOLOGY_e technology : mUpdateCountTechArray) {
            const uint8_t state = device.mSessionState[technology];
            if ((state & (SESSION_STATE_CONNECTING | SESSION_STATE_DISCONNECTING)) == 0) {
                continue;
            }
            TARQ_LOG(mLog.context(), DLT_LOG_WARN, kWarn, "Found ongoing device!", " devicId:", deviceId,
                     ", technology:", technologyText(technology), ", state:", static_cast<unsigned int>(state));
            if ((state & SESSION_STATE_CONNECTING) == 0) {
                ++disconnecting;
                continue;
            }
            ++connecting;
            TARQ_LOG(mLog.context(), DLT_LOG_WARN, kWarn, "connecting -> off");
            // The record at hand is changed, whatever other record shares its id.
            updateSessionState(deviceId, technology, SESSION_STATE_CONNECTING, false, &device);
            if (technology == TECH_CARPLAY_WIRELESS) {
                updateSessionState(deviceId, TECH_IAP2_WIRELESS, SESSION_STATE_CONNECTING, false, &device);
            } else if (technology == TECH_CARPLAY_WIRED) {
                updateSessionState(deviceId, TECH_IAP2_WIRED, SESSION_STATE_CONNECTING, false, &device);
            }
        }
    }
    TARQ_LOG(mLog.context(), DLT_LOG_INFO, "numOfConnecting:", connecting, ", numOfDisconnecting:", disconnecting);
    return connecting + disconnecting > 0;
}

void QlmKnownDeviceList::checkAvailabilityOnWirelessWithLinkKey(std::string _deviceId, TECHNOLOGY_e _technology)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", technologyText(_technology));
    if (_technology != TECH_CARPLAY_WIRELESS) {
        TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "_technology is not target to check");
        return;
    }
    Iterator it;
    if (!findDevice(_deviceId, it)) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "findDevice() failed! Return!");
        return;
    }
    checkAvailabilityOnWirelessWithLinkKey_l(*it);
}

void QlmKnownDeviceList::checkAvailabilityOnWirelessWithLinkKey_l(DEVICE& device)
{
    const char* operation = "checkAvailabilityOnWirelessWithLinkKey";
    const std::string deviceId = getAttributeText(device, ATTR_UNIQUE_ID);
    if (hasStateOn(device, TECH_CARPLAY_WIRELESS, SESSION_STATE_SUPPORTED) &&
        !checkValidOnBtLinkKey(device.mBtLinkKey)) {
        TARQ_LOG_AS(mLog.context(), DLT_LOG_INFO, operation, "Tech is support. But.. checkValidOnBtLinkKey() failed!",
                    " Clear tech's support!");
        updateSessionState(deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_SUPPORTED, false, &device);
        updateSessionState(deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_LAST_CONNECTED, false, &device);
    }
    TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation, "_technology check done");
}

bool QlmKnownDeviceList::hasStateOn(const DEVICE& device, TECHNOLOGY_e technology, uint8_t mask) const
{
    return (device.mSessionState[technology] & mask) != 0;
}
