#pragma once
// Packets of the projection technology processes.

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

// 3107: the CarLife service's form, the id and 48 zero bytes (the hub reads nothing of it).
struct PontiloHmiReadyPacket {
    int32_t id;
    uint8_t reserved[48];
};
static_assert(sizeof(PontiloHmiReadyPacket) == 52);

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

// Packets of the connection-manager family to the projection technology processes: a signed
// 32-bit id, then the record below, built zeroed and sent with exactly the record's size.
// Device ids are cut to 4 characters by every sender. 2126 is listed with the Bluetooth
// packets (BtWifiPackets.h); 3003 and 3004 are the id alone.
enum E_PONTILO_REQUEST_ID : int32_t {
    eSERVICE_INDICATE_PONTILO_CONNECTED = 2125,
    eSERVICE_REQUEST_PONTILO_CONNECT = 3000,
    eSERVICE_REQUEST_PONTILO_DISCONNECT = 3001,
    PONTILO_OCUCALL = 3002,
    PONTILO_START_UPNP_DISCOVERY = 3003,
    PONTILO_ABORT_UPNP_DISCOVERY = 3004,
    eSERVICE_REQUEST_PONTILO_UPNP_DEVICE = 3005,
    eSERVICE_INDICATE_PONTILO_DEVICE_INFO = 3108,
    eSERVICE_INDICATE_PONTILO_CL_USB_DEVICE_INFO = 3111,
    eSERVICE_INDICATE_PONTILO_CHANGE_DEVICEID = 3113,
};

// Lengths of the MirrorLink and CarLife forms of 3005 (PontiloUpnpDevicePacket).
constexpr std::size_t kUpnpDeviceMirrorlinkLength = 66;
constexpr std::size_t kUpnpDeviceCarlifeLength = 92;

#pragma pack(push, 1)

// 2125 and 2126.
struct PontiloDeviceStatusPacket {
    int32_t id;
    int32_t status;  // eDevice_Status: 3 connecting, 4 connected, 5 disconnecting, 6 none
};
static_assert(sizeof(PontiloDeviceStatusPacket) == 8);

// 3000.
struct PontiloConnectRequestPacket {
    int32_t id;
    char deviceId[8];
    int32_t serviceType;  // ePONTILO_Technology_Type
    char interfaceName[8];
    char wlanIp[16];
    int32_t portNum;
    char usbSerial[64];
    char devPath[128];
};
static_assert(sizeof(PontiloConnectRequestPacket) == 236);
static_assert(offsetof(PontiloConnectRequestPacket, serviceType) == 12);
static_assert(offsetof(PontiloConnectRequestPacket, interfaceName) == 16);
static_assert(offsetof(PontiloConnectRequestPacket, wlanIp) == 24);
static_assert(offsetof(PontiloConnectRequestPacket, portNum) == 40);
static_assert(offsetof(PontiloConnectRequestPacket, usbSerial) == 44);
static_assert(offsetof(PontiloConnectRequestPacket, devPath) == 108);

// 3001.
struct PontiloDisconnectRequestPacket {
    int32_t id;
    char deviceId[8];
    int32_t serviceType;
};
static_assert(sizeof(PontiloDisconnectRequestPacket) == 16);
static_assert(offsetof(PontiloDisconnectRequestPacket, serviceType) == 12);

// 3002.
struct PontiloOcuCallPacket {
    int32_t id;
    uint8_t active;
};
static_assert(sizeof(PontiloOcuCallPacket) == 5);

// 3108.
struct PontiloDeviceInfoPacket {
    int32_t id;
    int32_t status;  // eDevice_Status
    char btAddress[18];
    char name[32];
    uint8_t firstConnecting;
    uint8_t wireless;
    int32_t lastUsedNavi;  // ePONTILO_Navi_Type
};
static_assert(sizeof(PontiloDeviceInfoPacket) == 64);
static_assert(offsetof(PontiloDeviceInfoPacket, btAddress) == 8);
static_assert(offsetof(PontiloDeviceInfoPacket, name) == 26);
static_assert(offsetof(PontiloDeviceInfoPacket, firstConnecting) == 58);
static_assert(offsetof(PontiloDeviceInfoPacket, wireless) == 59);
static_assert(offsetof(PontiloDeviceInfoPacket, lastUsedNavi) == 60);

// 3111.
struct PontiloClUsbDeviceInfoPacket {
    int32_t id;
    uint8_t busNumber;
    uint8_t deviceNumber;
    uint8_t port;  // 1 or 2
};
static_assert(sizeof(PontiloClUsbDeviceInfoPacket) == 7);

// 3113.
struct PontiloChangeDeviceIdPacket {
    int32_t id;
    char oldId[5];
    char newId[5];
};
static_assert(sizeof(PontiloChangeDeviceIdPacket) == 14);
static_assert(offsetof(PontiloChangeDeviceIdPacket, newId) == 9);

#pragma pack(pop)

} // namespace qlm
