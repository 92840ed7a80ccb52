#pragma once

// The HiCar service's shared-memory entry, the HiCar protocol version.

#include "platform/shm/SsmInterface.h"

#include <mutex>
#include <string>

// The service's access to its shared-memory entry, the HiCar protocol version (block 366) that
// the engineering menu shows. The block holds one text: the latest non-empty version written,
// cut to the block's size.
class CShardMemory {
public:
    static CShardMemory* GetInstance();

    int notify_shm();
    // Reads the block into buffer (at least the block's size); negative on failure.
    int read_shm(char* buffer);
    // Replaces the block's text with `text` and synchronises it; an empty text leaves the block
    // as it is. Negative on failure.
    int write_shm(const std::string& text);
    int sync_data();
    // Re-reads and synchronises the block after another process changed it: 0, or -1.
    int update_lsm_data();

private:
    CShardMemory();

    static CShardMemory* s_shmInstance;

    std::mutex mMutex;  // the text and the library's interface
    ssmInterface mSsm;
    std::string mText;
};
