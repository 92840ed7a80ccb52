// The wireless discovery's owner: starts the monitor and drops phones that stopped announcing.

#include "selkra/src/core/CarLifePhoneManager.h"

#include "selkra/src/utils/Clock.h"
#include "selkra/src/utils/Log.h"

#include <vector>

namespace {
// Runs the wireless discovery: a loop that compares the monitor's phones with its own list and
// removes those whose announcement count has stopped rising. The loop idles until reqStart has
// created the monitor. Both lists are handled under the monitor's lock during a pass, and the
// wireless session's address has its own mutex.
constexpr const char* kPhoneManagerLog = "selkra/src/core/CarLifePhoneManager";

#define PHONES_LOG(level, ...) CARLIFE_LOG(kPhoneManagerLog, level, __VA_ARGS__)
} // namespace

CarLifePhoneManager::~CarLifePhoneManager()
{
    // The pointer is cleared first, so later loads find no monitor. The monitor's thread must be
    // joined before the delete, or it would run on a freed object.
    if (CarLifeUDPMonitor* monitor = mMonitor.exchange(nullptr)) {
        monitor->stopReceiving();
        monitor->join();
        delete monitor;
    }
}

int CarLifePhoneManager::startChecking(const char* name)
{
    // Must come before start: run() leaves at once if it finds the flag false.
    mRunning = true;
    return start(name);
}

void CarLifePhoneManager::run()
{
    PHONES_LOG(plumex::kTraceInfo, "[CARLIFE] %s Enter", __func__);
    while (mRunning.load()) {
        if (mMonitor.load() != nullptr) {
            checkDevice();
        }
        // A stop is noticed only after this pause, so ending can take up to 2.5 s.
        selkra::clock().sleepMs(kPassPeriodMs);
    }
    PHONES_LOG(plumex::kTraceInfo, "[CARLIFE] %s Exit", __func__);
}

void CarLifePhoneManager::reqStart()
{
    // Without this mutex two callers could both find null and each start a monitor.
    std::lock_guard<std::mutex> hold(mStartMutex);
    if (mMonitor.load() != nullptr) {
        return;
    }
    auto* monitor = new CarLifeUDPMonitor();
    // The owner is set before the thread starts, and the pointer is published last, so checkDevice
    // never meets a monitor that hasn't been started.
    monitor->setOwner(this);
    monitor->startReceiving("CarLifeUDPMonitor");
    mMonitor = monitor;
}

void CarLifePhoneManager::setWirelessCarLife(const std::string& ip)
{
    std::lock_guard<std::mutex> hold(mWirelessMutex);
    mWirelessCarLifeIp = ip;
}

bool CarLifePhoneManager::checkUPNPDevice(const std::string& ip, const std::string& mac, std::string& deviceName)
{
    CarLifeUDPMonitor* monitor = mMonitor.load();
    if (monitor == nullptr) {
        return false;
    }
    return monitor->getDeviceName(ip, mac, deviceName) && !deviceName.empty();
}

bool CarLifePhoneManager::updateDeviceName(const std::string& ip, const std::string& mac,
                                           const std::string& deviceName)
{
    CarLifeUDPMonitor* monitor = mMonitor.load();
    if (monitor == nullptr) {
        // There is no monitor lock to take yet. Phones are inserted only by checkDevice, which
        // needs a monitor, so before reqStart this finds nothing to rename.
        updateDeviceNameOnlyInternal(ip, mac, deviceName);
        return false;
    }
    {
        // The lock covers only the own list and is released before the monitor is asked to rename
        // its entry.
        AutoLock hold(monitor->lock());
        updateDeviceNameOnlyInternal(ip, mac, deviceName);
    }
    return monitor->updateDeviceName(ip, mac, deviceName);
}

void CarLifePhoneManager::updateDeviceNameOnlyInternal(const std::string& ip, const std::string& mac,
                                                       const std::string& deviceName)
{
    const auto entry = mDevices.find(ip);
    // The address is the key, but the mac must match too, so another phone that now has this
    // address isn't renamed.
    if (entry == mDevices.end() || entry->second.mac != mac) {
        return;
    }
    entry->second.deviceName = deviceName;
    PHONES_LOG(plumex::kTraceInfo, "[CARLIFE] ip : %s, mac : %s, deviceName : %s  deviceName updated. ", ip.c_str(),
               mac.c_str(), deviceName.c_str());
}

bool CarLifePhoneManager::removeDeviceOnlyInternal(const std::string& ip, const std::string& mac)
{
    const auto entry = mDevices.find(ip);
    if (entry == mDevices.end() || entry->second.mac != mac) {
        return false;
    }
    PHONES_LOG(plumex::kTraceInfo, "[CARLIFE] ip : %s, mac : %s, deviceName : %s  device removed from list",
               ip.c_str(), mac.c_str(), entry->second.deviceName.c_str());
    // Comes after the log line, which still reads the entry's name; erasing ends the entry's life.
    mDevices.erase(entry);
    return true;
}

bool CarLifePhoneManager::insertDevice(const std::string& ip, const std::string& mac, const std::string& deviceName)
{
    if (mDevices.count(ip) != 0) {
        PHONES_LOG(plumex::kTraceInfo, "[CARLIFE] it is already");
        return false;
    }
    // The count starts at 0. If the monitor shows 3 and it stays there, the next pass raises 0 to
    // 3, and the pass after that finds 3 again and drops the phone.
    mDevices.emplace(ip, stMacInfo_t{deviceName, mac, 0});
    return true;
}

void CarLifePhoneManager::checkDevice()
{
    CarLifeUDPMonitor* monitor = mMonitor.load();
    if (monitor == nullptr) {
        return;
    }
    AutoLock hold(monitor->lock());
    const std::size_t size = monitor->getDeviceSizeLocked();
    // Every pass of the discovery (2.5 s) counts the announced phones: detail, not news.
    PHONES_LOG(plumex::kTraceDebug, "[CARLIFE] device count: %zu", size);
    if (size == 0) {
        return;
    }
    std::string wirelessIp;
    {
        // Taken inside the monitor's lock. setWirelessCarLife holds only this mutex, so the two
        // can't block each other.
        std::lock_guard<std::mutex> wireless(mWirelessMutex);
        wirelessIp = mWirelessCarLifeIp;
    }
    // Silent phones are collected first, because removing them from the monitor's list inside the
    // loop would break the iteration over it.
    std::vector<std::string> silent;
    for (const auto& [ip, seen] : monitor->devicesLocked()) {
        const auto own = mDevices.find(ip);
        if (own == mDevices.end()) {
            insertDevice(ip, seen.mac, seen.deviceName);
        } else if (own->second.count < seen.count) {
            // The phone has announced since the last pass.
            own->second.count = seen.count;
            own->second.mac = seen.mac;
        } else if (ip == wirelessIp) {
            PHONES_LOG(plumex::kTraceInfo, "[CARLIFE] %s is active for CarLife", ip.c_str());
        } else {
            PHONES_LOG(plumex::kTraceInfo, "[CARLIFE] %s is no broadcast for CarLife", ip.c_str());
            // Touches only the own list, so ip, which refers to the monitor's entry, is still
            // valid on the next line.
            mDevices.erase(own);
            silent.push_back(ip);
        }
        PHONES_LOG(plumex::kTraceVerbose, "[CARLIFE] next");
    }
    for (const std::string& ip : silent) {
        monitor->removeDeviceLocked(ip);
    }
}

#undef PHONES_LOG
