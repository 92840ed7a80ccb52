// Support of the known-list tests: session-state flags by short names.
#include "tarq/devices/lists/tests/ListTestSupport.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/DevShmMetaInfo.h"
#include "tarq/util/QlmUtil.h"

namespace liststest {

DEVICE makeDevice(const std::string& id)
{
    // Zeroing the record first leaves zeros in the bytes that no test sets, which the byte-wise
    // checks of sameBytes and isAllZero rely on.
    DEVICE device{};
    setAttributeText(device, ATTR_UNIQUE_ID, id);
    return device;
}

DEVICE makeDevice(const std::string& id, std::initializer_list<std::pair<TECHNOLOGY_e, uint8_t>> states)
{
    DEVICE device = makeDevice(id);
    for (const auto& state : states) {
        // The byte is assigned, not combined, so a technology listed twice keeps its last value.
        // It must be a valid index, since nothing checks it here.
        device.mSessionState[state.first] = state.second;
    }
    return device;
}

void fill(std::list<DEVICE>& devices, const std::vector<Record>& records)
{
    // The records go straight into the list in the given order, without the ordering rules of a
    // device list's add().
    devices.clear();
    for (const Record& record : records) {
        DEVICE device = makeDevice(record.id);
        for (const auto& state : record.states) {
            device.mSessionState[state.first] = state.second;
        }
        device.mSkipPontiloOnFirstRound = record.skip ? 1 : 0;
        devices.push_back(device);
    }
}

std::string idOf(const DEVICE& device)
{
    return getAttributeText(device, ATTR_UNIQUE_ID);
}

bool sameBytes(const DEVICE& a, const DEVICE& b)
{
    // All bytes count, including those behind the end of a text, so records that read the same can
    // still differ.
    return std::memcmp(&a, &b, sizeof(DEVICE)) == 0;
}

bool isAllZero(const DEVICE& device)
{
    static const DEVICE zero{};
    return sameBytes(device, zero);
}

std::vector<DEVICE> readKnownDevicesFile()
{
    std::vector<DEVICE> slots(kKnownDevicesSlots);
    std::ifstream file(QlmConfig::mKNOWN_DEVICES_PATH, std::ios::binary);
    file.read(reinterpret_cast<char*>(slots.data()), static_cast<std::streamsize>(kKnownDevicesFileSize));
    // A missing or short file gives an empty vector. A longer file still passes, so fileMirrors
    // checks the size on its own.
    if (!file) {
        return {};
    }
    return slots;
}

long knownDevicesFileSize()
{
    struct stat status {};
    if (stat(QlmConfig::mKNOWN_DEVICES_PATH.c_str(), &status) != 0) {
        // No real size is negative, so a missing file cannot match an expected size.
        return -1;
    }
    return static_cast<long>(status.st_size);
}

::testing::AssertionResult fileMirrors(const std::list<DEVICE>& devices)
{
    if (knownDevicesFileSize() != static_cast<long>(kKnownDevicesFileSize)) {
        return ::testing::AssertionFailure() << "file size " << knownDevicesFileSize();
    }
    const std::vector<DEVICE> slots = readKnownDevicesFile();
    if (slots.size() != kKnownDevicesSlots) {
        return ::testing::AssertionFailure() << "file unreadable";
    }
    // The loop ends with the slots, so of a longer list just the first ten records are compared.
    auto expected = devices.begin();
    for (std::size_t slot = 0; slot < kKnownDevicesSlots; ++slot) {
        if (expected != devices.end()) {
            if (!sameBytes(slots[slot], *expected)) {
                return ::testing::AssertionFailure() << "slot " << slot << " holds '" << idOf(slots[slot])
                                                     << "', expected '" << idOf(*expected) << "'";
            }
            ++expected;
        } else if (!isAllZero(slots[slot])) {
            return ::testing::AssertionFailure() << "slot " << slot << " is not zero-filled";
        }
    }
    return ::testing::AssertionSuccess();
}

ReorderMode::ReorderMode(bool on)
{
    QlmUtil().setReorderMode(on);
}

ReorderMode::~ReorderMode()
{
    // This sets the mode to on whatever it was before, so a nested object does not bring back an
    // outer off.
    QlmUtil().setReorderMode(true);
}

} // namespace liststest
