#pragma once

// An abstract thread object for the iAP2 programs.

#include <stdint.h>

// An abstract thread object: the subclass supplies run(), which polls getStopVal() and returns
// when it is true. A subclass whose run() uses its own members stops the thread in its own
// destructor. Failures are logged, never thrown.
class iAP2Thread {
public:
    enum Result : uint32_t {
        kDone = 0,
        kCreateFailed = 1,
        kDetachFailed = 2,
        kJoinFailed = 3,
        kCancelFailed = 4,
        kNotRunning = 5,
    };

    explicit iAP2Thread(const char* name);
    virtual ~iAP2Thread();
    iAP2Thread(const iAP2Thread&) = delete;
    iAP2Thread& operator=(const iAP2Thread&) = delete;

    virtual void run() = 0;

    uint32_t start();
    uint32_t detach();
    uint32_t join();
    uint32_t cancel();
    // Asks run() to end, then joins a running thread.
    uint32_t stop();
    bool getStopVal();
    bool isRunning() const;
    void setName(const char* name);
    // Gives this object's thread its stored name; the argument is not used.
    void setiAP2ThreadName(const char* unused);
    void setCurrentThreadPriority(int priority);

private:
    class iAP2ThreadImpl;
    iAP2ThreadImpl* m_pimpl;
};
