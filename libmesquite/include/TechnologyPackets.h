#pragma once

#include "libmesquite/include/BaseMsg.h"

#include <cstddef>
#include <cstdint>

// Packets of the projection technology processes (Android Auto 2, CarPlay 9, MirrorLink 24,
// CarLife 1013, HiCar 1020) to the connection-manager family: a signed 32-bit id, then the
// record below. A packet is accepted when it is at least as long as its layout; longer ones
// (the HiCar service pads every packet) are fine.
namespace qlm {

enum E_PONTILO_PACKET_ID : int32_t {
    EMERGENCY_CALL_RESULT = 2154,
    PONTILO_CONNECT = 3100,
    PONTILO_DISCONNECT = 3101,
    PONTILO_BT_CONNECT = 3102,
    PONTILO_ML_READY_TO_CONNECT = 3104,
    PONTILO_RESPONSE_UPNP_DEVICE = 3106,
    PONTILO_HMI_READY = 3107,
    PONTILO_ACTIVATE_STATUS = 3109,
    PONTILO_WIRELESS_ACTIVATION = 3112,  // sent by the hub to Android Auto
    SET_LAST_NAVI = 3114,
    PONTILO_BT_DISABLE = 3115,
    PONTILO_DRIVING_STATUS = 3116,
};

#pragma pack(push, 1)

// 2154.
struct EmergencyCallResultPacket {
    int32_t id;
    uint32_t result;
};
static_assert(sizeof(EmergencyCallResultPacket) == 8);

// 3100.
struct PontiloConnectPacket {
    int32_t id;
    char deviceId[5];
    char name[32];
    uint8_t padding[3];
    int32_t serviceType;
    int32_t result;
};
static_assert(sizeof(PontiloConnectPacket) == 52);
static_assert(offsetof(PontiloConnectPacket, name) == 9);
static_assert(offsetof(PontiloConnectPacket, serviceType) == 44);
static_assert(offsetof(PontiloConnectPacket, result) == 48);

// 3101.
struct PontiloDisconnectPacket {
    int32_t id;
    char deviceId[5];
    uint8_t padding[3];
    int32_t serviceType;
    int32_t result;
};
static_assert(sizeof(PontiloDisconnectPacket) == 20);
static_assert(offsetof(PontiloDisconnectPacket, serviceType) == 12);

// 3102 and 3115.
struct PontiloBtAddressPacket {
    int32_t id;
    char deviceId[5];
    uint8_t address[6];  // rendered in this order
};
static_assert(sizeof(PontiloBtAddressPacket) == 15);
static_assert(offsetof(PontiloBtAddressPacket, address) == 9);

// 3106 (and the request 3005, whose MirrorLink form is the first 66 bytes).
struct PontiloUpnpDevicePacket {
    int32_t id;
    char deviceId[5];
    char wlanIp[16];
    char upnpName[32];
    char interfaceName[8];
    uint8_t available;
    uint8_t padding66[2];
    int32_t serviceType;
    char wifiMac[18];
    uint8_t padding90[2];
};
static_assert(sizeof(PontiloUpnpDevicePacket) == 92);
static_assert(offsetof(PontiloUpnpDevicePacket, wlanIp) == 9);
static_assert(offsetof(PontiloUpnpDevicePacket, upnpName) == 25);
static_assert(offsetof(PontiloUpnpDevicePacket, interfaceName) == 57);
static_assert(offsetof(PontiloUpnpDevicePacket, available) == 65);
static_assert(offsetof(PontiloUpnpDevicePacket, serviceType) == 68);
static_assert(offsetof(PontiloUpnpDevicePacket, wifiMac) == 72);

// 3109.
struct PontiloActivateStatusPacket {
    int32_t id;
    uint32_t status;
};
static_assert(sizeof(PontiloActivateStatusPacket) == 8);

// 3114.
struct SetLastNaviPacket {
    int32_t id;
    char deviceId[5];
    char address[18];
    char serial[64];
    uint8_t padding;
    int32_t lastUsedNavi;
};
static_assert(sizeof(SetLastNaviPacket) == 96);
static_assert(offsetof(SetLastNaviPacket, address) == 9);
static_assert(offsetof(SetLastNaviPacket, serial) == 27);
static_assert(offsetof(SetLastNaviPacket, lastUsedNavi) == 92);

// 3116.
struct PontiloDrivingStatusPacket {
    int32_t id;
    uint8_t driving;
};
static_assert(sizeof(PontiloDrivingStatusPacket) == 5);

#pragma pack(pop)

} // namespace qlm
