#pragma once
// Stands in for one of the daemon's threads.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tarq/runtime/event/QlmEvent.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/runtime/event/QlmEventQueue.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/runtime/event/TarqThread.h"
#include "tarq/util/QlmUtil.h"

namespace tarq::test {

// Takes the oldest queued event of a handler out, emergency events first; the caller owns it.
// Null when none is queued.
inline std::unique_ptr<QlmEvent> takeQueuedEvent(QlmEventHandler* _handler)
{
    std::lock_guard<std::mutex> lock(QlmEventQueue::mMutexForReconnectEvent);
    for (QlmEventQueue* queue : {&_handler->mEmergencyEventQueue, &_handler->mEventQueue}) {
        if (!queue->empty()) {
            std::unique_ptr<QlmEvent> event(queue->front());
            queue->pop_front();
            return event;
        }
    }
    return nullptr;
}

// Stands in for one of the daemon's threads: registered as the thread's event target, it runs
// nothing, so whatever is posted to the thread stays queued for the test to look at.
class RecordingThread {
public:
    explicit RecordingThread(TARQ_THREAD_t _thread) : mThread(_thread)
    {
        mHandler = new QlmEventHandler([](QlmEvent*) { return EVT_DONE_OK; });
        QlmUtilEvent().setEnvForEventTransfer(mThread, mHandler);
    }
    ~RecordingThread()
    {
        mConfirming = false;
        if (mConfirmer.joinable()) {
            mConfirmer.join();
        }
        QlmUtilEvent().clearEnvForEventTransfer(mThread);
    }

    // Confirms every list notice posted to this thread as the application clients do, so that
    // the next list update does not wait for a confirmation that would never come.
    void confirmListNotices()
    {
        mConfirming = true;
        mConfirmer = std::thread([this] {
            std::size_t confirmed = 0;
            while (mConfirming) {
                const std::size_t notices = count(QLM_COMM_MSG_NOTICE_TO_APP);
                if (notices != confirmed) {
                    confirmed = notices;
                    QlmUtil().callbackOnListUpdateDone();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }

    RecordingThread(const RecordingThread&) = delete;
    RecordingThread& operator=(const RecordingThread&) = delete;

    // The queued events, emergency ones first, in posting order.
    std::vector<QlmEvent*> events() const
    {
        std::lock_guard<std::mutex> lock(QlmEventQueue::mMutexForReconnectEvent);
        std::vector<QlmEvent*> all;
        for (QlmEvent* event : mHandler->mEmergencyEventQueue.get()) {
            all.push_back(event);
        }
        for (QlmEvent* event : mHandler->mEventQueue.get()) {
            all.push_back(event);
        }
        return all;
    }

    // The queued events of one message.
    std::vector<QlmEvent*> events(int _message) const
    {
        std::vector<QlmEvent*> matching;
        for (QlmEvent* event : events()) {
            if (event->getMessage() == _message) {
                matching.push_back(event);
            }
        }
        return matching;
    }

    // How many queued events carry the message; the events are read under the queue lock.
    std::size_t count(int _message) const
    {
        std::lock_guard<std::mutex> lock(QlmEventQueue::mMutexForReconnectEvent);
        std::size_t matching = 0;
        for (const QlmEventQueue* queue : {&mHandler->mEmergencyEventQueue, &mHandler->mEventQueue}) {
            for (QlmEvent* event : queue->get()) {
                matching += event->getMessage() == _message ? 1 : 0;
            }
        }
        return matching;
    }

    // Takes the oldest queued event out; the caller owns it. Null when none is queued.
    std::unique_ptr<QlmEvent> take() { return takeQueuedEvent(mHandler); }

    void clear()
    {
        while (take() != nullptr) {
        }
    }

    QlmEventHandler* handler() const { return mHandler; }

private:
    TARQ_THREAD_t mThread;
    QlmEventHandler* mHandler;
    std::atomic<bool> mConfirming{false};
    std::thread mConfirmer;
};

// One answer posted to the applications (EventAppRequestDoneToApp).
struct AppAnswer {
    int request = -1;
    int result = -1;
    std::string deviceId;
    int technology = -1;
    std::string errorHint;
};

inline std::vector<AppAnswer> appAnswers(const RecordingThread& _communicator)
{
    std::vector<AppAnswer> answers;
    for (QlmEvent* event : _communicator.events(QLM_COMM_MSG_REQUEST_DONE_TO_APP)) {
        AppAnswer answer;
        event->getAppRequestDone(answer.request, answer.result, answer.deviceId, answer.technology,
                                 answer.errorHint);
        answers.push_back(answer);
    }
    return answers;
}

} // namespace tarq::test
