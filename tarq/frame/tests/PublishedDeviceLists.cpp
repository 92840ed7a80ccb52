// Tests of PublishedDeviceLists.
#include "tarq/frame/tests/PublishedDeviceLists.h"

#include <vector>

#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/DevShmMetaInfo.h"

namespace tarq::test {

// Makes the known-devices file ready for writing and notes in mReady whether that worked. The
// publish calls then replace a whole list each, the known one through mWriter and the discovered
// one through mDiscovered.
PublishedDeviceLists::PublishedDeviceLists()
    : mWriter(false),
      mKnown(describeObject(QlmConfig::mKNOWN_DEVICES_PATH, kKnownDevicesFileSize, DEV_SHM_KNOWN_DEVICES_FILE))
{
    mReady = mWriter.shmComposeDeviceInfoOnBoot(mKnown, SHM_OPEN_RWCREATE);
}

PublishedDeviceLists::~PublishedDeviceLists()
{
    mWriter.shmClose(mKnown);
}

bool PublishedDeviceLists::publishKnown(const std::map<int, DEVICE>& slots)
{
    std::vector<DEVICE> file(kKnownDevicesSlots);
    for (const auto& slot : slots) {
        // The map's key is the slot number. at() throws std::out_of_range for a number past the
        // last slot, and for a negative one too, since the cast turns it into a huge index.
        file.at(static_cast<std::size_t>(slot.first)) = slot.second;
    }
    return mWriter.shmLockWrite(mKnown, file.data(), kKnownDevicesFileSize);
}

bool PublishedDeviceLists::publishDiscovered(std::list<DEVICE> devices)
{
    return mDiscovered.writeDiscovered(devices);
}

} // namespace tarq::test
