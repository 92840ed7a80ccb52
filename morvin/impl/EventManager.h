#pragma once

// The engine's event loop and, for the whole engine, the order its locks are taken in.
//
// Lock order. A thread that holds two of the engine's locks took them in this order:
//   gTimerPostMutex (EventManager.cpp) -> mNormalMutex: a timer posts while the manager cannot go.
//   mListenerMutex -> whatever the notified listener takes: the completion thread notifies under
//     it, so no listener registers or unregisters from inside notify().
//   mCAudioMutex -> mCVideoMutex (Projection.h): the engine's tear-down holds both, audio first.
//   CAudioHandlerEngine: mThreadMutex -> mQueueMutex, and mPromptMutex -> mQueueMutex.
//   HiCarAudioImpl: mRequestMutex -> mPendingMutex.
//   HiCarAudioEcnrRecord: mFormatMutex -> mSpeakerMutex.
//   GpsHandler's state mutex -> the SDK's own locks: the delivery round calls the SDK under it.
// A lock whose declaration calls it a leaf is held over its own fields only, with nothing taken
// under it. Each declaration says what the lock guards and which threads take it.

#include "morvin/impl/Event.h"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace morvin {

// The engine's event loop. Producers on any thread post events to a normal or a priority
// queue; the event-loop thread dispatches, every 5 ms cycle, at most one normal event and then
// every waiting priority event to the sink of the event's group. Events that carry the
// completion flag are then reported, one per 5 ms cycle, to the listener registered for their
// id on the completion thread. At most one manager runs in a process at a time.
class CEventManager {
public:
    struct EventSink_t {
        unsigned groupId;
        IEventSink* sink;
    };

    static constexpr unsigned kCycleMicros = 5000;

    CEventManager() = default;
    virtual ~CEventManager();
    CEventManager(const CEventManager&) = delete;
    CEventManager& operator=(const CEventManager&) = delete;

    // The running manager, or null. Producers ask for it first and post nothing without one.
    static CEventManager* getEventManager();

    void Initialize();
    // Stops both loop threads and deletes the events still queued. Timers that expire later
    // post nothing.
    void Release();

    // The event must have been allocated with new; the manager owns it from here on (an event
    // refused during a stop is deleted at once).
    void postEvent(CEvent& event);
    void postPriorityEvent(CEvent& event);
    virtual void startTimer(unsigned delayMicros, unsigned eventId);

    void advise(unsigned groupId, IEventSink* sink);
    void unAdvise(unsigned groupId);
    void registerEventListener(unsigned eventId, IEventListenerIF* listener);
    void unregisterEventListener(unsigned eventId);

    // Builds an event and posts it to the running manager; false when there is none.
    static bool post(unsigned eventId, unsigned parameter, bool completion, bool priority = false);
    // The same with the event's value and payload set.
    static bool postWithValue(unsigned eventId, unsigned parameter, std::int32_t value, bool priority,
                              const std::string& payload = std::string(), bool completion = false);

protected:
    virtual void CreateStateMachine() = 0;
    virtual void ProcessPriorityEvent();
    virtual void DispatchEvent(CEvent& event);

private:
    void eventLoop();
    void eventCompleted();
    static void eventDelayThread(FWTimer_t timer);
    static void deleteAll(std::deque<CEvent*>& queue, std::mutex& mutex);

    // Guards mPriorityQueue: producers on any thread push, the event loop takes; a leaf.
    std::mutex mPriorityMutex;
    std::deque<CEvent*> mPriorityQueue;
    // Guards mNormalQueue: producers on any thread (timer threads under gTimerPostMutex) push,
    // the event loop takes; a leaf.
    std::mutex mNormalMutex;
    std::deque<CEvent*> mNormalQueue;
    std::vector<EventSink_t> mSinks;
    // Guards mCompletions: the event loop pushes, the completion thread takes; a leaf.
    std::mutex mCompletionMutex;
    std::deque<unsigned> mCompletions;
    // Guards mListeners: the host registers, the completion thread holds it while it notifies.
    std::mutex mListenerMutex;
    std::map<unsigned, IEventListenerIF*> mListeners;
    std::thread mLoopThread;
    std::thread mCompletionThread;

    static std::atomic<CEventManager*> mpEventManager;
    static std::atomic<bool> mExit;
};

// Base of the classes that post events (the states): forwards to the running manager.
class CEventSender {
public:
    virtual ~CEventSender() = default;
    void postEvent(CEvent& event);
    void postPriorityEvent(CEvent& event);
    void startTimer(unsigned delayMicros, unsigned eventId);
};

} // namespace morvin
