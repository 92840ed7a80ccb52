#pragma once

// The location of a head-unit USB port, as the pre-condition table indexes it.

#include <cstdint>

// Location of a head-unit USB port: the index of that port's entry in the per-port
// pre-condition table. The USB device service numbers the head unit's ports 1 and 2;
// every other reported port shares PORT_LOCATION_OTHER.
enum PORT_LOCATION_e : uint32_t {
    PORT_LOCATION_NONE = 0,
    PORT_LOCATION_1 = 1,
    PORT_LOCATION_2 = 2,
    PORT_LOCATION_3 = 3,
    PORT_LOCATION_4 = 4,
    PORT_LOCATION_5 = 5,
    PORT_LOCATION_OTHER = 6,
    PORT_LOCATION_MAX = 7
};

// Number of port locations, the size of every table indexed by PORT_LOCATION_e.
constexpr unsigned kPortLocationCount = PORT_LOCATION_MAX;
