#pragma once
// A registry of the daemon's one-shot timers.

#include <time.h>

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>

#include "tarq/runtime/log/DltTypes.h"

// Every timer is a per-process POSIX timer on the real-time clock whose expiry
// delivers a real-time signal; the signal number tells which timer expired, and
// the handler installed for that number runs once per expiry, in ordinary
// thread context (on the SignalDispatcher's thread). The handler erases its
// timer and runs the timeout that its subsystem registered.
//
// Each timer carries a generation number in its notification value: an
// expiry that is still pending when its timer is erased is dropped, so it
// never reaches the timer started next on the same variable.
class QlmTimer {
public:
    using Handler = void (*)(int signo);
    // The expiry of one timer, for timers that share a signal number.
    using Expiry = std::function<void()>;

    struct TIMER_INFO {
        timer_t* mpTimerId;  // the registry key: the starter's timer variable
        std::string mOwner;
        uint32_t mStartClock;      // getClockTime_l at registration, 100 us units
        uint32_t mStartSeconds;    // mStartClock / 10000
        uint32_t mStartRemainder;  // mStartClock % 10000
        uint32_t mGeneration;      // carried in the expiry's notification value
    };

    QlmTimer();
    virtual ~QlmTimer();

    QlmTimer(const QlmTimer&) = delete;
    QlmTimer& operator=(const QlmTimer&) = delete;

    // Creates, arms and registers a one-shot timer of ms milliseconds and
    // writes its handle into *timer. Refuses (false, nothing created) a null
    // variable, one that is still registered, or a signal number outside the
    // real-time signals. The handler is installed for signo before the timer
    // is armed; a timer that cannot be armed is deleted again. A duration of
    // 0 fires at once.
    bool start(Handler handler, int ms, timer_t* timer, int signo, std::string owner);

    // The same, but the expiry runs this timer's own function (on the signal thread) instead
    // of the handler of the signal number, so several timers can run on one signal number and
    // each expiry knows which timer it was. Like a handler, the function erases its timer.
    bool startWithExpiry(Expiry expiry, int ms, timer_t* timer, int signo, std::string owner);

    // Disarms and deletes the registered timer held in the variable and sets
    // the variable to null. True also when this registry is empty (nothing
    // is done then); false for a variable that is not registered here.
    bool erase(timer_t& timer, bool log);

    // Monotonic clock in units of 100 microseconds, wrapping every 2^32
    // units; 0 when the clock cannot be read.
    uint32_t getClockTime_l();

    // Guards the registries of all QlmTimer objects.
    static std::mutex mTimerMutex;

private:
    // "[QLMT][<method>] ", the start of every line of the class.
    static std::string tag(const char* _method);
    bool start_l(Handler handler, const Expiry& expiry, int ms, timer_t* timer, int signo,
                 const std::string& owner);
    bool setTimer_l(Handler handler, int ms, timer_t* timer, int signo, uint32_t generation);
    bool installSignal_l(int signo);
    bool armTimer_l(int ms, timer_t* timer, int signo, uint32_t generation);
    bool addTimerInfo_l(timer_t* timer, const std::string& owner, uint32_t generation, int signo);
    bool removeTimerInfo_l(const timer_t& timer);
    bool isRegistered_l(const timer_t* timer) const;
    void logTimerIdInfo_l();

    static void onSignal(int signo, uint32_t generation);

    std::list<TIMER_INFO> mTimerInfoList;

    static DltContext QLM_TIMER;
};
