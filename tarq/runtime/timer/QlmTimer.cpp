// A registry of the daemon's one-shot timers.
#include "tarq/runtime/timer/QlmTimer.h"

#include <signal.h>

#include <cerrno>
#include <map>

#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/runtime/timer/SignalDispatcher.h"

std::string QlmTimer::tag(const char* _method) {
    return std::string("[QLMT][") + _method + "] ";
}

std::mutex QlmTimer::mTimerMutex;
DltContext QlmTimer::QLM_TIMER;

namespace {

// Class-wide timer state, guarded by QlmTimer::mTimerMutex. It is never
// destroyed: the signal thread may still deliver an expiry while the process
// exits.
struct TimerState {
    std::map<int, QlmTimer::Handler> handlers;      // by signal number
    std::map<uint32_t, int> liveGenerations;        // registered timers: generation -> signal
    std::map<uint32_t, QlmTimer::Expiry> expiries;  // timers with an expiry of their own
    uint32_t nextGeneration = 1;
};

TimerState& state() {
    static TimerState* const instance = new TimerState();
    return *instance;
}

unsigned long handleOf(timer_t timer) { return reinterpret_cast<unsigned long>(timer); }
unsigned long addressOf(const void* pointer) { return reinterpret_cast<unsigned long>(pointer); }

}  // namespace

QlmTimer::QlmTimer() {
    vosk::VoskLogWrapper::instance(true)->registerContext(QLM_TIMER, "QLMT", "QlmTimer");
    TARQ_LOG(QLM_TIMER, DLT_LOG_DEBUG, "constructor");
}

