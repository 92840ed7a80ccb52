#pragma once

// The HiCar phone's USB link: watches the bus for a phone of a HiCar vendor, switches the phone
// to its network function, gives the link's interface the head unit's address and announces
// the head unit on it.

#include "morvin/impl/usb/MdnsService.h"
#include "morvin/impl/usb/UsbBackend.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace morvin {

enum UsbPlugStatus : int { USB_UNPLUGGED = 0, USB_PLUGGED = 1 };

class HicarUsbManager {
public:
    static constexpr std::uint16_t kVendorHuawei = 0x12D1;
    static constexpr std::uint16_t kVendorHonor = 0x339B;
    // A phone that does not answer the switch within this time counts as failed.
    static constexpr unsigned kControlTimeoutMs = 1000;

    struct Settings {
        std::string sysRoot;        // ends with "/"
        std::string interfaceName;  // the link's network interface
        std::string instanceName;   // the DNS-SD service instance name
    };

    // The process's manager: on libusb, with the settings of the environment.
    static HicarUsbManager& getInstance();
    // Replaces the process's manager (null: a fresh one on libusb at the next getInstance).
    static void setInstance(std::unique_ptr<HicarUsbManager> manager);

    HicarUsbManager(std::shared_ptr<usb::CUsbBackend> backend, Settings settings);
    ~HicarUsbManager();
    HicarUsbManager(const HicarUsbManager&) = delete;
    HicarUsbManager& operator=(const HicarUsbManager&) = delete;

    void init(const std::string& ip, std::uint16_t port);
    void registerPluginChangeCallback(std::function<void(UsbPlugStatus)> callback);
    bool isUsbPlugin() const { return mPlugged; }
    static bool isHuaweiPhone(std::uint16_t vendorId);
    bool checkNcmDev();
    bool setIpInfo();
    void startMdnsService();
    std::vector<std::uint8_t> fillUsbControlMessage();
    int sendUsbControlMessage();
    static std::string getUsbDevAddress(int bus, int address);
    void updateUsbInfo(const std::string& vendor, const std::string& product, const std::string& serial,
                       const std::string& version);
    void monitorUsbLoop();
    void clean();

    std::string connectIp();
    std::uint16_t connectPort();

private:
    void onHotplug(usb::UsbHotplugEvent event, usb::CUsbDevice& device);
    int switchDevice(usb::CUsbHandle& handle, std::vector<std::uint8_t>& message, const std::string* knownSerial);
    int switchWantedDevice(const std::string& wanted, std::vector<std::uint8_t>& message);

    std::shared_ptr<usb::CUsbBackend> mBackend;
    Settings mSettings;
    bool mBackendReady = false;
    std::function<void(UsbPlugStatus)> mPlugChangeCallback;
    // Guards the phone's address and port: the USB thread sets them, the connect manager reads;
    // a leaf.
    std::mutex mAddressMutex;
    std::string mConnectIp;
    std::uint16_t mConnectPort = 0;
    std::atomic<bool> mExit{false};
    std::thread mMonitor;
    usb::MdnsService mMdns;
    std::atomic<std::uint16_t> mVendorId{0};
    std::atomic<std::uint16_t> mProductId{0};
    std::atomic<bool> mPlugged{false};
};

} // namespace morvin
