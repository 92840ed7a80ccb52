#pragma once
// Records of the messages on the queue "TARQ" (ids 67 to 136, read by the daemon frame).

#include "libmesquite/include/BaseMsg.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/ServiceTypes.h"
#include "common/DeviceRecord.h"

#include <list>

#include <cstddef>
#include <cstdint>

// Offsets include the header. Messages 81, 85, 97, 102, 108, 109 and 132 are the header alone;
// 69 and 70 carry an Int32Msg, 82, 111, 126, 127, 129 and 136 a Uint8Msg, 95, 96, 98, 110, 124
// and 125 a Uint32Msg, 122 an Int32Msg, 83, 84, 86 and 87 a DeviceIdMsg (BaseMsg.h); 71 to 77
// carry qlm::usb::UMsgChMode (UsbMessages.h).
namespace qlm {

// Capacity of the daemon's device-list message.
constexpr int kMaxAdapterDevices = 30;
constexpr int kMaxKnownAdapterDevices = 10;
// Entries of a permission update.
constexpr int kMaxPermissionEntries = 8;

#pragma pack(push, 1)

// 67 and 68.
struct UsbDetectMsg {
    BaseMsg header;
    uint8_t port;
    uint8_t padding9[3];
    int32_t devType;
    uint16_t vendorId;
    uint16_t productId;
    uint8_t deviceClass;
    uint8_t padding21[3];
    int32_t speed;
    int32_t aaCapability;
    int32_t mlCapability;
    int32_t cpCapability;
    int32_t clCapability;
    int32_t hcCapability;
    char serial[64];
    char product[64];
    char manufacturer[64];
    char devPath[128];
};
static_assert(sizeof(UsbDetectMsg) == 368);
static_assert(offsetof(UsbDetectMsg, devType) == 12);
static_assert(offsetof(UsbDetectMsg, deviceClass) == 20);
static_assert(offsetof(UsbDetectMsg, speed) == 24);
static_assert(offsetof(UsbDetectMsg, aaCapability) == 28);
static_assert(offsetof(UsbDetectMsg, hcCapability) == 44);
static_assert(offsetof(UsbDetectMsg, serial) == 48);
static_assert(offsetof(UsbDetectMsg, product) == 112);
static_assert(offsetof(UsbDetectMsg, manufacturer) == 176);
static_assert(offsetof(UsbDetectMsg, devPath) == 240);

// 78.
struct ServiceConnectMsg {
    BaseMsg header;
    int32_t serviceType;  // E_SERVICE_TYPE
    char deviceId[8];
    char replaceId[8];
};
static_assert(sizeof(ServiceConnectMsg) == 28);
static_assert(offsetof(ServiceConnectMsg, deviceId) == 12);
static_assert(offsetof(ServiceConnectMsg, replaceId) == 20);

// 79.
struct ServiceDisconnectMsg {
    BaseMsg header;
    int32_t serviceType;
    char deviceId[8];
};
static_assert(sizeof(ServiceDisconnectMsg) == 20);
static_assert(offsetof(ServiceDisconnectMsg, deviceId) == 12);

// 80.
struct DiscoveryMsg {
    BaseMsg header;
    uint32_t duration;
    int32_t iterations;
};
static_assert(sizeof(DiscoveryMsg) == 16);
static_assert(offsetof(DiscoveryMsg, iterations) == 12);

// 88.
struct EmergencyCallMsg {
    BaseMsg header;
    uint8_t active;  // E_ECALL_STATUS
    uint8_t padding[3];
    uint32_t type;
};
static_assert(sizeof(EmergencyCallMsg) == 16);
static_assert(offsetof(EmergencyCallMsg, type) == 12);

// 89.
struct AbortConnectMsg {
    BaseMsg header;
    char btAddress[32];
};
static_assert(sizeof(AbortConnectMsg) == 40);

// 90.
struct TransferDataMsg {
    BaseMsg header;
    char deviceId[8];
    int32_t serviceType;
    uint8_t accepted;
    uint8_t padding[3];
};
static_assert(sizeof(TransferDataMsg) == 24);
static_assert(offsetof(TransferDataMsg, serviceType) == 16);
static_assert(offsetof(TransferDataMsg, accepted) == 20);

// One entry of a permission update.
struct PermissionEntry {
    uint8_t service;         // E_PERM_SERVICE_TAG
    uint8_t permissionType;  // E_PERM_TYPE_TAG
    uint8_t subSwitch;
};
static_assert(sizeof(PermissionEntry) == 3);

// 91: the projection service's 32-byte permission record, unchanged. A reader treats a count
// above kMaxPermissionEntries as that many.
struct UpdatePermissionMsg {
    BaseMsg header;
    uint8_t locationMasterSwitch;
    uint8_t microphoneMasterSwitch;
    uint8_t padding[2];
    int32_t count;
    PermissionEntry entries[kMaxPermissionEntries];
};
static_assert(sizeof(UpdatePermissionMsg) == 40);
static_assert(offsetof(UpdatePermissionMsg, count) == 12);
static_assert(offsetof(UpdatePermissionMsg, entries) == 16);

// 92: the projection service's five-byte permission decision.
struct ApplyPermissionMsg {
    BaseMsg header;
    uint8_t service;
    uint8_t permissionType;
    uint8_t masterSwitch;
    uint8_t subSwitch;
    uint8_t dialogResult;
    uint8_t padding[3];
};
static_assert(sizeof(ApplyPermissionMsg) == 16);
static_assert(offsetof(ApplyPermissionMsg, dialogResult) == 12);

// One device of the daemon's device-list message (131 bytes, no padding). The operations are
// the daemon frame's, built with it (tarq/frame/AdapterDeviceList.cpp).
struct AdapterDevice {
    // All bytes zero.
    AdapterDevice();
    // Service type (4 CarPlay, 5 MirrorLink, 3 Android Auto, 6 CarLife, 10 HiCar, checked in
    // this order) of the first projection technology connected on either link; 0 when none.
    E_SERVICE_TYPE IsPntConnected() const;
    // The same on the wireless links only.
    E_SERVICE_TYPE IsWirelessPntConnected() const;
    // Leading decimal digits of a text as a 16-bit value (wrapping); 0 for none or null.
    static uint16_t ConvertStrTo16(const char* str);

