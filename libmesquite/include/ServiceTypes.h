#pragma once
// Service type that internal messages carry.

#include <cstdint>

namespace qlm {

enum E_SERVICE_TYPE : int32_t {
    E_SERVICE_TYPE_HFP = 1,
    E_SERVICE_TYPE_AA = 3,
    E_SERVICE_TYPE_CP = 4,
    E_SERVICE_TYPE_ML = 5,
    E_SERVICE_TYPE_CL = 6,
    E_SERVICE_TYPE_A2DP = 9,
    E_SERVICE_TYPE_HC = 10,
    E_SERVICE_TYPE_NONE = 11,
};

// Vehicle coding of a projection technology. MAX: no coding received yet.
enum E_DIAG_STATUS : uint32_t {
    E_DIAG_STATUS_OFF = 0,
    E_DIAG_STATUS_ON = 1,
    E_DIAG_STATUS_USB_ONLY = 2,
    E_DIAG_STATUS_WL_ONLY = 3,
    E_DIAG_STATUS_MAX = 4,
};

enum E_DIAG_BT_DEACTIVATION : uint32_t {
    E_DIAG_BT_DEACTIVATION_OFF = 0,
    E_DIAG_BT_DEACTIVATION_ON = 1,
    E_DIAG_BT_DEACTIVATION_MAX = 2,
};

enum E_DIAG_BT_AVAILABILITY : uint32_t {
    E_DIAG_BT_NOT_AVAILABLE = 0,
    E_DIAG_BT_AVAILABLE_WITHOUT_LOW_ENERGY = 1,
    E_DIAG_BT_AVAILABLE_WITH_LOW_ENERGY = 2,
    E_DIAG_BT_AVAILABILITY_MAX = 3,
};

enum E_DIAG_BT_VISIBILITY : uint32_t {
    E_DIAG_BT_VISIBILITY_OFF = 0,
    E_DIAG_BT_VISIBILITY_AUTO = 1,
    E_DIAG_BT_VISIBILITY_ON = 2,
    E_DIAG_BT_VISIBILITY_MAX = 3,
};

// Projection technology type of the technology-service packets.
enum ePONTILO_Technology_Type : int32_t {
    ePONTILO_TECH_HFP = 0,
    ePONTILO_TECH_A2DP = 1,
    ePONTILO_TECH_CARPLAY_WIRELESS = 2,
    ePONTILO_TECH_CARPLAY_WIRED = 3,
    ePONTILO_TECH_ANDROIDAUTO_WIRELESS = 4,
    ePONTILO_TECH_ANDROIDAUTO_WIRED = 5,
    ePONTILO_TECH_MIRRORLINK_WIRELESS = 6,
    ePONTILO_TECH_MIRRORLINK_WIRED = 7,
    ePONTILO_TECH_CARLIFE_ANDROID_WIRELESS = 8,
    ePONTILO_TECH_CARLIFE_ANDROID_WIRED = 9,
    ePONTILO_TECH_CARLIFE_IOS_WIRELESS = 10,
    ePONTILO_TECH_CARLIFE_IOS_WIRED = 11,
    ePONTILO_TECH_HICAR_WIRELESS = 12,
    ePONTILO_TECH_HICAR_WIRED = 13,
    ePONTILO_TECH_CARLIFE_UNKNOWN_WIRELESS = 14,
    ePONTILO_TECH_SIM = 15,
    ePONTILO_TECH_PBAP = 16,
    ePONTILO_TECH_MAP = 17,
    ePONTILO_TECH_UNKNOWN = 18,
};

// Switch status as the Bluetooth and Wi-Fi services send it.
enum eBT_SWITCH_STATUS : uint32_t {
    eBT_SWITCH_OFF = 0,
    eBT_SWITCH_ONING = 1,
    eBT_SWITCH_ON = 2,
    eBT_SWITCH_OFFING = 3,
};

enum eWIFI_SWITCH_STATUS : uint32_t {
    eWIFI_SWITCH_OFF = 0,
    eWIFI_SWITCH_ONING = 1,
    eWIFI_SWITCH_ON = 2,
    eWIFI_SWITCH_OFFING = 3,
};

// The hub's Bluetooth state, access-point state and WLAN band.
enum E_BT_STATE : uint32_t {
    E_BT_STATE_OFF = 0,
    E_BT_STATE_ONING = 1,
    E_BT_STATE_ON = 2,
    E_BT_STATE_ON_BY_USER = 3,
    E_BT_STATE_OFFING = 4,
};

enum E_WLAN_AP_STATE : uint32_t {
    E_WLAN_AP_STATE_OFF = 0,
    E_WLAN_AP_STATE_ONING = 1,
    E_WLAN_AP_STATE_ON = 2,
    E_WLAN_AP_STATE_ON_BY_USER = 3,
    E_WLAN_AP_STATE_OFFING = 4,
};

enum E_WLAN_BAND : uint32_t {
    E_WLAN_BAND_OFF = 0,
    E_WLAN_BAND_2_4G = 1,
    E_WLAN_BAND_5G = 2,
    E_WLAN_BAND_NOTHING = 3,
    E_WLAN_BAND_BOTH = 4,
};

} // namespace qlm
