#pragma once
// The wire vocabulary of the iAP2 IPC socket: the 72-byte header in front of every message (host
// byte order), the client kinds, application modes and connection paths, and the message ids the
// switch acts on.

#include <cstddef>
#include <cstdint>

namespace whorl {

struct iAp2AppPrivate {
    uint8_t clientPrivate[40];  // meaning agreed between the clients; forwarded unread
    int32_t appMode;
    uint8_t clientPrivateTail[12];
};
static_assert(sizeof(iAp2AppPrivate) == 56, "private block of the header");
static_assert(offsetof(iAp2AppPrivate, appMode) == 40, "appMode inside the private block");

struct iAp2IpcHeader {
    uint32_t cmd;
    uint32_t reserved;
    iAp2AppPrivate appPrivate;
    uint32_t totalLength;  // header included
    int32_t devicePath;
};
static_assert(sizeof(iAp2IpcHeader) == 72, "every message starts with 72 header bytes");
static_assert(offsetof(iAp2IpcHeader, appPrivate) == 8, "header layout");
static_assert(offsetof(iAp2IpcHeader, totalLength) == 64, "header layout");
static_assert(offsetof(iAp2IpcHeader, devicePath) == 68, "header layout");

constexpr uint32_t kHeaderSize = sizeof(iAp2IpcHeader);
// The ready notice: a header and one u32 slot with the ready flag.
constexpr uint32_t kReadyNoticeSize = kHeaderSize + 4;

enum ClientType : int32_t {
    APPLICATION_TYPE = 1,
    DEVICE_TYPE = 2,
};

enum AppMode : int32_t {
    AM_NONE = 0,
    AM_CARPLAY = 1,
    AM_IPOD = 2,
    AM_EA = 3,
};

enum ConnectionPath : int32_t {
    CP_NONE = 0,
    USB_PORT1 = 1,
    USB_PORT2 = 2,
    iAP2_WIRED_IPOD1 = 3,
    iAP2_WIRED_IPOD2 = 4,
    iAP2_BT = 20,
    iAP2_BT2 = 21,
    iAP2_WIFI = 30,
    iAP2_BT_IPOD1 = 40,
    iAP2_BT_IPOD2 = 41,
    iAP2_CONTROL = 100,
    iAP2_MAX = 255,
};

// Message ids the switch routes. Ids fall in four ranges: commands from applications to devices
// (11001-11999), data from applications to devices (12001-20999), events from devices to
// applications (21001-21999) and data from devices to applications (22001 and above). Where one
// route serves several ids, each id has its own name.
enum MessageId : uint32_t {
    kLastUndefinedId = 11000,
    kCmdToAllDevices = 11001,
    kCmdToAllDevices2 = 11002,
    kCmdIdentificationSelect = 11003,
    kCmdToPairedDevice = 11004,
    kCmdRegisterApp = 11005,
    kCmdNoAction = 11006,
    kCmdStartCarplay = 11007,
    kCmdStartCarplay2 = 11008,
    kCmdDisableBluetooth = 11009,
    kCmdStartCarplay3 = 11010,
    kCmdControlPathMsg = 11011,
    kCmdControlPathMsg2 = 11012,
    kCmdNotUseCarPlay = 11013,
    kCmdiAP2ConfigData = 11014,
    kFirstUnknownCmd = 11015,
    kLastUnknownCmd = 11999,
    kUndefinedCmdDataBoundary = 12000,
    kFirstAppData = 12001,
    kLastAppData = 20999,
    kUndefinedEventBoundary = 21000,
    kEvtResetOrToPairedApp = 21001,
    kEvtResetOrToPairedApp2 = 21002,
    kEvtToPairedAppOrAll = 21003,
    kEvtDeviceAppMode = 21004,
    kEvtToPairedAppOrAll2 = 21005,
    kEvtToPairedAppOrAll3 = 21006,
    kEvtToAppByMode = 21007,
    kEvtRegisterDevice = 21008,
    kEvtiAP2dReady = 21009,
    kEvtToPairedAppOrAll4 = 21010,
    kEvtToCarPlayApp = 21011,
    kEvtLinkLossInformation = 21012,
    kEvtToAppByMode2 = 21013,
    kEvtWiFiConfigurationInformation = 21014,
    kEvtWiFiConfigurationInfoSend = 21015,
    kEvtWiFiConfigurationInformation2 = 21016,
    kFirstUnknownEvt = 21017,
    kLastUnknownEvt = 21998,
    kEvtToPairedApp = 21999,
    kUndefinedDeviceDataBoundary = 22000,
    kDataToPairedPeer = 22001,
    kFirstDataToAllApps = 22041,
    kLastDataToAllApps = 22045,
    kDataToAllAppsAndControl = 22046,
    kFirstDataToEaApp = 22111,
    kLastDataToEaApp = 22113,
    kDataToAllApps2 = 22270,
    kLastDataToPairedPeer = 0xFFFFFFFF,
};

// Display names of the registry's log lines.
const char* clientTypeName(int32_t type);
const char* appModeName(int32_t mode);
const char* devicePathName(int32_t path);
// Enumerator names of the router's log lines.
const char* routerPathName(int32_t path);

} // namespace whorl
