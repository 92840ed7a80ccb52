#pragma once

// The vehicle-data cache: the sink of the SOME/IP data for the head-unit facts.

#include "platform/someip/vehicle/IVYNSomeipServiceCB.h"
#include "selkra/src/headunit/CHeadUnit.h"

#include <mutex>

// The sink of the vehicle's SOME/IP data: while the service is started it keeps the last speed,
// gear, GNSS and dead-reckoned position and hands speed and position to the head-unit data, from
// which the sensor module sends them to the phone. The activities call it on their binding
// threads, several at once: the odometry's speed and the GNSS positions come on threads of
// their own, so each has a lock of its own and neither waits for the other.
class CSomeIPClientCb : public IVYNSomeipServiceCB {
public:
    // A position as the cache keeps it.
    struct PositionRecord {
        bool valid = false;
        bool deadReckoned = false;
        double latitude = 0;
        double longitude = 0;
        double altitude = 0;  // over mean sea level, metres
        double heading = 0;   // heading yaw angle
        double speed = 0;     // 3D speed
    };

    static CSomeIPClientCb* GetInstance();
    // The one cache of the process; null until the first GetInstance and after the client's
    // Destroy.
    static CSomeIPClientCb* m_pInstance;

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

    void setServiceStarted(bool started);
    bool getServiceStarted() const;
    void clearGNSSData();
    void clearGNSSDRData();
    // The head-unit data keep the speed they have.
    void clearSensorSpeed();
    PositionRecord getGNSSData() const;
    PositionRecord getGNSSDRData() const;
    double getSensorSpeed() const;
    int getAutoGear() const;
    void updateSensorSpeed();
    void updateSensorInfo();

    // The letter of a gear (eAUTOGEAR numbering): P, R, N, D, or U for a value it does not know.
    static char gearLetter(int gear);

private:
    CSomeIPClientCb() = default;

    void takePosition(const _stDRData& data, bool deadReckoned);
    void updateSensorSpeedLocked();

    // Written by the SOME/IP callbacks, read and cleared through the accessors, whichever thread
    // calls them. mMotionMutex guards the speed and the gear, mPositionMutex the positions, their
    // log counters and the sensor record. mServiceStarted is written under both and read under
    // either. Each lock with what it guards, and the started flag that both threads read, lie on
    // cache lines of their own, so that the odometry's and the GNSS binding threads do not pass a
    // line back and forth at every event.
    alignas(64) mutable std::mutex mMotionMutex;
    double mSensorSpeed = 0;
    int mAutoGear = 0;
    alignas(64) bool mServiceStarted = false;
    alignas(64) mutable std::mutex mPositionMutex;
    PositionRecord mGnssDRData;
    PositionRecord mGnssData;
    int mGnssLogCounter = 0;
    int mGnssDRLogCounter = 0;
    SENSOR_INFO_T mSensorInfo{};
};
