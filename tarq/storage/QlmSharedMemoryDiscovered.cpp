// Publishing, reading and resetting the discovered-device list in shared memory.
#include "tarq/storage/QlmSharedMemory.h"

#include <cstring>
#include <vector>

#include "tarq/storage/DevShmMetaInfo.h"
#include "tarq/storage/ListSequence.h"
#include "tarq/storage/ObjectCopy.h"
#include "tarq/storage/SharedMemoryLog.h"
#include "tarq/storage/SpareRecords.h"

using tarq::storage::copyRecord;
using tarq::storage::hasDeviceId;
using tarq::storage::kErr;
using tarq::storage::kWarn;
using tarq::storage::makeSpareRecords;
using tarq::storage::takeBackRecords;

bool QlmSharedMemory::shmWriteDiscoverd(DevShmInfo& metaInfo, DevShmInfo& dataInfo, std::list<DEVICE>* list)
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG);
    metaInfo.written_size = -1;
    dataInfo.written_size = -1;
    if (list == nullptr) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "list is nullptr.");
        return false;
    }
    uint32_t counts = static_cast<uint32_t>(list->size());
    if (list->size() > kDiscoveredMaxCounts) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "shared memory's max counts is over. changed counts to ",
                 kDiscoveredMaxCounts);
        counts = kDiscoveredMaxCounts;
    }
    const unsigned long totalSize = static_cast<unsigned long>(counts) * kDeviceRecordSize;
    auto* meta = static_cast<DevShmMetaInfo*>(shmGetPtr(metaInfo, sizeof(DevShmMetaInfo), false));
    // The records object is given room for the largest list once and never cut: a reader may
    // be copying out of any part of it.
    auto* data = static_cast<unsigned char*>(shmGetPtr(dataInfo, kDiscoveredRecordsCapacity, false));
    if (meta == nullptr || data == nullptr) {
        if (meta != nullptr) {
            const tarq::storage::ListWrite write(&meta->discoveredSequence);
            meta->status = SHMEM_STATUS_FAILED;
        }
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "shmPtr or shmDataPtr is nullptr.");
        return false;
    }
    {
        const tarq::storage::ListWrite write(&meta->discoveredSequence);
        meta->status = SHMEM_STATUS_WRITING;
        meta->maxCounts = kDiscoveredMaxCounts;
        meta->counts = counts;
        meta->unitSize = kDeviceRecordSize;
        meta->totalSize = static_cast<uint32_t>(totalSize);
        metaInfo.written_size = sizeof(DevShmMetaInfo);

        uint32_t index = 0;
        for (const DEVICE& device : *list) {
            if (index >= counts) {
                TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "shared memory's counts:", counts, " is over(", counts,
                         ") break!!!");
                break;
            }
            copyRecord(data + static_cast<std::size_t>(index) * kDeviceRecordSize, &device, kDeviceRecordSize);
            ++index;
        }
        meta->status = SHMEM_STATUS_DONE;
    }
    dataInfo.written_size = static_cast<int32_t>(totalSize);
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, "maxCounts:", kDiscoveredMaxCounts, ", counts:", counts,
             ", unitSize:", kDeviceRecordSize, ", totalSize:", totalSize,
             ", status:", static_cast<int>(SHMEM_STATUS_DONE));
    return true;
}

// Copies the meta block out and checks it against the fixed figures and against the objects'
// real sizes, so that nothing is read past the end of an object. totalSize only has to cover
// the records: a reset keeps the last write's value while counts becomes 0. The record size
// matters only when there are records: a new block is all zero until the first publish, and
// the reset at start-up leaves it so.
bool QlmSharedMemory::readMetaBlock_l(DevShmInfo& metaInfo, DevShmInfo& dataInfo, DevShmMetaInfo& meta,
                                      const char*& failure)
{
    unsigned long metaSize = 0;
    if (metaInfo.address == nullptr || metaInfo.resized_size < static_cast<int32_t>(sizeof(DevShmMetaInfo)) ||
        !objectSize_l(metaInfo.fd, metaSize, __func__) || metaSize < sizeof(DevShmMetaInfo) ||
        !shmRead(&meta, metaInfo.address, sizeof(DevShmMetaInfo))) {
        failure = "shmRead is failed.";
        return false;
    }
    if (meta.status != SHMEM_STATUS_DONE) {
        failure = "statue is not SHMEM_STATUS_DONE.";
        return false;
    }
    const unsigned long announced = static_cast<unsigned long>(meta.counts) * meta.unitSize;
    unsigned long dataSize = 0;
    if (meta.maxCounts > kDiscoveredMaxCounts || meta.counts > meta.maxCounts ||
        (meta.counts > 0 && meta.unitSize != kDeviceRecordSize) || announced > meta.totalSize) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "Inconsistent meta block. maxCounts:", meta.maxCounts,
                 ", counts:", meta.counts, ", unitSize:", meta.unitSize, ", totalSize:", meta.totalSize);
        failure = "meta block is not consistent.";
        return false;
    }
    if (!objectSize_l(dataInfo.fd, dataSize, __func__)) {
        failure = "shmInfoDataPtr is nullptr.";
        return false;
    }
    if (dataSize < announced) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "The records object is shorter than announced. size:", dataSize,
                 ", totalSize:", meta.totalSize);
        failure = "records object is too short.";
        return false;
    }
    return true;
}

