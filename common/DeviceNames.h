#pragma once

// The display names through which the DEVICE record's values are logged.

#include <cstddef>
#include <cstdint>

#include "common/DeviceEnums.h"

// Display names through which device-record values are logged. A value
// outside its table gives "(?)".
const char* getAttributeName(ATTRIBUTE_e attribute);            // 0..39
const char* getUuidTypeName(UUID_TYPE_e type);                  // 0..3
const char* getNameTypeName(NAME_TYPE_e type);                  // 0..6
const char* getDataConfirmationName(uint8_t value);             // 0..2
// Names by position in the projection technology group (4..15).
const char* getPontiloTechName(std::size_t position);           // 0..11
// Names by position in the update-counter technology group
// (HFP, A2DP/AVRCP, then the projection technologies).
const char* getUpdateCountTechName(std::size_t position);       // 0..13
