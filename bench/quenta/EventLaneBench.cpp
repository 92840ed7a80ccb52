// One event of the Bluetooth library from QJWORKER_GenerateServiceEvent (a 40-byte record with a
// 64-byte parameter) to the first instruction of its consumer on the event lane, against a bare
// hand-off of the same 104 bytes: copied into a slot under one mutex, the receiving thread woken
// by one condition variable. The two take turns in one run, each first in every other round, so
// that a change of clock speed or of the machine's load meets both. Before each hand-off the
// receiving thread has had the time to finish the previous one and wait again, as it does for
// an event that comes on its own; the sending thread runs on one processor and both receiving
// threads on another at the lowest real-time priority, so that whatever else runs on the
// machine meets both sides alike: at a normal priority, a receiver woke at once or after a busy
// program's slice on its processor from one event to the next, and loaded runs read 1.42 and
// 1.53 against 1.12 to 1.25 quiet. The figures are the medians, their ratio and the goal: the
// event lane takes at most 1.3 times the bare hand-off.
#include "bench/GoalRatio.h"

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
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kGoalRatio = 1.3;
// Longer than a receiving thread needs to finish a hand-off and go back to its wait.
constexpr std::chrono::microseconds kSettle{200};
constexpr double kFailed = -1;

// The parameter record that travels with the event, as the service modules send them.
struct Parameter {
    uint8_t bytes[64];
};

// The sending thread's processor and the receiving threads' one: the first two the process may
// use (-1: the process may use only one, and the threads stay where the system puts them).
struct Processors {
    int sender = -1;
    int receiver = -1;
};

Processors chooseProcessors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    Processors chosen;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return chosen;
    }
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) {
            continue;
        }
        if (chosen.sender < 0) {
            chosen.sender = cpu;
        } else {
            chosen.receiver = cpu;
            return chosen;
        }
    }
    return Processors{};
}

void runCallerOn(int cpu)
{
    if (cpu < 0) {
        return;
    }
    cpu_set_t only;
    CPU_ZERO(&only);
    CPU_SET(cpu, &only);
    sched_setaffinity(0, sizeof only, &only);
}

// Keeps a receiving thread on `cpu` at the lowest real-time priority, so that its wake-up takes
// its processor from the machine's other work at once; true when both took.
bool receiveOn(int cpu)
{
    runCallerOn(cpu);
    const sched_param lowest{sched_get_priority_min(SCHED_FIFO)};
    return cpu >= 0 && pthread_setschedparam(pthread_self(), SCHED_FIFO, &lowest) == 0;
}

std::atomic<int> receiversHeld{0};

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Busy, so that the sending thread stays on its processor as a running sender does.
void settle()
{
    const auto until = Clock::now() + kSettle;
    while (Clock::now() < until) {
    }
}

// Spins until the receiving side has noted its start; nanoseconds since `sent`.
double waitForStart(std::atomic<int64_t>& started, int64_t sent)
{
    int64_t at = 0;
    while ((at = started.load(std::memory_order_acquire)) == 0) {
    }
    return static_cast<double>(at - sent);
}

std::atomic<int64_t> consumerStartNs{0};
std::atomic<int> laneProcessor{-1};

// The event lane's thread moves to the receiving processor after the first event it delivers.
void consume(uint32_t, uint32_t, uint32_t, void*)
{
    consumerStartNs.store(nowNs(), std::memory_order_release);
    static thread_local bool placed = false;
    if (!placed) {
        if (receiveOn(laneProcessor.load())) {
            ++receiversHeld;
        }
        placed = true;
    }
}

// The library's runtime with its worker and event queue, logging nothing.
class EventLane {
public:
    explicit EventLane(int receiver)
    {
        QJLOG_SetOutputMask(0);
        QJOSAL_Init();
        QJLOG_Init(nullptr, nullptr);
        QJWORKER_Init();
        QJEVENTQ_Init(consume);
        laneProcessor.store(receiver);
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
    explicit BareHandoff(int receiver)
        : mConsumer([this, receiver] {
              if (receiveOn(receiver)) {
                  ++receiversHeld;
              }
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
    const Processors processors = chooseProcessors();
    runCallerOn(processors.sender);
    EventLane lane(processors.receiver);
    BareHandoff bare(processors.receiver);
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
            settle();
            bareSample = bare.handOff();
        } else {
            bareSample = bare.handOff();
            settle();
            laneSample = lane.handOff();
        }
        settle();
        laneFirst = !laneFirst;
        if (laneSample == kFailed) {
            state.SkipWithError("the event lane refused the event");
            break;
        }
        laneNs.push_back(laneSample);
        bareNs.push_back(bareSample);
    }
    zorv::bench::reportAgainstBare(state, "ns", laneNs, bareNs, kGoalRatio);
    state.counters["held"] = receiversHeld.load() == 2 ? 1 : 0;
}
BENCHMARK(BM_EventLaneAgainstBareHandoff)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(zorv::bench::iterations(10000));

} // namespace

BENCHMARK_MAIN();
