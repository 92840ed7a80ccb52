/*
 * Plays the engine behind kastrel_api by turning the calls made on it into text that a test can
 * read, wait for and answer. Engine methods format their arguments for record(), which stores and
 * logs the call, wakes the waiters and looks up the scripted result; methods that answer a string
 * go through text(), which adds a lookup of its own. One non-recursive mutex guards the calls,
 * scripts, phones and listener, so record() and text() must be entered without holding it.
 */
#include "dravo/tests/engine/EngineDouble.h"

#include "common/Settings.h"
#include "dravo/tests/engine/EngineDoubleControl.h"

#include "platform/plumex/TraceLevels.h"
#include "platform/plumex/plumex.h"

#include <sstream>

// Defining this member here puts the double in the engine's place: code asking for the engine gets
// the same object as a test calling EngineDouble::instance().
kastrel_api* kastrel_api::getInstance()
{
    return &dravo::test::EngineDouble::instance();
}

namespace dravo::test {
namespace {

// Joins the values with commas and no spaces: numbers({1, 0}) gives "1,0". Flags and enums widen
// to long long, so true is recorded as 1.
std::string numbers(std::initializer_list<long long> values)
{
    std::ostringstream out;
    const char* separator = "";
    for (long long value : values) {
        out << separator << value;
        separator = ",";
    }
    return out.str();
}

// Started at load where the setting names a socket, so that a dravo built on the double is
// played from its first instruction on.
[[maybe_unused]] const bool gControlStarted = [] {
    // Runs during static initialisation. The socket object and the engine are function-local
    // statics made on first use, so neither has to be initialised before this line. An empty name
    // leaves the control off.
    const std::string name = zorv::setting("DRAVO_ENGINE_DOUBLE_SOCKET", "");
    return !name.empty() && startEngineDoubleControl(name);
}();

} // namespace

EngineDouble& EngineDouble::instance()
{
    // Never destroyed: the service's threads may still call it while the process ends.
    static EngineDouble* engine = new EngineDouble();
    return *engine;
}

std::vector<std::string> EngineDouble::calls() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls;
}

void EngineDouble::clearCalls()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // mOperationsCalled is left alone: after a clear, waitForCall() needs a new call, while
    // waitForCalledOnce() still answers true for an old one.
    mCalls.clear();
}

bool EngineDouble::waitForCalledOnce(const std::string& operation, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mCalled.wait_for(lock, limit, [&] { return mOperationsCalled.count(operation) != 0; });
}

bool EngineDouble::waitForCall(const std::string& prefix, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mCalled.wait_for(lock, limit, [&] {
        for (const auto& call : mCalls) {
            // Calls already in the list count too. The prefix is plain text, so
            // "hiCarEngineChangeDriving" also matches "hiCarEngineChangeDrivingGear(3)"; end it
            // with "(" to mean one operation.
            if (call.compare(0, prefix.size(), prefix) == 0) {
                return true;
            }
        }
        return false;
    });
}

void EngineDouble::setResult(const std::string& operation, int result)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mResults[operation] = result;
}

void EngineDouble::setText(const std::string& operation, const std::string& text)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mTexts[operation] = text;
}

void EngineDouble::setTrustedPhones(std::vector<HiCar_TrustPhoneInfo> phones)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPhones = std::move(phones);
}

HiCar_CarListener* EngineDouble::listener() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mListener;
}

int EngineDouble::record(const std::string& operation, const std::string& arguments)
{
    // With recording off nothing is stored, logged or signalled, so waitForCall() and
    // waitForCalledOnce() miss these calls. The scripted result still applies, so the caller gets
    // the same answer either way.
    if (!mRecording) {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto result = mResults.find(operation);
        return result == mResults.end() ? 0 : result->second;
    }
    const std::string call = operation + "(" + arguments + ")";
    // Logged before the lock is taken, so output does not hold up other threads. Simultaneous
    // calls may therefore be logged in another order than mCalls has them.
    zq_log_print(__FILE__, __func__, __LINE__, plumex::kTraceInfo, 0, 0, "[engine double] %s", call.c_str());
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.push_back(call);
    mOperationsCalled.insert(operation);
    // Waiters may want different calls, so all of them wake and check their own condition.
    mCalled.notify_all();
    const auto result = mResults.find(operation);
    return result == mResults.end() ? 0 : result->second;
}

bool EngineDouble::waitForTouchCalls(std::uint64_t count, std::chrono::milliseconds limit)
{
    return mTouchCalls.waitUntil(count, limit);
}

bool EngineDouble::waitForKeyCalls(std::uint64_t count, std::chrono::milliseconds limit)
{
    return mKeyCalls.waitUntil(count, limit);
}

