// The playback loops of a started stream: the media loop pulls the phone's audio in step with
// the device; the phone loop plays the downlink that the echo canceller processed.
#include "libbramble/Sources/Sorrel2022/AudioRecovery.h"
#include "libbramble/Sources/Sorrel2022/AudioStatus.h"
#include "libbramble/Sources/Sorrel2022/CarPlayAudio.h"
#include "libbramble/Sources/Sorrel2022/JobSequence.h"
#include "libbramble/Sources/Sorrel2022/SorrelLog.h"
#include "platform/airplay/Clock.h"
#include "platform/airplay/Utilities.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sys/prctl.h>

namespace {

constexpr const char* kOutputSource = "Sources/Sorrel2022/CarPlayAudio";
constexpr uint64_t kPollTicks = airplay::kTicksPerMillisecond;
constexpr int kOutputWaitMs = 20;

// How long a session's end waits for the audio threads' references to their streams.
constexpr uint64_t kReleaseWaitTicks = 3 * airplay::kTicksPerSecond;

// The references the audio threads hold to their streams. A thread's last step lets go of its
// reference on the sequence's thread (the stream's finalize waits for the audio threads, so it
// cannot run on one of them); the count tells a session's end when every such reference is
// gone, so that no stream is finalized after the session that carried it.
struct StreamReleases {
    JobSequence sequence;
    // Guards owed: the audio threads count up, the sequence's thread down, a session's end
    // waits on released; a leaf.
    std::mutex mutex;
    std::condition_variable released;
    int owed = 0;
};

StreamReleases& streamReleases()
{
    static auto* releases = new StreamReleases();
    return *releases;
}

uint32_t outputFrames(uint32_t rate, uint32_t milliseconds)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(rate) * milliseconds * 1000 / 1000000);
}

} // namespace

// What one run of a playback loop keeps from one period to the next.
struct CarPlayAudio::OutputRun : AudioLoop {
    OutputRun(CarPlayAudio& audio, const char* threadFunction)
        : AudioLoop("output", audio.mOutputTracer, audio.mIsOutputPrepared, audio.mOutputLoopCount), name(threadFunction)
    {
    }

    const char* name; // the thread function, as the log lines name it
    // The phone loop: it plays the canceller's downlink, and takes a playback time-out as any
    // other playback error.
    bool phone = false;
    uint32_t rate = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t sampleBytes = 0;
    long maxFrames = 0;
    uint32_t stepFrames = 0;
    bool media = false;
    bool prefill = true;
    // The debug configuration's timing log or PCM dump is open for this run: both are opened
    // at the loop's start only, so a running stream without them skips its accounting of them.
    bool traced = false;
};

// What one period of the media loop carries from its status read to its accounting.
struct CarPlayAudio::OutputChunk {
    uint64_t hostTime = 0;
    long delay = 0;
    long avail = 0;
    long frames = 0;
    uint32_t bytes = 0;  // pulled for the device, then what the playback answered
    uint32_t pulled = 0; // pulled for the device, for the dump
};

void CarPlayAudio::outputLoopStart(AudioStreamRef stream, const char* threadName, std::ofstream& log,
                                   PCMDumpUtils& dump)
{
    retainStream(stream);
    mOutputTracer = ThreadDebugTracer::kThreadStart;
    mOutputLoopCount = 0;
    if (prctl(PR_SET_NAME, threadName, 0, 0, 0) != 0) {
        AUDIOLOG(kLogLevelWarning, "%s: failed to set thread name\n", threadName);
    }
    SetCurrentThreadPriority(1);
    AUDIOLOG(kLogLevelInfo, "%s: started, inStream = %p\n", threadName, static_cast<void*>(stream));
    AUDIOLOG(kLogLevelInfo, "%s: sampleRate = %d\n", threadName, mOutputPCMParams.sampleRate);
    log = startLogInterval(false);
    const auto values = debugValues();
    if (values->debug) {
        const std::string type = mAudioType != nullptr ? audioType() : "AltAudio";
        dump.startPCMDump(type + "_out_" + std::to_string(mOutputPCMParams.sampleRate / 1000) + "kHz_" +
                              std::to_string(mOutputPCMParams.channels) + "CH",
                          values->dumpFileLocation, values->pcmDump);
    }
    if (mIsInputEnabled) {
        mInputTask = launch(&CarPlayAudio::audioInputThread, stream);
        if (!mInputTask.future.valid()) PAVANE_RAISE(kNotPreparedErr, "mInputFuture.valid() == false");
    }
}

