#pragma once

// Client work that may block on a REST request, run on a thread of its own: detached, or owned
// by the object that started it and ended with it.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vyn::client {

// Runs `work` on a new detached thread of its own, for client work that may block on a REST
// request. Whatever the work throws is caught and logged with `what` on that thread: a failed
// client call never ends the process.
void startDetached(const std::string& what, std::function<void()> work);

// Returns once every work started so far has ended, the owned work's (OwnedWork) too (for a
// harness that runs one input's work to its end before the next).
void waitForDetachedWork();

// Client work of one owner, each piece on a thread of its own as startDetached runs it, that the
// owner ends with itself: a piece that reports back to its owner, or to clients that go with it,
// may not outlive them (the rendering surface that display management makes is handed to the
// projection server that asked for it).
class OwnedWork {
public:
    OwnedWork() = default;
    // Waits for the pieces still running (endAll).
    ~OwnedWork();
    OwnedWork(const OwnedWork&) = delete;
    OwnedWork& operator=(const OwnedWork&) = delete;

    // Runs `work` on a new thread of its own; whatever it throws is caught and logged with
    // `what`. After endAll, nothing more is started: the piece is logged and dropped.
    void start(const std::string& what, std::function<void()> work);

    // Returns once every piece started so far has ended; nothing starts afterwards.
    void endAll();

private:
    // The threads of pieces that ended, joined now that they are about to return.
    void joinEnded();

    // Guards the three members below: taken by the starting threads and by every piece as it
    // ends. No thread is joined under it, since a piece's last step takes it.
    std::mutex mMutex;
    std::map<std::thread::id, std::thread> mRunning;
    std::vector<std::thread::id> mEnded;
    bool mAllEnded = false;
};

} // namespace vyn::client
