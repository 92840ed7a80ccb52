#include <benchmark/benchmark.h>

#include <atomic>
#include <pthread.h>
#include <sched.h>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/event/BenchClock.h"
#include "bench/GoalRatio.h"
#include "tarq/runtime/event/EventGeneral.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "testsupport/ThreadState.h"

using bench_event::kFailed;
using bench_event::now;

namespace {

// The processors this program may run on.
std::vector<int> allowedProcessors() {
    std::vector<int> processors;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                processors.push_back(cpu);
            }
        }
    }
    return processors;
}

// Keeps the calling thread on one processor; -1 leaves it where it may run.
void keepOn(int processor) {
    if (processor < 0) {
        return;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
}

// Returns once the thread has gone back to its wait.
void awaitSleep(long tid) {
    while (!zorv::test::threadAsleep(tid)) {
        std::this_thread::yield();
    }
}

// A daemon event-loop thread: its handler is the target of the reconnect
// manager's thread, and its worker notes when it starts.
class DaemonThread {
public:
    explicit DaemonThread(int processor) {
        mHandler = new QlmEventHandler([this](QlmEvent*) {
            mStarted.store(now(), std::memory_order_release);
            return EVT_DONE_OK;
        });
        mUtilEvent.setEnvForEventTransfer(THREAD_RECONNECT_MANAGER, mHandler);
        mOwner = std::thread([this, processor] {
            keepOn(processor);
            mReceiver.note();
            while (!mStop.load()) {
                if (!mHandler->waitForNextEvent()) {
                    mHandler->run();
                }
            }
            mFinished = true;
        });
    }

    ~DaemonThread() {
        mStop = true;
        while (!mFinished.load()) {
            mHandler->wakeup();
            std::this_thread::yield();
        }
        mOwner.join();
        mUtilEvent.clearEnvForEventTransfer(THREAD_RECONNECT_MANAGER);
    }

    // Nanoseconds from the post to the start of the worker; kFailed when the
    // event could not be posted.
    long handOff() {
        mStarted.store(0, std::memory_order_relaxed);
        const long posted = now();
        if (!mUtilEvent.pushAndNotify(THREAD_RECONNECT_MANAGER, std::make_unique<EventAliveThread>(), false)) {
            return kFailed;
        }
        long started = 0;
        while ((started = mStarted.load(std::memory_order_acquire)) == 0) {
        }
        return started - posted;
    }

    long receiverId() const { return mReceiver.get(); }

private:
    QlmUtilEvent mUtilEvent;
    QlmEventHandler* mHandler;  // belongs to QlmUtilEvent
    std::thread mOwner;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mFinished{false};
    std::atomic<long> mStarted{0};
    zorv::test::NotedThreadId mReceiver;
};

// The same hand-off with nothing but a mutex and a condition variable.
class BareThread {
public:
    explicit BareThread(int processor)
        : mOwner([this, processor] {
              keepOn(processor);
              mReceiver.note();
              std::unique_lock<std::mutex> lock(mMutex);
              for (;;) {
                  mCond.wait(lock, [this] { return mPending || mStop; });
                  if (mStop) {
                      return;
                  }
                  mPending = false;
                  mStarted.store(now(), std::memory_order_release);
              }
          }) {}

    ~BareThread() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStop = true;
        }
        mCond.notify_one();
        mOwner.join();
    }

    long handOff() {
        mStarted.store(0, std::memory_order_relaxed);
        const long posted = now();
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mPending = true;
        }
        mCond.notify_one();
        long started = 0;
        while ((started = mStarted.load(std::memory_order_acquire)) == 0) {
        }
        return started - posted;
    }

    long receiverId() const { return mReceiver.get(); }

private:
    zorv::test::NotedThreadId mReceiver;
    std::mutex mMutex;
    std::condition_variable mCond;
    bool mPending = false;
    bool mStop = false;
    std::atomic<long> mStarted{0};
    std::thread mOwner;
};


// One repetition: a fresh pair of threads (the daemon's and the bare one, each placed anew by the
// scheduler) and `samples` hand-offs of each side in turns, `daemonFirst` saying which side opens
// each pair. A hand-off times a wake-up, so each starts with both receiving threads back in their
// waits: a side posted to while its thread is still awake from the hand-off before would time no
// wake-up at all, and one posted to while the other side's thread is still on its way back to its
// wait (on the processor this side's thread is woken on, or on the caches both use) would be
// timed with the other side's last steps. Each side's figure of
// the repetition is the median of its samples: a hand-off that the scheduler delays by a whole
// time slice says nothing about either side. False when an event could not be posted.
bool handOffsInTurns(std::size_t samples, bool daemonFirst, int processor, double& daemonMedian,
                     double& bareMedian) {
    DaemonThread daemon(processor);
    BareThread bare(processor);
    std::vector<long> daemonNs;
    std::vector<long> bareNs;
    daemonNs.reserve(samples);
    bareNs.reserve(samples);
    const long daemonTid = daemon.receiverId();
    const long bareTid = bare.receiverId();
    const auto bothAsleep = [&] {
        awaitSleep(daemonTid);
        awaitSleep(bareTid);
    };
    for (std::size_t sample = 0; sample < samples; ++sample) {
        long daemonHandOff = 0;
        if (daemonFirst) {
            bothAsleep();
            daemonHandOff = daemon.handOff();
            bothAsleep();
            bareNs.push_back(bare.handOff());
        } else {
            bothAsleep();
            bareNs.push_back(bare.handOff());
            bothAsleep();
            daemonHandOff = daemon.handOff();
        }
        if (daemonHandOff == kFailed) {
            return false;
        }
        daemonNs.push_back(daemonHandOff);
    }
    daemonMedian = zorv::bench::median(daemonNs);
    bareMedian = zorv::bench::median(bareNs);
    return true;
}

// Each iteration is one repetition with threads of its own: where the scheduler puts a pair of
// threads decides much of a hand-off's time (one run's bare thread was a third faster than in any
// other), so one pair's luck must not make the figure. Both receiving threads of a repetition are
// kept on the same processor, the next allowed one at each repetition: left to the scheduler, it
// woke one side's thread on the poster's processor and the other's behind a busy loop on another
// for whole repetitions, which moved the ratio threefold beside busy loops. The side that opens
// the pairs changes from one repetition to the next. Both sides' figures are the medians of their
// repetitions' medians, taken the same way.
void BM_EventHandoff(benchmark::State& state) {
    const std::size_t samples = zorv::bench::quick() ? 200 : 2000;
    std::vector<double> daemonNs;
    std::vector<double> bareNs;
    bool daemonFirst = true;
    const std::vector<int> processors = allowedProcessors();
    std::size_t repetition = 0;
    for (auto _ : state) {
        const int processor = processors.empty() ? -1 : processors[repetition++ % processors.size()];
        double daemonMedian = 0;
        double bareMedian = 0;
        const bool done = handOffsInTurns(samples, daemonFirst, processor, daemonMedian, bareMedian);
        daemonFirst = !daemonFirst;
        if (!done) {
            state.SkipWithError("the event could not be posted");
            break;
        }
        daemonNs.push_back(daemonMedian);
        bareNs.push_back(bareMedian);
    }
    // pushAndNotify to the worker's start, against a mutex and condition variable.
    zorv::bench::reportAgainstBare(state, "ns per hand-off", daemonNs, bareNs, 1.3);
}

BENCHMARK(BM_EventHandoff)->Iterations(zorv::bench::iterations(15, 3))->UseRealTime();

}  // namespace
