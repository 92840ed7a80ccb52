// The known-devices file slot by slot: written straight from the device records and read
// straight into list entries, without an image of the whole file in between.
#include "tarq/storage/QlmSharedMemory.h"

#include <cstring>

#include "tarq/storage/DevShmMetaInfo.h"
#include "tarq/storage/ListSequence.h"
#include "tarq/storage/ObjectCopy.h"
#include "tarq/storage/SharedMemoryLog.h"
#include "tarq/storage/SpareRecords.h"

using tarq::storage::addressValue;
using tarq::storage::hasDeviceId;
using tarq::storage::kErr;
using tarq::storage::makeSpareRecords;

bool QlmSharedMemory::shmLockWriteKnownRecords(DevShmInfo& _info, const std::list<DEVICE>& _records)
{
    const char* const operation = "shmLockWrite";
    TARQ_LOG_AS(VOSK_SHM, DLT_LOG_DEBUG, operation);
    uint32_t* const sequence = knownSequence_l(operation);
    if (sequence == nullptr) {
        return false;
    }
    bool changed = false;
    bool copied = false;
    {
        const tarq::storage::ListWrite write(sequence);
        copied = copyKnownRecords_l(_info, _records, changed);
    }
    return endKnownWrite_l(_info, copied, changed);
}

bool QlmSharedMemory::copyKnownRecords_l(DevShmInfo& _info, const std::list<DEVICE>& _records, bool& changed)
{
    changed = false;
    const void* firstRecord = _records.empty() ? nullptr : &_records.front();
    if (!prepareCopy_l(_info, firstRecord, kKnownDevicesFileSize)) {
        return false;
    }
    auto* slot = static_cast<unsigned char*>(_info.address);
    auto record = _records.begin();
    for (std::size_t index = 0; index < kKnownDevicesSlots; ++index, slot += sizeof(DEVICE)) {
        // Each slot is compared and written on its own, so that the whole file still changes
        // (and is flushed) exactly when one of its bytes differs.
        if (record != _records.end()) {
            changed = tarq::storage::copyIfDifferent(slot, &*record, sizeof(DEVICE)) || changed;
            ++record;
        } else {
            changed = tarq::storage::clearIfNotZero(slot, sizeof(DEVICE)) || changed;
        }
    }
    _info.written_size = static_cast<int32_t>(kKnownDevicesFileSize);
    return true;
}

void QlmSharedMemory::shmReserveRecords(std::size_t _count)
{
    makeSpareRecords(mSpareRecords, _count);
}

bool QlmSharedMemory::shmReadKnownRecords(const DevShmInfo& metaInfo, const DevShmInfo& _info,
                                          std::list<DEVICE>& _list, KnownSlots& _held)
{
    const char* const operation = "shmRead";
    const void* firstEntry = mSpareRecords.empty() ? nullptr : &mSpareRecords.front();
    TARQ_LOG_AS(VOSK_SHM, DLT_LOG_DEBUG, operation, " _dest:", addressValue(firstEntry),
                ", _src:", addressValue(_info.address), ", _size:", static_cast<unsigned long>(kKnownDevicesFileSize));
    _held.reset();
    // The mapping must cover every slot; a shorter one would be read past its end.
    if (_info.address == nullptr || _info.resized_size < static_cast<int32_t>(kKnownDevicesFileSize) ||
        metaInfo.address == nullptr || metaInfo.resized_size < static_cast<int32_t>(sizeof(DevShmMetaInfo))) {
        TARQ_LOG_AS(VOSK_SHM, DLT_LOG_ERROR, operation, kErr,
                    "(_dest != nullptr && _src != nullptr && _count > 0 ) is false! ");
        return false;
    }
    const auto* records = static_cast<const DEVICE*>(_info.address);
    // One attempt's records, kept apart until the attempt is known to be whole.
    std::list<DEVICE> copied;
    KnownSlots slots;
    const auto copySlots = [this, records, &copied, &slots] {
        mSpareRecords.splice(mSpareRecords.begin(), copied);
        slots.reset();
        for (std::size_t index = 0; index < kKnownDevicesSlots; ++index) {
            if (!hasDeviceId(records[index])) {
                continue;
            }
            // Only a caller that reserved too few entries makes one here.
            makeSpareRecords(mSpareRecords, 1);
            tarq::storage::copyRecord(&mSpareRecords.front(), &records[index], sizeof(DEVICE));
            copied.splice(copied.end(), mSpareRecords, mSpareRecords.begin());
            slots.set(index);
        }
        return true;
    };
    const auto* meta = static_cast<const DevShmMetaInfo*>(metaInfo.address);
    if (tarq::storage::readSequenced(&meta->knownSequence, copySlots) != tarq::storage::ListRead::Copied) {
        mSpareRecords.splice(mSpareRecords.begin(), copied);
        TARQ_LOG_AS(VOSK_SHM, DLT_LOG_ERROR, operation, kErr,
                    "The list was being written for longer than the reader waits.");
        return false;
    }
    _list.splice(_list.end(), copied);
    _held = slots;
    return true;
}
