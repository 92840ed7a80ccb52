#pragma once

// Test helper: an event loop whose sink records what it dispatches.

#include "morvin/impl/EventManager.h"
#include "morvin/tests/ManualClock.h"

#include <functional>
#include <mutex>
#include <vector>

namespace morvin::test {

// One dispatched event as a sink saw it, with the event loop's cycle it came in.
struct Seen {
    unsigned eventId;
    unsigned parameter;
    int cycle;
    bool operator==(const Seen& other) const
    {
        return eventId == other.eventId && parameter == other.parameter && cycle == other.cycle;
    }
};

// Records every event of its group; `onEvent` may act on it (post more) on the loop thread.
class RecordingSink : public IEventSink {
public:
    explicit RecordingSink(ManualClock* clock = nullptr) : mClock(clock) {}
    void notify_event(CEvent& event) override
    {
        const int cycle = mClock != nullptr ? mClock->cyclesOfThisThread() : 0;
        if (onEvent) {
            onEvent(event);
        }
        std::lock_guard<std::mutex> lock(mMutex);
        mSeen.push_back({event.getEventId(), event.getParameter(), cycle});
    }
    std::vector<Seen> seen()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mSeen;
    }
    std::vector<unsigned> ids()
    {
        std::vector<unsigned> ids;
        for (const Seen& seen : this->seen()) {
            ids.push_back(seen.eventId);
        }
        return ids;
    }
    std::function<void(CEvent&)> onEvent;

private:
    ManualClock* mClock;
    // Guards mSeen: the event loop records, the test's thread reads; a leaf.
    std::mutex mMutex;
    std::vector<Seen> mSeen;
};

// An event manager for tests: its start-up step advises the given sink for group 1 and runs
// `atStart` before the loop threads run.
class TestEventManager : public CEventManager {
public:
    explicit TestEventManager(IEventSink* sink, std::function<void(TestEventManager&)> atStart = {})
        : mSink(sink), mAtStart(std::move(atStart))
    {
    }
    ~TestEventManager() override { Release(); }

protected:
    void CreateStateMachine() override
    {
        if (mSink != nullptr) {
            advise(1, mSink);
        }
        if (mAtStart) {
            mAtStart(*this);
        }
    }

private:
    IEventSink* mSink;
    std::function<void(TestEventManager&)> mAtStart;
};

} // namespace morvin::test
