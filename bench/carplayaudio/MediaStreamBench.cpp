// A 48 kHz stereo media stream of a wireless session through the plug-in's stream functions and
// its engine into the sound stand-in's device (run as fast as it is fed), against a bare player
// of the same stream on a bare ALSA "null" PCM of the same buffer and period: what a head unit's
// sound card costs at the least. The stand-in's device is set to discard what it plays as well
// (PLATFORM_SOUND_PLAYBACK=null), so that both sides write into a null sink and neither pays for
// keeping the audio. Each side plays 60 s of audio in the stream's 40 ms chunks; the time runs
// from the device's first write to the write that took the last frame, as the stand-in stamps
// its device (sound::testing::PlayedSpan) and as the bare loop times itself. Set-up and
// tear-down on either side (the stream's set-up and start with its output thread, the bare
// device's open; the close) are costs per stream, not per frame, and stay outside. The two take
// turns in one run, each going first in every other sample, on one processor at a real-time
// priority (`held`), so that other work on that processor takes no slice of either. The figures
// are the medians per frame, their ratio and the goal: the stream takes at most 1.2 times the
// bare player.
#include <benchmark/benchmark.h>

#include "bench/GoalRatio.h"
#include "bench/InjectedCost.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "libbramble/Sources/Sorrel2022/CarPlayAudio.h"
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/tests/HeadUnitProperty.h"
#include "platform/airplay/Clock.h"
#include "platform/airplay/SessionStreams.h"
#include "platform/airplay/StreamPlugin.h"
#include "platform/airplay/testing/Phone.h"
#include "platform/sound/SoundStandIn.h"

#include <alsa/asoundlib.h>
#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {

using StreamBenchClock = std::chrono::steady_clock;

constexpr uint32_t kMediaRate = 48000;
constexpr uint32_t kMediaChannels = 2;
constexpr uint32_t kFrameBytes = kMediaChannels * 2;
constexpr uint32_t kMediaAppId = 160;
constexpr snd_pcm_uframes_t kBufferFrames = 1920;
constexpr snd_pcm_uframes_t kPeriodFrames = 480;
constexpr size_t kPeriodsPerSample = 6000; // 60 s of audio
constexpr snd_pcm_uframes_t kChunkFrames = 1920; // what the stream plays at a time: 40 ms
constexpr size_t kPhoneAudioBytes = 64 * 1024; // what the phone may have waiting
constexpr double kStreamGoalRatio = 1.2;

const std::filesystem::path& soundDirectory()
{
    static const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("bench-carplay-stream-" + std::to_string(::getpid()));
    return directory;
}

// The devices run as fast as they are fed and discard what they play, in a folder of the
// benchmark's own; no debug file.
struct MediaStreamBenchSettings {
    MediaStreamBenchSettings()
    {
        setenv("AIRPLAY_LOG_CONTROL", ".*:level=error", 0);
        setenv("PLATFORM_SOUND_REALTIME", "0", 1);
        setenv("PLATFORM_SOUND_PLAYBACK", "null", 1);
        setenv("PLATFORM_SOUND_DIR", soundDirectory().c_str(), 1);
        setenv("BRAMBLE_DEBUG_CONFIG", (soundDirectory() / "carplay.conf").c_str(), 1);
        // The plug-in of the build tree, as an installed system names its own.
        setenv("PAVANE_MEDIA_PLUGIN", BENCH_MEDIA_PLUGIN, 0);
    }
};
__attribute__((init_priority(101))) MediaStreamBenchSettings gStreamSettings;

// The phone's audio: a pattern that never holds a zero byte, then the silence the output
// callback hands out for want of more. The bare loop writes these same bytes.
std::vector<uint8_t> mediaFrames()
{
    std::vector<uint8_t> frames(kPeriodsPerSample * kPeriodFrames * kFrameBytes, 0);
    for (size_t i = 0; i < kPhoneAudioBytes; ++i) {
        frames[i] = static_cast<uint8_t>(i % 251 + 1);
    }
    return frames;
}

