#pragma once

#include "morvin/API/kastrel_api.h"
#include "testsupport/WakingCount.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace dravo::test {

// The HiCar engine as the service's tests play it: linked in place of libmorvin, it is what
// kastrel_api::getInstance() answers. It records every call as one text, "operation(arguments)",
// logs it as "[engine double] <call>" (so a test sees the calls of a dravo process in its
// output), answers scripted results (0 where none is set) and lets a test fire the listener's
// notices on threads of its own, as the engine does.
class EngineDouble : public kastrel_api {
public:
    static EngineDouble& instance();

    std::vector<std::string> calls() const;
    void clearCalls();
    // Waits until a call beginning with the text has been recorded.
    bool waitForCall(const std::string& prefix, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Waits until the operation has been called once in the process, whatever clearCalls did
    // since: what the service does once per process (the listener's registration) is seen by
    // every case, not only the first.
    bool waitForCalledOnce(const std::string& operation, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // The result of later calls of one operation.
    void setResult(const std::string& operation, int result);
    void setText(const std::string& operation, const std::string& text);
    // The trusted phones that hiCarEngineGetHistoryDeviceList hands out.
    void setTrustedPhones(std::vector<HiCar_TrustPhoneInfo> phones);
    HiCar_CarListener* listener() const;
    // Touch and hard-key calls so far, recorded or not. A benchmark turns the recording of calls
    // off, so that it measures the service rather than the double's bookkeeping.
    std::uint64_t touchCalls() const { return mTouchCalls.value(); }
    std::uint64_t keyCalls() const { return mKeyCalls.value(); }
    // Wait, asleep, until there have been `count` touch (or hard-key) calls; false at the limit.
    // Each call wakes the waiter, so a benchmark's sender can sleep until its record arrived.
    bool waitForTouchCalls(std::uint64_t count, std::chrono::milliseconds limit = std::chrono::seconds(10));
    bool waitForKeyCalls(std::uint64_t count, std::chrono::milliseconds limit = std::chrono::seconds(10));
    void setRecording(bool recording) { mRecording = recording; }
    // Work done on the caller's thread at each touch and hard-key call, before it is counted (none
    // when null): a benchmark spends a measurement's cost on the service's side there, where its
    // input reaches the engine.
    void setInputWork(void (*work)()) { mInputWork = work; }

    int hiCarEngineInit(HiCar_SystemConfigInfo& config) override;
    int hiCarEngineRegisterListener(HiCar_CarListener* listener) override;
    void hiCarEngineRelease() override;
    int hiCarEngineFactoryReset() override;
    int hiCarEngineGetHistoryDeviceList(HiCar_TrustPhoneInfo** list, unsigned count) override;
    int hiCarEngineStartConnection(std::string usbSerial) override;
    int hiCarEngineDeleteHistroyDevice(const unsigned char* id, unsigned length) override;
    int hiCarEngineDisconnect(HiCar_DisconnectReason reason) override;
    int hiCarEngineGetConnectionType() override;
    int hiCarEngineSetSurfaceID(int surfaceId) override;
    int hiCarEngineChangeProjectionState(bool isShow) override;
    int hiCarEngineTouch(HiCar_TouchEventDetails& touch) override;
    int hiCarEngineHardKey(HiCar_KeyEventDetails& key) override;
    int hiCarEngineAudioSourceChanged(HiCar_AudioSource source, HiCar_AudioFocus focus) override;
    int hiCarEngineAudioPlaybackControl(bool play) override;
    int hiCarEngineResponseAudioFocus(std::string requestId, bool granted, HiCar_AUDIO_STREAM_ID stream) override;
    int hiCarEngineChangeVRState(bool start, HiCar_WakeType wakeType) override;
    int hiCarEngineChangeDayNightState(HiCar_DayNightStatus state) override;
    int hiCarEngineChangeNativeNaviState(HiCar_NavFocus focus) override;
    int hiCarEngineChangeDrivingGear(HiCar_DrivingGear gear) override;
    int hiCarEngineChangeStandByMode(bool standBy) override;
    int hiCarEngineChangeAcceleration(const HiCar_AccelerationData& data) override;
    int hiCarEngineChangeGyroscope(const HiCar_GyroscopeData& data) override;
    int hiCarEngineChangeLocation(const HiCar_Location_GPGGA& gga, const HiCar_Location_GPRMC& rmc) override;
    int hiCarEngineChangeDriving(const HiCar_DrivingData& data) override;
    std::string hiCarEngineGetEngineVersion() override;
    std::string hiCarEngineGetHiCarSDKVersion() override;
    int hiCarEngineIsSameDevice(const char* usbSerial, unsigned serialLength, const char* mac,
                                unsigned macLength) override;
    std::string hiCarEngineGetCurrentDeviceBtMacAddress() override;
    int hiCarEngineChangeMicState(HiCar_MicChannel channel, bool on) override;
    int hiCarEngineAudioChannelChanged(HiCar_AUDIO_STREAM_ID stream, bool open) override;
    int hiCarEngineChangeDrivingMode(bool driving) override;
    int hiCarEngineChangeSystemMuteState(bool mute) override;

private:
    int record(const std::string& operation, const std::string& arguments);
    std::string text(const std::string& operation, const std::string& arguments);
    void doInputWork() const
    {
        if (void (*work)() = mInputWork.load()) {
            work();
        }
    }

    mutable std::mutex mMutex;
    std::condition_variable mCalled;
    std::vector<std::string> mCalls;
    std::set<std::string> mOperationsCalled;  // never cleared
    std::map<std::string, int> mResults;
    std::map<std::string, std::string> mTexts;
    std::vector<HiCar_TrustPhoneInfo> mPhones;
    HiCar_CarListener* mListener = nullptr;
    zorv::test::WakingCount mTouchCalls;
    zorv::test::WakingCount mKeyCalls;
    std::atomic<bool> mRecording{true};
    std::atomic<void (*)()> mInputWork{nullptr};
};

} // namespace dravo::test
