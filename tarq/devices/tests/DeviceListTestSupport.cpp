// Support of the device-list tests: zero-filled records with a given device id.
#include "tarq/devices/tests/DeviceListTestSupport.h"

#include <algorithm>
#include <iterator>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tarq/runtime/config/QlmConfig.h"

namespace devicetest {

DEVICE makeDevice(const std::string& deviceId)
{
    DEVICE device{};
    setAttributeText(device, ATTR_UNIQUE_ID, deviceId);
    return device;
}

void expectLines(const plumex::LogCapture& capture, const std::vector<ExpectedLine>& expected)
{
    const std::vector<plumex::LogLine> lines = capture.lines();
    for (const ExpectedLine& line : expected) {
        const auto found = std::find_if(lines.begin(), lines.end(),
                                        [&line](const plumex::LogLine& l) { return l.text == line.text; });
        ASSERT_NE(found, lines.end()) << line.text;
        EXPECT_EQ(found->level, line.level) << line.text;
    }
}

BlockedMetaBlock::BlockedMetaBlock() : mPath("/dev/shm/" + QlmConfig::mDISCOVERED_DEVICES_META_SHM.substr(1))
{
    // One that an earlier case of the process made goes first.
    shm_unlink(QlmConfig::mDISCOVERED_DEVICES_META_SHM.c_str());
    EXPECT_EQ(mkdir(mPath.c_str(), 0700), 0);
}

BlockedMetaBlock::~BlockedMetaBlock()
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
