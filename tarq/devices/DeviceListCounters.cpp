// The counters side of DeviceList.
#include "tarq/devices/DeviceList.h"
#include "tarq/devices/DeviceListText.h"

using vosk::kErr;

void _DeviceList_::increaseCounter(const char* operation, const std::string& deviceId, TECHNOLOGY_e technology,
                                   TechCounts DEVICE::*counts)
{
    TARQ_LOG_AS(mLogContext, DLT_LOG_DEBUG, operation, "_deviceId:", deviceId,
                ", _technology:", technologyText(technology));
    DEVICE* device = isTechnologyIndex(technology) ? findRecord(deviceId) : nullptr;
    if (device == nullptr) {
        TARQ_LOG_AS(mLogContext, DLT_LOG_ERROR, operation, kErr, "findDevice() failed! Return!");
        return;
    }
    mUtil.increaseCount((device->*counts)[technology]);
}

uint8_t _DeviceList_::getCounter(const char* operation, const char* label, const std::string& deviceId,
                                 TECHNOLOGY_e technology, TechCounts DEVICE::*counts)
{
    TARQ_LOG_AS(mLogContext, DLT_LOG_DEBUG, operation, "_deviceId:", deviceId,
                ", _technology:", technologyText(technology));
    const DEVICE* device = isTechnologyIndex(technology) ? findRecord(deviceId) : nullptr;
    if (device == nullptr) {
        TARQ_LOG_AS(mLogContext, DLT_LOG_ERROR, operation, kErr, "findDevice() failed! Return!");
        return 0;
    }
    const uint8_t count = (device->*counts)[technology];
    TARQ_LOG_AS(mLogContext, DLT_LOG_DEBUG, operation, label, count);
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
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_deviceId:", deviceId, ", _targetDevice:", addressOf(target));
    target = targetOrFind(deviceId, target);
    if (target == nullptr) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "findDevice() failed! Return!");
        return;
    }
    for (TECHNOLOGY_e technology : mPontiloTechArray) {
        if (mUtilDevice.isTechnologyWireless(technology) || target->mSupportUpdateCnt[technology] == 0) {
            continue;
        }
        TARQ_LOG(mLogContext, DLT_LOG_INFO, "Increase support for tech:", technologyText(technology));
        mUtil.increaseCount(target->mSupportUpdateCnt[technology]);
    }
}

void _DeviceList_::resetUpdateCountData(TechCounts& counts)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO);
    for (std::size_t position = 0; position < mUpdateCountTechArray.size(); ++position) {
        const TECHNOLOGY_e technology = mUpdateCountTechArray[position];
        const char* name = getUpdateCountTechName(position);
        TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_countArr", name, ":", counts[technology]);
        if (counts[technology] != 0) {
            const uint8_t before = counts[technology];
            counts[technology] = 0;
            TARQ_LOG(mLogContext, DLT_LOG_INFO, "changedItem:", name, " Before:", before,
                     ", After:", counts[technology]);
        }
    }
}

int _DeviceList_::changeUpdateCountData_l(const TechCounts& source, TechCounts& destination, bool _isWiredOnly)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "_isWiredOnly:", _isWiredOnly);
    int changed = 0;
    for (std::size_t position = 0; position < mUpdateCountTechArray.size(); ++position) {
        const TECHNOLOGY_e technology = mUpdateCountTechArray[position];
        if (_isWiredOnly && !mUtilDevice.isTechnologyWired(technology)) {
            continue;
        }
        const char* name = getUpdateCountTechName(position);
        TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_srcArr", name, ":", source[technology], ", _destArr", name, ":",
                 destination[technology]);
        if (source[technology] > destination[technology]) {
            const uint8_t before = destination[technology];
            destination[technology] = source[technology];
            ++changed;
            TARQ_LOG(mLogContext, DLT_LOG_INFO, "changedItem:", name, " Before:", before,
                     ", After:", destination[technology]);
        }
    }
    return changed;
}

void _DeviceList_::changeCountData_l(const DEVICE& source, DEVICE& destination, bool _isWiredOnly)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG);
    const int support = changeUpdateCountData_l(source.mSupportUpdateCnt, destination.mSupportUpdateCnt, _isWiredOnly);
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "changedItemNum[support]:", support);
    const int connected =
        changeUpdateCountData_l(source.mConnectedUpdateCnt, destination.mConnectedUpdateCnt, _isWiredOnly);
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "changedItemNum[connected]:", connected);
    const int forced = changeUpdateCountData_l(source.mForcedLastConnectedUpdateCnt,
                                               destination.mForcedLastConnectedUpdateCnt, _isWiredOnly);
    TARQ_LOG(mLogContext, DLT_LOG_INFO, "changedItemNum[forced.last_connected]:", forced);
}
