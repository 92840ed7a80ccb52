// Timed waits on caller-owned conditions and the readiness poll of another
// thread.
#include "tarq/util/QlmUtil.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <time.h>

#include "tarq/runtime/monitor/QlmThreadMonitor.h"
#include "tarq/util/PreparedStateSignal.h"

namespace {

constexpr long long kNanosecondsPerSecond = 1000000000LL;

std::atomic<unsigned> gClockRate{1};

// Deadline `seconds` (of the clock rate) after now on `clock`, to the nanosecond, so the wait
// lasts the whole time asked for and not only up to the next full second.
bool deadlineAfter(int clock, int seconds, timespec& deadline)
{
    if (clock_gettime(static_cast<clockid_t>(clock), &deadline) != 0) {
        return false;
    }
    const unsigned rate = gClockRate;
    if (rate == 1) {
        deadline.tv_sec += seconds;
        return true;
    }
    const long long length = static_cast<long long>(seconds) * kNanosecondsPerSecond / rate;
    long long nanoseconds = deadline.tv_nsec + length % kNanosecondsPerSecond;
    deadline.tv_sec += static_cast<time_t>(length / kNanosecondsPerSecond + nanoseconds / kNanosecondsPerSecond);
    nanoseconds %= kNanosecondsPerSecond;
    if (nanoseconds < 0) {
        nanoseconds += kNanosecondsPerSecond;
        --deadline.tv_sec;
    }
    deadline.tv_nsec = static_cast<long>(nanoseconds);
    return true;
}

} // namespace

void QlmUtil::setClockRate(unsigned _rate)
{
    gClockRate = _rate == 0 ? 1 : _rate;
}

unsigned QlmUtil::clockRate()
{
    return gClockRate;
}

std::mutex QlmUtil::mMutexForPendingWakeUps;

QlmUtil::PendingWakeUpMap& QlmUtil::pendingWakeUps()
{
    // Never destroyed: a thread may still leave its wait while the process
    // exits.
    static PendingWakeUpMap* const pending = new PendingWakeUpMap();
    return *pending;
}

bool QlmUtil::wait(pthread_cond_t* _cond, pthread_mutex_t* _mutex, int _time_sec,
                   bool* _signalDeliverState, int _clock)
{
    if (_signalDeliverState != nullptr) {
        return timedWait(_cond, _mutex, _time_sec,
                         [_signalDeliverState]() { return *_signalDeliverState; },
                         _signalDeliverState, _clock, false);
    }
    // Without a flag, a wakeup() that chose this wait is what ends it; any
    // other return is spurious.
    return timedWait(_cond, _mutex, _time_sec, nullptr, nullptr, _clock, true);
}

bool QlmUtil::waitFor(pthread_cond_t* _cond, pthread_mutex_t* _mutex, int _time_sec,
                      const std::function<bool()>& _predicate, int _clock)
{
    return timedWait(_cond, _mutex, _time_sec, _predicate, nullptr, _clock, false);
}

