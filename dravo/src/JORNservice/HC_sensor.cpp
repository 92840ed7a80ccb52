// The HiCar service's store of vehicle data for the HiCar engine.
#include "dravo/src/JORNservice/HC_sensor.h"

#include "dravo/src/DetachedThread.h"
#include "dravo/src/DravoClock.h"
#include "dravo/src/DravoLog.h"
#include "dravo/src/HiCarService/HC_service_provider.h"
#include "dravo/src/JORNservice/HC_hmi.h"
#include "dravo/src/SomeIPservice/HC_someipclient.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <string>

namespace {

// Keeps the latest vehicle values and passes them to the HiCar engine in two ways. Setters for
// speed, position, acceleration and yaw rate just store under mDataLock, and the service thread
// later copies the values out and sends them while a session runs. Setters for gear, driving mode
// and day/night store and then call the engine on the caller's thread. Each engine call comes
// after the lock is released, because mDataLock is not recursive. The SOME/IP search is switched
// on and off by short detached threads that act on mIsSomeipStarted.
constexpr std::chrono::milliseconds kServicePeriod{1000};
// The third permission byte is the HiCar app's location permission.
constexpr unsigned kLocationPermissionShift = 16;

// The letter of the driving record's gear field.
const char* gearLetter(eAUTOGEAR gear)
{
    // Gears past N share one letter, while a missing gear gives an empty text: 5 becomes "D", 0
    // becomes "".
    switch (gear) {
    case AUTOGEAR_P:
        return "P";
    case AUTOGEAR_R:
        return "R";
    case AUTOGEAR_N:
        return "N";
    default:
        return gear > AUTOGEAR_N ? "D" : "";
    }
}

// The engine's gear: 0 P, 1 D, 2 R, 3 N; no gear counts as D.
HiCar_DrivingGear engineGear(eAUTOGEAR gear)
{
    // The engine's codes are ordered differently from eAUTOGEAR, so a plain cast would be wrong: P
    // is 1 here and 0 there, D is 4 here and 1 there. Gear 5 falls to the default and is sent as
    // 1.
    switch (gear) {
    case AUTOGEAR_P:
        return static_cast<HiCar_DrivingGear>(0);
    case AUTOGEAR_R:
        return static_cast<HiCar_DrivingGear>(2);
    case AUTOGEAR_N:
        return static_cast<HiCar_DrivingGear>(3);
    default:
        return static_cast<HiCar_DrivingGear>(1);
    }
}

CHiCarServiceProvider* sensorEngine()
{
    return CHiCarServiceProvider::GetInstance();
}

} // namespace

CHCSensorService* CHCSensorService::s_Instance = nullptr;

CHCSensorService* CHCSensorService::GetInstance()
{
    static std::once_flag once;
    // The constructor runs inside call_once, so nothing it reaches, the SOME/IP client's
    // construction included, may call this GetInstance on the way: a nested call on the same flag
    // would never return.
    std::call_once(once, [] { s_Instance = new CHCSensorService(); });
    return s_Instance;
}

CHCSensorService::CHCSensorService()
{
    initSomeipClient();
}

HCSomeIPClient* CHCSensorService::initSomeipClient()
{
    HC_LOG(plumex::kTraceInfo, "[sensor] initSomeipClient\n");
    return HCSomeIPClient::GetInstance();
}

void CHCSensorService::startSensorService()
{
    bool startThread = false;
    {
        // Both flags change in one locked step, so of two starts at the same time only one finds
        // mIsStopped set and goes on; the other returns without touching the thread or the search.
        std::lock_guard<std::mutex> lock(mDataLock);
        if (!mIsStopped) {
            return;
        }
        mIsStopped = false;
        // A thread that has not yet seen the last stop goes on: it is the one service thread.
        startThread = !mServiceThreadRuns;
        mServiceThreadRuns = true;
    }
    std::string error;
    if (startThread && !dravo::startDetachedThread([this] { ServiceThread(this); }, error)) {
        HC_LOG(plumex::kTraceError, "[sensor] ServiceThread not started: %s\n", error.c_str());
        // The failed start is taken back: with mIsStopped left false, every later start would
        // return early and no service thread would ever run.
        std::lock_guard<std::mutex> lock(mDataLock);
        mServiceThreadRuns = false;
        mIsStopped = true;
    }
    // Reached even when the service thread could not be started; the search does not depend on it.
    startSomeipService();
}

void CHCSensorService::stopSensorService()
{
    {
        // The flag is set under the lock that the pause waits with. Otherwise the stop could fall
        // between the thread's test of the flag and its sleep, and the wake-up would be lost. This
        // call does not wait for the thread to leave and does not end the SOME/IP search.
        std::lock_guard<std::mutex> lock(mDataLock);
        mIsStopped = true;
    }
    // The service thread ends now rather than at the end of its pause.
    mPauseCond.notify_all();
}

