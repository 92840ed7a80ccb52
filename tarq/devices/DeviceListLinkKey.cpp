// The link key side of DeviceList.
#include <cstring>

#include "tarq/devices/DeviceList.h"
#include "tarq/devices/DeviceListText.h"

using vosk::kErr;
using vosk::kWarn;

// A link key is a secret: its bytes never reach the log, only its validity
// and the fixed mask do.

bool _DeviceList_::checkValidOnBtLinkKey(const unsigned char* linkKey)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "");
    bool valid = false;
    for (std::size_t i = 0; i < DEVICE_LINK_KEY_SIZE; ++i) {
        if (linkKey[i] != 0) {
            valid = true;
            break;
        }
    }
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Key(", linkKeyMask(), ")'s validity : ", valid ? "OK" : "NOT-OK");
    return valid;
}

bool _DeviceList_::checkValidOnBtLinkKey(const std::string& deviceId)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId);
    const DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    return checkValidOnBtLinkKey(device->mBtLinkKey);
}

bool _DeviceList_::findBtLinkKey(const char* operation, const std::string& deviceId, Iterator& it)
{
    if (deviceId.empty()) {
        TARQ_LOG_AS(mLogContext, DLT_LOG_ERROR, operation, kErr, "_deviceId is empty! Return!");
        return false;
    }
    if (!findDevice(deviceId, it)) {
        TARQ_LOG_AS(mLogContext, DLT_LOG_ERROR, operation, kErr, "findDevice() failed!");
        return false;
    }
    return checkValidOnBtLinkKey(it->mBtLinkKey);
}

bool _DeviceList_::findBtLinkKeyWithDeviceId(const std::string& deviceId, Iterator& it)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId);
    return findBtLinkKey(__func__, deviceId, it);
}

bool _DeviceList_::findBtLinkKeyWithDeviceId(const std::string& deviceId)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId);
    Iterator it;
    return findBtLinkKey(__func__, deviceId, it);
}

bool _DeviceList_::clearBTLinkKey(const std::string& deviceId)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId);
    DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    std::memset(device->mBtLinkKey, 0, sizeof(device->mBtLinkKey));
    return true;
}

bool _DeviceList_::overwriteBTLinkkey(const std::string& deviceId, const unsigned char* linkKey)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId);
    DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    updateBTLinkKey_l(*device, linkKey, true);
    return true;
}

bool _DeviceList_::getBTLinkKey(const std::string& deviceId, std::string& /*linkKey*/)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId, ", _linkkey:", linkKeyMask());
    TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "Do implement for getting BT link key!!!");
    return false;
}

bool _DeviceList_::updateBTLinkKey_l(DEVICE& device, const unsigned char* linkKey, bool _overwrite)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_overwrite:", _overwrite);
    if (!checkValidOnBtLinkKey(linkKey)) {
        TARQ_LOG(mLogContext, DLT_LOG_WARN, kWarn, "checkValidOnBtLinkKey() failed!");
        if (!_overwrite) {
            return false;
        }
    }
    // The key may be the record's own bytes (a record merged into itself).
    std::memmove(device.mBtLinkKey, linkKey, sizeof(device.mBtLinkKey));
    return true;
}

void _DeviceList_::changeBtLinkKey_l(const DEVICE& source, DEVICE& destination)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "");
    updateBTLinkKey_l(destination, source.mBtLinkKey, false);
}
