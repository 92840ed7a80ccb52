// The device flags side of DeviceList.
#include <cstdint>

#include "tarq/devices/DeviceList.h"
#include "tarq/devices/DeviceListText.h"
#include "tarq/devices/SaturatingCount.h"

using vosk::kErr;
using vosk::kWarn;

MEDIUM_STATE_e _DeviceList_::getMediumState(const std::string& deviceId, TECHNOLOGY_e technology)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO);
    const DEVICE* device = isTechnologyIndex(technology) ? findRecord(deviceId) : nullptr;
    if (device == nullptr) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "findDevice() failed! Return!");
        return MEDIUM_STATE_UNKNOWN;
    }
    return static_cast<MEDIUM_STATE_e>(device->mMediumState[technology]);
}

void _DeviceList_::setMediumState(const std::string& deviceId, TECHNOLOGY_e technology, MEDIUM_STATE_e state,
                                  DEVICE* target)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", technologyText(technology),
             ", _state:", static_cast<uint8_t>(state), ", _targetDevice:", addressOf(target));
    target = isTechnologyIndex(technology) ? targetOrFind(deviceId, target) : nullptr;
    if (target == nullptr) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "findDevice() failed! Return!");
        return;
    }
    // Technologies that run over the same USB connection of the phone share
    // its medium state; the coupling is one-way as listed.
    target->mMediumState[technology] = state;
    switch (technology) {
    case TECH_CARPLAY_WIRED:
        target->mMediumState[TECH_BCL_IOS_WIRED] = state;
        break;
    case TECH_ANDROIDAUTO_WIRED:
    case TECH_BCL_ANDROID_WIRED:
        target->mMediumState[TECH_MIRRORLINK_WIRED] = state;
        break;
    case TECH_MIRRORLINK_WIRED:
        target->mMediumState[TECH_BCL_ANDROID_WIRED] = state;
        target->mMediumState[TECH_ANDROIDAUTO_WIRED] = state;
        break;
    default:
        break;
    }
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Target deviceId:", getAttributeText(*target, ATTR_UNIQUE_ID),
             ", _technology:", technologyText(technology), ", _state:", static_cast<uint8_t>(state));
}

bool _DeviceList_::overwriteDisconnectReason(const std::string& deviceId, TECHNOLOGY_e technology, uint8_t reason,
                                             DEVICE* target)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", technologyText(technology),
             ", _disconnectReason:", reason, ", _targetDevice:", addressOf(target));
    target = isTechnologyIndex(technology) ? targetOrFind(deviceId, target) : nullptr;
    if (target == nullptr) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "findDevice() failed! Return!");
        return false;
    }
    target->mDisconnectReason[technology] = reason;
    return true;
}

uint8_t _DeviceList_::getDisconnectReason(const std::string& deviceId, TECHNOLOGY_e technology)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", technologyText(technology));
    const DEVICE* device = isTechnologyIndex(technology) ? findRecord(deviceId) : nullptr;
    if (device == nullptr) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "findDevice() failed! Return!");
        return DISCONN_REASON_NONE;
    }
    return device->mDisconnectReason[technology];
}

void _DeviceList_::clearDisconnectReason(const std::string& deviceId, TECHNOLOGY_e technology)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId, ", _technology:", technologyText(technology));
    DEVICE* device = isTechnologyIndex(technology) ? findRecord(deviceId) : nullptr;
    if (device == nullptr) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "findDevice() failed! Return!");
        return;
    }
    device->mDisconnectReason[technology] = DISCONN_REASON_NONE;
}

uint8_t _DeviceList_::isDataConfirmation(const std::string& deviceId, TECHNOLOGY_e technology)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", technologyText(technology));
    const DEVICE* device = isTechnologyIndex(technology) ? findRecord(deviceId) : nullptr;
    if (device == nullptr) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "findDevice() failed on _deviceId:", deviceId);
        return TRANSFER_DATA_REJECTED;
    }
    const uint8_t value = device->mDataConfirmation[technology];
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _dataConfirmation:", getDataConfirmationName(value));
    return value;
}

