// The devices that the head unit sees but does not keep.
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "tarq/devices/SaturatingCount.h"

using vosk::kErr;

namespace {

// A device is attached over USB when one of these has its medium inserted.
constexpr TECHNOLOGY_e kWiredProjection[] = {TECH_CARPLAY_WIRED,     TECH_ANDROIDAUTO_WIRED, TECH_MIRRORLINK_WIRED,
                                             TECH_BCL_ANDROID_WIRED, TECH_BCL_IOS_WIRED,     TECH_HICAR_WIRED};

// A device is a Bluetooth inquiry device when it supports one of these profiles.
constexpr TECHNOLOGY_e kInquiryProfiles[] = {TECH_HFP, TECH_A2DP_AVRCP, TECH_PBAP, TECH_MAP};

// Technologies that a Bluetooth inquiry never finds: a device whose first supported session
// technology is one of them stays when the inquiry no longer reports it.
constexpr TECHNOLOGY_e kNotBluetooth[] = {TECH_CARPLAY_WIRED,    TECH_ANDROIDAUTO_WIRED,    TECH_MIRRORLINK_WIRELESS,
                                          TECH_MIRRORLINK_WIRED, TECH_BCL_ANDROID_WIRELESS, TECH_BCL_ANDROID_WIRED,
                                          TECH_BCL_IOS_WIRELESS, TECH_BCL_IOS_WIRED,        TECH_HICAR_WIRED};

template <std::size_t N>
bool contains(const TECHNOLOGY_e (&set)[N], TECHNOLOGY_e technology)
{
    return std::find(std::begin(set), std::end(set), technology) != std::end(set);
}

} // namespace

QlmDiscoverdDeviceList* QlmDiscoverdDeviceList::getInstance()
{
    static QlmDiscoverdDeviceList instance;
    TARQ_LOG(instance.mLog.context(), DLT_LOG_DEBUG);
    return &instance;
}

QlmDiscoverdDeviceList::QlmDiscoverdDeviceList()
    : _DeviceList_(DLIST_DISCOVERED),
      mLog("LT_D", "QlmDiscoverdDeviceList")
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "constructor");
    resetDeviceList_l();
}

QlmDiscoverdDeviceList::~QlmDiscoverdDeviceList()
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO, "destructor.");
    if (mQlmStorage != nullptr) {
        DEVICE_LIST_TYPE type = DLIST_DISCOVERED;
        mQlmStorage->doRelease(type);
    }
}

unsigned long QlmDiscoverdDeviceList::getCount()
{
    const unsigned long count = mDevices.size();
    TARQ_LOG(mLog.context(), DLT_LOG_INFO, "mDevices.size():", count);
    return count;
}

bool QlmDiscoverdDeviceList::isUsbConnected(const DEVICE& device) const
{
    for (TECHNOLOGY_e technology : kDeviceTechnologies) {
        if (contains(kWiredProjection, technology) && device.mMediumState[technology] == MEDIUM_STATE_INSERTED) {
            return true;
        }
    }
    return false;
}

bool QlmDiscoverdDeviceList::isBtInquiryDevice(const DEVICE& device) const
{
    for (TECHNOLOGY_e technology : kDeviceTechnologies) {
        if (contains(kInquiryProfiles, technology) &&
            (device.mSessionState[technology] & SESSION_STATE_SUPPORTED) != 0) {
            return true;
        }
    }
    return false;
}

bool QlmDiscoverdDeviceList::add(const DEVICE& device)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    const std::string portNumber = getAttributeText(device, ATTR_PORT_NUM);
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "portNum:", portNumber);
    if (portNumber == "1") {
        mDevices.push_front(device);
    } else {
        // Counted in full: an 8-bit count would wrap on a long inquiry result and put the
        // device in front of the devices it belongs behind.
        std::size_t count = static_cast<std::size_t>(checkUsbConnectedDeviceCount_l());
        if (!isUsbConnected(device)) {
            count += countBTInquiryDevices_l();
        }
        TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "connected_cnt: ", static_cast<unsigned long>(count));
        auto position = mDevices.end();
        if (count < mDevices.size()) {
            position = std::next(mDevices.begin(), static_cast<std::ptrdiff_t>(count));
        }
        mDevices.insert(position, device);
    }
    logDeviceList();
    return true;
}

bool QlmDiscoverdDeviceList::remove(const std::string& _deviceId)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "deviceId:", _deviceId);
    Iterator device;
    if (!findDevice(_deviceId, device)) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "(findDevice(_deviceId)) failed!");
        return false;
    }
    mDevices.erase(device);
    return true;
}

bool QlmDiscoverdDeviceList::clear()
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    mDevices.clear();
    return resetDeviceList_l();
}

