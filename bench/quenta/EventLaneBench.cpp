#include <quenta/qjeventq.h>
#include <quenta/qjlog.h>
#include <quenta/qjosal.h>
#include <quenta/qjworker.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The event record travels with a 64-byte parameter record, as the service modules send them.
struct Parameter {
    uint8_t bytes[64];
};

std::atomic<int64_t> consumerStartNs{0};
double eventLaneNs = 0;
double bareNs = 0;

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void consume(uint32_t, uint32_t, uint32_t, void*)
{
    consumerStartNs.store(nowNs(), std::memory_order_release);
}

void BM_EventLane(benchmark::State& state)
{
    QJLOG_SetOutputMask(0);
    QJOSAL_Init();
    QJLOG_Init(nullptr, nullptr);
    QJWORKER_Init();
    QJEVENTQ_Init(consume);
    Parameter parameter{};
    double totalNs = 0;
    for (auto _ : state) {
        consumerStartNs.store(0);
        const int64_t start = nowNs();
        QJWORKER_GenerateServiceEvent(9, 0xFFFF, &parameter, sizeof parameter, 4);
        int64_t started = 0;
        while ((started = consumerStartNs.load(std::memory_order_acquire)) == 0) {
        }
        const double ns = static_cast<double>(started - start);
        totalNs += ns;
        state.SetIterationTime(ns / 1e9);
    }
    eventLaneNs = totalNs / static_cast<double>(state.iterations());
    QJEVENTQ_DeInit();
    QJWORKER_DeInit();
    QJLOG_DeInit();
    QJOSAL_DeInit();
}
BENCHMARK(BM_EventLane)->UseManualTime()->Iterations(20000);

// The bare mechanism: the same 40 + 64 bytes copied into a slot under a mutex, and a thread
// woken by a condition variable.
void BM_BareHandoff(benchmark::State& state)
{
    struct Slot {
        uint8_t record[40];
        Parameter parameter;
    };
    std::mutex mutex;
    std::condition_variable wake;
    bool full = false;
    bool stop = false;
    Slot slot{};
    std::thread consumer([&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return full || stop; });
            if (stop) {
                return;
            }
            full = false;
            consumerStartNs.store(nowNs(), std::memory_order_release);
        }
    });
    Slot source{};
    double totalNs = 0;
    for (auto _ : state) {
        consumerStartNs.store(0);
        const int64_t start = nowNs();
        {
            std::lock_guard<std::mutex> lock(mutex);
            memcpy(&slot, &source, sizeof slot);
            full = true;
        }
        wake.notify_one();
        int64_t started = 0;
        while ((started = consumerStartNs.load(std::memory_order_acquire)) == 0) {
        }
        const double ns = static_cast<double>(started - start);
        totalNs += ns;
        state.SetIterationTime(ns / 1e9);
    }
    bareNs = totalNs / static_cast<double>(state.iterations());
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    wake.notify_one();
    consumer.join();
}
BENCHMARK(BM_BareHandoff)->UseManualTime()->Iterations(20000);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (eventLaneNs > 0 && bareNs > 0) {
        printf("event lane %.0f ns, bare hand-off %.0f ns, ratio %.2f (goal: at most 2)\n", eventLaneNs, bareNs,
               eventLaneNs / bareNs);
    }
    return 0;
}
