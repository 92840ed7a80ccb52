#pragma once
// The device store behind the provider fronts.

#include "common/Device.h"

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zorv {
class LatestWorkThread;
}

namespace tarq {

class DeviceRowsTable;

// The device store behind the provider fronts: eleven table objects, one per group of DEVICE
// fields, on the one database connection of the process. Whole-list writes are atomic, reads
// of whole records see one committed state, every operation is serialised against every other
// one of the process, and after each committed write the "_bak" copy of the database is
// refreshed.
class QlmDeviceProviderImpl {
public:
    // "[LIST_PROVIDER_IMPL][operation] ": the start of the lines of the provider implementation (TARQ_LOG).
    static std::string tag(const char* operation);

    class Device;
    class DeviceAttribute;
    class DeviceSessionState;
    class DeviceMediumState;
    class DeviceDisconnectReason;
    class DeviceSppInform;
    class DeviceSupportUpdateCounts;
    class DeviceConnectedUpdateCounts;
    class DeviceForceLastConnectedUpdateCounts;
    class DeviceDataConfirmation;
    class DeviceLastUsedNavi;

    explicit QlmDeviceProviderImpl(bool readOnly);
    virtual ~QlmDeviceProviderImpl();
    QlmDeviceProviderImpl(const QlmDeviceProviderImpl&) = delete;
    QlmDeviceProviderImpl& operator=(const QlmDeviceProviderImpl&) = delete;

    bool isAvailableImpl();
    bool resetProvider();
    void waitForDurableWrites();
    bool setDeviceList(DEVICE_LIST_TYPE _listType, const std::list<DEVICE>& _deviceList);
    bool getDeviceList(DEVICE_LIST_TYPE _listType, std::list<DEVICE>& list);
    bool clearDeviceList(DEVICE_LIST_TYPE _listType, bool _transaction);
    bool addDevice(DEVICE_LIST_TYPE _listType, const DEVICE& device, bool _transaction);
    bool updateDevice(DEVICE_LIST_TYPE _listType, const DEVICE& device, bool _transaction);
    bool removeDevice(DEVICE_LIST_TYPE _listType, std::string _deviceId, bool _transaction);
    bool findDevice(DEVICE_LIST_TYPE _listType, std::string _deviceId);
    bool findDevice(DEVICE_LIST_TYPE _listType, std::string _deviceId, DEVICE& device);
    void logDeviceList(const std::list<DEVICE>& list);
    bool isDebug();

    // Taking the known list over from the older file store.
    bool checkMigrationOfQlmVersion(std::string path);
    bool migrateFileKnownDeviceList(std::string path, DEVICE_LIST_TYPE listType,
                                    bool isNeedMigration, std::list<DEVICE>& list);
    // Appends the devices of the known-devices file; false when the file cannot be read.
    bool readDevieList(std::string path, std::list<DEVICE>& list);

private:
    // Opens the transaction of an operation that asked for one; true when none was asked.
    bool beginIfAsked(bool transaction);
    // Commits (or, after a failure, rolls back) the transaction of an operation that asked for
    // one, and refreshes the backup after a committed change; answers the final outcome.
    bool finishIfAsked(bool transaction, bool succeeded);
    bool finishWrite(bool succeeded);
    bool clearLocked(DEVICE_LIST_TYPE listType);
    // Writes one device's rows; `operation` names the caller in the log lines. With
    // `rowsMayBeLeft`, rows found under the device's new seq_id are removed first.
    bool addLocked(const char* operation, DEVICE_LIST_TYPE listType, const DEVICE& device, bool rowsMayBeLeft);
    // Removes the rows of the ten tables whose seq_id has no device row.
    bool removeRowsOfNoDevice();
    bool addRows(int seqId, const DEVICE& device);
    bool removeRows(int seqId);
    void findRows(int seqId, DEVICE& device);
    bool readStoredList(DEVICE_LIST_TYPE listType, std::list<DEVICE>& list);
    // The ten tables beside "device", in member order.
    std::vector<DeviceRowsTable*> rowTables() const;
    // The version file at `path` has served its purpose: remove it and stop migrating.
    void completeMigration(const std::string& path);

    // All connections of the process are one; so is the lock that keeps its users apart.
    static std::recursive_mutex mMutex;

    bool mIsNeedMigration;
    const bool mReadOnly;
    std::unique_ptr<Device> mpDevice;
    std::unique_ptr<DeviceAttribute> mpDeviceAttribute;
    std::unique_ptr<DeviceSessionState> mpDeviceSessionState;
    std::unique_ptr<DeviceMediumState> mpDeviceMediumState;
    std::unique_ptr<DeviceDisconnectReason> mpDeviceDisconnectReason;
    std::unique_ptr<DeviceSppInform> mpDeviceSppInform;
    std::unique_ptr<DeviceSupportUpdateCounts> mpDeviceSupportUpdateCounts;
    std::unique_ptr<DeviceConnectedUpdateCounts> mpDeviceConnectedUpdateCounts;
    std::unique_ptr<DeviceForceLastConnectedUpdateCounts> mpDeviceForceLastConnectedUpdateCounts;
    std::unique_ptr<DeviceDataConfirmation> mpDeviceDataConfirmation;
    std::unique_ptr<DeviceLastUsedNavi> mpDeviceLastUsedNavi;
    // Writes the backup copy beside each commit.
    std::unique_ptr<zorv::LatestWorkThread> mpBackupWorker;
};

} // namespace tarq