void CarPlayAudio::outputLoopEnd(AudioStreamRef stream, std::ofstream& log, PCMDumpUtils& dump)
{
    dump.stopPCMDump();
    stopLogInterval(log);
    releaseStream(stream);
}

CarPlayAudio::PeriodStep CarPlayAudio::recoverOutput(OutputRun& run, long error, int32_t step)
{
    if (!mIsOutputPrepared) {
        return PeriodStep::kEnd;  // the stream is being stopped
    }
    recoverStatusRead(run, error, step, run.name);
    return PeriodStep::kAgain;
}

void CarPlayAudio::retainStream(AudioStreamRef stream)
{
    if (stream == nullptr) {
        return;
    }
    CFRetain(stream);
    StreamReleases& releases = streamReleases();
    std::lock_guard<std::mutex> hold(releases.mutex);
    ++releases.owed;
}

void CarPlayAudio::releaseStream(AudioStreamRef stream)
{
    if (stream == nullptr) {
        return;
    }
    // The last reference finalizes the stream, whose engine then waits for this very thread;
    // and another holder may let go between a look at the count and the release. So the
    // release always happens on the release sequence's thread.
    if (CFGetRetainCount(stream) == 1) {
        AUDIOLOG(kLogLevelWarning, "%s: late stream finalize (%p)\n", "releaseStream", static_cast<void*>(stream));
    }
    StreamReleases& releases = streamReleases();
    releases.sequence.run([stream, &releases] {
        CFRelease(stream);
        {
            std::lock_guard<std::mutex> hold(releases.mutex);
            --releases.owed;
        }
        releases.released.notify_all();
    });
}

bool CarPlayAudio::waitForStreamReleases()
{
    StreamReleases& releases = streamReleases();
    std::unique_lock<std::mutex> hold(releases.mutex);
    const uint64_t deadline = UpTicks() + kReleaseWaitTicks;
    while (releases.owed > 0) {
        if (airplay::currentClock()->waitUntil(releases.released, hold, deadline) == std::cv_status::timeout &&
            releases.owed > 0) {
            AUDIOLOG(kLogLevelWarning, "%s: %d stream reference(s) of audio threads not let go in time\n",
                     "waitForStreamReleases", releases.owed);
            return false;
        }
    }
    return true;
}

void CarPlayAudio::audioOutputThread(AudioStreamRef stream)
{
    OutputRun run(*this, "audioOutputThread");
    OSStatus status = kNoErr;
    try {
        outputLoopStart(stream, "CPAudioOut", run.log, run.dump);
        run.pcm = mOutputPCMHandle;
        run.rate = mOutputPCMParams.sampleRate;
        run.bytesPerFrame = mFormat.mBytesPerFrame;
        run.maxFrames = static_cast<long>(outputFrames(run.rate, 40));
        run.media = mStreamType == kAirPlayStreamType_MainAudio || mStreamType == kAirPlayStreamType_MainHighAudio;
        run.traced = run.log.is_open() || run.dump.isOpen();
        while (mIsOutputPrepared && outputPeriod(run)) {
        }
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_SorrelAudio, kOutputSource, "audioOutputThread", status);
    }
    AUDIOLOG(kLogLevelInfo, "%s: exit (inStream=%p, underrun=%u, delay=%ld/%ld)\n", "audioOutputThread",
             static_cast<void*>(stream), run.errors, run.minDelay, run.maxDelay);
    outputLoopEnd(stream, run.log, run.dump);
}

// Fills the room the device has with silence before the phone's audio follows.
CarPlayAudio::PeriodStep CarPlayAudio::prefillOutput(OutputRun& run)
{
    long avail = 0;
    const PeriodStep room = readFirstRoom(run, avail);
    if (room != PeriodStep::kNext) {
        return room;
    }
    const long frames = avail > 0 ? avail : run.maxFrames;
    std::fill(mOutputBuffer.begin(), mOutputBuffer.end(), 0);
    return playFirstFill(run, static_cast<uint32_t>(frames) * run.bytesPerFrame, avail);
}

