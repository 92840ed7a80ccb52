// The announcement monitor: reads the phones' UDP broadcasts off the link and names the phones.

#include "selkra/src/core/CarLifeUDPMonitor.h"

#include "common/Settings.h"
#include "selkra/src/core/CarLifePhoneManager.h"
#include "selkra/src/core/DhcpLeases.h"
#include "selkra/src/headunit/CHeadUnit.h"
#include "selkra/src/jorn/CarLifeJORNFromQLM.h"
#include "selkra/src/utils/Clock.h"
#include "selkra/src/utils/Log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kMonitorLog = "selkra/src/core/CarLifeUDPMonitor";
constexpr const char* kNoName = "CarlifeHost";
constexpr std::size_t kFrameBufferBytes = 2048;
constexpr unsigned int kReceiveTimeoutMs = 200;
constexpr unsigned int kSkipPauseMs = 1;

#define MONITOR_LOG(level, ...) CARLIFE_LOG(kMonitorLog, level, __VA_ARGS__)

// Offsets in an Ethernet II frame that carries IPv4 without options and UDP.
constexpr std::size_t kSourceMac = 6;
constexpr std::size_t kIpVersionLength = 14;
constexpr std::size_t kIpProtocol = 23;
constexpr std::size_t kIpSource = 26;
constexpr std::size_t kIpDestination = 30;
constexpr std::size_t kUdpSourcePort = 34;
constexpr std::size_t kUdpDestinationPort = 36;
constexpr std::size_t kUdpPayload = 42;
constexpr unsigned char kIpv4WithoutOptions = 0x45;
constexpr unsigned char kUdp = 17;

// The kernel passes only unfragmented IPv4 UDP frames to the announcement port, so the rest of
// the head unit's traffic never wakes the loop. The destination port is found behind a header of
// any length; frames with options are left out afterwards.
const sock_filter kAnnouncementFilter[] = {
    BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 12),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ETH_P_IP, 0, 8),
    BPF_STMT(BPF_LD | BPF_B | BPF_ABS, kIpProtocol),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kUdp, 0, 6),
    BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 20),
    BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, 0x1FFF, 4, 0),
    BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, kIpVersionLength),
    BPF_STMT(BPF_LD | BPF_H | BPF_IND, kIpVersionLength + 2),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, CarLifeUDPMonitor::kAnnouncementPort, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, 0xFFFF),
    BPF_STMT(BPF_RET | BPF_K, 0),
};

uint16_t portAt(const unsigned char* frame, std::size_t at)
{
    return static_cast<uint16_t>(frame[at] << 8 | frame[at + 1]);
}

std::string macText(const unsigned char* at)
{
    char text[18] = {};
    snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", at[0], at[1], at[2], at[3], at[4], at[5]);
    return text;
}

std::string ipText(const unsigned char* at)
{
    char text[16] = {};
    snprintf(text, sizeof(text), "%d.%d.%d.%d", at[0], at[1], at[2], at[3]);
    return text;
}

std::string leasesText()
{
    std::ifstream file(zorv::setting("SELKRA_DHCPD_LEASES", "/data/zorv/wlan/dhcpd.leases"));
    if (!file) {
        MONITOR_LOG(plumex::kTraceError, "[CARLIFE] Can not open file dhcpd.leases");
        return std::string();
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The raw socket of the loop, bound to the interface of the setting (every one when empty);
// -1 when it cannot be had.
int openSocket()
{
    const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_IP));
    if (fd < 0) {
        return -1;
    }
    const std::string interface = zorv::setting("SELKRA_ANNOUNCE_INTERFACE", "");
    if (!interface.empty()) {
        sockaddr_ll address{};
        address.sll_family = AF_PACKET;
        address.sll_protocol = htons(ETH_P_IP);
        address.sll_ifindex = static_cast<int>(if_nametoindex(interface.c_str()));
        if (address.sll_ifindex == 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            MONITOR_LOG(plumex::kTraceError, "[CARLIFE] cannot listen on interface %s: %s", interface.c_str(),
                        strerror(errno));
            close(fd);
            return -1;
        }
    }
    sock_fprog program{static_cast<unsigned short>(sizeof(kAnnouncementFilter) / sizeof(kAnnouncementFilter[0])),
                       const_cast<sock_filter*>(kAnnouncementFilter)};
    if (setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof(program)) != 0) {
        // The loop's own tests still pick out the announcements, only at more cost.
        MONITOR_LOG(plumex::kTraceWarning, "[CARLIFE] no socket filter: %s", strerror(errno));
    }
    // A receive that waits no longer lets a stop end the loop while no frame comes.
    const unsigned int timeoutMs = selkra::clock().waitMs(kReceiveTimeoutMs);
    timeval timeout{static_cast<time_t>(timeoutMs / 1000), static_cast<suseconds_t>((timeoutMs % 1000) * 1000)};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    return fd;
}

} // namespace

