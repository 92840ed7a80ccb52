#pragma once

// The one input thread of a microphone capture: started by the first open, kept across the
// capture runs, joined at the release.

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace morvin {

class MicInputThread {
public:
    // Starts the thread unless it runs: 1 when it runs now, 0 when it could not start, after
    // which the capture is neither running nor to go on (`running` cleared, `terminate` set).
    int start(const std::function<void()>& body, std::atomic<bool>& running, std::atomic<bool>& terminate);
    // Waits for the thread to end (its body has been told to); nothing when none runs.
    void join();

private:
    // Guards mThread: taken by the threads that open and close the microphone; a leaf.
    std::mutex mMutex;
    std::thread mThread;
};

} // namespace morvin
