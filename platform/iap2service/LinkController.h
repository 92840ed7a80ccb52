#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Stand-in for the iAP2 service library's link controller and its callback interface. It has
// no iAP2 protocol: every call is recorded ("name(arguments)"), and a test plays the link
// controller's side by calling the monitor's callbacks itself.

enum ConnectionPath : int32_t {
    CP_NONE = 0,
    USB_PORT1,
    USB_PORT2,
    iAP2_WIRED_IPOD1,
    iAP2_WIRED_IPOD2,
    iAP2_BT,
    iAP2_BT2,
    iAP2_WIFI = 30,
    iAP2_BT_IPOD1,
    iAP2_BT_IPOD2,
    iAP2_CONTROL,
    iAP2_MAX,
};

typedef int32_t ConnectionState;
typedef int32_t ConnectionMode;
typedef int32_t ConnectionCarPlaySupport;
typedef int32_t HUiPodSupportStatus;
typedef int32_t IAP2ControlSessionState;
typedef int32_t DeviceLaunchMode;
typedef int32_t ConnectionIap2Support;
typedef int32_t WIRELESSCARPLAYUPDATESTATUS;

// What the link controller reports of a running CarPlay link; the first field is its state.
struct CarPlayWorkingInfo {
    int32_t state;
};

namespace IAP2 {

class ByteArray {
public:
    ByteArray() = default;
    explicit ByteArray(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}
    const uint8_t* data() const { return mBytes.empty() ? nullptr : mBytes.data(); }
    uint32_t length() const { return static_cast<uint32_t>(mBytes.size()); }

private:
    std::vector<uint8_t> mBytes;
};

// What the link controller calls back, in its slot order.
class IDeviceMonitor {
public:
    virtual ~IDeviceMonitor() = default;
    virtual int SendDataToDevice(ByteArray& bytes, bool flag, ConnectionPath path) = 0;
    virtual int CarPlayOnOff(bool on, ConnectionPath path) = 0;
    virtual void USBModeChange(ConnectionMode mode, ConnectionPath path) = 0;
    virtual void StartCarPlay(ConnectionPath path) = 0;
    virtual void LaunchDevice(ConnectionPath path, DeviceLaunchMode mode) = 0;
    virtual void CarPlayWorkingStateFunc(ConnectionPath path, CarPlayWorkingInfo* info) = 0;
    virtual void iAP2Support(ConnectionIap2Support support, ConnectionPath path) = 0;
    virtual void TerminateDaemon(ConnectionPath path) = 0;
    virtual void DeleteLinkContoller(void* controller, ConnectionPath path) = 0;
    virtual void iAP2DisableBluetooth(ConnectionPath path, unsigned char flag, std::string& deviceID,
                                      unsigned int value) = 0;
    virtual void iAP2ControlSessionStateFunc(ConnectionPath path, IAP2ControlSessionState state) = 0;
    virtual void WirelessCarPlayStatusFunc(ConnectionPath path, WIRELESSCARPLAYUPDATESTATUS status) = 0;
    virtual void NotUseCarPlay(ConnectionPath path) = 0;
    virtual void sendBTMacAddress(ConnectionPath path, const std::string& address) = 0;
};

class LinkController {
public:
    void initLinkController(ConnectionPath path, void* monitor, HUiPodSupportStatus support);
    void connectionState(ConnectionState state, ConnectionPath path);
    void connectionMode(ConnectionMode mode, ConnectionPath path);
    void carPlaySupport(ConnectionCarPlaySupport support, ConnectionPath path);
    void iAP2LinkCtrlRunLoopAttached();
    void iAP2LinkCtrlRunLoopDetached();
    void processInBoundTraffic(unsigned char* bytes, int length);
    void iAP2DisableBluetoothEvent(ConnectionPath path, unsigned char flag, std::string& deviceID);
};

// The record of every call made to any link controller of the process.
std::vector<std::string> recordedCalls();
void clearRecordedCalls();
// The monitor given to the newest initLinkController, for a test to call back.
IDeviceMonitor* registeredMonitor();

} // namespace IAP2
