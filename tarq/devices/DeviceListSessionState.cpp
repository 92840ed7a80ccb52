// The session state side of DeviceList.
#include <cstdint>

#include "tarq/devices/DeviceList.h"
#include "tarq/devices/DeviceListText.h"

using vosk::kErr;
using vosk::kWarn;

namespace {

// TECH_MAX has a slot in the per-technology arrays but names no technology:
// the change operations refuse it.
bool isChangeableTechnology(TECHNOLOGY_e technology)
{
    return technology < TECH_MAX;
}

constexpr const char* kTechnologyOverMax = "_technology is over TECH_MAX";

} // namespace

bool _DeviceList_::updateSessionState(const std::string& deviceId, TECHNOLOGY_e technology, uint8_t bits, bool on,
                                      DEVICE* target)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", technologyText(technology),
             ", _state:", bits, on ? ", ON" : ", OFF", ", _targetDevice:", addressOf(target));
    target = checkedTarget(__func__, isChangeableTechnology(technology), kTechnologyOverMax, deviceId, target);
    if (target == nullptr) {
        return false;
    }
    const std::string targetId = getAttributeText(*target, ATTR_UNIQUE_ID);
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Device ID: ", targetId);
    if (!deviceId.empty() && deviceId != targetId) {
        // A caller may prepare a record outside the list under another id;
        // the id must still name a device of this list.
        TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "FoundDeviceIterator is wrong. FoundDevice() method will be excueted.");
        if (!findDevice(deviceId)) {
            TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "findDevice() failed! Return!");
            return false;
        }
    }
    if (on) {
        target->mSessionState[technology] |= bits;
    } else {
        target->mSessionState[technology] &= static_cast<uint8_t>(~bits);
    }
    return true;
}

bool _DeviceList_::overwriteSessionState(const std::string& deviceId, TECHNOLOGY_e technology, uint32_t value,
                                         DEVICE* target)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG);
    // The spare slot after the last technology may be written here too.
    target = checkedTarget(__func__, isTechnologyIndex(technology), kTechnologyOverMax, deviceId, target);
    if (target == nullptr) {
        return false;
    }
    target->mSessionState[technology] = static_cast<uint8_t>(value & 0xFFu);
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Target deviceId:", getAttributeText(*target, ATTR_UNIQUE_ID),
             ", _technology:", technologyText(technology), ", _state:", value);
    return true;
}

bool _DeviceList_::updateIAP2SessionState(const std::string& deviceId, TECHNOLOGY_e technology,
                                          SESSION_STATE_e state, bool on)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", technologyText(technology),
             ", _sessionState:", static_cast<uint8_t>(state), ", _onoff:", on);
    switch (technology) {
    case TECH_CARPLAY_WIRELESS:
        return updateSessionState(deviceId, TECH_IAP2_WIRELESS, state, on);
    case TECH_CARPLAY_WIRED:
        return updateSessionState(deviceId, TECH_IAP2_WIRED, state, on);
    default:
        TARQ_LOG(mLogContext, DLT_LOG_WARN, kWarn, "Technology is not carplay");
        return false;
    }
}

void _DeviceList_::updateDeactivated(TECHNOLOGY_e technology, bool on)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_technology:", technologyText(technology), ", _onoff:", on);
    static const TECHNOLOGY_e kBtGroup[] = {TECH_HFP, TECH_A2DP_AVRCP, TECH_PBAP,
                                            TECH_MAP, TECH_SPP,        TECH_IAP2_WIRELESS};
    // Every device of the list is visited, whatever records lie before it,
    // and each change is made in the record at hand.
    for (DEVICE& device : mDevices) {
        const std::string id = getAttributeText(device, ATTR_UNIQUE_ID);
        if (id.empty()) {
            TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "deviceId is empty! Check next item!");
            continue;
        }
        if (technology == TECH_BT) {
            for (TECHNOLOGY_e member : kBtGroup) {
                updateSessionState(id, member, SESSION_STATE_DEACTIVATED, on, &device);
            }
        } else {
            updateSessionState(id, technology, SESSION_STATE_DEACTIVATED, on, &device);
        }
    }
}

bool _DeviceList_::moveSessionStateOnTech(const std::string& deviceId, TECHNOLOGY_e source,
                                          TECHNOLOGY_e destination)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId, " _srcTechnology:", technologyText(source),
             " _destTechnology:", technologyText(destination));
    if (!isChangeableTechnology(source) || !isChangeableTechnology(destination)) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "technology is over TECH_MAX");
        return false;
    }
    DEVICE* device = findRecord(deviceId);
    if (device == nullptr) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "deviceID: ", deviceId, " is Not Found.");
        return false;
    }
    // Source cleared before the destination is written, so that a move onto the same
    // technology keeps the state instead of wiping it.
    const uint8_t moved = device->mSessionState[source];
    device->mSessionState[source] = 0;
    device->mSessionState[destination] = moved;
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "mSessionState:", device->mSessionState[destination]);
    return true;
}

