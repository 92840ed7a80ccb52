// The sensor module and its sender thread: the vehicle speed and GPS records to the phone.

#include "selkra/src/core/CCinemoCarLifeSensor.h"

#include "selkra/src/utils/Clock.h"
#include "selkra/src/utils/Log.h"

#include <cfloat>
#include <cmath>

namespace {

// Records which car data the phone subscribes to, answers it, and runs a thread that sends speed
// and GPS records. Subscriptions reach the sender through its GPS flag: at once if it is running,
// otherwise when startSendSensorInfo creates it. mSenderMutex guards the sender pointer and the
// subscription record, while the thread itself reads only atomic flags and its own data. Stopping
// waits for the thread to end before deleting it.
constexpr const char* kSensorLog = "selkra/src/core/CCinemoCarLifeSensor";

#define SENSOR_LOG(level, ...) CARLIFE_LOG(kSensorLog, level, __VA_ARGS__)

constexpr unsigned int kSendPeriodMs = 500;
// Both satellite counts are fixed values, not readings from the head unit.
constexpr uint32_t kSatellitesUsed = 5;
constexpr uint32_t kSatellitesVisible = 10;
constexpr float kLowestAltitude = -199.9F;
constexpr int32_t kDefaultFrequency = 500;

// A flag counts as supported unless it has no bit but bit 2.
bool supported(int32_t flag)
{
    // So 2, 3 and 6 count as supported, 0 and 4 do not.
    return flag != 0 && flag != 4;
}

bool nearZero(float value)
{
    const float magnitude = std::fabs(value);
    // For finite values the first test holds in practice only for zero, so FLT_MIN sets the limit:
    // 0.0001 is not near zero.
    return magnitude <= 2 * FLT_EPSILON * magnitude || magnitude < FLT_MIN;
}

} // namespace

CSensorSenderThread::CSensorSenderThread(ICinemoCarLifeSensor* sensor) : mSensor(sensor)
{
    // The thread keeps a reference of its own, given back in the destructor, so the interface
    // stays alive while run uses it.
    if (mSensor != nullptr) {
        mSensor->AddRef();
    }
}

CSensorSenderThread::~CSensorSenderThread()
{
    if (mSensor != nullptr) {
        mSensor->Release();
    }
}

int CSensorSenderThread::startSending(const char* name)
{
    mRunning = true;
    return start(name);
}

void CSensorSenderThread::SetSensorFlag(bool gps)
{
    mGps = gps;
    SENSOR_LOG(plumex::kTraceInfo, "[CARLIFE] Sensor List: GPS(%d)", gps);
}

int CSensorSenderThread::checkGpsValidity() const
{
    // All three must be near zero to mean no data: latitude 0 and longitude 0 with altitude 12 is
    // still a position.
    if (nearZero(mSensorInfo.latitude) && nearZero(mSensorInfo.longitude) && nearZero(mSensorInfo.altitude)) {
        return 0;
    }
    const double latitude = mSensorInfo.latitude;
    const double longitude = mSensorInfo.longitude;
    // The limits lie a little outside the real range, so a latitude of 90.05 passes and 90.2 does
    // not.
    if (latitude <= -90.1 || latitude >= 90.1 || longitude <= -180.1 || longitude >= 180.1) {
        return -1;
    }
    return 1;
}

void CSensorSenderThread::run()
{
    // The wait needs this lock and releases it while waiting. Since the wait comes first in each
    // pass, the first record goes out one period after the start.
    AutoLock hold(mLock);
    while (mRunning.load()) {
        // Nothing signals the wait: every pass waits the full period.
        mSignal.WaitFor(hold, selkra::clock().waitMs(kSendPeriodMs));
        CHeadUnit::get_instance()->getSensorInfo(&mSensorInfo);
        const int speed = CHeadUnit::get_instance()->getSensorSpeed();
        // Taken once per pass, so the GPS record and the speed carry the same time.
        const uint64_t time = selkra::clock().nowMicros();
        if (mGps.load()) {
            const int validity = checkGpsValidity();
            if (validity == 0) {
                SENSOR_LOG(plumex::kTraceInfo, "[CARLIFE] there is no data from vyn-someip client");
            } else if (validity < 0) {
                SENSOR_LOG(plumex::kTraceError, "[CARLIFE] GPS data is not valid");
            } else {
                CinemoCarLifeGPSInfo gps{};
                gps.antennaState = static_cast<uint32_t>(validity);
                // Degrees become millionths in an integer: 31.5 is sent as 31500000.
                gps.latitude = static_cast<int32_t>(mSensorInfo.latitude * 1000000.0);
                gps.longitude = static_cast<int32_t>(mSensorInfo.longitude * 1000000.0);
                // Tenths: 12.5 is sent as 125, and an altitude below the lowest one as 0.
                gps.height = mSensorInfo.altitude < kLowestAltitude ? 0 : static_cast<int32_t>(mSensorInfo.altitude * 10);
                // Hundredths: 10 is sent as 1000, which the log line turns back into 1000 * 3.6 /
                // 100 = 36 km/h.
                gps.speed = static_cast<uint32_t>(mSensorInfo.speed * 100);
                gps.heading = static_cast<int32_t>(mSensorInfo.heading * 10);
                gps.satsUsed = kSatellitesUsed;
                gps.satsVisible = kSatellitesVisible;
                gps.time = time;
                mSensor->SendGPSInfo(gps);
                SENSOR_LOG(plumex::kTraceInfo,
                           "[CARLIFE] send GPS: isDR(%d), time(%lu), antenna(%d), latitude(%d), longitude(%d), "
                           "height(%d), speed(%d)(%03.3f K/H), heading(%d), satsUsed(%d), satsVisible(%d), "
                           "sensorSpeed(%d)",
                           mSensorInfo.deadReckoned, static_cast<unsigned long>(gps.time), gps.antennaState,
                           gps.latitude, gps.longitude, gps.height, gps.speed, gps.speed * 3.6 / 100, gps.heading,
                           gps.satsUsed, gps.satsVisible, speed);
            }
        }
        // Sent on every pass, also when GPS is off or its position was refused.
        mSensor->SendVehicleSpeed(speed, time);
    }
}

