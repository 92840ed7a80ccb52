// A named, internally locked FIFO of event pointers.
#include "tarq/runtime/event/QlmEventQueue.h"

#include "tarq/runtime/log/VoskLogWrapper.h"

// Wraps each deque operation in the queue's own mutex, so a single call is atomic but a sequence
// of calls is not. Taking an event means front() followed by pop_front(), and a walk combines
// begin(), end() and erase(); the lock is free between these calls, so the caller has to keep
// other threads out for the whole sequence.
std::string QlmEventQueue::tag(const char* _method) {
    return std::string("[EVNQ][") + _method + "] ";
}

std::mutex QlmEventQueue::mMutexForReconnectEvent;
DltContext QlmEventQueue::QLM_EVENT_QUEUE;

QlmEventQueue::QlmEventQueue() {
    vosk::VoskLogWrapper::instance(true)->registerContext(QLM_EVENT_QUEUE, "EVNQ", "QlmEventQueue");
    TARQ_LOG(QLM_EVENT_QUEUE, DLT_LOG_DEBUG, "constructor ");
}

QlmEventQueue::~QlmEventQueue() {
    TARQ_LOG(QLM_EVENT_QUEUE, DLT_LOG_INFO, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(QLM_EVENT_QUEUE);
}

void QlmEventQueue::setName(std::string name) {
    std::lock_guard<std::mutex> lock(mMutex);
    mName = std::move(name);
}

std::string QlmEventQueue::getName() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mName;
}

bool QlmEventQueue::empty() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mQueue.empty();
}

uint32_t QlmEventQueue::size() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<uint32_t>(mQueue.size());
}

// The queue must not be empty: std::deque leaves both front() and pop_front() undefined then. The
// event stays queued until pop_front().
QlmEvent* QlmEventQueue::front() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mQueue.front();
}

void QlmEventQueue::pop_front() {
    std::lock_guard<std::mutex> lock(mMutex);
    mQueue.pop_front();
}

void QlmEventQueue::push_back(QlmEvent* event) {
    std::lock_guard<std::mutex> lock(mMutex);
    mQueue.push_back(event);
}

// The lock is released as the iterator is returned. A push_back during a walk invalidates every
// iterator of the deque.
QlmEventQueue::iterator QlmEventQueue::begin() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mQueue.begin();
}

QlmEventQueue::iterator QlmEventQueue::end() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mQueue.end();
}

QlmEventQueue::iterator QlmEventQueue::erase(iterator position) {
    std::lock_guard<std::mutex> lock(mMutex);
    return mQueue.erase(position);
}

std::deque<QlmEvent*> QlmEventQueue::get() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mQueue;
}

void QlmEventQueue::clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    mQueue.clear();
}
