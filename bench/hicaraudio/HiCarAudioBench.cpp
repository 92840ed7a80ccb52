// A HiCar call's microphone path, 10.7 ms blocks (256 frames at 24 kHz): the car's eight-channel
// microphone array and the phone's downlink (512 samples at 48 kHz) go into the engine's echo
// canceller (HiCarNuanceECNR over the SSE stand-in with its speexdsp echo cancellation on), which
// converts the downlink to 24 kHz with the shared sample-rate converter, cancels the downlink's
// echo from the first microphone and hands the cleaned mono block to the audio handler engine's
// microphone queue, from which the phone takes it (CAudioHandlerEngine::onDataCallback and
// takeMicData). Against it, the bare work: libsamplerate's src_process on the same converter
// type and ratio, the first microphone taken out of the array, speexdsp's echo cancellation
// with the same frame and tail lengths, and a copy of the block. Every block of ours must reach
// the phone's queue whole, or the case fails. The two take turns in one run, each going first
// in every other sample; the figures are the medians per block, their ratio and the goal: the
// engine's path takes at most 1.5 times the bare work.
#include <benchmark/benchmark.h>

#include "bench/GoalRatio.h"
#include "bench/InjectedCost.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "morvin/impl/media/CAudioHandlerEngine.h"
#include "morvin/impl/media/ecnr/HiCarNuanceECNR.h"
#include "platform/sse/SseStandIn.h"
#include "testsupport/FreePort.h"
#include "testsupport/TempDir.h"

#include <samplerate.h>
#include <speex/speex_echo.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr double kAudioGoalRatio = 1.5;
constexpr int kFrames = 256;           // per block at 24 kHz
constexpr int kMicChannels = 8;
constexpr int kDownlinkSamples = 512;  // per block at 48 kHz
constexpr int kEchoTailSamples = 3072;  // the SSE stand-in's
constexpr int kBlocksPerSample = 200;

using Clock = std::chrono::steady_clock;

// At the level of a head unit in the car, set before any static object logs its first line.
struct HiCarAudioBenchLogLevel {
    HiCarAudioBenchLogLevel() { setenv("PLUMEX_LOG_LEVEL", "error", 0); }
};
__attribute__((init_priority(101))) HiCarAudioBenchLogLevel gLogLevel;

// The media folders and the SSE module's settings, set before the echo canceller reads them.
struct HiCarAudioBenchSettings {
    HiCarAudioBenchSettings()
    {
        for (const char* folder : {"dump", "sse"}) {
            ::mkdir(dir.file(folder).c_str(), 0700);
        }
        setenv("HICAR_DUMP_DIR", (dir.file("dump") + "/").c_str(), 1);
        setenv("SSE_DATASET_DIR", dir.file("sse").c_str(), 1);
        setenv("SSE_DATASET_DEFAULT_DIR", dir.file("none").c_str(), 1);
        setenv("SSE_EXT_AMP_MARKER", dir.file("noamp").c_str(), 1);
        setenv("SSE_DEBUG_PORT_BASE", std::to_string(zorv::test::freeLoopbackPort()).c_str(), 1);
        std::ofstream(dir.file("sse") + "/RTK52V_HF_CARPLAY_TEL-WB.scd") << "dataset";
    }
    zorv::test::TempDir dir;
};

// A spoken-like signal: two tones that change with the block.
std::vector<std::int16_t> signal(std::size_t samples, double rate, double frequency, double level)
{
    std::vector<std::int16_t> out(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / rate;
        out[i] = static_cast<std::int16_t>(level * (std::sin(2 * M_PI * frequency * t) +
                                                    0.5 * std::sin(2 * M_PI * 3.1 * frequency * t)));
    }
    return out;
}

struct Blocks {
    std::vector<std::int16_t> array;     // kBlocksPerSample blocks of kFrames x kMicChannels
    std::vector<std::int16_t> downlink;  // kBlocksPerSample blocks of kDownlinkSamples
};

Blocks makeBlocks()
{
    Blocks blocks;
    const std::vector<std::int16_t> voice = signal(kFrames * kBlocksPerSample, 24000, 220, 3000);
    const std::vector<std::int16_t> far = signal(kDownlinkSamples * kBlocksPerSample, 48000, 330, 6000);
    blocks.downlink = far;
    blocks.array.resize(voice.size() * kMicChannels);
    for (std::size_t frame = 0; frame < voice.size(); ++frame) {
        // Every microphone hears the driver and the echo of the downlink.
        const std::int16_t echo = static_cast<std::int16_t>(far[std::min(frame * 2, far.size() - 1)] / 4);
        for (int channel = 0; channel < kMicChannels; ++channel) {
            blocks.array[frame * kMicChannels + channel] = static_cast<std::int16_t>(voice[frame] / (channel + 1) + echo);
        }
    }
    return blocks;
}

