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
