#pragma once
// One step of a device switch: connect or disconnect a technology on a device.

#include <cstdint>
#include <string>

#include "common/Technology.h"

// The kind of one step of a device switch.
enum CONN_TYPE_e : uint32_t {
    SW_CONNECT = 0,
    SW_DISCONNECT = 1,
    SW_MAX = 2
};

// Display name for the log, e.g. "(SW.CONNECT)"; the name of SW_MAX for a value outside.
const char* getConnTypeName(CONN_TYPE_e _type);

struct CONN_ORDER_INFO {
    CONN_TYPE_e mType = SW_MAX;
    std::string mDeviceId;
    TECHNOLOGY_e mTechnology = TECH_MAX;
};
