// What another process may have left in the published device lists, read by a client's reader:
// the input's first 32 bytes are the meta block, the rest the records and then the known-devices
// file. Whatever the bytes, the reader answers with a list or refuses with a line, never reads
// past an object and never dies.
#include "tarq/frame/QlmLibShm.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <vector>

#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/storage/DevShmMetaInfo.h"
#include "tarq/storage/QlmSharedMemory.h"
#include "testsupport/TestIsolation.h"

namespace {

// The daemon's objects on this process's own names, and a client's reader of them.
struct Lists {
    Lists()
    {
        ready = writer.shmComposeDeviceInfoOnBoot(known, SHM_OPEN_RWCREATE) &&
                writer.shmComposeDeviceInfoOnBoot(records, SHM_OPEN_RWCREATE) &&
                writer.shmComposeDeviceInfoOnBoot(meta, SHM_OPEN_RWCREATE) && reader.initialize("fuzz");
    }

    QlmSharedMemory writer {false};
    DevShmInfo known = describeObject(QlmConfig::mKNOWN_DEVICES_PATH, kKnownDevicesFileSize, DEV_SHM_KNOWN_DEVICES_FILE);
    DevShmInfo records =
        describeObject(QlmConfig::mDISCOVERED_DEVICES_SHM, kDiscoveredRecordsCapacity, DEV_SHM_DISCOVERED_RECORDS);
    DevShmInfo meta =
        describeObject(QlmConfig::mDISCOVERED_DEVICES_META_SHM, sizeof(DevShmMetaInfo), DEV_SHM_DISCOVERED_META);
    QlmLibShm reader;
    bool ready = false;
};

Lists& lists()
{
    static Lists instance;
    return instance;
}

// Copies the next part of the input over an object's bytes; what the input lacks is zero.
void fill(void* target, std::size_t length, const std::uint8_t*& data, std::size_t& size)
{
    const std::size_t taken = std::min(length, size);
    std::memcpy(target, data, taken);
    std::memset(static_cast<unsigned char*>(target) + taken, 0, length - taken);
    data += taken;
    size -= taken;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    (void)zorv::test::isolatedSettings();
    // The reader's lines would cost more than its reads; a counter the input leaves odd (a
    // write that never ends) is given up on at once.
    setenv("PLUMEX_LOG_LEVEL", "fatal", 1);
    setenv("TARQ_LIST_READ_WAIT_MS", "1", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Lists& l = lists();
    if (!l.ready) {
        std::abort();
    }
    fill(l.meta.address, sizeof(DevShmMetaInfo), data, size);
    fill(l.records.address, kDiscoveredRecordsCapacity, data, size);
    fill(l.known.address, kKnownDevicesFileSize, data, size);

    std::list<DEVICE> list;
    l.reader.readDiscoverdData(list);
    l.reader.recycleDeviceList(list);
    KnownSlots held;
    l.reader.readKnownData(list, held);
    l.reader.recycleDeviceList(list);
    std::vector<DEVICE> buffer(kDiscoveredMaxCounts);
    l.reader.readData(buffer.data(), DLIST_DISCOVERED, static_cast<int>(kDiscoveredRecordsCapacity));
    l.reader.readData(buffer.data(), DLIST_KNOWN, static_cast<int>(kKnownDevicesFileSize));
    return 0;
}
