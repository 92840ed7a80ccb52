#pragma once
// The one place where the service talks to devices and to the head unit's hub.

#include "qorvant/vorsk/src/UTypes.h"
#include "qorvant/vorsk/src/ports/UUsbBackend.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace qlm::usb {

// The one place where the service talks to devices (accessory-mode switches, capability
// queries, resets, over libusb) and to the head unit's hub (sysfs attributes and GPIO). Every
// libusb access and every sysfs write runs under the accessor's lock. Every control transfer
// has a time limit; a time-out counts as a failure.
class UDevAccessor {
public:
    enum E_ZQ_HUB_CONTROL { HUB_NONE = 0, HUB_HOST, HUB_DEVICE, HUB_OFF, HUB_ON };
    enum E_ZQ_TESTMODE { TESTMODE_OFF = 0, TESTMODE_PACKET = 4 };
    enum E_HUB_PORT_STATUS { E_HUB_PORT_STATUS_NONE = 0, E_HUB_PORT_STATUS_CONNECTED, E_HUB_PORT_STATUS_DISCONNECTED };

    UDevAccessor();
    virtual ~UDevAccessor() = default;
    UDevAccessor(const UDevAccessor&) = delete;
    UDevAccessor& operator=(const UDevAccessor&) = delete;

    // Replaces the libusb back end (tests give a scripted one).
    void SetBackend(std::shared_ptr<UUsbBackend> backend);

    // 0 accessory start sent, 1 already an accessory, 2 identified but the start failed, 3 other failure.
    int StartAOAP(std::uint16_t vid, std::uint16_t pid, std::uint8_t port);
    int StartCarLifeAOAP(std::uint16_t vid, std::uint16_t pid, std::uint8_t port);
    int StartMirrorLink(std::uint16_t vid, std::uint16_t pid, std::uint8_t port);
    // 1 supported, 2 not, 0 not reachable.
    int DiscernAACapability(std::uint16_t vid, std::uint16_t pid, std::uint8_t port);
    int DiscernCPCapability(std::uint16_t vid, std::uint16_t pid, std::uint8_t port);
    int DiscernMLCapability(std::uint16_t vid, std::uint16_t pid, std::uint8_t port);

    // The Apple role switch and the CarLife-iOS role switch: libusb's result, -1 when the device
    // cannot be opened.
    int RequestRoleSwitch(std::uint16_t vid, std::uint16_t pid, std::uint8_t port);
    int RequestCarLifeRoleSwitch(std::uint16_t vid, std::uint16_t pid, std::uint8_t port);
    // The role switch, then the head unit's hub into device mode: a failed switch's result, else
    // the hub's (0 without the head unit's hub).
    int StartCarplay(std::uint16_t vid, std::uint16_t pid, std::uint8_t port);
    int StartCarLife(std::uint16_t vid, std::uint16_t pid, std::uint8_t port);

    int ResetPort(std::uint16_t vid, std::uint16_t pid, std::uint8_t port);
    int ResetPortGeneral(std::uint8_t port);
    int StartAAPortReset(std::uint16_t vid, std::uint16_t pid, std::uint8_t port);
    int StartCPPortReset(std::uint16_t vid, std::uint16_t pid, std::uint8_t port);
    int StartCLPortReset(std::uint16_t vid, std::uint16_t pid, std::uint8_t port);
    int StartHCPortReset(std::uint16_t vid, std::uint16_t pid, std::uint8_t port);
    int StartMLPortReset(std::uint8_t port);
    int StartIapPortReset(std::uint8_t port);
    int StartRemoveUsb(std::uint8_t port, const char* devpath);
    int ControlZqHub(int mode, std::uint8_t port);
    int ControlTestMode(int mode, std::uint8_t port);
    int StartEyePattern(std::uint8_t port, bool on);
    int StartHubMode(std::uint8_t port, E_HUB_MODE mode);
    void ResetHubPower();
    int DiscernPortStatus(std::uint8_t port);

    void MakeAccessorySerial();
    void ClearAccessorySerial();
    std::string GetAccessorySerial() const;

    static constexpr unsigned int kControlTimeoutMs = 1000;
    static constexpr const char* kAccessoryManufacturerName = "Android";
    static constexpr const char* kAccessoryModelName = "Android Open Automotive Protocol";
    static constexpr const char* kAccessoryDescription = "Android Open Automotive Protocol";
    static constexpr const char* kAccessoryVersion = "1.0";
    static constexpr const char* kAccessoryURI = "https://www.android.com/auto/";
    static constexpr const char* kAccessorySerialNumber = "0000000012345678";
    static constexpr const char* kCarLifeAccessoryManufacturerName = "Baidu";
    static constexpr const char* kCarLifeAccessoryModelName = "CarLife";
    static constexpr const char* kCarLifeAccessoryDescription = "Baidu CarLife";
    static constexpr const char* kCarLifeAccessoryVersion = "1.0.0";
    static constexpr const char* kCarLifeAccessoryURI = "https://carlife.baidu.com/";
    static constexpr const char* kCarLifeAccessorySerialNumber = "0720SerialNo.000";
    static constexpr const char* kAccessorySerialFileName = "qlm.accessory_serial";

private:
    // Opens the device under the lock and runs `work` on it; `failure` when it cannot be opened,
    // an info line when it is no longer on the bus, an error when it is and cannot be opened.
    template <typename Work>
    int WithDevice(std::uint16_t vid, std::uint16_t pid, std::uint8_t port, int failure, Work work);
    bool GetAOAPProtocol(UUsbHandle& handle, unsigned int timeoutMs);
    bool SendString(UUsbHandle& handle, std::uint16_t index, const char* text, unsigned int timeoutMs);
    bool IdentifyInformation(UUsbHandle& handle);
    int StartAccessoryMode(UUsbHandle& handle);
    int StartAoapHandshake(UUsbHandle& handle);
    int StartCarLifeAccessoryMode(UUsbHandle& handle);
    int SendRoleSwitch(std::uint16_t vid, std::uint16_t pid, std::uint8_t port, std::uint16_t value, bool withName);
    int HubToDeviceMode(int switchResult, std::uint8_t port);
    int HubOffOn(std::uint8_t port);
    int ControlZqHub_l(int mode, std::uint8_t port);
    int WritePortSel_l(std::uint8_t port);
    std::string HubAttribute(const char* name) const;

    std::string m_accessory_serial;
    std::shared_ptr<UUsbBackend> m_backend;
    // Guards m_backend, m_accessory_serial and the hub's control files: one device transfer or
    // hub write at a time, from the message thread "qlm_uframe" (switches, resets, hub modes)
    // and the event thread "qlm_uevent" (the classifier's queries of new devices).
    mutable std::mutex mLock;
};

} // namespace qlm::usb
