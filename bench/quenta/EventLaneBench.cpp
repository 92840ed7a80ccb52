// One event of the Bluetooth library from QJWORKER_GenerateServiceEvent (a 40-byte record with a
// 64-byte parameter) to the first instruction of its consumer on the event lane, against a bare
// hand-off of the same 104 bytes: copied into a slot under one mutex, the receiving thread woken
// by one condition variable. The two take turns in one run, each first in every other round, so
// that a change of clock speed or of the machine's load meets both. Every thread of the case (the
// sender, the library's, the bare receiver) runs on one processor at the lowest real-time
// priority (bench/RealTimeOnOneProcessor.h): the sender yields to the woken receiver and goes on
// only once every receiving thread waits again, as it does for an event that comes on its own,
// and whatever else runs on the machine meets neither side. With the sender on a processor of
// its own at the normal priority, each hand-off was also the wake of the receivers' idle
// processor (some 15 us of the 18 us a bare hand-off took) and the sender's turn on a processor
// others load, and runs read 1.11 to 1.32 quiet and loaded alike. The figures are the medians,
// their ratio and the goal: the event lane takes at most 1.3 times the bare hand-off.
#include "bench/GoalRatio.h"
#include "bench/InjectedCost.h"
#include "bench/RealTimeOnOneProcessor.h"

#include <quenta/qjeventq.h>
#include <quenta/qjlog.h>
#include <quenta/qjosal.h>
#include <quenta/qjworker.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kGoalRatio = 1.3;
constexpr double kFailed = -1;

// The parameter record that travels with the event, as the service modules send them.
struct Parameter {
    uint8_t bytes[64];
};

std::atomic<int> receiversHeld{0};

// Each receiving thread counts itself once it runs where the case holds its threads.
void noteWhereItReceives()
{
    if (zorv::bench::onOneRealTimeProcessor()) {
        ++receiversHeld;
    }
}

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Yields to the woken receiving side until it has noted its start; nanoseconds since `sent`. On
// the one processor at the same real-time priority, the yield lets the receiver run until it
// waits again, so the sender finds the start noted at its first look after the hand-off.
double waitForStart(std::atomic<int64_t>& started, int64_t sent)
{
    int64_t at = 0;
    while ((at = started.load(std::memory_order_acquire)) == 0) {
        sched_yield();
    }
    return static_cast<double>(at - sent);
}

std::atomic<int64_t> consumerStartNs{0};

void consume(uint32_t, uint32_t, uint32_t, void*)
{
    // A measurement's cost on our side alone (bench/InjectedCost.h), inside the timed span.
    zorv::bench::burnOursCost();
    consumerStartNs.store(nowNs(), std::memory_order_release);
    static thread_local bool counted = false;
    if (!counted) {
        noteWhereItReceives();
        counted = true;
    }
}

// The library's runtime with its worker and event queue, logging nothing.
class EventLane {
public:
    EventLane()
    {
        QJLOG_SetOutputMask(0);
        QJOSAL_Init();
        QJLOG_Init(nullptr, nullptr);
        QJWORKER_Init();
        QJEVENTQ_Init(consume);
        mReady = handOff() != kFailed;
    }
    ~EventLane()
    {
        QJEVENTQ_DeInit();
        QJWORKER_DeInit();
        QJLOG_DeInit();
        QJOSAL_DeInit();
    }
    EventLane(const EventLane&) = delete;
    EventLane& operator=(const EventLane&) = delete;

    bool ready() const { return mReady; }

    // Nanoseconds from the generate call to the consumer's start; kFailed when refused.
    double handOff()
    {
        consumerStartNs.store(0);
        const int64_t sent = nowNs();
        if (QJWORKER_GenerateServiceEvent(9, 0xFFFF, &mParameter, sizeof mParameter, 4) != QJSTATUS_OK) {
            return kFailed;
        }
        return waitForStart(consumerStartNs, sent);
    }

private:
    Parameter mParameter{};
    bool mReady = false;
};

// The bare mechanism: the same 40 + 64 bytes under one mutex, one condition variable.
class BareHandoff {
public:
    BareHandoff()
        : mConsumer([this] {
              noteWhereItReceives();
              std::unique_lock<std::mutex> lock(mMutex);
              for (;;) {
                  mWake.wait(lock, [this] { return mFull || mStop; });
                  if (mStop) {
                      return;
                  }
                  mFull = false;
                  mStarted.store(nowNs(), std::memory_order_release);
              }
          })
    {
    }
    ~BareHandoff()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStop = true;
        }
        mWake.notify_one();
        mConsumer.join();
    }
    BareHandoff(const BareHandoff&) = delete;
    BareHandoff& operator=(const BareHandoff&) = delete;

    double handOff()
    {
        mStarted.store(0);
        const int64_t sent = nowNs();
        {
            std::lock_guard<std::mutex> lock(mMutex);
            memcpy(&mSlot, &mSource, sizeof mSlot);
            mFull = true;
        }
        mWake.notify_one();
        return waitForStart(mStarted, sent);
    }

private:
    struct Slot {
        uint8_t record[40];
        Parameter parameter;
    };
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mFull = false;
    bool mStop = false;
    Slot mSlot{};
    Slot mSource{};
    std::atomic<int64_t> mStarted{0};
    std::thread mConsumer;
};

void BM_EventLaneAgainstBareHandoff(benchmark::State& state)
{
    // Held before the library and the bare side start their threads, which take its processor
    // and its priority.
    const zorv::bench::RealTimeOnOneProcessor held;
    EventLane lane;
    BareHandoff bare;
    if (!lane.ready()) {
        state.SkipWithError("the event lane refused the event");
        return;
    }
    std::vector<double> laneNs;
    std::vector<double> bareNs;
    bool laneFirst = true;
    for (auto _ : state) {
        double laneSample = 0;
        double bareSample = 0;
        if (laneFirst) {
            laneSample = lane.handOff();
            bareSample = bare.handOff();
        } else {
            bareSample = bare.handOff();
            laneSample = lane.handOff();
        }
        laneFirst = !laneFirst;
        if (laneSample == kFailed) {
            state.SkipWithError("the event lane refused the event");
            break;
        }
        laneNs.push_back(laneSample);
        bareNs.push_back(bareSample);
    }
    zorv::bench::reportUnitsAgainstBare(state, "ns", laneNs, bareNs, kGoalRatio, 1e-3);
    state.counters["held"] = held.held() && receiversHeld.load() == 2 ? 1 : 0;
}
BENCHMARK(BM_EventLaneAgainstBareHandoff)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(zorv::bench::iterations(10000));

} // namespace

BENCHMARK_MAIN();