// A bare ALSA "null" PCM, configured on its own so that nothing of the machine's ALSA set-up is
// involved.
snd_pcm_t* openNullPcm()
{
    const std::string text = "pcm.bare { type null }";
    snd_config_t* top = nullptr;
    snd_input_t* input = nullptr;
    snd_pcm_t* pcm = nullptr;
    if (snd_config_top(&top) < 0) {
        return nullptr;
    }
    if (snd_input_buffer_open(&input, text.c_str(), static_cast<ssize_t>(text.size())) == 0) {
        if (snd_config_load(top, input) == 0) {
            snd_pcm_open_lconf(&pcm, "bare", SND_PCM_STREAM_PLAYBACK, 0, top);
        }
        snd_input_close(input);
    }
    snd_config_delete(top);
    if (pcm == nullptr) {
        return nullptr;
    }
    snd_pcm_hw_params_t* params = nullptr;
    snd_pcm_hw_params_alloca(&params);
    snd_pcm_uframes_t buffer = kBufferFrames;
    snd_pcm_uframes_t period = kPeriodFrames;
    if (snd_pcm_hw_params_any(pcm, params) < 0 ||
        snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm, params, SND_PCM_FORMAT_S16_LE) < 0 ||
        snd_pcm_hw_params_set_channels(pcm, params, kMediaChannels) < 0 ||
        snd_pcm_hw_params_set_rate(pcm, params, kMediaRate, 0) < 0 ||
        snd_pcm_hw_params_set_buffer_size_near(pcm, params, &buffer) < 0 ||
        snd_pcm_hw_params_set_period_size_near(pcm, params, &period, nullptr) < 0 ||
        snd_pcm_hw_params(pcm, params) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

// The rate the device plays at, as the player was given it.
unsigned deviceRate(snd_pcm_t* pcm)
{
    snd_pcm_hw_params_t* params = nullptr;
    snd_pcm_hw_params_alloca(&params);
    unsigned rate = 0;
    if (snd_pcm_hw_params_current(pcm, params) < 0 || snd_pcm_hw_params_get_rate(params, &rate, nullptr) < 0) {
        return 0;
    }
    return rate;
}

// The bare form: what a minimal player of this stream does for each chunk of the phone's audio,
// in the chunks the stream plays (40 ms, the device's buffer): wait until the device has room
// for it, read the room with the device's delay, read the streaming library's up-ticks clock and
// turn the two into the time the chunk will be heard (the phone is told so with each chunk it
// hands out, on the library's clock, which only the library can read: a device's time stamps
// are on a clock of ALSA's), take the chunk of the phone's audio into the buffer it plays from
// (what arrived, then silence for want of more, as the phone hands it out), and write it. The
// time runs from the first chunk's write until the device has taken the last, as the stand-in
// stamps the stream's device; opening and closing stay outside. Returns it in nanoseconds, or
// a negative number when the device did not open or failed.
double bareLoop(const std::vector<uint8_t>& frames)
{
    snd_pcm_t* pcm = openNullPcm();
    if (pcm == nullptr) {
        return -1;
    }
    const unsigned rate = deviceRate(pcm);
    if (rate == 0) {
        snd_pcm_close(pcm);
        return -1;
    }
    snd_pcm_status_t* status = nullptr;
    snd_pcm_status_alloca(&status);
    std::vector<uint8_t> chunk(kChunkFrames * kFrameBytes);
    std::mutex phoneQueue;
    const size_t total = frames.size() / kFrameBytes;
    StreamBenchClock::time_point start;
    for (size_t done = 0; done < total;) {
        if (snd_pcm_wait(pcm, 20) < 0 || snd_pcm_status(pcm, status) < 0) {
            snd_pcm_close(pcm);
            return -1;
        }
        const uint64_t readingTime = UpTicks();
        const size_t room = std::min<size_t>(snd_pcm_status_get_avail(status), kChunkFrames);
        const size_t take = std::min(room, total - done);
        // When the chunk will be heard: the reading's time plus the device's delay.
        const uint64_t playTime =
            readingTime + static_cast<uint64_t>(snd_pcm_status_get_delay(status)) * airplay::kTicksPerSecond / rate;
        // The phone's audio that arrived, then silence for want of more, as the phone hands it;
        // the phone's queue is filled by the thread that receives it, so taking from it takes
        // its lock. The phone is told when the chunk will be heard.
        const size_t offset = done * kFrameBytes;
        const size_t bytes = take * kFrameBytes;
        const size_t arrived = offset < kPhoneAudioBytes ? std::min(bytes, kPhoneAudioBytes - offset) : 0;
        {
            std::lock_guard<std::mutex> lock(phoneQueue);
            std::memcpy(chunk.data(), frames.data() + offset, arrived);
            std::memset(chunk.data() + arrived, 0, bytes - arrived);
            benchmark::DoNotOptimize(playTime);
        }
        if (done == 0) {
            start = StreamBenchClock::now();
        }
        const snd_pcm_sframes_t written = snd_pcm_writei(pcm, chunk.data(), take);
        if (written < 0) {
            snd_pcm_close(pcm);
            return -1;
        }
        done += static_cast<size_t>(written);
    }
    const double elapsed = zorv::bench::elapsedSince<std::nano>(start);
    snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    return elapsed;
}

// A cost for our side alone, when one is set: spent on the stream's output thread each time the
// plug-in asks the phone for a chunk, before the phone's own callback fills it. The library hands
// the plug-in its callback through the stream functions the case gives it; the case gives it
// this one, which calls the library's. One media stream plays at a time.
struct PhoneOutput {
    AudioStreamOutputCallback_f callback = nullptr;
    void* context = nullptr;
};
PhoneOutput gPhoneOutput;

void phoneOutputAfterCost(uint32_t sampleTime, uint64_t hostTime, void* buffer, size_t length, void* context)
{
    zorv::bench::burnOursCost();
    const auto* phone = static_cast<const PhoneOutput*>(context);
    phone->callback(sampleTime, hostTime, buffer, length, phone->context);
}

void setOutputCallbackWithCost(AudioStreamRef stream, AudioStreamOutputCallback_f callback, void* context)
{
    gPhoneOutput = PhoneOutput{callback, context};
    AudioStreamSetOutputCallback(stream, callback != nullptr ? &phoneOutputAfterCost : nullptr, &gPhoneOutput);
}

// Once the stream has started: the threads the caller started at its own real-time priority (the
// stream's output thread takes the caller's processor and priority) go down to the lowest one,
// so that the caller, one above, is let in when the device has played what it waits for. The
// output thread writes into the null device without ever waiting, and would keep a caller of its
// own priority from its processor for good.
void lowerStartedThreads()
{
    int policy = SCHED_OTHER;
    sched_param mine{};
    if (pthread_getschedparam(pthread_self(), &policy, &mine) != 0 || policy != SCHED_FIFO) {
        return;
    }
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) {
        return;
    }
    const pid_t self = ::gettid();
    const sched_param lowest{sched_get_priority_min(SCHED_FIFO)};
    while (const dirent* entry = ::readdir(tasks)) {
        const pid_t thread = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
        sched_param param{};
        if (thread > 0 && thread != self && ::sched_getscheduler(thread) == SCHED_FIFO &&
            ::sched_getparam(thread, &param) == 0 && param.sched_priority == mine.sched_priority) {
            ::sched_setscheduler(thread, SCHED_FIFO, &lowest);
        }
    }
    ::closedir(tasks);
}