bool QlmDiscoverdDeviceList::resetDeviceList_l()
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    if (mQlmStorage == nullptr || !mQlmStorage->doDelete(DLIST_DISCOVERED)) {
        TARQ_LOG(mLog.context(), DLT_LOG_ERROR, kErr, "(mQlmStorage->doDelete(mDeviceListType)) failed !");
        return false;
    }
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "Good~ Prepared for using DiscoveredDevice list file.");
    logDeviceList();
    return true;
}

uint8_t QlmDiscoverdDeviceList::checkBTInquiryDeviceCount_l()
{
    return saturatingCount(countBTInquiryDevices_l());
}

std::size_t QlmDiscoverdDeviceList::countBTInquiryDevices_l()
{
    const char* operation = "checkBTInquiryDeviceCount_l";
    TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation);
    std::size_t count = 0;
    for (const DEVICE& device : mDevices) {
        if (isBtInquiryDevice(device)) {
            TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation,
                        "checkBTInquiryDeviceCount_l(), connected_cnt : ", static_cast<unsigned long>(count));
            ++count;
        }
    }
    return count;
}

int QlmDiscoverdDeviceList::checkUsbConnectedDeviceCount_l()
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    int count = 0;
    for (const DEVICE& device : mDevices) {
        if (isUsbConnected(device)) {
            TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "checkUsbConnectedDeviceCount_l(), connected_cnt : ", count);
            ++count;
        }
    }
    return count;
}

bool QlmDiscoverdDeviceList::checkExistInUpdatedBtList_l(std::string _oldMac, const std::list<DEVICE_BT>& _btDevList)
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO, "_oldMac:", _oldMac);
    if (_btDevList.empty()) {
        TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "_btDevList is empty! Return!");
        return false;
    }
    for (const DEVICE_BT& btDevice : _btDevList) {
        std::string address = readBoundedText(btDevice.dev_addr);
        mUtil.removeColonInMac(address);
        mUtil.addColonInMac(address);
        if (address == _oldMac) {
            TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "Found in updated bt list");
            return true;
        }
    }
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "Not Found in updated bt list");
    return false;
}

bool QlmDiscoverdDeviceList::isKeptWithoutInquiry(const DEVICE& device)
{
    const char* operation = "clearBTDevices";
    // The first supported projection or USB-media technology tells how the device was found.
    for (TECHNOLOGY_e technology : kDeviceTechnologies) {
        const bool core = (technology >= TECH_CARPLAY_WIRELESS && technology <= TECH_HICAR_WIRED) ||
                          technology == TECH_IPOD_WIRED || technology == TECH_USB_MTP;
        if (core && (device.mSessionState[technology] & SESSION_STATE_SUPPORTED) != 0) {
            if (contains(kNotBluetooth, technology)) {
                TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation, "Not BT Device");
                return true;
            }
            break;
        }
    }
    if ((device.mSessionState[TECH_BCL_UNKNOWN_WIRELESS] & SESSION_STATE_SUPPORTED) != 0) {
        TARQ_LOG_AS(mLog.context(), DLT_LOG_INFO, operation, "This Device is TECH_BCL_UNKNOWN_WIRELESS");
        return true;
    }
    for (uint32_t technology = TECH_HFP; technology <= TECH_BT; ++technology) {
        if ((device.mSessionState[technology] & SESSION_STATE_CONNECTING) != 0) {
            TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation, "This Device is connecting");
            return true;
        }
    }
    return false;
}

void QlmDiscoverdDeviceList::clearBTDevices(const std::list<DEVICE_BT>& _btDevList)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    for (Iterator device = mDevices.begin(); device != mDevices.end();) {
        const std::string deviceId = getAttributeText(*device, ATTR_UNIQUE_ID);
        if (deviceId.empty()) {
            // A record without an id cannot be judged; the records behind it still are.
            TARQ_LOG(mLog.context(), DLT_LOG_INFO, "This device is unavailable. Skip it");
            ++device;
            continue;
        }
        const std::string address = getAttributeText(*device, ATTR_BT_MAC);
        if (!address.empty() && checkExistInUpdatedBtList_l(address, _btDevList)) {
            TARQ_LOG(mLog.context(), DLT_LOG_INFO, "checkExistInUpdatedBtList_l() is true.", " deviceId:", deviceId);
            ++device;
            continue;
        }
        if (isKeptWithoutInquiry(*device)) {
            ++device;
            continue;
        }
        TARQ_LOG(mLog.context(), DLT_LOG_INFO, "Remove from discovered list. deviceId:", deviceId);
        device = mDevices.erase(device);
    }
}
