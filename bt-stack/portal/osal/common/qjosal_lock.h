#pragma once

// A scope's hold on one of the library's module locks, and the order in which the library takes them.
//
// LOCK ORDER. A thread that holds a lock takes only locks further down the list; each lock is a
// semaphore of the operating-system layer (or a mutex) that its holder may take again.
//   1. The manager lock (quenta::manager, Locked): the manager's steps take the kit's stack lock
//      under it (an access-mode change) and the device database's lock (a pending pairing).
//   2. The kit's stack lock (OS_LockStack, QJOSAL_StackLocked): the phonebook's own lock is only
//      taken inside it.
//   3. A service's own locks. The call service: its variables lock, then its queue lock. The
//      message service: its service lock, then its queue lock. The phonebook's lock, the media
//      service's channel and signal-queue locks, the audio manager's lock (quenta::sco), the
//      serial ports' module lock.
//   4. The device database's lock, then its command-queue lock; the manager's deletions lock.
//   5. The runtime's: the worker's lock, the job queue's control lock (given back while a job
//      runs), the event queue's lock (given back while the consumer runs), the timers' lock
//      (given back while a callback runs), a ring queue's write or read lock.
//   6. The heap's lock, held only around the C library's allocation, and the log's lock: every
//      thread takes them under whatever it holds, and nothing is taken under them.

#include <stackkit/osapi.h>

#include <cstdint>
#include <type_traits>

// Takes a module lock for the rest of the scope and gives it back when the scope ends, on every
// return path, in the reverse order of taking. unlock() gives it back early, for the paths that
// call out of the module with the lock released, and lock() takes it again; the destructor gives
// back only what is held. A taking function that records its caller (file, line) for the deadlock
// hunt gets the place where the guard is declared or taken again. A function that gives back a
// lock its caller holds takes the caller's guard by reference, so that the hold is in its
// signature and a call without it does not compile.
template <auto Take, auto Give>
class QJOSAL_ScopedLock {
public:
    explicit QJOSAL_ScopedLock(const char* file = __builtin_FILE(), uint32_t line = __builtin_LINE())
    {
        take(file, line);
    }
    ~QJOSAL_ScopedLock()
    {
        if (held_) {
            Give();
        }
    }
    // Takes over a hold that a call taking the lock outside a guard handed on (see release()).
    struct Adopt {};
    explicit QJOSAL_ScopedLock(Adopt) {}
    QJOSAL_ScopedLock(const QJOSAL_ScopedLock&) = delete;
    QJOSAL_ScopedLock& operator=(const QJOSAL_ScopedLock&) = delete;

    void unlock()
    {
        Give();
        held_ = false;
    }
    void lock(const char* file = __builtin_FILE(), uint32_t line = __builtin_LINE())
    {
        take(file, line);
        held_ = true;
    }
    // Hands the hold on to the caller, who gives it back through a later call that adopts it: the
    // destructor then gives back nothing.
    void release() { held_ = false; }

private:
    static void take(const char* file, uint32_t line)
    {
        if constexpr (std::is_invocable_v<decltype(Take), const char*, uint32_t>) {
            Take(file, line);
        } else {
            (void)file;
            (void)line;
            Take();
        }
    }

    bool held_ = true;
};

// The kit's stack lock for a scope.
using QJOSAL_StackLocked = QJOSAL_ScopedLock<_OS_LockStack, OS_UnlockStack>;
