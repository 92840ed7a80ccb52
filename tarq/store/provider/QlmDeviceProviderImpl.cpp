// The device store behind the provider fronts.
#include "tarq/store/provider/QlmDeviceProviderImpl.h"

#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/store/log/StoreLog.h"
#include "tarq/store/provider/ReadTransaction.h"
#include "tarq/store/tables/DeviceAttributeTable.h"
#include "tarq/store/tables/DeviceSppInformTable.h"
#include "tarq/store/tables/DeviceTable.h"
#include "tarq/store/tables/PerTechnologyTables.h"
#include "tarq/store/tables/SlotText.h"

#include <algorithm>
#include <cstring>

namespace tarq {

std::recursive_mutex QlmDeviceProviderImpl::mMutex;

namespace {

template <typename Table>
std::unique_ptr<Table> makeTable(bool readOnly)
{
    auto table = std::make_unique<Table>(readOnly);
    table->createProvider();
    return table;
}

unsigned long count(std::size_t size)
{
    return static_cast<unsigned long>(size);
}

} // namespace

std::string QlmDeviceProviderImpl::tag(const char* operation)
{
    return storeLineStart("[LIST_PROVIDER_IMPL]", operation);
}

QlmDeviceProviderImpl::QlmDeviceProviderImpl(bool readOnly)
    : mIsNeedMigration(false), mReadOnly(readOnly)
{
    vosk::VoskLogWrapper::instance(true)->registerContext(TARQ_DEVICE_IMPL, "PROV",
                                                          "QlmDeviceProviderImpl");
    TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_DEBUG, "costructor, readOnly:", readOnly);
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mpBackupWorker = std::make_unique<zorv::LatestWorkThread>("StoreBackup");
    if (!readOnly) {
        // Only a writer's commits leave a sync to its worker.
        QlmSchemaProvider::syncBehindOn(*mpBackupWorker);
    }
    mpDevice = std::make_unique<Device>(readOnly);
    // All eleven tables are created or checked in the one transaction of the store's start.
    mpDevice->prepareStore([this, readOnly]() {
        mpDevice->createProvider();
        mpDeviceAttribute = makeTable<DeviceAttribute>(readOnly);
        mpDeviceSessionState = makeTable<DeviceSessionState>(readOnly);
        mpDeviceMediumState = makeTable<DeviceMediumState>(readOnly);
        mpDeviceDisconnectReason = makeTable<DeviceDisconnectReason>(readOnly);
        mpDeviceSppInform = makeTable<DeviceSppInform>(readOnly);
        mpDeviceSupportUpdateCounts = makeTable<DeviceSupportUpdateCounts>(readOnly);
        mpDeviceConnectedUpdateCounts = makeTable<DeviceConnectedUpdateCounts>(readOnly);
        mpDeviceForceLastConnectedUpdateCounts = makeTable<DeviceForceLastConnectedUpdateCounts>(readOnly);
        mpDeviceDataConfirmation = makeTable<DeviceDataConfirmation>(readOnly);
        mpDeviceLastUsedNavi = makeTable<DeviceLastUsedNavi>(readOnly);
    });
}

QlmDeviceProviderImpl::~QlmDeviceProviderImpl()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_INFO, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(TARQ_DEVICE_IMPL);
    // Its last tasks are done before the connection closes.
    mpBackupWorker->drain();
    QlmSchemaProvider::stopSyncingBehindOn(*mpBackupWorker);
    mpBackupWorker.reset();
    mpDeviceLastUsedNavi.reset();
    mpDeviceDataConfirmation.reset();
    mpDeviceForceLastConnectedUpdateCounts.reset();
    mpDeviceConnectedUpdateCounts.reset();
    mpDeviceSupportUpdateCounts.reset();
    mpDeviceSppInform.reset();
    mpDeviceDisconnectReason.reset();
    mpDeviceMediumState.reset();
    mpDeviceSessionState.reset();
    mpDeviceAttribute.reset();
    mpDevice.reset();
}

std::vector<DeviceRowsTable*> QlmDeviceProviderImpl::rowTables() const
{
    return {mpDeviceAttribute.get(),
            mpDeviceSessionState.get(),
            mpDeviceMediumState.get(),
            mpDeviceDisconnectReason.get(),
            mpDeviceSppInform.get(),
            mpDeviceSupportUpdateCounts.get(),
            mpDeviceConnectedUpdateCounts.get(),
            mpDeviceForceLastConnectedUpdateCounts.get(),
            mpDeviceDataConfirmation.get(),
            mpDeviceLastUsedNavi.get()};
}

