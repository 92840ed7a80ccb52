#pragma once

// The session request that the core manager hands to the session core. The engine address is
// left zero by the manager and built by the session state.

#include <cstdint>

struct stSessionInfo_t {
    uint8_t request;         // 1 in every request
    uint8_t usbBus;
    uint8_t usbDevice;
    uint8_t usbPort;
    uint8_t deviceType;      // E_CARLIFE_CONN_DEVICE
    uint8_t connectionType;  // E_CARLIFE_CONN_TYPE
    char mntPath[128];
    char ipAddress[40];
};

// The phone's system.
enum E_CARLIFE_CONN_DEVICE : int32_t {
    CARLIFE_DEVICE_UNKNOWN = 0,
    CARLIFE_DEVICE_ANDROID = 1,
    CARLIFE_DEVICE_IOS = 2,
};

// How the phone is reached.
enum E_CARLIFE_CONN_TYPE : uint8_t {
    CARLIFE_CONN_AOAP = 1,
    CARLIFE_CONN_IOS_USB = 3,
    CARLIFE_CONN_WIRELESS = 4,
};
