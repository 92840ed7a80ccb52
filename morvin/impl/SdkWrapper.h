#pragma once

// The engine's one gateway to the HiCar SDK: starts and stops it, turns the head unit's
// requests into SDK calls and data messages for the phone.

#include "common/HiCarRecords.h"
#include "morvin/API/HiCarTypes.h"
#include "morvin/impl/EngineClock.h"
#include "morvin/impl/SystemRunState.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace morvin {

class HicarSdkWrapper {
public:
    // Data types of the phone's data messages that the engine sends.
    static constexpr int kDataDayNight = 501;
    static constexpr int kDataNavFocus = 503;
    static constexpr int kDataCallState = 504;
    static constexpr int kDataDrivingMode = 506;
    static constexpr int kDataSensor = 510;
    static constexpr int kDataMediaRequest = 514;
    static constexpr std::size_t kRemoteObjectSize = 512;

    static HicarSdkWrapper& getInstance();

    int initHicar();
    void releaseHicar();
    // Releases the SDK when it was started and not released since: the process's end (exit,
    // quick_exit or the library's unload) does it once, so that the SDK ends its session with the
    // phone and its threads orderly.
    void releaseIfStarted();
    // The session ends: sensor and driving-mode sending stop.
    void releaseResource();

    void setVideoSurfaceId(int surfaceId);
    int factoryReset();
    int getHistoryDeviceList(HiCar_TrustPhoneInfo** list, unsigned count);
    int deleteHistroyDevice(const unsigned char* id, unsigned length);
    int touchEvent(const HiCar_TouchEventDetails& touch);
    int hardKeyEvent(const HiCar_KeyEventDetails& key);
    int getConnectType();
    int HiCarStartProjection();
    int HiCarPauseProjection();
    int HiCarStopProjection();
    int changeNativeNaivFocus(unsigned type);
    int changeCallState(bool available);
    int changeVRState(bool start, HiCar_WakeType wakeType);
    int changeDrivingMode(int state);
    int changeDayNightState(int state);
    int requestMediaData();
    // Sends the sensor record to the phone as a sensor document; 0 without a handle.
    int changeSensorData(const HicarSystemRunState::SensorData& data);
    // True when the records differ in any bit; the current one then becomes the last sent.
    static bool isSensorDataChanged(const HicarSystemRunState::SensorData& current,
                                    const HicarSystemRunState::SensorData& previous);
    // One round of each background loop; each returns the microseconds to wait before the next.
    // The sensor loop sends a changed record every second, every half second above 80 km/h,
    // once the phone has asked for sensor data; the drive loop sends the driving mode after
    // each change, three times a second apart.
    unsigned sensorLoopRound();
    unsigned driveLoopRound();
    static constexpr unsigned kSensorIdleMicros = 100000;
    static constexpr unsigned kSensorSlowMicros = 1000000;
    static constexpr unsigned kSensorFastMicros = 500000;
    static constexpr std::int32_t kSensorFastAboveSpeed = 80;
    static constexpr unsigned kDriveRoundMicros = 1000000;
    std::string getEngineVersion();
    void disconnectDevice();
    void enableReconnectFlag() { mReconnect = true; }
    void setDisconnectReason(std::uint8_t reason);

    // The SDK's handle, reported by the SDK while the engine registers its callbacks.
    static void setHandle(void* handle);
    static void* handle() { return mHiCarHandle.load(); }

    // Driving-mode messages sent since the last change; the drive loop sends while below 3.
    static std::atomic<std::int32_t> mDrivingModeCount;
    // Set while no sensor data is to be sent (until the phone asks for it).
    static std::atomic<bool> mSensorExit;
    // Guards mCurrentSensorData and mPreSensorData: the host's thread writes the current
    // record, the sensor loop compares and sends; a leaf.
    static std::mutex mSensorMutex;
    static HicarSystemRunState::SensorData mCurrentSensorData;
    // The record last sent, guarded by the sensor mutex.
    static HicarSystemRunState::SensorData mPreSensorData;

private:
    HicarSdkWrapper() = default;
    int sendText(int dataType, const std::string& text);
    void startLoops();

    static std::atomic<void*> mHiCarHandle;
    std::atomic<bool> mReconnect{false};
    // Set by initHicar, cleared by releaseHicar.
    std::atomic<bool> mStarted{false};
    // The clock the loops were started on: one pair of loops per clock, however often the
    // SDK is started again.
    // Guards mLoopsClock: taken by the thread that starts the SDK; a leaf.
    std::mutex mLoopsMutex;
    std::shared_ptr<CEngineClock> mLoopsClock;
};

} // namespace morvin
