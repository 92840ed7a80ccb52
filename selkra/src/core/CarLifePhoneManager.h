#pragma once

// The wireless CarLife discovery: the announcement monitor and the list of phones seen.

#include "selkra/src/core/CarLifeUDPMonitor.h"
#include "selkra/src/utils/Thread.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

// Owns the wireless CarLife discovery: it starts the announcement monitor with the first screen
// resolution, keeps its own copy of the monitor's phones, and every 2.5 s drops the phones that
// have not announced since the last pass, except the phone of the wireless CarLife session. It
// answers the daemon's question whether a phone is a listed CarLife phone.
//
// The lists are guarded by the monitor's lock; the operations whose names end in "OnlyInternal"
// are called by the monitor with that lock held.
class CarLifePhoneManager : public Thread {
public:
    static constexpr unsigned int kPassPeriodMs = 2500;

    CarLifePhoneManager() = default;
    // Stops the monitor's loop, waits for it and deletes it. The owner has ended this thread.
    ~CarLifePhoneManager() override;

    // Starts the check loop as running, so that a stop before its first pass holds.
    int startChecking(const char* name);
    // Ends the loop after its current pause.
    void stopChecking() { mRunning = false; }
    void run() override;

    // Creates and starts the monitor the first time; later calls do nothing.
    void reqStart();
    // The address of the phone of the wireless CarLife session; empty when there is none.
    void setWirelessCarLife(const std::string& ip);
    // True when the monitor lists the pair under a name that is not empty.
    bool checkUPNPDevice(const std::string& ip, const std::string& mac, std::string& deviceName);
    // Renames the phone in both lists; false when the monitor does not list the pair (or there is
    // no monitor yet, when only the own list changes).
    bool updateDeviceName(const std::string& ip, const std::string& mac, const std::string& deviceName);
    void updateDeviceNameOnlyInternal(const std::string& ip, const std::string& mac, const std::string& deviceName);
    bool removeDeviceOnlyInternal(const std::string& ip, const std::string& mac);
    // One pass over the monitor's list.
    void checkDevice();

    // The monitor, or null before reqStart; for tests.
    CarLifeUDPMonitor* monitor() const { return mMonitor.load(); }

private:
    bool insertDevice(const std::string& ip, const std::string& mac, const std::string& deviceName);

    std::atomic<bool> mRunning{false};
    std::mutex mWirelessMutex;  // the session's address, from the IPC threads and the pass
    std::string mWirelessCarLifeIp;
    // Guarded by the monitor's lock; changed only while a monitor exists, but for a rename.
    std::map<std::string, stMacInfo_t> mDevices;
    std::mutex mStartMutex;  // one monitor made
    std::atomic<CarLifeUDPMonitor*> mMonitor{nullptr};
};