std::string EngineDouble::text(const std::string& operation, const std::string& arguments)
{
    // record() takes and releases mMutex itself, so it has to come before the lock below. Its
    // number is dropped: setResult() does not change these operations, and without setText() the
    // answer is an empty string.
    record(operation, arguments);
    std::lock_guard<std::mutex> lock(mMutex);
    const auto answer = mTexts.find(operation);
    return answer == mTexts.end() ? std::string() : answer->second;
}

int EngineDouble::hiCarEngineInit(HiCar_SystemConfigInfo& c)
{
    std::ostringstream out;
    out << "flag=" << c.connectionFlag << ",carId=" << c.carId << ",brand=" << c.brand << ",btMac=" << c.btMac
        << ",model=" << c.modelId << ",screen=" << c.screenWidth << "x" << c.screenHeight << ",video=" << c.width
        << "x" << c.height << ",dayNight=" << c.dayNightInfo << ",dpi=" << c.videoValue7 << ",gop=" << c.gop
        << ",device=" << c.deviceInfo[0] << "/" << c.deviceInfo[1] << "/" << c.deviceInfo[2] << "/" << c.deviceInfo[3];
    return record("hiCarEngineInit", out.str());
}

int EngineDouble::hiCarEngineRegisterListener(HiCar_CarListener* listener)
{
    {
        // Stored before the call is recorded, so a test woken by
        // waitForCalledOnce("hiCarEngineRegisterListener") finds listener() already set. The inner
        // scope ends the lock before record() takes it again.
        std::lock_guard<std::mutex> lock(mMutex);
        mListener = listener;
    }
    return record("hiCarEngineRegisterListener", listener == nullptr ? "null" : "listener");
}

void EngineDouble::hiCarEngineRelease()
{
    record("hiCarEngineRelease", "");
}

int EngineDouble::hiCarEngineFactoryReset()
{
    return record("hiCarEngineFactoryReset", "");
}

