// The System V lock that the processes opening an iAP link take in turn.
#include "common/IapSemaphore.h"

#include "common/Settings.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <sys/ipc.h>
#include <sys/sem.h>

namespace zorv::iap {

namespace {

// Stores the identifier before the result is judged, so the caller also gets the -1 of a failed
// semget, and leaves errno alone for createSemaphore to read.
int noted(int semid, int* out)
{
    if (out != nullptr) {
        *out = semid;
    }
    return semid;
}

} // namespace

SemaphoreCreate createSemaphore(int key, mode_t mode, int* out)
{
    // IPC_EXCL lets only the process that makes the set give it the value 1. A later one gets
    // EEXIST and opens it plainly, so a semaphore held at that moment is not reset to free.
    const int semid = noted(semget(key, 1, IPC_CREAT | IPC_EXCL | static_cast<int>(mode)), out);
    if (semid >= 0) {
        return semctl(semid, 0, SETVAL, 1) == -1 ? SemaphoreCreate::SetValueFailed : SemaphoreCreate::Created;
    }
    if (errno != EEXIST) {
        return SemaphoreCreate::Failed;
    }
    return noted(semget(key, 1, static_cast<int>(mode)), out) < 0 ? SemaphoreCreate::OpenFailed
                                                                   : SemaphoreCreate::Opened;
}

SemaphoreStep lockSemaphore(int key, mode_t mode, unsigned int waitMs, int* out)
{
    const int semid = noted(semget(key, 1, static_cast<int>(mode)), out);
    if (semid < 0) {
        return SemaphoreStep::LookupFailed;
    }
    sembuf take{0, -1, SEM_UNDO};
    // tv_nsec has to stay below one second, hence the split: 1500 ms become 1 s and 500000000 ns.
    const timespec limit{static_cast<time_t>(waitMs / 1000), static_cast<long>(waitMs % 1000) * 1000000L};
    return semtimedop(semid, &take, 1, &limit) == -1 ? SemaphoreStep::OperationFailed : SemaphoreStep::Done;
}

SemaphoreStep unlockSemaphore(int key, mode_t mode, int* out)
{
    const int semid = noted(semget(key, 1, static_cast<int>(mode)), out);
    if (semid < 0) {
        return SemaphoreStep::LookupFailed;
    }
    // SEM_UNDO here cancels the adjustment that the take recorded; without it the kernel would add
    // 1 again when the process ends, leaving 2.
    sembuf give{0, 1, SEM_UNDO};
    return semop(semid, &give, 1) == -1 ? SemaphoreStep::OperationFailed : SemaphoreStep::Done;
}

int semaphoreKey()
{
    return static_cast<int>(std::strtol(setting("IAP_SEMAPHORE_KEY", "213").c_str(), nullptr, 0));
}

mode_t semaphoreMode()
{
    // The mask keeps IPC_CREAT and other flag bits out of semget: 01660 becomes 0660.
    return static_cast<mode_t>(std::strtoul(setting("IAP_SEMAPHORE_MODE", "0660").c_str(), nullptr, 8)) & 0777;
}

} // namespace zorv::iap
