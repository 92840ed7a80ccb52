// Counts of the known list and the decision on the telephony slots. A device counts at most
// once per count, however many of its technologies match.
#include "tarq/devices/DeviceListText.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"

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
            log.debug(operation, "This device is unavailable");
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
    mLog.info(__func__);
    uint8_t count = 0;
    for (const DEVICE& device : mDevices) {
        if (!getAttributeText(device, ATTR_UNIQUE_ID).empty()) {
            ++count;
        }
    }
    mLog.debug(__func__, "Device count : ", static_cast<unsigned int>(count));
    return count;
}

uint8_t QlmKnownDeviceList::getCount()
{
    mLog.info(__func__);
    return getEffectiveDeviceCount_l();
}

uint8_t QlmKnownDeviceList::checkConnectedDeviceCount_l()
{
    mLog.info(__func__, "[S]");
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
    mLog.info(__func__, "[E] connected_cnt:", static_cast<unsigned int>(count));
    return count;
}

uint8_t QlmKnownDeviceList::getConnectedDeviceCount()
{
    mLog.info(__func__);
    return checkConnectedDeviceCount_l();
}

uint8_t QlmKnownDeviceList::getConnectedHFPCount()
{
    mLog.info(__func__);
    uint8_t count = 0;
    for (const DEVICE& device : mDevices) {
        if (hasStateOn(device, TECH_HFP, SESSION_STATE_CONNECTED)) {
            ++count;
        }
    }
    mLog.info(__func__, "connected_cnt : ", static_cast<unsigned int>(count));
    return count;
}

uint8_t QlmKnownDeviceList::getCountOnTechOfStatus(TECHNOLOGY_e _tech, SESSION_STATE_e _state)
{
    mLog.info(__func__, "_tech:", technologyText(_tech), ", _state:", static_cast<unsigned int>(_state));
    uint8_t count = 0;
    if (isTechnologyIndex(_tech)) {
        for (const DEVICE& device : mDevices) {
            if (hasStateOn(device, _tech, _state)) {
                ++count;
            }
        }
    }
    mLog.info(__func__, "cnt : ", static_cast<unsigned int>(count));
    return count;
}

uint8_t QlmKnownDeviceList::getConnectedCountOnTechnology(TECHNOLOGY_e _tech)
{
    mLog.info(__func__, "_tech:", technologyText(_tech));
    return getCountOnTechOfStatus(_tech, SESSION_STATE_CONNECTED);
}

uint8_t QlmKnownDeviceList::getTelephonyDeviceCountWithState(unsigned int _state)
{
    mLog.debug(__func__, "_state:", _state);
    const uint8_t count = countDevicesInState(
        mDevices, mLog, __func__, mUpdateCountTechArray, _state,
        [this, _state, operation = __func__](const std::string& deviceId, TECHNOLOGY_e technology) {
            if (technology == TECH_A2DP_AVRCP) {
                mLog.debug(operation, "A2DP Technology is not Telephony device");
                return false;
            }
            mLog.info(operation, "telephony device with (_state:", _state, ") is found.", " deviceId:", deviceId,
                      ", tech:", getTechnologyName(technology));
            return true;
        });
    mLog.debug(__func__, "Number of telephony device with _state(", _state, ") is: ", static_cast<unsigned int>(count));
    return count;
}

uint8_t QlmKnownDeviceList::getConnectedTelephonyDeviceCount()
{
    mLog.info(__func__);
    return getTelephonyDeviceCountWithState(kConnectedMask);
}

uint8_t QlmKnownDeviceList::getActiveTelephonyDeviceCount()
{
    mLog.info(__func__);
    return getTelephonyDeviceCountWithState(kActiveMask);
}

uint8_t QlmKnownDeviceList::getOngoingTelephonyDeviceCount()
{
    mLog.debug(__func__);
    return getTelephonyDeviceCountWithState(kOngoingMask);
}

uint8_t QlmKnownDeviceList::getDisconnectingTelephonyDeviceCount()
{
    mLog.info(__func__);
    return getTelephonyDeviceCountWithState(kDisconnectingMask);
}

