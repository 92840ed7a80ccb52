// Runs client work on a detached thread of its own and logs whatever it throws.

#include "vynd/client/DetachedTask.h"

#include "vynd/client/ClientFailure.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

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

} // namespace

void startDetached(const std::string& what, std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> guard(running().mutex);
        ++running().count;
    }
    std::thread([what, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            logCaughtFailureOf(what);
        }
        std::lock_guard<std::mutex> guard(running().mutex);
        if (--running().count == 0) {
            running().ended.notify_all();
        }
    }).detach();
}

void waitForDetachedWork()
{
    std::unique_lock<std::mutex> guard(running().mutex);
    running().ended.wait(guard, [] { return running().count == 0; });
}

} // namespace vyn::client
