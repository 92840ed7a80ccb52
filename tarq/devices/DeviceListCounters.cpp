// The counters side of DeviceList.
#include "tarq/devices/DeviceList.h"
#include "tarq/devices/DeviceListText.h"

void _DeviceList_::increaseCounter(const char* operation, const std::string& deviceId, TECHNOLOGY_e technology,
                                   TechCounts DEVICE::*counts)
{
    logInfo(operation, "_deviceId:", deviceId, ", _technology:", technologyText(technology));
    DEVICE* device = isTechnologyIndex(technology) ? findRecord(deviceId) : nullptr;
    if (device == nullptr) {
        logError(operation, "findDevice() failed! Return!");
        return;
    }
    mUtil.increaseCount((device->*counts)[technology]);
}

uint8_t _DeviceList_::getCounter(const char* operation, const char* label, const std::string& deviceId,
                                 TECHNOLOGY_e technology, TechCounts DEVICE::*counts)
{
    logInfo(operation, "_deviceId:", deviceId, ", _technology:", technologyText(technology));
    const DEVICE* device = isTechnologyIndex(technology) ? findRecord(deviceId) : nullptr;
    if (device == nullptr) {
        logError(operation, "findDevice() failed! Return!");
        return 0;
    }
    const uint8_t count = (device->*counts)[technology];
    logInfo(operation, label, count);
    return count;
}

void _DeviceList_::increaseSupportUpdateCnt(const std::string& deviceId, TECHNOLOGY_e technology)
{
    increaseCounter(__func__, deviceId, technology, &DEVICE::mSupportUpdateCnt);
}

uint8_t _DeviceList_::getSupportUpdateCnt(const std::string& deviceId, TECHNOLOGY_e technology)
{
    return getCounter(__func__, "current mSupportUpdateCnt:", deviceId, technology, &DEVICE::mSupportUpdateCnt);
}

void _DeviceList_::increaseConnectedUpdateCnt(const std::string& deviceId, TECHNOLOGY_e technology)
{
    increaseCounter(__func__, deviceId, technology, &DEVICE::mConnectedUpdateCnt);
}

uint8_t _DeviceList_::getConnectedUpdateCnt(const std::string& deviceId, TECHNOLOGY_e technology)
{
    return getCounter(__func__, "current mConnectedUpdateCnt:", deviceId, technology, &DEVICE::mConnectedUpdateCnt);
}

void _DeviceList_::increaseForcedLastConnectedUpdateCnt(const std::string& deviceId, TECHNOLOGY_e technology)
{
    increaseCounter(__func__, deviceId, technology, &DEVICE::mForcedLastConnectedUpdateCnt);
}

uint8_t _DeviceList_::getForcedLastConnectedUpdateCnt(const std::string& deviceId, TECHNOLOGY_e technology)
{
    return getCounter(__func__, "current mForcedLastConnectedUpdateCnt:", deviceId, technology,
                      &DEVICE::mForcedLastConnectedUpdateCnt);
}

void _DeviceList_::increaseSupportUpdateCountsOnWired(const std::string& deviceId, DEVICE* target)
{
    logInfo(__func__, "_deviceId:", deviceId, ", _targetDevice:", addressOf(target));
    target = targetOrFind(deviceId, target);
    if (target == nullptr) {
        logError(__func__, "findDevice() failed! Return!");
        return;
    }
    for (TECHNOLOGY_e technology : mPontiloTechArray) {
        if (mUtilDevice.isTechnologyWireless(technology) || target->mSupportUpdateCnt[technology] == 0) {
            continue;
        }
        logInfo(__func__, "Increase support for tech:", technologyText(technology));
        mUtil.increaseCount(target->mSupportUpdateCnt[technology]);
    }
}

void _DeviceList_::resetUpdateCountData(TechCounts& counts)
{
    logInfo(__func__);
    for (std::size_t position = 0; position < mUpdateCountTechArray.size(); ++position) {
        const TECHNOLOGY_e technology = mUpdateCountTechArray[position];
        const char* name = getUpdateCountTechName(position);
        logDebug(__func__, "_countArr", name, ":", counts[technology]);
        if (counts[technology] != 0) {
            const uint8_t before = counts[technology];
            counts[technology] = 0;
            logInfo(__func__, "changedItem:", name, " Before:", before, ", After:", counts[technology]);
        }
    }
}

int _DeviceList_::changeUpdateCountData_l(const TechCounts& source, TechCounts& destination, bool _isWiredOnly)
{
    logInfo(__func__, "_isWiredOnly:", _isWiredOnly);
    int changed = 0;
    for (std::size_t position = 0; position < mUpdateCountTechArray.size(); ++position) {
        const TECHNOLOGY_e technology = mUpdateCountTechArray[position];
        if (_isWiredOnly && !mUtilDevice.isTechnologyWired(technology)) {
            continue;
        }
        const char* name = getUpdateCountTechName(position);
        logDebug(__func__, "_srcArr", name, ":", source[technology], ", _destArr", name, ":",
                 destination[technology]);
        if (source[technology] > destination[technology]) {
            const uint8_t before = destination[technology];
            destination[technology] = source[technology];
            ++changed;
            logInfo(__func__, "changedItem:", name, " Before:", before, ", After:", destination[technology]);
        }
    }
    return changed;
}

void _DeviceList_::changeCountData_l(const DEVICE& source, DEVICE& destination, bool _isWiredOnly)
{
    logDebug(__func__);
    const int support = changeUpdateCountData_l(source.mSupportUpdateCnt, destination.mSupportUpdateCnt, _isWiredOnly);
    logInfo(__func__, "changedItemNum[support]:", support);
    const int connected =
        changeUpdateCountData_l(source.mConnectedUpdateCnt, destination.mConnectedUpdateCnt, _isWiredOnly);
    logInfo(__func__, "changedItemNum[connected]:", connected);
    const int forced = changeUpdateCountData_l(source.mForcedLastConnectedUpdateCnt,
                                               destination.mForcedLastConnectedUpdateCnt, _isWiredOnly);
    logInfo(__func__, "changedItemNum[forced.last_connected]:", forced);
}