inline CarPlayAudio::PeriodStep CarPlayAudio::waitForOutputRoom(OutputRun& run)
{
    switch (waitForDevice(run, kOutputWaitMs, ThreadDebugTracer::kPcmWait2, ThreadDebugTracer::kPcmRecover2)) {
    case DeviceWait::kStopped:
        return PeriodStep::kEnd;
    case DeviceWait::kRecovered:
        run.prefill = true;
        return PeriodStep::kAgain;
    case DeviceWait::kTimedOut:
        return PeriodStep::kAgain;
    case DeviceWait::kReady:
        break;
    }
    if (run.timedOut && !mIsOutputPrepared) {
        return PeriodStep::kEnd;  // stopped while the wait after a time-out was logged
    }
    return PeriodStep::kNext;
}

// The room the device has now, with the time of the reading and the device's delay.
inline CarPlayAudio::PeriodStep CarPlayAudio::readOutputRoom(OutputRun& run, OutputChunk& chunk)
{
    mOutputTracer = ThreadDebugTracer::kGetAvail2;
    chunk.avail =
        getAvailDelayWithTimestamp(run.pcm, run.status.record, &chunk.hostTime, &chunk.delay, run.maxFrames);
    if (chunk.avail < 0) {
        if (recoverOutput(run, chunk.avail, ThreadDebugTracer::kPcmRecover3) == PeriodStep::kEnd) {
            return PeriodStep::kEnd;
        }
        run.prefill = true;
        return PeriodStep::kAgain;
    }
    run.minDelay = std::min(run.minDelay, chunk.delay);
    run.maxDelay = std::max(run.maxDelay, chunk.delay);
    chunk.frames = std::min(chunk.avail, run.maxFrames);
    if (chunk.frames == 0) {
        AUDIOLOG(kLogLevelVerbose, "%s: avail(%d). Maybe snd_pcm_wait() return timeout! (%u)\n",
                 "audioOutputThread", static_cast<int>(chunk.avail), mOutputLoopCount.load());
        run.timedOut = false;
        return PeriodStep::kAgain;
    }
    return PeriodStep::kNext;
}

// Pulls the phone's audio for the room, stamped with the time it will be heard.
inline CarPlayAudio::PeriodStep CarPlayAudio::pullOutput(OutputRun& run, OutputChunk& chunk)
{
    chunk.bytes = static_cast<uint32_t>(chunk.frames) * run.bytesPerFrame;
    mOutputTracer = ThreadDebugTracer::kOutputCallback;
    if (mOutputCallback != nullptr) {
        const uint64_t playTime =
            chunk.hostTime +
            (run.rate == 0 ? 0 : static_cast<uint64_t>(chunk.delay) * airplay::kTicksPerSecond / run.rate);
        mOutputCallback(run.sampleTime, playTime, mOutputBuffer.data(), chunk.bytes, mOutputContext);
    }
    silenceIfMuted();
    return mIsOutputPrepared ? PeriodStep::kNext : PeriodStep::kEnd;
}

// Plays what was pulled; a failed playback counts an underrun and fills the device again.
inline CarPlayAudio::PeriodStep CarPlayAudio::playOutput(OutputRun& run, OutputChunk& chunk)
{
    mOutputTracer = ThreadDebugTracer::kPlayback2;
    chunk.pulled = chunk.bytes;
    const int result = sl_playback(mOutputAppID, mOutputBuffer.data(), &chunk.bytes);
    countLoopCall(mOutputLoopCount);
    if (result == kSlTimeout) {
        playbackTimedOut(run, "");
        return PeriodStep::kEnd;
    }
    if (result != 0) {
        AUDIOLOG(kLogLevelError, "%s: sl_playback return error %d (%u)\n", "audioOutputThread", result,
                 mOutputLoopCount.load());
        ++run.errors;
        run.prefill = true;
    }
    return PeriodStep::kNext;
}

