#pragma once

// The service's plain mutex and its scoped holder.

#include <pthread.h>

// A plain, non-recursive mutex: a thread that holds it must not acquire it again.
class Lock {
public:
    Lock();
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    int Acquire();
    int Release();
    // True when the mutex was free and is now held; false at once otherwise.
    bool Try();
    // Initialises the mutex again; only for a mutex that nobody holds or waits on.
    int Init();

private:
    friend class ConditionalVariable;
    // The mutex itself; what it guards is said where each Lock is declared.
    pthread_mutex_t mMutex;
};

// Holds a Lock for the lifetime of the scope it lives in.
class AutoLock {
public:
    explicit AutoLock(Lock& lock) : mLock(lock) { mLock.Acquire(); }
    ~AutoLock() { mLock.Release(); }
    AutoLock(const AutoLock&) = delete;
    AutoLock& operator=(const AutoLock&) = delete;

private:
    friend class ConditionalVariable;
    Lock& mLock;
};
