// Tests of DeviceListWriter: the daemon's side of the device lists in a test.
#include "tarq/frame/tests/DeviceListWriter.h"

#include <list>

#include "tarq/runtime/config/QlmConfig.h"

namespace libshmtest {

// Plays the storage side of the device lists, so that a test can publish lists for their readers.
// The constructor composes the three regions and keeps the outcome in composed; each write call
// then publishes a whole list through the shared-memory object, and the destructor closes the
// regions.
DEVICE deviceWithId(const std::string& id)
{
    DEVICE device {};
    writeDeviceText(device.mAttribute[ATTR_UNIQUE_ID], id);
    return device;
}

DeviceListWriter::DeviceListWriter()
    : mShm(false),
      mKnown(describeObject(QlmConfig::mKNOWN_DEVICES_PATH, kKnownDevicesFileSize, DEV_SHM_KNOWN_DEVICES_FILE)),
      mRecords(describeObject(QlmConfig::mDISCOVERED_DEVICES_SHM, kDiscoveredRecordsNominalSize,
                              DEV_SHM_DISCOVERED_RECORDS)),
      mMeta(describeObject(QlmConfig::mDISCOVERED_DEVICES_META_SHM, sizeof(DevShmMetaInfo), DEV_SHM_DISCOVERED_META))
{
    // The chain stops at the first region that cannot be composed, so composed is true only when
    // all three are there.
    composed = mShm.shmComposeDeviceInfoOnBoot(mKnown, SHM_OPEN_RWCREATE) &&
               mShm.shmComposeDeviceInfoOnBoot(mRecords, SHM_OPEN_RWCREATE) &&
               mShm.shmComposeDeviceInfoOnBoot(mMeta, SHM_OPEN_RWCREATE);
}

DeviceListWriter::~DeviceListWriter()
{
    mShm.shmClose(mKnown);
    mShm.shmClose(mRecords);
    mShm.shmClose(mMeta);
}

bool DeviceListWriter::writeKnown(const std::vector<std::string>& slotIds)
{
    std::vector<DEVICE> slots;
    for (const std::string& id : slotIds) {
        slots.push_back(id.empty() ? DEVICE {} : deviceWithId(id));
    }
    return writeKnownRecords(slots);
}

bool DeviceListWriter::writeKnownRecords(const std::vector<DEVICE>& slots)
{
    // The write takes kKnownDevicesFileSize bytes however few records were passed, so a full set
    // of slots is built first. With two records, slots 0 and 1 are filled and the rest go out
    // empty, replacing what an earlier call left there.
    std::vector<DEVICE> file(kKnownDevicesSlots);
    std::copy(slots.begin(), slots.end(), file.begin());
    return mShm.shmLockWrite(mKnown, file.data(), kKnownDevicesFileSize);
}

bool DeviceListWriter::writeDiscovered(const std::vector<std::string>& ids)
{
    std::list<DEVICE> devices;
    for (const std::string& id : ids) {
        devices.push_back(deviceWithId(id));
    }
    return mShm.shmWriteDiscoverd(mMeta, mRecords, &devices);
}

} // namespace libshmtest
