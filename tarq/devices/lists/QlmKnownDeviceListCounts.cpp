// Counts of the known list and the decision on the telephony slots. A device counts at most
// once per count, however many of its technologies match.
#include "tarq/devices/DeviceListText.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"

using vosk::kWarn;

namespace {

constexpr unsigned int kConnectedMask = SESSION_STATE_CONNECTED;
constexpr unsigned int kActiveMask = SESSION_STATE_CONNECTING | SESSION_STATE_CONNECTED | SESSION_STATE_DISCONNECTING;
constexpr unsigned int kOngoingMask = SESSION_STATE_CONNECTING | SESSION_STATE_DISCONNECTING;
constexpr unsigned int kDisconnectingMask = SESSION_STATE_DISCONNECTING;

// Counts each device with an id once: at the first of `technologies` whose session state meets
// `mask` and that `counts` takes (it writes the line of the found device, or of the pass-over).
template <typename Technologies, typename Counts>
uint8_t countDevicesInState(const std::list<DEVICE>& devices, ListLog& log, const char* operation,
                            const Technologies& technologies, unsigned int mask, Counts counts)
{
    uint8_t count = 0;
    for (const DEVICE& device : devices) {
        const std::string deviceId = getAttributeText(device, ATTR_UNIQUE_ID);
        if (deviceId.empty()) {
            TARQ_LOG_START(log.context(), DLT_LOG_DEBUG, QlmKnownDeviceList::tag(operation),
                           "This device is unavailable");
            continue;
        }
        for (TECHNOLOGY_e technology : technologies) {
            if ((device.mSessionState[technology] & mask) != 0 && counts(deviceId, technology)) {
                ++count;
                break;
            }
        }
    }
    return count;
}

} // namespace

uint8_t QlmKnownDeviceList::getEffectiveDeviceCount_l()
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    uint8_t count = 0;
    for (const DEVICE& device : mDevices) {
        if (!getAttributeText(device, ATTR_UNIQUE_ID).empty()) {
            ++count;
        }
    }
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "Device count : ", static_cast<unsigned int>(count));
    return count;
}

uint8_t QlmKnownDeviceList::getCount()
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    return getEffectiveDeviceCount_l();
}

uint8_t QlmKnownDeviceList::checkConnectedDeviceCount_l()
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "[S]");
    uint8_t count = 0;
    for (const DEVICE& device : mDevices) {
        bool connected = false;
        for (TECHNOLOGY_e technology : mPontiloTechArray) {
            connected = connected || hasStateOn(device, technology, SESSION_STATE_CONNECTED);
        }
        connected = connected || hasStateOn(device, TECH_HFP, SESSION_STATE_CONNECTED) ||
                    hasStateOn(device, TECH_A2DP_AVRCP, SESSION_STATE_CONNECTED);
        if (connected) {
            ++count;
        }
    }
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "[E] connected_cnt:", static_cast<unsigned int>(count));
    return count;
}

uint8_t QlmKnownDeviceList::getConnectedDeviceCount()
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO);
    return checkConnectedDeviceCount_l();
}

uint8_t QlmKnownDeviceList::getConnectedHFPCount()
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    uint8_t count = 0;
    for (const DEVICE& device : mDevices) {
        if (hasStateOn(device, TECH_HFP, SESSION_STATE_CONNECTED)) {
            ++count;
        }
    }
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "connected_cnt : ", static_cast<unsigned int>(count));
    return count;
}

uint8_t QlmKnownDeviceList::getCountOnTechOfStatus(TECHNOLOGY_e _tech, SESSION_STATE_e _state)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "_tech:", technologyText(_tech),
             ", _state:", static_cast<unsigned int>(_state));
    uint8_t count = 0;
    if (isTechnologyIndex(_tech)) {
        for (const DEVICE& device : mDevices) {
            if (hasStateOn(device, _tech, _state)) {
                ++count;
            }
        }
    }
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "cnt : ", static_cast<unsigned int>(count));
    return count;
}

uint8_t QlmKnownDeviceList::getConnectedCountOnTechnology(TECHNOLOGY_e _tech)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "_tech:", technologyText(_tech));
    return getCountOnTechOfStatus(_tech, SESSION_STATE_CONNECTED);
}

uint8_t QlmKnownDeviceList::getTelephonyDeviceCountWithState(unsigned int _state)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "_state:", _state);
    const uint8_t count = countDevicesInState(
        mDevices, mLog, __func__, mUpdateCountTechArray, _state,
        [this, _state, operation = __func__](const std::string& deviceId, TECHNOLOGY_e technology) {
            if (technology == TECH_A2DP_AVRCP) {
                TARQ_LOG_AS(mLog.context(), DLT_LOG_DEBUG, operation, "A2DP Technology is not Telephony device");
                return false;
            }
            TARQ_LOG_AS(mLog.context(), DLT_LOG_INFO, operation, "telephony device with (_state:", _state,
                        ") is found.", " deviceId:", deviceId, ", tech:", getTechnologyName(technology));
            return true;
        });
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "Number of telephony device with _state(", _state,
             ") is: ", static_cast<unsigned int>(count));
    return count;
}

uint8_t QlmKnownDeviceList::getConnectedTelephonyDeviceCount()
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    return getTelephonyDeviceCountWithState(kConnectedMask);
}