    char mUniqueId[5];
    char mDeviceName[64];
    char mBtMacAddress[18];
    char mWlanMacAddress[32];
    uint8_t mStateHfp;
    uint8_t mStateA2dp;
    uint8_t mStateCpWl;
    uint8_t mStateCp;
    uint8_t mStateMlWl;
    uint8_t mStateMl;
    uint8_t mStateAaWl;
    uint8_t mStateAa;
    uint8_t mStateClWl;
    uint8_t mStateCl;
    uint8_t mStateHcWl;
    uint8_t mStateHc;
};
static_assert(sizeof(AdapterDevice) == 131);
static_assert(offsetof(AdapterDevice, mDeviceName) == 5);
static_assert(offsetof(AdapterDevice, mBtMacAddress) == 69);
static_assert(offsetof(AdapterDevice, mWlanMacAddress) == 87);
static_assert(offsetof(AdapterDevice, mStateHfp) == 119);
static_assert(offsetof(AdapterDevice, mStateHc) == 130);

// 93 and 94: the list record is itself the message, pushed whole. The operations are the
// daemon frame's (tarq/frame/AdapterDeviceList.cpp); every query looks only at the first
// mNumDevice devices, clamped to the capacity.
struct AdapterDeviceList {
    AdapterDeviceList(E_MSGID msgId, int maxNumDevice);
    // The first devices of a DEVICE list, up to maxNumDevice (at most 30) or the first device
    // without a unique id.
    AdapterDeviceList(E_MSGID msgId, int maxNumDevice, std::list<DEVICE>* devList);
    AdapterDeviceList(const AdapterDeviceList&) = default;
    // Takes the counts and the devices of a received list; the header stays.
    AdapterDeviceList& operator=(const AdapterDeviceList& other);

