#include "platform/airplay/Dispatch.h"

#include "platform/airplay/Clock.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

thread_local DispatchQueueObject* tCurrentQueue = nullptr;

} // namespace

// The queue's state lives in a shared block that its thread also holds, so that the thread
// may finish the pending tasks after the last reference is gone.
struct DispatchQueueObject {
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> tasks;
        bool closing = false;
    };

    explicit DispatchQueueObject(const char* text) : label(text == nullptr ? "" : text), state(std::make_shared<State>())
    {
        std::shared_ptr<State> shared = state;
        DispatchQueueObject* self = this;
        // Detached: the last release may come from a task of the queue itself.
        std::thread([shared, self] { run(shared, self); }).detach();
    }

    static void run(const std::shared_ptr<State>& shared, DispatchQueueObject* self)
    {
        tCurrentQueue = self;
        std::unique_lock<std::mutex> lock(shared->mutex);
        for (;;) {
            if (!shared->tasks.empty()) {
                auto task = std::move(shared->tasks.front());
                shared->tasks.pop_front();
                lock.unlock();
                task();
                lock.lock();
                continue;
            }
            if (shared->closing) {
                return;
            }
            shared->wake.wait(lock);
        }
    }

    // The queue's thread is woken once the lock is let go: woken while the poster still held it,
    // the thread, when it took the processor at once, found the lock taken, slept on it and was
    // woken a second time by the poster's unlock.
    void post(std::function<void()> task)
    {
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->tasks.push_back(std::move(task));
        }
        state->wake.notify_all();
    }

    const std::string label;
    std::shared_ptr<State> state;
    std::atomic<int> references{1};
};

DispatchQueueRef DispatchQueueCreate(const char* label)
{
    return new DispatchQueueObject(label);
}

const char* DispatchQueueGetLabel(DispatchQueueRef queue)
{
    return queue == nullptr ? "" : queue->label.c_str();
}

void DispatchRetain(DispatchQueueRef queue)
{
    if (queue != nullptr) {
        queue->references.fetch_add(1, std::memory_order_relaxed);
    }
}

void DispatchRelease(DispatchQueueRef queue)
{
    if (queue == nullptr || queue->references.fetch_sub(1, std::memory_order_acq_rel) != 1) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(queue->state->mutex);
        queue->state->closing = true;
        queue->state->wake.notify_all();
    }
    // The thread keeps the state and runs the pending tasks, which do not reach the object.
    delete queue;
}

void DispatchAsync(DispatchQueueRef queue, void* context, DispatchFunction function)
{
    if (queue == nullptr || function == nullptr) {
        return;
    }
    queue->post([context, function] { function(context); });
}

void DispatchSync(DispatchQueueRef queue, void* context, DispatchFunction function)
{
    if (queue == nullptr || function == nullptr) {
        return;
    }
    if (tCurrentQueue == queue) {
        function(context);
        return;
    }
    auto done = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    bool finished = false;
    // The caller is woken once the queue's thread has let go of the lock, as a dispatch
    // semaphore wakes it: woken under the lock, a caller that took the processor at once slept
    // on the lock and was woken again, and meanwhile the processor went to any other thread that
    // was ready. The shared block outlives a caller that returns as soon as it sees `finished`.
    queue->post([&, done] {
        function(context);
        {
            std::lock_guard<std::mutex> lock(done->first);
            finished = true;
        }
        done->second.notify_all();
    });
    std::unique_lock<std::mutex> lock(done->first);
    done->second.wait(lock, [&] { return finished; });
}

bool DispatchIsCurrentQueue(DispatchQueueRef queue)
{
    return queue != nullptr && tCurrentQueue == queue;
}

// The timer's state is shared with the expiries in flight, so that a timer may be released
// on one thread while an expiry of it is queued or running on another.
struct TimerState {
    ~TimerState() { DispatchRelease(queue); }

    std::mutex mutex;
    DispatchQueueRef queue = nullptr;
    void* context = nullptr;
    DispatchFunction handler = nullptr;
    uint64_t start = 0;
    uint64_t interval = 0;
    bool resumed = false;
    bool cancelled = false;
    // The clock the timer is armed on and the id of its armed deadline (0: none).
    std::shared_ptr<airplay::Clock> clock;
    uint64_t scheduled = 0;
    // Counts the settings of the timer; an expiry of an older one finds another generation and
    // does nothing.
    uint64_t generation = 0;
};

struct DispatchTimerObject {
    std::shared_ptr<TimerState> state = std::make_shared<TimerState>();
};

