#pragma once

// A plain (non-recursive) mutex for iAP2 programs; failures are logged, never thrown.
class iAP2Mutex {
public:
    iAP2Mutex();
    virtual ~iAP2Mutex();
    iAP2Mutex(const iAP2Mutex&) = delete;
    iAP2Mutex& operator=(const iAP2Mutex&) = delete;

    void iAP2Lock();
    bool trylock();
    void unlock();

private:
    class iAP2MutexImpl;
    iAP2MutexImpl* m_pimpl;
};

// Holds an iAP2Mutex from its construction to the end of its scope.
class iAP2LockGuard {
public:
    explicit iAP2LockGuard(iAP2Mutex& mutex) : mMutex(mutex) { mMutex.iAP2Lock(); }
    ~iAP2LockGuard() { mMutex.unlock(); }
    iAP2LockGuard(const iAP2LockGuard&) = delete;
    iAP2LockGuard& operator=(const iAP2LockGuard&) = delete;

private:
    // The mutex held, owned by whoever declared it.
    iAP2Mutex& mMutex;
};
