// The one input thread of a microphone capture.

#include "morvin/impl/media/MicInputThread.h"

#include "morvin/impl/MorvinLog.h"

#include <system_error>

namespace morvin {

// Holds at most one thread under a mutex: start creates it if none is held, and join takes it out
// and waits for it, after which start can create another.
int MicInputThread::start(const std::function<void()>& body, std::atomic<bool>& running, std::atomic<bool>& terminate)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // A thread stays joinable after its body returns, so a new one is created only after join.
    if (mThread.joinable()) {
        MLOG(kLogNormal, "already running inputThread");
        return 1;
    }
    try {
        mThread = std::thread(body);
    } catch (const std::system_error&) {
        terminate = true;
        running = false;
        MLOG(kLogFailure, "Fail to create inputThread thread !");
        return 0;
    }
    return 1;
}

void MicInputThread::join()
{
    std::thread thread;
    {
        // The lock covers just the swap: start is not held up during the wait.
        std::lock_guard<std::mutex> lock(mMutex);
        thread.swap(mThread);
    }
    if (!thread.joinable()) {
        return;
    }
    try {
        thread.join();
    } catch (const std::system_error& error) {
        MLOG(kLogFailure, "Fail to join input thread: %s", error.what());
    }
}

} // namespace morvin