inline void CarPlayAudio::accountOutput(OutputRun& run, const OutputChunk& chunk)
{
    if (run.traced) {
        run.dump.writePCMDump(mOutputBuffer.data(), chunk.pulled);
        printLogInterval(run.log, run.rate, run.previousHostTime, chunk.hostTime, run.previousSampleTime,
                         run.sampleTime, chunk.avail, chunk.delay, 0);
    }
    run.sampleTime += static_cast<uint32_t>(chunk.frames);
    run.timedOut = false;
}

bool CarPlayAudio::outputPeriod(OutputRun& run)
{
    PeriodStep step = run.prefill ? prefillOutput(run) : PeriodStep::kNext;
    if (step == PeriodStep::kNext) {
        step = waitForOutputRoom(run);
    }
    OutputChunk chunk;
    if (step == PeriodStep::kNext) {
        step = readOutputRoom(run, chunk);
    }
    if (step == PeriodStep::kNext) {
        step = pullOutput(run, chunk);
    }
    if (step == PeriodStep::kNext) {
        step = playOutput(run, chunk);
    }
    if (step == PeriodStep::kNext) {
        accountOutput(run, chunk);
    }
    return step != PeriodStep::kEnd;
}

CarPlayAudio::PeriodStep CarPlayAudio::readFirstRoom(OutputRun& run, long& avail)
{
    mOutputTracer = ThreadDebugTracer::kGetAvail1;
    avail = getAvailDelayWithTimestamp(run.pcm, run.status.record, nullptr, nullptr, run.maxFrames);
    if (avail < 0) {
        return recoverOutput(run, avail, ThreadDebugTracer::kPcmRecover1);
    }
    AUDIOLOG(kLogLevelInfo, "%s: first stream's buffer state (avail = %d)\n", run.name, static_cast<int>(avail));
    return PeriodStep::kNext;
}

// Plays the first `bytes` of the output buffer; a failed playback backs off and fills again in
// the next period.
CarPlayAudio::PeriodStep CarPlayAudio::playFirstFill(OutputRun& run, uint32_t bytes, long avail)
{
    if (!mIsOutputPrepared) {
        return PeriodStep::kEnd;  // the stream is being stopped
    }
    mOutputTracer = ThreadDebugTracer::kPlayback1;
    const int result = sl_playback(mOutputAppID, mOutputBuffer.data(), &bytes);
    countLoopCall(mOutputLoopCount);
    if (result == kSlTimeout && !run.phone) {
        playbackTimedOut(run, "first ");
        return PeriodStep::kEnd;
    }
    if (result != 0) {
        AUDIOLOG(kLogLevelError, "%s: first sl_playback return error %d (%u)\n", run.name, result,
                 mOutputLoopCount.load());
        SleepForUpTicks(kAudioBackOffTicks);
        return PeriodStep::kAgain;
    }
    AUDIOLOG(kLogLevelInfo, "%s: first stream's buffer is filled (avail = %d)\n", run.name, static_cast<int>(avail));
    if (!run.phone && !mIsOutputPrepared) {
        return PeriodStep::kEnd;  // the stream is being stopped
    }
    run.prefill = false;
    return PeriodStep::kNext;
}

uint32_t CarPlayAudio::extractDownlink(const OutputRun& run, size_t frames)
{
    mOutputTracer = ThreadDebugTracer::kEcnrExtractRecvOut;
    const size_t asked = std::min(mOutputBuffer.size(), frames * run.sampleBytes);
    return static_cast<uint32_t>(mECNR.extractRecvOutBuffer(mOutputBuffer.data(), asked));
}

inline void CarPlayAudio::silenceIfMuted()
{
    if (mIsMuted) {
        std::fill(mOutputBuffer.begin(), mOutputBuffer.end(), 0);
    }
}

// A playback time-out ends the loop; on the shared media device it also has the device reopened
// at the next media prepare.
void CarPlayAudio::playbackTimedOut(const OutputRun& run, const char* first)
{
    AUDIOLOG(kLogLevelError, "%s: %ssl_playback timeout error (%s,%u)\n", run.name, first,
             run.media ? "Media" : "Other", mOutputLoopCount.load());
    if (run.media) {
        sReopenMediaDevice = true;
    }
}

