#pragma once

// The iAP2 link of a wireless CarPlay session carried inside the AirPlay session: the transport
// owns the iAP2 link controller (always on the path iAP2_WIFI) and takes its callbacks.

#include "platform/airplay/AirPlayReceiver.h"
#include "platform/iap2service/LinkController.h"

#include <memory>
#include <mutex>
#include <string>

class IAP2overCarPlayTransport : public IAP2::IDeviceMonitor {
public:
    static std::shared_ptr<IAP2overCarPlayTransport> getInstance();
    ~IAP2overCarPlayTransport() override;

    void Setting(void* arg);
    void StartiAP2(ConnectionPath path);
    void StopiAP2(ConnectionPath path);
    void CarPlayDisableBluetooth(ConnectionPath path, std::string& deviceID);
    void iAP2DataReceive(unsigned char* bytes, unsigned long length);

    int SendDataToDevice(IAP2::ByteArray& bytes, bool flag, ConnectionPath path) override;
    int CarPlayOnOff(bool on, ConnectionPath path) override;
    void USBModeChange(ConnectionMode mode, ConnectionPath path) override;
    void StartCarPlay(ConnectionPath path) override;
    void LaunchDevice(ConnectionPath path, DeviceLaunchMode mode) override;
    void CarPlayWorkingStateFunc(ConnectionPath path, CarPlayWorkingInfo* info) override;
    void iAP2Support(ConnectionIap2Support support, ConnectionPath path) override;
    void TerminateDaemon(ConnectionPath path) override;
    void DeleteLinkContoller(void* controller, ConnectionPath path) override;
    void iAP2DisableBluetooth(ConnectionPath path, unsigned char flag, std::string& deviceID,
                              unsigned int value) override;
    // States 0, 2, 3 and 5 on the Wi-Fi path end the link.
    void iAP2ControlSessionStateFunc(ConnectionPath path, IAP2ControlSessionState state) override;
    void WirelessCarPlayStatusFunc(ConnectionPath path, WIRELESSCARPLAYUPDATESTATUS status) override;
    void NotUseCarPlay(ConnectionPath path) override;
    void sendBTMacAddress(ConnectionPath path, const std::string& address) override;

    // "CP_NONE" ... "iAP2_MAX", "?" for any other value.
    static const char* pathName(int32_t path);

private:
    IAP2overCarPlayTransport();

    static std::shared_ptr<IAP2overCarPlayTransport> sInstance;
    static std::once_flag sOnceFlag;

    IAP2::LinkController mLinkController;
};

// Entry points of the server and session delegates.
class IAP2overCarPlayManager {
public:
    static OSStatus handleIAP2Init(void* context);
    static OSStatus handleIAP2Connected();
    static OSStatus handleIAP2Disconnected();
    static OSStatus handleIAP2DisableBluetooth(std::string& deviceID);
    static OSStatus handleIAP2Receive(CFDictionaryRef message);
};