// A configured head unit in a wireless session of the stand-in's phone, its media stream driven
// by the plug-in.
class MediaSession {
public:
    MediaSession()
    {
        static const airplay::AudioStreamFunctions functions{
            &AudioStreamInitialize,
            &AudioStreamFinalize,
            &AudioStreamSetInputCallback,
            zorv::bench::oursCostUs() > 0 ? &setOutputCallbackWithCost : &AudioStreamSetOutputCallback,
            &AudioStreamSetFormat,
            &AudioStreamSetDelegateContext,
            &_AudioStreamCopyProperty,
            &_AudioStreamSetProperty,
            &AudioStreamPrepare,
            &AudioStreamStart,
            &AudioStreamStop};
        airplay::testing::setAudioStreamFunctions(&functions);
        mManager = CarPlayContextManager::getInstance();
        mManager->setHUProperty(pavanetest::makeHeadUnit());
        mOk = AirPlayReceiverServerCreate(&mServer) == kNoErr &&
              airplay::testing::Phone::startSession(kAirPlayTransportType_WiFi) == kNoErr;
        mSession = airplay::testing::Phone::session();
        mManager->setAirPlaySession(mSession);
        mManager->setWirelessSession(true);
    }
    ~MediaSession()
    {
        mManager->setAirPlaySession(nullptr);
        mManager->setWirelessSession(false);
        mManager->setHUProperty(nullptr);
        airplay::testing::Phone::reset();
        if (mServer != nullptr) {
            CFRelease(mServer);
        }
        airplay::testing::setAudioStreamFunctions(nullptr);
    }
    bool ok() const { return mOk; }