CCinemoCarLifeSensor::~CCinemoCarLifeSensor()
{
    // Joins a running sender before the members are destroyed; after an earlier shutdown there is
    // nothing left to stop.
    shutdown();
}

int CCinemoCarLifeSensor::slotOf(int32_t module)
{
    // Packs the four stored modules into array indexes: module 4 goes to slot 2 and module 5 to
    // slot 3.
    switch (module) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 4:
        return 2;
    case 5:
        return 3;
    default:
        return -1;
    }
}

bool CCinemoCarLifeSensor::subscribeInfo(int32_t module, int32_t flag, int32_t frequency)
{
    SENSOR_LOG(plumex::kTraceInfo, "[CARLIFE] ==> module: %d, supportFlag: %d, freq: %d\n", module, flag, frequency);
    // Not recursive, so a caller must not already hold mSenderMutex.
    std::lock_guard<std::mutex> hold(mSenderMutex);
    if (module == 2 || module == 3) {
        SENSOR_LOG(plumex::kTraceInfo, "[CARLIFE] this module is not supported");
        return false;
    }
    const int slot = slotOf(module);
    if (slot < 0) {
        SENSOR_LOG(plumex::kTraceWarning, "[CARLIFE] Unknown module\n");
        return false;
    }
    mSupported[slot] = supported(flag);
    mFrequency[slot] = frequency;
    if (module == kModuleGps) {
        // Without a sender the flag just stays in mSupported, where startSendSensorInfo picks it
        // up.
        if (mSender != nullptr) {
            SENSOR_LOG(plumex::kTraceInfo, "[CARLIFE] Set GPS sensor Flag");
            mSender->SetSensorFlag(mSupported[slot]);
        }
    }
    // True means that the module is known, even if its flag just switched it off.
    return true;
}

CinemoError CCinemoCarLifeSensor::CheckSensorSubscription(const CinemoCarLifeSensorSubscription& subscription,
                                                          bool locationAllowed)
{
    SENSOR_LOG(plumex::kTraceInfo, "[CARLIFE] ==> sensor info size: %d\n", static_cast<int>(subscription.count));
    std::vector<CinemoCarLifeSensorEntry> reply;
    if (subscription.count < 1 || subscription.entries == nullptr) {
        // Flag 4 both tells the phone that GPS is not served and, through supported(), records it
        // as off.
        reply.push_back(locationAllowed ? CinemoCarLifeSensorEntry{kModuleGps, 2, kDefaultFrequency}
                                        : CinemoCarLifeSensorEntry{kModuleGps, kNotServed, 0});
        reply.push_back(CinemoCarLifeSensorEntry{1, 3, kDefaultFrequency});
        for (const CinemoCarLifeSensorEntry& entry : reply) {
            subscribeInfo(entry.module, entry.supported, entry.frequency);
        }
    } else {
        for (uint32_t index = 0; index < subscription.count; ++index) {
            const CinemoCarLifeSensorEntry& entry = subscription.entries[index];
            const bool served = subscribeInfo(entry.module, entry.supported, entry.frequency);
            // A served module gets its own flag back, a refused one gets 4: module 2 with flag 3
            // is answered with flag 4.
            reply.push_back(CinemoCarLifeSensorEntry{entry.module, served ? entry.supported : kNotServed, entry.frequency});
        }
    }
    // Checked last: the subscription is recorded even when no reply can be sent.
    if (!mSensor) {
        return CinemoErrorNoInterface;
    }
    return mSensor->SendSubscriptionReply(reply.data(), static_cast<uint32_t>(reply.size()));
}

void CCinemoCarLifeSensor::startSendSensorInfo()
{
    std::lock_guard<std::mutex> hold(mSenderMutex);
    if (mSender != nullptr) {
        SENSOR_LOG(plumex::kTraceError, "[CARLIFE] it is already started");
        return;
    }
    if (!mSensor) {
        return;
    }
    SENSOR_LOG(plumex::kTraceInfo, "[CARLIFE] start sensor thread");
    mSender = new CSensorSenderThread(mSensor.get());
    // Set before the thread starts, so its first pass already follows the phone's subscription.
    mSender->SetSensorFlag(mSupported[slotOf(kModuleGps)]);
    // "CarLife_SendSensor" is longer than a thread name may be: it is cut to its first 15.
    mSender->startSending("CarLife_SendSen");
}

bool CCinemoCarLifeSensor::stopSendSensorInfo()
{
    std::lock_guard<std::mutex> hold(mSenderMutex);
    if (mSender == nullptr) {
        SENSOR_LOG(plumex::kTraceInfo, "[CARLIFE] it is already stopped");
        return false;
    }
    SENSOR_LOG(plumex::kTraceInfo, "[CARLIFE] stop sensor thread");
    mSender->stopThread();
    // The loop sees the stop only after its wait, so this can block for about a period with
    // mSenderMutex held. The thread never takes that mutex, so the join can finish, and only then
    // may the object be deleted.
    mSender->join();
    delete mSender;
    mSender = nullptr;
    return true;
}

void CCinemoCarLifeSensor::shutdown()
{
    // Stops the sender before the interface is dropped; with mSensor empty, a later start creates
    // no thread.
    stopSendSensorInfo();
    mSensor.reset();
}

#undef SENSOR_LOG