CarLifeUDPMonitor::~CarLifeUDPMonitor()
{
    {
        AutoLock hold(mLock);
        mNameCheck = false;
    }
    if (mNameCheckThread.joinable()) {
        mNameCheckThread.join();
    }
}

int CarLifeUDPMonitor::startReceiving(const char* name)
{
    mRunning = true;
    return start(name);
}

void CarLifeUDPMonitor::run()
{
    MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] %s Enter", __func__);
    const int fd = openSocket();
    if (fd < 0) {
        MONITOR_LOG(plumex::kTraceError, "[CARLIFE] cannot open PF_PACKET, SOCK_RAW");
        mRunning = false;
        return;
    }
    const std::string interface = zorv::setting("SELKRA_ANNOUNCE_INTERFACE", "");
    MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] listening for announcements on %s",
                interface.empty() ? "every interface" : interface.c_str());
    std::vector<unsigned char> frame(kFrameBufferBytes);
    while (mRunning.load()) {
        sockaddr_ll from{};
        socklen_t fromLength = sizeof(from);
        const ssize_t length =
            recvfrom(fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (length < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                continue;
            }
            MONITOR_LOG(plumex::kTraceError, "[CARLIFE] cannot receive data");
            close(fd);
            mRunning = false;
            return;
        }
        // What the head unit sends itself is no phone's announcement.
        if (from.sll_pkttype != PACKET_OUTGOING) {
            handleFrame(frame.data(), static_cast<std::size_t>(length));
        }
    }
    close(fd);
    MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] %s Exit", __func__);
}

void CarLifeUDPMonitor::handleFrame(const unsigned char* frame, std::size_t length)
{
    if (length < kAnnouncementFrameBytes) {
        return;
    }
    if (portAt(frame, kUdpDestinationPort) != kAnnouncementPort || frame[kIpProtocol] != kUdp) {
        selkra::clock().sleepMs(kSkipPauseMs);
        return;
    }
    if (frame[kIpVersionLength] != kIpv4WithoutOptions) {
        return;
    }
    const std::string mac = macText(frame + kSourceMac);
    const std::string ip = ipText(frame + kIpSource);
    MONITOR_LOG(plumex::kTraceDebug, "[CARLIFE] frame to %s %s:%u from %s %s:%u", macText(frame).c_str(),
                ipText(frame + kIpDestination).c_str(), portAt(frame, kUdpDestinationPort), mac.c_str(), ip.c_str(),
                portAt(frame, kUdpSourcePort));
    if (memcmp(frame + kUdpPayload, kAnnouncement, strlen(kAnnouncement)) == 0) {
        MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] The device is available: MAC(%s), IP(%s)", mac.c_str(), ip.c_str());
        checkDevice(ip, mac);
    }
}

void CarLifeUDPMonitor::checkDevice(const std::string& ip, const std::string& mac)
{
    std::string listedMac;
    bool listed = false;
    {
        AutoLock hold(mLock);
        const auto entry = mDevices.find(ip);
        listed = entry != mDevices.end();
        if (listed) {
            listedMac = entry->second.mac;
        }
    }
    if (!listed) {
        std::string name;
        const bool named = getDeviceInfoFromDhcpd(true, ip, mac, name);
        AutoLock hold(mLock);
        if (!named) {
            MONITOR_LOG(plumex::kTraceInfo,
                        "[CARLIFE] run thread - Need to update device name for case#1 - ipAddress: %s, macAddress: %s",
                        ip.c_str(), mac.c_str());
            startNameCheckLocked(ip, mac);
        }
        insertDeviceLocked(ip, mac, name);
        return;
    }
    if (CHeadUnit::isUseCase2(ip) && listedMac != mac) {
        // Another phone is now the hotspot at this address.
        std::string name;
        getDeviceInfoFromDhcpd(false, ip, listedMac, name);
        getDeviceInfoFromDhcpd(true, ip, mac, name);
    }
    AutoLock hold(mLock);
    const auto entry = mDevices.find(ip);
    if (entry == mDevices.end()) {
        return;
    }
    entry->second.mac = mac;
    ++entry->second.count;
    MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] ip: %s, count: %d", ip.c_str(), static_cast<int>(entry->second.count));
}

