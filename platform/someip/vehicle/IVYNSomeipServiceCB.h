#pragma once

#include "platform/someip/vehicle/SomeipDataTypes.h"

#include <vector>

// The sink of the vehicle-data library: the proxy activities call it on their binding threads,
// several at once, with the data of each event.
class IVYNSomeipServiceCB {
public:
    virtual ~IVYNSomeipServiceCB() = default;
    virtual bool callbackSpeed(double kmh) = 0;
    virtual bool callbackvelocities(double velocityX, double velocityY) = 0;
    virtual bool callbackAngularRates(const double& yawRate) = 0;
    virtual bool callbackAccelerations(float accelerationX, float accelerationY) = 0;
    virtual bool callbackAccelerationsX(const float& accelerationX) = 0;
    virtual bool callbackAccelerationsY(const float& accelerationY) = 0;
    virtual bool callbackPose2DEvent(float positionX, float positionY, float yawAngle) = 0;
    virtual bool callbackGnss(const _stDRData& data) = 0;
    virtual bool callbackGnssDR(const _stDRData& data) = 0;
    virtual bool callbackGnssPositioningQuality(const _stGnssQuality& quality) = 0;
    virtual bool callbackGnssSalInfo(const std::vector<_stSatelliteInfo>& satellites) = 0;
    virtual bool callbackDRPositioning(const _stDRData& data) = 0;
    virtual bool callbackGearValue(int gear) = 0;
};
