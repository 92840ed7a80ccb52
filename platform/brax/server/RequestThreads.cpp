#include "platform/brax/server/RequestThreads.h"

#include "platform/brax/core/Log.h"

#include <Poco/Exception.h>
#include <Poco/Net/TCPServerConnection.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <exception>
#include <memory>
#include <system_error>

namespace kelp::detail {

namespace {

// Waits for `semaphore` at most `wait`; false when the time ran out. The time is the wall
// clock's, which the thread checker sees through: it only tells when an idle thread leaves.
bool waitAtMost(sem_t& semaphore, std::chrono::milliseconds wait)
{
    timespec deadline{};
    ::clock_gettime(CLOCK_REALTIME, &deadline);
    const auto total = static_cast<long long>(deadline.tv_nsec) + (wait.count() % 1000) * 1000000LL;
    deadline.tv_sec += static_cast<time_t>(wait.count() / 1000 + total / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(total % 1000000000LL);
    for (;;) {
        if (::sem_timedwait(&semaphore, &deadline) == 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

void waitForPost(sem_t& semaphore)
{
    while (::sem_wait(&semaphore) != 0 && errno == EINTR) {
    }
}

} // namespace

RequestThreads::RequestThreads(Poco::Net::TCPServerConnectionFactory::Ptr factory, std::size_t maxThreads,
                               std::size_t maxQueued, std::chrono::milliseconds idle, std::function<void()> served,
                               Lead lead)
    : mFactory(std::move(factory)), mMaxThreads(std::max<std::size_t>(1, maxThreads)), mMaxQueued(maxQueued),
      mIdle(idle), mServed(std::move(served)), mLead(std::move(lead))
{
}

RequestThreads::~RequestThreads()
{
    stop();
}

RequestThreads::Idle* RequestThreads::takeIdle()
{
    if (mIdleThreads.empty()) {
        return nullptr;
    }
    Idle* idle = mIdleThreads.back();
    mIdleThreads.pop_back();
    return idle;
}

bool RequestThreads::startThread()
{
    try {
        mThreads.emplace_back([this] { run(); });
        return true;
    } catch (const std::system_error& e) {
        BRAX_LOG(plumex::kTraceWarning, "no further request thread: %s", e.what());
        return false;
    }
}

bool RequestThreads::enqueue(const Poco::Net::StreamSocket& socket)
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (mStopped) {
        return false;
    }
    if (Idle* idle = takeIdle()) {
        idle->socket = socket;
        ::sem_post(&idle->ready);
        return true;
    }
    if (mQueue.size() >= mMaxQueued) {
        return false;
    }
    mQueue.push_back(socket);
    if (mThreads.size() < mMaxThreads) {
        startThread();  // when none starts, the threads there serve it later
    }
    return true;
}

bool RequestThreads::promote()
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (mStopped) {
        return false;
    }
    if (Idle* idle = takeIdle()) {
        idle->lead = true;
        ::sem_post(&idle->ready);
        return true;
    }
    if (mThreads.size() >= mMaxThreads || !startThread()) {
        return false;
    }
    mLeadWanted = true;
    return true;
}

void RequestThreads::stop()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mStopped = true;
        mQueue.clear();
        // Woken without a connection, a waiting thread sees the stop and ends.
        for (Idle* idle : mIdleThreads) {
            ::sem_post(&idle->ready);
        }
        mIdleThreads.clear();
        threads.swap(mThreads);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void RequestThreads::leave()
{
    // Nothing of this object is touched after the lock, so stop() joins only the threads that
    // are still there.
    const auto self = std::find_if(mThreads.begin(), mThreads.end(),
                                   [](const std::thread& thread) { return thread.get_id() == std::this_thread::get_id(); });
    if (self != mThreads.end()) {
        self->detach();
        mThreads.erase(self);
    }
}

void RequestThreads::run()
{
    Idle idle;
    ::sem_init(&idle.ready, 0, 0);
    for (;;) {
        std::optional<Poco::Net::StreamSocket> socket;
        bool waits = false;
        bool leads = false;
        {
            std::lock_guard<std::mutex> guard(mMutex);
            if (mStopped) {
                break;
            }
            if (mLeadWanted) {
                mLeadWanted = false;
                leads = true;
            } else if (!mQueue.empty()) {
                socket.emplace(mQueue.front());
                mQueue.pop_front();
            } else {
                idle.lead = false;
                mIdleThreads.push_back(&idle);
                waits = true;
            }
        }
        if (waits) {
            if (!waitAtMost(idle.ready, mIdle)) {
                std::unique_lock<std::mutex> lock(mMutex);
                const auto self = std::find(mIdleThreads.begin(), mIdleThreads.end(), &idle);
                if (self != mIdleThreads.end()) {
                    // Idle for long: the thread goes.
                    mIdleThreads.erase(self);
                    leave();
                    lock.unlock();
                    ::sem_destroy(&idle.ready);
                    return;
                }
                // Taken off the list meanwhile: its post is on its way.
                lock.unlock();
                waitForPost(idle.ready);
            }
            // Posted: what the poster left here is this thread's now.
            socket.swap(idle.socket);
            leads = idle.lead;
            if (!socket && !leads) {
                break;  // stopped
            }
        }
        if (leads) {
            socket = mLead();
            if (!socket) {
                continue;  // the gate stopped
            }
        }
        try {
            std::unique_ptr<Poco::Net::TCPServerConnection> connection(mFactory->createConnection(*socket));
            connection->run();
        } catch (const Poco::Exception& e) {
            BRAX_LOG(plumex::kTraceWarning, "connection not served: %s", e.displayText().c_str());
        } catch (const std::exception& e) {
            BRAX_LOG(plumex::kTraceWarning, "connection not served: %s", e.what());
        }
        // The connection and its copies of the socket are gone by now; so is this one.
        socket.reset();
        if (mServed) {
            mServed();
        }
    }
    ::sem_destroy(&idle.ready);
}

} // namespace kelp::detail
