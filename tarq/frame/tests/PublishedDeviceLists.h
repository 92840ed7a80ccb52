#pragma once
// The daemon's side of the published device lists, for tests of their readers.

#include <list>
#include <map>

#include "common/Device.h"
#include "tarq/storage/DevShmInfo.h"
#include "tarq/storage/QlmSharedMemory.h"
#include "tarq/storage/QlmStorageShm.h"

namespace tarq::test {

// The daemon's side of the published device lists, for tests of their readers: the
// known-devices file, the discovered-device shared memory with its meta block and the
// device-list semaphore, made and written by the daemon's own storage classes. They exist
// from construction on (ready() tells whether they could be made).
class PublishedDeviceLists {
public:
    PublishedDeviceLists();
    ~PublishedDeviceLists();
    PublishedDeviceLists(const PublishedDeviceLists&) = delete;
    PublishedDeviceLists& operator=(const PublishedDeviceLists&) = delete;

    bool ready() const { return mReady; }
    // Writes the known-devices file: the given slots, every other slot empty.
    bool publishKnown(const std::map<int, DEVICE>& slots);
    bool publishDiscovered(std::list<DEVICE> devices);

private:
    QlmStorageShm mDiscovered;
    QlmSharedMemory mWriter;
    DevShmInfo mKnown;
    bool mReady = false;
};

} // namespace tarq::test
