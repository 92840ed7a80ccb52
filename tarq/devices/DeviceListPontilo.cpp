// The pontilo side of DeviceList.
#include "tarq/devices/DeviceList.h"
#include "tarq/devices/DeviceListText.h"

using vosk::kErr;

bool _DeviceList_::getCoreTechnologyOnState(const std::string& deviceId, TECHNOLOGY_e& technology,
                                            SESSION_STATE_e mask)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _state:", static_cast<uint8_t>(mask));
    const DEVICE* device = findRecord(deviceId);
    if (device == nullptr) {
        // A lookup: a phone removed meanwhile is not in the list; the caller that needs it says so.
        TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "failed! Return!");
        return false;
    }
    for (TECHNOLOGY_e candidate : kDeviceTechnologies) {
        if ((device->mSessionState[candidate] & mask) == 0) {
            continue;
        }
        if (isPontiloTechnology(candidate) || isUsbMediaTechnology(candidate)) {
            technology = candidate;
            TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Found Technology : ", technologyText(candidate));
            return true;
        }
        TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Not Core Technology : ", technologyText(candidate));
    }
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Technology Not Found");
    return false;
}

bool _DeviceList_::checkIfDevicePPInStatus(const std::string& deviceId, SESSION_STATE_e mask)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId, ", _status:", static_cast<uint8_t>(mask));
    const DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    for (std::size_t position = 0; position < mPontiloTechArray.size(); ++position) {
        if ((device->mSessionState[mPontiloTechArray[position]] & mask) != 0) {
            TARQ_LOG(mLogContext, DLT_LOG_INFO, "Found Technology : ", getPontiloTechName(position));
            return true;
        }
    }
    return false;
}

bool _DeviceList_::checkIfDevicePPConnecting(const std::string& deviceId)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId);
    return checkIfDevicePPInStatus(deviceId, SESSION_STATE_CONNECTING);
}

bool _DeviceList_::getInfoForPontiloOnState(uint8_t mask, std::string& deviceId, TECHNOLOGY_e& technology)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_state:", mask);
    if (mDevices.empty()) {
        TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "mDevices is empty! Return");
        return false;
    }
    for (const DEVICE& device : mDevices) {
        const std::string id = getAttributeText(device, ATTR_UNIQUE_ID);
        if (id.empty()) {
            TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "deviceId is empty! Check next item!");
            continue;
        }
        for (std::size_t position = 0; position < mPontiloTechArray.size(); ++position) {
            const TECHNOLOGY_e candidate = mPontiloTechArray[position];
            const uint8_t state = device.mSessionState[candidate];
            if ((state & mask) != 0) {
                deviceId = id;
                technology = candidate;
                TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Found.", " _deviceId:", id, ", _technology:",
                         std::to_string(static_cast<uint32_t>(candidate)) + getPontiloTechName(position),
                         ", state:", state);
                return true;
            }
        }
    }
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Not Found!");
    return false;
}

bool _DeviceList_::checkPontiloSessionOnState(uint8_t mask, const std::string& deviceId)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_state:", mask, ", _deviceId:", deviceId);
    for (const DEVICE& device : mDevices) {
        const std::string id = getAttributeText(device, ATTR_UNIQUE_ID);
        if (id.empty() || (!deviceId.empty() && id != deviceId)) {
            continue;
        }
        for (TECHNOLOGY_e candidate : mPontiloTechArray) {
            if ((device.mSessionState[candidate] & mask) != 0) {
                TARQ_LOG(mLogContext, DLT_LOG_INFO, "Found Pontilo technology.", " tech:", technologyText(candidate));
                return true;
            }
        }
    }
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Not found");
    return false;
}

bool _DeviceList_::checkPontiloSessionConnected(const std::string& deviceId)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId);
    return checkPontiloSessionOnState(SESSION_STATE_CONNECTED, deviceId);
}

bool _DeviceList_::checkPontiloSessionConnecting(const std::string& deviceId)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId);
    return checkPontiloSessionOnState(SESSION_STATE_CONNECTING, deviceId);
}
