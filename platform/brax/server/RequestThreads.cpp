#include "platform/brax/server/RequestThreads.h"

#include "platform/brax/core/Log.h"

#include <Poco/Exception.h>
#include <Poco/Net/TCPServerConnection.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>

namespace kelp::detail {

RequestThreads::RequestThreads(Poco::Net::TCPServerConnectionFactory::Ptr factory, std::size_t maxThreads,
                               std::size_t maxQueued, std::chrono::milliseconds idle, std::function<void()> served)
    : mFactory(std::move(factory)), mMaxThreads(std::max<std::size_t>(1, maxThreads)), mMaxQueued(maxQueued),
      mIdle(idle), mServed(std::move(served))
{
}

RequestThreads::~RequestThreads()
{
    stop();
}

bool RequestThreads::enqueue(const Poco::Net::StreamSocket& socket)
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (mStopped || mQueue.size() >= mMaxQueued) {
            return false;
        }
        mQueue.push_back(socket);
        if (mQueue.size() > mWaiting && mThreads.size() < mMaxThreads) {
            try {
                mThreads.emplace_back([this] { run(); });
            } catch (const std::system_error& e) {
                // The threads there serve it, later.
                BRAX_LOG(plumex::kTraceWarning, "no further request thread: %s", e.what());
            }
        }
    }
    mQueued.notify_one();
    return true;
}

void RequestThreads::stop()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mStopped = true;
        mQueue.clear();
        threads.swap(mThreads);
    }
    mQueued.notify_all();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void RequestThreads::run()
{
    for (;;) {
        std::optional<Poco::Net::StreamSocket> socket;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            ++mWaiting;
            const bool woken = mQueued.wait_for(lock, mIdle, [this] { return mStopped || !mQueue.empty(); });
            --mWaiting;
            if (mStopped) {
                return;
            }
            if (!woken) {
                // Idle for long: the thread goes. Its handle is let go of here, under the lock, so
                // stop() joins only the threads that are still there; nothing of this object is
                // touched after the lock.
                const auto self = std::find_if(mThreads.begin(), mThreads.end(), [](const std::thread& thread) {
                    return thread.get_id() == std::this_thread::get_id();
                });
                if (self != mThreads.end()) {
                    self->detach();
                    mThreads.erase(self);
                }
                return;
            }
            socket.emplace(mQueue.front());
            mQueue.pop_front();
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
}

} // namespace kelp::detail
