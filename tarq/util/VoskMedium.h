#pragma once

#include <cstdint>

// A medium of the head unit whose operation mode the daemon follows.
enum VOSK_MEDIUM_e : uint32_t {
    M_BT = 0,
    M_WLAN = 1,
    M_USB = 2,
    M_MAX = 3
};

// Display name for the log, e.g. "(M_WLAN)"; "" for a value above M_MAX.
const char* getMediumName(VOSK_MEDIUM_e medium);
