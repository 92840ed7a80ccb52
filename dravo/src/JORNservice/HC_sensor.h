#pragma once

// The HiCar service's store of vehicle data for the HiCar engine.

#include "morvin/API/HiCarTypes.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class HCSomeIPClient;

// The vehicle gear as the powertrain service reports it: 0 none, 1 P, 2 R, 3 N, 4 D, 5 S, 6 to 13
// further gears.
enum eAUTOGEAR : std::int32_t { AUTOGEAR_NONE = 0, AUTOGEAR_P = 1, AUTOGEAR_R = 2, AUTOGEAR_N = 3, AUTOGEAR_D = 4 };

// The service's store of vehicle data for the HiCar engine: the latest speed, gear, driving
// mode, day/night mode, acceleration, yaw rate and the two NMEA position records. The SOME/IP
// callbacks, the day/night client and the display-speed client write it from their threads;
// while a HiCar session runs, the service thread hands speed and gear, position, acceleration
// and gyroscope data to the engine once a second. Gear, driving mode and day/night go to the
// engine at once. Every member is read and written under one lock, which is never held across
// an engine call or a call into another part of the service.
class CHCSensorService {
public:
    // The first call makes the instance and the SOME/IP client.
    static CHCSensorService* GetInstance();

    // Starts the service thread and the SOME/IP search; nothing while a service thread runs.
    // A start that follows a stop before the running thread has left keeps that thread, so
    // that there is never more than one.
    void startSensorService();
    void stopSensorService();
    void startSomeipService();
    void stopSomeipService();
    HCSomeIPClient* initSomeipClient();

    // A speed that is not a finite number or lies outside the range of an int is dropped with a
    // log line; any other is kept truncated toward zero.
    void setSpeed(float kmh);
    int getSpeed() const;
    void setDrivingMode(bool mode);
    void sendDrivingMode();
    void setGear(eAUTOGEAR gear);
    eAUTOGEAR getGearStatus() const;
    void setAccelometerX(float x);
    void setAccelometerY(float y);
    void setAccelometerXY(float x, float y);
    void setGyrosensorData(double yawRate);
    void setGNSSData(const HiCar_Location_GPGGA& gga);
    void setGNSS_DRData(const HiCar_Location_GPRMC& rmc);
    // Copies of the stored position records: a reader never sees one half written.
    HiCar_Location_GPGGA getGNSSData() const;
    HiCar_Location_GPRMC getGNSS_DRData() const;
    // Changes some fields of a stored record under the lock, so that two writers never lose
    // each other's fields.
    void updateGNSSData(const std::function<void(HiCar_Location_GPGGA&)>& change);
    void updateGNSS_DRData(const std::function<void(HiCar_Location_GPRMC&)>& change);

    void sendSpeed();
    void sendGnss();
    void sendAccelerometer();
    void sendGyro();
    void setDayNight(bool day);
    void sendDayNight();

    static void* ServiceThread(void* instance);
    static void* someipServiceThread(void* instance);

private:
    CHCSensorService();
    // One pass of the service thread's loop: the sends of a running session.
    void serviceCycle();

    static CHCSensorService* s_Instance;

    // Guards every member below (mPauseCond waits on it): taken by the SOME/IP callbacks, the
    // day/night and display-speed clients and the service thread, never across an engine call or
    // a call into another part of the service; a leaf.
    mutable std::mutex mDataLock;
    std::condition_variable mPauseCond;  // the service thread's pause, which a stop ends
    bool mIsStopped = true;
    bool mServiceThreadRuns = false;
    bool mIsSomeipStarted = false;
    bool mDrivingMode = false;
    bool mIsDayMode = true;
    eAUTOGEAR mGear = AUTOGEAR_NONE;
    int mSpeed = 0;
    HiCar_AccelerationData mAccData;
    HiCar_Location_GPGGA mGpggaData;
    HiCar_Location_GPRMC mGPrmcData;
    HiCar_GyroscopeData mGyroData;
};
