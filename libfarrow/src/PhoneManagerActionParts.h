#pragma once
// What the phone manager's action files share: notification texts, packet records, fixed
// values and the small conversions they all use.

#include "libfarrow/src/PhoneManagerAction.h"
#include "common/IpcPeerId.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/TarqMessages.h"
#include "libmesquite/src/KLog.h"
#include "platform/plumex/TraceLevels.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace qlm::action_parts {

// The wireless-availability notifications as the projection service shows them.
struct NotificationText {
    const char* name;
    const char* headline;
    uint8_t dismissable;
    int32_t iconRefId;
    int32_t textId;
};
inline constexpr NotificationText kNotifications[eNotification_Max] = {
    {"Connectivity-84", "Pon-Tilo", 0, 3, 72},     {"Connectivity-85", "Pon-Tilo", 1, 4, 73},
    {"Connectivity-86", "CarPlay", 0, 3, 74},      {"Connectivity-87", "CarPlay", 1, 4, 75},
    {"Connectivity-88", "Android Auto", 0, 3, 76}, {"Connectivity-89", "Android Auto", 1, 4, 77},
};
inline constexpr int32_t kNotificationTimestamp = 100;

inline constexpr uint8_t kCollectFactoryCategory = 68;
inline constexpr uint8_t kCollectFactoryReason = 255;
inline constexpr uint8_t kDiscoveryStateConfig = 3;
// Service type of the Bluetooth connect request that selects wireless CarPlay (iAP2).
inline constexpr int32_t kIap2ServiceType = 16;

inline bool diagAllows(E_DIAG_STATUS status)
{
    return status == E_DIAG_STATUS_ON || status == E_DIAG_STATUS_USB_ONLY;
}

// A decimal id text as four lower-case hex digits; "0000" for an empty or malformed text.
inline void formatHexId(char (&field)[5], const std::string& decimal, const char* what)
{
    unsigned long value = 0;
    bool valid = !decimal.empty() && decimal.size() <= 10;
    for (char c : decimal) {
        if (c < '0' || c > '9') {
            valid = false;
            break;
        }
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (!decimal.empty() && !valid) {
        KLOG_WARN("invalid %s text:%s", what, decimal.c_str());
    }
    std::snprintf(field, sizeof(field), "%04lx", valid ? (value & 0xFFFFUL) : 0UL);
}

template <typename T>
VynPacket<T> makeVynPacket(E_VYN_INTERFACE_ID id)
{
    VynPacket<T> packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.interfaceId = id;
    return packet;
}

// Destination of the session-state notices of a technology, with its diagnosis and wireless
// flag; destination 0 for technologies without a technology service.
struct TechnologyPeer {
    unsigned short peer;
    E_DIAG_STATUS PhoneManagerInfo::*diag;
    bool wireless;
};

inline TechnologyPeer technologyPeer(ePONTILO_Technology_Type technology)
{
    switch (technology) {
    case ePONTILO_TECH_CARPLAY_WIRELESS:
        return {IPC_PEER_CARPLAY, &PhoneManagerInfo::mDiagCP, true};
    case ePONTILO_TECH_CARPLAY_WIRED:
        return {IPC_PEER_CARPLAY, &PhoneManagerInfo::mDiagCP, false};
    case ePONTILO_TECH_ANDROIDAUTO_WIRELESS:
        return {IPC_PEER_ANDROIDAUTO, &PhoneManagerInfo::mDiagAA, true};
    case ePONTILO_TECH_ANDROIDAUTO_WIRED:
        return {IPC_PEER_ANDROIDAUTO, &PhoneManagerInfo::mDiagAA, false};
    case ePONTILO_TECH_MIRRORLINK_WIRELESS:
        return {IPC_PEER_MIRRORLINK, &PhoneManagerInfo::mDiagML, true};
    case ePONTILO_TECH_MIRRORLINK_WIRED:
        return {IPC_PEER_MIRRORLINK, &PhoneManagerInfo::mDiagML, false};
    case ePONTILO_TECH_CARLIFE_ANDROID_WIRELESS:
    case ePONTILO_TECH_CARLIFE_IOS_WIRELESS:
    case ePONTILO_TECH_CARLIFE_UNKNOWN_WIRELESS:
        return {IPC_PEER_CARLIFE, &PhoneManagerInfo::mDiagCL, true};
    case ePONTILO_TECH_CARLIFE_ANDROID_WIRED:
    case ePONTILO_TECH_CARLIFE_IOS_WIRED:
        return {IPC_PEER_CARLIFE, &PhoneManagerInfo::mDiagCL, false};
    case ePONTILO_TECH_HICAR_WIRELESS:
        return {IPC_PEER_HICAR, &PhoneManagerInfo::mDiagHC, true};
    case ePONTILO_TECH_HICAR_WIRED:
        return {IPC_PEER_HICAR, &PhoneManagerInfo::mDiagHC, false};
    default:
        return {0, nullptr, false};
    }
}

#pragma pack(push, 1)
struct StatusPacket {
    int32_t id;
    int32_t status;  // eDevice_Status
};
struct DeviceInfoPacket {
    int32_t id;
    int32_t status;
    char btAddress[18];
    char deviceName[32];
    uint8_t firstConnecting;
    uint8_t wireless;
    int32_t naviType;
};
#pragma pack(pop)
static_assert(sizeof(StatusPacket) == 8);
static_assert(sizeof(DeviceInfoPacket) == 64);
static_assert(offsetof(DeviceInfoPacket, deviceName) == 26);
static_assert(offsetof(DeviceInfoPacket, naviType) == 60);

inline constexpr int32_t kPontiloStartUpnpDiscovery = 3003;
inline constexpr int32_t kPontiloAbortUpnpDiscovery = 3004;
inline constexpr int32_t kPontiloConnected = 2125;
inline constexpr int32_t kPontiloState = 2126;
inline constexpr int32_t kPontiloDeviceInfo = 3108;

} // namespace qlm::action_parts
