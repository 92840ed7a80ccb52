#pragma once
// The one log context of QlmSharedMemory, shared by the files that implement it.

#include "tarq/storage/StorageLog.h"

// The one log context of QlmSharedMemory, shared by the files that implement it.
extern DltContext VOSK_SHM;

namespace tarq::storage {

template <typename... Values>
void shmLog(DltLogLevelType level, const char* operation, Values... values)
{
    storageLog(VOSK_SHM, "[DSHM]", level, operation, values...);
}

} // namespace tarq::storage