bool _DeviceList_::clearLastConnectedState(const std::string& deviceId)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId);
    if (deviceId.empty()) {
        return true;
    }
    for (DEVICE& device : mDevices) {
        if (getAttributeText(device, ATTR_UNIQUE_ID) != deviceId) {
            continue;
        }
        for (TECHNOLOGY_e technology : kDeviceTechnologies) {
            device.mSessionState[technology] &= static_cast<uint8_t>(~SESSION_STATE_LAST_CONNECTED);
        }
        TARQ_LOG(mLogContext, DLT_LOG_INFO, "Last connected is cleared. _deviceId: ", deviceId);
        break;
    }
    return true;
}

void _DeviceList_::updateLastConnectedOffExclusiveTech_l(const std::string& deviceId, TECHNOLOGY_e technology,
                                                         DEVICE* target)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", technologyText(technology),
             ", _targetDevice:", addressOf(target));
    target = checkedTarget(__func__, isChangeableTechnology(technology), kTechnologyOverMax, deviceId, target);
    if (target == nullptr) {
        return;
    }
    auto clearLastConnected = [target](TECHNOLOGY_e exclusive) {
        target->mSessionState[exclusive] &= static_cast<uint8_t>(~SESSION_STATE_LAST_CONNECTED);
    };
    switch (technology) {
    case TECH_CARPLAY_WIRELESS:
        clearLastConnected(TECH_IPOD_WIRELESS);
        break;
    case TECH_IPOD_WIRELESS:
        clearLastConnected(TECH_CARPLAY_WIRELESS);
        break;
    case TECH_CARPLAY_WIRED:
        clearLastConnected(TECH_IPOD_WIRED);
        break;
    case TECH_IPOD_WIRED:
        clearLastConnected(TECH_CARPLAY_WIRED);
        break;
    case TECH_ANDROIDAUTO_WIRELESS:
        clearLastConnected(TECH_MIRRORLINK_WIRELESS);
        break;
    case TECH_MIRRORLINK_WIRELESS:
        clearLastConnected(TECH_ANDROIDAUTO_WIRELESS);
        break;
    case TECH_ANDROIDAUTO_WIRED:
        clearLastConnected(TECH_MIRRORLINK_WIRED);
        clearLastConnected(TECH_USB_MTP);
        break;
    case TECH_MIRRORLINK_WIRED:
    case TECH_USB_MTP:
        clearLastConnected(TECH_ANDROIDAUTO_WIRED);
        break;
    default:
        break;
    }
}

bool _DeviceList_::isTechInDevIDStatusOn(const std::string& deviceId, TECHNOLOGY_e technology, uint8_t mask)
{
    const bool technologyKnown = isTechnologyIndex(technology);
    DEVICE* device = technologyKnown ? findRecord(deviceId) : nullptr;
    if (device == nullptr) {
        // A phone not in the list (removed meanwhile) is a lookup's no; a technology beyond the
        // record is the caller's fault.
        TARQ_LOG(mLogContext, technologyKnown ? DLT_LOG_DEBUG : DLT_LOG_ERROR, technologyKnown ? "" : kErr,
                 "findDevice() failed! Return!",
                 "(_deviceId:", deviceId, ", _technology:", technologyText(technology), ", _status:", mask, ")");
        return false;
    }
    const bool on = (device->mSessionState[technology] & mask) != 0;
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "(_deviceId:", deviceId, ", _technology:", technologyText(technology),
             ", _status:", mask, ")", "=> ", on ? "Yes" : "No");
    return on;
}

bool _DeviceList_::isTechInDevIDStatusOn(const std::string& deviceId, TECHNOLOGY_e technology,
                                         SESSION_STATE_e mask)
{
    return isTechInDevIDStatusOn(deviceId, technology, static_cast<uint8_t>(mask));
}

bool _DeviceList_::isTechnologyInState(const char* operation, const std::string& deviceId, TECHNOLOGY_e technology,
                                       std::initializer_list<SESSION_STATE_e> masks)
{
    TARQ_LOG_AS(mLogContext, DLT_LOG_DEBUG, operation, "_deviceId:", deviceId,
                ", _technology:", technologyText(technology));
    // In order, up to the first state that is on: each check has its own line.
    for (SESSION_STATE_e mask : masks) {
        if (isTechInDevIDStatusOn(deviceId, technology, mask)) {
            return true;
        }
    }
    return false;
}

