#pragma once

// The audio side of the media plug-in as the framework sees it. The plug-in derives its own
// control; this base stands in when the plug-in or its factory is missing, and each operation
// then only logs.

#include "platform/airplay/Status.h"

#include <cstdint>

class CarPlayECNRTuningInfo;

class PlatformAudioControl {
public:
    PlatformAudioControl() = default;
    virtual ~PlatformAudioControl() = default;
    PlatformAudioControl(const PlatformAudioControl&) = delete;
    PlatformAudioControl& operator=(const PlatformAudioControl&) = delete;

    // `context` is the context of the AirPlay delegates; plug-ins treat it as opaque.
    virtual void handleServerStarted(void* context);
    virtual void handleServerStopped(void* context);
    virtual void handleSessionCreated(void* context);
    virtual void handleSessionStarted(void* context);
    virtual void handleSessionFinalized(void* context);
    virtual void mute(void* audioStream, bool mute);
    virtual void stopForcibly(void* audioStream);
    virtual void audioStreamNotAllowed(void* audioStream);
    virtual void updateVolumeInfo(void* info, uint32_t value);
    // The base answers kUnsupportedTypeErr.
    virtual OSStatus getECNRTuningInfo(CarPlayECNRTuningInfo* info);
};