// Each record that the meta block counts is copied straight into a list entry this reader
// made before (given back by its caller, or made ahead), as one sequenced read: a copy that a
// write crossed is made again into the same entries. Nothing is logged of a copy until it is
// known to be whole. The entries go to the caller's list at the end; those not used stay for
// the next read.
bool QlmSharedMemory::shmReadDiscoverd(DevShmInfo& metaInfo, DevShmInfo& dataInfo, std::list<DEVICE>& list)
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG);
    makeSpareRecords(mSpareRecords, kDiscoveredMaxCounts);
    if (metaInfo.address == nullptr || metaInfo.resized_size < static_cast<int32_t>(sizeof(DevShmMetaInfo))) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "shmRead is failed.");
        return false;
    }
    const auto* shared = static_cast<const DevShmMetaInfo*>(metaInfo.address);
    DevShmMetaInfo meta {};
    const char* failure = nullptr;
    std::vector<uint32_t> skipped;
    // The spares before `filled` hold the attempt's records. There are as many spares as the
    // largest list, and the meta block was checked to count no more.
    auto filled = mSpareRecords.begin();
    const auto copy = [&] {
        failure = nullptr;
        skipped.clear();
        filled = mSpareRecords.begin();
        if (!readMetaBlock_l(metaInfo, dataInfo, meta, failure)) {
            return false;
        }
        const unsigned long announced = static_cast<unsigned long>(meta.counts) * meta.unitSize;
        // A mapping that already covers the records is kept: it is made once, not per read.
        const auto* data =
            (dataInfo.address != nullptr && static_cast<unsigned long>(dataInfo.resized_size) >= announced)
                ? static_cast<const unsigned char*>(dataInfo.address)
                : static_cast<const unsigned char*>(shmGetPtr(dataInfo, announced, true));
        if (data == nullptr) {
            failure = "shmInfoDataPtr is nullptr.";
            return false;
        }
        const auto* records = reinterpret_cast<const DEVICE*>(data);
        for (uint32_t i = 0; i < meta.counts; ++i) {
            if (!hasDeviceId(records[i])) {
                skipped.push_back(i);
                continue;
            }
            copyRecord(&*filled, &records[i], kDeviceRecordSize);
            ++filled;
        }
        return true;
    };
    const tarq::storage::ListRead read = tarq::storage::readSequenced(&shared->discoveredSequence, copy);
    if (read != tarq::storage::ListRead::Copied) {
        if (read == tarq::storage::ListRead::Unsettled) {
            failure = "The list was being written for longer than the reader waits.";
        }
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, failure);
        return false;
    }
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, "shmInfo.maxCounts:", meta.maxCounts, ", counts:", meta.counts,
             ", unitSize:", meta.unitSize, ", totalSize:", meta.totalSize, ", status:", meta.status, ")");
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, "List counts : ", meta.counts);
    for (const uint32_t index : skipped) {
        TARQ_LOG(VOSK_SHM, DLT_LOG_WARN, kWarn, "data[", index, "]'s deviceId is empty!");
    }
    if (meta.counts == 0) {
        list.clear();
    }
    list.splice(list.end(), mSpareRecords, mSpareRecords.begin(), filled);
    // Made again while the caller still holds the entries just handed over, so that the memory
    // they come from stays with the process rather than being given back and faulted in anew.
    // A caller that gives its entries back keeps enough spares here, and nothing is made.
    makeSpareRecords(mSpareRecords, kDiscoveredMaxCounts);
    return true;
}

void QlmSharedMemory::shmGiveBackRecords(std::list<DEVICE>& _records)
{
    // Room for the entries a full read fills and for the spares that stay while its caller
    // holds them.
    takeBackRecords(mSpareRecords, _records, 2 * static_cast<std::size_t>(kDiscoveredMaxCounts));
}

bool QlmSharedMemory::shmResetMetaInfoCount(DevShmInfo& metaInfo)
{
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG);
    auto* meta = static_cast<DevShmMetaInfo*>(shmGetPtr(metaInfo, sizeof(DevShmMetaInfo), false));
    if (meta == nullptr) {
        metaInfo.written_size = -1;
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "shmMetaPtr is nullptr.");
        return false;
    }
    meta->counts = 0;
    meta->status = SHMEM_STATUS_DONE;
    TARQ_LOG(VOSK_SHM, DLT_LOG_DEBUG, "counts:", 0);
    return true;
}

bool QlmSharedMemory::shmResetDiscoverd(DevShmInfo& metaInfo, DevShmInfo& dataInfo)
{
    auto* meta = static_cast<DevShmMetaInfo*>(shmGetPtr(metaInfo, sizeof(DevShmMetaInfo), false));
    if (meta == nullptr) {
        metaInfo.written_size = -1;
        TARQ_LOG(VOSK_SHM, DLT_LOG_ERROR, kErr, "shmMetaPtr is nullptr.");
        return false;
    }
    const tarq::storage::ListWrite write(&meta->discoveredSequence);
    return shmEraseData(dataInfo) && shmResetMetaInfoCount(metaInfo);
}
