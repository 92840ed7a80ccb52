// Tells a readiness poll.
#include "tarq/util/PreparedStateSignal.h"

#include <condition_variable>
#include <mutex>

namespace {

// Never destroyed: a detached thread may still announce its state while the process exits.
struct Shared {
    // Guards count, with changed: taken by every thread that announces a prepared state and by
    // the threads that wait for one.
    std::mutex mutex;
    std::condition_variable changed;
    PreparedStateSignal::Count count = 0;
};

Shared& shared()
{
    static auto* state = new Shared();
    return *state;
}

} // namespace

void PreparedStateSignal::announceChange()
{
    Shared& state = shared();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        ++state.count;
    }
    state.changed.notify_all();
}

PreparedStateSignal::Count PreparedStateSignal::changes()
{
    Shared& state = shared();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.count;
}

void PreparedStateSignal::waitForChangeAfter(Count seen, std::chrono::milliseconds limit)
{
    Shared& state = shared();
    std::unique_lock<std::mutex> lock(state.mutex);
    // The steady clock: a change of the wall clock neither shortens nor stretches the wait.
    state.changed.wait_until(lock, std::chrono::steady_clock::now() + limit,
                             [&state, seen] { return state.count != seen; });
}