void BM_CallMicrophoneBlocks(benchmark::State& state)
{
    static const HiCarAudioBenchSettings settings;
    // Both sides run on this thread, held on its processor at the lowest real-time priority
    // before the echo canceller starts its debug link's threads, which take the same: at the
    // normal priority a loaded machine took the processor for slices in some of the ten samples
    // and not in others (0.92 to 1.51 from run to run at the same tree).
    const zorv::bench::RealTimeOnOneProcessor sameProcessor;
    const Blocks blocks = makeBlocks();
    sse::testing::reset();
    sse::testing::setEchoCancellation(true);
    morvin::HiCarNuanceECNR ecnr;
    ecnr.setSampleFrames(kFrames);
    ecnr.setMicChannels(kMicChannels);
    ecnr.setSampleRate(48000);
    ecnr.setBytesPerFrame(2);
    ecnr.setEnable(true);
    morvin::CAudioHandlerEngine& engine = morvin::CAudioHandlerEngine::getInstance();

    int error = 0;
    SRC_STATE* bareConverter = src_new(SRC_SINC_BEST_QUALITY, 1, &error);
    SpeexEchoState* bareEcho = speex_echo_state_init(kFrames, kEchoTailSamples);
    int rate = 24000;
    if (ecnr.prepare() != 0 || ecnr.start() != 0 || bareConverter == nullptr || bareEcho == nullptr) {
        state.SkipWithError("the echo canceller or the bare converter could not be set up");
        return;
    }
    speex_echo_ctl(bareEcho, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
    std::vector<float> bareIn(kDownlinkSamples);
    std::vector<float> bareOut(kDownlinkSamples);
    std::vector<std::int16_t> reference(kFrames);
    std::vector<std::int16_t> mic(kFrames);
    std::vector<std::int16_t> cleaned(kFrames);
    std::vector<std::uint8_t> bareQueue(kFrames * 2 * kBlocksPerSample);
    std::vector<std::uint8_t> pulled(4096);
    std::vector<double> oursUs;
    std::vector<double> bareUs;
    std::size_t oursBytes = 0;
    std::size_t bareBytes = 0;

    std::size_t shortBlocks = 0;
    const auto ours = [&] {
        engine.takeMicData(pulled.data(), engine.micDataBytes());  // an empty queue to start
        const auto start = Clock::now();
        for (int block = 0; block < kBlocksPerSample; ++block) {
            const auto* array = reinterpret_cast<const unsigned char*>(blocks.array.data() + block * kFrames * kMicChannels);
            const auto* downlink = reinterpret_cast<const unsigned char*>(blocks.downlink.data() + block * kDownlinkSamples);
            // A measurement's cost added to our side is spent on each block's way into the echo
            // canceller.
            zorv::bench::burnOursCost();
            ecnr.insertMicInBuffer(array, kFrames * kMicChannels * 2);
            ecnr.insertRecvInBuffer(downlink, kDownlinkSamples * 2);
            ecnr.process();
            unsigned char out[4096];
            const unsigned long taken = ecnr.extractMicOutBuffer(out, sizeof out);
            morvin::CAudioHandlerEngine::onDataCallback(out, taken);
            // Every block reaches the phone's queue whole: a block lost or cut costs nothing.
            const std::size_t queued = engine.takeMicData(pulled.data(), pulled.size());
            shortBlocks += queued == kFrames * 2 ? 0 : 1;
            oursBytes += queued;
        }
        oursUs.push_back(zorv::bench::elapsedSince<std::micro>(start) / kBlocksPerSample);
    };
    const auto bare = [&] {
        const auto start = Clock::now();
        std::size_t queued = 0;
        for (int block = 0; block < kBlocksPerSample; ++block) {
            const std::int16_t* array = blocks.array.data() + block * kFrames * kMicChannels;
            src_short_to_float_array(blocks.downlink.data() + block * kDownlinkSamples, bareIn.data(), kDownlinkSamples);
            SRC_DATA data{};
            data.data_in = bareIn.data();
            data.data_out = bareOut.data();
            data.input_frames = kDownlinkSamples;
            data.output_frames = kDownlinkSamples;
            data.src_ratio = 0.5;
            src_process(bareConverter, &data);
            std::fill(reference.begin(), reference.end(), 0);
            src_float_to_short_array(bareOut.data(), reference.data(),
                                     static_cast<int>(std::min<long>(data.output_frames_gen, kFrames)));
            for (int frame = 0; frame < kFrames; ++frame) {
                mic[frame] = array[frame * kMicChannels];
            }
            speex_echo_cancellation(bareEcho, mic.data(), reference.data(), cleaned.data());
            std::memcpy(bareQueue.data() + queued, cleaned.data(), kFrames * 2);
            queued += kFrames * 2;
        }
        bareBytes += queued;
        bareUs.push_back(zorv::bench::elapsedSince<std::micro>(start) / kBlocksPerSample);
    };
    size_t sample = 0;
    for (auto _ : state) {
        zorv::bench::sideByTurns(sample++, ours, bare);
    }
    ecnr.stop();
    ecnr.release();
    src_delete(bareConverter);
    speex_echo_state_destroy(bareEcho);
    benchmark::DoNotOptimize(bareQueue.data());
    state.counters["engine_bytes_to_phone"] = static_cast<double>(oursBytes);
    state.counters["bare_bytes"] = static_cast<double>(bareBytes);
    state.counters["short_blocks"] = static_cast<double>(shortBlocks);
    if (shortBlocks > 0) {
        zorv::bench::caseFailed() = true;
        state.SkipWithError("blocks of cleaned microphone data did not reach the phone's queue whole");
        return;
    }
    // A sample takes 70 to 150 ms, over which the held processor's speed moves twofold: the ratio
    // is the median of the pairs' own, each pair taken back to back (the medians' ratio read 0.91
    // and 1.37 in some runs where the others read 1.02 to 1.06).
    zorv::bench::reportPairsAgainstBare(state, "us per block", oursUs, bareUs, kAudioGoalRatio);
    zorv::bench::reportExpectedCostChange(state, zorv::bench::oursCostUs(), bareUs);
    state.counters["held"] = sameProcessor.held() ? 1 : 0;
}
BENCHMARK(BM_CallMicrophoneBlocks)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(zorv::bench::iterations(30));

} // namespace

int main(int argc, char** argv)
{
    return zorv::bench::runCases(argc, argv);
}
