#pragma once
// Waiting on the named semaphore that guards the device-list objects.

#include <semaphore.h>

#include "tarq/storage/StorageLog.h"

// The daemon and any number of client processes take it for one copy each; a holder that
// dies while holding it must neither hang the daemon nor, through the daemon, every client.
namespace tarq::storage {

struct SemaphoreWait {
    bool acquired = false;
    int errnum = 0;          // error number of the failed wait
    bool recovered = false;  // the lock was given back for a holder that never returned it
    int surplus = 0;         // tokens above one that the new holder took back
};

// Longest wait for the lock, from TARQ_SEMAPHORE_TIMEOUT_MS (default 3000 ms).
long semaphoreTimeoutMs();

// Waits at most semaphoreTimeoutMs(), carrying on after signals. A reader then gives up.
// The daemon (mayRecover) takes a lock that stayed held for the whole wait as abandoned by a
// dead holder: it gives it back once and waits again. A daemon that holds the lock also takes
// back any surplus token, so that one abandoned lock never admits two holders later.
SemaphoreWait waitDeviceListSemaphore(sem_t* sema, bool mayRecover);

// Writes what a wait met through the waiter's own log, a callable taking a level and the
// values of one line: the recovery and surplus warnings, and the error of a failed wait.
template <typename Log>
void reportSemaphoreWait(const SemaphoreWait& wait, Log&& log)
{
    if (wait.recovered) {
        log(DLT_LOG_WARN, kWarn, "The semaphore was not given back within ", semaphoreTimeoutMs(),
            " ms. Its holder is taken as dead; recovered.");
    }
    if (wait.surplus > 0) {
        log(DLT_LOG_WARN, kWarn, "Surplus semaphore tokens taken back:", wait.surplus);
    }
    if (!wait.acquired) {
        log(DLT_LOG_ERROR, kErr, "sem_wait() failed! errno:", wait.errnum);
    }
}

} // namespace tarq::storage
