#include <benchmark/benchmark.h>

#include "bench/GoalRatio.h"
#include "bench/InjectedCost.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "common/VynPackets.h"
#include "common/VynTechnologyPackets.h"
#include "dravo/tests/RunningFrame.h"
#include "dravo/tests/engine/EngineDouble.h"
#include "platform/jorn/Frame.h"
#include "platform/jorn/Interface.h"
#include "platform/shm/SsmInterface.h"
#include "testsupport/WakingCount.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned short kProjectionService = 40;
constexpr unsigned short kBareEndpoint = 4021;
constexpr int kPacketsPerSample = 200;
// Beside busy loops a pair's ratio spreads by some 0.15 (30 pairs' medians read 0.86 to 1.16
// where quiet reads 1.02): enough pairs that their median stays within a few hundredths.
constexpr int kSamplesPerSide = 150;
constexpr auto kPatience = std::chrono::seconds(10);
constexpr double kGoalRatio = 1.2;

// The service in an IPC id space and with shared memory of its own, logging at the level of a
// head unit in the car (warnings and errors). Set before any static object logs its first line.
struct TouchBenchSettings {
    TouchBenchSettings()
    {
        const std::string tag = "bench-dravo-touch-" + std::to_string(getpid());
        setenv("PLUMEX_LOG_LEVEL", "warning", 0);
        setenv("JORN_NS", tag.c_str(), 1);
        setenv("SSM_SHM_PREFIX", ("/" + tag + ".").c_str(), 1);
        char folder[] = "/tmp/bench-dravo-touch-XXXXXX";
        if (mkdtemp(folder) != nullptr) {
            persist = folder;
            setenv("SSM_PERSIST_DIR", (persist + "/").c_str(), 1);
        }
    }
    ~TouchBenchSettings()
    {
        ssm::removeBlock(ssmID::e_SSM_HICAR_VERSION);
        if (!persist.empty()) {
            std::remove((persist + "/shm_hicar_version").c_str());
            rmdir(persist.c_str());
        }
    }
    std::string persist;
};
__attribute__((init_priority(101))) TouchBenchSettings gSettings;

// A finger moving on the projected screen: one engine touch per packet.
std::string touchPacket()
{
    vyn::stTouchPanelStates record{};
    record.totalTouchCount = 1;
    record.totalFingerCount = 1;
    record.touchesClientX[0] = 640;
    record.touchesClientY[0] = 360;
    record.touchIds[0] = 1;
    record.touchActions[0] = 1;
    std::string packet(sizeof(int32_t) + sizeof(record), '\0');
    const int32_t id = qlm::E_TOUCH_PANEL_STATES;
    std::memcpy(packet.data(), &id, sizeof(id));
    std::memcpy(packet.data() + sizeof(id), &record, sizeof(record));
    return packet;
}

// The bare counterpart: a jorn endpoint that copies every packet it receives and counts it,
// waking a waiter as the engine double's count of its calls does.
class BareEndpoint : public frame::Frame {
public:
    BareEndpoint() : frame::Frame(kBareEndpoint, nullptr) {}
    ~BareEndpoint() override { join(); }

    void event_handler(unsigned long, unsigned int length, char* data) override
    {
        mCopy.assign(data, data + length);
        mCount.add();
    }
    std::uint64_t count() const { return mCount.value(); }
    bool waitForCount(std::uint64_t count) { return mCount.waitUntil(count, kPatience); }

private:
    std::vector<char> mCopy;
    zorv::test::WakingCount mCount;
};

// Sends one sample's records one at a time, each after the one before it arrived, the sender
// asleep until then (`arrived(n)`: waits until the side has taken n records; `taken()`: how many
// it has). The microseconds per record; negative when a record did not arrive in time.
template <typename Taken, typename Arrived>
double sample(jorn::Interface& sender, unsigned short to, const std::string& packet, Taken taken, Arrived arrived)
{
    const auto start = Clock::now();
    for (int i = 0; i < kPacketsPerSample; ++i) {
        const std::uint64_t wanted = taken() + 1;
        sender.send_pkt(to, static_cast<unsigned int>(packet.size()), packet.data());
        if (!arrived(wanted)) {
            return -1;
        }
    }
    return zorv::bench::elapsedSince<std::micro>(start) / kPacketsPerSample;
}

// A key of the car's steering wheel (play, released): one engine hard key per packet.
std::string keyPacket()
{
    vyn::stKeyEvent record{};
    record.keycode = 0;
    record.keyState = 1;
    std::string packet(sizeof(int32_t) + sizeof(record), '\0');
    const int32_t id = qlm::E_KEYEVENTS;
    std::memcpy(packet.data(), &id, sizeof(id));
    std::memcpy(packet.data() + sizeof(id), &record, sizeof(record));
    return packet;
}