void* CHCSensorService::ServiceThread(void* instance)
{
    // The detached thread holds only this raw pointer, which stays valid because the singleton is
    // never deleted here.
    auto* self = static_cast<CHCSensorService*>(instance);
    std::unique_lock<std::mutex> lock(self->mDataLock);
    // The first cycle runs at once; later ones follow a full pause, so the time between two cycles
    // is kServicePeriod plus the time the sends take.
    bool cycleDue = true;
    while (!self->mIsStopped) {
        if (cycleDue) {
            // The sends lock mDataLock themselves and call the engine, so the cycle has to run
            // unlocked. A stop that comes meanwhile is seen by the pause's condition as soon as
            // the lock is held again.
            lock.unlock();
            self->serviceCycle();
            lock.lock();
        }
        // A stop ends the pause. When a start took the stop back before this thread could
        // leave, the thread goes on as the one service thread at its pace: its next cycle comes
        // after a whole pause.
        cycleDue = !dravo::clock()->waitFor(self->mPauseCond, lock, kServicePeriod, [self] { return self->mIsStopped; });
    }
    // Cleared under the same hold of the lock as the loop's last test. A start therefore either
    // takes the stop back before that test and keeps this thread, or finds the flag false and
    // makes a new one.
    self->mServiceThreadRuns = false;
    lock.unlock();
    HC_LOG(plumex::kTraceInfo, "[sensor] ServiceThread exit\n");
    return nullptr;
}

void CHCSensorService::serviceCycle()
{
    // Without a session the thread keeps its pace but sends nothing, and the setters go on
    // storing, so the first cycle of a new session has the latest values.
    if (!CIPChmi::GetInstance()->getHCsessionStatus()) {
        return;
    }
    sendSpeed();
    sendGnss();
    sendAccelerometer();
    sendGyro();
}

void CHCSensorService::startSomeipService()
{
    {
        std::lock_guard<std::mutex> lock(mDataLock);
        HC_LOG(plumex::kTraceInfo, "[sensor] someipServiceStart :%d \n", mIsSomeipStarted);
        if (mIsSomeipStarted) {
            HC_LOG(plumex::kTraceInfo, "[sensor] someipServiceThread already started\n");
            return;
        }
        // Set before the thread exists, because the thread reads this flag to learn whether to
        // start or stop the search.
        mIsSomeipStarted = true;
    }
    std::string error;
    if (!dravo::startDetachedThread([this] { someipServiceThread(this); }, error)) {
        HC_LOG(plumex::kTraceError, "[sensor] someipServiceThread not started: %s\n", error.c_str());
        std::lock_guard<std::mutex> lock(mDataLock);
        // Cleared so that a later start is not turned away as already started.
        mIsSomeipStarted = false;
    }
}

void CHCSensorService::stopSomeipService()
{
    HC_LOG(plumex::kTraceInfo, "[sensor] someipServiceStop\n");
    if (HCSomeIPClient* client = HCSomeIPClient::GetInstance()) {
        // Told to the client before the flag is looked at, so it happens even when no search is
        // marked as started.
        client->setStopFinding(true);
    }
    bool wasStarted = false;
    {
        std::lock_guard<std::mutex> lock(mDataLock);
        // Reading and clearing in one step lets only one of several simultaneous stops start the
        // thread below.
        wasStarted = mIsSomeipStarted;
        mIsSomeipStarted = false;
    }
    if (!wasStarted) {
        HC_LOG(plumex::kTraceInfo, "[sensor] someipServiceThread already stopped\n");
        return;
    }
    std::string error;
    if (!dravo::startDetachedThread([this] { someipServiceThread(this); }, error)) {
        HC_LOG(plumex::kTraceError, "[sensor] someipServiceThread not started: %s\n", error.c_str());
    }
}

void* CHCSensorService::someipServiceThread(void* instance)
{
    auto* self = static_cast<CHCSensorService*>(instance);
    HCSomeIPClient* client = HCSomeIPClient::GetInstance();
    if (client == nullptr) {
        HC_LOG(plumex::kTraceError, "[sensor] someipClient is null \n");
        return nullptr;
    }
    bool started = false;
    {
        std::lock_guard<std::mutex> lock(self->mDataLock);
        // The flag is read when the thread runs, not when it was requested. If a stop follows a
        // start before the first thread gets here, both threads see false and both call
        // stopFindService, so the latest request decides.
        started = self->mIsSomeipStarted;
    }
    started ? client->startFindService() : client->stopFindService();
    return nullptr;
}

