#include "tarq/devices/tests/DeviceListTestSupport.h"

#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/DeviceListAccess.h"

namespace devicetest {

DEVICE makeDevice(const std::string& deviceId)
{
    DEVICE device{};
    setAttributeText(device, ATTR_UNIQUE_ID, deviceId);
    return device;
}

BlockedSemaphore::BlockedSemaphore() : mPath(tarq::storage::semaphorePath(QlmConfig::mSEMAPHORE))
{
    EXPECT_EQ(mkdir(mPath.c_str(), 0700), 0);
}

BlockedSemaphore::~BlockedSemaphore()
{
    rmdir(mPath.c_str());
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