bool QlmDeviceProviderImpl::isAvailableImpl()
{
    const std::vector<DeviceRowsTable*> tables = rowTables();
    if (mpDevice && std::none_of(tables.begin(), tables.end(),
                                 [](const DeviceRowsTable* table) { return table == nullptr; })) {
        return true;
    }
    TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_ERROR, kErr, "QlmDeviceProviderImpl is not ready.");
    return false;
}

bool QlmDeviceProviderImpl::beginIfAsked(bool transaction)
{
    if (!transaction) {
        return true;
    }
    if (!mpDevice->transaction()) {
        TARQ_LOG_AS(TARQ_DEVICE_IMPL, DLT_LOG_ERROR, "transaction", kErr, "==> Fail! BEGIN");
        return false;
    }
    return true;
}

bool QlmDeviceProviderImpl::finishWrite(bool succeeded)
{
    // The copy that recovery would restore must never bring back what was just removed or
    // changed, so it follows every committed write. It is made from the pending change, in
    // memory, and written, with the database file's sync, on the backup thread once the commit
    // is done: the writer (the daemon's thread, which announces the list next) never waits for
    // the disk, and a commit that fails leaves the copy of the last one that held.
    DatabaseImage copy;
    if (succeeded) {
        copy = mpDevice->imageBeforeCommit();
    }
    const bool committed = succeeded && mpDevice->commit();
    if (!committed) {
        mpDevice->rollback();
        TARQ_LOG_AS(TARQ_DEVICE_IMPL, DLT_LOG_ERROR, "commit", kErr, "==> Fail! rolled back, nothing changed");
        return false;
    }
    mpDevice->makeDurableBehind(*mpBackupWorker, std::move(copy));
    return true;
}

bool QlmDeviceProviderImpl::finishIfAsked(bool transaction, bool succeeded)
{
    // Inside a caller's transaction the caller commits or rolls back.
    return transaction ? finishWrite(succeeded) : succeeded;
}

bool QlmDeviceProviderImpl::addRows(int seqId, const DEVICE& device)
{
    for (DeviceRowsTable* table : rowTables()) {
        if (!table->add(seqId, device, false)) {
            return false;
        }
    }
    return true;
}

bool QlmDeviceProviderImpl::removeRows(int seqId)
{
    for (DeviceRowsTable* table : rowTables()) {
        if (!table->remove(seqId, false)) {
            return false;
        }
    }
    return true;
}

void QlmDeviceProviderImpl::findRows(int seqId, DEVICE& device)
{
    for (DeviceRowsTable* table : rowTables()) {
        table->find(seqId, device);
    }
}

bool QlmDeviceProviderImpl::addLocked(const char* operation, DEVICE_LIST_TYPE listType,
                                      const DEVICE& device, bool rowsMayBeLeft)
{
    int seqId = -1;
    bool result = mpDevice->add(listType, device, seqId, false);
    if (seqId == -1) {
        TARQ_LOG_AS(TARQ_DEVICE_IMPL, DLT_LOG_ERROR, operation, kErr, "==> Fail! mpDevice->add(), result:", result);
        return false;
    }
    // seq_ids are handed out again after a reset; rows that an earlier device left under this
    // one (a device table rebuilt empty keeps the other tables) must not become part of it.
    result = (!rowsMayBeLeft || removeRows(seqId)) && addRows(seqId, device);
    TARQ_LOG_AS(TARQ_DEVICE_IMPL, DLT_LOG_DEBUG, operation, "==> Added: seqId:", seqId, ", result:", result);
    return result;
}

bool QlmDeviceProviderImpl::removeRowsOfNoDevice()
{
    for (DeviceRowsTable* table : rowTables()) {
        if (!table->removeRowsOfNoDevice()) {
            return false;
        }
    }
    return true;
}

