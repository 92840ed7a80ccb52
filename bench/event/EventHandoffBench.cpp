#include <benchmark/benchmark.h>

#include <atomic>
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
#include "bench/InjectedCost.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "tarq/runtime/event/EventGeneral.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "testsupport/ThreadState.h"

using bench_event::kFailed;
using bench_event::now;

namespace {

// How many receiving threads found themselves where the case holds its threads.
std::atomic<int> receiversHeld{0};

void noteWhereItReceives() {
    if (zorv::bench::onOneRealTimeProcessor()) {
        ++receiversHeld;
    }
}

// Yields to the woken receiving thread until it has noted its start; nanoseconds since `posted`.
// On the one processor at the same real-time priority, the yield lets the receiver run until it
// waits again, so the poster finds the start noted at its first look after the hand-off.
long waitForStart(const std::atomic<long>& started, long posted) {
    long at = 0;
    while ((at = started.load(std::memory_order_acquire)) == 0) {
        sched_yield();
    }
    return at - posted;
}

// Returns once the thread has gone back to its wait.
void awaitSleep(long tid) {
    while (!zorv::test::threadAsleep(tid)) {
        std::this_thread::yield();
    }
}

// A daemon event-loop thread: its handler is the target of the reconnect
// manager's thread, and its worker notes when it starts. A cost added to our side for a
// measurement (bench/InjectedCost.h) is spent in the worker, before it notes its start.
class DaemonThread {
public:
    DaemonThread() {
        mHandler = new QlmEventHandler([this](QlmEvent*) {
            zorv::bench::burnOursCost();
            mStarted.store(now(), std::memory_order_release);
            return EVT_DONE_OK;
        });
        mUtilEvent.setEnvForEventTransfer(THREAD_RECONNECT_MANAGER, mHandler);
        mOwner = std::thread([this] {
            noteWhereItReceives();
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
        return waitForStart(mStarted, posted);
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
    BareThread()
        : mOwner([this] {
              noteWhereItReceives();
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
        return waitForStart(mStarted, posted);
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


// One repetition: a fresh pair of threads (the daemon's and the bare one) and `samples` hand-offs
// of each side in turns, `daemonFirst` saying which side opens each pair. A hand-off times a
// wake-up, so each starts with both receiving threads back in their waits: a side posted to while
// its thread is still awake from the hand-off before would time no wake-up at all, and one posted
// to while the other side's thread is still on its way back to its wait (on the processor this
// side's thread is woken on, or on the caches both use) would be timed with the other side's last
// steps. Each side's figure of the repetition is the median of its samples: a hand-off that the
// scheduler delays by a whole time slice says nothing about either side. False when an event could
// not be posted.
bool handOffsInTurns(std::size_t samples, bool daemonFirst, double& daemonMedian, double& bareMedian) {
    DaemonThread daemon;
    BareThread bare;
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
// other), so one pair's luck must not make the figure. Every thread of the case (the poster and
// both sides' receiving threads) is held on one processor at the lowest real-time priority
// (bench/RealTimeOnOneProcessor.h): the poster yields to the thread it woke and goes on once both
// wait again. Left to the scheduler, or with the receivers kept on one processor and the poster
// free, a hand-off was also the wake of another processor and the poster's turn on processors
// others load, and the bare side's figure moved by half between runs (3.5 to 7.9 us). The side
// that opens the pairs changes from one repetition to the next. Both sides' figures are the
// medians of their repetitions' medians, taken the same way.
void BM_EventHandoff(benchmark::State& state) {
    const std::size_t samples = zorv::bench::quick() ? 200 : 2000;
    std::vector<double> daemonNs;
    std::vector<double> bareNs;
    bool daemonFirst = true;
    // Held before the repetitions start their threads, which take its processor and priority.
    const zorv::bench::RealTimeOnOneProcessor held;
    receiversHeld = 0;
    int receivers = 0;
    for (auto _ : state) {
        double daemonMedian = 0;
        double bareMedian = 0;
        const bool done = handOffsInTurns(samples, daemonFirst, daemonMedian, bareMedian);
        receivers += 2;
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
    state.counters["held"] = held.held() && receiversHeld.load() == receivers ? 1 : 0;
}

BENCHMARK(BM_EventHandoff)->Iterations(zorv::bench::iterations(15, 3))->UseRealTime();

}  // namespace
