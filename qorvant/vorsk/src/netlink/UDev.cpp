// The start-up scan of the USB and block devices present, through libudev.
#include "qorvant/vorsk/src/netlink/UDev.h"

#include "qorvant/vorsk/src/lists/UListNode.h"
#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/USingleton.h"

#include <algorithm>
#include <libudev.h>
#include <string>
#include <vector>

namespace qlm::usb {

UDev::UDev(UNotifier* notifier) : m_notifier(notifier)
{
    m_lists = USingleton<UListNode>::GetInstance();
    if (!m_lists) {
        ULOG(kLogFailure, "failed to get listnode instance");
    }
}

void UDev::ScanDevices()
{
    udev* context = udev_new();
    if (context == nullptr) {
        ULOG(kLogFailure, "can't create udev");
        return;
    }
    udev_enumerate* enumerate = udev_enumerate_new(context);
    if (enumerate == nullptr) {
        ULOG(kLogFailure, "failed to udev_enumerate_new");
        udev_unref(context);
        return;
    }
    if (udev_enumerate_add_match_subsystem(enumerate, "usb") < 0) {
        ULOG(kLogFailure, "failed to udev_enumerate_add_match_subsystem(usb)");
    } else if (udev_enumerate_add_match_subsystem(enumerate, "block") < 0) {
        ULOG(kLogFailure, "failed to udev_enumerate_add_match_subsystem(block)");
    } else {
        udev_enumerate_scan_devices(enumerate);
        // The tree finds a parent only when it is already there: the shorter path goes first.
        std::vector<std::string> paths;
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
        {
            const char* name = udev_list_entry_get_name(entry);
            if (name == nullptr) {
                ULOG(kLogFailure, "name is null");
                continue;
            }
            paths.emplace_back(name);
        }
        std::stable_sort(paths.begin(), paths.end());
        UDevData data;
        for (const std::string& path : paths) {
            udev_device* device = udev_device_new_from_syspath(context, path.c_str());
            if (device == nullptr) {
                ULOG(kLogFailure, "dev is null");
                continue;
            }
            if (data.ParseDevice(device)) {
                ProcessDevData(data);
            }
            udev_device_unref(device);
        }
    }
    udev_enumerate_unref(enumerate);
    udev_unref(context);
}

void UDev::ProcessDevData(UDevData& data)
{
    if (!m_lists || m_notifier == nullptr) {
        ULOG(kLogFailure, "lists(%p) notifier(%p) is null", static_cast<void*>(m_lists.get()),
             static_cast<void*>(m_notifier));
        return;
    }
    const char* devpath = data.GetDevPath();
    // Only devices on a USB bus: the internal storage and the like stay out.
    if (devpath == nullptr || std::string(devpath).find("usb") == std::string::npos) {
        return;
    }
    if (auto node = m_lists->InsertNode(data.GetSubSystem(), devpath, m_notifier)) {
        data.PrintData(true);
        node->ActionAdd(&data);
    }
}

} // namespace qlm::usb