    // Plays the frames through the stream; the time in nanoseconds from its start until the
    // device has taken them all, or a negative number when the stream did not play.
    double play(const std::vector<uint8_t>& frames)
    {
        airplay::AudioStreamSetup setup;
        setup.audioType = "media";
        setup.format = airplay::linearPCMFormat(kMediaRate, kMediaChannels);
        if (airplay::setUpAudioStream(mSession, setup) != kNoErr ||
            airplay::sendAudio(mSession, setup.streamType, frames.data(), kPhoneAudioBytes) != kNoErr) {
            return -1;
        }
        if (airplay::startAudioStream(mSession, setup.streamType) != kNoErr) {
            return -1;
        }
        lowerStartedThreads();
        // The stand-in counts what its device took and stamps the span from its first write to
        // the call that took the last: the output thread's start and this thread's wake-up are
        // outside it, as the bare device's open is.
        sound::testing::PlayedSpan span;
        if (!sound::testing::waitForPlayed(kMediaAppId, frames.size(), std::chrono::minutes(1), span)) {
            airplay::tearDownAudioStream(mSession, setup.streamType);
            return -1;
        }
        const double elapsed = std::chrono::duration<double, std::nano>(span.reached - span.first).count();
        return airplay::tearDownAudioStream(mSession, setup.streamType) == kNoErr ? elapsed : -1;
    }

    // Closes the shared media device and forgets what it played, for the next sample.
    static void clear()
    {
        CarPlayAudio::closeMediaDevice(nullptr);
        sound::testing::reset();
    }

private:
    std::shared_ptr<CarPlayContextManager> mManager;
    AirPlayReceiverServerRef mServer = nullptr;
    AirPlayReceiverSessionRef mSession = nullptr;
    bool mOk = false;
};

void BM_MediaStreamAgainstBareNullPcm(benchmark::State& state)
{
    std::filesystem::create_directories(soundDirectory());
    const std::vector<uint8_t> frames = mediaFrames();
    const double framesPerSample = static_cast<double>(frames.size() / kFrameBytes);
    MediaSession session;
    if (!session.ok()) {
        state.SkipWithError("the phone's session could not be opened");
        return;
    }
    std::vector<double> streamNs, bareNs;
    // Both sides on one processor at a real-time priority: the bare loop and the benchmark's
    // thread one above the lowest, the stream's output thread at the lowest (see
    // lowerStartedThreads); the session's threads, started before, stay as they were.
    const zorv::bench::RealTimeOnOneProcessor held(1);
    for (auto _ : state) {
        // The sides take turns at going first.
        const bool bareFirst = streamNs.size() % 2 == 1;
        const double bareBefore = bareFirst ? bareLoop(frames) : 0;
        const double stream = session.play(frames);
        MediaSession::clear();
        const double bare = bareFirst ? bareBefore : bareLoop(frames);
        if (stream < 0 || bare < 0) {
            state.SkipWithError(stream < 0 ? "the media stream did not play" : "the null PCM could not be opened");
            break;
        }
        streamNs.push_back(stream / framesPerSample);
        bareNs.push_back(bare / framesPerSample);
    }
    std::filesystem::remove_all(soundDirectory());
    state.counters["held"] = held.held() ? 1 : 0;
    zorv::bench::reportAgainstBare(state, "ns per frame", streamNs, bareNs, kStreamGoalRatio);
}
// A sample takes well under a millisecond of play: 301 a side cost a second a run and hold the
// median where 31 spread from 1.06 to 1.21 between whole runs (goal 1.2).
BENCHMARK(BM_MediaStreamAgainstBareNullPcm)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(zorv::bench::iterations(301));

} // namespace
