#pragma once
// A phone's record in one of the daemon's lists, read as a client reads them (the shared memory
// under the daemon's semaphore), for the process tests that follow a phone from outside.

#include "common/DeviceEnums.h"
#include "tarq/frame/QlmLibShm.h"

#include <list>
#include <optional>
#include <string>

namespace tarq::test {

// The first record of the list whose attribute holds the value, or nothing (also when the
// list cannot be read). `reader` names the reading client in the daemon's log.
inline std::optional<DEVICE> listedDevice(DEVICE_LIST_TYPE list, ATTRIBUTE_e attribute, const std::string& value,
                                          const char* reader)
{
    QlmLibShm shm;
    std::list<DEVICE> devices;
    KnownSlots held;
    if (!shm.initialize(reader) ||
        !(list == DLIST_KNOWN ? shm.readKnownData(devices, held) : shm.readDiscoverdData(devices))) {
        return std::nullopt;
    }
    for (const DEVICE& device : devices) {
        if (std::string(device.mAttribute[attribute]) == value) {
            return device;
        }
    }
    return std::nullopt;
}

} // namespace tarq::test
