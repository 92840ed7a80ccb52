// Touch and key records (the projection service's 4096-byte packets of messages 12 and 3) from an
// IPC peer on 40 to the CarLife service's endpoint 1013, through the projection adapter, the touch
// translation and the session core's scaling to the input module's touch call, or the key's
// checks against the session and the media audio's state and its mapping to a CarLife key, to
// the input module's key call; the engine interface is a counting stub. Against a bare endpoint
// whose handler copies the same packets.
// The two take turns in one run; each sample sends its records one at a time, each after the
// one before it arrived, the sender asleep until then. The figures are the medians per record,
// their ratio and the goal: the service takes at most 1.2 times the time of the bare endpoint.
#include <benchmark/benchmark.h>

#include "bench/GoalRatio.h"
#include "bench/InjectedCost.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "common/VynPackets.h"
#include "platform/jorn/Frame.h"
#include "platform/jorn/Interface.h"
#include "platform/mediasdk/StandIn.h"
#include "selkra/src/core/CCarLifeCore.h"
#include "selkra/src/core/CarLifeCoreManager.h"
#include "selkra/src/jorn/CarLifeJORN.h"
#include "testsupport/FreePort.h"
#include "testsupport/WaitFor.h"
#include "testsupport/WakingCount.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned short kProjection = 40;
constexpr unsigned short kService = 1013;
constexpr unsigned short kBare = 1900;
constexpr int kRecordsPerSample = 200;
// With 60 samples a side the ratio moved by some 0.03 between runs and between the halves of one
// run, a fifth of what 5 us more a record of ours adds.
constexpr int kSamplesPerSide = 300;
constexpr auto kPatience = std::chrono::seconds(10);
constexpr double kGoalRatio = 1.2;

// The service in an IPC id space of its own, logging at the level of a head unit in the car
// (warnings and errors), its head-unit services on ports where nothing listens. Set before any
// static object logs its first line.
struct TouchBenchSettings {
    TouchBenchSettings()
    {
        setenv("PLUMEX_LOG_LEVEL", "warning", 0);
        setenv("JORN_NS", ("bench-selkra-touch-" + std::to_string(getpid())).c_str(), 1);
        setenv("SELKRA_AUDIO_HOST", "127.0.0.1", 1);
        setenv("SELKRA_AUDIO_PORT", std::to_string(zorv::test::freeLoopbackPort()).c_str(), 1);
        setenv("BRAX_SERVICE_MAP", ("phone=127.0.0.1:" + std::to_string(zorv::test::freeLoopbackPort())).c_str(), 1);
        setenv("IAP_SEMAPHORE_KEY", std::to_string(0x5E400000 + getpid() % 0x10000).c_str(), 1);
    }
};
__attribute__((init_priority(101))) TouchBenchSettings gSettings;

// The engine's input interface, counting the touches and keys that reach it and waking the
// sender that waits for them. A measurement's cost added to our side (bench/InjectedCost.h) is
// spent in each of these calls.
class CountingInput : public CinemoRefCounted<ICinemoCarLifeInput> {
public:
    CinemoError SendTouch(uint32_t, uint32_t, uint32_t) override
    {
        zorv::bench::burnOursCost();
        touches.add();
        return CinemoNoError;
    }
    CinemoError SendMultiTouch(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override { return CinemoNoError; }
    CinemoError SendKey(int32_t) override
    {
        zorv::bench::burnOursCost();
        keys.add();
        return CinemoNoError;
    }

    zorv::test::WakingCount touches;
    zorv::test::WakingCount keys;
};

// The bare counterpart: an endpoint whose handler copies each packet and counts it, waking the
// sender as the counting input does.
class CopyingEndpoint : public frame::Frame {
public:
    CopyingEndpoint() : frame::Frame(kBare, nullptr) {}
    ~CopyingEndpoint() override { join(); }
    void event_handler(unsigned long, unsigned int length, char* data) override
    {
        std::memcpy(mCopy.data(), data, std::min<std::size_t>(length, mCopy.size()));
        copied.add();
    }

    zorv::test::WakingCount copied;

private:
    std::vector<char> mCopy = std::vector<char>(vyn::kPacketBufferSize);
};

std::vector<char> touchPacket(int32_t x)
{
    std::vector<char> packet(vyn::kPacketBufferSize, '\0');
    const int32_t id = qlm::E_TOUCH_PANEL_STATES;
    vyn::stTouchPanelStates touch{};
    touch.totalTouchCount = 1;
    touch.totalFingerCount = 1;
    touch.touchesClientX[0] = x;
    touch.touchesClientY[0] = 360;
    touch.touchIds[0] = 1;
    touch.touchActions[0] = 1;  // move
    std::memcpy(packet.data(), &id, sizeof(id));
    std::memcpy(packet.data() + sizeof(id), &touch, sizeof(touch));
    return packet;
}

// The steering wheel's play key, released: the one key that reaches the phone whether or not
// CarLife's music plays (its media audio is not started here).
std::vector<char> keyPacket()
{
    std::vector<char> packet(vyn::kPacketBufferSize, '\0');
    const int32_t id = qlm::E_KEYEVENTS;
    vyn::stKeyEvent key{};
    key.keycode = 3;
    key.keyState = 1;
    std::memcpy(packet.data(), &id, sizeof(id));
    std::memcpy(packet.data() + sizeof(id), &key, sizeof(key));
    return packet;
}

// A ready CarLife session on the engine stand-in, its video 800 x 480 on a window of
// 1280 x 720, and the input module's engine interface replaced by the counting one.
struct Service {
    Service()
    {
        endpoint = std::make_unique<CarLifeJORN>(kService);
        ready = endpoint->create_service_module() && endpoint->run();
        CCarLifeCore* core = CCarLifeCore::getInstance();
        CarLifeCoreManager* manager = CarLifeCoreManager::getInstance();
        vyn::stResolution resolution{};
        resolution.canvasWidthInPx = 1280;
        resolution.canvasHeightInPx = 720;
        manager->setResolution(reinterpret_cast<const char*>(&resolution));
        manager->setSurfaceID(1300);
        manager->setConnectedUsbInfo(1, 5, 2);
        manager->connectCarLife(false);
        ready = ready && mediasdk::StandIn::instance().waitForCalls("CarLife.QueryInterface", 4, zorv::test::kEventLimit);
        const CinemoCarLifeCallbacks* callbacks = mediasdk::StandIn::instance().callbacks();
        void* context = mediasdk::StandIn::instance().callbackContext();
        ready = ready && callbacks != nullptr;
        if (ready) {
            callbacks->onBeginSession(context);
            callbacks->onVideoEncoderEvent(context, 0, 800, 480, 30);
            const auto modulesHeld = core->lockModules();
            input = new CountingInput();
            input->AddRef();
            *core->input()->mInput.put() = input;
        }
    }

