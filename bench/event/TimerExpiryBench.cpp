#include <benchmark/benchmark.h>

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/GoalRatio.h"
#include "bench/InjectedCost.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "bench/event/BenchClock.h"
#include "tarq/runtime/timer/QlmTimer.h"

using bench_event::kFailed;
using bench_event::now;

namespace {

constexpr long kOneMillisecondNs = 1000000;

QlmTimer* gTimer = nullptr;
timer_t gTimerId = nullptr;

// The moment the callback started; the measuring thread sleeps until it is
// set (on either side), so that a spinning waiter never takes the processor
// from the signal thread.
std::mutex gExpiredMutex;
std::condition_variable gExpiredCond;
long gExpired = 0;

// A cost added to our side for a measurement (bench/InjectedCost.h) is spent on the daemon's
// signal thread as the timer's expiry reaches its callback, before the stamp.
void onExpiry(int) {
    zorv::bench::burnOursCost();
    const long expired = now();
    gTimer->erase(gTimerId, false);
    std::lock_guard<std::mutex> lock(gExpiredMutex);
    gExpired = expired;
    gExpiredCond.notify_one();
}

// Nanoseconds from the start of a 1 ms QlmTimer to its callback, less the
// millisecond; kFailed when the timer cannot be started.
long qlmTimerExpiry() {
    {
        std::lock_guard<std::mutex> lock(gExpiredMutex);
        gExpired = 0;
    }
    const long started = now();
    if (!gTimer->start(onExpiry, 1, &gTimerId, 45, "bench")) {
        return kFailed;
    }
    std::unique_lock<std::mutex> lock(gExpiredMutex);
    gExpiredCond.wait(lock, [] { return gExpired != 0; });
    return gExpired - started - kOneMillisecondNs;
}

// The bare side of the same structure: the measuring thread arms a POSIX timer whose signal goes
// straight to a waiting thread of its own, which takes it with sigwaitinfo (the real-time
// signals are blocked in every thread from load on) and stamps its wake. A timer service's
// expiry runs on a thread other than its starter's, which goes on with its work; a thread that
// armed a timer and slept on it itself would time a sleep, whose wake the kernel makes on the
// sleeper's own processor, where a service's thread is woken wherever it last ran.
class BareSignalThread {
public:
    BareSignalThread()
        : mThread([this] { receive(); })
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mCond.wait(lock, [this] { return mTid != 0; });
    }
    ~BareSignalThread()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStopping = true;
        }
        pthread_kill(mThread.native_handle(), kSignal);
        mThread.join();
    }
    BareSignalThread(const BareSignalThread&) = delete;
    BareSignalThread& operator=(const BareSignalThread&) = delete;

    // Nanoseconds from the start of a 1 ms timer to the signal thread's wake, less the
    // millisecond; kFailed when the timer cannot be started.
    long expiry()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mExpired = 0;
        }
        const long started = now();
        sigevent notification{};
        notification.sigev_notify = SIGEV_THREAD_ID;
        notification.sigev_signo = kSignal;
        notification._sigev_un._tid = mTid;  // sigev_notify_thread_id
        timer_t timer;
        if (timer_create(CLOCK_REALTIME, &notification, &timer) != 0) {
            return kFailed;
        }
        itimerspec value{};
        value.it_value.tv_nsec = kOneMillisecondNs;
        if (timer_settime(timer, 0, &value, nullptr) != 0) {
            timer_delete(timer);
            return kFailed;
        }
        std::unique_lock<std::mutex> lock(mMutex);
        mCond.wait(lock, [this] { return mExpired != 0; });
        timer_delete(timer);
        return mExpired - started - kOneMillisecondNs;
    }

private:
    static inline const int kSignal = SIGRTMIN + 20;

    void receive()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mTid = gettid();
        }
        mCond.notify_all();
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, kSignal);
        for (;;) {
            siginfo_t info;
            if (sigwaitinfo(&set, &info) < 0) {
                continue;
            }
            const long expired = now();
            std::lock_guard<std::mutex> lock(mMutex);
            if (mStopping) {
                return;
            }
            mExpired = expired;
            mCond.notify_all();
        }
    }

    std::mutex mMutex;
    std::condition_variable mCond;
    pid_t mTid = 0;
    long mExpired = 0;
    bool mStopping = false;
    std::thread mThread;
};

// Every thread of the program (the measuring thread, the daemon's signal thread, the bare side's)
// is held on one processor at the lowest real-time priority (bench/RealTimeOnOneProcessor.h):
// the timer's interrupt comes on the processor that armed it and wakes either side's thread
// there, with none of the machine's other work between. Unheld, beside a busy loop on each of the
// case's processors, the ratio read 0.96 to 1.13 from run to run, and a cost added to ours showed
// by three quarters of itself in some runs.
void BM_TimerExpiry(benchmark::State& state) {
    const zorv::bench::RealTimeOnOneProcessor held;
    QlmTimer timer;
    gTimer = &timer;
    BareSignalThread bareTimers;
    // The daemon's signal thread may have started before the case; it runs once a timer has.
    if (qlmTimerExpiry() == kFailed) {
        state.SkipWithError("a timer could not be started");
        gTimer = nullptr;
        return;
    }
    const int lowestRealTime = sched_get_priority_min(SCHED_FIFO);
    const bool threadsHeld = held.held() && zorv::bench::holdProcessOn(getpid(), held.processor(), lowestRealTime) &&
                             zorv::bench::holdProcessOn(getpid(), held.processor(), lowestRealTime, true);
    std::vector<long> qlmNs;
    std::vector<long> bareNs;
    size_t sample = 0;
    for (auto _ : state) {
        long qlm = kFailed;
        long bare = kFailed;
        zorv::bench::sideByTurns(sample++, [&] { qlm = qlmTimerExpiry(); }, [&] { bare = bareTimers.expiry(); });
        if (qlm == kFailed || bare == kFailed) {
            state.SkipWithError("a timer could not be started");
            break;
        }
        qlmNs.push_back(qlm);
        bareNs.push_back(bare);
    }
    // A QlmTimer's lateness past its millisecond, against a POSIX timer and sigwaitinfo.
    zorv::bench::reportUnitsAgainstBare(state, "ns late", qlmNs, bareNs, 1.3, 1e-3);
    state.counters["held"] = threadsHeld ? 1 : 0;
    gTimer = nullptr;
}

BENCHMARK(BM_TimerExpiry)->UseRealTime();

}  // namespace
