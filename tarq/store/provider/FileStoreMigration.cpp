// Taking the known list over from the older file store: the version file names the layout of
// the records in the known-devices file, and when it names the current one, the file's
// devices become the stored known list. The version file goes only once that is settled, so
// an interrupted migration is tried again at the next start.
#include "tarq/store/provider/QlmDeviceProviderImpl.h"

#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/store/log/StoreLog.h"
#include "tarq/store/tables/DeviceTable.h"
#include "tarq/store/tables/SlotText.h"

#include <cstring>
#include <vector>

namespace tarq {

namespace {

constexpr const char* kRecordVersion = "0022";
constexpr std::size_t kVersionSize = 4;
constexpr std::size_t kFileSlots = 10;

} // namespace

bool QlmDeviceProviderImpl::checkMigrationOfQlmVersion(std::string path)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    char version[kVersionSize] = {};
    bool isNeedMigration = false;
    if (mpDevice->readFile(path, kVersionSize, version)) {
        isNeedMigration = std::memcmp(version, kRecordVersion, kVersionSize) == 0;
        TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_WARN, kWarn, "MIGRATION! code ver.:", kRecordVersion,
                 ", isNeedMigration:", isNeedMigration);
    }
    if (!isNeedMigration) {
        // Nothing in the file store can be taken over: the version file has done its job.
        completeMigration(path);
    }
    return isNeedMigration;
}

void QlmDeviceProviderImpl::completeMigration(const std::string& path)
{
    mIsNeedMigration = false;
    if (!mpDevice->existFile(path)) {
        return;
    }
    if (mpDevice->removeFile(path)) {
        TARQ_LOG_AS(TARQ_DEVICE_IMPL, DLT_LOG_WARN, "checkMigrationOfQlmVersion", kWarn, "MIGRATION! Removed ", path);
    } else {
        TARQ_LOG_AS(TARQ_DEVICE_IMPL, DLT_LOG_ERROR, "checkMigrationOfQlmVersion", kErr, "MIGRATION! Remove:", path,
                    " failed.");
    }
}

bool QlmDeviceProviderImpl::migrateFileKnownDeviceList(std::string path, DEVICE_LIST_TYPE listType,
                                                       bool isNeedMigration, std::list<DEVICE>& list)
{
    if (!isNeedMigration) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_WARN, kWarn, "MIGRATION! Convert from:", path, " to:tarq.db");
    std::list<DEVICE> fileDevices;
    if (!readDevieList(path, fileDevices)) {
        // Keep the stored list and the version file; the next start tries again.
        TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_ERROR, kErr, "MIGRATION! unreadable:", path);
        return false;
    }
    if (fileDevices.empty()) {
        std::list<DEVICE> stored;
        if (readStoredList(listType, stored) && !stored.empty()) {
            // A file without a device never replaces a stored list that has some.
            TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_WARN, kWarn, "MIGRATION! no device in file, stored list kept");
            completeMigration(QlmConfig::mVERSION_PATH);
            return false;
        }
    }
    if (setDeviceList(listType, fileDevices)) {
        completeMigration(QlmConfig::mVERSION_PATH);
    } else {
        TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_ERROR, kErr, "MIGRATION! not stored, tried again at the next start");
    }
    list.insert(list.end(), fileDevices.begin(), fileDevices.end());
    return true;
}

bool QlmDeviceProviderImpl::readDevieList(std::string path, std::list<DEVICE>& list)
{
    std::vector<DEVICE> slots(kFileSlots);
    std::memset(slots.data(), 0, slots.size() * sizeof(DEVICE));
    if (!mpDevice->readFile(path, static_cast<unsigned int>(slots.size() * sizeof(DEVICE)),
                            slots.data())) {
        return false;
    }
    for (const DEVICE& slot : slots) {
        if (!slotText(slot.mAttribute[ATTR_UNIQUE_ID]).empty()) {
            list.push_back(slot);
        }
    }
    return true;
}

} // namespace tarq
