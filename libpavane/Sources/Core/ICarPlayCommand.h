#pragma once

// The host's requests to the phone, as an interface.

#include "libpavane/Sources/Core/CarPlayModes.h"
#include "libpavane/Sources/Core/CarPlayVehicleInformation.h"

#include <cstdint>
#include <string>

// Siri actions the host may ask the phone for; only prewarm, button down and button up are valid.
enum CarPlaySiriAction : int32_t {
    kCarPlaySiriAction_Invalid = 0x8301,
    kCarPlaySiriAction_Prewarm = 0x8302,
    kCarPlaySiriAction_ButtonDown = 0x8303,
    kCarPlaySiriAction_ButtonUp = 0x8304,
};

// Requests of the host to the connected phone. Results: 0 success, -1 failure. The text
// arguments named `tag` only label the request.
class ICarPlayCommand {
public:
    virtual ~ICarPlayCommand() = default;
    virtual int32_t changeModes(const CarPlayModeChanges& changes) = 0;
    virtual int32_t forceKeyFrame(const std::string& tag) = 0;
    virtual int32_t sendHidReport(uint32_t deviceUID, const uint8_t& report, uint32_t size) = 0;
    virtual int32_t setNightMode(const std::string& tag, bool night) = 0;
    virtual int32_t setLimitedUI(const std::string& tag, bool limited) = 0;
    virtual int32_t setRightHandDrive(bool rightHandDrive) = 0;
    virtual int32_t requestUI(const std::string& tag, const std::string& url) = 0;
    virtual int32_t requestSiri(CarPlaySiriAction action) = 0;
    virtual int32_t updateVehicleInformation(const CarPlayVehicleInformation& information) = 0;
};
