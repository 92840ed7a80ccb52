// The ordered worker's thread: runs the posted pieces in order and logs what one throws.

#include "vynd/client/OrderedWorker.h"

#include "vynd/client/ClientFailure.h"

#include <pthread.h>

namespace vyn::client {

// mThread is the last member declared, so the mutex, the condition, the queue and mStopping exist
// before run() starts to use them; keep it last.
OrderedWorker::OrderedWorker(std::string name) : mName(std::move(name)), mThread([this] { run(); }) {}

OrderedWorker::~OrderedWorker()
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mStopping = true;
        mWork.clear();
    }
    mPosted.notify_all();
    mThread.join();
}

void OrderedWorker::post(const std::string& what, std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (mStopping) {
            return;
        }
        mWork.emplace_back(what, std::move(work));
    }
    mPosted.notify_one();
}

void OrderedWorker::run()
{
    // Linux takes at most 15 characters plus the terminating null for a thread name and refuses a
    // longer one, so the name is cut.
    pthread_setname_np(pthread_self(), mName.substr(0, 15).c_str());
    for (;;) {
        // Made anew in each round, so what a finished piece captured is released before the next
        // wait.
        std::pair<std::string, std::function<void()>> next;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mPosted.wait(lock, [this] { return mStopping || !mWork.empty(); });
            // Tested before the queue is touched: after a stop the queue may be empty.
            if (mStopping) {
                return;
            }
            next = std::move(mWork.front());
            mWork.pop_front();
        }
        try {
            next.second();
        } catch (...) {
            logCaughtFailureOf(next.first);
        }
    }
}

} // namespace vyn::client
