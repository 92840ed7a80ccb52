#pragma once
// What the storage back ends really hold, read the way their other users read it.

#include <list>
#include <string>
#include <vector>

#include "common/Device.h"

// What the storage back ends really hold, read the way their other users read it: the known
// list from the device database, the discovered list from shared memory as a client reads it.
namespace storedlists {

// The known list in the device database; empty when there is none.
std::list<DEVICE> readKnownDatabase();

// The discovered devices in shared memory; empty when nothing is published.
std::list<DEVICE> readDiscoveredSharedMemory();

// The device ids of records, in order.
std::vector<std::string> idsOf(const std::list<DEVICE>& devices);

} // namespace storedlists
