// The list of the periodic POSIX timers the service started: start and erase.

#include "selkra/src/utils/Timer.h"

#include "selkra/src/utils/Log.h"

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace {
constexpr const char* kTimerLog = "selkra/src/utils/Timer";
} // namespace

Timer::Timer()
{
    CARLIFE_LOG(kTimerLog, plumex::kTraceDebug, "[CARLIFE] [Timer] Timer() constructor");
}

Timer::~Timer()
{
    CARLIFE_LOG(kTimerLog, plumex::kTraceDebug, "[CARLIFE] [Timer] ~QlmUtil() destructor");
}

bool Timer::start(Handler handler, int msec, timer_t* timerId, int signo, const std::string& owner)
{
    CARLIFE_LOG(kTimerLog, plumex::kTraceDebug, "[CARLIFE] [Timer] Timer::start() _msec: %d, _signo: %d, _owner: %s",
                msec, signo, owner.c_str());
    if (timerId == nullptr) {
        CARLIFE_LOG(kTimerLog, plumex::kTraceError, "[CARLIFE] [Timer] @@@ ERR. (_timerId == nullptr) is true! Return!");
        return false;
    }
    if (!addTimerInfo_l(timerId, owner)) {
        CARLIFE_LOG(kTimerLog, plumex::kTraceError, "[CARLIFE] [Timer] @@@ ERR. addTimerInfo_l() failed! Return!");
        return false;
    }
    if (!setTimer_l(handler, msec, timerId, signo)) {
        CARLIFE_LOG(kTimerLog, plumex::kTraceError, "[CARLIFE] [Timer] @@@ ERR. setTimer_l() failed! Return!");
        // The entry is found by the handle the variable holds; when the timer was never created
        // that is whatever it held before, so the entry is also looked for by its variable.
        if (!removeTimerInfo_l(*timerId)) {
            mTimerInfoList.remove_if([timerId](const TIMER_INFO& info) { return info.mTimeId == timerId; });
        }
        return false;
    }
    return true;
}

bool Timer::addTimerInfo_l(timer_t* timerId, const std::string& owner)
{
    const bool known = std::any_of(mTimerInfoList.begin(), mTimerInfoList.end(),
                                   [timerId](const TIMER_INFO& info) { return info.mTimeId == timerId; });
    if (known) {
        CARLIFE_LOG(kTimerLog, plumex::kTraceError,
                    "[CARLIFE] [Timer] @@@ ERR. The same timerId already registered! Return!");
        return false;
    }
    CARLIFE_LOG(kTimerLog, plumex::kTraceInfo, "[CARLIFE] [Timer] Create and push TIMER_INFO object into mTimerInfoList");
    const uint32_t now = getClockTime_l();
    mTimerInfoList.push_back(TIMER_INFO{timerId, owner, now, now / 10000U, now % 10000U});
    return true;
}

bool Timer::setTimer_l(Handler handler, int msec, timer_t* timerId, int signo)
{
    CARLIFE_LOG(kTimerLog, plumex::kTraceDebug, "[CARLIFE] [Timer] Timer::setTimer_l(), _msec: %d, _signo: %d ", msec,
                signo);
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = signo;
    event.sigev_value.sival_ptr = timerId;

    itimerspec timing{};
    timing.it_value.tv_sec = msec / 1000;
    timing.it_value.tv_nsec = static_cast<long>(msec % 1000) * 1000000L;
    timing.it_interval = timing.it_value;

    int ret = timer_create(CLOCK_REALTIME, &event, timerId);
    if (ret != 0) {
        CARLIFE_LOG(kTimerLog, plumex::kTraceError, "[CARLIFE] [Timer] @@@ ERR. timer_create() failed! ret: %d", ret);
        return false;
    }
    // The handler is in place before the timer runs: a short timer's first signal would
    // otherwise meet the default action, which ends the process.
    if (signal(signo, handler) == SIG_ERR) {
        CARLIFE_LOG(kTimerLog, plumex::kTraceError, "[CARLIFE] [Timer] @@@ ERR. signal() failed!");
        timer_delete(*timerId);
        return false;
    }
    ret = timer_settime(*timerId, 0, &timing, nullptr);
    if (ret != 0) {
        CARLIFE_LOG(kTimerLog, plumex::kTraceError, "[CARLIFE] [Timer] @@@ ERR. timer_settime() failed! ret: %d", ret);
        // A timer that never runs is of no use to anyone: it goes again at once.
        timer_delete(*timerId);
        return false;
    }
    return true;
}

