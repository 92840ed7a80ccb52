#pragma once
// The last vehicle and system state that peers reported to the endpoint frame. Every setter
// compares, logs the transition or "is same", and answers whether something changed, so that
// the parsers pass on changes only. Used on the endpoint frame's thread only.

#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/ServiceTypes.h"

#include <cstddef>
#include <cstdint>

namespace qlm {

class QlmKInfo {
public:
    static const char* const kPowerStateName[11];
    static const char* const kPowerEventName[17];
    static const char* const kMmiStatusName[15];
    static const char* const kDiagStatusName[5];
    static const char* const kDiagBTDeactivationName[3];
    static const char* const kDiagBTAvailabilityName[4];
    static const char* const kDiagBTVisibilityName[4];
    static const char* const kBtStateName[5];
    static const char* const kWlanAPStateName[5];
    static const char* const kWlanBandName[5];

    // MMI event that marks the on-tel timer as expired.
    static constexpr uint32_t kMmiEventOnTelTimerExpired = 33;

    QlmKInfo();
    virtual ~QlmKInfo();
    QlmKInfo(const QlmKInfo&) = delete;
    QlmKInfo& operator=(const QlmKInfo&) = delete;

    bool SetPowerState(uint8_t state);
    bool SetPowerEvent(uint8_t event);
    // Answers whether power availability changed.
    bool SetMmiStatus(uint8_t status);
    bool SetMmiEvent(uint8_t event);
    bool SetOnteltimerExpired(bool expired);
    bool SetClamp15(uint8_t clamp);
    bool SetClamp50(uint8_t clamp);
    bool SetClampX(uint8_t clamp);
    // Both answer whether power availability changed.
    bool SetClampS(uint8_t clamp);
    bool SetComfortReady(uint8_t ready);
    bool SetHWMutePinState(uint8_t pin);

    bool SetDiagAA(uint8_t diag);
    bool SetDiagCP(uint8_t diag);
    bool SetDiagHC(uint8_t diag);
    bool SetDiagBT(uint8_t diag);
    // MirrorLink is always coded OFF once a coding has arrived.
    bool SetDiagML(uint8_t diag);
    bool SetDiagCL(uint8_t diag, uint8_t overWifi);
    // Both answer whether the derived Bluetooth coding changed.
    bool SetDiagBTDeactivation(uint8_t deactivation);
    bool SetDiagBTAvailablity(uint8_t availability);
    bool SetDiagBTVisibility(uint8_t visibility);
    // True once the Android Auto, CarPlay, MirrorLink, CarLife and HiCar codings have arrived.
    bool IsDiagAvailable() const;

    bool SetAAAlive(bool alive);
    bool SetCPAlive(bool alive);
    bool SetMLAlive(bool alive);
    bool SetCLAlive(bool alive);
    bool SetHCAlive(bool alive);
    bool SetBtAlive(bool alive);
    bool SetWlanAlive(bool alive);
    // Android Auto, CarPlay, CarLife and HiCar all ready (MirrorLink does not count).
    bool IsPontiloAlive() const;

    bool SetBtState(eBT_SWITCH_STATUS status, bool isReconnect);
    bool SetWlanAPState(eWIFI_SWITCH_STATUS status, bool isUserSwitchOn);
    bool SetWlanBand(bool band24, bool band5, bool functional);
    bool SetWiFiCredentials(const Indicate_BT_WIFI_Information& credentials);
    bool SetCountryCodeChange(bool isChange);
    // Answers the power availability when a door changed, else false.
    bool SetDoor(uint8_t driverSide, uint8_t coSide, uint8_t driverDoor, uint8_t coDoor);

    uint32_t getPowerState() const { return mPowerState; }
    uint32_t getMmiState() const { return mMmiState; }
    bool isPowerAvailable() const { return mPowerStateAvailable; }
    bool isHWMutePinOn() const { return mHWMutePin; }
    bool isOnTelTimerExpired() const { return mOnTelTimerExpired; }
    uint32_t getDiagAA() const { return mDiagAA; }
    uint32_t getDiagCP() const { return mDiagCP; }
    uint32_t getDiagML() const { return mDiagML; }
    uint32_t getDiagCL() const { return mDiagCL; }
    uint32_t getDiagHC() const { return mDiagHC; }
    uint32_t getDiagBT() const { return mDiagBT; }
    uint32_t getBtState() const { return mBtState; }
    bool isBtAlive() const { return mBtAlive; }
    bool isWlanAlive() const { return mWlanAlive; }
    uint32_t getWlanAPState() const { return mWlanAPState; }
    uint32_t getWlanBand() const { return mWlanBand; }
    bool isCountryCodeChange() const { return mCountryCodeChange; }

private:
    // Which setter asks for power availability to be derived again.
    enum class PowerInput { MmiStatus, ClampS, ComfortReady };
    bool UpdatePowerAvailable(PowerInput input, bool newValue);
    // The Bluetooth coding from the deactivation and the availability.
    bool UpdateDiagBT();
    bool SetDiag(uint32_t& field, uint8_t diag, const char* label);
    bool SetAlive(bool& field, bool alive, const char* label, const char* sameText);

    uint32_t mPowerState = 0;
    uint32_t mPowerEvent = 1;
    uint32_t mMmiState = 0;
    uint32_t mMmiEvent = 0;
    bool mOnTelTimerExpired = false;
    bool mClamp15 = false;
    bool mClamp50 = false;
    bool mClampS = false;
    bool mClampX = false;
    bool mComfortReady = false;
    bool mHWMutePin = false;
    bool mPowerStateAvailable = true;
    uint32_t mDiagAA = E_DIAG_STATUS_MAX;
    uint32_t mDiagCP = E_DIAG_STATUS_MAX;
    uint32_t mDiagML = E_DIAG_STATUS_MAX;
    uint32_t mDiagCL = E_DIAG_STATUS_MAX;
    uint32_t mDiagHC = E_DIAG_STATUS_MAX;
    uint32_t mDiagBT = E_DIAG_STATUS_MAX;
    uint32_t mDiagBTDeactivation = E_DIAG_BT_DEACTIVATION_MAX;
    uint32_t mDiagBTAvailability = E_DIAG_BT_AVAILABILITY_MAX;
    uint32_t mDiagBTVisibility = E_DIAG_BT_VISIBILITY_MAX;
    bool mAAAlive = false;
    bool mCPAlive = false;
    bool mMLAlive = false;
    bool mCLAlive = false;
    bool mHCAlive = false;
    bool mBtAlive = false;
    uint32_t mBtState = E_BT_STATE_OFF;
    bool mWlanAlive = false;
    uint32_t mWlanAPState = E_WLAN_AP_STATE_OFF;
    uint32_t mWlanBand = E_WLAN_BAND_NOTHING;
    bool mCountryCodeChange = false;
    Indicate_BT_WIFI_Information mWiFiCredentials{};
    uint8_t mDoorDriverSide = 0;
    uint8_t mDoorCoSide = 0;
    uint8_t mDoorDriver = 0;
    uint8_t mDoorCo = 0;
};

} // namespace qlm
