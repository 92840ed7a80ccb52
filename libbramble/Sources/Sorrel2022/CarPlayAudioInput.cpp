// The capture thread of a stream with input: microphone to the phone, through the echo
// canceller when it runs (which also takes the phone's downlink for the call).
#include "libbramble/Sources/Sorrel2022/AudioRecovery.h"
#include "libbramble/Sources/Sorrel2022/AudioStatus.h"
#include "libbramble/Sources/Sorrel2022/CarPlayAudio.h"
#include "libbramble/Sources/Sorrel2022/SorrelLog.h"
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "platform/airplay/Clock.h"
#include "platform/airplay/Utilities.h"

#include <algorithm>
#include <climits>
#include <sys/prctl.h>

namespace {

constexpr const char* kInputSource = "Sources/Sorrel2022/CarPlayAudio";
constexpr int kInputWaitMs = 22;
constexpr int kBadStateError = -77;

} // namespace

// What one run of the capture loop keeps from one period to the next.
struct CarPlayAudio::InputRun {
    explicit InputRun(AudioStreamRef inStream) : stream(inStream) {}

    AudioStreamRef stream;
    std::shared_ptr<CarPlayContextManager> context = CarPlayContextManager::getInstance();
    std::ofstream log;
    PCMDumpUtils dump;
    snd_pcm_t* pcm = nullptr;
    bool ecnr = false;
    uint32_t inputRate = 0;
    uint32_t streamRate = 0;
    uint32_t bytesPerFrame = 0;
    uint64_t previousHostTime = UpTicks();
    uint32_t previousSampleTime = 0;
    uint32_t sampleTime = 0;
    uint32_t overruns = 0;
    bool restart = true;
    bool timedOut = false;
    long minDelay = LONG_MAX;
    long maxDelay = LONG_MIN;
};

void CarPlayAudio::audioInputThread(AudioStreamRef stream)
{
    InputRun run(stream);
    inputStart(run);
    OSStatus status = kNoErr;
    try {
        inputOpen(run);
        while (mIsInputPrepared && inputPeriod(run)) {
        }
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_SorrelAudio, kInputSource, "audioInputThread", status);
    }
    inputStop(run);
}

void CarPlayAudio::inputStart(InputRun& run)
{
    AudioStreamRef stream = run.stream;
    if (stream != nullptr) {
        CFRetain(stream);
    }
    mInputTracer = ThreadDebugTracer::kThreadStart;
    mInputLoopCount = 0;
    if (prctl(PR_SET_NAME, "CPAudioIn", 0, 0, 0) != 0) {
        AUDIOLOG(kLogLevelWarning, "%s: failed to set thread name\n", "audioInputThread");
    }
    SetCurrentThreadPriority(1);
    const uint32_t inputRate = mInputPCMParams.sampleRate;
    run.inputRate = inputRate;
    AUDIOLOG(kLogLevelInfo, "%s: started, inStream = %p\n", "audioInputThread", static_cast<void*>(stream));
    AUDIOLOG(kLogLevelInfo, "%s: sampleRate = %d\n", "audioInputThread", inputRate);
    run.log = startLogInterval(true);
    const auto values = debugValues();
    if (values->debug) {
        const std::string type = mAudioType != nullptr ? audioType() : "AltAudio";
        run.dump.startPCMDump(type + "_in_" + std::to_string(inputRate / 1000) + "kHz_" +
                                  std::to_string(mInputPCMParams.channels) + "CH",
                              values->dumpFileLocation, values->pcmDump);
    }
}

void CarPlayAudio::inputOpen(InputRun& run)
{
    run.pcm = mInputPCMHandle;
    if (run.pcm == nullptr) PAVANE_RAISE(kNoResourcesErr, "mInputPCMHandle == nullptr");
    snd_pcm_reset(run.pcm);
    run.ecnr = mECNR.isEnabled();
    run.streamRate = mFormat.mSampleRate;
    run.bytesPerFrame = mFormat.mBytesPerFrame;
}