bool _DeviceList_::isTechnologySupported(const std::string& deviceId, TECHNOLOGY_e technology)
{
    return isTechnologyInState(__func__, deviceId, technology, {SESSION_STATE_SUPPORTED});
}

bool _DeviceList_::isTechnologyConnected(const std::string& deviceId, TECHNOLOGY_e technology)
{
    return isTechnologyInState(__func__, deviceId, technology, {SESSION_STATE_CONNECTED});
}

bool _DeviceList_::isTechnologyConnecting(const std::string& deviceId, TECHNOLOGY_e technology)
{
    return isTechnologyInState(__func__, deviceId, technology, {SESSION_STATE_CONNECTING});
}

bool _DeviceList_::isTechnologyDisconnecting(const std::string& deviceId, TECHNOLOGY_e technology)
{
    return isTechnologyInState(__func__, deviceId, technology, {SESSION_STATE_DISCONNECTING});
}

bool _DeviceList_::isTechnologyLastConnected(const std::string& deviceId, TECHNOLOGY_e technology)
{
    return isTechnologyInState(__func__, deviceId, technology, {SESSION_STATE_LAST_CONNECTED});
}

bool _DeviceList_::isTechnologyTempNotAvailable(const std::string& deviceId, TECHNOLOGY_e technology)
{
    return isTechnologyInState(__func__, deviceId, technology, {SESSION_STATE_TEMP_NOT_AVAILABLE});
}

bool _DeviceList_::isTechnologyOnGoing(const std::string& deviceId, TECHNOLOGY_e technology)
{
    const bool onGoing = isTechnologyInState(
        __func__, deviceId, technology,
        {SESSION_STATE_CONNECTING, SESSION_STATE_CONNECTED, SESSION_STATE_DISCONNECTING});
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "OnGoing : ", onGoing ? "YES" : "NO");
    return onGoing;
}

bool _DeviceList_::isTechnologyInConnectingOrConnected(const std::string& deviceId, TECHNOLOGY_e technology)
{
    const bool result =
        isTechnologyInState(__func__, deviceId, technology, {SESSION_STATE_CONNECTING, SESSION_STATE_CONNECTED});
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "In connecting or connected ? ", result ? "YES" : "NO");
    return result;
}

uint8_t _DeviceList_::getSessionState(const std::string& deviceId, TECHNOLOGY_e technology)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", technologyText(technology));
    if (!isChangeableTechnology(technology)) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "(_technology >= TECH_MAX) is true! Return!");
        return 0;
    }
    const DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return 0;
    }
    const uint8_t state = device->mSessionState[technology];
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_technology:", technologyText(technology), " state is ", state);
    return state;
}

bool _DeviceList_::getSessiontStateOnBT(const std::string& macAddress, TECHNOLOGY_e technology,
                                        SESSION_STATE_e& state)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_srcMacAddress:", macAddress, ", _technology:", technologyText(technology));
    std::string deviceId;
    if (!findDeviceWithMacBT(macAddress, deviceId)) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "findDeviceWithMacBT() failed!");
        return false;
    }
    const DEVICE* device = isTechnologyIndex(technology) ? findRecord(deviceId) : nullptr;
    if (device == nullptr) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "findDevice() failed!");
        return false;
    }
    state = static_cast<SESSION_STATE_e>(device->mSessionState[technology]);
    return true;
}

bool _DeviceList_::getListOfTechStatusOn(TECHNOLOGY_e technology, SESSION_STATE_e mask,
                                         std::list<std::string>& deviceIds)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_tech:", technologyText(technology), ", _state:", static_cast<uint8_t>(mask));
    deviceIds.clear();
    if (isTechnologyIndex(technology)) {
        for (const DEVICE& device : mDevices) {
            if ((device.mSessionState[technology] & mask) != 0) {
                deviceIds.push_back(getAttributeText(device, ATTR_UNIQUE_ID));
            }
        }
    }
    if (deviceIds.empty()) {
        TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "getListOfTechStatusOn() Not Found any device");
        return false;
    }
    return true;
}

bool _DeviceList_::checkIfDeviceConnecting(const std::string& deviceId)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId);
    const DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    for (uint32_t technology = TECH_HFP; technology <= TECH_BT; ++technology) {
        if ((device->mSessionState[technology] & SESSION_STATE_CONNECTING) != 0) {
            TARQ_LOG(mLogContext, DLT_LOG_DEBUG,
                     "Found Technology : ", getTechnologyName(static_cast<TECHNOLOGY_e>(technology)));
            return true;
        }
    }
    return false;
}
