#pragma once

// The power manager's endpoint of the HiCar service.

#include "dravo/src/JORNservice/HC_service.h"

#include <atomic>
#include <cstdint>

// The head unit's power modes, as the power manager sends them.
enum ePowerMode : std::uint32_t {
    MMI_OFF = 0,
    MMI_STBY = 8,
    MMI_ON = 9,
    MMI_ON_TEL = 12,  // on for telephony only
};

// The power manager's endpoint (IPC id 63): the head unit's power mode becomes the engine's
// stand-by mode, and in the telephony mode the phone's call takes the audio source and its voice
// recognition stops; the power manager hears whether a HiCar call runs.
class CIPCPower : public CIPCService {
public:
    static constexpr unsigned char kCallTypePhone = 171;

    static CIPCPower* GetInstance();
    void receive_message(char* data, unsigned int length) override;

    // The last power mode received; MMI_OFF until the first.
    std::uint32_t getPowerState() const { return mPowerMode; }
    // Tells the power manager that a call of the type started (true) or ended.
    void sendCallState(unsigned char type, bool state);
    void send_message(char* buf, int length);

private:
    CIPCPower() = default;
    static CIPCPower* s_powerInstance;

    // Written on the receive thread, read by the projection-service endpoint's threads.
    std::atomic<std::uint32_t> mPowerMode{MMI_OFF};
};