bool CarPlayAudio::inputPeriod(InputRun& run)
{
    if (run.restart) {
        mInputTracer = ThreadDebugTracer::kPcmStart;
        const int started = snd_pcm_start(run.pcm);
        if (started < 0) {
            AUDIOLOG(kLogLevelWarning, "%s: snd_pcm_start failed (err=%d)\n", "audioInputThread", started);
            if (started == kBadStateError) {
                mECNR.resetBuffer();
            }
        }
        if (!mIsInputPrepared) {
            return false;  // the stream is being stopped
        }
    }
    mInputTracer = ThreadDebugTracer::kPcmWait1;
    const uint64_t waitStart = UpTicks();
    const int ready = snd_pcm_wait(run.pcm, kInputWaitMs);
    if (!mIsInputPrepared) {
        return false;  // the stream is being stopped
    }
    run.restart = true;
    if (ready < 0) {
        mInputTracer = ThreadDebugTracer::kPcmRecover1;
        recoverAndBackOff(run.pcm, ready, run.overruns, [&](int recovered) {
            AUDIOLOG(kLogLevelError, "### ALSA input wait error %d -> %d (%u)\n", ready, recovered,
                     mInputLoopCount.load());
        });
        return true;
    }
    if (ready == 0) {
        AUDIOLOG(kLogLevelError, "### ALSA input wait timeout (%u)\n", mInputLoopCount.load());
        if (run.timedOut) {
            SleepForUpTicks(kAudioBackOffTicks);
        }
        run.restart = false;
        run.timedOut = true;
        return true;
    }
    if (run.timedOut) {
        AUDIOLOG(kLogLevelInfo, "ALSA input waited %lu ms after timeout (%u)\n",
                 static_cast<unsigned long>(UpTicksToMilliseconds(UpTicks() - waitStart)),
                 mInputLoopCount.load());
    }

    mInputTracer = ThreadDebugTracer::kGetAvail1;
    uint64_t hostTime = 0;
    long delay = 0;
    const long avail = getAvailDelayWithTimestamp(run.pcm, &hostTime, &delay, 0);
    if (avail < 0) {
        mInputTracer = ThreadDebugTracer::kPcmRecover2;
        recoverAndBackOff(run.pcm, static_cast<int>(avail), run.overruns, [&](int recovered) {
            AUDIOLOG(kLogLevelError, "%s: ALSA input avail error %d -> %d (%u)\n", "audioInputThread",
                     static_cast<int>(avail), recovered, mInputLoopCount.load());
        });
        run.timedOut = false;
        return true;
    }
    run.minDelay = std::min(run.minDelay, delay);
    run.maxDelay = std::max(run.maxDelay, delay);
    if (!mIsInputPrepared) {
        return false;  // the stream is being stopped
    }

    mInputTracer = ThreadDebugTracer::kPcmCapture;
    uint32_t bytes = 0;
    const int result = sl_capture(mInputAppID, mInputBuffer.data(), &bytes);
    ++mInputLoopCount;
    if (!mIsInputPrepared) {
        return false;  // the stream is being stopped
    }
    if (result != 0) {
        AUDIOLOG(kLogLevelError, "%s: sl_capture() return error %d (%u)\n", "audioInputThread", result,
                 mInputLoopCount.load());
        SleepForUpTicks(kAudioBackOffTicks);
        run.timedOut = false;
        return true;
    }
    run.restart = false;
    run.timedOut = false;
    if (bytes == 0) {
        AUDIOLOG(kLogLevelWarning, "%s: %d data captured!!!\n", "audioInputThread", 0);
        return true;
    }

    run.dump.writePCMDump(mInputBuffer.data(), bytes);
    // Frames of the stream: with echo cancellation the capture has the microphone
    // channels at the canceller's run.rate; without, it is in the stream's own format.
    uint32_t frames = 0;
    if (run.ecnr) {
        const uint32_t channels = mECNR.micChannels();
        frames = channels == 0 || run.bytesPerFrame == 0 ? 0 : bytes / channels / run.bytesPerFrame;
    } else {
        frames = run.bytesPerFrame == 0 ? 0 : bytes / run.bytesPerFrame;
    }
    if (run.streamRate != run.inputRate && run.inputRate != 0) {
        frames = static_cast<uint32_t>(static_cast<uint64_t>(frames) * run.streamRate / run.inputRate);
        delay = static_cast<long>(static_cast<int64_t>(delay) * run.streamRate / run.inputRate);
    }
    run.sampleTime += frames;
    const uint64_t chunkHostTime =
        hostTime - (run.streamRate == 0 ? 0 : static_cast<uint64_t>(delay) * airplay::kTicksPerSecond / run.streamRate);

    uint64_t ecnrTime = 0;
    if (run.ecnr) {
        mInputTracer = ThreadDebugTracer::kEcnrInsertMicIn;
        mECNR.insertMicInBuffer(mInputBuffer.data(), bytes);
        std::fill(mInputBuffer.begin(), mInputBuffer.end(), 0);
        const size_t downlinkBytes = static_cast<size_t>(run.bytesPerFrame) * frames;
        if (!mECNR.isSiri() && mOutputCallback != nullptr) {
            mInputTracer = ThreadDebugTracer::kOutputCallback;
            mOutputCallback(run.sampleTime, chunkHostTime, mInputBuffer.data(), downlinkBytes, mOutputContext);
        }
        mInputTracer = ThreadDebugTracer::kEcnrInsertRecvIn;
        mECNR.insertRecvInBuffer(mInputBuffer.data(), downlinkBytes);
        mInputTracer = ThreadDebugTracer::kEcnrProcess;
        const uint64_t processStart = UpTicks();
        mECNR.process();
        ecnrTime = UpTicks() - processStart;
        std::fill(mInputBuffer.begin(), mInputBuffer.end(), 0);
        mInputTracer = ThreadDebugTracer::kEcnrExtractMicOut;
        bytes = static_cast<uint32_t>(mECNR.extractMicOutBuffer(mInputBuffer.data(), bytes));
    }
    if (bytes != 0) {
        mInputTracer = ThreadDebugTracer::kInputCallback;
        if (mInputCallback != nullptr) {
            mInputCallback(run.sampleTime, chunkHostTime, mInputBuffer.data(), bytes, mInputContext);
        }
        printLogInterval(run.log, run.streamRate, run.previousHostTime, hostTime, run.previousSampleTime, run.sampleTime, 0, delay,
                         ecnrTime);
    }
    auto property = run.context->getHUProperty();
    auto audioConfig = property ? property->getAudioConfig() : nullptr;
    if (audioConfig && audioConfig->isHDVoice() != mECNR.isABEMode()) {
        mECNR.setABEMode(audioConfig->isHDVoice());
    }
    return true;
}

void CarPlayAudio::inputStop(InputRun& run)
{
    AUDIOLOG(kLogLevelInfo, "%s: exit (inStream=%p, overrun=%u, delay=%ld/%ld)\n", "audioInputThread",
             static_cast<void*>(run.stream), run.overruns, run.minDelay, run.maxDelay);
    stopLogInterval(run.log);
    run.dump.stopPCMDump();
    releaseStream(run.stream);
}
