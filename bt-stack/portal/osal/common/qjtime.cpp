// Software timers. All callbacks run on the OSAL timer task, which sleeps until the earliest
// expiry or until a timer call wakes it.

#include <quenta/qjosal.h>
#include <quenta/qjtime.h>

#include "quenta/base/qjcheck.h"

#include <atomic>

namespace quenta::qjtime {
namespace {

constexpr uint8_t kModule = kModTime;
constexpr uint32_t kNoExpiry = 0xFFFFFFFFu;

struct TimeSession {
    QJTIME_TimerCb_t callback;
    uint32_t context;
    uint32_t argument;
    uint32_t timeout;
    uint32_t expiry;
    Boolean periodic;
    Boolean active;
    uint8_t id;
    Boolean registered;
};

struct TimeSingleton {
    // The timers lock: the timer sessions. Taken by every thread that registers, starts or stops a timer and by
    // the timer task ("OSALTimer"), which gives it back while a callback runs.
    QJOSAL_SemaHandle_t timerSema;
    int32_t numTimers;
    std::atomic<bool> initialised;
    TimeSession timeSessions[QJTIME_MAX_TIMERS];
};

TimeSingleton timeSingleton;
int useCount = 0;
// Callbacks running on the timer task now: their timers are no longer due, their work not yet
// handed on.
std::atomic<int> firing{0};

bool usable(uint8_t timerId)
{
    return timeSingleton.initialised.load() && timerId < QJTIME_MAX_TIMERS;
}

bool pend()
{
    if (!QJOSAL_SemaPend(timeSingleton.timerSema, QJOSAL_INFINITE)) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, kModule, __FILE__, __func__, __LINE__, "Pend failed");
        return false;
    }
    return true;
}

void post()
{
    QJ_CHECK(kModule, QJOSAL_SemaPost(timeSingleton.timerSema), "QJOSAL_SemaPost( timeSingleton.timerSema )");
}

// The earliest expiry seen so far, compared by distance from `now`: the millisecond count wraps,
// so the raw values cannot be compared.
struct NextExpiry {
    uint32_t now;
    bool any = false;
    uint32_t at = 0;

    void consider(uint32_t expiry)
    {
        if (!any || static_cast<int32_t>(expiry - now) < static_cast<int32_t>(at - now)) {
            at = expiry;
        }
        any = true;
    }

    // The value that means "no expiry" is never handed out for a real one: such an expiry wakes
    // the task 1 ms early, and the task finds nothing due and waits again.
    uint32_t value() const { return !any ? kNoExpiry : (at == kNoExpiry ? kNoExpiry - 1 : at); }
};

void engine(uint32_t now, uint32_t* pNext)
{
    QJ_CHECK(kModule, QJOSAL_SemaPend(timeSingleton.timerSema, QJOSAL_INFINITE),
             "QJOSAL_SemaPend( timeSingleton.timerSema, QJOSAL_INFINITE )");
    NextExpiry next{now};
    int32_t remaining = timeSingleton.numTimers;
    for (uint32_t i = 0; i < QJTIME_MAX_TIMERS && remaining > 0; ++i) {
        TimeSession& t = timeSingleton.timeSessions[i];
        if (!t.registered) {
            continue;
        }
        --remaining;
        if (!t.active) {
            continue;
        }
        if (t.callback == nullptr || static_cast<int32_t>(now - t.expiry) < 0) {
            next.consider(t.expiry);
            continue;
        }
        if (t.periodic) {
            // A periodic timer keeps its phase; one that is a whole period late fires once and
            // goes on a period from now: it never fires again at once to catch up.
            const uint32_t following = t.expiry + t.timeout;
            t.expiry = static_cast<int32_t>(following - now) > 0 ? following : now + t.timeout;
        } else {
            t.active = FALSE;
        }
        const QJTIME_TimerCb_t callback = t.callback;
        const uint32_t context = t.context;
        const uint32_t argument = t.argument;
        firing.fetch_add(1);
        post();
        callback(context, argument);
        firing.fetch_sub(1);
        QJOSAL_SemaPend(timeSingleton.timerSema, QJOSAL_INFINITE);
        if (t.active) {
            next.consider(t.expiry);
        }
    }
    *pNext = next.value();
    post();
}

// Applies `change` to a registered timer under the lock, then wakes the timer task so that it
// works out its next expiry again. FALSE for an unusable id or a free slot.
template <typename Change>
Boolean changeRegistered(uint8_t timerId, Change change)
{
    if (!usable(timerId) || !pend()) {
        return FALSE;
    }
    TimeSession& t = timeSingleton.timeSessions[timerId];
    Boolean result = FALSE;
    if (!t.registered) {
        QJ_FAIL(kModule);
    } else {
        change(t);
        result = TRUE;
    }
    post();
    QJOSAL_TimerSemaSignal();
    return result;
}

} // namespace
} // namespace quenta::qjtime

using namespace quenta;
using qjtime::timeSingleton;

