#pragma once

// Whether one technology is active, as the bus carries it.

#include "common/Technology.h"

// Whether one technology is currently active; on D-Bus the structure "(ub)".
struct TECH_ACTIVE_INFO_s {
    TECHNOLOGY_e mTechnology = TECH_MAX;
    bool mActive = false;
};

using TechActiveInfo_s = TECH_ACTIVE_INFO_s;
