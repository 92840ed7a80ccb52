#include "tarq/devices/tests/DeviceListTestSupport.h"

#include <iterator>

namespace devicetest {

DEVICE makeDevice(const std::string& deviceId)
{
    DEVICE device{};
    setAttributeText(device, ATTR_UNIQUE_ID, deviceId);
    return device;
}

bool RecordingStorage::doWrite(DEVICE_LIST_TYPE& type, std::list<DEVICE>& devices, bool sync)
{
    ++writes;
    lastType = type;
    lastDevices = devices;
    lastSync = sync;
    return answer;
}

DEVICE& DeviceListTest::add(const std::string& deviceId)
{
    return add(makeDevice(deviceId));
}

DEVICE& DeviceListTest::add(const DEVICE& device)
{
    list.mDevices.push_back(device);
    return list.mDevices.back();
}

DEVICE& DeviceListTest::at(std::size_t position)
{
    return *std::next(list.mDevices.begin(), static_cast<long>(position));
}

} // namespace devicetest
