// The committed H.264 stream (2 s of 1280x720 at 30 frames per second) as a HiCar phone's screen:
// each access unit, in Annex-B form, handed to HiCarMediaManager as the SDK's video callback
// hands it (a buffer of its own), queued by the video player and written by its frame thread
// into the media-SDK stand-in's projection source, which decodes it with libavcodec. Against it,
// bare libavcodec decoding of the same units with the same decoder settings. Each sample times
// one stream from its first unit until the decoder has put out its last picture: ours from the
// first writeVideobuffer until the stand-in has decoded every unit and the stream's stop has
// drained the decoder, the bare side from its first unit to draining its decoder; the media
// chain's set-up (the engine start, the format, the cue; the bare decoder's opening) is a cost
// per session and stays outside. The
// two take turns in one run, each going first in every other sample, on one processor (the
// stream decodes on the player's threads, the bare side on the benchmark's). The figures are the
// medians per unit, their ratio and the goal: the stream takes at most 1.2 times bare decoding.
#include <benchmark/benchmark.h>

#include "bench/BareH264Decode.h"
#include "bench/GoalRatio.h"
#include "bench/InjectedCost.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "morvin/impl/media/HiCarMediaManager.h"
#include "platform/airplay/testing/MediaFiles.h"
#include "platform/mediasdk/VideoRecord.h"
#include "platform/mediasdk/cinemo/CinemoVideo.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr double kScreenGoalRatio = 1.2;

struct HiCarScreenBenchSettings {
    HiCarScreenBenchSettings()
    {
        setenv("PLUMEX_LOG_LEVEL", "error", 0);
        setenv("HICAR_DUMP_DIR", "/nonexistent/hicar-dump/", 1);
        setenv("HICAR_VIDEO_RUNTIME_DIR", "/nonexistent/run", 1);
        zorv::bench::keepFreedMemory();
    }
};
__attribute__((init_priority(101))) HiCarScreenBenchSettings gScreenSettings;

// One session's screen: the media chain built, the projection started and alive. Answers the
// nanoseconds from the first unit to the drained decoder, or a negative number on a failure.
double playThroughEngine(const std::vector<std::vector<uint8_t>>& units)
{
    morvin::HiCarMediaManager& media = morvin::HiCarMediaManager::getInstance();
    media.ConfigVideo(morvin::screenProperty{7, 0, 0, 1280, 720, 0, 0, 1280, 720});
    if (media.EngineInit() != 0) {
        return -1;
    }
    media.StartProjection();
    while (!media.cinemoPlayer()->projectionAlive()) {
        std::this_thread::yield();
    }
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < units.size(); ++i) {
        // A measurement's cost added to our side is spent on each unit's way in.
        zorv::bench::burnOursCost();
        auto frame = std::make_unique<uint8_t[]>(units[i].size());
        std::copy(units[i].begin(), units[i].end(), frame.get());
        media.writeVideobuffer(std::move(frame), static_cast<uint32_t>(units[i].size()), static_cast<int64_t>(i));
    }
    // Waited for, not looked at: a look every so often would take the processor from the
    // decoding thread, which runs on the same one (see the case).
    if (!mediasdk::waitForVideoUnits(units.size(), std::chrono::minutes(1))) {
        media.Release();
        return -1;
    }
    // The stream's stop puts out what the decoder still holds.
    media.PauseProjection();
    media.cinemoPlayer()->getVideoPlayer().EngineVideoStop();
    const double elapsed = zorv::bench::elapsedSince<std::nano>(start);
    media.Release();
    return elapsed;
}

void BM_HiCarScreenAgainstBareDecoding(benchmark::State& state)
{
    airplay::testing::ScreenStreamFile file;
    if (!airplay::testing::readScreenStreamFile(BENCH_SCREEN_STREAM, file)) {
        state.SkipWithError("the committed stream could not be read");
        return;
    }
    const std::vector<std::vector<uint8_t>> units = airplay::testing::annexBUnits(file);
    const double unitsPerSample = static_cast<double>(units.size());
    std::vector<double> streamNs, bareNs;
    // The player's threads and the bare decoding take this processor at the lowest real-time
    // priority: at the normal priority the machine's other work still took it for slices in
    // some samples and not in others (1.26 once in a run beside 8 busy loops, 0.88 to 1.08 in
    // the others).
    const zorv::bench::RealTimeOnOneProcessor sameProcessor;
    for (auto _ : state) {
        double stream = -1;
        uint64_t decoded = 0;
        double bare = -1;
        size_t pictures = 0;
        zorv::bench::sideByTurns(
            streamNs.size(),
            [&] {
                mediasdk::resetVideoRecord();
                stream = playThroughEngine(units);
                decoded = mediasdk::videoCounts().frames;
            },
            [&] { bare = zorv::bench::bareH264Decode(units, pictures); });
        if (stream < 0 || decoded != units.size() || pictures != units.size()) {
            state.SkipWithError(stream < 0 ? "the media chain could not be built" : "not every unit was decoded");
            break;
        }
        streamNs.push_back(stream / unitsPerSample);
        bareNs.push_back(bare / unitsPerSample);
    }
    // The held processor's speed moves between samples (see below): the ratio is the median of
    // the pairs' own, each pair taken back to back.
    zorv::bench::reportPairsAgainstBare(state, "ns per unit", streamNs, bareNs, kScreenGoalRatio);
    zorv::bench::reportExpectedCostChange(state, zorv::bench::oursCostUs() * 1000, bareNs);
    state.counters["held"] = sameProcessor.held() ? 1 : 0;
}
// 91 samples a side: the held processor's speed moves within a run with the machine's other work
// (the same bare decoding took 0.76 to 1.69 ms a unit in one run), so that with 31 the medians of
// the two sides could fall in different phases of it; runs without a cost then spread by 0.03
// (1.006 to 1.039), half the change of a cost of 70 us a unit.
BENCHMARK(BM_HiCarScreenAgainstBareDecoding)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(zorv::bench::iterations(91));

} // namespace

BENCHMARK_MAIN();
