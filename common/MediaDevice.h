#pragma once

// One record of the media device list, as the bus carries it.

#include <cstdint>

#include "common/MediumData.h"
#include "common/Technology.h"

// One record of the media device list: a medium, the technology it is used
// for and whether it is inserted. On D-Bus "(uuussusssss)": technology, medium
// state, then the medium in its own D-Bus form (MEDIUM_DATA_s).
struct MEDIA_DEVICE_s {
    TECHNOLOGY_e technology = TECH_MAX;
    uint32_t mediumState = 3;  // MEDIUM_STATE_e: 0 removed, 1 inserted; 3 until set
    MEDIUM_DATA_s mediumData;
};
