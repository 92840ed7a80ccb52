#pragma once

// The process's manager: the IPC endpoint and the manager thread that handles every queued record.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vyn::core {

// The process's manager: made once by start-up on the main thread, before any thread of the
// service runs. Making it opens and runs the IPC endpoint (id 40) with its bridges and starts
// the manager thread "vynManagerThread", which runs every queued record's handler, one at a
// time, in queue order. Throws std::runtime_error when the endpoint cannot be opened or run.
class VynManager {
public:
    static VynManager& getInstance();
    virtual ~VynManager();
    VynManager(const VynManager&) = delete;
    VynManager& operator=(const VynManager&) = delete;

    // Body of the manager thread: names it, then dispatches the queue's records until taking
    // one fails, or until it has taken VYND_MANAGER_RECORD_LIMIT records when that setting is
    // a number above 0 (tests end the thread that way to see the process stop).
    static void RunEvent();

    // Waits at most `limit` for the manager thread to end; true once it has. Queued work is no
    // longer done then, so the process must not pass for alive.
    bool waitForManagerEnd(std::chrono::milliseconds limit);

private:
    VynManager();
    // VYND_MANAGER_RECORD_LIMIT; 0 (no limit) when unset or not a number.
    static unsigned long recordLimit();
    void managerEnded();

    // Holds the manager thread only between its start and its detach.
    std::thread mThread;

    // Guards mManagerEnded, with mEndChanged: set by the manager thread as it ends, waited on by the
    // main thread between its watchdog notices.
    std::mutex mEndMutex;
    std::condition_variable mEndChanged;
    bool mManagerEnded = false;
};

} // namespace vyn::core