    std::unique_ptr<CarLifeJORN> endpoint;
    CountingInput* input = nullptr;
    bool ready = false;
};

// Sends one sample's records one at a time, each after the one before it arrived, the sender
// asleep until then: a burst outruns the datagram queue (10 packets), so that the rest wait in
// the IPC library's outbox and the sample measures the library's drain, whatever either
// handler does. The microseconds per record, or a negative figure when a record did not arrive
// in time.
double sample(jorn::Interface& peer, unsigned short to, const std::vector<std::vector<char>>& records,
              zorv::test::WakingCount& arrived)
{
    const auto start = Clock::now();
    for (const std::vector<char>& packet : records) {
        const std::uint64_t wanted = arrived.value() + 1;
        peer.send_pkt(to, static_cast<unsigned int>(packet.size()), packet.data());
        if (!arrived.waitUntil(wanted, kPatience)) {
            return -1;
        }
    }
    return zorv::bench::elapsedSince<std::micro>(start) / static_cast<double>(records.size());
}

// The service's session, the bare endpoint and the peer, started by the first case and kept for
// the program: the service runs once per process.
struct Sides {
    Service service;
    CopyingEndpoint bare;
    bool bareRuns = bare.run();
    std::shared_ptr<jorn::Interface> peer = jorn::Interface::open(kProjection);
};
Sides& sides()
{
    static Sides both;
    return both;
}

// Whether every thread of the program is on one processor at the lowest real-time priority.
bool gHeld = false;

// One case: the records made by `packetOf` against the bare endpoint; `arrived` is the engine
// call's count. The sides take turns, each going first in every other sample.
template <typename PacketOf>
void recordsAgainstBareEndpoint(benchmark::State& state, PacketOf packetOf, zorv::test::WakingCount CountingInput::*arrived)
{
    Sides& started = sides();
    if (!started.service.ready || !started.bareRuns || !started.peer) {
        zorv::bench::caseFailed() = true;
        state.SkipWithError("the service, the bare endpoint or the peer could not be set up");
        return;
    }
    std::vector<std::vector<char>> records;
    for (int record = 0; record < kRecordsPerSample; ++record) {
        records.push_back(packetOf(record));
    }
    std::vector<double> ours;
    std::vector<double> bare;
    size_t turn = 0;
    for (auto _ : state) {
        zorv::bench::sideByTurns(
            turn++, [&] { ours.push_back(sample(*started.peer, kService, records, started.service.input->*arrived)); },
            [&] { bare.push_back(sample(*started.peer, kBare, records, started.bare.copied)); });
        if (ours.back() < 0 || bare.back() < 0) {
            zorv::bench::caseFailed() = true;
            state.SkipWithError("a record did not arrive in time");
            return;
        }
    }
    // A sample of 200 records lasts many of a busy loop's slices: loaded, every sample meets
    // rounds of the loops, and the two sides of a pair, taken back to back, meet them alike. The
    // ratio is the median of the pairs' own, as for any long sample.
    zorv::bench::reportPairsAgainstBare(state, "us per record", ours, bare, kGoalRatio);
    state.counters["held"] = gHeld ? 1 : 0;
}

void BM_TouchRecordsAgainstBareEndpoint(benchmark::State& state)
{
    recordsAgainstBareEndpoint(state, [](int record) { return touchPacket(record % 1280); }, &CountingInput::touches);
}
BENCHMARK(BM_TouchRecordsAgainstBareEndpoint)
    ->UseRealTime()
    ->Iterations(zorv::bench::iterations(kSamplesPerSide))
    ->Unit(benchmark::kMicrosecond);

void BM_KeyRecordsAgainstBareEndpoint(benchmark::State& state)
{
    recordsAgainstBareEndpoint(state, [](int) { return keyPacket(); }, &CountingInput::keys);
}
BENCHMARK(BM_KeyRecordsAgainstBareEndpoint)
    ->UseRealTime()
    ->Iterations(zorv::bench::iterations(kSamplesPerSide))
    ->Unit(benchmark::kMicrosecond);

} // namespace

// The peer, the service's threads and the bare endpoint's all run on one processor at the
// lowest real-time priority, held before the first case starts them: each record wakes a
// receiving thread and then the peer, and on a machine others load a side of normal priority
// waited for its turn on the receivers' processor in some records and not in others (the touch
// read 1.25 and 1.29 in whole runs beside other work). Every thread of either side waits by
// blocking, so on one processor a record is each side's own work in turn.
int main(int argc, char** argv)
{
    const zorv::bench::RealTimeOnOneProcessor sameProcessor;
    gHeld = sameProcessor.held();
    return zorv::bench::runCases(argc, argv);
}
