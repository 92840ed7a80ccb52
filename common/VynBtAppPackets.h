#pragma once

// The packets between the projection service and the Bluetooth application.

#include "common/WireRecord.h"

#include <cstddef>
#include <cstdint>

// Packets between the projection service (IPC id 40) and the Bluetooth application (IPC id 8):
// a signed 32-bit id of the Bluetooth application's own id space, then the record of that id.
// Little-endian, packed; bytes that no field covers are zero.
namespace vynbtapp {

enum E_BTAPP_INTERFACE_ID : int32_t {
    E_BTAPP_AUTHENTICATION = 1,
    E_BTAPP_RESPONSE_AUTHENTICATION = 2,
    E_BTAPP_REQUEST_CHANGE_VISIBLE = 3,
    E_BTAPP_RESPONSE_CHANGE_VISIBLE = 4,
    E_BTAPP_REQUEST_CHANGE_NAME = 5,
    E_BTAPP_RESPONSE_FRIENDLY_NAME = 6,
    E_BTAPP_REQUEST_CHANGE_STATE = 7,
    E_BTAPP_RESPONSE_STATE = 8,
    E_BTAPP_START_STATE = 9,
    E_BTAPP_START_FRIENDLY_NAME = 10,
    E_BTAPP_REQUEST_GET_STATE = 12,
    E_BTAPP_REQUEST_GET_VISIBLE = 13,
    E_BTAPP_REQUEST_GET_NAME = 14,
    E_BTAPP_FOREGROUND_PHONE = 16,
    E_BTAPP_SERVICE_TYPE = 17,
    E_BTAPP_STATE_PTT = 18,  // the id alone, no record
    E_BTAPP_VISIBILITY_DIAG = 19,
    E_BTAPP_OOB_PAIRING_REQUEST = 20,
};

#pragma pack(push, 1)

// E_BTAPP_AUTHENTICATION and E_BTAPP_RESPONSE_AUTHENTICATION: pairing of one device.
struct authentication_ {
    int32_t mPassKeyState;
    int32_t mInvalid;  // the answer: non-zero refuses the pairing
    char mPassKey[20];
    int32_t mAuthenticationState;
    char mBtAddress[18];
    char mDeviceName[250];
};
static_assert(sizeof(authentication_) == 300);
static_assert(offsetof(authentication_, mInvalid) == 4);
static_assert(offsetof(authentication_, mPassKey) == 8);
static_assert(offsetof(authentication_, mAuthenticationState) == 28);
static_assert(offsetof(authentication_, mBtAddress) == 32);
static_assert(offsetof(authentication_, mDeviceName) == 50);

struct StateBluetooth {
    int32_t mBtState;
};
static_assert(sizeof(StateBluetooth) == 4);

struct DiscoveryModeBluetooth {
    int32_t mAccessMode;
};
static_assert(sizeof(DiscoveryModeBluetooth) == 4);

struct FriendlyNameBluetooth_ {
    char mFriendlyName[44];
};
static_assert(sizeof(FriendlyNameBluetooth_) == 44);

struct BTForegroundPhone {
    char mBtAddress[18];
    wire::Flag mForegroundPhone;
};
static_assert(sizeof(BTForegroundPhone) == 19);
static_assert(offsetof(BTForegroundPhone, mForegroundPhone) == 18);

struct btSupportedServices_ {
    wire::Flag mHfp;
    wire::Flag mA2dp;
    wire::Flag mPbap;
    wire::Flag mMap;
    wire::Flag mSpp;
};
static_assert(sizeof(btSupportedServices_) == 5);
static_assert(offsetof(btSupportedServices_, mSpp) == 4);

// E_BTAPP_VISIBILITY_DIAG: the visibility set by diagnosis.
struct VisibilityDiag {
    int32_t mVisibility;
};
static_assert(sizeof(VisibilityDiag) == 4);

#pragma pack(pop)

} // namespace vynbtapp
