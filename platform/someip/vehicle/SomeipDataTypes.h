#pragma once

#include <cstdint>

// The records of the SOME/IP vehicle-data library that its callbacks hand over.

// A position: GNSS, dead-reckoned or fused.
struct _stDRData {
    std::int32_t time = 0;  // seconds
    double latitude = 0;    // degrees
    double longitude = 0;   // degrees
    float altitudeWGS84 = 0;         // metres over the WGS84 ellipsoid
    float altitudeMeanSeaLevel = 0;  // metres over mean sea level
    float headingYawAngle = 0;
    float speed2D = 0;
    float speed3D = 0;
    float accuracyHorizontal = 0;
    float accuracyVertical = 0;
    float accuracySpeed2D = 0;
    float accuracySpeed3D = 0;
    float accuracyHeadingYawAngle = 0;
};

// The quality of the GNSS fix. statusFixType: 0 init, 1 no fix, 2 2D fix, 3 3D fix, 4 time only.
struct _stGnssQuality {
    float gDOP = 0;
    float hDOP = 0;
    float pDOP = 0;
    float vDOP = 0;
    std::int32_t statusFixType = 0;
    std::int32_t satInView = 0;
    std::int32_t satInUse = 0;
    std::int32_t updateRateGNSS = 0;
};

// One satellite the receiver sees.
struct _stSatelliteInfo {
    std::int32_t satelliteId = 0;
    std::int32_t constellation = 0;
    float elevation = 0;  // degrees
    float azimuth = 0;    // degrees
    float cn0 = 0;        // carrier-to-noise density, dB-Hz
    bool usedInFix = false;
};