// The service's frame, the bare endpoint and the sender, started by the first case and kept for
// the program: the service's frame runs once per process.
struct Endpoints {
    BareEndpoint bare;
    std::shared_ptr<jorn::Interface> sender = jorn::Interface::open(kProjectionService);
    bool opened = dravo::test::runServiceFrame() && bare.run() && sender;
};

Endpoints& endpoints()
{
    static Endpoints started;
    return started;
}

// Whether every thread of the program is on one processor at the lowest real-time priority.
bool gHeld = false;

// Records from the projection service to the HiCar service's endpoint, through its HMI handling
// to the engine's call, against the bare endpoint copying the same packets. One record at a
// time, the sender asleep until it arrived: a burst of records would measure the sender's pace
// and how the scheduler shares the processors among both sides' threads rather than what a
// record costs. `taken(engine)`: the engine double's count of the call; `arrived(engine, n)`:
// waits for n of them. The sides take turns, each going first in every other sample. The
// medians per record, their ratio and the goal.
template <typename Taken, typename Arrived>
void recordsToEngine(benchmark::State& state, const std::string& packet, Taken taken, Arrived arrived,
                     const char* unit)
{
    auto& engine = dravo::test::EngineDouble::instance();
    engine.setRecording(false);
    // A measurement's cost added to our side (bench/InjectedCost.h) is spent in each touch or
    // hard-key call of the engine, on the service's thread that brought the record there.
    engine.setInputWork(zorv::bench::oursCostUs() > 0 ? zorv::bench::burnOursCost : nullptr);
    Endpoints& started = endpoints();
    BareEndpoint& bare = started.bare;
    const std::shared_ptr<jorn::Interface>& sender = started.sender;
    if (!started.opened) {
        state.SkipWithError("the service's endpoint, the bare endpoint or the sender could not be opened");
        return;
    }
    std::vector<double> serviceUs;
    std::vector<double> bareUs;
    size_t turn = 0;
    for (auto _ : state) {
        zorv::bench::sideByTurns(
            turn++,
            [&] {
                serviceUs.push_back(sample(
                    *sender, 1020, packet, [&] { return taken(engine); },
                    [&](std::uint64_t count) { return arrived(engine, count); }));
            },
            [&] {
                bareUs.push_back(sample(
                    *sender, kBareEndpoint, packet, [&] { return bare.count(); },
                    [&](std::uint64_t count) { return bare.waitForCount(count); }));
            });
        if (serviceUs.back() < 0 || bareUs.back() < 0) {
            zorv::bench::caseFailed() = true;
            state.SkipWithError("a record did not arrive in time");
            return;
        }
    }
    // A sample of 200 records lasts some 12 ms, many of a busy loop's slices: loaded, every
    // sample meets rounds of the loops, and the two sides of a pair, taken back to back, meet
    // them alike. The ratio is the median of the pairs' own, as for any long sample.
    zorv::bench::reportPairsAgainstBare(state, unit, serviceUs, bareUs, kGoalRatio);
    state.counters["held"] = gHeld ? 1 : 0;
}

void BM_TouchToEngine(benchmark::State& state)
{
    recordsToEngine(
        state, touchPacket(), [](const dravo::test::EngineDouble& e) { return e.touchCalls(); },
        [](dravo::test::EngineDouble& e, std::uint64_t count) { return e.waitForTouchCalls(count); }, "us per touch");
}
BENCHMARK(BM_TouchToEngine)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(zorv::bench::iterations(kSamplesPerSide));

void BM_KeysToEngine(benchmark::State& state)
{
    recordsToEngine(
        state, keyPacket(), [](const dravo::test::EngineDouble& e) { return e.keyCalls(); },
        [](dravo::test::EngineDouble& e, std::uint64_t count) { return e.waitForKeyCalls(count); }, "us per key");
}
BENCHMARK(BM_KeysToEngine)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(zorv::bench::iterations(kSamplesPerSide));

} // namespace

// The sender, the service's threads and the bare endpoint's all run on one processor at the
// lowest real-time priority, held before the first case starts them: each record wakes a
// receiving thread and then the sender, and on a machine others load a side of normal priority
// waited for its turn on the receivers' processor in some records and not in others (the touch
// read 1.29 in a whole run beside other work, 1.00 to 1.02 on a quiet machine). Every thread
// of either side waits by blocking, so on one processor a record is each side's own work in
// turn.
int main(int argc, char** argv)
{
    const zorv::bench::RealTimeOnOneProcessor sameProcessor;
    gHeld = sameProcessor.held();
    return zorv::bench::runCases(argc, argv);
}
