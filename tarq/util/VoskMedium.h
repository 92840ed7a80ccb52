#pragma once
// A medium of the head unit whose operation mode the daemon follows.

#include <cstdint>

enum VOSK_MEDIUM_e : uint32_t {
    M_BT = 0,
    M_WLAN = 1,
    M_USB = 2,
    M_MAX = 3
};

// Display name for the log, e.g. "(M_WLAN)"; "" for a value above M_MAX.
const char* getMediumName(VOSK_MEDIUM_e medium);

// What a medium reports about itself: its service is up, the user's switch in the user
// interface, the head unit's Wi-Fi access point and its band.
enum VOSK_MEDIUM_FUNC_ITEM_e : uint32_t {
    MF_BOOT = 0,
    MF_SWITCH = 1,
    MF_AP_MODE = 2,
    MF_AP_BAND = 3,
    MF_MAX = 4
};

// The state of a medium's function item (FM_ON_USER: switched on by the user).
enum VOSK_FUNC_MODE_e : uint32_t {
    FM_OFF = 0,
    FM_ON = 1,
    FM_ON_USER = 2,
    FM_UNKNOWN = 3,
    FM_MAX = 4
};

// Display names for the log, e.g. "(MF_BOOT)" and "(FM_ON)"; "" for a value above the last.
const char* getMediumFuncItemName(VOSK_MEDIUM_FUNC_ITEM_e item);
const char* getFuncModeName(VOSK_FUNC_MODE_e mode);
