#pragma once
// Support of the device-list tests: zero-filled records with a given device id.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Device.h"
#include "platform/plumex/LogCapture.h"
#include "tarq/devices/DeviceList.h"

namespace devicetest {

// A zero-filled record with the given device id (none when empty).
DEVICE makeDevice(const std::string& deviceId);

// Levels of log lines as the trace sink receives them.
constexpr int kErrorLevel = 192;
constexpr int kWarnLevel = 160;
constexpr int kInfoLevel = 128;
constexpr int kDebugLevel = 64;

// One whole log line and the level it must carry.
struct ExpectedLine {
    const char* text;
    int level;
};

// Each expected line was captured, whole, at its level.
void expectLines(const plumex::LogCapture& capture, const std::vector<ExpectedLine>& expected);

// Makes the discovered list's meta block impossible to create while it lives (a directory
// stands where Linux keeps it), so that every publish of the discovered list fails.
class BlockedMetaBlock {
public:
    BlockedMetaBlock();
    ~BlockedMetaBlock();
    BlockedMetaBlock(const BlockedMetaBlock&) = delete;
    BlockedMetaBlock& operator=(const BlockedMetaBlock&) = delete;

private:
    std::string mPath;
};

// A known list, with helpers to fill it.
class DeviceListTest : public ::testing::Test {
protected:
    DEVICE& add(const std::string& deviceId);
    DEVICE& add(const DEVICE& device);
    // The list's record at a position from the front.
    DEVICE& at(std::size_t position);

    _DeviceList_ list{DLIST_KNOWN};
};

} // namespace devicetest
