#pragma once
// A named, internally locked FIFO of event pointers.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "tarq/runtime/log/DltTypes.h"

class QlmEvent;

// It never owns or deletes its events: pop_front, erase, clear and the
// destructor drop pointers only. Each operation locks the queue for its own
// duration; sequences of operations over a handler's queues are serialised by
// mMutexForReconnectEvent.
class QlmEventQueue {
public:
    using iterator = std::deque<QlmEvent*>::iterator;

    QlmEventQueue();
    virtual ~QlmEventQueue();

    QlmEventQueue(const QlmEventQueue&) = delete;
    QlmEventQueue& operator=(const QlmEventQueue&) = delete;

    void setName(std::string name);
    std::string getName() const;

    bool empty() const;
    uint32_t size() const;
    QlmEvent* front() const;
    void pop_front();
    void push_back(QlmEvent* event);
    // Iterators are only valid while mMutexForReconnectEvent is held.
    iterator begin();
    iterator end();
    iterator erase(iterator position);
    std::deque<QlmEvent*> get() const;
    void clear();

    // One for the whole process: held around every change of a handler's
    // normal, retry or suspended queue and around walks over them. Never
    // post an event while holding it.
    static std::mutex mMutexForReconnectEvent;

private:
    // "[EVNQ][<method>] ", the start of every line of the class.
    static std::string tag(const char* _method);
    std::string mName;
    std::deque<QlmEvent*> mQueue;
    // Guards mQueue: taken by the posting threads and by the owning event loop's thread.
    mutable std::mutex mMutex;

    static DltContext QLM_EVENT_QUEUE;
};
