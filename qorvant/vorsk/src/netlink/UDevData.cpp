// Event data of a device found by the start-up scan.
#include "qorvant/vorsk/src/netlink/UDevData.h"

#include "qorvant/vorsk/src/base/ULog.h"

#include <cstring>
#include <libudev.h>

namespace qlm::usb {

bool UDevData::ParseDevice(udev_device* device)
{
    if (device == nullptr) {
        ULOG(kLogFailure, "device is null");
        Clear();
        return false;
    }
    ParseParts(udev_device_get_subsystem(device), udev_device_get_devpath(device), udev_device_get_devtype(device),
               udev_device_get_sysname(device), udev_device_get_sysattr_value(device, "uevent"));
    return true;
}

void UDevData::ParseParts(const char* subsystem, const char* devpath, const char* devtype, const char* sysname,
                          const char* ueventText)
{
    Clear();
    // What libudev says of the device comes first and wins over the attribute's lines.
    auto set = [this](E_KEY key, const char* value) {
        if (value != nullptr) {
            SetValue(key, value);
        }
    };
    set(KEY_SUBSYSTEM, subsystem);
    set(KEY_DEVPATH, devpath);
    set(KEY_DEVTYPE, devtype);
    set(KEY_DEVNAME, sysname);
    if (ueventText != nullptr) {
        ParseText(ueventText);
    }
}

void UDevData::ParseText(const char* text)
{
    const std::size_t length = strnlen(text, 2047);
    for (std::size_t lineStart = 0; lineStart < length;) {
        std::size_t lineEnd = lineStart;
        while (lineEnd < length && text[lineEnd] != '\n' && text[lineEnd] != '\r') {
            ++lineEnd;
        }
        std::string_view value;
        const E_KEY key = KeyOf(std::string_view(text + lineStart, lineEnd - lineStart), value);
        if (key != KEY_COUNT) {
            // A value ends at the end of its line or at a blank.
            SetValue(key, value.substr(0, value.find(' ')));
        }
        lineStart = lineEnd + 1;
    }
}

void UDevData::PrintData(bool summary)
{
    if (!summary) {
        return;
    }
    ULOG(kLogNormal, "%s-%s %s%s", m_value[KEY_SUBSYSTEM] ? m_value[KEY_SUBSYSTEM]->c_str() : "",
         m_value[KEY_DEVTYPE] ? m_value[KEY_DEVTYPE]->c_str() : "", kStringID[KEY_DEVPATH], ShortDevPath());
}

} // namespace qlm::usb
