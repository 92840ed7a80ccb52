#pragma once

// The sink of the vehicle's SOME/IP data, written into the sensor service.

#include "platform/someip/vehicle/IVYNSomeipServiceCB.h"

#include <string>

// The process's sink of the vehicle's SOME/IP data: each callback, on a binding thread of the
// SOME/IP library, writes what it carries into the sensor service.
class CSomeipPositioningCB : public IVYNSomeipServiceCB {
public:
    static CSomeipPositioningCB* GetInstance();

    bool callbackSpeed(double kmh) override;
    bool callbackvelocities(double velocityX, double velocityY) override;
    bool callbackAngularRates(const double& yawRate) override;
    bool callbackAccelerations(float accelerationX, float accelerationY) override;
    bool callbackAccelerationsX(const float& accelerationX) override;
    bool callbackAccelerationsY(const float& accelerationY) override;
    bool callbackPose2DEvent(float positionX, float positionY, float yawAngle) override;
    bool callbackGnss(const _stDRData& data) override;
    bool callbackGnssDR(const _stDRData& data) override;
    bool callbackGnssPositioningQuality(const _stGnssQuality& quality) override;
    bool callbackGnssSalInfo(const std::vector<_stSatelliteInfo>& satellites) override;
    bool callbackDRPositioning(const _stDRData& data) override;
    bool callbackGearValue(int gear) override;

    // The UTC time text of a time in seconds: "hhmmss.000", the hours not reduced modulo 24.
    static std::string utcTimeText(int seconds);

private:
    CSomeipPositioningCB() = default;
    static CSomeipPositioningCB* s_instance;
};
