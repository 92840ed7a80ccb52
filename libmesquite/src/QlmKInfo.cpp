// The last vehicle and system state that peers reported to the endpoint frame.
#include "libmesquite/src/QlmKInfo.h"

#include "libmesquite/src/KLog.h"

#include <cstring>

namespace qlm {

const char* const QlmKInfo::kPowerStateName[11] = {
    "OFF", "ON", "STANDBY", "CRIT_TEMPR", "STANDBY_RESTRICTED", "ON_DIAG", "CUSTOMER_SWDL", "ON_TEL", "ON_SWDL",
    "STANDBY_PWR_SAVE", "ON_DELAY"};
const char* const QlmKInfo::kPowerEventName[17] = {
    "CLAMP_S_ON", "CLAMP_S_OFF", "CLAMP_15_ON", "CLAMP_15_OFF", "HK_DISPLAY", "HK", "ONOFF", "OTHER", "HK_RADIO",
    "HK_MEDIA", "HK_TEL", "HK_NAV", "HK_MENU", "HK_CAR", "HK_TONE", "HK_MAP", "HK_SOURCE"};
const char* const QlmKInfo::kMmiStatusName[15] = {
    "OFF", "RTC", "IOC", "ONLINE", "ONLINE_IOC", "DCI", "STBY_PWRSAV1", "STBY_PWRSAV2", "STBY", "ON", "ON_NODISP",
    "ON_DIAG", "ON_TEL", "ON_SWDL", "STBY_RESTRICT"};
const char* const QlmKInfo::kDiagStatusName[5] = {"OFF", "ON", "USB_ONLY", "WL_ONLY", "MAX"};
const char* const QlmKInfo::kDiagBTDeactivationName[3] = {"OFF", "ON", "MAX"};
const char* const QlmKInfo::kDiagBTAvailabilityName[4] = {"NOT_AVAILABLE", "AVAILABLE_WITHOUT_LOW_ENERGY",
                                                          "AVAILABLE_WITH_LOW_ENERGY", "MAX"};
const char* const QlmKInfo::kDiagBTVisibilityName[4] = {"OFF", "AUTO", "ON", "MAX"};
const char* const QlmKInfo::kBtStateName[5] = {"OFF", "ONING", "ON", "ON_BY_USER", "OFFING"};
const char* const QlmKInfo::kWlanAPStateName[5] = {"OFF", "ONING", "ON", "ON_BY_USER", "OFFING"};
const char* const QlmKInfo::kWlanBandName[5] = {"OFF", "2_4G", "5G", "NOTHING", "BOTH"};

namespace {

template <std::size_t N>
const char* nameOf(const char* const (&table)[N], uint32_t value)
{
    return value < N ? table[value] : "UNKNOWN";
}

// Compares and stores a value logged by its name in `table`.
template <std::size_t N>
bool setNamed(uint32_t& field, uint32_t value, const char* const (&table)[N], const char* label)
{
    if (field == value) {
        KLOG_DEBUG("%s: %s is same", label, nameOf(table, value));
        return false;
    }
    KLOG_INFO("%s: %s > %s", label, nameOf(table, field), nameOf(table, value));
    field = value;
    return true;
}

// Compares a flag with the received byte itself, stores whether the byte is set.
bool setFlagFromByte(bool& field, uint8_t value, const char* label)
{
    if (static_cast<uint8_t>(field) == value) {
        KLOG_DEBUG("%s: %d is same", label, value);
        return false;
    }
    KLOG_INFO("%s: %d > %d", label, field ? 1 : 0, value);
    field = value != 0;
    return true;
}

bool isMmiOn(uint32_t mmi)
{
    return (mmi >= 9 && mmi <= 11) || mmi == 13;  // ON, ON_NODISP, ON_DIAG, ON_SWDL
}

bool isMmiStandby(uint32_t mmi)
{
    return mmi >= 6 && mmi <= 8;  // STBY_PWRSAV1, STBY_PWRSAV2, STBY
}

constexpr uint32_t kMmiOnTel = 12;

} // namespace

QlmKInfo::QlmKInfo()
{
    KLOG_VERBOSE("constructor ptr:%p", static_cast<void*>(this));
}

QlmKInfo::~QlmKInfo()
{
    KLOG_VERBOSE("destructor ptr:%p", static_cast<void*>(this));
}

bool QlmKInfo::SetPowerState(uint8_t state)
{
    if (state > 10) {
        KLOG_WARN("invalid state:%d", state);
        return false;
    }
    return setNamed(mPowerState, state, kPowerStateName, "power_state");
}

bool QlmKInfo::SetPowerEvent(uint8_t event)
{
    if (event > 16) {
        KLOG_WARN("invalid event:%d", event);
        return false;
    }
    return setNamed(mPowerEvent, event, kPowerEventName, "power_event");
}

bool QlmKInfo::SetMmiStatus(uint8_t status)
{
    if (status > 14) {
        KLOG_WARN("invalid status:%d", status);
        return false;
    }
    if (mMmiState == status) {
        KLOG_DEBUG("mmi_state: %s is same", nameOf(kMmiStatusName, status));
        return false;
    }
    KLOG_INFO("comfortReady: %d mmi_state: %s > %s", mComfortReady ? 1 : 0, nameOf(kMmiStatusName, mMmiState),
              nameOf(kMmiStatusName, status));
    mMmiState = status;
    return UpdatePowerAvailable(PowerInput::MmiStatus, false);
}

bool QlmKInfo::SetMmiEvent(uint8_t event)
{
    bool changed = false;
    if (mMmiEvent == event) {
        KLOG_DEBUG("mmi_event: %d is same", event);
    } else {
        KLOG_INFO("mmi_event: %d > %d", mMmiEvent, event);
        mMmiEvent = event;
        changed = true;
    }
    if (event == kMmiEventOnTelTimerExpired) {
        SetOnteltimerExpired(true);
    }
    return changed;
}

bool QlmKInfo::SetOnteltimerExpired(bool expired)
{
    if (mOnTelTimerExpired == expired) {
        KLOG_DEBUG("onteltimer expired: %d is same", expired ? 1 : 0);
        return false;
    }
    KLOG_INFO("onteltimer expired: %d > %d", mOnTelTimerExpired ? 1 : 0, expired ? 1 : 0);
    mOnTelTimerExpired = expired;
    return true;
}

bool QlmKInfo::SetClamp15(uint8_t clamp)
{
    return setFlagFromByte(mClamp15, clamp, "clamp15");
}

bool QlmKInfo::SetClamp50(uint8_t clamp)
{
    return setFlagFromByte(mClamp50, clamp, "clamp50");
}

bool QlmKInfo::SetClampX(uint8_t clamp)
{
    return setFlagFromByte(mClampX, clamp, "clampX");
}

bool QlmKInfo::SetHWMutePinState(uint8_t pin)
{
    return setFlagFromByte(mHWMutePin, pin, "HWMutePinState");
}

bool QlmKInfo::SetClampS(uint8_t clamp)
{
    const bool value = clamp != 0;
    if (mClampS == value) {
        KLOG_DEBUG("clampS: %d is same", value ? 1 : 0);
        return false;
    }
    KLOG_INFO("mmiStatus: %s clampS: %d > %d", nameOf(kMmiStatusName, mMmiState), mClampS ? 1 : 0, value ? 1 : 0);
    mClampS = value;
    return UpdatePowerAvailable(PowerInput::ClampS, value);
}

bool QlmKInfo::SetComfortReady(uint8_t ready)
{
    const bool value = ready != 0;
    if (mComfortReady == value) {
        KLOG_DEBUG("comfortReady: %d is same", value ? 1 : 0);
        return false;
    }
    KLOG_INFO("mmiStatus: %s comfortReady: %d > %d", nameOf(kMmiStatusName, mMmiState), mComfortReady ? 1 : 0,
              value ? 1 : 0);
    mComfortReady = value;
    return UpdatePowerAvailable(PowerInput::ComfortReady, value);
}

bool QlmKInfo::UpdatePowerAvailable(PowerInput input, bool newValue)
{
    bool available = false;
    if (isMmiOn(mMmiState)) {
        SetOnteltimerExpired(false);
        available = true;
    } else if (isMmiStandby(mMmiState)) {
        const bool expired = input == PowerInput::ComfortReady ? mMmiEvent == kMmiEventOnTelTimerExpired
                                                               : mOnTelTimerExpired;
        if (expired) {
            KLOG_INFO("mmi_on_tel timer expire");
            available = false;
        } else {
            available = input == PowerInput::ClampS ? mClampS : mComfortReady;
        }
    } else if (mMmiState == kMmiOnTel) {
        if (input == PowerInput::MmiStatus || newValue) {
            return false;
        }
        available = false;
    }
    if (available == mPowerStateAvailable) {
        return false;
    }
    KLOG_INFO("PowerStateAvailable: %d > %d", mPowerStateAvailable ? 1 : 0, available ? 1 : 0);
    mPowerStateAvailable = available;
    return true;
}

bool QlmKInfo::SetDiag(uint32_t& field, uint8_t diag, const char* label)
{
    if (diag > E_DIAG_STATUS_WL_ONLY) {
        KLOG_WARN("invalid diag:%d", diag);
        return false;
    }
    return setNamed(field, diag, kDiagStatusName, label);
}

bool QlmKInfo::SetDiagAA(uint8_t diag)
{
    return SetDiag(mDiagAA, diag, "aa");
}

bool QlmKInfo::SetDiagCP(uint8_t diag)
{
    return SetDiag(mDiagCP, diag, "cp");
}

bool QlmKInfo::SetDiagHC(uint8_t diag)
{
    return SetDiag(mDiagHC, diag, "hc");
}

bool QlmKInfo::SetDiagBT(uint8_t diag)
{
    return SetDiag(mDiagBT, diag, "bt");
}

bool QlmKInfo::SetDiagML(uint8_t diag)
{
    if (diag > E_DIAG_STATUS_WL_ONLY) {
        KLOG_WARN("invalid diag:%d", diag);
        return false;
    }
    if (mDiagML == diag) {
        KLOG_DEBUG("ml: %s is same", nameOf(kDiagStatusName, diag));
        return false;
    }
    // MirrorLink is no longer offered: whatever the coding says, it is stored as OFF.
    KLOG_INFO("ml: %s > %s even if %s due to deletingML", nameOf(kDiagStatusName, mDiagML),
              nameOf(kDiagStatusName, E_DIAG_STATUS_OFF), nameOf(kDiagStatusName, diag));
    mDiagML = E_DIAG_STATUS_OFF;
    return true;
}

bool QlmKInfo::SetDiagCL(uint8_t diag, uint8_t overWifi)
{
    if (diag > E_DIAG_STATUS_ON) {
        KLOG_WARN("invalid diag:%d over_wifi:%d", diag, overWifi);
        return false;
    }
    uint32_t coding = E_DIAG_STATUS_OFF;
    if (diag == E_DIAG_STATUS_ON) {
        coding = overWifi != 0 ? E_DIAG_STATUS_USB_ONLY : E_DIAG_STATUS_ON;
    }
    return setNamed(mDiagCL, coding, kDiagStatusName, "cl");
}

bool QlmKInfo::SetDiagBTDeactivation(uint8_t deactivation)
{
    if (deactivation > E_DIAG_BT_DEACTIVATION_ON) {
        KLOG_WARN("invalid diag:%d", deactivation);
        return false;
    }
    if (!setNamed(mDiagBTDeactivation, deactivation, kDiagBTDeactivationName, "deactivation")) {
        return false;
    }
    return UpdateDiagBT();
}

bool QlmKInfo::SetDiagBTAvailablity(uint8_t availability)
{
    if (availability > E_DIAG_BT_AVAILABLE_WITH_LOW_ENERGY) {
        KLOG_WARN("invalid availability:%d", availability);
        return false;
    }
    if (!setNamed(mDiagBTAvailability, availability, kDiagBTAvailabilityName, "availability")) {
        return false;
    }
    return UpdateDiagBT();
}

bool QlmKInfo::SetDiagBTVisibility(uint8_t visibility)
{
    if (visibility > E_DIAG_BT_VISIBILITY_ON) {
        KLOG_WARN("invalid visibility:%d", visibility);
        return false;
    }
    return setNamed(mDiagBTVisibility, visibility, kDiagBTVisibilityName, "visibility");
}

bool QlmKInfo::UpdateDiagBT()
{
    if (mDiagBTDeactivation == E_DIAG_BT_DEACTIVATION_MAX || mDiagBTAvailability == E_DIAG_BT_AVAILABILITY_MAX) {
        return false;
    }
    const bool available = mDiagBTAvailability == E_DIAG_BT_AVAILABLE_WITHOUT_LOW_ENERGY ||
                           mDiagBTAvailability == E_DIAG_BT_AVAILABLE_WITH_LOW_ENERGY;
    const bool on = available && mDiagBTDeactivation == E_DIAG_BT_DEACTIVATION_ON;
    return SetDiagBT(on ? E_DIAG_STATUS_ON : E_DIAG_STATUS_OFF);
}

bool QlmKInfo::IsDiagAvailable() const
{
    if (mDiagAA == E_DIAG_STATUS_MAX || mDiagCP == E_DIAG_STATUS_MAX || mDiagML == E_DIAG_STATUS_MAX ||
        mDiagCL == E_DIAG_STATUS_MAX || mDiagHC == E_DIAG_STATUS_MAX) {
        KLOG_DEBUG("diag not ready aa:%d cp:%d ml:%d cl:%d hc:%d", mDiagAA, mDiagCP, mDiagML, mDiagCL, mDiagHC);
        return false;
    }
    return true;
}

bool QlmKInfo::SetAlive(bool& field, bool alive, const char* label, const char* sameText)
{
    if (field == alive) {
        KLOG_DEBUG("%s: %d is same", sameText, alive ? 1 : 0);
        return false;
    }
    KLOG_INFO("%s: %d > %d", label, field ? 1 : 0, alive ? 1 : 0);
    field = alive;
    return true;
}

bool QlmKInfo::SetAAAlive(bool alive)
{
    return SetAlive(mAAAlive, alive, "aaAlive", "aaAlive");
}

bool QlmKInfo::SetCPAlive(bool alive)
{
    return SetAlive(mCPAlive, alive, "cpAlive", "c[Alive");
}

bool QlmKInfo::SetMLAlive(bool alive)
{
    return SetAlive(mMLAlive, alive, "mlAlive", "mlAlive");
}

bool QlmKInfo::SetCLAlive(bool alive)
{
    return SetAlive(mCLAlive, alive, "clAlive", "clAlive");
}

bool QlmKInfo::SetHCAlive(bool alive)
{
    return SetAlive(mHCAlive, alive, "hcAlive", "hcAlive");
}

bool QlmKInfo::SetBtAlive(bool alive)
{
    return SetAlive(mBtAlive, alive, "btAlive", "btAlive");
}

bool QlmKInfo::SetWlanAlive(bool alive)
{
    return SetAlive(mWlanAlive, alive, "wlanAlive", "wlanAlive");
}

bool QlmKInfo::IsPontiloAlive() const
{
    return mAAAlive && mCPAlive && mCLAlive && mHCAlive;
}

bool QlmKInfo::SetBtState(eBT_SWITCH_STATUS status, bool isReconnect)
{
    uint32_t state = E_BT_STATE_OFF;
    switch (status) {
    case eBT_SWITCH_OFF: state = E_BT_STATE_OFF; break;
    case eBT_SWITCH_ONING: state = E_BT_STATE_ONING; break;
    case eBT_SWITCH_ON: state = isReconnect ? E_BT_STATE_ON_BY_USER : E_BT_STATE_ON; break;
    case eBT_SWITCH_OFFING: state = E_BT_STATE_OFF; break;
    default:
        KLOG_WARN("invalid btState:%d", static_cast<int>(status));
        return false;
    }
    return setNamed(mBtState, state, kBtStateName, "btState");
}

bool QlmKInfo::SetWlanAPState(eWIFI_SWITCH_STATUS status, bool isUserSwitchOn)
{
    uint32_t state = E_WLAN_AP_STATE_OFF;
    switch (status) {
    case eWIFI_SWITCH_OFF: state = E_WLAN_AP_STATE_OFF; break;
    case eWIFI_SWITCH_ONING: state = E_WLAN_AP_STATE_ONING; break;
    case eWIFI_SWITCH_ON: state = isUserSwitchOn ? E_WLAN_AP_STATE_ON_BY_USER : E_WLAN_AP_STATE_ON; break;
    case eWIFI_SWITCH_OFFING: state = E_WLAN_AP_STATE_OFFING; break;
    default:
        KLOG_WARN("invalid wlanAPState:%d", static_cast<int>(status));
        return false;
    }
    return setNamed(mWlanAPState, state, kWlanAPStateName, "wlanAPState");
}

bool QlmKInfo::SetWlanBand(bool band24, bool band5, bool functional)
{
    uint32_t band = E_WLAN_BAND_OFF;
    if (band24) {
        band = band5 ? E_WLAN_BAND_BOTH : E_WLAN_BAND_2_4G;
    } else if (band5) {
        band = E_WLAN_BAND_5G;
    } else if (mWlanBand != E_WLAN_BAND_OFF) {
        if (!mPowerStateAvailable) {
            KLOG_INFO("skip if power isn't available");
            return false;
        }
        if (functional) {
            KLOG_INFO("skip if wait for switch_on");
            return false;
        }
    }
    return setNamed(mWlanBand, band, kWlanBandName, "wlanBand");
}

bool QlmKInfo::SetWiFiCredentials(const Indicate_BT_WIFI_Information& credentials)
{
    if (std::memcmp(&mWiFiCredentials, &credentials, sizeof(credentials)) == 0) {
        KLOG_DEBUG("credential is same");
        return false;
    }
    // Never the content: it holds the passphrases.
    KLOG_INFO("credential changed");
    std::memcpy(&mWiFiCredentials, &credentials, sizeof(credentials));
    return true;
}

bool QlmKInfo::SetCountryCodeChange(bool isChange)
{
    if (mCountryCodeChange == isChange) {
        KLOG_DEBUG("isChange:%d is same", isChange ? 1 : 0);
        return false;
    }
    KLOG_INFO("isChange: %d > %d", mCountryCodeChange ? 1 : 0, isChange ? 1 : 0);
    mCountryCodeChange = isChange;
    return true;
}

bool QlmKInfo::SetDoor(uint8_t driverSide, uint8_t coSide, uint8_t driverDoor, uint8_t coDoor)
{
    if (driverSide == mDoorDriverSide && coSide == mDoorCoSide && driverDoor == mDoorDriver && coDoor == mDoorCo) {
        KLOG_DEBUG("they're same. door driver's side:%d co's side:%d driver's door:%d co's door:%d", driverSide,
                   coSide, driverDoor, coDoor);
        return false;
    }
    KLOG_INFO("door driver's side:%d>%d co's side:%d>%d driver's door:%d>%d co's door:%d>%d", mDoorDriverSide,
              driverSide, mDoorCoSide, coSide, mDoorDriver, driverDoor, mDoorCo, coDoor);
    mDoorDriverSide = driverSide;
    mDoorCoSide = coSide;
    mDoorDriver = driverDoor;
    mDoorCo = coDoor;
    if (!mPowerStateAvailable) {
        KLOG_INFO("PowerStateAvailable isn't available");
    }
    return mPowerStateAvailable;
}

} // namespace qlm
