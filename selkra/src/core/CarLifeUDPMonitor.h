#pragma once

// The announcement monitor of the wireless discovery and the phones it has seen.

#include "selkra/src/utils/Lock.h"
#include "selkra/src/utils/Thread.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

class CarLifePhoneManager;

// One phone of the wireless discovery lists.
struct stMacInfo_t {
    std::string deviceName;
    // As the frame gives it: "%02X:%02X:%02X:%02X:%02X:%02X".
    std::string mac;
    // 0 when listed, one more for every later announcement from the same address.
    uint32_t count = 0;
};

// Finds the CarLife phones on the head unit's networks: it reads every IPv4 frame of a raw packet
// socket, takes the UDP datagrams to port 7999 whose payload begins "CarlifeHost", names the
// phone from the DHCP server's leases (case 1), the joined hotspot's SSID (case 2, the phone's
// address ends in ".1") or its MAC address (case 3), lists it and reports it to the daemon as
// available; the phone manager ages out the phones that fall silent.
//
// Settings: SELKRA_DHCPD_LEASES (the leases file, "/data/zorv/wlan/dhcpd.leases") and
// SELKRA_ANNOUNCE_INTERFACE (the one interface to listen on; empty: every interface). The socket
// needs CAP_NET_RAW.
//
// The lock guards the list, the phone manager's list, the pending pair and the name-check flag;
// it is not recursive. The operations whose names end in "Locked" expect the caller to hold it.
class CarLifeUDPMonitor : public Thread {
public:
    using DeviceList = std::map<std::string, stMacInfo_t>;

    // The UDP port and payload of an announcement.
    static constexpr uint16_t kAnnouncementPort = 7999;
    static constexpr const char* kAnnouncement = "CarlifeHost";
    // The bytes of a frame read before it is known to be an announcement.
    static constexpr unsigned int kAnnouncementFrameBytes = 53;
    // The name-check's attempts and their pause.
    static constexpr int kNameCheckAttempts = 20;
    static constexpr unsigned int kNameCheckPauseMs = 100;

    CarLifeUDPMonitor() = default;
    // Ends a running name check and waits for it.
    ~CarLifeUDPMonitor() override;

    // Starts the receive loop as running, so that a stop before its first frame holds.
    int startReceiving(const char* name);
    // Ends the loop at its next frame or receive time-out.
    void stopReceiving() { mRunning = false; }
    void setOwner(CarLifePhoneManager* owner) { mOwner = owner; }
    void run() override;

    // One announcement of the phone with these texts (the receive thread).
    void checkDevice(const std::string& ip, const std::string& mac);
    // Resolves the phone's name, reports its availability to the daemon and tells whether a name
    // was found; `deviceName` gets the name or the fallback.
    bool getDeviceInfoFromDhcpd(bool isAvailable, const std::string& ip, const std::string& mac,
                                std::string& deviceName);
    bool removeDeviceByMac(const std::string& ip, const std::string& mac);
    // The lookups of the IPC threads.
    bool getDeviceName(const std::string& ip, const std::string& mac, std::string& deviceName);
    bool updateDeviceName(const std::string& ip, const std::string& mac, const std::string& deviceName);
    bool findDevice(const std::string& ip);
    std::string getFirstDeviceIPAddress();

    // The phone manager's pass holds the lock and walks the list with these.
    Lock& lock() { return mLock; }
    const DeviceList& devicesLocked() const { return mDevices; }
    std::size_t getDeviceSizeLocked() const { return mDevices.size(); }
    // Removes the phone of `ip` and reports it as no longer available; false when not listed.
    bool removeDeviceLocked(const std::string& ip);

private:
    // Whether the caller already holds the lock.
    enum class Held { No, Yes };

    bool resolveAndReport(bool isAvailable, const std::string& ip, const std::string& mac, std::string& deviceName,
                          Held held);
    bool insertDeviceLocked(const std::string& ip, const std::string& mac, const std::string& deviceName);
    bool nameOfLocked(const std::string& ip, const std::string& mac, std::string& deviceName) const;
    void startNameCheckLocked(const std::string& ip, const std::string& mac);
    void runCheckDeviceNameForCase1();
    // One frame of the socket; `length` bytes.
    void handleFrame(const unsigned char* frame, std::size_t length);

    // Guards the device table and the name-check state: taken by the monitor's receive thread, its
    // name-check thread, the IPC threads' look-ups and the phone manager's pass.
    Lock mLock;
    bool mNameCheck = false;
    bool mNameCheckThreadRunning = false;
    int mNameCheckAttempt = 0;
    std::string mPendingIp;
    std::string mPendingMac;
    std::thread mNameCheckThread;
    std::atomic<bool> mRunning{false};
    DeviceList mDevices;
    std::atomic<CarLifePhoneManager*> mOwner{nullptr};
};