    AdapterDevice* FindDeviceByDeviceId(const char* deviceId);
    AdapterDevice* FindDeviceByBTMac(const char* btMacAddress);
    const char* FindDeviceIdByBTMac(const char* btMacAddress);
    const char* FindWirelessPntConectedDeviceId(E_SERVICE_TYPE type);
    uint8_t GetBTStateByDeviceId(const char* deviceId, int type);
    bool IsDeviceServiceConnected(const char* deviceId, E_SERVICE_TYPE type);
    bool IsDeviceServiceDisConnected(const char* deviceId, E_SERVICE_TYPE type);
    bool IsServiceConnected(E_SERVICE_TYPE type);
    bool IsBTConnecting(const char* btMacAddress);
    bool IsDeviceAAMLConnected(const char* btMacAddress);
    E_SERVICE_TYPE IsNeedToDelayHwMutePin();
    // mNumDevice within 0 and the capacity.
    int count() const;
    // The device with a Bluetooth address, for the address queries; null, logged, for a null
    // or unknown address.
    const AdapterDevice* findKnownByBTMac(const char* btMacAddress);

    BaseMsg header;
    int32_t mMaxNumDevice;
    int32_t mNumDevice;
    AdapterDevice devices[kMaxAdapterDevices];
    uint8_t padding[2];
};
static_assert(sizeof(AdapterDeviceList) == 3948);
static_assert(offsetof(AdapterDeviceList, mMaxNumDevice) == 8);
static_assert(offsetof(AdapterDeviceList, mNumDevice) == 12);
static_assert(offsetof(AdapterDeviceList, devices) == 16);

// 99.
struct Iap2UsbSerialMsg {
    BaseMsg header;
    char btAddress[18];
    char serial[64];
    uint8_t padding[2];
};
static_assert(sizeof(Iap2UsbSerialMsg) == 92);
static_assert(offsetof(Iap2UsbSerialMsg, serial) == 26);

// 100.
struct Iap2NameMsg {
    BaseMsg header;
    char serial[64];
    char name[257];
    uint8_t padding[3];
};
static_assert(sizeof(Iap2NameMsg) == 332);
static_assert(offsetof(Iap2NameMsg, name) == 72);

// 101.
struct ReleaseMediaMsg {
    BaseMsg header;
    uint8_t port;
    uint8_t padding9;
    uint16_t vendorId;
    uint16_t productId;
    char deviceId[32];
    char serial[64];
    char devPath[128];
    uint8_t padding238[2];
    int32_t result;
};
static_assert(sizeof(ReleaseMediaMsg) == 244);
static_assert(offsetof(ReleaseMediaMsg, vendorId) == 10);
static_assert(offsetof(ReleaseMediaMsg, productId) == 12);
static_assert(offsetof(ReleaseMediaMsg, deviceId) == 14);
static_assert(offsetof(ReleaseMediaMsg, serial) == 46);
static_assert(offsetof(ReleaseMediaMsg, devPath) == 110);
static_assert(offsetof(ReleaseMediaMsg, result) == 240);

// 103.
struct ConnectDoneMsg {
    BaseMsg header;
    char deviceId[5];
    char name[32];
    uint8_t padding[3];
    int32_t service;  // ePONTILO_Technology_Type
    int32_t result;   // ePONTILO_RESULT
};
static_assert(sizeof(ConnectDoneMsg) == 56);
static_assert(offsetof(ConnectDoneMsg, name) == 13);
static_assert(offsetof(ConnectDoneMsg, service) == 48);
static_assert(offsetof(ConnectDoneMsg, result) == 52);

// 104.
struct DisconnectDoneMsg {
    BaseMsg header;
    char deviceId[5];
    uint8_t padding[3];
    int32_t service;
    int32_t result;
};
static_assert(sizeof(DisconnectDoneMsg) == 24);
static_assert(offsetof(DisconnectDoneMsg, service) == 16);
static_assert(offsetof(DisconnectDoneMsg, result) == 20);

// 105 and 135.
struct DeviceBtMacMsg {
    BaseMsg header;
    char deviceId[5];
    char btAddress[13];  // compact form, packet bytes in order
    uint8_t padding[2];
};
static_assert(sizeof(DeviceBtMacMsg) == 28);
static_assert(offsetof(DeviceBtMacMsg, btAddress) == 13);

// 106.
struct WirelessCapabilityMsg {
    BaseMsg header;
    uint32_t service;
    char wlanIp[16];
    char name[32];
    char address[18];
    uint8_t available;
    uint8_t checkSuccess;
};
static_assert(sizeof(WirelessCapabilityMsg) == 80);
static_assert(offsetof(WirelessCapabilityMsg, wlanIp) == 12);
static_assert(offsetof(WirelessCapabilityMsg, name) == 28);
static_assert(offsetof(WirelessCapabilityMsg, address) == 60);
static_assert(offsetof(WirelessCapabilityMsg, available) == 78);
static_assert(offsetof(WirelessCapabilityMsg, checkSuccess) == 79);

// 107.
struct LastUsedNaviMsg {
    BaseMsg header;
    uint32_t technology;  // 3 Android Auto, 4 CarPlay
    char deviceId[5];
    char btAddress[18];
    char serial[64];
    uint8_t padding;
    int32_t lastUsedNavi;
};
static_assert(sizeof(LastUsedNaviMsg) == 104);
static_assert(offsetof(LastUsedNaviMsg, deviceId) == 12);
static_assert(offsetof(LastUsedNaviMsg, btAddress) == 17);
static_assert(offsetof(LastUsedNaviMsg, serial) == 35);
static_assert(offsetof(LastUsedNaviMsg, lastUsedNavi) == 100);

// 112.
struct DiscoveredDeviceMsg {
    BaseMsg header;
    Discovered_Device device;
};
static_assert(sizeof(DiscoveredDeviceMsg) == 92);

// 113.
struct EndDiscoverMsg {
    BaseMsg header;
    uint32_t iteration;
    uint8_t reason;
    uint8_t padding[3];
};
static_assert(sizeof(EndDiscoverMsg) == 16);
static_assert(offsetof(EndDiscoverMsg, reason) == 12);

// 114.
struct TrustDeviceMsg {
    BaseMsg header;
    Indicate_Update_BT_Trust_Device list;
};
static_assert(sizeof(TrustDeviceMsg) == 1376);

// 115.
struct PasskeyStateMsg {
    BaseMsg header;
    char btAddress[18];  // colon form, record address reversed
    uint8_t padding[2];
    Indicat_BT_Passkey_State state;
};
static_assert(sizeof(PasskeyStateMsg) == 336);
static_assert(offsetof(PasskeyStateMsg, state) == 28);
static_assert(offsetof(PasskeyStateMsg, state) + offsetof(Indicat_BT_Passkey_State, name) == 60);
static_assert(offsetof(PasskeyStateMsg, state) + offsetof(Indicat_BT_Passkey_State, passkeyState) == 328);

// 116 and 119.
struct BtAddressMsg {
    BaseMsg header;
    char btAddress[13];  // compact form
    uint8_t padding[3];
};
static_assert(sizeof(BtAddressMsg) == 24);

// 117.
enum E_BT_DONE_KIND : uint32_t {
    BT_DONE_CONNECT = 1,
    BT_DONE_DISCONNECT = 2,
    BT_DONE_REMOVE = 3,
};
constexpr int32_t kBtDoneRemoveServiceType = 255;

struct BtDoneMsg {
    BaseMsg header;
    uint32_t kind;  // E_BT_DONE_KIND
    char btAddress[13];
    uint8_t padding[3];
    int32_t serviceType;
    int32_t serviceStatus;  // eService_Status
};
static_assert(sizeof(BtDoneMsg) == 36);
static_assert(offsetof(BtDoneMsg, btAddress) == 12);
static_assert(offsetof(BtDoneMsg, serviceType) == 28);
static_assert(offsetof(BtDoneMsg, serviceStatus) == 32);

// 118.
struct SppInfoMsg {
    BaseMsg header;
    char btAddress[18];
    char nodePath[20];
    uint8_t padding[2];
    int32_t uuidType;  // eUUID_TYPE
    int32_t connectionStatus;
};
static_assert(sizeof(SppInfoMsg) == 56);
static_assert(offsetof(SppInfoMsg, nodePath) == 26);
static_assert(offsetof(SppInfoMsg, uuidType) == 48);
static_assert(offsetof(SppInfoMsg, connectionStatus) == 52);

// 120.
struct BtIncomingMsg {
    BaseMsg header;
    char btAddress[18];  // colon form, reversed
    uint8_t rawAddress[6];  // packet order
    uint8_t isConnect;
    uint8_t padding[3];
};
static_assert(sizeof(BtIncomingMsg) == 36);
static_assert(offsetof(BtIncomingMsg, rawAddress) == 26);
static_assert(offsetof(BtIncomingMsg, isConnect) == 32);

// 121.
struct AllowIncomingMsg {
    BaseMsg header;
    char btAddress[13];
    uint8_t isAllow;
    uint8_t padding[2];
    int32_t result;
};
static_assert(sizeof(AllowIncomingMsg) == 28);
static_assert(offsetof(AllowIncomingMsg, isAllow) == 21);
static_assert(offsetof(AllowIncomingMsg, result) == 24);

// 123: the passphrase inside is never logged in clear.
struct WifiCredentialMsg {
    BaseMsg header;
    uint8_t secondSetPresent;
    uint8_t padding[3];
    Indicate_BT_WIFI_Information info;
};
static_assert(sizeof(WifiCredentialMsg) == 252);
static_assert(offsetof(WifiCredentialMsg, info) == 12);

// 128.
struct WifiDeviceMsg {
    BaseMsg header;
    uint8_t isAdd;
    char wlanMac[13];  // compact form, in order
    char ipv4[16];
    char interfaceName[8];
    uint8_t padding[2];
    uint32_t wlanMode;
};
static_assert(sizeof(WifiDeviceMsg) == 52);
static_assert(offsetof(WifiDeviceMsg, wlanMac) == 9);
static_assert(offsetof(WifiDeviceMsg, ipv4) == 22);
static_assert(offsetof(WifiDeviceMsg, interfaceName) == 38);
static_assert(offsetof(WifiDeviceMsg, wlanMode) == 48);

// 130.
struct HwMutePinMsg {
    BaseMsg header;
    uint8_t pinState;
    uint8_t fromPower;  // 1 from the power manager, 0 from an emergency-call result
    uint8_t padding[2];
};
static_assert(sizeof(HwMutePinMsg) == 12);
static_assert(offsetof(HwMutePinMsg, fromPower) == 9);

// 131: six codings (E_DIAG_STATUS).
struct DiagStatusMsg {
    BaseMsg header;
    int32_t carplay;
    int32_t androidAuto;
    int32_t mirrorlink;
    int32_t carlife;
    int32_t hicar;
    int32_t bluetooth;
};
static_assert(sizeof(DiagStatusMsg) == 32);
static_assert(offsetof(DiagStatusMsg, bluetooth) == 28);

// 134.
struct ApActivateMsg {
    BaseMsg header;
    uint8_t isSwitchOn;
    uint8_t isRequestedByHmi;
    uint8_t padding[2];
};
static_assert(sizeof(ApActivateMsg) == 12);
static_assert(offsetof(ApActivateMsg, isRequestedByHmi) == 9);

#pragma pack(pop)

} // namespace qlm
