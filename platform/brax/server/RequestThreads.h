#pragma once

#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/TCPServerConnectionFactory.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <semaphore.h>
#include <thread>
#include <vector>

namespace kelp::detail {

// The request threads: each serves a connection the gate handed over (its request, and any
// sent right behind it) through a connection of `factory`, then waits for the next one. A
// thread starts when a connection finds every thread busy, up to `maxThreads`, and stays until
// it has waited `idle` for work: so handing a connection over wakes one waiting thread and
// waits for none, where a pool that lets a thread go whenever its queue is empty makes the next
// hand-over start one and wait for it to run, a round trip on every request. A connection goes
// to the thread that began to wait last, whose stack and data are the likeliest still in the
// processor's caches, and wakes that one thread alone. `served` runs on the thread after each
// connection, once the thread holds no copy of its socket any more. A thread promoted runs
// `lead` (the request gate) until it returns, then serves the connection it returned, if any.
class RequestThreads {
public:
    using Lead = std::function<std::optional<Poco::Net::StreamSocket>()>;

    RequestThreads(Poco::Net::TCPServerConnectionFactory::Ptr factory, std::size_t maxThreads, std::size_t maxQueued,
                   std::chrono::milliseconds idle, std::function<void()> served, Lead lead);
    ~RequestThreads();
    RequestThreads(const RequestThreads&) = delete;
    RequestThreads& operator=(const RequestThreads&) = delete;

    // Queues `socket` for a thread; false when `maxQueued` connections wait already, or when
    // stopped.
    bool enqueue(const Poco::Net::StreamSocket& socket);
    // Has a thread run `lead`: the one that began to wait last, or a new one; false when every
    // thread is busy and no further one may start, or when stopped.
    bool promote();
    // Drops the connections still waiting and returns once every thread has finished the one
    // it serves.
    void stop();

private:
    // A thread waiting for a connection: a hand-over fills `socket` (a promotion sets `lead`)
    // and posts `ready` (a semaphore, so the thread wakes without taking a lock another thread
    // may hold).
    struct Idle {
        sem_t ready;
        std::optional<Poco::Net::StreamSocket> socket;
        bool lead = false;
    };

    void run();
    // Under mMutex: the thread that began to wait last, taken off the list, or null.
    Idle* takeIdle();
    // Under mMutex: false (with a log line) when no thread could start.
    bool startThread();
    // The calling thread leaves: its handle is let go of (under the lock).
    void leave();

    Poco::Net::TCPServerConnectionFactory::Ptr mFactory;
    const std::size_t mMaxThreads;
    const std::size_t mMaxQueued;
    const std::chrono::milliseconds mIdle;
    const std::function<void()> mServed;
    const Lead mLead;
    std::mutex mMutex;
    std::deque<Poco::Net::StreamSocket> mQueue;  // while no thread waits
    std::vector<Idle*> mIdleThreads;             // waiting, the last to begin at the back
    bool mStopped = false;
    bool mLeadWanted = false;  // promoted while no thread waited: the next thread free leads
    std::vector<std::thread> mThreads;
};

} // namespace kelp::detail
