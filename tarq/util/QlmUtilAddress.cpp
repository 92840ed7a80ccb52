// MAC address, USB serial and device id forms, and the Android accessory ids.
#include "tarq/util/QlmUtil.h"

#include <algorithm>
#include <cctype>

namespace {

// Characters of a MAC address without separators.
constexpr size_t kBareMacLength = 12;

constexpr unsigned int kGoogleVendorId = 0x18D1;
constexpr unsigned int kAccessoryProductFirst = 0x2D00;
constexpr unsigned int kAccessoryProductCount = 6;

} // namespace

void QlmUtil::removeCharInString(std::string& _src, char _removeChar)
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "_src:", _src, ", _removeChar:",
             std::string(1, _removeChar));
    if (_src.empty()) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_ERROR, "@@@ ERR. ", "_src is empty! Return!");
        return;
    }
    for (size_t pos = _src.find(_removeChar); pos != std::string::npos;
         pos = _src.find(_removeChar, pos)) {
        _src.erase(pos, 1);
    }
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "removeCharInString. _dest: ", _src);
}

void QlmUtil::removeColonInMac(std::string& _src)
{
    if (_src.empty()) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "_src is empty! Return!");
        return;
    }
    removeCharInString(_src, ':');
}

void QlmUtil::addColonInMac(std::string& _mac)
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "_mac:", _mac);
    if (_mac.empty()) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_ERROR, "@@@ ERR. ", "_mac is empty! Return!");
        return;
    }
    // Six pairs joined by colons; a longer text is cut to the twelve
    // characters the colon form has room for, and a shorter one ends where
    // its first missing character would stand.
    const size_t length = std::min(_mac.size(), kBareMacLength);
    std::string formatted;
    for (size_t i = 0; i < length; ++i) {
        formatted += _mac[i];
        if (i % 2 == 1 && i + 1 < kBareMacLength) {
            formatted += ':';
        }
    }
    _mac = formatted;
    std::lock_guard<std::mutex> lock(mLog);
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "addColonInMac. _dest: ", _mac);
}

void QlmUtil::checkAndAddColon(std::string& _mac)
{
    if (_mac.empty()) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_ERROR, "@@@ ERR. ", "_mac is empty! Return!");
        return;
    }
    if (_mac.find(':') == std::string::npos) {
        addColonInMac(_mac);
    }
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "Result of checkAndAddColon() : ", _mac);
}

void QlmUtil::capitalizeString(std::string& _str)
{
    if (_str.empty()) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_ERROR, "@@@ ERR. ", "_str is empty! Return!");
        return;
    }
    for (char& c : _str) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "Result of capitalizeString() : ", _str);
}

bool QlmUtil::prepareMacAddress(std::string& _mac)
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "_mac:", _mac);
    if (_mac.empty()) {
        // Reports without a phone (a list update) carry none; a caller that needs one says so.
        TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "_mac is empty! Return!");
        return false;
    }
    removeCharInString(_mac, ' ');
    removeCharInString(_mac, '*');
    capitalizeString(_mac);
    checkAndAddColon(_mac);
    return true;
}

bool QlmUtil::prepareUsbSerial(std::string& _serial)
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "_serial:", _serial);
    if (_serial.empty()) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_ERROR, "@@@ ERR. ",
                 "_serial is empty! Return!");
        return false;
    }
    removeCharInString(_serial, '-');
    return true;
}

bool QlmUtil::isDeviceIdValid(std::string _deviceId)
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "_deviceId:", _deviceId);
    if (_deviceId.empty()) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_ERROR, "@@@ ERR. ", "None DeviceID!");
        return false;
    }
    for (char c : _deviceId) {
        if (c < '0' || c > '9') {
            TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "deviceId has non-digit character!");
            return false;
        }
    }
    return true;
}

bool QlmUtil::checkIdForAndroidAuto(unsigned int _vid, unsigned int _pid)
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_INFO, "_vid:", _vid, ", _pid:", _pid);
    const bool isAccessory =
        _vid == kGoogleVendorId && _pid - kAccessoryProductFirst < kAccessoryProductCount;
    TARQ_LOG(QLM_UTIL, DLT_LOG_INFO,
             isAccessory ? "checkIdForAndroidAuto is true." : "checkIdForAndroidAuto is false.");
    return isAccessory;
}
