#pragma once

#include <list>
#include <string>

#include "common/Device.h"
#include "common/DeviceEnums.h"
#include "tarq/storage/DevShmInfo.h"

class QlmSharedMemory;

// Read side of the device lists that the daemon publishes outside its process: the
// known-devices file and the discovered-device shared memory with its meta block. Everything
// is opened read-only and the device-list semaphore is only ever opened, never created or
// removed; every wait for it is bounded. Used by the daemon's outbound adapter and by the
// client library. The object has no lock of its own: one thread uses it.
class QlmLibShm {
public:
    QlmLibShm();
    virtual ~QlmLibShm();

    QlmLibShm(const QlmLibShm&) = delete;
    QlmLibShm& operator=(const QlmLibShm&) = delete;

    // Opens and maps the three objects; `_name` is the owner, for the log.
    bool initialize(std::string _name);
    // Copies `_size` bytes of the known (0) or discovered (1) records into `_out` under the
    // semaphore. `_size` must lie between 1 and the list's largest size.
    bool readData(DEVICE* _out, DEVICE_LIST_TYPE _listType, int _size);
    // Appends the discovered records that the meta block counts (empty ids skipped).
    bool readDiscoverdData(std::list<DEVICE>& _list);

private:
    class ImplQlmLibShm;

    QlmSharedMemory* mpSHM;
    std::string mKnownDevicesPath;
    std::string mDiscoveredDevicesShm;
    std::string mDiscoveredDevicesMetaShm;
    DevShmInfo mQlmlShmKnownDevInfo;
    DevShmInfo mQlmlShmDiscoveredDevInfo;
    DevShmInfo mQlmlShmDiscoveredDevMetaInfo;
    ImplQlmLibShm* mpImpl;
};
