// 10 ms blocks of 16-bit mono from 16000 to 24000 Hz (the echo canceller's up-conversion)
// through the shared SampleRateConverter, against libsamplerate's own src_process with the same
// converter type, ratio and blocks, the two taking turns in one run, each going first in every
// other sample, on one processor at the lowest real-time priority (`held`: beside other work on
// that processor, which side lost a time slice to it in a sample set a run's figure). The figures
// are the medians per block, the median of each sample's two sides' ratio (the processor's speed
// moves between stretches of samples on a shared machine, and each side's own median fell where
// it put it) and the goal: the converter takes at most 1.2 times the bare calls.
#include <benchmark/benchmark.h>

#include "bench/GoalRatio.h"
#include "bench/InjectedCost.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "samplerate/SampleRateConverter.h"

#include <samplerate.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kInputRate = 16000;
constexpr double kOutputRate = 24000;
constexpr int kBlockSamples = 160;
constexpr int kBlocksPerSample = 100;
constexpr double kGoalRatio = 1.2;

struct CarPlayAudioBenchSettings {
    CarPlayAudioBenchSettings() { setenv("AIRPLAY_LOG_CONTROL", ".*:level=error", 0); }
};
__attribute__((init_priority(101))) CarPlayAudioBenchSettings gSettings;

std::vector<int16_t> speech()
{
    std::vector<int16_t> samples(kBlockSamples * kBlocksPerSample);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(6000 * std::sin(2 * M_PI * 310 * static_cast<double>(i) / kInputRate) +
                                          2000 * std::sin(2 * M_PI * 1270 * static_cast<double>(i) / kInputRate));
    }
    return samples;
}

// The bare form: the same steps a caller of libsamplerate takes for one block.
size_t bareBlock(SRC_STATE* state, const int16_t* block, std::vector<float>& in, std::vector<float>& out,
                 std::vector<int16_t>& result)
{
    src_short_to_float_array(block, in.data(), kBlockSamples);
    SRC_DATA data{};
    data.data_in = in.data();
    data.data_out = out.data();
    data.input_frames = kBlockSamples;
    data.output_frames = static_cast<long>(out.size());
    data.src_ratio = kOutputRate / kInputRate;
    src_process(state, &data);
    src_float_to_short_array(out.data(), result.data(), static_cast<int>(data.output_frames_gen));
    return static_cast<size_t>(data.output_frames_gen) * 2;
}

void BM_UpConversionOfTenMillisecondBlocks(benchmark::State& state)
{
    const std::vector<int16_t> input = speech();
    zorv::SampleRateConverter converter(2048);
    int error = 0;
    SRC_STATE* bare = src_new(SRC_SINC_BEST_QUALITY, 1, &error);
    if (converter.prepare(1, 2, kOutputRate, kInputRate) != 0 || bare == nullptr) {
        state.SkipWithError("a converter could not be made");
        return;
    }
    std::vector<float> in(kBlockSamples), out(4096);
    std::vector<int16_t> result(4096);
    std::vector<double> converterUs, bareUs;
    size_t sink = 0;
    const auto converterRun = [&] {
        const auto start = Clock::now();
        for (int block = 0; block < kBlocksPerSample; ++block) {
            const void* output = nullptr;
            size_t bytes = 0;
            // A cost for our side alone, when one is set: before each block handed to the
            // converter.
            zorv::bench::burnOursCost();
            converter.convertSampleRate(input.data() + block * kBlockSamples, kBlockSamples * 2, &output, &bytes);
            sink += bytes;
        }
        converterUs.push_back(zorv::bench::elapsedSince<std::micro>(start) / kBlocksPerSample);
    };
    const auto bareRun = [&] {
        const auto start = Clock::now();
        for (int block = 0; block < kBlocksPerSample; ++block) {
            sink += bareBlock(bare, input.data() + block * kBlockSamples, in, out, result);
        }
        bareUs.push_back(zorv::bench::elapsedSince<std::micro>(start) / kBlocksPerSample);
    };
    const zorv::bench::RealTimeOnOneProcessor held;
    for (auto _ : state) {
        zorv::bench::sideByTurns(converterUs.size(), converterRun, bareRun);
    }
    state.counters["held"] = held.held() ? 1 : 0;
    src_delete(bare);
    benchmark::DoNotOptimize(sink);
    zorv::bench::reportPairsAgainstBare(state, "us per block", converterUs, bareUs, kGoalRatio);
    zorv::bench::reportExpectedCostChange(state, zorv::bench::oursCostUs(), bareUs);
}
// A fixed count of samples: timed for half a second, a noisy minute left a median of ten.
BENCHMARK(BM_UpConversionOfTenMillisecondBlocks)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(zorv::bench::iterations(41));

} // namespace

BENCHMARK_MAIN();
