#pragma once

// The platform control: the host's handle on the media side of a session.

#include "libpavane/Sources/Core/ICarPlayPlatformControl.h"

// The platform control: no state of its own; it works on the context manager, the
// configuration and the media plug-in's audio and screen controls.
class CarPlayPlatformControlImp : public ICarPlayPlatformControl {
public:
    int postStreamDeviceReady(CarPlayStreamType type) override;
    int postStreamDeviceNotAllowed(CarPlayStreamType type, void* stream) override;
    int releaseScreenStopPending() override;
    int saveCapturedFrameBuffer() override;
    int updateVolumeInfo(void* stream, uint32_t volume) override;
    CarPlayECNRCheckSum getECNRCheckSum() override;
    CarPlayECNRTuningInfo getECNRTuningInfo() override;
    int forciblyStopAudioDevice(void* stream) override;
    int forciblyStopScreenDevice(void* stream) override;
    int muteAudio(void* stream, bool mute) override;
    int setSurface(void* session, uint32_t surfaceId) override;
    int setAudioMICMute(bool mute) override;
    int setTelephonyHDVoice(bool on) override;

    static int CONVERT_ERROR(int status) { return status == 0 ? 0 : -1; }
};
