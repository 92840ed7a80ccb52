#pragma once
// Read side of the device lists that the daemon publishes outside its process.

#include <list>
#include <string>

#include "common/Device.h"
#include "common/DeviceEnums.h"
#include "tarq/storage/DevShmInfo.h"
#include "tarq/storage/DevShmMetaInfo.h"

class QlmSharedMemory;

// Read side of the device lists that the daemon publishes outside its process: the
// known-devices file and the discovered-device shared memory with its meta block. Everything
// is opened read-only; a read takes nothing the daemon needs, and keeps only a copy that no
// write of the daemon crossed (tarq/storage/ListSequence.h). Used by the daemon's outbound
// adapter and by the client library. The object has no lock of its own: one thread uses it.
class QlmLibShm {
public:
    QlmLibShm();
    virtual ~QlmLibShm();

    QlmLibShm(const QlmLibShm&) = delete;
    QlmLibShm& operator=(const QlmLibShm&) = delete;

    // Opens and maps the three objects; `_name` is the owner, for the log.
    bool initialize(std::string _name);
    // Copies `_size` bytes of the known (0) or discovered (1) records into `_out`. `_size`
    // must lie between 1 and the list's largest size.
    bool readData(DEVICE* _out, DEVICE_LIST_TYPE _listType, int _size);
    // Appends to `_list`, in slot order, the records of the known-devices file that hold a
    // device, copied straight from the file into entries made before; `_held` marks the
    // slots they came from.
    bool readKnownData(std::list<DEVICE>& _list, KnownSlots& _held);
    // Appends the discovered records that the meta block counts (empty ids skipped).
    bool readDiscoverdData(std::list<DEVICE>& _list);
    // Empties `_list` as clear() would, keeping its entries for the next read to fill: a
    // caller that empties its list this way before each read neither makes nor frees entries.
    void recycleDeviceList(std::list<DEVICE>& _list);

private:
    class ImplQlmLibShm;

    // The checks and the mapping of a read of `_size` bytes of one list; `copy` takes the
    // mapped object's descriptor and copies out of it.
    template <typename Copy>
    bool readList(DEVICE_LIST_TYPE _listType, int _size, bool _haveTarget, Copy&& copy);

    QlmSharedMemory* mpSHM;
    std::string mKnownDevicesPath;
    std::string mDiscoveredDevicesShm;
    std::string mDiscoveredDevicesMetaShm;
    DevShmInfo mQlmlShmKnownDevInfo;
    DevShmInfo mQlmlShmDiscoveredDevInfo;
    DevShmInfo mQlmlShmDiscoveredDevMetaInfo;
    ImplQlmLibShm* mpImpl;
};
