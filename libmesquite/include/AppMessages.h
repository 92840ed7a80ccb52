#pragma once
// Records of the messages on the queues "APP".

#include "libmesquite/include/BaseMsg.h"

#include <cstddef>
#include <cstdint>

// Records of the messages on the queues "APP" (ids 30 to 60, to the phone-manager adaptor) and
// "NOTIFICATION" (ids 61 to 66, to the notification adaptor). Offsets count from the first
// byte of the message, header included. Messages 32, 47 and 48 carry a Uint8Msg; 37 to 41, 44
// to 46, 59 and 60 an Int32Msg; 51 and 52 a DeviceIdMsg; 53 the header alone (BaseMsg.h).
namespace qlm {

// The phone-manager adaptor's copy of one device (owned text members); made by the daemon.
class IntenalDevice;

#pragma pack(push, 1)

// 30 and 31: the only messages that carry a pointer; they never leave the daemon's process.
// The receiver owns the array (made with array new) and releases it with array delete.
struct DeviceListRefMsg {
    BaseMsg header;
    int32_t count;
    uint8_t padding[4];
    IntenalDevice* devices;
};
static_assert(sizeof(void*) == 8, "message 30 and 31 carry an 8-byte pointer");
static_assert(sizeof(DeviceListRefMsg) == 24);
static_assert(offsetof(DeviceListRefMsg, count) == 8);
static_assert(offsetof(DeviceListRefMsg, devices) == 16);

// 34: the codings of the five projection technologies (E_DIAG_STATUS).
struct DiagStatusAppMsg {
    BaseMsg header;
    int32_t carplay;
    int32_t androidAuto;
    int32_t mirrorlink;
    int32_t carlife;
    int32_t hicar;
};
static_assert(sizeof(DiagStatusAppMsg) == 28);
static_assert(offsetof(DiagStatusAppMsg, carplay) == 8);
static_assert(offsetof(DiagStatusAppMsg, hicar) == 24);

// 36.
struct ResultTextMsg {
    BaseMsg header;
    int32_t result;
    char hint[255];
    uint8_t padding;
};
static_assert(sizeof(ResultTextMsg) == 268);
static_assert(offsetof(ResultTextMsg, hint) == 12);

// 42 and 43.
struct ResultIdMsg {
    BaseMsg header;
    int32_t result;
    char deviceId[8];
};
static_assert(sizeof(ResultIdMsg) == 20);
static_assert(offsetof(ResultIdMsg, deviceId) == 12);

// 49.
struct DisconnectionInfoMsg {
    BaseMsg header;
    char deviceId[8];
    char btAddress[18];  // colon form
    uint8_t padding[2];
    int32_t serviceType;  // E_SERVICE_TYPE
    int32_t result;
};
static_assert(sizeof(DisconnectionInfoMsg) == 44);
static_assert(offsetof(DisconnectionInfoMsg, btAddress) == 16);
static_assert(offsetof(DisconnectionInfoMsg, serviceType) == 36);
static_assert(offsetof(DisconnectionInfoMsg, result) == 40);

// 50.
struct LimitExceededMsg {
    BaseMsg header;
    int32_t serviceType;
    char btAddress[18];
    uint8_t padding[2];
};
static_assert(sizeof(LimitExceededMsg) == 32);
static_assert(offsetof(LimitExceededMsg, btAddress) == 12);

// 54 and 55.
struct SessionStateMsg {
    BaseMsg header;
    char deviceId[8];
    int32_t technology;  // ePONTILO_Technology_Type
};
static_assert(sizeof(SessionStateMsg) == 20);
static_assert(offsetof(SessionStateMsg, technology) == 16);

// 56.
struct WifiModeMsg {
    BaseMsg header;
    int32_t androidAutoDiag;
    int32_t carplayDiag;
    int32_t wlanBand;  // E_WLAN_BAND
};
static_assert(sizeof(WifiModeMsg) == 20);
static_assert(offsetof(WifiModeMsg, wlanBand) == 16);

// 57.
struct MergeDeviceIdMsg {
    BaseMsg header;
    char removedId[8];
    char remainingId[8];
};
static_assert(sizeof(MergeDeviceIdMsg) == 24);
static_assert(offsetof(MergeDeviceIdMsg, remainingId) == 16);

// 58.
struct ErrorHintMsg {
    BaseMsg header;
    char deviceId[8];
    char hint[256];
    int32_t serviceType;
};
static_assert(sizeof(ErrorHintMsg) == 276);
static_assert(offsetof(ErrorHintMsg, hint) == 16);
static_assert(offsetof(ErrorHintMsg, serviceType) == 272);

// 61 to 66: one notification for the notification manager.
struct NotificationMsg {
    BaseMsg header;
    uint8_t dismissable;
    uint8_t padding[3];
    int32_t iconRefId;
    int32_t textIdHmi;
    char name[20];
    char headline[20];
};
static_assert(sizeof(NotificationMsg) == 60);
static_assert(offsetof(NotificationMsg, iconRefId) == 12);
static_assert(offsetof(NotificationMsg, textIdHmi) == 16);
static_assert(offsetof(NotificationMsg, name) == 20);
static_assert(offsetof(NotificationMsg, headline) == 40);

#pragma pack(pop)

} // namespace qlm
