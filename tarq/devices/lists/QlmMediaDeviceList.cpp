// The phones attached over USB as media devices.
#include "tarq/devices/lists/QlmMediaDeviceList.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "tarq/devices/DeviceListText.h"
#include "tarq/devices/SaturatingCount.h"
#include "tarq/util/device/QlmConfigUsbPort.h"

using vosk::kErr;
using vosk::kWarn;

QlmMediaDeviceList* QlmMediaDeviceList::getInstance()
{
    static QlmMediaDeviceList instance;
    TARQ_LOG(instance.mLog.context(), DLT_LOG_DEBUG);
    return &instance;
}

QlmMediaDeviceList::QlmMediaDeviceList()
    : _DeviceList_(DLIST_MEDIA), mLog("LT_M", "QlmMediaDeviceList")
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "constructor");
}

QlmMediaDeviceList::~QlmMediaDeviceList()
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO, "destructor.");
}

bool QlmMediaDeviceList::add(const TECHNOLOGY_e& technology, const MEDIUM_STATE_e& state, const MEDIUM_DATA_s& data)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "_technology:", technologyText(technology),
             ", status:", static_cast<unsigned int>(state), ", uuid:", data.uuid);
    for (const MEDIA_DEVICE_s& device : mMediaDevices) {
        if (device.mediumData.uuid == data.uuid) {
            TARQ_LOG(mLog.context(), DLT_LOG_WARN, kWarn, "Duplicated! The same uuid is already exist! Return!");
            return false;
        }
    }
    MEDIA_DEVICE_s record;
    record.technology = technology;
    record.mediumState = state;
    record.mediumData = data;
    if (QlmConfig::checkHighestPriorityOnPort(data)) {
        mMediaDevices.push_front(record);
        return true;
    }
    // Counted in full: an 8-bit count would wrap on a long list and put the record in front
    // of the connected records it belongs behind.
    const std::size_t connected = countConnectedDevices_l();
    auto position = mMediaDevices.end();
    if (connected < mMediaDevices.size()) {
        position = std::next(mMediaDevices.begin(), static_cast<std::ptrdiff_t>(connected));
    }
    mMediaDevices.insert(position, record);
    return true;
}

unsigned char QlmMediaDeviceList::checkConnectedDeviceCount_l()
{
    return saturatingCount(countConnectedDevices_l());
}

std::size_t QlmMediaDeviceList::countConnectedDevices_l()
{
    TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, "checkConnectedDeviceCount_l");
    std::size_t count = 0;
    for (const MEDIA_DEVICE_s& device : mMediaDevices) {
        if (device.mediumState == MEDIUM_STATE_INSERTED) {
            ++count;
        }
    }
    return count;
}

bool QlmMediaDeviceList::remove(const std::string& _uuid)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "_uuid:", _uuid);
    if (_uuid.empty()) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "_uuid is empty! Return!");
        return false;
    }
    bool removed = false;
    for (auto device = mMediaDevices.begin(); device != mMediaDevices.end(); ++device) {
        if (device->mediumData.uuid == _uuid) {
            TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "Found. Remove this ~");
            mMediaDevices.erase(device);
            removed = true;
            break;
        }
    }
    if (!removed) {
        // A phone that left without ever being a media device (a CarPlay phone): its caller
        // has nothing to tell.
        TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "Not Found the uuid in list!");
    }
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "mMediaDevices.size : ", static_cast<unsigned long>(mMediaDevices.size()));
    for (const MEDIA_DEVICE_s& device : mMediaDevices) {
        TARQ_LOG(mLog.context(), DLT_LOG_INFO, "Remained Media's uuid:", device.mediumData.uuid,
                 ", status:", device.mediumState);
    }
    return removed;
}

bool QlmMediaDeviceList::isAttachedWithDevice(const std::string& _uuid)
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO, "_uuid:", _uuid);
    for (const MEDIA_DEVICE_s& device : mMediaDevices) {
        if (device.mediumData.uuid == _uuid) {
            TARQ_LOG(mLog.context(), DLT_LOG_INFO, "Found. _uuid:", _uuid);
            return true;
        }
    }
    return false;
}
