#pragma once
// Storage of the discovered list.

#include <memory>

#include "tarq/storage/DevShmInfo.h"
#include "tarq/storage/QlmSharedMemory.h"
#include "tarq/storage/QlmStorage.h"

// Storage of the discovered list: the records and the meta block in POSIX shared memory,
// where client processes read them. It keeps no known list and refuses those operations.
class QlmStorageShm : public QlmStorage {
public:
    // "[SSHM][operation] ": the start of the lines of the shared-memory storage; it hides the base's (TARQ_LOG).
    static std::string tag(const char* operation);

    QlmStorageShm();
    ~QlmStorageShm() override;

    bool writeKnown(std::list<DEVICE>& _deviceList, bool _syncToFile) override;
    bool writeDiscovered(std::list<DEVICE>& _deviceList) override;
    bool readKnown(std::list<DEVICE>& _deviceList) override;
    bool deleteDiscovered() override;
    bool deleteKnown() override;
    bool getFileSizeKnown(int& _size) override;
    bool release(DEVICE_LIST_TYPE& _listType) override;

    bool composeDevShmInfoOnBoot_l();

private:
    std::unique_ptr<QlmSharedMemory> mShm;
    DevShmInfo mKnownDevInfo;
    DevShmInfo mDiscoveredDevInfo;
    DevShmInfo mDiscoveredDevMetaInfo;
};
