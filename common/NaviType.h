#pragma once

// The navigation source last used on a technology.

#include <cstdint>

// Navigation source last used on a technology, kept as one byte per technology of DEVICE.
enum NAVI_TYPE_e : uint8_t {
    NAVI_TYPE_HEADUNIT = 0,
    NAVI_TYPE_PHONE = 1,
    NAVI_TYPE_UNKNOWN = 2
};
