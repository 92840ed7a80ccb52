// The engine's event loop: queues, dispatch, timers and completions.

#include "morvin/impl/EventManager.h"

#include "morvin/impl/EngineClock.h"
#include "morvin/impl/MorvinLog.h"

namespace morvin {

// Carries events from any poster to the sink of their group and reports the finished ones. Posters
// append heap-allocated events to a normal or a priority queue; the loop thread takes them out,
// dispatches and deletes them, and passes the ids of those flagged for completion to a second
// thread, which notifies the listeners. The manager pointer and the exit flag are static, so
// loops, timers and static posts all consult the same two values.
std::atomic<CEventManager*> CEventManager::mpEventManager{nullptr};
// Starts false, so listeners can register before Initialize; once Release has set it, posts,
// timers and registrations are refused until the next Initialize.
std::atomic<bool> CEventManager::mExit{false};

namespace {

// The manager whose loop runs on this thread, if any.
thread_local const CEventManager* tlLoopOf = nullptr;

// Held while a timer thread posts and while the manager goes, so that a timer never posts to
// a manager that is being destroyed.
std::mutex gTimerPostMutex;

// `taken` tells an empty queue from a queued null pointer, since the result is null in both cases.
CEvent* takeFront(std::deque<CEvent*>& queue, std::mutex& mutex, bool& taken)
{
    std::lock_guard<std::mutex> lock(mutex);
    taken = !queue.empty();
    if (!taken) {
        return nullptr;
    }
    CEvent* event = queue.front();
    queue.pop_front();
    return event;
}

} // namespace

CEventManager::~CEventManager()
{
    {
        std::lock_guard<std::mutex> lock(gTimerPostMutex);
        CEventManager* self = this;
        // Clears the pointer only if it still names this manager; one that has since been replaced
        // leaves its successor in place.
        mpEventManager.compare_exchange_strong(self, nullptr);
    }
    Release();
}

CEventManager* CEventManager::getEventManager()
{
    return mpEventManager.load();
}

void CEventManager::Initialize()
{
    // Flag and pointer come before the threads, because both loops test them on entry and would
    // end at once. They also come before CreateStateMachine, so that events posted while the
    // machine sets itself up are queued here until the loop thread starts.
    mExit = false;
    mpEventManager = this;
    CreateStateMachine();
    mLoopThread = std::thread(&CEventManager::eventLoop, this);
    mCompletionThread = std::thread(&CEventManager::eventCompleted, this);
}

void CEventManager::Release()
{
    mExit = true;
    // The loop threads end within one cycle of the stop request. They are joined (rather than
    // polled for) so that none still runs when the manager goes; a Release from a handler on
    // one of them leaves the joining to the destructor.
    if (tlLoopOf != this) {
        if (mLoopThread.joinable()) {
            mLoopThread.join();
        }
        if (mCompletionThread.joinable()) {
            mCompletionThread.join();
        }
    }
    deleteAll(mPriorityQueue, mPriorityMutex);
    deleteAll(mNormalQueue, mNormalMutex);
}

void CEventManager::deleteAll(std::deque<CEvent*>& queue, std::mutex& mutex)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (CEvent* event : queue) {
        delete event;
    }
    queue.clear();
}

void CEventManager::postEvent(CEvent& event)
{
    if (mExit) {
        delete &event;
        return;
    }
    std::lock_guard<std::mutex> lock(mNormalMutex);
    mNormalQueue.push_back(&event);
}

void CEventManager::postPriorityEvent(CEvent& event)
{
    if (mExit) {
        delete &event;
        return;
    }
    std::lock_guard<std::mutex> lock(mPriorityMutex);
    mPriorityQueue.push_back(&event);
}

bool CEventManager::post(unsigned eventId, unsigned parameter, bool completion, bool priority)
{
    return postWithValue(eventId, parameter, 0, priority, std::string(), completion);
}

bool CEventManager::postWithValue(unsigned eventId, unsigned parameter, std::int32_t value, bool priority,
                                  const std::string& payload, bool completion)
{
    CEventManager* manager = getEventManager();
    if (manager == nullptr) {
        return false;
    }
    CEvent* event = new CEvent(eventId, parameter, completion);
    event->setValue(value);
    event->setPayload(payload);
    if (priority) {
        manager->postPriorityEvent(*event);
    } else {
        manager->postEvent(*event);
    }
    // True means that a manager was found; an event that the manager refuses during a stop gives
    // true as well.
    return true;
}

void CEventManager::startTimer(unsigned delayMicros, unsigned eventId)
{
    if (mExit) {
        return;
    }
    const FWTimer_t timer{eventId, delayMicros};
    // The closure carries a copy of the id and the delay but no manager pointer; eventDelayThread
    // looks up the manager when the timer expires.
    CEngineClock::get()->startTimer(delayMicros, [timer] { eventDelayThread(timer); });
}

void CEventManager::eventDelayThread(FWTimer_t timer)
{
    CEvent* event = new CEvent(timer.eventId, 0, false);
    std::lock_guard<std::mutex> lock(gTimerPostMutex);
    CEventManager* manager = mpEventManager.load();
    if (mExit || manager == nullptr) {
        delete event;
        return;
    }
    manager->postEvent(*event);
}

