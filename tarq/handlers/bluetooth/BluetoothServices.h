#pragma once
// The Bluetooth application's service bits and the technology whose support each one carries.

#include <cstdint>

#include "common/Technology.h"

// The service bits of the Bluetooth application's device records and the technology whose
// supported bit each one carries.
namespace bt_services {

struct ServiceBit {
    uint32_t bit;
    TECHNOLOGY_e technology;
};

constexpr ServiceBit kServiceBits[] = {
    {0x01, TECH_HFP},           {0x02, TECH_A2DP_AVRCP},       {0x04, TECH_PBAP}, {0x08, TECH_MAP},
    {0x10, TECH_IAP2_WIRELESS}, {0x20, TECH_CARPLAY_WIRELESS}, {0x40, TECH_SPP},
};

} // namespace bt_services
