#include <benchmark/benchmark.h>

#include "bench/GoalRatio.h"
#include "bench/OneProcessor.h"
#include "common/VynPackets.h"
#include "common/VynTechnologyPackets.h"
#include "dravo/tests/RunningFrame.h"
#include "dravo/tests/engine/EngineDouble.h"
#include "platform/jorn/Frame.h"
#include "platform/jorn/Interface.h"
#include "platform/shm/SsmInterface.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned short kProjectionService = 40;
constexpr unsigned short kBareEndpoint = 4021;
constexpr int kPacketsPerSample = 1000;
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

// The bare counterpart: a jorn endpoint that copies every packet it receives and counts it.
class BareEndpoint : public frame::Frame {
public:
    BareEndpoint() : frame::Frame(kBareEndpoint, nullptr) {}
    ~BareEndpoint() override { join(); }

    void event_handler(unsigned long, unsigned int length, char* data) override
    {
        mCopy.assign(data, data + length);
        ++mCount;
    }
    std::uint64_t count() const { return mCount; }

private:
    std::vector<char> mCopy;
    std::atomic<std::uint64_t> mCount{0};
};

// Sends one sample's packets and answers the microseconds per packet until the last arrived.
template <typename Arrived>
double sample(jorn::Interface& sender, unsigned short to, const std::string& packet, Arrived arrived)
{
    const auto start = Clock::now();
    for (int i = 0; i < kPacketsPerSample; ++i) {
        sender.send_pkt(to, static_cast<unsigned int>(packet.size()), packet.data());
    }
    while (!arrived()) {
        std::this_thread::yield();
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

// Records from the projection service to the HiCar service's endpoint, through its HMI handling
// to the engine's call (`calls`: the engine double's count of that call), against the bare
// endpoint copying the same packets; the sides take turns, each going first in every other
// sample. The medians per record, their ratio and the goal.
template <typename Calls>
void recordsToEngine(benchmark::State& state, const std::string& packet, Calls calls, const char* unit)
{
    auto& engine = dravo::test::EngineDouble::instance();
    engine.setRecording(false);
    // The service's threads and the bare endpoint's receive on one processor, the same for both
    // cases (the service's frame runs from the first case on), the sender on the others.
    static int receivers = -1;
    zorv::bench::ReceiversOnOneProcessor placement(receivers);
    receivers = placement.processor();
    BareEndpoint bare;
    const auto sender = jorn::Interface::open(kProjectionService);
    const bool opened = dravo::test::runServiceFrame() && bare.run() && sender;
    placement.receiversStarted();
    if (!opened) {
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
                const std::uint64_t wanted = calls(engine) + kPacketsPerSample;
                serviceUs.push_back(sample(*sender, 1020, packet, [&] { return calls(engine) >= wanted; }));
            },
            [&] {
                const std::uint64_t copies = bare.count() + kPacketsPerSample;
                bareUs.push_back(sample(*sender, kBareEndpoint, packet, [&] { return bare.count() >= copies; }));
            });
    }
    zorv::bench::reportAgainstBare(state, unit, serviceUs, bareUs, kGoalRatio);
}

void BM_TouchToEngine(benchmark::State& state)
{
    recordsToEngine(state, touchPacket(), [](const dravo::test::EngineDouble& e) { return e.touchCalls(); },
                    "us per touch");
}
BENCHMARK(BM_TouchToEngine)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(zorv::bench::iterations(30));

void BM_KeysToEngine(benchmark::State& state)
{
    recordsToEngine(state, keyPacket(), [](const dravo::test::EngineDouble& e) { return e.keyCalls(); },
                    "us per key");
}
BENCHMARK(BM_KeysToEngine)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(zorv::bench::iterations(30));

} // namespace

BENCHMARK_MAIN();
