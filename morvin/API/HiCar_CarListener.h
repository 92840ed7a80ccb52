#pragma once

// What the engine reports to the HiCar service. Every operation has an empty default, so an
// implementation overrides what it needs.

#include "morvin/API/HiCarTypes.h"

#include <string>

// The engine calls the listener on two of its own threads: the connection state, disconnect
// reason, projection state, audio-focus request and release, media and call data and the
// link address on one; the call, navigation, voice and microphone states on the other. Each
// thread makes one call at a time, but the two run at once, so an implementation must be
// thread-safe. A listener operation must not call `hiCarEngineRelease`.
class HiCar_CarListener {
public:
    virtual void HiCarNcmIPInfoNotify(std::string, unsigned short) {}
    virtual void HiCarConnectStateChanged(HiCar_ConnectState) {}
    virtual void HiCarDisconnectReason(HiCar_DisconnectReason) {}
    virtual void HiCarProjectionStateChanged(HiCar_DeviceProjection) {}
    virtual void HiCarCallStateChanged(HiCar_CallState) {}
    virtual void HiCarNaviStateChanged(HiCar_NavFocus) {}
    virtual void HiCarVoiceStateChanged(HiCar_VoiceState) {}
    virtual void HiCarRequestAudioFocus(std::string, HiCar_AudioStreamType, HiCar_AudioFocus) {}
    virtual void HiCarAbandonAudioFocus() {}
    virtual void HiCarMediaDataChanged(HiCar_MediaData) {}
    virtual void HiCarCallDataChanged(HiCar_CallData) {}
    virtual void HiCarMicStateChanged(HiCar_MicChannel) {}

protected:
    // The service owns its listener; the engine never deletes it.
    ~HiCar_CarListener() = default;
};
