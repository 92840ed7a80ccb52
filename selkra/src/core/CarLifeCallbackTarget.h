#pragma once

// What the engine's callbacks and the session's modules reach of the session core: the session's
// state, its modules and the handlers of the phone's reports. The session core is the one target
// of a running service; the engine passes it back as the callbacks' context.

#include "platform/mediasdk/carlife/CinemoCarLife.h"

#include <mutex>

class CCarLifeSession;
class CCinemoCarLifeBT;
class CCinemoCarLifeInput;

class CarLifeCallbackTarget {
public:
    virtual ~CarLifeCallbackTarget() = default;

    virtual CCarLifeSession* session() = 0;
    // Keeps the session's modules from being made or destroyed while the holder uses them; the
    // engine's threads hold it around every use of bluetooth() and input().
    virtual std::unique_lock<std::recursive_mutex> lockModules() = 0;
    // The session's modules; null outside a session.
    virtual CCinemoCarLifeBT* bluetooth() = 0;
    virtual CCinemoCarLifeInput* input() = 0;

    virtual void onBeginCarLifeSession() = 0;
    virtual void onEndCarLifeSession() = 0;
    virtual void OnDeviceInfo(const char* os, const char* btAddress) = 0;
    virtual void onVideoInitDone(uint32_t width, uint32_t height, uint32_t framerate) = 0;
    virtual void onCarLifeFocusEvent(int32_t state) = 0;
    virtual void onTelephoneState(int32_t state) = 0;
    virtual void onGotoDesktop() = 0;
    virtual void onMediaPlayStatus(bool playing) = 0;
    virtual void onTTSPlayStatus(bool playing) = 0;
    virtual void onSpeechPlayStatus(bool playing) = 0;
    virtual void onStartMic() = 0;
    virtual void onStopMic() = 0;
    virtual void onStartVRSession() = 0;
    virtual void onStopVRSession() = 0;
    virtual void setMicState(int32_t state) = 0;
    virtual void onNavStatus(int32_t state) = 0;
    virtual void onPhoneState(int32_t state) = 0;
    virtual void onHandleDTMFCode(char code) = 0;
    virtual void onBTIdentifyResult(int32_t status) = 0;
    virtual void onBTOOBInfo(const char* address, int32_t status) = 0;
    virtual void onMediaInfo(const CinemoCarLifeMediaInfo& info) = 0;
    virtual void onMediaProgress(int32_t position) = 0;
    virtual void onNavNextTurnInfo(const CinemoCarLifeNextTurnInfo* info) = 0;
    virtual void onSubscribeSensor(const CinemoCarLifeSensorSubscription& subscription) = 0;
    virtual void onSensorStartStop(bool start) = 0;
};