bool QlmDeviceProviderImpl::clearLocked(DEVICE_LIST_TYPE listType)
{
    // The list's device rows go in one statement, with the counter reset when there were any,
    // so the next list starts at seq_id 1; then, one statement a table, the other tables' rows
    // whose device is gone, and with them any that an earlier device left behind: after a clear
    // no row belongs to a seq_id without its device, so the devices added next start with none.
    int removed = 0;
    if (!mpDevice->removeList(listType, removed)) {
        TARQ_LOG_AS(TARQ_DEVICE_IMPL, DLT_LOG_ERROR, "clearDeviceList", kErr,
                    "==> Fail! the stored list cannot be removed");
        return false;
    }
    if (!removeRowsOfNoDevice()) {
        return false;
    }
    if (removed == 0) {
        TARQ_LOG_AS(TARQ_DEVICE_IMPL, DLT_LOG_DEBUG, "clearDeviceList", "deviceList.size():", 0,
                    "seqIdList.size():", 0);
    } else {
        TARQ_LOG_AS(TARQ_DEVICE_IMPL, DLT_LOG_DEBUG, "clearDeviceList", "==> Cleared: counts:",
                    count(static_cast<std::size_t>(removed)));
    }
    return true;
}

bool QlmDeviceProviderImpl::resetProvider()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_DEBUG, "");
    if (!isAvailableImpl() || !beginIfAsked(true)) {
        return false;
    }
    // A copy still on its way would bring the dropped devices back after the reset removed it
    // (the reset closes the connection, which waits for the worker first).
    bool emptied = mpDevice->resetProvider(DeleteOptions().ResettingSequence());
    // Stop at the first failure: a failure may have ended the transaction already, and a
    // delete run after it would be committed on its own.
    for (DeviceRowsTable* table : rowTables()) {
        emptied = emptied && table->resetProvider(DeleteOptions());
    }
    const bool result = finishWrite(emptied);
    TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_DEBUG, "resetProvider complete!");
    return result;
}

void QlmDeviceProviderImpl::waitForDurableWrites()
{
    // Not under the store's mutex: a writer waits for nothing of the worker's.
    mpBackupWorker->drain();
}

bool QlmDeviceProviderImpl::setDeviceList(DEVICE_LIST_TYPE _listType,
                                          const std::list<DEVICE>& _deviceList)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_DEBUG, "_listType:", _listType,
             ", _deviceList.size():", count(_deviceList.size()));
    if (!isAvailableImpl() || !beginIfAsked(true)) {
        return false;
    }
    // The stored list is replaced whole or not at all.
    bool result = clearDeviceList(_listType, false);
    std::size_t added = 0;
    for (const DEVICE& device : _deviceList) {
        if (!result) {
            break;
        }
        // The clear left no row without its device, so a new device's seq_id holds none.
        result = addLocked("setDeviceList", _listType, device, false);
        added += result ? 1 : 0;
    }
    result = finishWrite(result);
    TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_DEBUG, "==> Added: counts:", count(result ? added : 0), ", result:", result);
    logDeviceList(_deviceList);
    return result;
}

bool QlmDeviceProviderImpl::readStoredList(DEVICE_LIST_TYPE listType, std::list<DEVICE>& list)
{
    ReadTransaction snapshot(*mpDevice);
    std::vector<int> seqIds;
    if (!mpDevice->getDeviceList(listType, list, seqIds)) {
        TARQ_LOG_AS(TARQ_DEVICE_IMPL, DLT_LOG_DEBUG, "getDeviceList", "_deviceList.size():", count(list.size()),
                    "seqIdList.size():", count(seqIds.size()), ", result:", 0);
        return false;
    }
    auto seqId = seqIds.begin();
    for (DEVICE& device : list) {
        if (*seqId != -1) {
            findRows(*seqId, device);
        }
        ++seqId;
    }
    TARQ_LOG_AS(TARQ_DEVICE_IMPL, DLT_LOG_INFO, "getDeviceList", "==> Found: counts:", count(list.size()),
                ", result:", 1);
    return true;
}

bool QlmDeviceProviderImpl::getDeviceList(DEVICE_LIST_TYPE _listType, std::list<DEVICE>& list)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_DEBUG, "_listType:", _listType);
    if (!isAvailableImpl()) {
        return false;
    }
    list.clear();
    // A reader never writes, so only the daemon's provider takes the file store over.
    if (_listType == DLIST_KNOWN && !mReadOnly) {
        if (mpDevice->existFile(QlmConfig::mVERSION_PATH)) {
            mIsNeedMigration = checkMigrationOfQlmVersion(QlmConfig::mVERSION_PATH);
        }
        if (mIsNeedMigration && !mpDevice->existFile(QlmConfig::mKNOWN_DEVICES_PATH)) {
            completeMigration(QlmConfig::mVERSION_PATH);
        }
        if (mpDevice->existFile(QlmConfig::mKNOWN_DEVICES_PATH) &&
            migrateFileKnownDeviceList(QlmConfig::mKNOWN_DEVICES_PATH, DLIST_KNOWN, mIsNeedMigration,
                                       list)) {
            logDeviceList(list);
            return true;
        }
    }
    const bool result = readStoredList(_listType, list);
    logDeviceList(list);
    return result;
}

