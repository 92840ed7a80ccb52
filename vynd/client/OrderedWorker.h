#pragma once

// One thread of its own that runs posted work one piece after the other, in the order it was
// posted: a client's work that may block on REST requests leaves its callers at once, and no
// piece overtakes one posted before it. Whatever a piece throws is caught and logged with its
// name; the worker goes on with the next.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace vyn::client {

class OrderedWorker {
public:
    explicit OrderedWorker(std::string name);
    // Work not begun yet is dropped; the piece that runs is waited for.
    ~OrderedWorker();
    OrderedWorker(const OrderedWorker&) = delete;
    OrderedWorker& operator=(const OrderedWorker&) = delete;

    void post(const std::string& what, std::function<void()> work);

private:
    void run();

    const std::string mName;
    // Guards mWork and mStopping, with mPosted: the posting threads queue and wake, the worker's
    // own thread waits and takes the next piece.
    std::mutex mMutex;
    std::condition_variable mPosted;
    std::deque<std::pair<std::string, std::function<void()>>> mWork;
    bool mStopping = false;
    std::thread mThread;
};

} // namespace vyn::client
