#pragma once

// The host's handle on the media side of a session, as an interface.

#include "libpavane/Sources/Core/CarPlayECNR.h"
#include "libpavane/Sources/Core/CarPlayStreamTypes.h"

#include <cstdint>

// The host's handle on the media side of a session: the answer to the audio-stream set-up
// handshake, stream controls of the media plug-in, microphone and HD-voice flags, and the
// echo-cancellation tuning identity. Results: 0 success, -1 failure.
class ICarPlayPlatformControl {
public:
    virtual ~ICarPlayPlatformControl() = default;
    // The host's device for the stream whose set-up is held is ready: the set-up goes on.
    virtual int postStreamDeviceReady(CarPlayStreamType type) = 0;
    // The host cannot give the held audio stream a device.
    virtual int postStreamDeviceNotAllowed(CarPlayStreamType type, void* stream) = 0;
    // Not supported by this head unit: always -1.
    virtual int releaseScreenStopPending() = 0;
    // Asks the plug-in to save the next video frame once.
    virtual int saveCapturedFrameBuffer() = 0;
    virtual int updateVolumeInfo(void* stream, uint32_t volume) = 0;
    virtual CarPlayECNRCheckSum getECNRCheckSum() = 0;
    virtual CarPlayECNRTuningInfo getECNRTuningInfo() = 0;
    virtual int forciblyStopAudioDevice(void* stream) = 0;
    virtual int forciblyStopScreenDevice(void* stream) = 0;
    virtual int muteAudio(void* stream, bool mute) = 0;
    virtual int setSurface(void* session, uint32_t surfaceId) = 0;
    virtual int setAudioMICMute(bool mute) = 0;
    virtual int setTelephonyHDVoice(bool on) = 0;
};
