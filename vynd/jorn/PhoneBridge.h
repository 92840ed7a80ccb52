#pragma once

// The base of the bridges to the technologies that carry the phone's calls.

#include "vynd/jorn/TechnologyBridge.h"

namespace vyn {

// The sends that the technologies carrying the phone's calls (CarPlay, HiCar) add.
class CPhoneBridge : public CTechnologyBridge {
public:
    // The bridge of a technology that carries calls, made on first use: CarPlay or HiCar; null
    // for any other technology.
    static CPhoneBridge* ofTechnology(eTechnology technology);

    void sendCallStateTransitions(const stCallStateRransitions& transition);
    void sendRequestDTMF(const stRequestSendDTMFTones& tones);
    // Only the microphone mute state is set; every other byte of the record is zero.
    void sendBraxPhoneInstances(const unsigned int& micMuteState);
    void sendOemIconPresent(const bool& present);

protected:
    using CTechnologyBridge::CTechnologyBridge;
};

} // namespace vyn
