#pragma once

#include <list>
#include <string>

#include <gtest/gtest.h>

#include "common/Device.h"
#include "platform/plumex/LogCapture.h"
#include "tarq/devices/DeviceList.h"

namespace devicetest {

// A zero-filled record with the given device id (none when empty).
DEVICE makeDevice(const std::string& deviceId);

// Storage back end that remembers what it was asked to write.
class RecordingStorage : public DeviceListStorage {
public:
    bool doWrite(DEVICE_LIST_TYPE& type, std::list<DEVICE>& devices, bool sync) override;

    bool answer = true;
    int writes = 0;
    DEVICE_LIST_TYPE lastType = DLIST_MEDIA;
    std::list<DEVICE> lastDevices;
    bool lastSync = false;
};

// A known list held in memory, with helpers to fill it.
class DeviceListTest : public ::testing::Test {
protected:
    DEVICE& add(const std::string& deviceId);
    DEVICE& add(const DEVICE& device);
    // The list's record at a position from the front.
    DEVICE& at(std::size_t position);

    _DeviceList_ list{DLIST_KNOWN};
};

} // namespace devicetest
