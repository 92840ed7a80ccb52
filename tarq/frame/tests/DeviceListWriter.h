#pragma once
// The daemon's side of the device lists in a test.

#include <string>
#include <vector>

#include "common/Device.h"
#include "tarq/storage/DevShmInfo.h"
#include "tarq/storage/DevShmMetaInfo.h"
#include "tarq/storage/QlmSharedMemory.h"

namespace libshmtest {

// A record holding only its device id.
DEVICE deviceWithId(const std::string& id);

// The daemon's side of the device lists in a test: creates the known-devices file, the
// discovered-device shared memory and its meta block on this test
// process's names, publishes lists as the daemon's storage does, and removes the names when it
// goes.
class DeviceListWriter {
public:
    DeviceListWriter();
    ~DeviceListWriter();
    DeviceListWriter(const DeviceListWriter&) = delete;
    DeviceListWriter& operator=(const DeviceListWriter&) = delete;

    // Slot i holds the device of slotIds[i]; an empty id leaves the slot empty (zero-filled).
    bool writeKnown(const std::vector<std::string>& slotIds);
    bool writeKnownRecords(const std::vector<DEVICE>& slots);
    bool writeDiscovered(const std::vector<std::string>& ids);
    DevShmMetaInfo* meta() { return static_cast<DevShmMetaInfo*>(mMeta.address); }

    bool composed = false;

private:
    QlmSharedMemory mShm;
    DevShmInfo mKnown;
    DevShmInfo mRecords;
    DevShmInfo mMeta;
};

} // namespace libshmtest