QlmTimer::~QlmTimer() {
    TARQ_LOG(QLM_TIMER, DLT_LOG_DEBUG, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(QLM_TIMER);
    // Timers still registered keep running, but their expiries no longer
    // reach a handler.
    std::lock_guard<std::mutex> lock(mTimerMutex);
    for (const TIMER_INFO& info : mTimerInfoList) {
        state().liveGenerations.erase(info.mGeneration);
        state().expiries.erase(info.mGeneration);
    }
}

bool QlmTimer::start(Handler handler, int ms, timer_t* timer, int signo, std::string owner) {
    TARQ_LOG(QLM_TIMER, DLT_LOG_DEBUG, "_msec:", ms, ", _pTimerId:", addressOf(timer), ", _signo:", signo,
             ", _owner:", owner);
    std::lock_guard<std::mutex> lock(mTimerMutex);
    return start_l(handler, Expiry(), ms, timer, signo, owner);
}

bool QlmTimer::startWithExpiry(Expiry expiry, int ms, timer_t* timer, int signo, std::string owner) {
    TARQ_LOG(QLM_TIMER, DLT_LOG_DEBUG, "_msec:", ms, ", _pTimerId:", addressOf(timer), ", _signo:", signo,
             ", _owner:", owner);
    if (!expiry) {
        TARQ_LOG(QLM_TIMER, DLT_LOG_ERROR, "@@@ ERR. ", "_expiry is empty! Return!");
        return false;
    }
    std::lock_guard<std::mutex> lock(mTimerMutex);
    return start_l(nullptr, expiry, ms, timer, signo, owner);
}

bool QlmTimer::start_l(Handler handler, const Expiry& expiry, int ms, timer_t* timer, int signo,
                       const std::string& owner) {
    if (timer == nullptr) {
        TARQ_LOG_AS(QLM_TIMER, DLT_LOG_ERROR, "start", "@@@ ERR. ", " (_pTimerId == nullptr) is true! Return!");
        return false;
    }
    // A second timer on a variable that still holds a running one would lose
    // the first: refuse before anything is created.
    if (isRegistered_l(timer)) {
        TARQ_LOG_AS(QLM_TIMER, DLT_LOG_ERROR, "start", "@@@ ERR. ",
                    "The same _pTimerId was already registered! Return!");
        return false;
    }
    TimerState& timers = state();
    const uint32_t generation = timers.nextGeneration++;
    if (timers.nextGeneration == 0) {
        timers.nextGeneration = 1;
    }
    const bool armed = expiry ? installSignal_l(signo) && armTimer_l(ms, timer, signo, generation)
                              : setTimer_l(handler, ms, timer, signo, generation);
    if (!armed) {
        TARQ_LOG_AS(QLM_TIMER, DLT_LOG_ERROR, "start", "@@@ ERR. ", " setTimer_l() failed! Return!");
        return false;
    }
    // An expiry that comes at once waits for mTimerMutex, so it finds its
    // timer registered. The variable was checked above, so this cannot fail;
    // should it, the timer is not left running unregistered.
    if (!addTimerInfo_l(timer, owner, generation, signo)) {
        TARQ_LOG_AS(QLM_TIMER, DLT_LOG_ERROR, "start", "@@@ ERR. ", " addTimerInfo_l() failed! Return!");
        timer_delete(*timer);
        *timer = nullptr;
        return false;
    }
    if (expiry) {
        timers.expiries[generation] = expiry;
    }
    return true;
}

// The handler is in place before the timer is created and armed, and a timer
// that cannot be armed is deleted again, so a failed start leaves nothing
// behind.
bool QlmTimer::setTimer_l(Handler handler, int ms, timer_t* timer, int signo, uint32_t generation) {
    TARQ_LOG(QLM_TIMER, DLT_LOG_DEBUG, "_msec:", ms, ", _pTimerId:", addressOf(timer), ", _signo:", signo);
    if (handler == nullptr || !installSignal_l(signo)) {
        TARQ_LOG(QLM_TIMER, DLT_LOG_ERROR, "@@@ ERR. ", "signal() failed!");
        return false;
    }
    state().handlers[signo] = handler;
    return armTimer_l(ms, timer, signo, generation);
}

// Routes the signal number to onSignal on the signal thread.
bool QlmTimer::installSignal_l(int signo) {
    const SignalDispatcher::Handler expiry = [signo](const siginfo_t& info) {
        onSignal(signo, static_cast<uint32_t>(info.si_value.sival_int));
    };
    // Only the real-time signals are timer signals: a timer must never take
    // over the handling of SIGTERM.
    const bool installed = signo >= SIGRTMIN && signo <= SIGRTMAX &&
                           SignalDispatcher::getInstance().setHandler(signo, expiry) &&
                           SignalDispatcher::getInstance().start();
    if (!installed) {
        TARQ_LOG(QLM_TIMER, DLT_LOG_ERROR, "@@@ ERR. ", "signal() failed!");
    }
    return installed;
}

bool QlmTimer::armTimer_l(int ms, timer_t* timer, int signo, uint32_t generation) {
    sigevent notification{};
    notification.sigev_notify = SIGEV_SIGNAL;
    notification.sigev_signo = signo;
    notification.sigev_value.sival_int = static_cast<int>(generation);
    int created = timer_create(CLOCK_REALTIME, &notification, timer);
    if (created == 0 && *timer == nullptr) {
        // The kernel's first timer id reads as a null handle, and a null
        // variable means "no timer" to every starter: that timer is kept,
        // never armed, and the next one is used instead.
        created = timer_create(CLOCK_REALTIME, &notification, timer);
    }
    if (created != 0) {
        TARQ_LOG_AS(QLM_TIMER, DLT_LOG_ERROR, "setTimer_l", "@@@ ERR. ", "timer_create() failed! ret:", created);
        return false;
    }

    itimerspec value{};
    value.it_value.tv_sec = ms / 1000;
    value.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // An all-zero value would disarm the timer; a 0 ms timer fires at once.
    if (ms == 0) {
        value.it_value.tv_nsec = 1;
    }
    const int armed = timer_settime(*timer, 0, &value, nullptr);
    if (armed != 0) {
        TARQ_LOG_AS(QLM_TIMER, DLT_LOG_ERROR, "setTimer_l", "@@@ ERR. ", "timer_settime() failed! ret:", armed);
        timer_delete(*timer);
        *timer = nullptr;
        return false;
    }
    return true;
}

bool QlmTimer::isRegistered_l(const timer_t* timer) const {
    for (const TIMER_INFO& info : mTimerInfoList) {
        if (info.mpTimerId == timer) {
            return true;
        }
    }
    return false;
}

bool QlmTimer::addTimerInfo_l(timer_t* timer, const std::string& owner, uint32_t generation, int signo) {
    TARQ_LOG(QLM_TIMER, DLT_LOG_DEBUG, "_pTimerId:", addressOf(timer), ", _owner:", owner);
    if (timer == nullptr) {
        TARQ_LOG(QLM_TIMER, DLT_LOG_ERROR, "@@@ ERR. ", "_pTimerId is nullptr! Return!");
        return false;
    }
    TARQ_LOG(QLM_TIMER, DLT_LOG_DEBUG, "*_pTimerId:", handleOf(*timer));
    if (isRegistered_l(timer)) {
        TARQ_LOG(QLM_TIMER, DLT_LOG_ERROR, "@@@ ERR. ", "The same _pTimerId was already registered! Return!");
        return false;
    }
    const uint32_t clock = getClockTime_l();
    mTimerInfoList.push_back(TIMER_INFO{timer, owner, clock, clock / 10000, clock % 10000, generation});
    state().liveGenerations[generation] = signo;
    return true;
}

bool QlmTimer::removeTimerInfo_l(const timer_t& timer) {
    if (mTimerInfoList.empty()) {
        TARQ_LOG(QLM_TIMER, DLT_LOG_ERROR, "@@@ ERR. ", "mTimerInfoList is empty! Return!");
        return false;
    }
    for (auto it = mTimerInfoList.begin(); it != mTimerInfoList.end(); ++it) {
        if (it->mpTimerId == &timer) {
            TARQ_LOG(QLM_TIMER, DLT_LOG_DEBUG, "Found. Remove this.", " it->mpTimerId:", addressOf(it->mpTimerId),
                     ", Function:", it->mOwner);
            state().liveGenerations.erase(it->mGeneration);
            state().expiries.erase(it->mGeneration);
            mTimerInfoList.erase(it);
            return true;
        }
    }
    TARQ_LOG(QLM_TIMER, DLT_LOG_ERROR, "@@@ ERR. ", "Not found!");
    return false;
}

bool QlmTimer::erase(timer_t& timer, bool log) {
    TARQ_LOG(QLM_TIMER, DLT_LOG_DEBUG, "_timerId:", handleOf(timer), ", &_timerId:", addressOf(&timer), ", _log:", log);
    std::lock_guard<std::mutex> lock(mTimerMutex);
    if (mTimerInfoList.empty()) {
        // A timer erased before any was started (a client's first stop of a timer it never set):
        // there is nothing to do, which is no fault.
        TARQ_LOG(QLM_TIMER, DLT_LOG_DEBUG, "mTimerInfoList is empty! Return!");
        return true;
    }
    if (log) {
        logTimerIdInfo_l();
    }
    if (!removeTimerInfo_l(timer)) {
        TARQ_LOG(QLM_TIMER, DLT_LOG_ERROR, "@@@ ERR. ", "removeTimerInfo_l() failed! Return!");
        return false;
    }
    if (timer_delete(timer) != 0) {
        TARQ_LOG(QLM_TIMER, DLT_LOG_ERROR, "@@@ ERR. ", "timer_delete() failed! errno:", errno);
        return false;
    }
    timer = nullptr;
    return true;
}

void QlmTimer::logTimerIdInfo_l() {
    TARQ_LOG(QLM_TIMER, DLT_LOG_DEBUG, "mTimerInfoList.size():", mTimerInfoList.size());
    for (const TIMER_INFO& info : mTimerInfoList) {
        TARQ_LOG(QLM_TIMER, DLT_LOG_DEBUG, "Function:", info.mOwner, ", mpTimerId:", addressOf(info.mpTimerId),
                 ", *mpTimerId:", handleOf(*info.mpTimerId), ", StartTime:", info.mStartSeconds, ".",
                 info.mStartRemainder);
    }
}

uint32_t QlmTimer::getClockTime_l() {
    TARQ_LOG(QLM_TIMER, DLT_LOG_DEBUG);
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        TARQ_LOG(QLM_TIMER, DLT_LOG_ERROR, "@@@ ERR. ", " clock_gettime() failed!");
        return 0;
    }
    return static_cast<uint32_t>(now.tv_sec) * 10000u + static_cast<uint32_t>(now.tv_nsec / 100000);
}

// Runs on the signal thread. An expiry whose generation is no longer
// registered belongs to a timer that was erased after it fired: it is
// dropped, so it cannot reach the timer started next on the same variable.
void QlmTimer::onSignal(int signo, uint32_t generation) {
    Handler handler = nullptr;
    Expiry expiry;
    {
        std::lock_guard<std::mutex> lock(mTimerMutex);
        const TimerState& timers = state();
        const auto live = timers.liveGenerations.find(generation);
        if (live == timers.liveGenerations.end() || live->second != signo) {
            TARQ_LOG(QLM_TIMER, DLT_LOG_WARN, "@@@ WARN. ", "Expiry of an erased timer. Drop it! signo:", signo,
                     ", generation:", generation);
            return;
        }
        const auto own = timers.expiries.find(generation);
        if (own != timers.expiries.end()) {
            expiry = own->second;
        } else {
            const auto found = timers.handlers.find(signo);
            if (found != timers.handlers.end()) {
                handler = found->second;
            }
        }
    }
    if (expiry) {
        expiry();
    } else if (handler != nullptr) {
        handler(signo);
    }
}