bool _DeviceList_::setDataConfirmation(const std::string& deviceId, TECHNOLOGY_e technology, bool accepted)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", technologyText(technology),
             ", _setValue:", accepted);
    DEVICE* device = isTechnologyIndex(technology) ? findRecord(deviceId) : nullptr;
    if (device == nullptr) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "findDevice() failed on _deviceId:", deviceId);
        return false;
    }
    const uint8_t value = accepted ? TRANSFER_DATA_ACCEPTED : TRANSFER_DATA_REJECTED;
    device->mDataConfirmation[technology] = value;
    // The wireless and wired form of one projection technology share the
    // user's answer.
    TECHNOLOGY_e pair = TECH_MAX;
    mUtilDevice.getPairWireTech(technology, pair);
    if (pair != TECH_MAX && isTechnologyIndex(pair)) {
        device->mDataConfirmation[pair] = value;
    }
    return true;
}

bool _DeviceList_::setCapabilityFlag(const char* operation, const std::string& deviceId, TECHNOLOGY_e technology,
                                     bool value, bool ongoing)
{
    TARQ_LOG_AS(mLogContext, DLT_LOG_INFO, operation, "_deviceId:", deviceId,
                ", _technology:", technologyText(technology), ", _setValue:", value);
    DEVICE* device = findOrReport(operation, deviceId);
    if (device == nullptr) {
        return false;
    }
    UUID_TYPE_e type = UUID_MAX;
    if (!findUuidTypeWithTechnology_l(technology, type)) {
        TARQ_LOG_AS(mLogContext, DLT_LOG_ERROR, operation, kErr, "findUuidTypeWithTechnology_l() failed! Return!");
        return false;
    }
    SPP_INFORM_s& entry = device->mUuid[type];
    (ongoing ? entry.checkCapabilityOngoing : entry.checkCapabilityDone) = value ? 1 : 0;
    return true;
}

uint8_t _DeviceList_::getCapabilityFlag(const char* operation, const std::string& deviceId,
                                        TECHNOLOGY_e technology, bool ongoing)
{
    TARQ_LOG_AS(mLogContext, DLT_LOG_DEBUG, operation, "_deviceId:", deviceId,
                ", _technology:", technologyText(technology));
    const DEVICE* device = findOrReport(operation, deviceId);
    if (device == nullptr) {
        return 0;
    }
    UUID_TYPE_e type = UUID_MAX;
    if (!findUuidTypeWithTechnology_l(technology, type)) {
        TARQ_LOG_AS(mLogContext, DLT_LOG_ERROR, operation, kErr, "findUuidTypeWithTechnology_l() failed! Return!");
        return 0;
    }
    const SPP_INFORM_s& entry = device->mUuid[type];
    const uint8_t value = ongoing ? entry.checkCapabilityOngoing : entry.checkCapabilityDone;
    TARQ_LOG_AS(mLogContext, DLT_LOG_INFO, operation,
                ongoing ? "checkCapabilityOngoing : " : "checkCapabilityDone : ", value != 0 ? "True" : "False");
    return value;
}

bool _DeviceList_::setCheckCapabilityDoneOnWireless(const std::string& deviceId, TECHNOLOGY_e technology, bool done)
{
    return setCapabilityFlag(__func__, deviceId, technology, done, false);
}

bool _DeviceList_::setCheckCapabilityOnWirelessOngoing(const std::string& deviceId, TECHNOLOGY_e technology,
                                                       bool ongoing)
{
    return setCapabilityFlag(__func__, deviceId, technology, ongoing, true);
}

uint8_t _DeviceList_::isCheckCapabilityDoneOnWireless(const std::string& deviceId, TECHNOLOGY_e technology)
{
    return getCapabilityFlag(__func__, deviceId, technology, false);
}

uint8_t _DeviceList_::isCheckCapabilityOnWirelessOngoing(const std::string& deviceId, TECHNOLOGY_e technology)
{
    return getCapabilityFlag(__func__, deviceId, technology, true);
}

bool _DeviceList_::findAvailableCarLifeTech(const std::string& deviceId, TECHNOLOGY_e& technology, bool _isWired)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _isWired:", _isWired);
    const DEVICE* device = findRecord(deviceId);
    if (device == nullptr) {
        // A lookup, as is a phone without CarLife below: the caller that needs one says so.
        TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "failed! Return!");
        return false;
    }
    for (TECHNOLOGY_e candidate : mCarLifeTechArray) {
        const uint8_t state = device->mSessionState[candidate];
        const bool eligible =
            (state & SESSION_STATE_SUPPORTED) != 0 && (state & SESSION_STATE_TEMP_NOT_AVAILABLE) == 0;
        if (!eligible) {
            continue;
        }
        if ((_isWired && mUtilDevice.isTechnologyWired(candidate)) || mUtilDevice.isTechnologyWireless(candidate)) {
            technology = candidate;
            // A lookup of a connect: the stub's request line names the technology it asked for.
            TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "found TechType : ", technologyText(candidate));
            return true;
        }
    }
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Not found TechType");
    return false;
}