uint8_t QlmKnownDeviceList::getActivePontiloDeviceCount()
{
    mLog.info(__func__);
    const uint8_t count = countDevicesInState(
        mDevices, mLog, __func__, mPontiloTechArray, kActiveMask,
        [this, operation = __func__](const std::string& deviceId, TECHNOLOGY_e technology) {
            mLog.info(operation, "Active Pon-Tilo device is found.", " deviceId:", deviceId,
                      ", tech:", getTechnologyName(technology));
            return true;
        });
    mLog.info(__func__, "Number of connected Pon-Tilo device : ", static_cast<unsigned int>(count));
    return count;
}

uint8_t QlmKnownDeviceList::getConnectedCarplayHicarCount()
{
    mLog.info(__func__);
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
    mLog.debug(__func__, "connected_cnt : ", static_cast<unsigned int>(count));
    return count;
}

bool QlmKnownDeviceList::checkMaxTelephonyAndA2DPConnected_l()
{
    mLog.info(__func__);
    if (getConnectedTelephonyDeviceCount() >= kMaxTelephonySlots &&
        getConnectedCountOnTechnology(TECH_A2DP_AVRCP) == 1) {
        mLog.info(__func__, "Max telephony slot and a2dp has been connected.");
        return true;
    }
    return false;
}

bool QlmKnownDeviceList::checkAvailableWithMaxTelephonySlot(std::string _deviceId, TECHNOLOGY_e _technology,
                                                            bool _allowMutualExclTechWithHfpOnMaxSlot)
{
    mLog.info(__func__, "_deviceId:", _deviceId, ", _technology:", technologyText(_technology),
              ", _allowMutualExclTechWithHfpOnMaxSlot:", _allowMutualExclTechWithHfpOnMaxSlot);
    if (getActiveTelephonyDeviceCount() < kMaxTelephonySlots) {
        mLog.info(__func__, "Not reached to max telephony slot");
        return true;
    }
    if (!isPontiloTechnology(_technology)) {
        mLog.warn(__func__, "isPontiloTechnology() false! Return!");
        return false;
    }
    // The phone that already runs wireless CarPlay may move to wired CarPlay.
    if (_technology == TECH_CARPLAY_WIRED &&
        isTechInDevIDStatusOn(_deviceId, TECH_CARPLAY_WIRELESS, SESSION_STATE_CONNECTED) &&
        !isTechInDevIDStatusOn(_deviceId, TECH_IAP2_WIRED, SESSION_STATE_CONNECTED) &&
        isTechnologySupported(_deviceId, TECH_CARPLAY_WIRED) &&
        !isTechnologyTempNotAvailable(_deviceId, TECH_CARPLAY_WIRED)) {
        mLog.warn(__func__, "(CPWL connected) && (IAP2WD not connected) && (iphone usb attached) on this device and "
                            "CPWD(iap2WD) tried! Return true!");
        return true;
    }
    if (!_allowMutualExclTechWithHfpOnMaxSlot && mUtilDevice.isTechMutuallyExclusiveWithHFP(_technology)) {
        mLog.warn(__func__, "_technology is unavailable on max slot! Return false!");
        return false;
    }
    static const char* const kAvailable =
        "Available although max slot. Its HFP is connected now or (RFCOMM/SPP is connected and HFP is connecting).";
    if (isTechInDevIDStatusOn(_deviceId, TECH_HFP, SESSION_STATE_CONNECTED)) {
        mLog.info(__func__, kAvailable);
        return true;
    }
    if (isTechInDevIDStatusOn(_deviceId, TECH_SPP, SESSION_STATE_CONNECTED) &&
        isTechInDevIDStatusOn(_deviceId, TECH_HFP, SESSION_STATE_CONNECTING)) {
        mLog.info(__func__, "SPP is connected before HFP on this device");
        mLog.info(__func__, kAvailable);
        return true;
    }
    mLog.warn(__func__, "HFP was not connected on this device! Return!");
    return false;
}
