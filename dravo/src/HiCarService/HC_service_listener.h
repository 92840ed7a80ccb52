#pragma once

// The receiver of the HiCar engine's notices.

#include "morvin/API/HiCar_CarListener.h"

// Receives the engine's notices on the engine's threads and hands each to the endpoint that
// acts on it. It has no state of its own.
class CHiCarServiceListener : public HiCar_CarListener {
public:
    static CHiCarServiceListener* GetInstance();

    void HiCarNcmIPInfoNotify(std::string ip, unsigned short port) override;
    void HiCarConnectStateChanged(HiCar_ConnectState state) override;
    void HiCarDisconnectReason(HiCar_DisconnectReason reason) override;
    void HiCarProjectionStateChanged(HiCar_DeviceProjection state) override;
    void HiCarCallStateChanged(HiCar_CallState state) override;
    void HiCarNaviStateChanged(HiCar_NavFocus state) override;
    void HiCarVoiceStateChanged(HiCar_VoiceState state) override;
    void HiCarRequestAudioFocus(std::string requestId, HiCar_AudioStreamType type, HiCar_AudioFocus focus) override;
    void HiCarAbandonAudioFocus() override;
    void HiCarMediaDataChanged(HiCar_MediaData data) override;
    void HiCarCallDataChanged(HiCar_CallData data) override;
    void HiCarMicStateChanged(HiCar_MicChannel channel) override;

private:
    CHiCarServiceListener() = default;
    static CHiCarServiceListener* s_instance;
};
