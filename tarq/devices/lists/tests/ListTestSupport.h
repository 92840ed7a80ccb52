#pragma once
// Support of the known-list tests: session-state flags by short names.

#include <cstdint>
#include <initializer_list>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/Device.h"
#include "tarq/devices/tests/StoredDeviceLists.h"

namespace liststest {

// Session-state flags by the short names of the tests' tables.
constexpr uint8_t kSupported = SESSION_STATE_SUPPORTED;
constexpr uint8_t kConnected = SESSION_STATE_CONNECTED;
constexpr uint8_t kConnecting = SESSION_STATE_CONNECTING;
constexpr uint8_t kDisconnecting = SESSION_STATE_DISCONNECTING;
constexpr uint8_t kLast = SESSION_STATE_LAST_CONNECTED;
constexpr uint8_t kTempNotAvailable = SESSION_STATE_TEMP_NOT_AVAILABLE;

// A zero-filled record with its device id set.
DEVICE makeDevice(const std::string& id);
// The same with session-state bytes per technology.
DEVICE makeDevice(const std::string& id, std::initializer_list<std::pair<TECHNOLOGY_e, uint8_t>> states);

// One record of a list as a test describes it.
struct Record {
    std::string id;
    std::vector<std::pair<TECHNOLOGY_e, uint8_t>> states;
    bool skip = false;  // the first-round skip flag
};
// Replaces the records of a list with these.
void fill(std::list<DEVICE>& devices, const std::vector<Record>& records);

std::string idOf(const DEVICE& device);
using storedlists::idsOf;

bool sameBytes(const DEVICE& a, const DEVICE& b);
bool isAllZero(const DEVICE& device);

// The ten slots of the known-devices file, read as a client reads it.
std::vector<DEVICE> readKnownDevicesFile();
long knownDevicesFileSize();

// Passes when the known-devices file holds exactly these records in this order, byte for
// byte, and zero-filled slots after them.
::testing::AssertionResult fileMirrors(const std::list<DEVICE>& devices);

using storedlists::readDiscoveredSharedMemory;

// Switches the process-wide reorder mode for one test and back to on afterwards.
class ReorderMode {
public:
    explicit ReorderMode(bool on);
    ~ReorderMode();
};

} // namespace liststest