void CEventManager::advise(unsigned groupId, IEventSink* sink)
{
    if (mExit) {
        return;
    }
    mSinks.push_back({groupId, sink});
}

void CEventManager::unAdvise(unsigned groupId)
{
    if (mExit) {
        return;
    }
    // Removes the first entry of the group only; if a second sink was advised for it, that one
    // receives the group's events from then on.
    for (auto entry = mSinks.begin(); entry != mSinks.end(); ++entry) {
        if (entry->groupId == groupId) {
            mSinks.erase(entry);
            return;
        }
    }
}

void CEventManager::registerEventListener(unsigned eventId, IEventListenerIF* listener)
{
    // A null listener is kept out here because eventCompleted calls what it finds without testing
    // it.
    if (mExit || listener == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(mListenerMutex);
    mListeners.emplace(eventId, listener);  // the first registration of an id stays
}

void CEventManager::unregisterEventListener(unsigned eventId)
{
    if (mExit) {
        return;
    }
    std::lock_guard<std::mutex> lock(mListenerMutex);
    mListeners.erase(eventId);
}

void CEventManager::eventLoop()
{
    // Lets Release recognise a call made from a handler on this thread, which must not join
    // itself.
    tlLoopOf = this;
    // Taken once per thread, so a clock set later does not reach a loop that is already running.
    const std::shared_ptr<CEngineClock> clock = CEngineClock::get();
    while (!mExit && getEventManager() != nullptr) {
        // The sleep comes first, so even a priority event can wait a cycle. At 5000 microseconds a
        // cycle and one normal event in each, at most 200 normal events are dispatched a second.
        clock->sleepMicros(kCycleMicros);
        bool taken = false;
        CEvent* event = takeFront(mNormalQueue, mNormalMutex, taken);
        if (taken && event == nullptr) {
            continue;
        }
        if (event != nullptr) {
            DispatchEvent(*event);
            delete event;
        }
        ProcessPriorityEvent();
    }
}

void CEventManager::ProcessPriorityEvent()
{
    // Priority events that a handler posts during this pass are dispatched in the same pass, as
    // the loop ends only on an empty queue or a stop.
    while (!mExit) {
        bool taken = false;
        CEvent* event = takeFront(mPriorityQueue, mPriorityMutex, taken);
        if (!taken) {
            return;
        }
        if (event != nullptr) {
            DispatchEvent(*event);
            delete event;
        }
    }
}

void CEventManager::DispatchEvent(CEvent& event)
{
    if (mExit) {
        return;
    }
    // The top byte is the group: id 0x12000034 gives 0x12, which is compared with the group ids
    // passed to advise.
    const unsigned group = event.getEventId() >> 24;
    IEventSink* sink = nullptr;
    for (const EventSink_t& entry : mSinks) {
        if (entry.groupId == group && entry.sink != nullptr) {
            sink = entry.sink;
            break;
        }
    }
    // Returning here also skips the completion step, so no listener hears of an event that had no
    // sink.
    if (sink == nullptr) {
        MLOG(kLogDetail, "no sink for event 0x%x", event.getEventId());
        return;
    }
    sink->notify_event(event);
    if (event.needsCompletion()) {
        std::lock_guard<std::mutex> lock(mCompletionMutex);
        // Queued after the sink has returned, and as an id only, because the event itself is
        // deleted right after dispatch.
        mCompletions.push_back(event.getEventId());
    }
}

void CEventManager::eventCompleted()
{
    tlLoopOf = this;
    const std::shared_ptr<CEngineClock> clock = CEngineClock::get();
    while (!mExit && getEventManager() != nullptr) {
        clock->sleepMicros(kCycleMicros);
        unsigned eventId = 0;
        {
            // This lock ends with the block, before the listener is called, so a slow notify()
            // does not hold up the event loop when it adds a completion.
            std::lock_guard<std::mutex> lock(mCompletionMutex);
            if (mCompletions.empty()) {
                continue;
            }
            eventId = mCompletions.front();
            mCompletions.pop_front();
        }
        std::lock_guard<std::mutex> lock(mListenerMutex);
        const auto found = mListeners.find(eventId);
        if (found != mListeners.end()) {
            found->second->notify(eventId);
        }
    }
}

void CEventSender::postEvent(CEvent& event)
{
    if (CEventManager* manager = CEventManager::getEventManager()) {
        manager->postEvent(event);
    } else {
        // No manager is there to take ownership, so the event is freed here; either way the caller
        // must not touch it after the call.
        delete &event;
    }
}

void CEventSender::postPriorityEvent(CEvent& event)
{
    if (CEventManager* manager = CEventManager::getEventManager()) {
        manager->postPriorityEvent(event);
    } else {
        delete &event;
    }
}

void CEventSender::startTimer(unsigned delayMicros, unsigned eventId)
{
    if (CEventManager* manager = CEventManager::getEventManager()) {
        manager->startTimer(delayMicros, eventId);
    }
}

} // namespace morvin