bool _DeviceList_::findCarLifeOnstatus(const std::string& deviceId, SESSION_STATE_e mask, TECHNOLOGY_e& technology)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _state:", static_cast<uint8_t>(mask));
    const DEVICE* device = findRecord(deviceId);
    if (device == nullptr) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "failed! Return!");
        return false;
    }
    for (TECHNOLOGY_e candidate : mCarLifeTechArray) {
        if ((device->mSessionState[candidate] & mask) != 0) {
            technology = candidate;
            TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "found TechType : ", getTechnologyName(candidate));
            return true;
        }
    }
    TARQ_LOG(mLogContext, DLT_LOG_WARN, kWarn, "Not found TechType");
    return false;
}

bool _DeviceList_::extractTechnologyForCLWL(const std::string& deviceId, TECHNOLOGY_e& technology)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId);
    const DEVICE* device = findOrReport(__func__, deviceId);
    if (device == nullptr) {
        return false;
    }
    for (TECHNOLOGY_e candidate : mPontiloTechArray) {
        if ((device->mSessionState[candidate] & SESSION_STATE_SUPPORTED) == 0) {
            continue;
        }
        TARQ_LOG(mLogContext, DLT_LOG_INFO, "Supported PP is ", getTechnologyName(candidate));
        return mUtilDevice.getPairWirelessCarLifeTech(candidate, technology);
    }
    TARQ_LOG(mLogContext, DLT_LOG_WARN, kWarn, "Not found mPontiloTechArray");
    return false;
}

void _DeviceList_::checkSupportedCLWLandChangeState_l(const DEVICE& source, DEVICE& destination)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO);
    for (TECHNOLOGY_e technology : mCarLifeTechArray) {
        const char* name = getTechnologyName(technology);
        TARQ_LOG(mLogContext, DLT_LOG_INFO, "(Before) src.state", name, ":", source.mSessionState[technology],
                 ", (Before) dest.state", name, ":", destination.mSessionState[technology]);
        if ((source.mSessionState[technology] & SESSION_STATE_SUPPORTED) != 0 &&
            mUtilDevice.isTechnologyCLWL(technology)) {
            destination.mSessionState[technology] |= source.mSessionState[technology];
            destination.mMediumState[technology] |= source.mMediumState[technology];
            destination.mSupportUpdateCnt[technology] = saturatingCountSum(
                destination.mSupportUpdateCnt[technology], source.mSupportUpdateCnt[technology]);
            destination.mConnectedUpdateCnt[technology] = saturatingCountSum(
                destination.mConnectedUpdateCnt[technology], source.mConnectedUpdateCnt[technology]);
        }
        TARQ_LOG(mLogContext, DLT_LOG_INFO, "(After) dest.state", name, ":", destination.mSessionState[technology]);
    }
}

void _DeviceList_::initTempNotAvailableOfAA()
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "");
    for (DEVICE& device : mDevices) {
        if (device.mDisconnectReason[TECH_ANDROIDAUTO_WIRED] != DISCONN_REASON_NOT_CURRENTLY_SUPPORTED) {
            continue;
        }
        uint8_t& state = device.mSessionState[TECH_ANDROIDAUTO_WIRED];
        if (device.mMediumState[TECH_ANDROIDAUTO_WIRED] == MEDIUM_STATE_INSERTED) {
            TARQ_LOG(mLogContext, DLT_LOG_INFO,
                     "Medium state is INSERTED state. update TEMPORARY_NOT_AVAILABLE as OFF");
            state &= static_cast<uint8_t>(~SESSION_STATE_TEMP_NOT_AVAILABLE);
        } else if (device.mMediumState[TECH_ANDROIDAUTO_WIRED] == MEDIUM_STATE_REMOVED) {
            TARQ_LOG(mLogContext, DLT_LOG_INFO, "Medium state is REMOVED state. update TEMPORARY_NOT_AVAILABLE as ON");
            state |= SESSION_STATE_TEMP_NOT_AVAILABLE;
        }
        // The reason is cleared in this record itself, not in the first
        // record that happens to share its id.
        overwriteDisconnectReason(getAttributeText(device, ATTR_UNIQUE_ID), TECH_ANDROIDAUTO_WIRED,
                                  DISCONN_REASON_NONE, &device);
    }
}