bool CarLifeUDPMonitor::getDeviceInfoFromDhcpd(bool isAvailable, const std::string& ip, const std::string& mac,
                                               std::string& deviceName)
{
    return resolveAndReport(isAvailable, ip, mac, deviceName, Held::No);
}

bool CarLifeUDPMonitor::resolveAndReport(bool isAvailable, const std::string& ip, const std::string& mac,
                                         std::string& deviceName, Held held)
{
    MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] isAvailable: %d, ipAddress: %s, macAddress: %s", isAvailable ? 1 : 0,
                ip.c_str(), mac.c_str());
    const selkra::LeaseInfo lease = selkra::findLease(leasesText(), ip);
    if (!lease.mac.empty()) {
        MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] get Mac address: %s", lease.mac.c_str());
    }
    if (!lease.name.empty()) {
        MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] get device name: %s", lease.name.c_str());
    }
    CarLifeJORNFromQLM* daemon = CarLifeJORNFromQLM::getInstance();
    if (!lease.mac.empty() || !lease.name.empty()) {
        MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] Wireless CarLife Use Case#1");
        deviceName = lease.name.empty() ? kNoName : lease.name;
        if (isAvailable) {
            removeDeviceByMac(ip, mac);
        }
        // The report carries the hardware address as the lease writes it.
        daemon->notifyCapability(isAvailable, ip.c_str(), lease.mac.c_str(), deviceName.c_str());
        return !lease.name.empty();
    }
    CHeadUnit* headUnit = CHeadUnit::get_instance();
    if (CHeadUnit::isUseCase2(ip)) {
        MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] Wireless CarLife Use Case#2");
        if (isAvailable) {
            deviceName = headUnit->getWifiSSID();
        } else {
            bool listed = false;
            if (held == Held::Yes) {
                listed = nameOfLocked(ip, mac, deviceName);
            } else {
                AutoLock hold(mLock);
                listed = nameOfLocked(ip, mac, deviceName);
            }
            if (!listed) {
                deviceName = headUnit->getData4UseCase2().deviceName;
            }
        }
        headUnit->setData4UseCase2(isAvailable, ip, mac, deviceName);
    } else {
        MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] Wireless CarLife Use Case#3");
        deviceName = mac;
    }
    MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] device name: %s, mac address: %s", deviceName.c_str(), mac.c_str());
    if (isAvailable) {
        removeDeviceByMac(ip, mac);
    }
    daemon->notifyCapability(isAvailable, ip.c_str(), mac.c_str(), deviceName.c_str());
    return true;
}

bool CarLifeUDPMonitor::removeDeviceByMac(const std::string& ip, const std::string& mac)
{
    MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] %s Enter", __func__);
    AutoLock hold(mLock);
    std::vector<std::string> moved;
    for (const auto& [listedIp, info] : mDevices) {
        if (info.mac == mac && listedIp != ip) {
            MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] found - %s", listedIp.c_str());
            moved.push_back(listedIp);
        }
    }
    CarLifePhoneManager* owner = mOwner.load();
    for (const std::string& oldIp : moved) {
        const stMacInfo_t info = mDevices[oldIp];
        CarLifeJORNFromQLM::getInstance()->notifyCapability(false, oldIp.c_str(), info.mac.c_str(),
                                                            info.deviceName.c_str());
        MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] ip : %s, mac : %s, deviceName : %s  device removed from list",
                    oldIp.c_str(), info.mac.c_str(), info.deviceName.c_str());
        if (owner != nullptr) {
            owner->removeDeviceOnlyInternal(oldIp, info.mac);
        }
        CHeadUnit::get_instance()->clearData4UseCase2(oldIp);
        mDevices.erase(oldIp);
    }
    MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] %s Exit", __func__);
    return !moved.empty();
}

