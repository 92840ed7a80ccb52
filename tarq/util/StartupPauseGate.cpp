// Lets start-up work that nothing waits for yet run in the start's prescribed pause.
#include "tarq/util/StartupPauseGate.h"

#include <condition_variable>
#include <mutex>

namespace {

// Never destroyed: a detached helper thread may still wait on it while the process exits.
struct GateState {
    // Guards isOpen: taken by the thread that opens the gate and by the threads that wait.
    std::mutex mutex;
    std::condition_variable opened;
    bool isOpen = false;
};

GateState& gate()
{
    static auto* state = new GateState();
    return *state;
}

} // namespace

void StartupPauseGate::open()
{
    GateState& state = gate();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.isOpen = true;
    }
    state.opened.notify_all();
}

void StartupPauseGate::waitUntilOpen()
{
    GateState& state = gate();
    std::unique_lock<std::mutex> lock(state.mutex);
    state.opened.wait(lock, [&state] { return state.isOpen; });
}
