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
#include "bench/event/BenchClock.h"
#include "tarq/runtime/timer/QlmTimer.h"

using bench_event::kFailed;
using bench_event::now;

namespace {

constexpr long kOneMillisecondNs = 1000000;

QlmTimer* gTimer = nullptr;
timer_t gTimerId = nullptr;

// The moment the callback started; the measuring thread sleeps until it is
// set, as the bare side sleeps in sigwaitinfo, so that a spinning waiter
// never takes the processor from the signal thread.
std::mutex gExpiredMutex;
std::condition_variable gExpiredCond;
long gExpired = 0;

void onExpiry(int) {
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

// The same with a bare POSIX timer whose signal goes straight to the
// measuring thread, which takes it with sigwaitinfo (the real-time signals
// are blocked in every thread from load on).
long bareTimerExpiry() {
    long result = 0;
    std::thread measuring([&result] {
        const int signo = SIGRTMIN + 20;
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signo);
        const long started = now();
        sigevent notification{};
        notification.sigev_notify = SIGEV_THREAD_ID;
        notification.sigev_signo = signo;
        notification._sigev_un._tid = gettid();  // sigev_notify_thread_id
        timer_t timer;
        if (timer_create(CLOCK_REALTIME, &notification, &timer) != 0) {
            result = kFailed;
            return;
        }
        itimerspec value{};
        value.it_value.tv_nsec = kOneMillisecondNs;
        if (timer_settime(timer, 0, &value, nullptr) != 0) {
            timer_delete(timer);
            result = kFailed;
            return;
        }
        siginfo_t info;
        while (sigwaitinfo(&set, &info) < 0) {
        }
        const long expired = now();
        timer_delete(timer);
        result = expired - started - kOneMillisecondNs;
    });
    measuring.join();
    return result;
}

void BM_TimerExpiry(benchmark::State& state) {
    QlmTimer timer;
    gTimer = &timer;
    std::vector<long> qlmNs;
    std::vector<long> bareNs;
    for (auto _ : state) {
        const long qlm = qlmTimerExpiry();
        const long bare = bareTimerExpiry();
        if (qlm == kFailed || bare == kFailed) {
            state.SkipWithError("a timer could not be started");
            break;
        }
        qlmNs.push_back(qlm);
        bareNs.push_back(bare);
    }
    // A QlmTimer's lateness past its millisecond, against a POSIX timer and sigwaitinfo.
    zorv::bench::reportAgainstBare(state, "ns late", qlmNs, bareNs, 1.3);
    gTimer = nullptr;
}

BENCHMARK(BM_TimerExpiry)->UseRealTime();

}  // namespace
