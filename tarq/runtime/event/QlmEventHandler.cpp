// Runs the events of one event-loop thread, one at a time, on that thread.
#include "tarq/runtime/event/QlmEventHandler.h"

#include <cstdint>
#include <deque>
#include <exception>

#include "common/Settings.h"
#include "tarq/runtime/event/ExceptionStopEvent.h"
#include "tarq/runtime/event/QlmEvent.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

std::string QlmEventHandler::tag(const char* _method) {
    return std::string("[EHDR][") + _method + "] ";
}

DltContext QlmEventHandler::TARQ_EVT_HANDLER;

QlmEventHandler::QlmEventHandler(Worker worker) : mWorker(std::move(worker)), mRunnable(true) {
    mEventQueue.setName("[Event]");
    mEmergencyEventQueue.setName("[Emergency]");
    mRetryEventQueue.setName("[Retry]");
    mSuspendedEventQueue.setName("[Suspended]");
    vosk::VoskLogWrapper::instance(true)->registerContext(TARQ_EVT_HANDLER, "EHDR", "QlmEventHandler");
    TARQ_LOG(TARQ_EVT_HANDLER, DLT_LOG_DEBUG, "");
}

QlmEventHandler::~QlmEventHandler() {
    TARQ_LOG(TARQ_EVT_HANDLER, DLT_LOG_DEBUG, "");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(TARQ_EVT_HANDLER);
    // The handler owns what was posted to it: nothing else can reach these
    // events once it is gone.
    std::lock_guard<std::mutex> lock(QlmEventQueue::mMutexForReconnectEvent);
    for (QlmEventQueue* queue : {&mEventQueue, &mEmergencyEventQueue, &mRetryEventQueue, &mSuspendedEventQueue}) {
        for (QlmEvent* event : queue->get()) {
            delete event;
        }
        queue->clear();
    }
}

void QlmEventHandler::addEventToQueue(QlmEvent* event, bool emergency) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        TARQ_LOG(TARQ_EVT_HANDLER, DLT_LOG_DEBUG, "mEventQueue.size():", mEventQueue.size(),
                 ", mEmergencyEventQueue.size():", mEmergencyEventQueue.size(),
                 ", mRetryEventQueue.size():", mRetryEventQueue.size(),
                 ", mSuspendedEventQueue.size():", mSuspendedEventQueue.size());
        if (emergency) {
            mEmergencyEventQueue.push_back(event);
        } else {
            std::lock_guard<std::mutex> reconnectLock(QlmEventQueue::mMutexForReconnectEvent);
            mEventQueue.push_back(event);
        }
    }
    // Woken once the mutex is free, so that the woken owner does not block on it at once and
    // need a second wake-up. No wake-up is lost: the owner takes its ticket under the mutex,
    // after it found the queues empty. The handler outlives this call: it is only deleted by
    // withdrawing it, under the lock that the poster holds.
    mWake.wake();
}

// A stopped handler does not wait: stop() may have signalled before the
// owning thread got here, and that wake-up would be lost. Answering true
// sends the owner back to its check of the prepared flag, which it clears
// before it stops the handler.
bool QlmEventHandler::waitForNextEvent() {
    std::unique_lock<std::mutex> lock(mMutex);
    if (mEmergencyEventQueue.empty() && mEventQueue.empty()) {
        if (!getRunnable_l()) {
            return true;
        }
        const std::uint32_t ticket = mWake.ticket();
        lock.unlock();
        mWake.wait(ticket);
        lock.lock();
        // Woken by a post, the owner goes on to run it without another turn through this call.
        return mEmergencyEventQueue.empty() && mEventQueue.empty();
    }
    return false;
}

void QlmEventHandler::run() {
    try {
        while (execute_l()) {
            TARQ_LOG(TARQ_EVT_HANDLER, DLT_LOG_DEBUG, "execute_l() is true.",
                     " mRetryEventQueue.size():", mRetryEventQueue.size());
            pauseBeforeRetry_l();
            std::lock_guard<std::mutex> lock(QlmEventQueue::mMutexForReconnectEvent);
            for (QlmEvent* event : mRetryEventQueue.get()) {
                mEventQueue.push_back(event);
            }
            mRetryEventQueue.clear();
        }
        // Nothing waits for another try now: a call of retryNow() meanwhile was for no one, and
        // must not cut short the pause of an event retried later.
        std::lock_guard<std::mutex> lock(mMutex);
        mRetryNow = false;
    } catch (const std::exception& ex) {
        TARQ_LOG(TARQ_EVT_HANDLER, DLT_LOG_ERROR, "@@@ ERR. ", "Exception occurred! ex.what():", ex.what());
    }
}

bool QlmEventHandler::wakeup() {
    std::lock_guard<std::mutex> lock(mMutex);
    mWake.wake();
    return true;
}

void QlmEventHandler::retryNow() {
    std::lock_guard<std::mutex> lock(mMutex);
    mRetryNow = true;
    mWake.wake();
}

void QlmEventHandler::stop() {
    TARQ_LOG(TARQ_EVT_HANDLER, DLT_LOG_DEBUG, "");
    setRunnable_l(false);
    wakeup();
}

