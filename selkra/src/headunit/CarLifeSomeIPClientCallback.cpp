// The vehicle-data cache: checks and keeps speed, gear and positions and hands them on.

#include "selkra/src/headunit/CarLifeSomeIPClientCallback.h"

#include "selkra/src/utils/Log.h"

#include <cfloat>
#include <cmath>

namespace {
constexpr const char* kCacheLog = "selkra/src/headunit/CarLifeSomeIPClientCallback";
constexpr double kSpeedLimitKmh = 999;
constexpr double kKmhToMetresPerSecond = 0.27778;
// Every fourth position of a kind is logged.
constexpr int kPositionLogEvery = 4;

#define CACHE_LOG(level, ...) CARLIFE_LOG(kCacheLog, level, __VA_ARGS__)

bool sameSpeed(double a, double b)
{
    const double difference = std::fabs(a - b);
    return difference <= 2 * DBL_EPSILON * std::fabs(a + b) || difference < DBL_MIN;
}

// Guards the single instance's creation: taken by GetInstance.
std::mutex gInstanceMutex;
} // namespace

CSomeIPClientCb* CSomeIPClientCb::m_pInstance = nullptr;

CSomeIPClientCb* CSomeIPClientCb::GetInstance()
{
    std::lock_guard<std::mutex> hold(gInstanceMutex);
    if (m_pInstance == nullptr) {
        m_pInstance = new CSomeIPClientCb();
    }
    return m_pInstance;
}

char CSomeIPClientCb::gearLetter(int gear)
{
    if (gear == 1) {
        return 'P';
    }
    if (gear == 2) {
        return 'R';
    }
    if (gear == 0 || gear == 3) {
        return 'N';
    }
    return gear >= 4 && gear <= 13 ? 'D' : 'U';
}

bool CSomeIPClientCb::callbackSpeed(double kmh)
{
    std::lock_guard<std::mutex> hold(mMotionMutex);
    if (!mServiceStarted) {
        return true;
    }
    if (!(kmh >= 0 && kmh < kSpeedLimitKmh)) {
        mSensorSpeed = 0;
        CACHE_LOG(plumex::kTraceInfo, "[CARLIFE] Speed is out of range - %f (0 ~ 999)\n", kmh);
        updateSensorSpeedLocked();
    } else if (!sameSpeed(kmh, mSensorSpeed)) {
        mSensorSpeed = kmh;
        CACHE_LOG(plumex::kTraceInfo, "[CARLIFE] Current Speed %03.3f [m/s] (Raw %03.3f KMH)\n",
                  kmh * kKmhToMetresPerSecond, kmh);
        updateSensorSpeedLocked();
    }
    return true;
}

bool CSomeIPClientCb::callbackGearValue(int gear)
{
    std::lock_guard<std::mutex> hold(mMotionMutex);
    if (mServiceStarted && gear != mAutoGear) {
        mAutoGear = gear;
        CACHE_LOG(plumex::kTraceInfo, "[CARLIFE] Automatic gear: %d -> converted value: %c\n", gear,
                  gearLetter(gear));
    }
    return true;
}

bool CSomeIPClientCb::callbackGnss(const _stDRData& data)
{
    takePosition(data, false);
    return true;
}

bool CSomeIPClientCb::callbackGnssDR(const _stDRData& data)
{
    takePosition(data, true);
    return true;
}

