// The playback loops of a started stream: the media loop pulls the phone's audio in step with
// the device; the phone loop plays the downlink that the echo canceller processed.
#include "libbramble/Sources/Sorrel2022/AudioRecovery.h"
#include "libbramble/Sources/Sorrel2022/AudioStatus.h"
#include "libbramble/Sources/Sorrel2022/CarPlayAudio.h"
#include "libbramble/Sources/Sorrel2022/SorrelLog.h"
#include "platform/airplay/Clock.h"
#include "platform/airplay/Utilities.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <sys/prctl.h>
#include <thread>

namespace {

constexpr const char* kOutputSource = "Sources/Sorrel2022/CarPlayAudio";
constexpr uint64_t kPollTicks = airplay::kTicksPerMillisecond;
constexpr int kOutputWaitMs = 20;

uint32_t outputFrames(uint32_t rate, uint32_t milliseconds)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(rate) * milliseconds * 1000 / 1000000);
}

// Ends a loop silently when its stream is being stopped.
void checkOutputPrepared(const std::atomic<bool>& prepared)
{
    if (!prepared) {
        throw OSStatusError(__LINE__, kNoErr, 1, "%s", "mIsOutputPrepared == false");
    }
}

} // namespace

void CarPlayAudio::outputLoopStart(AudioStreamRef stream, const char* threadName, std::ofstream& log,
                                   PCMDumpUtils& dump)
{
    if (stream != nullptr) {
        CFRetain(stream);
    }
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

void CarPlayAudio::recoverOutput(snd_pcm_t* pcm, long error, int32_t step, const char* function,
                                 uint32_t& underruns)
{
    checkOutputPrepared(mIsOutputPrepared);
    mOutputTracer = step;
    recoverAndBackOff(pcm, static_cast<int>(error), underruns, [&](int recovered) {
        AUDIOLOG(kLogLevelError, "%s: ALSA output avail error %d -> %d (%u)\n", function, static_cast<int>(error),
                 recovered, mOutputLoopCount.load());
    });
}

void CarPlayAudio::releaseStream(AudioStreamRef stream)
{
    if (stream == nullptr) {
        return;
    }
    // The last reference finalizes the stream, whose engine then waits for this very thread;
    // and another holder may let go between a look at the count and the release. So the
    // release always happens on a thread of its own.
    if (CFGetRetainCount(stream) == 1) {
        AUDIOLOG(kLogLevelWarning, "%s: late stream finalize (%p)\n", "releaseStream", static_cast<void*>(stream));
    }
    std::thread([stream] { CFRelease(stream); }).detach();
}

// What one run of a playback loop keeps from one period to the next.
struct CarPlayAudio::OutputRun {
    std::ofstream log;
    PCMDumpUtils dump;
    snd_pcm_t* pcm = nullptr;
    uint32_t rate = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t sampleBytes = 0;
    long maxFrames = 0;
    uint32_t stepFrames = 0;
    bool media = false;
    uint64_t previousHostTime = UpTicks();
    uint32_t previousSampleTime = 0;
    uint32_t sampleTime = 0;
    uint32_t underruns = 0;
    bool prefill = true;
    bool timedOut = false;
    long minDelay = LONG_MAX;
    long maxDelay = LONG_MIN;
};

void CarPlayAudio::audioOutputThread(AudioStreamRef stream)
{
    OutputRun run;
    OSStatus status = kNoErr;
    try {
        outputLoopStart(stream, "CPAudioOut", run.log, run.dump);
        run.pcm = mOutputPCMHandle;
        run.rate = mOutputPCMParams.sampleRate;
        run.bytesPerFrame = mFormat.mBytesPerFrame;
        run.maxFrames = static_cast<long>(outputFrames(run.rate, 40));
        run.media = mStreamType == kAirPlayStreamType_MainAudio || mStreamType == kAirPlayStreamType_MainHighAudio;
        while (mIsOutputPrepared && outputPeriod(run)) {
        }
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_SorrelAudio, kOutputSource, "audioOutputThread", status);
    }
    AUDIOLOG(kLogLevelInfo, "%s: exit (inStream=%p, underrun=%u, delay=%ld/%ld)\n", "audioOutputThread",
             static_cast<void*>(stream), run.underruns, run.minDelay, run.maxDelay);
    outputLoopEnd(stream, run.log, run.dump);
}

