// What the storage back ends really hold, read the way their other users read it.
#include "tarq/devices/tests/StoredDeviceLists.h"

#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/DevShmInfo.h"
#include "tarq/storage/DevShmMetaInfo.h"
#include "tarq/storage/QlmSharedMemory.h"
#include "tarq/store/QlmDeviceProvider.h"

namespace storedlists {

std::list<DEVICE> readKnownDatabase()
{
    tarq::QlmDeviceProvider provider;
    std::list<DEVICE> devices;
    if (!provider.getDeviceList(DLIST_KNOWN, devices)) {
        devices.clear();
    }
    return devices;
}

std::list<DEVICE> readDiscoveredSharedMemory()
{
    QlmSharedMemory reader(true);
    DevShmInfo records =
        describeObject(QlmConfig::mDISCOVERED_DEVICES_SHM, kDiscoveredRecordsNominalSize, DEV_SHM_DISCOVERED_RECORDS);
    DevShmInfo meta =
        describeObject(QlmConfig::mDISCOVERED_DEVICES_META_SHM, sizeof(DevShmMetaInfo), DEV_SHM_DISCOVERED_META);
    std::list<DEVICE> devices;
    const bool recordsOpen = reader.shmComposeDeviceInfoOnBoot(records, SHM_OPEN_RD);
    const bool metaOpen = reader.shmComposeDeviceInfoOnBoot(meta, SHM_OPEN_RD);
    if (recordsOpen && metaOpen && !reader.shmReadDiscoverd(meta, records, devices)) {
        devices.clear();
    }
    for (DevShmInfo* info : {&records, &meta}) {
        if (info->fd >= 0) {
            reader.shmClose(*info);
        }
    }
    return devices;
}

std::vector<std::string> idsOf(const std::list<DEVICE>& devices)
{
    std::vector<std::string> ids;
    for (const DEVICE& device : devices) {
        ids.push_back(getAttributeText(device, ATTR_UNIQUE_ID));
    }
    return ids;
}

} // namespace storedlists
