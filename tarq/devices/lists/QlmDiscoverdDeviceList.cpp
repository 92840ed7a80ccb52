// The devices that the head unit sees but does not keep.
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "tarq/devices/SaturatingCount.h"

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
    instance.mLog.debug(__func__);
    return &instance;
}

QlmDiscoverdDeviceList::QlmDiscoverdDeviceList()
    : _DeviceList_(DLIST_DISCOVERED),
      mLog("LT_D", "QlmDiscoverdDeviceList", "[D_LIST]")
{
    mLog.debug(__func__, "constructor");
    resetDeviceList_l();
}

QlmDiscoverdDeviceList::~QlmDiscoverdDeviceList()
{
    mLog.info(__func__, "destructor.");
    if (mQlmStorage != nullptr) {
        DEVICE_LIST_TYPE type = DLIST_DISCOVERED;
        mQlmStorage->doRelease(type);
    }
}

unsigned long QlmDiscoverdDeviceList::getCount()
{
    const unsigned long count = mDevices.size();
    mLog.info(__func__, "mDevices.size():", count);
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
    mLog.info(__func__);
    const std::string portNumber = getAttributeText(device, ATTR_PORT_NUM);
    mLog.debug(__func__, "portNum:", portNumber);
    if (portNumber == "1") {
        mDevices.push_front(device);
    } else {
        // Counted in full: an 8-bit count would wrap on a long inquiry result and put the
        // device in front of the devices it belongs behind.
        std::size_t count = static_cast<std::size_t>(checkUsbConnectedDeviceCount_l());
        if (!isUsbConnected(device)) {
            count += countBTInquiryDevices_l();
        }
        mLog.info(__func__, "connected_cnt: ", static_cast<unsigned long>(count));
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
    mLog.info(__func__, "deviceId:", _deviceId);
    Iterator device;
    if (!findDevice(_deviceId, device)) {
        mLog.error(__func__, "(findDevice(_deviceId)) failed!");
        return false;
    }
    mDevices.erase(device);
    return true;
}

bool QlmDiscoverdDeviceList::clear()
{
    mLog.info(__func__);
    mDevices.clear();
    return resetDeviceList_l();
}

bool QlmDiscoverdDeviceList::resetDeviceList_l()
{
    mLog.debug(__func__);
    if (mQlmStorage == nullptr || !mQlmStorage->doDelete(DLIST_DISCOVERED)) {
        mLog.error(__func__, "(mQlmStorage->doDelete(mDeviceListType)) failed !");
        return false;
    }
    mLog.debug(__func__, "Good~ Prepared for using DiscoveredDevice list file.");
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
    mLog.info(operation);
    std::size_t count = 0;
    for (const DEVICE& device : mDevices) {
        if (isBtInquiryDevice(device)) {
            mLog.debug(operation, "checkBTInquiryDeviceCount_l(), connected_cnt : ", static_cast<unsigned long>(count));
            ++count;
        }
    }
    return count;
}

int QlmDiscoverdDeviceList::checkUsbConnectedDeviceCount_l()
{
    mLog.info(__func__);
    int count = 0;
    for (const DEVICE& device : mDevices) {
        if (isUsbConnected(device)) {
            mLog.info(__func__, "checkUsbConnectedDeviceCount_l(), connected_cnt : ", count);
            ++count;
        }
    }
    return count;
}

bool QlmDiscoverdDeviceList::checkExistInUpdatedBtList_l(std::string _oldMac, const std::list<DEVICE_BT>& _btDevList)
{
    mLog.info(__func__, "_oldMac:", _oldMac);
    if (_btDevList.empty()) {
        mLog.debug(__func__, "_btDevList is empty! Return!");
        return false;
    }
    for (const DEVICE_BT& btDevice : _btDevList) {
        std::string address = readBoundedText(btDevice.dev_addr);
        mUtil.removeColonInMac(address);
        mUtil.addColonInMac(address);
        if (address == _oldMac) {
            mLog.debug(__func__, "Found in updated bt list");
            return true;
        }
    }
    mLog.debug(__func__, "Not Found in updated bt list");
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
                mLog.debug(operation, "Not BT Device");
                return true;
            }
            break;
        }
    }
    if ((device.mSessionState[TECH_BCL_UNKNOWN_WIRELESS] & SESSION_STATE_SUPPORTED) != 0) {
        mLog.info(operation, "This Device is TECH_BCL_UNKNOWN_WIRELESS");
        return true;
    }
    for (uint32_t technology = TECH_HFP; technology <= TECH_BT; ++technology) {
        if ((device.mSessionState[technology] & SESSION_STATE_CONNECTING) != 0) {
            mLog.debug(operation, "This Device is connecting");
            return true;
        }
    }
    return false;
}

void QlmDiscoverdDeviceList::clearBTDevices(const std::list<DEVICE_BT>& _btDevList)
{
    mLog.debug(__func__);
    for (Iterator device = mDevices.begin(); device != mDevices.end();) {
        const std::string deviceId = getAttributeText(*device, ATTR_UNIQUE_ID);
        if (deviceId.empty()) {
            // A record without an id cannot be judged; the records behind it still are.
            mLog.info(__func__, "This device is unavailable. Skip it");
            ++device;
            continue;
        }
        const std::string address = getAttributeText(*device, ATTR_BT_MAC);
        if (!address.empty() && checkExistInUpdatedBtList_l(address, _btDevList)) {
            mLog.info(__func__, "checkExistInUpdatedBtList_l() is true.", " deviceId:", deviceId);
            ++device;
            continue;
        }
        if (isKeptWithoutInquiry(*device)) {
            ++device;
            continue;
        }
        mLog.info(__func__, "Remove from discovered list. deviceId:", deviceId);
        device = mDevices.erase(device);
    }
}
