#pragma once

// The daemon's known list as its clients see it published, for tests that watch its writes.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "tarq/storage/DevShmMetaInfo.h"
#include "testsupport/TestIsolation.h"

namespace tarq::test {

// The daemon's known list as its clients see it published: the sequence counter that every write
// of the list moves on by two (odd while the write is under way).
class PublishedKnownList {
public:
    PublishedKnownList()
    {
        const int fd = ::shm_open(zorv::test::isolatedSettings().discoveredMetaShm.c_str(), O_RDONLY, 0);
        if (fd < 0) {
            return;
        }
        void* address = ::mmap(nullptr, sizeof(DevShmMetaInfo), PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd);
        if (address != MAP_FAILED) {
            mMeta = static_cast<const DevShmMetaInfo*>(address);
        }
    }
    ~PublishedKnownList()
    {
        if (mMeta != nullptr) {
            ::munmap(const_cast<DevShmMetaInfo*>(mMeta), sizeof(DevShmMetaInfo));
        }
    }
    PublishedKnownList(const PublishedKnownList&) = delete;
    PublishedKnownList& operator=(const PublishedKnownList&) = delete;

    bool mapped() const { return mMeta != nullptr; }
    uint32_t sequence() const { return __atomic_load_n(&mMeta->knownSequence, __ATOMIC_ACQUIRE); }
    // A write began after `noted` and has ended.
    bool writtenSince(uint32_t noted) const
    {
        const uint32_t now = sequence();
        return (now & 1u) == 0 && now - noted >= 2;
    }

private:
    const DevShmMetaInfo* mMeta = nullptr;
};

} // namespace tarq::test