void CHCSensorService::setSpeed(float kmh)
{
    const double value = kmh;
    // Truncation is defined only for values whose integral part an int holds.
    if (!std::isfinite(value) || value <= -2147483649.0 || value >= 2147483648.0) {
        HC_LOG(plumex::kTraceWarning, "[sensor] setSpeed: %f is no speed; dropped\n", value);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mDataLock);
        mSpeed = static_cast<int>(kmh);
    }
    HC_LOG(plumex::kTraceInfo, "[sensor] setSpeed: %f\n", value);
}

int CHCSensorService::getSpeed() const
{
    std::lock_guard<std::mutex> lock(mDataLock);
    return mSpeed;
}

void CHCSensorService::setDrivingMode(bool mode)
{
    {
        std::lock_guard<std::mutex> lock(mDataLock);
        // In P the car stands: the engine hears the request, but a new session starts without it.
        mDrivingMode = mode && mGear != AUTOGEAR_P;
    }
    HC_LOG(plumex::kTraceInfo, "[sensor] drivingmode:%d", mode);
    sensorEngine()->hiCarEngineChangeDrivingMode(mode);
}

// Sends the stored mode, which can differ from the last request: setDrivingMode(true) in P tells
// the engine true but stores false, so this call then sends false.
void CHCSensorService::sendDrivingMode()
{
    bool mode = false;
    {
        std::lock_guard<std::mutex> lock(mDataLock);
        mode = mDrivingMode;
    }
    HC_LOG(plumex::kTraceInfo, "[sensor] drivingmode:%d", mode);
    sensorEngine()->hiCarEngineChangeDrivingMode(mode);
}

void CHCSensorService::setGear(eAUTOGEAR gear)
{
    {
        std::lock_guard<std::mutex> lock(mDataLock);
        // The vehicle's own value is kept rather than the engine's code, since sendSpeed and
        // setDrivingMode compare it with the AUTOGEAR values.
        mGear = gear;
    }
    const HiCar_DrivingGear mapped = engineGear(gear);
    HC_LOG(plumex::kTraceInfo, "[sensor] send gear h:%d(0:None|1:P|2:R|3:N|4:D) m:%d(0:p|1:D|2:R|3:N)\n", gear, mapped);
    sensorEngine()->hiCarEngineChangeDrivingGear(mapped);
}

eAUTOGEAR CHCSensorService::getGearStatus() const
{
    eAUTOGEAR gear = AUTOGEAR_NONE;
    {
        std::lock_guard<std::mutex> lock(mDataLock);
        gear = mGear;
    }
    HC_LOG(plumex::kTraceInfo, "[sensor] mGear: %d (0:none|1:P|2:R|3:N|4:D) \n", gear);
    return gear;
}

void CHCSensorService::setAccelometerX(float x)
{
    std::lock_guard<std::mutex> lock(mDataLock);
    mAccData.x = x;
}

void CHCSensorService::setAccelometerY(float y)
{
    std::lock_guard<std::mutex> lock(mDataLock);
    mAccData.y = y;
}

void CHCSensorService::setAccelometerXY(float x, float y)
{
    std::lock_guard<std::mutex> lock(mDataLock);
    mAccData.x = x;
    mAccData.y = y;
}

void CHCSensorService::setGyrosensorData(double yawRate)
{
    std::lock_guard<std::mutex> lock(mDataLock);
    // The yaw rate is the only axis written here; x and y keep their initial values.
    mGyroData.z = static_cast<float>(yawRate);
}

void CHCSensorService::setGNSSData(const HiCar_Location_GPGGA& gga)
{
    {
        std::lock_guard<std::mutex> lock(mDataLock);
        mGpggaData = gga;
    }
    HC_LOG(plumex::kTraceInfo, "[sensor] \n");
}

void CHCSensorService::setGNSS_DRData(const HiCar_Location_GPRMC& rmc)
{
    std::lock_guard<std::mutex> lock(mDataLock);
    mGPrmcData = rmc;
}

HiCar_Location_GPGGA CHCSensorService::getGNSSData() const
{
    std::lock_guard<std::mutex> lock(mDataLock);
    return mGpggaData;
}

HiCar_Location_GPRMC CHCSensorService::getGNSS_DRData() const
{
    std::lock_guard<std::mutex> lock(mDataLock);
    return mGPrmcData;
}

void CHCSensorService::updateGNSSData(const std::function<void(HiCar_Location_GPGGA&)>& change)
{
    // The function runs with mDataLock held, so it must be short and must not call a method of
    // this class that takes the lock, or it would block itself.
    std::lock_guard<std::mutex> lock(mDataLock);
    change(mGpggaData);
}

void CHCSensorService::updateGNSS_DRData(const std::function<void(HiCar_Location_GPRMC&)>& change)
{
    std::lock_guard<std::mutex> lock(mDataLock);
    change(mGPrmcData);
}

