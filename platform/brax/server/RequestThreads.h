#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kelp::detail {

// The request threads of a server: each runs the handlers of whole requests that the server's
// loop hands over, in the order they were handed over. A thread starts when a request finds
// every thread busy, up to `maxThreads`. The queue needs no bound of its own: a connection has
// at most one request out at a time, and the connections are bounded.
class RequestThreads {
public:
    explicit RequestThreads(std::size_t maxThreads);
    ~RequestThreads();
    RequestThreads(const RequestThreads&) = delete;
    RequestThreads& operator=(const RequestThreads&) = delete;

    // False once stopped.
    bool run(std::function<void()> job);
    // Drops the jobs still waiting and returns once every thread has finished the one it runs.
    void stop();

private:
    void serve();

    const std::size_t mMaxThreads;
    // Guards the jobs, the idle count, the stop and the threads' list: taken by the loop as it
    // hands a whole request over and by the threads as they take one; they wait on mWork.
    std::mutex mMutex;
    std::condition_variable mWork;
    std::deque<std::function<void()>> mJobs;
    std::size_t mIdle = 0;
    bool mStopped = false;
    std::vector<std::thread> mThreads;
};

} // namespace kelp::detail
