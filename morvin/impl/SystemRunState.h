#pragma once

// The run state the SDK asks about, each item under its own lock.

#include "common/HiCarRecords.h"
#include "morvin/API/HiCarTypes.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace morvin {

// A value that several threads read and write, with its own lock.
class GuardedValue {
public:
    explicit GuardedValue(std::int32_t initial = 0) : mValue(initial) {}
    std::int32_t get() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mValue;
    }
    void set(std::int32_t value)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mValue = value;
    }

private:
    // Guards mValue: taken by any thread that reads or sets it; a leaf.
    mutable std::mutex mMutex;
    std::int32_t mValue;
};

// The situation of the head unit and the phone that the engine's threads share: driving mode,
// audio sources, projection, voice, call and microphone states, mute, the phone's media and
// call records and the connection states waiting to be reported.
class HicarSystemRunState {
public:
    struct SensorData {
        float accelerationX, accelerationY, accelerationZ;
        float gyroscopeX, gyroscopeY, gyroscopeZ;
        std::int32_t speed;
    };

    static HicarSystemRunState& getInstance();

    // Subscribes the day/night, drive-mode and surface-id properties.
    void subcribPropertyChanged();
    int UpdateAudioSource(std::int32_t source);
    void setDriveringMode(bool driving);
    void setNaviStatus(int status);
    void setSystemMuteState(bool mute);
    bool isScreenProjectionAvailable();
    // Clears what belongs to one phone session (on every disconnection).
    void resetAllState();

    static void dayNightEntityValueChanged(unsigned id, int value);
    static void driveModeEntityValueChanged(unsigned id, int value);
    static void surfaceIdChanged(unsigned id, int value);

    // The media and call records are written by the SDK's threads and read, for a notice, on
    // the completion thread; both go through their lock. The media record's icon buffers are
    // valid while `visit` runs, so a reader that keeps icon bytes copies them there.
    void updateMediaData(const std::function<void(HiCar_MediaData&)>& change);
    void visitMediaData(const std::function<void(const HiCar_MediaData&)>& visit);
    void updateCallData(const std::function<void(HiCar_CallData&)>& change);
    HiCar_CallData getCallData();

    // Connection states waiting to be reported, oldest first.
    void pushConnectState(std::int32_t state);
    // The oldest waiting state; false when none waits.
    bool popConnectState(std::int32_t& state);

    GuardedValue standBy;
    GuardedValue drivingMode;
    GuardedValue previousAudioSource;
    GuardedValue currentAudioSource;
    GuardedValue projectionState;
    GuardedValue voiceState;
    GuardedValue callState;
    GuardedValue micChannel;

    bool getMute();

private:
    HicarSystemRunState() = default;
    static void freeIcons(HiCar_MediaData& media);

    // Guards mMute: the host's thread sets, the SDK's callbacks read; a leaf.
    std::mutex mMuteMutex;
    bool mMute = false;
    // Guards mMedia: the host's thread updates, the SDK's callbacks visit; a leaf.
    std::mutex mMediaMutex;
    HiCar_MediaData mMedia;
    // Guards mCall: the host's thread updates, the SDK's callbacks read; a leaf.
    std::mutex mCallMutex;
    HiCar_CallData mCall;
    // Guards mConnectStates: the SDK's callbacks push, the event loop pops; a leaf.
    std::mutex mConnectStateMutex;
    std::deque<std::int32_t> mConnectStates;
};

} // namespace morvin
