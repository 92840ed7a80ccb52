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
    uint8_t reserved[12];
};

static_assert(sizeof(DevShmMetaInfo) == 32, "the meta block is 32 bytes");
static_assert(offsetof(DevShmMetaInfo, counts) == 4, "layout");
static_assert(offsetof(DevShmMetaInfo, unitSize) == 8, "layout");
static_assert(offsetof(DevShmMetaInfo, totalSize) == 12, "layout");
static_assert(offsetof(DevShmMetaInfo, status) == 16, "layout");