bool QlmDeviceProviderImpl::clearDeviceList(DEVICE_LIST_TYPE _listType, bool _transaction)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_DEBUG, "_listType:", _listType, ", _transaction:", _transaction);
    if (!isAvailableImpl() || !beginIfAsked(_transaction)) {
        return false;
    }
    return finishIfAsked(_transaction, clearLocked(_listType));
}

bool QlmDeviceProviderImpl::addDevice(DEVICE_LIST_TYPE _listType, const DEVICE& device,
                                      bool _transaction)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_INFO, "_listType:", _listType);
    if (!isAvailableImpl() || !beginIfAsked(_transaction)) {
        return false;
    }
    return finishIfAsked(_transaction, addLocked("addDevice", _listType, device, true));
}

bool QlmDeviceProviderImpl::updateDevice(DEVICE_LIST_TYPE _listType, const DEVICE& device,
                                         bool _transaction)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_INFO, "_listType:", _listType);
    if (!isAvailableImpl()) {
        return false;
    }
    int seqId = -1;
    mpDevice->find(_listType, slotText(device.mAttribute[ATTR_UNIQUE_ID]), seqId);
    if (seqId == -1) {
        TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_ERROR, kErr, "==> Fail! mpDevice->find(), result:", 0);
        return false;
    }
    if (!beginIfAsked(_transaction)) {
        return false;
    }
    bool result = mpDevice->update(seqId, device, false);
    for (DeviceRowsTable* table : rowTables()) {
        result = result && table->remove(seqId, false) && table->add(seqId, device, false);
    }
    result = finishIfAsked(_transaction, result);
    TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_INFO, "==> Updated: seqId", seqId, ", result:", result);
    return result;
}

bool QlmDeviceProviderImpl::removeDevice(DEVICE_LIST_TYPE _listType, std::string _deviceId,
                                         bool _transaction)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_INFO, "_listType:", _listType, "_deviceId:", _deviceId);
    if (!isAvailableImpl()) {
        return false;
    }
    int seqId = -1;
    const bool found = mpDevice->find(_listType, _deviceId, seqId);
    if (seqId == -1) {
        TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_ERROR, kErr, "==> Fail! mpDevice->find(), result:", found);
        return found;
    }
    if (!beginIfAsked(_transaction)) {
        return false;
    }
    bool result = mpDevice->remove(seqId) && removeRows(seqId);
    result = finishIfAsked(_transaction, result);
    TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_INFO, "==> Removed: seqId", seqId, ", result:", result);
    return result;
}

bool QlmDeviceProviderImpl::findDevice(DEVICE_LIST_TYPE _listType, std::string _deviceId)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_INFO, "_listType:", _listType, ", _deviceId:", _deviceId);
    if (!isAvailableImpl()) {
        return false;
    }
    int seqId = -1;
    const bool found = mpDevice->find(_listType, _deviceId, seqId);
    if (found) {
        TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_INFO, "==> Found: seqId", seqId, ", result:", found);
    }
    return found;
}

bool QlmDeviceProviderImpl::findDevice(DEVICE_LIST_TYPE _listType, std::string _deviceId,
                                       DEVICE& device)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_INFO, "_listType:", _listType, ", _deviceId:", _deviceId);
    if (!isAvailableImpl()) {
        return false;
    }
    ReadTransaction snapshot(*mpDevice);
    int seqId = -1;
    DEVICE found;
    std::memset(&found, 0, sizeof found);
    const bool result = mpDevice->find(_listType, _deviceId, seqId, found);
    if (seqId == -1) {
        TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_ERROR, kErr, "==> Fail! mpDevice->find(), result:", result);
        return result;
    }
    findRows(seqId, found);
    device = found;
    TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_INFO, "==> Found: seqId", seqId, ", result:", result);
    return result;
}

void QlmDeviceProviderImpl::logDeviceList(const std::list<DEVICE>& list)
{
    if (list.empty()) {
        TARQ_LOG(TARQ_DEVICE_IMPL, DLT_LOG_DEBUG, "Can not print log. device due to list size zero.");
    }
}

bool QlmDeviceProviderImpl::isDebug()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!isAvailableImpl()) {
        return false;
    }
    return mpDevice->isDebug();
}

} // namespace tarq
