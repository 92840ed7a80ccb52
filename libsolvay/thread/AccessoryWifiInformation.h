#pragma once
// Answers the phone's request for the head unit's Wi-Fi access point with the credentials the
// Bluetooth application supplied. The worker replaces the values on its thread while the
// engine's thread may be answering a request, so both happen under the object's lock.

#include "platform/mediasdk/iap/CinemoIAP.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace wcp {

class AccessoryWifiInformation : public ICinemoIAPWiFiInfoSharing {
public:
    AccessoryWifiInformation(ICinemoIAP* engine, bool wireless_event, const std::string& ssid,
                             const std::string& passphrase, uint8_t security_type, uint8_t channel);
    ~AccessoryWifiInformation() override = default;

    CinemoError WiFiInformation(const CinemoIAPWiFiInfo& info) override;
    CinemoError RequestAccessoryWiFiConfigurationInformation() override;

    void set_wifi_info(const std::string& ssid, const std::string& passphrase, uint8_t security_type,
                       uint8_t channel);

private:
    ICinemoIAP* mEngine;
    std::string mSsid;
    std::string mPassphrase;
    uint8_t mSecurityType;
    uint8_t mChannel;
    bool mWirelessEvent;
    // Guards the Wi-Fi values and mWirelessEvent: set_wifi_info() sets them on the application's
    // thread, the phone's configuration request reads them on the iAP2 session's thread.
    std::mutex mLock;
};

} // namespace wcp
