// Runs client work on a thread of its own, detached or owned by the object that started it, and
// logs whatever it throws.

#include "vynd/client/DetachedTask.h"

#include "vynd/client/ClientFailure.h"
#include "vynd/common/VynLog.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>

namespace vyn::client {

namespace {

struct Running {
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t count = 0;
};

// Never destroyed: a detached work may end while the process exits.
Running& running()
{
    static Running* const works = new Running();
    return *works;
}

void countStart()
{
    std::lock_guard<std::mutex> guard(running().mutex);
    ++running().count;
}

// The body of every client work's thread, detached or owned: waitForDetachedWork waits for both.
void runCounted(const std::string& what, std::function<void()>& work)
{
    try {
        work();
    } catch (...) {
        logCaughtFailureOf(what);
    }
    // What the work holds goes with it, before anyone may take it for ended.
    work = nullptr;
    std::lock_guard<std::mutex> guard(running().mutex);
    if (--running().count == 0) {
        running().ended.notify_all();
    }
}

} // namespace

void startDetached(const std::string& what, std::function<void()> work)
{
    countStart();
    std::thread([what, work = std::move(work)]() mutable { runCounted(what, work); }).detach();
}

void waitForDetachedWork()
{
    std::unique_lock<std::mutex> guard(running().mutex);
    running().ended.wait(guard, [] { return running().count == 0; });
}

OwnedWork::~OwnedWork()
{
    endAll();
}

void OwnedWork::start(const std::string& what, std::function<void()> work)
{
    joinEnded();
    const std::lock_guard<std::mutex> guard(mMutex);
    if (mAllEnded) {
        VYN_LOG(kLogInfo, "[VYN][Client] %s not started: its owner has ended", what.c_str());
        return;
    }
    countStart();
    // The thread reports its end under the lock, which is held here until it is listed.
    std::thread thread([this, what, work = std::move(work)]() mutable {
        runCounted(what, work);
        const std::lock_guard<std::mutex> ending(mMutex);
        mEnded.push_back(std::this_thread::get_id());
    });
    const std::thread::id id = thread.get_id();
    mRunning.emplace(id, std::move(thread));
}

void OwnedWork::joinEnded()
{
    std::vector<std::thread> ended;
    {
        const std::lock_guard<std::mutex> guard(mMutex);
        for (const std::thread::id id : mEnded) {
            const auto found = mRunning.find(id);
            if (found != mRunning.end()) {
                ended.push_back(std::move(found->second));
                mRunning.erase(found);
            }
        }
        mEnded.clear();
    }
    for (std::thread& thread : ended) {
        thread.join();
    }
}

void OwnedWork::endAll()
{
    std::map<std::thread::id, std::thread> running;
    {
        const std::lock_guard<std::mutex> guard(mMutex);
        mAllEnded = true;
        running.swap(mRunning);
        mEnded.clear();
    }
    for (auto& [id, thread] : running) {
        thread.join();
    }
}

} // namespace vyn::client