bool Timer::erase(timer_t timerId, bool logInfo)
{
    CARLIFE_LOG(kTimerLog, plumex::kTraceDebug, "[CARLIFE] [Timer] Timer::erase()");
    if (mTimerInfoList.empty()) {
        // A timer stopped before any was started (a session's end stops every timer it may have
        // set): there is nothing to do, which is no fault.
        CARLIFE_LOG(kTimerLog, plumex::kTraceDebug, "[CARLIFE] [Timer] mTimerInfoList is empty! Return!");
        return true;
    }
    if (logInfo && !logTimerIdInfo(timerId)) {
        CARLIFE_LOG(kTimerLog, plumex::kTraceError, "[CARLIFE] [Timer] @@@ ERR. logTimerIdInfo() failed! Return!");
        return false;
    }
    if (!removeTimerInfo_l(timerId)) {
        CARLIFE_LOG(kTimerLog, plumex::kTraceError, "[CARLIFE] [Timer] @@@ ERR. removeTimerInfo_l() failed! Return!");
        return false;
    }
    if (timer_delete(timerId) != 0) {
        CARLIFE_LOG(kTimerLog, plumex::kTraceError, "[CARLIFE] [ENTRY] @@@ ERR. timer_delete() failed! errno: %d",
                    errno);
        return false;
    }
    return true;
}

bool Timer::removeTimerInfo_l(timer_t timerId)
{
    CARLIFE_LOG(kTimerLog, plumex::kTraceDebug, "[CARLIFE] [Timer] removeTimerInfo_l");
    if (mTimerInfoList.empty()) {
        CARLIFE_LOG(kTimerLog, plumex::kTraceError, "[CARLIFE] [Timer] @@@ ERR. mTimerInfoList is empty! Return!");
        return false;
    }
    const auto found = std::find_if(mTimerInfoList.begin(), mTimerInfoList.end(),
                                    [timerId](const TIMER_INFO& info) { return *info.mTimeId == timerId; });
    if (found == mTimerInfoList.end()) {
        CARLIFE_LOG(kTimerLog, plumex::kTraceError, "[CARLIFE] [Timer] @@@ ERR. Not found the same timerId!");
        return false;
    }
    CARLIFE_LOG(kTimerLog, plumex::kTraceInfo, "[CARLIFE] [Timer] Found the same timerId. Remove this.");
    mTimerInfoList.erase(found);
    return true;
}

bool Timer::logTimerIdInfo(timer_t timerId)
{
    const auto found = std::find_if(mTimerInfoList.begin(), mTimerInfoList.end(),
                                    [timerId](const TIMER_INFO& info) { return *info.mTimeId == timerId; });
    if (found == mTimerInfoList.end()) {
        CARLIFE_LOG(kTimerLog, plumex::kTraceError, "[CARLIFE] [Timer] @@@ ERR. Not-found the same timerId in list!");
        return false;
    }
    CARLIFE_LOG(kTimerLog, plumex::kTraceWarning, "[CARLIFE] [Timer] @@@ WARN. Function: owner: %s, Time: %u.%u",
                found->mOwner.c_str(), found->mTimeSec, found->mTimeFrac);
    return true;
}

uint32_t Timer::getClockTime_l()
{
    CARLIFE_LOG(kTimerLog, plumex::kTraceDebug, "[CARLIFE] [Timer] getClockTime()");
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        CARLIFE_LOG(kTimerLog, plumex::kTraceError, "[CARLIFE] [Timer] @@@ ERR. clock_gettime() failed!");
        return 0;
    }
    return static_cast<uint32_t>(now.tv_nsec / 100000) + 10000U * static_cast<uint32_t>(now.tv_sec);
}
