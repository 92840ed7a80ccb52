#pragma once

// The Wi-Fi link of a device as the Wi-Fi reports give it.

#include <cstdint>
#include <string>

// Band of a Wi-Fi link as the Wi-Fi reports give it.
enum WIFI_MODE_TYPE_e : uint32_t {
    WIFI_MODE_NONE = 0,
    WIFI_MODE_2_4GHZ = 1,
    WIFI_MODE_5GHZ = 2,
    WIFI_MODE_NO_BAND = 3,
    WIFI_MODE_DUAL_BAND = 4,
    WIFI_MODE_UNKNOWN = 5
};

// What a Wi-Fi report says about one device on the head unit's WLAN.
struct DEVICE_WIFI {
    std::string wLanMacAddr;
    std::string wLanIP;
    std::string uPnpDevName;
    std::string interfaceName;
    WIFI_MODE_TYPE_e wLanMode = WIFI_MODE_NONE;
};
