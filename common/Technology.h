#pragma once

// The connection technologies of a device, which index the DEVICE record's arrays.

#include <cstdint>

// The connection technologies of a device. Every per-technology array of the device record
// is indexed by these values, so they are part of the stored format.
enum TECHNOLOGY_e : uint32_t {
    TECH_HFP = 0,
    TECH_A2DP_AVRCP = 1,
    TECH_SPP = 2,
    TECH_IAP2_WIRELESS = 3,
    TECH_CARPLAY_WIRELESS = 4,
    TECH_CARPLAY_WIRED = 5,
    TECH_ANDROIDAUTO_WIRELESS = 6,
    TECH_ANDROIDAUTO_WIRED = 7,
    TECH_MIRRORLINK_WIRELESS = 8,
    TECH_MIRRORLINK_WIRED = 9,
    TECH_BCL_ANDROID_WIRELESS = 10,
    TECH_BCL_ANDROID_WIRED = 11,
    TECH_BCL_IOS_WIRELESS = 12,
    TECH_BCL_IOS_WIRED = 13,
    TECH_HICAR_WIRELESS = 14,
    TECH_HICAR_WIRED = 15,
    TECH_IPOD_WIRELESS = 16,
    TECH_IPOD_WIRED = 17,
    TECH_INTERNET_SIM = 18,
    TECH_PBAP = 19,
    TECH_MAP = 20,
    TECH_USB_STORAGE = 21,
    TECH_USB_MTP = 22,
    TECH_IAP2_WIRED = 23,
    TECH_BT = 24,
    TECH_ALL = 25,
    TECH_iOS = 26,
    TECH_Android = 27,
    TECH_UNKNOWN = 28,
    TECH_BCL_UNKNOWN_WIRELESS = 29,
    TECH_MAX = 30,
};

// Number of entries of every per-technology array (TECH_MAX included).
constexpr unsigned kTechnologyCount = 31;

// Display name of a technology as it appears in log lines, e.g. "(CP.WL)". A value outside
// the enumeration gives the name of TECH_MAX.
const char* getTechnologyName(TECHNOLOGY_e technology);

// The same projection technology over the other medium, wireless for wired and wired for
// wireless: CarPlay, Android Auto, MirrorLink, CarLife for Android and for iPhone, HiCar.
// TECH_MAX for any other technology.
TECHNOLOGY_e otherMediumTwin(TECHNOLOGY_e technology);
