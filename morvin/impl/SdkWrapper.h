#pragma once

#include "common/HiCarRecords.h"
#include "morvin/API/HiCarTypes.h"
#include "morvin/impl/SystemRunState.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace morvin {

// The engine's one gateway to the HiCar SDK: starts and stops it, turns the head unit's
// requests into SDK calls and data messages for the phone.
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
    static std::mutex mSensorMutex;
    static HicarSystemRunState::SensorData mCurrentSensorData;

private:
    HicarSdkWrapper() = default;
    int sendText(int dataType, const std::string& text);

    static std::atomic<void*> mHiCarHandle;
    std::atomic<bool> mReconnect{false};
};

} // namespace morvin
