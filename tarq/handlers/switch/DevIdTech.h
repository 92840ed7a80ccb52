#pragma once
// A device id with a technology.

#include <string>

#include "common/Technology.h"
#include "common/VoskResult.h"

// A device id with a technology; the element of several handler bookkeeping lists, which also
// use the MAC address and the stored result.
struct DEVID_TECH {
    DEVID_TECH() = default;
    DEVID_TECH(std::string _deviceId, TECHNOLOGY_e _technology)
        : mDeviceId(std::move(_deviceId)), mTechnology(_technology) {}

    std::string mDeviceId;
    TECHNOLOGY_e mTechnology = TECH_MAX;
    std::string mMacAddress;
    VOSK_RESULT_e mResult = VOSKRES_NONE;
};
