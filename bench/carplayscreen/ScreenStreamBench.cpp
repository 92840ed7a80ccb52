// The committed H.264 stream (2 s of 1280x720 at 30 frames per second) as a wireless session's
// screen stream through the plug-in's screen-stream functions: each access unit converted from
// length-prefixed NAL units to Annex-B and written through the video player into the media-SDK
// stand-in's projection source, which decodes it with libavcodec. Against it, bare libavcodec
// decoding of the same units in Annex-B form with the same decoder settings. Each sample times
// one stream from its first unit until the decoder has put out its last picture: ours from the
// first ScreenStreamProcessData to the end of ScreenStreamStop, the bare side from its first
// unit to draining its decoder. The player opens its decoder when the first unit brings the
// stream's format, and the bare side opens its own there too (`BareScreenStream`); the stream's
// set-up and start (parameter sets, the player's play) are costs per stream and stay outside.
// The two take turns in one run, each going first in every other sample. The figures are the
// medians per unit, the median of the pairs' ratios (a sample takes tens of milliseconds, over
// which the shared machine's speed moves) and the goal: the stream takes at most 1.2 times bare
// decoding.
#include <benchmark/benchmark.h>

#include "bench/BareH264Decode.h"
#include "bench/GoalRatio.h"
#include "bench/InjectedCost.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "libbramble/Sources/Sorrel2022/CinemoMediaEngineUtils.h"
#include "libbramble/tests/ScreenListener.h"
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/tests/HeadUnitProperty.h"
#include "platform/airplay/SessionStreams.h"
#include "platform/airplay/StreamPlugin.h"
#include "platform/airplay/testing/MediaFiles.h"
#include "platform/airplay/testing/Phone.h"
#include "platform/mediasdk/VideoRecord.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kScreenGoalRatio = 1.2;

struct ScreenStreamBenchSettings {
    ScreenStreamBenchSettings()
    {
        setenv("AIRPLAY_LOG_CONTROL", ".*:level=error", 0);
        setenv("BRAMBLE_DEBUG_CONFIG", "/nonexistent/carplay.conf", 1);
        // The plug-in of the build tree, as an installed system names its own.
        setenv("PAVANE_MEDIA_PLUGIN", BENCH_MEDIA_PLUGIN, 0);
        setenv("PLUMEX_LOG_LEVEL", "error", 0);
        zorv::bench::keepFreedMemory();
    }
};
__attribute__((init_priority(101))) ScreenStreamBenchSettings gScreenSettings;

// A configured head unit in a wireless session of the stand-in's phone, the video player set up
// on its display as the screen control sets it up at session start.
class ScreenSession {
public:
    ScreenSession()
    {
        static const airplay::ScreenStreamFunctions functions{
            &ScreenStreamInitialize, &ScreenStreamFinalize, &ScreenStreamSetDelegateContext, &ScreenStreamSetWidthHeight,
            &ScreenStreamSetAVCC,    &ScreenStreamStart,    &ScreenStreamStop,               &ScreenStreamProcessData};
        airplay::testing::setScreenStreamFunctions(&functions);
        mManager = CarPlayContextManager::getInstance();
        mManager->setHUProperty(pavanetest::makeHeadUnit());
        mManager->setScreenStreamListener(std::make_shared<brambletest::ScreenListener>());
        mOk = AirPlayReceiverServerCreate(&mServer) == kNoErr &&
              airplay::testing::Phone::startSession(kAirPlayTransportType_WiFi) == kNoErr;
        mSession = airplay::testing::Phone::session();
        mManager->setAirPlaySession(mSession);
        mPlayer = CinemoMediaEngineUtils::getInstance();
        mPlayer->setCoordinate(0, 0, 1280, 720);
        mOk = mOk && mPlayer->init() == kNoErr && mPlayer->screenSetup() == kNoErr;
    }
    ~ScreenSession()
    {
        mPlayer->exit();
        mManager->setAirPlaySession(nullptr);
        mManager->setScreenStreamListener(nullptr);
        mManager->setHUProperty(nullptr);
        airplay::testing::Phone::reset();
        if (mServer != nullptr) {
            CFRelease(mServer);
        }
        airplay::testing::setScreenStreamFunctions(nullptr);
    }
    bool ok() const { return mOk; }

    // One stream of the file's units; the nanoseconds from its first unit to the end of its stop,
    // or a negative number when a unit was refused.
    double play(const airplay::testing::ScreenStreamFile& file)
    {
        if (airplay::setUpScreenStream(mSession, 1280, 720, file.avcc) != kNoErr ||
            airplay::startScreenStream(mSession) != kNoErr) {
            return -1;
        }
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < file.units.size(); ++i) {
            // A measurement's cost added to our side is spent on each unit's way in.
            zorv::bench::burnOursCost();
            if (airplay::sendScreenFrame(mSession, file.units[i], (i + 1) * 33333333ULL) != kNoErr) {
                airplay::tearDownScreenStream(mSession);
                return -1;
            }
        }
        airplay::stopScreenStream(mSession);
        const double elapsed = zorv::bench::elapsedSince<std::nano>(start);
        return airplay::tearDownScreenStream(mSession) == kNoErr ? elapsed : -1;
    }

private:
    std::shared_ptr<CarPlayContextManager> mManager;
    std::shared_ptr<CinemoMediaEngineUtils> mPlayer;
    AirPlayReceiverServerRef mServer = nullptr;
    AirPlayReceiverSessionRef mSession = nullptr;
    bool mOk = false;
};

void BM_ScreenStreamAgainstBareDecoding(benchmark::State& state)
{
    airplay::testing::ScreenStreamFile file;
    if (!airplay::testing::readScreenStreamFile(BENCH_SCREEN_STREAM, file)) {
        state.SkipWithError("the committed stream could not be read");
        return;
    }
    const std::vector<std::vector<uint8_t>> units = airplay::testing::annexBUnits(file);
    const double unitsPerSample = static_cast<double>(units.size());
    // Both sides, and the threads the session starts, on this processor at the lowest real-time
    // priority: a stream takes tens of milliseconds, in which the machine's other work took the
    // processor for slices in some samples and not in others.
    const zorv::bench::RealTimeOnOneProcessor sameProcessor;
    ScreenSession session;
    if (!session.ok()) {
        state.SkipWithError("the session or the video player could not be set up");
        return;
    }
    zorv::bench::BareScreenStream bareStream;
    std::vector<double> streamNs, bareNs;
    size_t sample = 0;
    for (auto _ : state) {
        double stream = -1;
        uint64_t decoded = 0;
        double bare = 0;
        size_t pictures = 0;
        zorv::bench::sideByTurns(
            sample++,
            [&] {
                mediasdk::resetVideoRecord();
                stream = session.play(file);
                decoded = mediasdk::videoCounts().frames;
            },
            [&] { bare = bareStream.play(units, pictures); });
        if (stream < 0 || decoded != units.size() || pictures != units.size()) {
            state.SkipWithError(stream < 0 ? "the screen stream refused a unit" : "not every unit was decoded");
            break;
        }
        streamNs.push_back(stream / unitsPerSample);
        bareNs.push_back(bare / unitsPerSample);
    }
    zorv::bench::reportPairsAgainstBare(state, "ns per unit", streamNs, bareNs, kScreenGoalRatio);
    zorv::bench::reportExpectedCostChange(state, zorv::bench::oursCostUs() * 1000, bareNs);
    state.counters["held"] = sameProcessor.held() ? 1 : 0;
}
BENCHMARK(BM_ScreenStreamAgainstBareDecoding)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(zorv::bench::iterations(61));

} // namespace

BENCHMARK_MAIN();