bool QlmUtil::timedWait(pthread_cond_t* _cond, pthread_mutex_t* _mutex, int _time_sec,
                        const std::function<bool()>& _predicate, bool* _signalDeliverState,
                        int _clock, bool _countsWakeUps)
{
    const long tid = getThreadId();
    const auto condAddress = reinterpret_cast<unsigned long>(_cond);
    const auto mutexAddress = reinterpret_cast<unsigned long>(_mutex);
    if (_cond == nullptr || _mutex == nullptr) {
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, "wait", "_cond:", condAddress, ", _mutex:", mutexAddress,
                    ", _time_sec:", _time_sec, ", TID:", tid);
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_ERROR, "wait", "@@@ ERR. ",
                    "((_restrict_cond == NULL) || (_restrict_mutex == NULL)) is true!");
        return false;
    }

    pthread_mutex_lock(_mutex);
    // The flag is only read under its owner's mutex, so the entry line is
    // written once the mutex is held.
    if (_signalDeliverState != nullptr) {
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, "wait", "_cond:", condAddress, ", _mutex:", mutexAddress,
                    ", _time_sec:", _time_sec, ", TID:", tid,
                    ", *_signalDeliverState:", *_signalDeliverState ? "true" : "false");
    } else {
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, "wait", "_cond:", condAddress, ", _mutex:", mutexAddress,
                    ", _time_sec:", _time_sec, ", TID:", tid);
    }

    bool signaled = false;
    bool registered = false;
    unsigned long long ticket = 0;
    bool declaredWaiting = false;
    // Every way out ends the wait the same way, also an exception that is
    // not handled here: a thread left declared waiting would never be
    // probed again, and a mutex left locked would block its owner for good.
    const auto leave = [&]() {
        if (declaredWaiting) {
            QlmThreadMonitor::getInstance()->notifyWaitingThreadId(static_cast<int>(tid), false);
        }
        if (registered) {
            removeWaiter(_cond, ticket);
        }
        // The flag belongs to one wait: cleared on every way out.
        if (_signalDeliverState != nullptr) {
            *_signalDeliverState = false;
        }
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, "wait", "call.. pthread_mutex_unlock()");
        pthread_mutex_unlock(_mutex);
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, "wait", "QlmUtil::wait() [E]");
    };
    try {
        if (_countsWakeUps) {
            ticket = addWaiter(_cond);
            registered = true;
        }
        QlmThreadMonitor::getInstance()->notifyWaitingThreadId(static_cast<int>(tid), true);
        declaredWaiting = true;
        timespec deadline{};
        // An empty predicate never holds: the call is a plain timed wait.
        const auto holds = [&]() {
            return registered ? isWokenUp(_cond, ticket) : (_predicate && _predicate());
        };
        if (holds()) {
            // The wake-up came before this thread blocked: it still counts.
            TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, "wait", "[UTIL] Signal has already arrived. No need to wait ~");
            signaled = true;
        } else if (!deadlineAfter(_clock, _time_sec, deadline)) {
            TARQ_LOG_AS(QLM_UTIL, DLT_LOG_ERROR, "wait", "@@@ ERR. ", "clock_gettime() failed!");
        } else {
            TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, "wait", "start to wait ~ (", _clock, ")");
            int rc = 0;
            // A return without the predicate holding is spurious: wait on
            // until the predicate holds or the deadline has passed.
            do {
                rc = pthread_cond_timedwait(_cond, _mutex, &deadline);
                signaled = holds();
            } while (!signaled && rc == 0);
            if (signaled) {
                TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, "wait", "[UTIL] successful wait exit.");
            } else if (rc == ETIMEDOUT) {
                // A deadline reached is no fault of the wait: a pause runs out by design (the
                // Bluetooth idle time after a failed reconnection), an answer may never come.
                // Each caller says what its time-out means.
                TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, "wait", "(error == ETIMEDOUT) is true!");
            } else {
                TARQ_LOG_AS(QLM_UTIL, DLT_LOG_ERROR, "wait", "@@@ ERR. ", "pthread_cond_timedwait() failed! (rc : ", rc,
                            ");");
            }
        }
    } catch (const std::system_error& e) {
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_ERROR, "wait", "@@@ ERR. ", "exception happened! e.code(): ", e.code().message());
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_ERROR, "wait", "@@@ ERR. ",
                    "exception happened! e.what(): ", std::string(e.what()));
        signaled = false;
    } catch (...) {
        leave();
        throw;
    }
    leave();
    return signaled;
}

void QlmUtil::wakeup(pthread_cond_t* _cond, pthread_mutex_t* _mutex, bool* _signalDeliverState)
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "_cond:",
             reinterpret_cast<unsigned long>(_cond), ", _mutex:",
             reinterpret_cast<unsigned long>(_mutex), ", TID:", getThreadId());
    pthread_mutex_lock(_mutex);
    // The wait chosen by this call must be the one that wakes, whichever
    // waiter the system would pick for a single signal: all are woken, and
    // those not chosen wait on.
    if (wakeUpOldestWaiter(_cond)) {
        pthread_cond_broadcast(_cond);
    } else {
        pthread_cond_signal(_cond);
    }
    if (_signalDeliverState != nullptr) {
        *_signalDeliverState = true;
    }
    pthread_mutex_unlock(_mutex);
}

unsigned long long QlmUtil::addWaiter(const pthread_cond_t* _cond)
{
    std::lock_guard<std::mutex> lock(mMutexForPendingWakeUps);
    PendingWakeUps& entry = pendingWakeUps()[_cond];
    const unsigned long long ticket = entry.nextTicket++;
    entry.wokenByTicket.emplace(ticket, false);
    return ticket;
}

