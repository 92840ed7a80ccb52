#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/event/BenchClock.h"
#include "bench/GoalRatio.h"
#include "tarq/runtime/event/EventGeneral.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/runtime/event/QlmUtilEvent.h"

using bench_event::kFailed;
using bench_event::now;

namespace {

// A daemon event-loop thread: its handler is the target of the reconnect
// manager's thread, and its worker notes when it starts.
class DaemonThread {
public:
    DaemonThread() {
        mHandler = new QlmEventHandler([this](QlmEvent*) {
            mStarted.store(now(), std::memory_order_release);
            return EVT_DONE_OK;
        });
        mUtilEvent.setEnvForEventTransfer(THREAD_RECONNECT_MANAGER, mHandler);
        mOwner = std::thread([this] {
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

private:
    QlmUtilEvent mUtilEvent;
    QlmEventHandler* mHandler;  // belongs to QlmUtilEvent
    std::thread mOwner;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mFinished{false};
    std::atomic<long> mStarted{0};
};

// The same hand-off with nothing but a mutex and a condition variable.
class BareThread {
public:
    BareThread()
        : mOwner([this] {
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

private:
    std::mutex mMutex;
    std::condition_variable mCond;
    bool mPending = false;
    bool mStop = false;
    std::atomic<long> mStarted{0};
    std::thread mOwner;
};


// Both hand-offs alternate in one run, so that they see the same machine load. The figures are
// medians: a hand-off that the scheduler delays by a whole time slice says nothing about either
// side.
void BM_EventHandoff(benchmark::State& state) {
    DaemonThread daemon;
    BareThread bare;
    std::vector<long> daemonNs;
    std::vector<long> bareNs;
    for (auto _ : state) {
        const long daemonHandOff = daemon.handOff();
        if (daemonHandOff == kFailed) {
            state.SkipWithError("the event could not be posted");
            break;
        }
        daemonNs.push_back(daemonHandOff);
        bareNs.push_back(bare.handOff());
    }
    // pushAndNotify to the worker's start, against a mutex and condition variable.
    zorv::bench::reportAgainstBare(state, "ns per hand-off", daemonNs, bareNs, 1.3);
}

BENCHMARK(BM_EventHandoff)->UseRealTime();

}  // namespace