namespace {

// Runs on the timer's queue: calls the handler unless the timer was cancelled or set anew
// meanwhile.
void expire(const std::shared_ptr<TimerState>& timer, uint64_t generation)
{
    DispatchFunction handler;
    void* context;
    {
        std::lock_guard<std::mutex> lock(timer->mutex);
        if (timer->cancelled || timer->generation != generation) {
            return;
        }
        handler = timer->handler;
        context = timer->context;
    }
    if (handler != nullptr) {
        handler(context);
    }
}

struct Expiry {
    std::shared_ptr<TimerState> timer;
    uint64_t generation;
};

// Called with the timer's mutex held. At each deadline the clock arms the next one of a
// repeating timer at once (so a clock that jumps ahead fires every deadline it passes) and
// queues the handler.
void arm(const std::shared_ptr<TimerState>& timer, uint64_t deadline, uint64_t generation)
{
    std::weak_ptr<TimerState> weak = timer;
    timer->scheduled = timer->clock->schedule(deadline, [weak, generation, deadline] {
        std::shared_ptr<TimerState> live = weak.lock();
        if (!live) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(live->mutex);
            if (live->cancelled || live->generation != generation) {
                return;
            }
            if (live->interval != 0) {
                arm(live, deadline + live->interval, generation);
            } else {
                live->scheduled = 0;
            }
        }
        DispatchQueueRef queue = live->queue;
        DispatchAsync(queue, new Expiry{std::move(live), generation}, [](void* context) {
            std::unique_ptr<Expiry> owned(static_cast<Expiry*>(context));
            expire(owned->timer, owned->generation);
        });
    });
}

} // namespace

DispatchTimerRef DispatchTimerCreate(DispatchQueueRef queue)
{
    if (queue == nullptr) {
        return nullptr;
    }
    auto* timer = new DispatchTimerObject();
    DispatchRetain(queue);
    timer->state->queue = queue;
    return timer;
}

void DispatchTimerSetContext(DispatchTimerRef timer, void* context)
{
    if (timer != nullptr) {
        std::lock_guard<std::mutex> lock(timer->state->mutex);
        timer->state->context = context;
    }
}

void* DispatchTimerGetContext(DispatchTimerRef timer)
{
    if (timer == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(timer->state->mutex);
    return timer->state->context;
}

void DispatchTimerSetHandler(DispatchTimerRef timer, DispatchFunction handler)
{
    if (timer != nullptr) {
        std::lock_guard<std::mutex> lock(timer->state->mutex);
        timer->state->handler = handler;
    }
}

void DispatchTimerSetTimer(DispatchTimerRef timer, uint64_t startNanoseconds, uint64_t intervalNanoseconds, uint64_t)
{
    if (timer == nullptr) {
        return;
    }
    const std::shared_ptr<TimerState>& state = timer->state;
    std::lock_guard<std::mutex> lock(state->mutex);
    if (!state->clock) {
        state->clock = airplay::currentClock();
    }
    state->start = state->clock->upTicks() + startNanoseconds;
    state->interval = intervalNanoseconds;
    if (state->resumed && !state->cancelled) {
        if (state->scheduled != 0) {
            state->clock->cancel(state->scheduled);
        }
        arm(state, state->start, ++state->generation);
    }
}

void DispatchTimerResume(DispatchTimerRef timer)
{
    if (timer == nullptr) {
        return;
    }
    const std::shared_ptr<TimerState>& state = timer->state;
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->resumed || state->cancelled) {
        return;
    }
    state->resumed = true;
    if (state->clock) {
        arm(state, state->start, ++state->generation);
    }
}

void DispatchTimerCancel(DispatchTimerRef timer)
{
    if (timer == nullptr) {
        return;
    }
    const std::shared_ptr<TimerState>& state = timer->state;
    std::lock_guard<std::mutex> lock(state->mutex);
    state->cancelled = true;
    if (state->scheduled != 0) {
        state->clock->cancel(state->scheduled);
        state->scheduled = 0;
    }
}

bool DispatchTimerIsCancelled(DispatchTimerRef timer)
{
    if (timer == nullptr) {
        return true;
    }
    std::lock_guard<std::mutex> lock(timer->state->mutex);
    return timer->state->cancelled;
}

void DispatchTimerRelease(DispatchTimerRef timer)
{
    if (timer == nullptr) {
        return;
    }
    DispatchTimerCancel(timer);
    delete timer;
}