void QlmUtil::removeWaiter(const pthread_cond_t* _cond, unsigned long long _ticket)
{
    std::lock_guard<std::mutex> lock(mMutexForPendingWakeUps);
    PendingWakeUpMap& pending = pendingWakeUps();
    const auto found = pending.find(_cond);
    if (found == pending.end()) {
        return;
    }
    found->second.wokenByTicket.erase(_ticket);
    if (found->second.wokenByTicket.empty()) {
        pending.erase(found);
    }
}

bool QlmUtil::isWokenUp(const pthread_cond_t* _cond, unsigned long long _ticket)
{
    std::lock_guard<std::mutex> lock(mMutexForPendingWakeUps);
    const PendingWakeUpMap& pending = pendingWakeUps();
    const auto found = pending.find(_cond);
    if (found == pending.end()) {
        return false;
    }
    const auto waiter = found->second.wokenByTicket.find(_ticket);
    return waiter != found->second.wokenByTicket.end() && waiter->second;
}

bool QlmUtil::wakeUpOldestWaiter(const pthread_cond_t* _cond)
{
    // Only a wait that is going on can be woken; with none the wake-up is
    // not kept.
    std::lock_guard<std::mutex> lock(mMutexForPendingWakeUps);
    PendingWakeUpMap& pending = pendingWakeUps();
    const auto found = pending.find(_cond);
    if (found == pending.end()) {
        return false;
    }
    for (auto& waiter : found->second.wokenByTicket) {
        if (!waiter.second) {
            waiter.second = true;
            return true;
        }
    }
    return false;
}

bool QlmUtil::checkThreadPrepared(PreparedProbe _func, std::string _name)
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "");
    if (_func == nullptr) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_ERROR, "@@@ ERR. ", "(_func == NULL) is true!");
        return false;
    }
    return checkWithTimeStamp_l(_func, _name);
}

bool QlmUtil::checkWithTimeStamp_l(PreparedProbe _func, std::string _name)
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "");
    if (_func == nullptr) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_ERROR, "@@@ ERR. ", "(_func == NULL) is true!");
        return false;
    }
    const unsigned int begin = getClockTime();
    for (;;) {
        // Noted before the probe is asked, so that a change made while it answers false still
        // ends the pause below.
        const PreparedStateSignal::Count seen = PreparedStateSignal::changes();
        if (_func(_name)) {
            return true;
        }
        const unsigned int current = getClockTime();
        // Unsigned arithmetic keeps the difference right across the wrap.
        const unsigned int elapsedMsec = (current - begin) / 10U;
        TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "begin:", begin, ", current:", current,
                 "elapsed_msec:", elapsedMsec, ", expire_msec:", kPreparedExpireMsec);
        if (elapsedMsec > kPreparedExpireMsec) {
            TARQ_LOG(QLM_UTIL, DLT_LOG_ERROR, "@@@ ERR. ",
                     "(elapsed_msec > expire_msec) is true!");
            TARQ_LOG(QLM_UTIL, DLT_LOG_ERROR, "@@@ ERR. ",
                     "timeout ! During check getPreparedState()");
            return false;
        }
        // The pause between two probes ends early when a thread's prepared state changes, so
        // a thread that is ready is seen at once; a probe that never answers true is still
        // asked at most every interval and given up after the same limit.
        PreparedStateSignal::waitForChangeAfter(
            seen, std::chrono::milliseconds(std::max(1U, kPreparedPollIntervalMsec / gClockRate)));
    }
}

unsigned int QlmUtil::getClockTime()
{
    TARQ_LOG(QLM_UTIL, DLT_LOG_DEBUG, "");
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        TARQ_LOG(QLM_UTIL, DLT_LOG_ERROR, "@@@ ERR. ", "clock_gettime() failed!");
        return 0;
    }
    const unsigned long long rate = gClockRate;
    const unsigned long long nanoseconds =
        (static_cast<unsigned long long>(now.tv_sec) * kNanosecondsPerSecond + static_cast<unsigned long long>(now.tv_nsec)) *
        rate;
    return clockTicks(nanoseconds / kNanosecondsPerSecond, nanoseconds % kNanosecondsPerSecond);
}

unsigned int QlmUtil::clockTicks(unsigned long long _seconds, unsigned long long _nanoseconds)
{
    // 100-microsecond units, reduced modulo 2^32.
    return static_cast<unsigned int>(_seconds * 10000ULL + _nanoseconds / 100000ULL);
}
