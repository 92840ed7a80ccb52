#pragma once
// Storage of the known list: the SQLite device store.

#include <memory>

#include "tarq/storage/QlmStorage.h"
#include "tarq/store/QlmDeviceProvider.h"

// The database is the daemon's alone; no client reads it.
class QlmStorageDb : public QlmStorage {
public:
    // "[SDB][operation] ": the start of the lines of the database storage; it hides the base's (TARQ_LOG).
    static std::string tag(const char* operation);

    QlmStorageDb();
    ~QlmStorageDb() override;

    bool writeKnown(std::list<DEVICE>& _deviceList, bool _syncToFile) override;
    bool readKnown(std::list<DEVICE>& _deviceList) override;
    bool deleteKnown() override;
    bool getFileSizeKnown(int& _size) override;
    bool release(DEVICE_LIST_TYPE& _listType) override;

private:
    std::unique_ptr<tarq::QlmDeviceProvider> mDeviceProvider;
    // Whether the first read told what the last run left unstored.
    bool mLastRunChecked = false;
};