void CarPlayAudio::phoneAudioOutputThread(AudioStreamRef stream)
{
    OutputRun run(*this, "phoneAudioOutputThread");
    run.phone = true;
    OSStatus status = kNoErr;
    try {
        outputLoopStart(stream, "PhoneAudioOut", run.log, run.dump);
        run.pcm = mOutputPCMHandle;
        run.rate = mOutputPCMParams.sampleRate;
        run.sampleBytes = mOutputPCMParams.bitsPerSample / 8;
        run.maxFrames = static_cast<long>(outputFrames(run.rate, 40));
        run.stepFrames = outputFrames(run.rate, 10);
        while (mIsOutputPrepared && phoneOutputPeriod(run)) {
        }
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_SorrelAudio, kOutputSource, "phoneAudioOutputThread", status);
    }
    AUDIOLOG(kLogLevelInfo, "%s: exit (inStream=%p, underrun=%u)\n", "phoneAudioOutputThread",
             static_cast<void*>(stream), run.errors);
    outputLoopEnd(stream, run.log, run.dump);
}

bool CarPlayAudio::phoneOutputPeriod(OutputRun& run)
{
    PeriodStep step = waitForDownlink();
    if (step == PeriodStep::kNext && run.prefill) {
        step = prefillPhoneOutput(run);
    }
    if (step == PeriodStep::kNext) {
        step = playDownlinkBlock(run);
    }
    return step != PeriodStep::kEnd;
}

// Waits until the capture thread's canceller has processed the downlink.
CarPlayAudio::PeriodStep CarPlayAudio::waitForDownlink()
{
    while (!mECNR.isProcessed()) {
        SleepForUpTicks(kPollTicks);
        if (!mIsOutputPrepared) {
            return PeriodStep::kEnd;  // the stream is being stopped
        }
    }
    return PeriodStep::kNext;
}

// Fills the room the device has with the downlink the canceller holds.
CarPlayAudio::PeriodStep CarPlayAudio::prefillPhoneOutput(OutputRun& run)
{
    if (!mIsOutputPrepared) {
        return PeriodStep::kEnd;  // the stream is being stopped
    }
    long avail = 0;
    const PeriodStep room = readFirstRoom(run, avail);
    if (room != PeriodStep::kNext) {
        return room;
    }
    const long frames = avail > 0 ? avail : run.maxFrames;
    return playFirstFill(run, extractDownlink(run, static_cast<size_t>(frames)), avail);
}

// One block of the downlink, played when the canceller had one, then accounted for.
CarPlayAudio::PeriodStep CarPlayAudio::playDownlinkBlock(OutputRun& run)
{
    uint32_t bytes = extractDownlink(run, run.stepFrames);
    uint64_t hostTime = 0;
    if (bytes == 0) {
        SleepForUpTicks(kPollTicks);
    } else {
        hostTime = UpTicks();
        run.sampleTime += run.stepFrames;
        if (playDownlink(run, bytes) == PeriodStep::kEnd) {
            return PeriodStep::kEnd;
        }
    }
    run.dump.writePCMDump(mOutputBuffer.data(), bytes);
    printLogInterval(run.log, run.rate, run.previousHostTime, hostTime, run.previousSampleTime, run.sampleTime, 0, 0,
                     0);
    return PeriodStep::kNext;
}

// Plays a block of the downlink; a failed playback counts an underrun, drops what the canceller
// holds, backs off and fills the device again.
CarPlayAudio::PeriodStep CarPlayAudio::playDownlink(OutputRun& run, uint32_t& bytes)
{
    silenceIfMuted();
    if (!mIsOutputPrepared) {
        return PeriodStep::kEnd;  // the stream is being stopped
    }
    mOutputTracer = ThreadDebugTracer::kPlayback2;
    const int result = sl_playback(mOutputAppID, mOutputBuffer.data(), &bytes);
    countLoopCall(mOutputLoopCount);
    if (result != 0) {
        AUDIOLOG(kLogLevelError, "%s: sl_playback() return error %d (%u)\n", "phoneAudioOutputThread", result,
                 mOutputLoopCount.load());
        ++run.errors;
        mECNR.resetBuffer();
        SleepForUpTicks(kAudioBackOffTicks);
        run.prefill = true;
    }
    return PeriodStep::kNext;
}