bool CarPlayAudio::outputPeriod(OutputRun& run)
{
    if (run.prefill) {
        mOutputTracer = ThreadDebugTracer::kGetAvail1;
        const long avail = getAvailDelayWithTimestamp(run.pcm, nullptr, nullptr, run.maxFrames);
        if (avail < 0) {
            recoverOutput(run.pcm, avail, ThreadDebugTracer::kPcmRecover1, "audioOutputThread", run.underruns);
            return true;
        }
        AUDIOLOG(kLogLevelInfo, "%s: first stream's buffer state (avail = %d)\n", "audioOutputThread",
                 static_cast<int>(avail));
        const long frames = avail > 0 ? avail : run.maxFrames;
        uint32_t bytes = static_cast<uint32_t>(frames) * run.bytesPerFrame;
        std::fill(mOutputBuffer.begin(), mOutputBuffer.end(), 0);
        checkOutputPrepared(mIsOutputPrepared);
        mOutputTracer = ThreadDebugTracer::kPlayback1;
        const int result = sl_playback(mOutputAppID, mOutputBuffer.data(), &bytes);
        ++mOutputLoopCount;
        if (result == kSlTimeout) {
            if (run.media) {
                AUDIOLOG(kLogLevelError, "%s: first sl_playback timeout error (Media,%u)\n",
                         "audioOutputThread", mOutputLoopCount.load());
                sReopenMediaDevice = true;
            } else {
                AUDIOLOG(kLogLevelError, "%s: first sl_playback timeout error (Other,%u)\n",
                         "audioOutputThread", mOutputLoopCount.load());
            }
            return false;
        }
        if (result != 0) {
            AUDIOLOG(kLogLevelError, "%s: first sl_playback return error %d (%u)\n", "audioOutputThread",
                     result, mOutputLoopCount.load());
            SleepForUpTicks(kAudioBackOffTicks);
            return true;
        }
        AUDIOLOG(kLogLevelInfo, "%s: first stream's buffer is filled (avail = %d)\n", "audioOutputThread",
                 static_cast<int>(avail));
        checkOutputPrepared(mIsOutputPrepared);
        run.prefill = false;
    }

    mOutputTracer = ThreadDebugTracer::kPcmWait2;
    // Only a wait after a time-out is logged with its length: the clock is read for that alone,
    // not on every period of a stream that runs.
    const uint64_t waitStart = run.timedOut ? UpTicks() : 0;
    const int ready = snd_pcm_wait(run.pcm, kOutputWaitMs);
    checkOutputPrepared(mIsOutputPrepared);
    if (ready < 0) {
        mOutputTracer = ThreadDebugTracer::kPcmRecover2;
        recoverAndBackOff(run.pcm, ready, run.underruns, [&](int recovered) {
            AUDIOLOG(kLogLevelError, "### ALSA output wait error %d -> %d (%u)\n", ready, recovered,
                     mOutputLoopCount.load());
        });
        run.prefill = true;
        return true;
    }
    if (ready == 0) {
        AUDIOLOG(kLogLevelError, "### ALSA output wait timeout (%u)\n", mOutputLoopCount.load());
        if (run.timedOut) {
            SleepForUpTicks(kAudioBackOffTicks);
        }
        run.timedOut = true;
        return true;
    }
    if (run.timedOut) {
        AUDIOLOG(kLogLevelInfo, "ALSA output waited %lu ms after timeout (%u)\n",
                 static_cast<unsigned long>(UpTicksToMilliseconds(UpTicks() - waitStart)),
                 mOutputLoopCount.load());
        checkOutputPrepared(mIsOutputPrepared);
    }

    mOutputTracer = ThreadDebugTracer::kGetAvail2;
    uint64_t hostTime = 0;
    long delay = 0;
    const long avail = getAvailDelayWithTimestamp(run.pcm, &hostTime, &delay, run.maxFrames);
    if (avail < 0) {
        recoverOutput(run.pcm, avail, ThreadDebugTracer::kPcmRecover3, "audioOutputThread", run.underruns);
        run.prefill = true;
        return true;
    }
    run.minDelay = std::min(run.minDelay, delay);
    run.maxDelay = std::max(run.maxDelay, delay);
    const long frames = std::min(avail, run.maxFrames);
    if (frames == 0) {
        AUDIOLOG(kLogLevelVerbose, "%s: avail(%d). Maybe snd_pcm_wait() return timeout! (%u)\n",
                 "audioOutputThread", static_cast<int>(avail), mOutputLoopCount.load());
        run.timedOut = false;
        return true;
    }

    uint32_t bytes = static_cast<uint32_t>(frames) * run.bytesPerFrame;
    mOutputTracer = ThreadDebugTracer::kOutputCallback;
    if (mOutputCallback != nullptr) {
        const uint64_t playTime =
            hostTime + (run.rate == 0 ? 0 : static_cast<uint64_t>(delay) * airplay::kTicksPerSecond / run.rate);
        mOutputCallback(run.sampleTime, playTime, mOutputBuffer.data(), bytes, mOutputContext);
    }
    if (mIsMuted) {
        std::fill(mOutputBuffer.begin(), mOutputBuffer.end(), 0);
    }
    checkOutputPrepared(mIsOutputPrepared);
    mOutputTracer = ThreadDebugTracer::kPlayback2;
    const uint32_t pulled = bytes;
    const int result = sl_playback(mOutputAppID, mOutputBuffer.data(), &bytes);
    ++mOutputLoopCount;
    if (result == kSlTimeout) {
        if (run.media) {
            AUDIOLOG(kLogLevelError, "%s: sl_playback timeout error (Media,%u)\n", "audioOutputThread",
                     mOutputLoopCount.load());
            sReopenMediaDevice = true;
        } else {
            AUDIOLOG(kLogLevelError, "%s: sl_playback timeout error (Other,%u)\n", "audioOutputThread",
                     mOutputLoopCount.load());
        }
        return false;
    }
    if (result != 0) {
        AUDIOLOG(kLogLevelError, "%s: sl_playback return error %d (%u)\n", "audioOutputThread", result,
                 mOutputLoopCount.load());
        ++run.underruns;
        run.prefill = true;
    }
    run.dump.writePCMDump(mOutputBuffer.data(), pulled);
    printLogInterval(run.log, run.rate, run.previousHostTime, hostTime, run.previousSampleTime, run.sampleTime, avail, delay, 0);
    run.sampleTime += static_cast<uint32_t>(frames);
    run.timedOut = false;
    return true;
}

