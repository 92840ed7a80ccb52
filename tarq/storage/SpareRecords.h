#pragma once
// List entries that a reader makes before it copies a list.

#include <cstddef>
#include <list>

#include "common/Device.h"

// List entries that a reader makes before it copies a list, so that the copy only fills them:
// it is short, and one that a write crossed and is made again fills the same entries.
namespace tarq::storage {

inline bool hasDeviceId(const DEVICE& record)
{
    return record.mAttribute[ATTR_UNIQUE_ID][0] != '\0';
}

// The source of a spare list entry: the entry is made without writing its 12,568 bytes, since
// the copy fills it whole before it is handed out; only the allocation is paid ahead. A
// value-initialised entry would zero every byte once more than a read needs.
struct UnfilledRecord {
    operator DEVICE() const noexcept
    {
        DEVICE record;
        return record;
    }
};

inline void makeSpareRecords(std::list<DEVICE>& spares, std::size_t count)
{
    while (spares.size() < count) {
        spares.emplace_back(UnfilledRecord {});
    }
}

// Takes the entries of a list its owner is done with, leaving the list empty. They go ahead
// of the spares already there, so the next read fills memory that is still warm from the last
// one; beyond `limit` spares, entries are freed.
inline void takeBackRecords(std::list<DEVICE>& spares, std::list<DEVICE>& records, std::size_t limit)
{
    spares.splice(spares.begin(), records);
    while (spares.size() > limit) {
        spares.pop_back();
    }
}

} // namespace tarq::storage