uint8_t QlmKnownDeviceList::getActiveTelephonyDeviceCount()
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    return getTelephonyDeviceCountWithState(kActiveMask);
}

uint8_t QlmKnownDeviceList::getOngoingTelephonyDeviceCount()
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    return getTelephonyDeviceCountWithState(kOngoingMask);
}

uint8_t QlmKnownDeviceList::getDisconnectingTelephonyDeviceCount()
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO);
    return getTelephonyDeviceCountWithState(kDisconnectingMask);
}

uint8_t QlmKnownDeviceList::getActivePontiloDeviceCount()
{
    TARQ_LOG(mLog.context(), DLT_LOG_INFO);
    const uint8_t count =
        countDevicesInState(mDevices, mLog, __func__, mPontiloTechArray, kActiveMask,
                            [this, operation = __func__](const std::string& deviceId, TECHNOLOGY_e technology) {
                                TARQ_LOG_AS(mLog.context(), DLT_LOG_INFO, operation, "Active Pon-Tilo device is found.",
                                            " deviceId:", deviceId, ", tech:", getTechnologyName(technology));
                                return true;
                            });
    TARQ_LOG(mLog.context(), DLT_LOG_INFO, "Number of connected Pon-Tilo device : ", static_cast<unsigned int>(count));
    return count;
}

uint8_t QlmKnownDeviceList::getConnectedCarplayHicarCount()
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    static constexpr TECHNOLOGY_e kTechnologies[] = {TECH_CARPLAY_WIRED, TECH_CARPLAY_WIRELESS, TECH_HICAR_WIRED,
                                                     TECH_HICAR_WIRELESS};
    uint8_t count = 0;
    for (const DEVICE& device : mDevices) {
        for (TECHNOLOGY_e technology : kTechnologies) {
            if (hasStateOn(device, technology, SESSION_STATE_CONNECTED)) {
                count = 1;
            }
        }
    }
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "connected_cnt : ", static_cast<unsigned int>(count));
    return count;
}

bool QlmKnownDeviceList::checkMaxTelephonyAndA2DPConnected_l()
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG);
    if (getConnectedTelephonyDeviceCount() >= kMaxTelephonySlots &&
        getConnectedCountOnTechnology(TECH_A2DP_AVRCP) == 1) {
        TARQ_LOG(mLog.context(), DLT_LOG_INFO, "Max telephony slot and a2dp has been connected.");
        return true;
    }
    return false;
}

bool QlmKnownDeviceList::checkAvailableWithMaxTelephonySlot(std::string _deviceId, TECHNOLOGY_e _technology,
                                                            bool _allowMutualExclTechWithHfpOnMaxSlot)
{
    TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", technologyText(_technology),
             ", _allowMutualExclTechWithHfpOnMaxSlot:", _allowMutualExclTechWithHfpOnMaxSlot);
    if (getActiveTelephonyDeviceCount() < kMaxTelephonySlots) {
        TARQ_LOG(mLog.context(), DLT_LOG_DEBUG, "Not reached to max telephony slot");
        return true;
    }
    if (!isPontiloTechnology(_technology)) {
        TARQ_LOG(mLog.context(), DLT_LOG_WARN, kWarn, "isPontiloTechnology() false! Return!");
        return false;
    }
    // The phone that already runs wireless CarPlay may move to wired CarPlay.
    if (_technology == TECH_CARPLAY_WIRED &&
        isTechInDevIDStatusOn(_deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_CONNECTED) &&
        !isTechInDevIDStatusOn(_deviceId, TECH_IAP2_WIRED, SESSION_STATE_CONNECTED) &&
        isTechnologySupported(_deviceId, TECH_CARPLAY_WIRED) &&
        !isTechnologyTempNotAvailable(_deviceId, TECH_CARPLAY_WIRED)) {
        TARQ_LOG(mLog.context(), DLT_LOG_WARN, kWarn,
                 "(CPWL connected) && (IAP2WD not connected) && (iphone usb attached) on this device and "
                 "CPWD(iap2WD) tried! Return true!");
        return true;
    }
    if (!_allowMutualExclTechWithHfpOnMaxSlot && mUtilDevice.isTechMutuallyExclusiveWithHFP(_technology)) {
        TARQ_LOG(mLog.context(), DLT_LOG_WARN, kWarn, "_technology is unavailable on max slot! Return false!");
        return false;
    }
    static const char* const kAvailable =
        "Available although max slot. Its HFP is connected now or (RFCOMM/SPP is connected and HFP is connecting).";
    if (isTechInDevIDStatusOn(_deviceId, TECH_HFP, SESSION_STATE_CONNECTED)) {
        TARQ_LOG(mLog.context(), DLT_LOG_INFO, kAvailable);
        return true;
    }
    if (isTechInDevIDStatusOn(_deviceId, TECH_SPP, SESSION_STATE_CONNECTED) &&
        isTechInDevIDStatusOn(_deviceId, TECH_HFP, SESSION_STATE_CONNECTING)) {
        TARQ_LOG(mLog.context(), DLT_LOG_INFO, "SPP is connected before HFP on this device");
        TARQ_LOG(mLog.context(), DLT_LOG_INFO, kAvailable);
        return true;
    }
    TARQ_LOG(mLog.context(), DLT_LOG_WARN, kWarn, "HFP was not connected on this device! Return!");
    return false;
}