void CSomeIPClientCb::takePosition(const _stDRData& data, bool deadReckoned)
{
    std::lock_guard<std::mutex> hold(mPositionMutex);
    if (!mServiceStarted) {
        return;
    }
    PositionRecord& record = deadReckoned ? mGnssDRData : mGnssData;
    record = PositionRecord{true,
                            deadReckoned,
                            data.latitude,
                            data.longitude,
                            data.altitudeMeanSeaLevel,
                            data.headingYawAngle,
                            data.speed3D};
    int& counter = deadReckoned ? mGnssDRLogCounter : mGnssLogCounter;
    if (counter == kPositionLogEvery - 1) {
        CACHE_LOG(plumex::kTraceInfo,
                  deadReckoned ? "[CARLIFE] [GnssDR] latitude:%.6f longitude:%.6f altitudeMeanSeaLevel:%.1f "
                                 "headingYawAngle:%.4f speed3D:%.4f\n"
                               : "[CARLIFE] [Gnss] latitude:%.6f longitude:%.6f altitudeMeanSeaLevel:%.1f "
                                 "headingYawAngle:%.4f speed3D:%.4f\n",
                  record.latitude, record.longitude, record.altitude, record.heading, record.speed);
        counter = 0;
    } else {
        ++counter;
    }
    mSensorInfo = SENSOR_INFO_T{};
    mSensorInfo.deadReckoned = deadReckoned ? 1 : 0;
    mSensorInfo.latitude = static_cast<float>(record.latitude);
    mSensorInfo.longitude = static_cast<float>(record.longitude);
    mSensorInfo.altitude = static_cast<float>(record.altitude);
    mSensorInfo.heading = static_cast<float>(record.heading);
    mSensorInfo.speed = static_cast<float>(record.speed);
    // The head-unit data decide whether they take it.
    CHeadUnit::get_instance()->setSensorInfo(&mSensorInfo);
}

bool CSomeIPClientCb::callbackvelocities(double, double)
{
    return true;
}

bool CSomeIPClientCb::callbackAngularRates(const double&)
{
    return true;
}

bool CSomeIPClientCb::callbackAccelerations(float, float)
{
    return true;
}

bool CSomeIPClientCb::callbackAccelerationsX(const float&)
{
    return true;
}

bool CSomeIPClientCb::callbackAccelerationsY(const float&)
{
    return true;
}

bool CSomeIPClientCb::callbackPose2DEvent(float, float, float)
{
    return true;
}

bool CSomeIPClientCb::callbackGnssPositioningQuality(const _stGnssQuality&)
{
    return true;
}

bool CSomeIPClientCb::callbackGnssSalInfo(const std::vector<_stSatelliteInfo>&)
{
    return true;
}

bool CSomeIPClientCb::callbackDRPositioning(const _stDRData&)
{
    return true;
}

void CSomeIPClientCb::setServiceStarted(bool started)
{
    // Under both locks: once it returns, no callback that saw the old value is still at work.
    std::scoped_lock hold(mMotionMutex, mPositionMutex);
    mServiceStarted = started;
}

bool CSomeIPClientCb::getServiceStarted() const
{
    std::lock_guard<std::mutex> hold(mMotionMutex);
    return mServiceStarted;
}

void CSomeIPClientCb::clearGNSSData()
{
    std::lock_guard<std::mutex> hold(mPositionMutex);
    mGnssData = PositionRecord{};
}

void CSomeIPClientCb::clearGNSSDRData()
{
    std::lock_guard<std::mutex> hold(mPositionMutex);
    mGnssDRData = PositionRecord{};
}

void CSomeIPClientCb::clearSensorSpeed()
{
    std::lock_guard<std::mutex> hold(mMotionMutex);
    mSensorSpeed = 0;
}

CSomeIPClientCb::PositionRecord CSomeIPClientCb::getGNSSData() const
{
    std::lock_guard<std::mutex> hold(mPositionMutex);
    return mGnssData;
}

CSomeIPClientCb::PositionRecord CSomeIPClientCb::getGNSSDRData() const
{
    std::lock_guard<std::mutex> hold(mPositionMutex);
    return mGnssDRData;
}

double CSomeIPClientCb::getSensorSpeed() const
{
    std::lock_guard<std::mutex> hold(mMotionMutex);
    return mSensorSpeed;
}

int CSomeIPClientCb::getAutoGear() const
{
    std::lock_guard<std::mutex> hold(mMotionMutex);
    return mAutoGear;
}

void CSomeIPClientCb::updateSensorSpeed()
{
    std::lock_guard<std::mutex> hold(mMotionMutex);
    updateSensorSpeedLocked();
}

void CSomeIPClientCb::updateSensorSpeedLocked()
{
    CHeadUnit::get_instance()->setSensorSpeed(static_cast<int>(mSensorSpeed));
}

void CSomeIPClientCb::updateSensorInfo()
{
    std::lock_guard<std::mutex> hold(mPositionMutex);
    CHeadUnit::get_instance()->setSensorInfo(&mSensorInfo);
}

#undef CACHE_LOG
