#pragma once
// Packets of the Bluetooth service (IPC id 8) and the Wi-Fi service (IPC id 51).

#include "libmesquite/include/BaseMsg.h"

#include <cstddef>
#include <cstdint>

// Every packet is a signed 32-bit message id followed by the payload below; the payload
// records are what the endpoint frame's parsers receive (the packet without its id).
namespace qlm {

enum E_BT_PACKET_ID : int32_t {
    // Inbound from the Bluetooth service.
    BT_RESPONSE_START_DISCOVERY = 2104,
    BT_RESPONSE_ABORT_DISCOVERY = 2105,
    BT_RESPONSE_CONNECT_DEVICE = 2106,
    BT_RESPONSE_ABORT_DEVICE = 2107,
    BT_RESPONSE_DISCONNECT_DEVICE = 2108,
    BT_RESPONSE_GET_HEAD_ADDRESS = 2111,
    BT_RESPONSE_REMOVE_DEVICE = 2112,
    BT_TRUST_DEVICE = 2113,
    BT_FACTORY_SETTING = 2127,
    BT_OOB_COMPLETE = 2133,
    BT_SPP_INFO = 2139,
    ALLOW_BT_INCOMING = 2140,
    BT_END_DISCOVERY_ITERATION = 2141,
    CARPLAY_WIRELESS_SUPPORT = 2143,
    BT_INCOMING_LIMIT_EXCEED = 2144,
    IAP2_USBSERIAL = 2147,
    BT_PASSKEY_STATE = 2150,
    BT_SWITCH_STATE = 2151,
    // Inbound from the Wi-Fi service.
    WIFI_INFORMATION = 2120,
    UPDATE_WLAN_DEVICE = 2128,
    WIFI_SWITCH_STATE = 2146,
    CHANGING_WIFI_MODE = 2156,
    AP_ACTIVATE_CHANGE_REQUESTED = 2163,
    // Outbound to the Bluetooth service.
    CONNECTSERVICE = 2002,
    CONNECT_ABORT = 2003,
    DISCONNECTSERVICE = 2004,
    RECONNECTSUSPEND = 2005,
    eSERVICE_REQUEST_GET_HEAD_ADDRESS = 2007,
    REMOVE_DEVICE = 2008,
    FACTORY_RESET = 2009,
    ALLOW_BT_INCOMING_REQUEST = 2015,
    EMERGENCY_CALL_INDICATOR = 2017,
    BT_KNOWN_DEVICES = 2018,
    RECONNECTION_STATE = 2019,
    BT_SETPRIORITIZEDDEVICE = 2020,
    REQUEST_DISCOVERY = 2021,
    CHECK_CAPABILITY = 2022,
    REQUEST_REJECT_INCOMING_SERVICE = 2023,
    eSERVICE_INDICATE_PONTILO_STATE = 2126,
    BT_RESPONSE_INCOMING_LIMIT_EXCEED = 2149,
};

// Size of the packet id in front of every payload.
constexpr std::size_t kPacketIdSize = 4;
// Records of a trusted-device or WLAN device list.
constexpr int kMaxListRecords = 11;

#pragma pack(push, 1)

// 2104: one device found by an inquiry.
struct Discovered_Device {
    uint32_t iteration;
    int32_t classOfDevice;
    uint8_t address[6];  // raw, least significant byte first
    char name[66];
    uint32_t supportedServices;
};
static_assert(sizeof(Discovered_Device) == 84);
static_assert(offsetof(Discovered_Device, address) == 8);
static_assert(offsetof(Discovered_Device, name) == 14);
static_assert(offsetof(Discovered_Device, supportedServices) == 80);

// 2105, 2127: one unsigned result.
struct BtResultPayload {
    uint32_t result;
};
static_assert(sizeof(BtResultPayload) == 4);

// 2106, 2107, 2108.
struct BtDeviceResponsePayload {
    char address[40];  // address text
    int32_t serviceType;
    int32_t serviceStatus;
};
static_assert(sizeof(BtDeviceResponsePayload) == 48);
static_assert(offsetof(BtDeviceResponsePayload, serviceType) == 40);

// 2111.
struct BtHeadAddressPayload {
    uint8_t address[6];
};
static_assert(sizeof(BtHeadAddressPayload) == 6);

// 2112.
struct BtRemoveDevicePayload {
    char address[32];
    int32_t serviceStatus;
};
static_assert(sizeof(BtRemoveDevicePayload) == 36);

// One record of the paired-device list; the fields the hub does not read are forwarded
// unchanged to the daemon.
struct Trust_Device {
    uint8_t notRead0[8];
    uint8_t address[6];  // raw
    uint8_t notRead14[90];
    uint8_t disconnectionState;  // 0 none, 2 link loss
    uint8_t notRead105[6];
    uint8_t firstServiceCode;
    uint8_t secondServiceCode;
    uint8_t notRead113[11];
};
static_assert(sizeof(Trust_Device) == 124);
static_assert(offsetof(Trust_Device, address) == 8);
static_assert(offsetof(Trust_Device, disconnectionState) == 104);
static_assert(offsetof(Trust_Device, firstServiceCode) == 111);
static_assert(offsetof(Trust_Device, secondServiceCode) == 112);

// 2113: the paired-device list.
struct Indicate_Update_BT_Trust_Device {
    int32_t count;  // valid records, 0 to 11 (from the peer: clamp before use)
    Trust_Device devices[kMaxListRecords];
};
static_assert(sizeof(Indicate_Update_BT_Trust_Device) == 1368);
static_assert(offsetof(Indicate_Update_BT_Trust_Device, devices) == 4);

// 2133.
struct BtOobPayload {
    uint8_t status;  // 0 success
    uint8_t address[6];
};
static_assert(sizeof(BtOobPayload) == 7);

// 2139.
struct BtSppPayload {
    uint8_t address[6];
    char nodePath[22];
    int32_t uuidType;
    int32_t connectionStatus;
};
static_assert(sizeof(BtSppPayload) == 36);
static_assert(offsetof(BtSppPayload, nodePath) == 6);
static_assert(offsetof(BtSppPayload, uuidType) == 28);

// 2140.
struct BtAllowIncomingPayload {
    char address[32];
    uint8_t isAllow;
    uint8_t padding[3];
    int32_t result;
};
static_assert(sizeof(BtAllowIncomingPayload) == 40);
static_assert(offsetof(BtAllowIncomingPayload, isAllow) == 32);
static_assert(offsetof(BtAllowIncomingPayload, result) == 36);

// 2141.
struct BtEndDiscoveryPayload {
    uint32_t iteration;
    uint8_t reason;
};
static_assert(sizeof(BtEndDiscoveryPayload) == 5);

// 2143.
struct CarplayWirelessSupportPayload {
    uint8_t address[6];
    uint8_t notRead[2];
    uint32_t support;    // 0, 1 or 2
    uint32_t direction;  // low byte 1: incoming
};
static_assert(sizeof(CarplayWirelessSupportPayload) == 16);
static_assert(offsetof(CarplayWirelessSupportPayload, support) == 8);

// 2144: the hub reads 85 bytes of the packet.
struct BtIncomingLimitPayload {
    uint32_t classOfDevice;
    uint8_t address[6];
    char name[66];
    uint32_t supportedServices;
    uint8_t isConnect;
};
static_assert(sizeof(BtIncomingLimitPayload) == 81);
static_assert(offsetof(BtIncomingLimitPayload, address) == 4);
static_assert(offsetof(BtIncomingLimitPayload, name) == 10);
static_assert(offsetof(BtIncomingLimitPayload, supportedServices) == 76);
static_assert(offsetof(BtIncomingLimitPayload, isConnect) == 80);

// 2147, from the Bluetooth service and from the CarPlay process: 88 bytes, of which the last
// two are not read.
struct Iap2UsbSerialPayload {
    char address[18];
    char serial[64];
};
static_assert(sizeof(Iap2UsbSerialPayload) == 82);
static_assert(offsetof(Iap2UsbSerialPayload, serial) == 18);

// 2150: forwarded whole to the daemon.
struct Indicat_BT_Passkey_State {
    uint8_t notRead0;
    uint8_t address[6];
    uint8_t notRead7[25];
    char name[268];
    int32_t passkeyState;
    uint8_t notRead304[4];
};
static_assert(sizeof(Indicat_BT_Passkey_State) == 308);
static_assert(offsetof(Indicat_BT_Passkey_State, address) == 1);
static_assert(offsetof(Indicat_BT_Passkey_State, name) == 32);
static_assert(offsetof(Indicat_BT_Passkey_State, passkeyState) == 300);

// 2151.
struct BtSwitchStatePayload {
    uint32_t status;  // eBT_SWITCH_STATUS
    uint8_t flags;    // bit 0 isReconnect, bit 1 isFunctional
};
static_assert(sizeof(BtSwitchStatePayload) == 5);

// One Wi-Fi credential set of 2120.
struct WiFiCredentialSet {
    char ssid[33];
    char passphrase[67];
    int32_t securityType;
    uint32_t channel;
    uint8_t mac[6];  // display order
    uint8_t ipv4[4];
    uint8_t notRead[2];
};
static_assert(sizeof(WiFiCredentialSet) == 120);
static_assert(offsetof(WiFiCredentialSet, passphrase) == 33);
static_assert(offsetof(WiFiCredentialSet, securityType) == 100);
static_assert(offsetof(WiFiCredentialSet, channel) == 104);
static_assert(offsetof(WiFiCredentialSet, mac) == 108);
static_assert(offsetof(WiFiCredentialSet, ipv4) == 114);

// 2120: two credential sets; an empty second SSID means only the first is valid.
struct Indicate_BT_WIFI_Information {
    WiFiCredentialSet sets[2];
};
static_assert(sizeof(Indicate_BT_WIFI_Information) == 240);

// One device connected to the head unit's access point.
struct WlanDevice {
    uint8_t mac[6];
    uint8_t notRead6[6];
    uint8_t ipv4[4];
    uint8_t notRead16[32];
    char interfaceName[8];
    uint32_t wlanMode;  // eService_WiFi_Mode
};
static_assert(sizeof(WlanDevice) == 60);
static_assert(offsetof(WlanDevice, ipv4) == 12);
static_assert(offsetof(WlanDevice, interfaceName) == 48);
static_assert(offsetof(WlanDevice, wlanMode) == 56);

// 2128: the complete list of devices on the access point.
struct WlanDeviceList {
    int32_t count;  // 0 to 11 (from the peer: clamp before use)
    WlanDevice devices[kMaxListRecords];
};
static_assert(sizeof(WlanDeviceList) == 664);

// 2146.
struct WifiSwitchStatePayload {
    uint32_t status;  // eWIFI_SWITCH_STATUS
    uint8_t flags1;   // bit 0 user switch on, 1 2.4 GHz, 2 5 GHz, 3 functional, 4 2.4 supporting,
                      // 5 5 supporting, 6 2.4 diagnosis, 7 5 diagnosis
    uint8_t flags2;   // bit 0 navigation, 1 power, 2 access-point switch
};
static_assert(sizeof(WifiSwitchStatePayload) == 6);

// 2156.
struct WifiModePayload {
    uint8_t flags;  // bit 0 isChanging
};
static_assert(sizeof(WifiModePayload) == 1);

// 2163.
struct ApActivatePayload {
    uint8_t isSwitchOn;
    uint8_t isRequestedByHmi;
};
static_assert(sizeof(ApActivatePayload) == 2);

// Outbound packets: built in a buffer of exactly their size, every byte not listed zero.

// An address text of 18 bytes: 2111 from the hub to the projection technology processes,
// 2020 and 2022 to the Bluetooth service.
struct AddressText18Packet {
    int32_t id;
    char address[18];
};
static_assert(sizeof(AddressText18Packet) == 22);
using HeadUnitAddressPacket = AddressText18Packet;

// An address text of 32 bytes: 2008 and 2023.
struct AddressText32Packet {
    int32_t id;
    char address[32];
};
static_assert(sizeof(AddressText32Packet) == 36);

// One flag byte: 2005 (1 suspend, 0 resume) and 2019 (isStart).
struct BtFlagPacket {
    int32_t id;
    uint8_t flag;
};
static_assert(sizeof(BtFlagPacket) == 5);

// 2002.
struct ConnectServicePacket {
    int32_t id;
    char address[32];
    uint8_t zero36[8];
    int32_t serviceType;
    uint8_t zero48[37];
    uint8_t isReconnect;
    uint8_t wirelessCarplay;  // 1 when the phone-manager adaptor selects wireless CarPlay
    uint8_t zero87;
};
static_assert(sizeof(ConnectServicePacket) == 88);
static_assert(offsetof(ConnectServicePacket, serviceType) == 44);
static_assert(offsetof(ConnectServicePacket, isReconnect) == 85);
static_assert(offsetof(ConnectServicePacket, wirelessCarplay) == 86);

// 2003.
struct ConnectAbortPacket {
    int32_t id;
    char address[32];
    int32_t serviceType;
};
static_assert(sizeof(ConnectAbortPacket) == 40);
static_assert(offsetof(ConnectAbortPacket, serviceType) == 36);

// 2004.
struct DisconnectServicePacket {
    int32_t id;
    char address[32];
    uint8_t zero36[8];
    int32_t serviceType;
};
static_assert(sizeof(DisconnectServicePacket) == 48);
static_assert(offsetof(DisconnectServicePacket, serviceType) == 44);

// 2015.
struct AllowIncomingRequestPacket {
    int32_t id;
    char address[32];
    int32_t serviceType;
    uint8_t isAllow;
    uint8_t zero41[3];
};
static_assert(sizeof(AllowIncomingRequestPacket) == 44);
static_assert(offsetof(AllowIncomingRequestPacket, isAllow) == 40);

// 2017 to the Bluetooth service, the CarPlay or the HiCar process.
struct EmergencyCallIndicatorPacket {
    int32_t id;
    uint32_t isActive;
    uint32_t serviceType;  // 0 to 10 emergency-call service types, 11 the hardware mute pin
};
static_assert(sizeof(EmergencyCallIndicatorPacket) == 12);

// One device of 2018.
struct BtKnownDevice {
    char deviceId[5];
    char name[32];
    char address[18];
    uint8_t linkKey[16];
    // HFP, A2DP, PBAP, MAP, CarPlay wireless, CarPlay, MirrorLink wireless, MirrorLink,
    // Android Auto wireless, Android Auto, CarLife wireless, CarLife, HiCar wireless, HiCar.
    uint8_t serviceStates[14];
};
static_assert(sizeof(BtKnownDevice) == 85);
static_assert(offsetof(BtKnownDevice, address) == 37);
static_assert(offsetof(BtKnownDevice, linkKey) == 55);
static_assert(offsetof(BtKnownDevice, serviceStates) == 71);

// 2018, to IPC ids 8 and 38 in one multicast.
constexpr int kMaxBtKnownDevices = 10;
struct BtKnownDevicesPacket {
    int32_t id;
    int32_t count;  // 0 to 10
    BtKnownDevice devices[kMaxBtKnownDevices];
    uint8_t zero858[2];
};
static_assert(sizeof(BtKnownDevicesPacket) == 860);
static_assert(offsetof(BtKnownDevicesPacket, devices) == 8);

// 2021.
struct RequestDiscoveryPacket {
    int32_t id;
    int32_t state;
    uint8_t duration;
    uint8_t zero9[3];
    int32_t iteration;
};
static_assert(sizeof(RequestDiscoveryPacket) == 16);
static_assert(offsetof(RequestDiscoveryPacket, iteration) == 12);

// 2126 to the Bluetooth service and 3112 to the Android Auto process.
struct WirelessActivationPacket {
    int32_t id;
    uint8_t carplay;
    uint8_t androidAuto;
    uint8_t mirrorlink;
    uint8_t carlife;
};
static_assert(sizeof(WirelessActivationPacket) == 8);

// 2149: the daemon's decision on an incoming connection beyond the limit.
struct IncomingLimitDecisionPacket {
    int32_t id;
    uint8_t address[6];  // raw, as received in 2144
    uint8_t decision;
};
static_assert(sizeof(IncomingLimitDecisionPacket) == 11);
static_assert(offsetof(IncomingLimitDecisionPacket, decision) == 10);

#pragma pack(pop)

} // namespace qlm