extern "C" {

Boolean QJTIME_Init(void)
{
    if (qjtime::useCount++ > 0) {
        return TRUE;
    }
    timeSingleton.timerSema = nullptr;
    timeSingleton.numTimers = 0;
    for (auto& t : timeSingleton.timeSessions) {
        t = qjtime::TimeSession{};
        t.id = QJTIME_INVALID_ID;
    }
    QJOSAL_SemaCreate(&timeSingleton.timerSema);
    QJOSAL_SemaPend(timeSingleton.timerSema, QJOSAL_INFINITE);
    QJ_CHECK(qjtime::kModule, QJOSAL_SetTimer(qjtime::engine), "QJOSAL_SetTimer( qjtime_Engine )");
    timeSingleton.initialised.store(true);
    qjtime::post();
    return TRUE;
}

Boolean QJTIME_DeInit(void)
{
    if (qjtime::useCount == 0 || --qjtime::useCount > 0) {
        return TRUE;
    }
    timeSingleton.initialised.store(false);
    QJ_CHECK(qjtime::kModule, QJOSAL_KillTimer(), "QJOSAL_KillTimer( )");
    QJOSAL_SemaDelete(timeSingleton.timerSema);
    timeSingleton.timerSema = nullptr;
    return TRUE;
}

uint8_t QJTIME_TimerRegister(QJTIME_TimerCb_t callback, uint32_t context)
{
    if (!timeSingleton.initialised.load() || !qjtime::pend()) {
        return QJTIME_INVALID_ID;
    }
    uint8_t id = QJTIME_INVALID_ID;
    if (timeSingleton.numTimers < static_cast<int32_t>(QJTIME_MAX_TIMERS)) {
        for (uint8_t i = 0; i < QJTIME_MAX_TIMERS; ++i) {
            qjtime::TimeSession& t = timeSingleton.timeSessions[i];
            if (t.id != QJTIME_INVALID_ID) {
                continue;
            }
            QJ_CHECK(qjtime::kModule, !t.registered && !t.active,
                     "( timeSingleton.timeSessions[ timerIdx ].registered == FALSE ) && ( "
                     "timeSingleton.timeSessions[ timerIdx ].active == FALSE )");
            ++timeSingleton.numTimers;
            t.id = i;
            t.callback = callback;
            t.context = context;
            t.expiry = 0;
            t.active = FALSE;
            t.registered = TRUE;
            id = i;
            break;
        }
    }
    qjtime::post();
    return id;
}

Boolean QJTIME_TimerStart(uint8_t timerId, uint32_t argument, uint32_t timeoutMs, Boolean periodic)
{
    return qjtime::changeRegistered(timerId, [&](qjtime::TimeSession& t) {
        QJ_CHECK(qjtime::kModule, timerId == t.id, "timerId == timeSingleton.timeSessions[ timerId ].id");
        t.argument = argument;
        t.timeout = timeoutMs;
        t.periodic = periodic ? TRUE : FALSE;
        t.active = TRUE;
        t.expiry = QJOSAL_Time() + timeoutMs;
    });
}

Boolean QJTIME_TimerStopIfRunning(uint8_t timerId, Boolean* pWasRunning)
{
    if (pWasRunning != nullptr) {
        *pWasRunning = FALSE;
    }
    return qjtime::changeRegistered(timerId, [&](qjtime::TimeSession& t) {
        if (pWasRunning != nullptr) {
            *pWasRunning = t.active;
        }
        t.expiry = 0;
        t.periodic = FALSE;
        t.active = FALSE;
    });
}

Boolean QJTIME_TimerStop(uint8_t timerId)
{
    return QJTIME_TimerStopIfRunning(timerId, nullptr);
}

Boolean QJTIME_TimerIsRunning(uint8_t timerId)
{
    if (!qjtime::usable(timerId) || !qjtime::pend()) {
        return FALSE;
    }
    const qjtime::TimeSession& t = timeSingleton.timeSessions[timerId];
    Boolean running = FALSE;
    if (t.active) {
        QJ_CHECK(qjtime::kModule, timerId == t.id && t.registered,
                 "(timerId == timeSingleton.timeSessions[ timerId ].id) && ( "
                 "timeSingleton.timeSessions[ timerId ].registered )");
        running = TRUE;
    }
    qjtime::post();
    return running;
}

Boolean QJTIME_TimerDeRegister(uint8_t timerId)
{
    if (!qjtime::usable(timerId)) {
        return FALSE;
    }
    if (!qjtime::pend()) {
        return FALSE;
    }
    const bool registered = timeSingleton.timeSessions[timerId].registered;
    qjtime::post();
    if (!registered) {
        return FALSE;
    }
    QJ_CHECK(qjtime::kModule, QJTIME_TimerStop(timerId), "QJTIME_TimerStop(timerId)");
    if (!qjtime::pend()) {
        return FALSE;
    }
    qjtime::TimeSession& t = timeSingleton.timeSessions[timerId];
    QJ_CHECK(qjtime::kModule, timeSingleton.numTimers >= 0, "timeSingleton.numTimers >= 0");
    --timeSingleton.numTimers;
    t.callback = nullptr;
    t.active = FALSE;
    t.registered = FALSE;
    t.id = QJTIME_INVALID_ID;
    qjtime::post();
    QJOSAL_TimerSemaSignal();
    return TRUE;
}

Boolean QJTIME_IsIdle(void)
{
    if (!timeSingleton.initialised.load() || !qjtime::pend()) {
        return TRUE;
    }
    const uint32_t now = QJOSAL_Time();
    bool due = qjtime::firing.load() > 0;
    for (const qjtime::TimeSession& t : timeSingleton.timeSessions) {
        due = due || (t.registered && t.active && t.callback != nullptr && static_cast<int32_t>(now - t.expiry) >= 0);
    }
    qjtime::post();
    return due ? FALSE : TRUE;
}

} // extern "C"
