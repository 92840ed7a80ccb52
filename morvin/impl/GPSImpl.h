#pragma once

// Turns the car's position, motion and driving records into sentences for the GPS plug-in.

#include "morvin/API/HiCarTypes.h"

#include <cstddef>
#include <string>

namespace morvin {

// Turns the car's position, motion and driving records into NMEA-style sentences and hands
// each to the GPS handler plug-in in its slot.
class HiCarGPSImpl {
public:
    static constexpr std::size_t kShortSentence = 128;  // head unit, GGA, RMC
    static constexpr std::size_t kLongSentence = 256;   // driving, motion sensors

    static HiCarGPSImpl& getInstance();

    // The head unit's sentence, from the car configuration.
    void Init();
    void setLocation(const HiCar_Location_GPGGA& gga, const HiCar_Location_GPRMC& rmc);
    void setDrivingData(const HiCar_DrivingData& data);
    void setAccData(const HiCar_AccelerationData& data);
    void setGyrData(const HiCar_GyroscopeData& data);
    void setDrivingMode(bool driving);

    // Appends the NMEA checksum of a sentence that ends with "*" ("00" for a text shorter
    // than three characters).
    static std::string calculateDataChecksum(const std::string& sentence);
    // The sentence with its checksum, cut (keeping its closing "*") so that both fit a buffer
    // of `capacity` bytes with its terminator.
    static std::string finishSentence(std::string sentence, std::size_t capacity);

private:
    HiCarGPSImpl() = default;
    void sendMotion(int sensor, const HiCar_AccelerationData& data);

    HiCar_AccelerationData mAcc;
    HiCar_GyroscopeData mGyr;
    HiCar_Location_GPGGA mGga;
    HiCar_Location_GPRMC mRmc;
};

} // namespace morvin
