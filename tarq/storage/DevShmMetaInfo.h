#pragma once
// The 32-byte meta block of the discovered-device shared memory, in host byte order.

#include <bitset>
#include <cstddef>
#include <cstdint>

#include "common/Device.h"

// Fixed figures of the published device lists.
constexpr uint32_t kDiscoveredMaxCounts = 100;
constexpr uint32_t kDeviceRecordSize = sizeof(DEVICE);
constexpr std::size_t kKnownDevicesSlots = 10;
constexpr std::size_t kKnownDevicesFileSize = kKnownDevicesSlots * sizeof(DEVICE);
constexpr std::size_t kDiscoveredRecordsNominalSize = kKnownDevicesFileSize;
// The records object keeps room for the largest list: a reader may be copying out of any part
// of it while the daemon publishes, and a cut object would kill the reader (SIGBUS).
constexpr std::size_t kDiscoveredRecordsCapacity = static_cast<std::size_t>(kDiscoveredMaxCounts) * sizeof(DEVICE);
constexpr const char kDeviceStructureVersion[] = "0022";
constexpr std::size_t kDeviceStructureVersionLength = 4;

static_assert(kKnownDevicesFileSize == 125680, "the known-devices file is ten records");

// The slots of the known-devices file that hold a device.
using KnownSlots = std::bitset<kKnownDevicesSlots>;

// State of the discovered records as the meta block reports it.
enum SHMEM_STATUS_e : int32_t {
    SHMEM_STATUS_DONE = 0,
    SHMEM_STATUS_WRITING = 1,
    SHMEM_STATUS_FAILED = 2
};

struct DevShmMetaInfo {
    uint32_t maxCounts;
    uint32_t counts;
    uint32_t unitSize;
    uint32_t totalSize;
    int32_t status;
    // The sequence counters of the two published lists (tarq/storage/ListSequence.h), in bytes
    // that readers of the block's other fields never look at.
    uint32_t discoveredSequence;
    uint32_t knownSequence;
    uint8_t reserved[4];
};

static_assert(sizeof(DevShmMetaInfo) == 32, "the meta block is 32 bytes");
static_assert(offsetof(DevShmMetaInfo, counts) == 4, "layout");
static_assert(offsetof(DevShmMetaInfo, unitSize) == 8, "layout");
static_assert(offsetof(DevShmMetaInfo, totalSize) == 12, "layout");
static_assert(offsetof(DevShmMetaInfo, status) == 16, "layout");
static_assert(offsetof(DevShmMetaInfo, discoveredSequence) == 20, "layout");
static_assert(offsetof(DevShmMetaInfo, knownSequence) == 24, "layout");
