#pragma once
// The one log context of QlmSharedMemory, shared by the files that implement it.

#include "tarq/storage/StorageLog.h"

// The one log context of QlmSharedMemory, shared by the files that implement it.
extern DltContext VOSK_SHM;
