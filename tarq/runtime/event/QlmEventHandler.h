#pragma once
// Runs the events of one event-loop thread, one at a time, on that thread.

#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "tarq/runtime/event/EvtDoneType.h"
#include "tarq/runtime/event/OwnerWake.h"
#include "tarq/runtime/event/QlmEventQueue.h"
#include "tarq/runtime/log/DltTypes.h"

class QlmEvent;

// Runs the events of one event-loop thread, one at a time, on that thread:
// emergency events first (each exactly once, whatever its verdict), then the
// normal events in posting order. By the worker's verdict a normal event is
// deleted, kept for another try (EVT_DONE_RETRY: it runs again behind the
// events posted meanwhile, after a one-second pause) or parked in the
// suspended queue (EVT_DONE_SUSPEND), which the handler never runs itself.
// The pause holds back only the retried events: what is posted meanwhile runs
// as it comes, and retryNow() ends the pause once what they waited for is over.
//
// The owning thread's loop: while the owner is prepared, waitForNextEvent();
// when it answers false, run(). Any thread may call addEventToQueue (through
// QlmUtilEvent), wakeup and stop.
//
// A posted event belongs to the handler; events still queued when the
// handler is destroyed are deleted with it.
class QlmEventHandler {
public:
    using Worker = std::function<EVT_DONE_TYPE_e(QlmEvent*)>;

    explicit QlmEventHandler(Worker worker);
    virtual ~QlmEventHandler();

    QlmEventHandler(const QlmEventHandler&) = delete;
    QlmEventHandler& operator=(const QlmEventHandler&) = delete;

    void addEventToQueue(QlmEvent* event, bool emergency);
    // False when an emergency or normal event is queued: at once, or once the
    // post that woke it came. True when it was woken with nothing queued
    // (wakeup() or spuriously) or the handler is stopped.
    bool waitForNextEvent();
    // One pass: runs everything queued, then, while retried events wait,
    // pauses one second (still serving every event posted meanwhile) and runs
    // them again.
    void run();
    bool wakeup();
    // The events waiting for another try run again now rather than at the end
    // of the pause: what held them back (a reconnection, the first USB scan)
    // is over. Called by a worker of the owning thread or by any other thread.
    void retryNow();
    // Stopped for good: the next pass runs nothing and ends.
    void stop();

    // The reconnect handler of the policy-manager thread works on these
    // directly, holding QlmEventQueue::mMutexForReconnectEvent.
    QlmEventQueue mEventQueue;
    QlmEventQueue mEmergencyEventQueue;
    QlmEventQueue mRetryEventQueue;
    QlmEventQueue mSuspendedEventQueue;

    static constexpr std::chrono::milliseconds kRetryPause{1000};
    // The pause as the process uses it: TARQ_EVENT_RETRY_PAUSE_MS, kRetryPause (read at each
    // pause).
    static std::chrono::milliseconds retryPause();

private:
    // "[EHDR][<method>] ", the start of every line of the class.
    static std::string tag(const char* _method);
    bool execute_l();
    void executeEmergencyQueue_l();
    void pauseBeforeRetry_l();
    EVT_DONE_TYPE_e callWorker_l(QlmEvent* event);
    void setRunnable_l(bool mode);
    bool getRunnable_l();

    const Worker mWorker;
    // Guards the four event queues: the posting threads push under it and then wake the owner,
    // the owning event loop's thread takes from them and, finding them empty, takes its wake-up
    // ticket under it before it waits. Taken before QlmEventQueue::mMutexForReconnectEvent.
    std::mutex mMutex;
    OwnerWake mWake;
    // Guards mRunnable: taken by the owning loop's thread (with mMutex held) and by the thread that
    // stops the handler.
    std::mutex mMutexForRunnable;
    bool mRunnable;
    // Set by retryNow(), taken by the pause it ends; guarded by mMutex.
    bool mRetryNow = false;

    static DltContext TARQ_EVT_HANDLER;
};
