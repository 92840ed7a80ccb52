#pragma once

// The System V lock that every process opening an iAP link takes in turn.

#include <sys/types.h>

// The System V lock that every process opening an iAP link takes in turn: one set of one
// semaphore (1 free, 0 held) named by its key, looked up again on every operation. Takes and
// gives use the kernel's undo, so a holder's process that ends gives it back. The set outlives
// the processes. Settings: IAP_SEMAPHORE_KEY (default 213), IAP_SEMAPHORE_MODE (octal access
// rights of the set, default 0660: only the owner and its group may hold it).
namespace zorv::iap {

enum class SemaphoreCreate {
    Created,         // a new set, its value set to 1
    SetValueFailed,  // a new set whose value could not be set
    Opened,          // the set existed; its value is left as it was
    OpenFailed,      // the set existed but could not be opened
    Failed,          // no set could be made
};

enum class SemaphoreStep {
    Done,
    LookupFailed,     // no set of the key
    OperationFailed,  // the take or give failed (a take also when its wait ran out)
};

// Each operation writes the set's identifier (-1 when it has none) to `semid` when given.
SemaphoreCreate createSemaphore(int key, mode_t mode, int* semid = nullptr);
// Takes the semaphore, waiting at most `waitMs`.
SemaphoreStep lockSemaphore(int key, mode_t mode, unsigned int waitMs, int* semid = nullptr);
SemaphoreStep unlockSemaphore(int key, mode_t mode, int* semid = nullptr);

int semaphoreKey();
mode_t semaphoreMode();

} // namespace zorv::iap