bool QlmEventHandler::execute_l() {
    for (;;) {
        const bool emergencyQueued = !mEmergencyEventQueue.empty();
        if (!emergencyQueued && mEventQueue.empty()) {
            return !mRetryEventQueue.empty();
        }
        if (!getRunnable_l()) {
            throw exceptionStopEvent();
        }
        if (emergencyQueued) {
            executeEmergencyQueue_l();
            if (mEventQueue.empty()) {
                return false;
            }
        }

        QlmEvent* event = mEventQueue.front();
        if (event == nullptr) {
            TARQ_LOG(TARQ_EVT_HANDLER, DLT_LOG_ERROR, "@@@ ERR. ", "mEventQueue.front() is nullptr!",
                     " Pop this and try next!", " Before pop, mEventQueue.size():", mEventQueue.size());
            std::lock_guard<std::mutex> lock(QlmEventQueue::mMutexForReconnectEvent);
            mEventQueue.pop_front();
            continue;
        }

        // The event stays at the head of the normal queue while its worker runs.
        const EVT_DONE_TYPE_e verdict = callWorker_l(event);
        if (verdict == EVT_DONE_RETRY) {
            // A worker that asks to be run again later (a request postponed while a
            // reconnection runs) does so on every retry: detail.
            TARQ_LOG(TARQ_EVT_HANDLER, DLT_LOG_DEBUG, "mRetryEventQueue.push_back(pEvent)");
            std::lock_guard<std::mutex> lock(QlmEventQueue::mMutexForReconnectEvent);
            mRetryEventQueue.push_back(event);
        } else if (verdict == EVT_DONE_SUSPEND) {
            TARQ_LOG(TARQ_EVT_HANDLER, DLT_LOG_DEBUG, "mSuspendedEventQueue.push_back(pEvent)");
            std::lock_guard<std::mutex> lock(QlmEventQueue::mMutexForReconnectEvent);
            mSuspendedEventQueue.push_back(event);
        } else {
            delete event;
        }
        std::lock_guard<std::mutex> lock(QlmEventQueue::mMutexForReconnectEvent);
        mEventQueue.pop_front();
    }
}

void QlmEventHandler::executeEmergencyQueue_l() {
    TARQ_LOG(TARQ_EVT_HANDLER, DLT_LOG_DEBUG, "mEmergencyEventQueue.size():", mEmergencyEventQueue.size());
    while (!mEmergencyEventQueue.empty()) {
        QlmEvent* event = mEmergencyEventQueue.front();
        if (event == nullptr) {
            TARQ_LOG(TARQ_EVT_HANDLER, DLT_LOG_ERROR, "@@@ ERR. ",
                     "mEmergencyEventQueue.front() is nullptr! Pop this and try next!",
                     " Before pop, mEmergencyEventQueue.size():", mEmergencyEventQueue.size());
        } else {
            // An emergency event runs once, whatever its verdict.
            callWorker_l(event);
            delete event;
        }
        mEmergencyEventQueue.pop_front();
    }
}

// The pause (one second) before retried events run again. It is a timed wait
// rather than a sleep so that stop() ends it early, and it holds back only the
// retried events: timer expiries and the normal events posted meanwhile run
// at once (a retried request must not stall the work it waits for, such as the
// steps of a reconnection), and retryNow() ends it.
std::chrono::milliseconds QlmEventHandler::retryPause() {
    return std::chrono::milliseconds(
        zorv::positiveSetting("TARQ_EVENT_RETRY_PAUSE_MS", static_cast<int>(kRetryPause.count())));
}

void QlmEventHandler::pauseBeforeRetry_l() {
    const auto deadline = std::chrono::steady_clock::now() + retryPause();
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        if (!getRunnable_l()) {
            return;
        }
        if (mRetryNow) {
            mRetryNow = false;
            return;
        }
        if (!mEmergencyEventQueue.empty() || !mEventQueue.empty()) {
            lock.unlock();
            // An event run here that asks for another try joins the retried ones and runs with
            // them at the end of this pause.
            execute_l();
            lock.lock();
            continue;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return;
        }
        const std::uint32_t ticket = mWake.ticket();
        lock.unlock();
        mWake.waitUntil(ticket, deadline);
        lock.lock();
    }
}

// A worker that throws has finished with its event: the error is logged and
// the event is deleted like any finished one, so it is never run again.
EVT_DONE_TYPE_e QlmEventHandler::callWorker_l(QlmEvent* event) {
    try {
        return mWorker(event);
    } catch (const std::exception& ex) {
        TARQ_LOG(TARQ_EVT_HANDLER, DLT_LOG_ERROR, "@@@ ERR. ", "Exception occurred! ex.what():", ex.what(),
                 ", msgGrp:", event->getMessageGroup(), ", msg:", event->getMessage(), " Delete this event!");
    } catch (...) {
        TARQ_LOG(TARQ_EVT_HANDLER, DLT_LOG_ERROR, "@@@ ERR. ", "Unknown exception occurred!",
                 " msgGrp:", event->getMessageGroup(), ", msg:", event->getMessage(), " Delete this event!");
    }
    return EVT_DONE_NOT_OK;
}

void QlmEventHandler::setRunnable_l(bool mode) {
    std::lock_guard<std::mutex> lock(mMutexForRunnable);
    TARQ_LOG(TARQ_EVT_HANDLER, DLT_LOG_DEBUG, "_mode:", static_cast<int>(mode));
    if (mode == mRunnable) {
        TARQ_LOG(TARQ_EVT_HANDLER, DLT_LOG_INFO, "Duplicated! Return!");
        return;
    }
    mRunnable = mode;
}

bool QlmEventHandler::getRunnable_l() {
    std::lock_guard<std::mutex> lock(mMutexForRunnable);
    TARQ_LOG(TARQ_EVT_HANDLER, DLT_LOG_DEBUG, "");
    return mRunnable;
}