void CHCSensorService::sendSpeed()
{
    int speed = 0;
    eAUTOGEAR gear = AUTOGEAR_NONE;
    {
        // Speed and gear are copied together so that one record holds a matching pair. The block
        // must end before setDrivingMode is called below, as that takes the same lock.
        std::lock_guard<std::mutex> lock(mDataLock);
        speed = mSpeed;
        gear = mGear;
    }
    HiCar_DrivingData data;
    data.fields[HiCar_DrivingData::kSpeed] = std::to_string(speed);
    HC_LOG(plumex::kTraceInfo, "[sensor] mGear: %d (0:none|1:P|2:R|3:N|4:D) \n", gear);
    data.fields[HiCar_DrivingData::kGear] = gearLetter(gear);
    if (gear <= AUTOGEAR_NONE && speed == 0) {
        setDrivingMode(false);
    }
    HC_LOG(plumex::kTraceInfo, "[sensor] speed:%s(%d), gear:%s(%d)\n", data.fields[HiCar_DrivingData::kSpeed].c_str(),
           speed, data.fields[HiCar_DrivingData::kGear].c_str(), gear);
    sensorEngine()->hiCarEngineChangeDriving(data);
}

void CHCSensorService::sendGnss()
{
    const std::uint32_t permissions = CIPChmi::GetInstance()->getPermissionSwtich();
    // Only bits 16 to 23 count: 0x00010000 gives 1 and permits sending, while 0x01000000 gives
    // 0x100, masked to 0, and does not. The session is asked for again here, so a direct call is
    // held back too.
    if (((permissions >> kLocationPermissionShift) & 0xff) == 0 || !CIPChmi::GetInstance()->getHCsessionStatus()) {
        return;
    }
    HiCar_Location_GPGGA gga;
    HiCar_Location_GPRMC rmc;
    {
        std::lock_guard<std::mutex> lock(mDataLock);
        // An empty first GPGGA field means there is no position to send yet. The GPRMC record is
        // not tested and may go out with empty fields.
        if (mGpggaData.fields[0].empty()) {
            return;
        }
        gga = mGpggaData;
        rmc = mGPrmcData;
    }
    const auto& g = gga.fields;
    const auto& r = rmc.fields;
    HC_LOG(plumex::kTraceInfo,
           "[sensor]  mGpggaData: %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s \n", g[0].c_str(),
           g[1].c_str(), g[2].c_str(), g[3].c_str(), g[4].c_str(), g[5].c_str(), g[6].c_str(), g[7].c_str(),
           g[8].c_str(), g[9].c_str(), g[10].c_str(), g[11].c_str(), g[12].c_str(), g[13].c_str());
    HC_LOG(plumex::kTraceInfo, "[sensor]  mGPrmcData: %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s \n",
           r[0].c_str(), r[1].c_str(), r[2].c_str(), r[3].c_str(), r[4].c_str(), r[5].c_str(), r[6].c_str(),
           r[7].c_str(), r[8].c_str(), r[9].c_str(), r[10].c_str(), r[11].c_str());
    sensorEngine()->hiCarEngineChangeLocation(gga, rmc);
}

void CHCSensorService::sendAccelerometer()
{
    HiCar_AccelerationData data;
    {
        std::lock_guard<std::mutex> lock(mDataLock);
        // Only x and y have setters, so the other members of the record sent keep their defaults.
        data.x = mAccData.x;
        data.y = mAccData.y;
    }
    sensorEngine()->hiCarEngineChangeAcceleration(data);
}

void CHCSensorService::sendGyro()
{
    HiCar_GyroscopeData data;
    {
        std::lock_guard<std::mutex> lock(mDataLock);
        data = mGyroData;
    }
    sensorEngine()->hiCarEngineChangeGyroscope(data);
}

void CHCSensorService::setDayNight(bool day)
{
    {
        std::lock_guard<std::mutex> lock(mDataLock);
        mIsDayMode = day;
    }
    // Called after the block, since it locks again to read the mode back.
    sendDayNight();
}

void CHCSensorService::sendDayNight()
{
    // The stored mode starts as day, so a call before the first setDayNight sends HICAR_DAY.
    bool day = true;
    {
        std::lock_guard<std::mutex> lock(mDataLock);
        day = mIsDayMode;
    }
    if (day) {
        HC_LOG(plumex::kTraceInfo, "[sensor] day mode\n");
    } else {
        HC_LOG(plumex::kTraceInfo, "[sensor] night mode\n");
    }
    sensorEngine()->hiCarEngineChangeDayNightState(day ? HICAR_DAY : HICAR_NIGHT);
}