int EngineDouble::hiCarEngineGetHistoryDeviceList(HiCar_TrustPhoneInfo** list, unsigned count)
{
    const int result = record("hiCarEngineGetHistoryDeviceList", numbers({count}));
    // The call is recorded by now even for a null list, and the answer is then 0 whatever result
    // is scripted.
    if (list == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    *list = new HiCar_TrustPhoneInfo[count];
    // Fills up to the shorter of the two: with count 5 and two phones, entries 0 and 1 are copied.
    // The double keeps no pointer to the array, so the caller owns it.
    for (unsigned i = 0; i < count && i < mPhones.size(); ++i) {
        (*list)[i] = mPhones[i];
    }
    // Looks for an entry rather than a nonzero value, so a scripted 0 is returned as 0. Without a
    // script the answer is the number of trusted phones.
    return mResults.count("hiCarEngineGetHistoryDeviceList") != 0 ? result : static_cast<int>(mPhones.size());
}

int EngineDouble::hiCarEngineStartConnection(std::string usbSerial)
{
    return record("hiCarEngineStartConnection", usbSerial);
}

int EngineDouble::hiCarEngineDeleteHistroyDevice(const unsigned char* id, unsigned length)
{
    return record("hiCarEngineDeleteHistroyDevice", std::string(reinterpret_cast<const char*>(id), length));
}

int EngineDouble::hiCarEngineDisconnect(HiCar_DisconnectReason reason)
{
    return record("hiCarEngineDisconnect", numbers({reason}));
}

int EngineDouble::hiCarEngineGetConnectionType()
{
    return record("hiCarEngineGetConnectionType", "");
}

int EngineDouble::hiCarEngineSetSurfaceID(int surfaceId)
{
    return record("hiCarEngineSetSurfaceID", numbers({surfaceId}));
}

int EngineDouble::hiCarEngineChangeProjectionState(bool isShow)
{
    return record("hiCarEngineChangeProjectionState", numbers({isShow}));
}

int EngineDouble::hiCarEngineTouch(HiCar_TouchEventDetails& touch)
{
    // The count follows the work, so a waiter it wakes finds the work done. It precedes record(),
    // so waitForTouchCalls() can return just before the text is in calls(); use waitForCall() when
    // the text matters.
    doInputWork();
    mTouchCalls.add();
    if (!mRecording) {
        return record("hiCarEngineTouch", "");
    }
    std::ostringstream out;
    out << "action=" << touch.action << ",count=" << int(touch.pointerCount);
    // The second limit keeps the loop inside the arrays when pointerCount is larger, though the
    // full count is still printed. One pointer with id 0 at 100, 200 adds ",id0=100:200".
    for (unsigned i = 0; i < touch.pointerCount && i < HiCar_TouchEventDetails::kMaxPointers; ++i) {
        out << ",id" << int(touch.pointerIds[i]) << "=" << touch.x[i] << ":" << touch.y[i];
    }
    return record("hiCarEngineTouch", out.str());
}

int EngineDouble::hiCarEngineHardKey(HiCar_KeyEventDetails& key)
{
    doInputWork();
    mKeyCalls.add();
    if (!mRecording) {
        return record("hiCarEngineHardKey", "");
    }
    return record("hiCarEngineHardKey", numbers({key.action, key.keyCode}));
}

int EngineDouble::hiCarEngineAudioSourceChanged(HiCar_AudioSource source, HiCar_AudioFocus focus)
{
    return record("hiCarEngineAudioSourceChanged", numbers({source, focus}));
}

int EngineDouble::hiCarEngineAudioPlaybackControl(bool play)
{
    return record("hiCarEngineAudioPlaybackControl", numbers({play}));
}

int EngineDouble::hiCarEngineResponseAudioFocus(std::string requestId, bool granted, HiCar_AUDIO_STREAM_ID stream)
{
    return record("hiCarEngineResponseAudioFocus", requestId + "," + numbers({granted, stream}));
}

int EngineDouble::hiCarEngineChangeVRState(bool start, HiCar_WakeType wakeType)
{
    return record("hiCarEngineChangeVRState", numbers({start, wakeType}));
}

int EngineDouble::hiCarEngineChangeDayNightState(HiCar_DayNightStatus state)
{
    return record("hiCarEngineChangeDayNightState", numbers({state}));
}

int EngineDouble::hiCarEngineChangeNativeNaviState(HiCar_NavFocus focus)
{
    return record("hiCarEngineChangeNativeNaviState", numbers({focus}));
}

int EngineDouble::hiCarEngineChangeDrivingGear(HiCar_DrivingGear gear)
{
    return record("hiCarEngineChangeDrivingGear", numbers({gear}));
}

int EngineDouble::hiCarEngineChangeStandByMode(bool standBy)
{
    return record("hiCarEngineChangeStandByMode", numbers({standBy}));
}

int EngineDouble::hiCarEngineChangeAcceleration(const HiCar_AccelerationData& d)
{
    return record("hiCarEngineChangeAcceleration", d.utcTime);
}

int EngineDouble::hiCarEngineChangeGyroscope(const HiCar_GyroscopeData& d)
{
    return record("hiCarEngineChangeGyroscope", d.utcTime);
}

int EngineDouble::hiCarEngineChangeLocation(const HiCar_Location_GPGGA& gga, const HiCar_Location_GPRMC& rmc)
{
    // Just the first field of both sentences is recorded, so a test can tell locations apart by
    // those fields alone.
    return record("hiCarEngineChangeLocation", gga.fields[0] + "," + rmc.fields[0]);
}

int EngineDouble::hiCarEngineChangeDriving(const HiCar_DrivingData& d)
{
    return record("hiCarEngineChangeDriving",
                  d.fields[HiCar_DrivingData::kGear] + "," + d.fields[HiCar_DrivingData::kSpeed]);
}

std::string EngineDouble::hiCarEngineGetEngineVersion()
{
    return text("hiCarEngineGetEngineVersion", "");
}

std::string EngineDouble::hiCarEngineGetHiCarSDKVersion()
{
    return text("hiCarEngineGetHiCarSDKVersion", "");
}

int EngineDouble::hiCarEngineIsSameDevice(const char* usbSerial, unsigned serialLength, const char* mac,
                                          unsigned macLength)
{
    // The lengths mark where the texts end, so neither needs a terminating zero.
    return record("hiCarEngineIsSameDevice",
                  std::string(usbSerial, serialLength) + "," + std::string(mac, macLength));
}

std::string EngineDouble::hiCarEngineGetCurrentDeviceBtMacAddress()
{
    return text("hiCarEngineGetCurrentDeviceBtMacAddress", "");
}

int EngineDouble::hiCarEngineChangeMicState(HiCar_MicChannel channel, bool on)
{
    return record("hiCarEngineChangeMicState", numbers({channel, on}));
}

int EngineDouble::hiCarEngineAudioChannelChanged(HiCar_AUDIO_STREAM_ID stream, bool open)
{
    return record("hiCarEngineAudioChannelChanged", numbers({stream, open}));
}

int EngineDouble::hiCarEngineChangeDrivingMode(bool driving)
{
    return record("hiCarEngineChangeDrivingMode", numbers({driving}));
}

int EngineDouble::hiCarEngineChangeSystemMuteState(bool mute)
{
    return record("hiCarEngineChangeSystemMuteState", numbers({mute}));
}

} // namespace dravo::test
