#pragma once

// The list of the periodic POSIX timers that the service started, by owner and start time.

#include <cstdint>
#include <ctime>
#include <list>
#include <string>

// Keeps the list of the periodic POSIX timers that the service started, by owner and start time.
// It holds no lock: its owner serialises start and erase. The handler runs in signal context on
// a thread the system picks, so it must restrict itself to async-signal-safe work.
class Timer {
public:
    using Handler = void (*)(int);

    struct TIMER_INFO {
        timer_t* mTimeId;
        std::string mOwner;
        uint32_t mTime;
        uint32_t mTimeSec;
        uint32_t mTimeFrac;
    };

    Timer();
    virtual ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Registers and arms a timer that raises `signo` every `msec` milliseconds until erased;
    // the system writes its handle into *timerId.
    bool start(Handler handler, int msec, timer_t* timerId, int signo, const std::string& owner);
    bool erase(timer_t timerId, bool logInfo);

    bool addTimerInfo_l(timer_t* timerId, const std::string& owner);
    bool setTimer_l(Handler handler, int msec, timer_t* timerId, int signo);
    bool removeTimerInfo_l(timer_t timerId);
    bool logTimerIdInfo(timer_t timerId);
    // The monotonic clock in units of 100 microseconds (wraps after some 5 days); 0 when it
    // cannot be read.
    uint32_t getClockTime_l();

    std::size_t size() const { return mTimerInfoList.size(); }

private:
    std::list<TIMER_INFO> mTimerInfoList;
};