void CarPlayAudio::phoneAudioOutputThread(AudioStreamRef stream)
{
    OutputRun run;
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
             static_cast<void*>(stream), run.underruns);
    outputLoopEnd(stream, run.log, run.dump);
}

bool CarPlayAudio::phoneOutputPeriod(OutputRun& run)
{
    while (!mECNR.isProcessed()) {
        SleepForUpTicks(kPollTicks);
        checkOutputPrepared(mIsOutputPrepared);
    }
    if (run.prefill) {
        checkOutputPrepared(mIsOutputPrepared);
        mOutputTracer = ThreadDebugTracer::kGetAvail1;
        const long avail = getAvailDelayWithTimestamp(run.pcm, nullptr, nullptr, run.maxFrames);
        if (avail < 0) {
            recoverOutput(run.pcm, avail, ThreadDebugTracer::kPcmRecover1, "phoneAudioOutputThread", run.underruns);
            return true;
        }
        AUDIOLOG(kLogLevelInfo, "%s: first stream's buffer state (avail = %d)\n", "phoneAudioOutputThread",
                 static_cast<int>(avail));
        const long frames = avail > 0 ? avail : run.maxFrames;
        mOutputTracer = ThreadDebugTracer::kEcnrExtractRecvOut;
        const size_t asked = std::min(mOutputBuffer.size(), static_cast<size_t>(frames) * run.sampleBytes);
        uint32_t bytes = static_cast<uint32_t>(mECNR.extractRecvOutBuffer(mOutputBuffer.data(), asked));
        checkOutputPrepared(mIsOutputPrepared);
        mOutputTracer = ThreadDebugTracer::kPlayback1;
        const int result = sl_playback(mOutputAppID, mOutputBuffer.data(), &bytes);
        ++mOutputLoopCount;
        if (result != 0) {
            AUDIOLOG(kLogLevelError, "%s: first sl_playback return error %d (%u)\n", "phoneAudioOutputThread",
                     result, mOutputLoopCount.load());
            SleepForUpTicks(kAudioBackOffTicks);
            return true;
        }
        AUDIOLOG(kLogLevelInfo, "%s: first stream's buffer is filled (avail = %d)\n", "phoneAudioOutputThread",
                 static_cast<int>(avail));
        run.prefill = false;
    }

    mOutputTracer = ThreadDebugTracer::kEcnrExtractRecvOut;
    const size_t asked = std::min(mOutputBuffer.size(), static_cast<size_t>(run.stepFrames) * run.sampleBytes);
    uint32_t bytes = static_cast<uint32_t>(mECNR.extractRecvOutBuffer(mOutputBuffer.data(), asked));
    uint64_t hostTime = 0;
    if (bytes == 0) {
        SleepForUpTicks(kPollTicks);
    } else {
        hostTime = UpTicks();
        run.sampleTime += run.stepFrames;
        if (mIsMuted) {
            std::fill(mOutputBuffer.begin(), mOutputBuffer.end(), 0);
        }
        checkOutputPrepared(mIsOutputPrepared);
        mOutputTracer = ThreadDebugTracer::kPlayback2;
        const int result = sl_playback(mOutputAppID, mOutputBuffer.data(), &bytes);
        ++mOutputLoopCount;
        if (result != 0) {
            AUDIOLOG(kLogLevelError, "%s: sl_playback() return error %d (%u)\n", "phoneAudioOutputThread",
                     result, mOutputLoopCount.load());
            ++run.underruns;
            mECNR.resetBuffer();
            SleepForUpTicks(kAudioBackOffTicks);
            run.prefill = true;
        }
    }
    run.dump.writePCMDump(mOutputBuffer.data(), bytes);
    printLogInterval(run.log, run.rate, run.previousHostTime, hostTime, run.previousSampleTime, run.sampleTime, 0, 0, 0);
    return true;
}
