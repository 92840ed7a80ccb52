#pragma once
// The one log context of QlmSharedMemory, shared by the files that implement it.

#include "tarq/storage/StorageLog.h"

extern DltContext VOSK_SHM;
