/*
 * Runs queued functions on whichever thread calls CFRunLoopRun. Other threads add work or ask for
 * a stop under the loop's mutex and wake the runner, which takes tasks in order and sleeps when it
 * has none.
 */
#include "platform/airplay/RunLoop.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

struct CFRunLoopObject {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> work;
    bool running = false;
    bool stopRequested = false;
};

CFRunLoopRef CFRunLoopGetMain()
{
    // Never destroyed: a run may still end while the process exits.
    static auto* loop = new CFRunLoopObject();
    return loop;
}

CFRunLoopRef CFRunLoopGetCurrent()
{
    return CFRunLoopGetMain();
}

void CFRunLoopRun()
{
    CFRunLoopRef loop = CFRunLoopGetMain();
    std::unique_lock<std::mutex> lock(loop->mutex);
    loop->running = true;
    for (;;) {
        // Work goes before the stop request, so tasks queued ahead of a stop still run, as do
        // those that they queue in turn.
        if (!loop->work.empty()) {
            auto task = std::move(loop->work.front());
            loop->work.pop_front();
            // Runs the task unlocked, so it may itself call CFRunLoopPerform or CFRunLoopStop.
            lock.unlock();
            task();
            lock.lock();
            continue;
        }
        if (loop->stopRequested) {
            break;
        }
        // A spurious wake-up is harmless: the loop checks the queue and the flag again.
        loop->wake.wait(lock);
    }
    // Uses up the request so that the next run does not end at once. Several stops before this
    // point count as one.
    loop->stopRequested = false;
    loop->running = false;
}

void CFRunLoopStop(CFRunLoopRef loop)
{
    if (loop == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(loop->mutex);
    loop->stopRequested = true;
    loop->wake.notify_all();
}

void CFRunLoopPerform(CFRunLoopRef loop, void* context, void (*function)(void*))
{
    if (loop == nullptr || function == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(loop->mutex);
    // Only the pointer is kept, so `context` has to stay valid until the function has run.
    loop->work.emplace_back([context, function] { function(context); });
    loop->wake.notify_all();
}

bool CFRunLoopIsRunning(CFRunLoopRef loop)
{
    if (loop == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> lock(loop->mutex);
    return loop->running;
}