bool CarLifeUDPMonitor::removeDeviceLocked(const std::string& ip)
{
    MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] %s Enter", __func__);
    const auto entry = mDevices.find(ip);
    if (entry == mDevices.end()) {
        return false;
    }
    const std::string mac = entry->second.mac;
    if (ip == mPendingIp) {
        mNameCheck = false;
    }
    std::string name;
    resolveAndReport(false, ip, mac, name, Held::Yes);
    mDevices.erase(ip);
    CHeadUnit::get_instance()->clearData4UseCase2(ip);
    MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] ip : %s, mac : %s  device removed from list", ip.c_str(), mac.c_str());
    MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] %s Exit", __func__);
    return true;
}

bool CarLifeUDPMonitor::insertDeviceLocked(const std::string& ip, const std::string& mac,
                                           const std::string& deviceName)
{
    mDevices.emplace(ip, stMacInfo_t{deviceName, mac, 0});
    return true;
}

bool CarLifeUDPMonitor::nameOfLocked(const std::string& ip, const std::string& mac, std::string& deviceName) const
{
    const auto entry = mDevices.find(ip);
    if (entry == mDevices.end() || entry->second.mac != mac) {
        return false;
    }
    MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] found - ip: %s, mac: %s, deviceName: %s", ip.c_str(), mac.c_str(),
                entry->second.deviceName.c_str());
    deviceName = entry->second.deviceName;
    return true;
}

bool CarLifeUDPMonitor::getDeviceName(const std::string& ip, const std::string& mac, std::string& deviceName)
{
    AutoLock hold(mLock);
    return nameOfLocked(ip, mac, deviceName);
}

bool CarLifeUDPMonitor::updateDeviceName(const std::string& ip, const std::string& mac,
                                         const std::string& deviceName)
{
    AutoLock hold(mLock);
    std::string oldName;
    if (!nameOfLocked(ip, mac, oldName)) {
        return false;
    }
    mDevices[ip].deviceName = deviceName;
    return true;
}

bool CarLifeUDPMonitor::findDevice(const std::string& ip)
{
    AutoLock hold(mLock);
    const bool listed = mDevices.count(ip) != 0;
    if (listed) {
        MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] found - %s", ip.c_str());
    }
    return listed;
}

std::string CarLifeUDPMonitor::getFirstDeviceIPAddress()
{
    AutoLock hold(mLock);
    const std::string ip = mDevices.empty() ? std::string() : mDevices.begin()->first;
    MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] ip address: %s", ip.c_str());
    return ip;
}

void CarLifeUDPMonitor::startNameCheckLocked(const std::string& ip, const std::string& mac)
{
    mPendingIp = ip;
    mPendingMac = mac;
    mNameCheck = true;
    // A check that runs takes the new phone over with a fresh count of attempts.
    mNameCheckAttempt = 0;
    if (mNameCheckThreadRunning) {
        return;
    }
    if (mNameCheckThread.joinable()) {
        mNameCheckThread.join();
    }
    mNameCheckThreadRunning = true;
    mNameCheckThread = std::thread([this] { runCheckDeviceNameForCase1(); });
}

void CarLifeUDPMonitor::runCheckDeviceNameForCase1()
{
    MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] %s Enter", __func__);
    for (;;) {
        std::string ip;
        std::string mac;
        {
            AutoLock hold(mLock);
            if (!mNameCheck || mNameCheckAttempt >= kNameCheckAttempts) {
                break;
            }
            ++mNameCheckAttempt;
        }
        selkra::clock().sleepMs(kNameCheckPauseMs);
        {
            AutoLock hold(mLock);
            if (!mNameCheck) {
                break;
            }
            ip = mPendingIp;
            mac = mPendingMac;
        }
        std::string name;
        if (!getDeviceInfoFromDhcpd(true, ip, mac, name)) {
            continue;
        }
        AutoLock hold(mLock);
        std::string listedName;
        if (nameOfLocked(ip, mac, listedName)) {
            mDevices[ip].deviceName = name;
        }
        if (CarLifePhoneManager* owner = mOwner.load()) {
            owner->updateDeviceNameOnlyInternal(ip, mac, name);
        }
        MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] Device name is updated. : %s", name.c_str());
        break;
    }
    AutoLock hold(mLock);
    mNameCheck = false;
    mNameCheckThreadRunning = false;
    MONITOR_LOG(plumex::kTraceInfo, "[CARLIFE] %s Exit", __func__);
}

#undef MONITOR_LOG
