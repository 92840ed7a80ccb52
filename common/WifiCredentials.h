#pragma once

// One Wi-Fi credential record, as the Wi-Fi service reports it.

#include <cstdint>
#include <string>

// One Wi-Fi credential record as the Wi-Fi service reports it; on D-Bus the
// structure "(ssyuuss)" with the members in this order. The password is a
// secret: never log it in clear.
struct WIFI_CREDENTIALS_s {
    std::string mSsid;
    std::string mPassword;
    uint8_t mChannel = 0;
    uint32_t mSecurityType = 0;
    uint32_t mPort = 0;
    std::string mIpAddress;
    std::string mBssid;
};
