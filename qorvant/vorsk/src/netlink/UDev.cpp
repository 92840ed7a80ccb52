// The start-up scan of the USB and block devices present: through libudev on the machine's
// sysfs, by reading the tree itself below a sysfs root of the settings.
#include "qorvant/vorsk/src/netlink/UDev.h"

#include "common/Settings.h"
#include "qorvant/vorsk/src/base/UPaths.h"
#include "qorvant/vorsk/src/lists/UListNode.h"
#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/USingleton.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <libudev.h>
#include <string>
#include <vector>

namespace qlm::usb {

namespace {

// The most of a "uevent" attribute the parser reads.
constexpr std::size_t kUeventAttributeMax = 2047;

// The subsystem a sysfs device directory belongs to: the name its "subsystem" link points to.
std::string subsystemOf(const std::filesystem::path& directory)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(directory / "subsystem", error);
    return error ? std::string() : target.filename().string();
}

std::string attributeText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string text(kUeventAttributeMax, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return text;
}

} // namespace

UDev::UDev(UNotifier* notifier) : m_notifier(notifier)
{
    m_lists = USingleton<UListNode>::GetInstance();
    if (!m_lists) {
        ULOG(kLogFailure, "failed to get listnode instance");
    }
}

void UDev::ScanDevices()
{
    // libudev reads only the machine's /sys: a service given a root of its own (where its uevents
    // come from too) finds there what is already plugged in.
    if (!zorv::setting("VORSK_SYS_ROOT", "").empty()) {
        ScanTree(UPaths::Sys());
        return;
    }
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

void UDev::ScanTree(const std::string& root)
{
    // Every device directory below <root>/devices, as libudev finds them in /sys: a directory
    // with a "uevent" attribute and a "subsystem" link. Links are not followed (the tree's own
    // links point back up into it).
    std::vector<std::string> paths;
    std::error_code error;
    if (!std::filesystem::exists(root + "/devices", error)) {
        return;  // no device was ever plugged in below this root
    }
    std::filesystem::recursive_directory_iterator walk(root + "/devices",
                                                       std::filesystem::directory_options::skip_permission_denied,
                                                       error);
    if (error) {
        ULOG(kLogFailure, "can't read the devices below %s: %s", root.c_str(), error.message().c_str());
        return;
    }
    for (auto entry = std::filesystem::begin(walk); entry != std::filesystem::end(walk); entry.increment(error)) {
        if (error) {
            ULOG(kLogFailure, "scan below %s stopped: %s", root.c_str(), error.message().c_str());
            break;
        }
        std::error_code kind;
        if (entry->is_directory(kind) && !entry->is_symlink(kind)) {
            paths.push_back(entry->path().string().substr(root.size()));
        }
    }
    // The tree finds a parent only when it is already there: the shorter path goes first.
    std::stable_sort(paths.begin(), paths.end());
    UDevData data;
    for (const std::string& path : paths) {
        const std::filesystem::path directory = root + path;
        const std::string subsystem = subsystemOf(directory);
        if (subsystem != "usb" && subsystem != "block") {
            continue;
        }
        std::error_code missing;
        if (!std::filesystem::is_regular_file(directory / "uevent", missing)) {
            continue;
        }
        const std::string text = attributeText(directory / "uevent");
        const std::string name = directory.filename().string();
        data.ParseParts(subsystem.c_str(), path.c_str(), nullptr, name.c_str(), text.c_str());
        ProcessDevData(data);
    }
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
