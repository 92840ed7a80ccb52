// The known-devices file written slot by slot, straight from the device records, without an
// image of the whole file in between.
#include "tarq/storage/QlmSharedMemory.h"

#include "tarq/storage/DevShmMetaInfo.h"
#include "tarq/storage/ObjectCopy.h"

bool QlmSharedMemory::shmLockWriteKnownRecords(DevShmInfo& _info, const std::list<DEVICE>& _records)
{
    if (!beginLockedWrite_l()) {
        return false;
    }
    bool changed = false;
    const bool copied = copyKnownRecords_l(_info, _records, changed);
    return endLockedWrite_l(_info, copied, changed);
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
