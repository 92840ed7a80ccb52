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
struct CarPlayAudio::InputRun : AudioLoop {
    InputRun(CarPlayAudio& audio, AudioStreamRef inStream)
        : AudioLoop("input", audio.mInputTracer, audio.mIsInputPrepared, audio.mInputLoopCount), stream(inStream)
    {
    }

    AudioStreamRef stream;
    std::shared_ptr<CarPlayContextManager> context = CarPlayContextManager::getInstance();
    bool ecnr = false;
    uint32_t inputRate = 0;
    uint32_t streamRate = 0;
    uint32_t bytesPerFrame = 0;
    bool restart = true;
};

// What one period carries from its delay reading to the phone.
struct CarPlayAudio::InputChunk {
    uint64_t hostTime = 0;      // when the delay was read
    long delay = 0;             // the device's, in frames of the stream once stamped
    uint32_t bytes = 0;         // captured, then what goes to the phone
    uint32_t frames = 0;        // of the stream
    uint64_t chunkHostTime = 0; // when the chunk's first frame was heard
    uint64_t ecnrTime = 0;      // the canceller's processing time
};

void CarPlayAudio::audioInputThread(AudioStreamRef stream)
{
    InputRun run(*this, stream);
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
    retainStream(run.stream);
    mInputTracer = ThreadDebugTracer::kThreadStart;
    mInputLoopCount = 0;
    if (prctl(PR_SET_NAME, "CPAudioIn", 0, 0, 0) != 0) {
        AUDIOLOG(kLogLevelWarning, "%s: failed to set thread name\n", "audioInputThread");
    }
    SetCurrentThreadPriority(1);
    const uint32_t inputRate = mInputPCMParams.sampleRate;
    run.inputRate = inputRate;
    AUDIOLOG(kLogLevelInfo, "%s: started, inStream = %p\n", "audioInputThread", static_cast<void*>(run.stream));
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
    PeriodStep step = run.restart ? restartInput(run) : PeriodStep::kNext;
    if (step == PeriodStep::kNext) {
        step = waitForInputData(run);
    }
    InputChunk chunk;
    if (step == PeriodStep::kNext) {
        step = readInputDelay(run, chunk);
    }
    if (step == PeriodStep::kNext) {
        step = captureInput(run, chunk);
    }
    if (step != PeriodStep::kNext) {
        return step != PeriodStep::kEnd;
    }
    stampInput(run, chunk);
    if (run.ecnr) {
        cancelEcho(run, chunk);
    }
    deliverInput(run, chunk);
    followVoiceMode(run);
    return true;
}

// Starts the device again after a wait that did not end in a time-out (or at the first period).
CarPlayAudio::PeriodStep CarPlayAudio::restartInput(InputRun& run)
{
    mInputTracer = ThreadDebugTracer::kPcmStart;
    const int started = snd_pcm_start(run.pcm);
    if (started < 0) {
        AUDIOLOG(kLogLevelWarning, "%s: snd_pcm_start failed (err=%d)\n", "audioInputThread", started);
        if (started == kBadStateError) {
            mECNR.resetBuffer();
        }
    }
    return mIsInputPrepared ? PeriodStep::kNext : PeriodStep::kEnd;
}

CarPlayAudio::PeriodStep CarPlayAudio::waitForInputData(InputRun& run)
{
    const DeviceWait wait =
        waitForDevice(run, kInputWaitMs, ThreadDebugTracer::kPcmWait1, ThreadDebugTracer::kPcmRecover1);
    if (wait == DeviceWait::kStopped) {
        return PeriodStep::kEnd;
    }
    // Only a time-out leaves the device running into the next period.
    run.restart = wait != DeviceWait::kTimedOut;
    return wait == DeviceWait::kReady ? PeriodStep::kNext : PeriodStep::kAgain;
}

// The device's delay, with the time of the reading, kept for the stop log.
CarPlayAudio::PeriodStep CarPlayAudio::readInputDelay(InputRun& run, InputChunk& chunk)
{
    mInputTracer = ThreadDebugTracer::kGetAvail1;
    const long avail = getAvailDelayWithTimestamp(run.pcm, run.status.record, &chunk.hostTime, &chunk.delay, 0);
    if (avail < 0) {
        recoverStatusRead(run, avail, ThreadDebugTracer::kPcmRecover2, "audioInputThread");
        run.timedOut = false;
        return PeriodStep::kAgain;
    }
    run.minDelay = std::min(run.minDelay, chunk.delay);
    run.maxDelay = std::max(run.maxDelay, chunk.delay);
    return mIsInputPrepared ? PeriodStep::kNext : PeriodStep::kEnd;
}

// Captures one period of the microphones into the input buffer (and the dump).
CarPlayAudio::PeriodStep CarPlayAudio::captureInput(InputRun& run, InputChunk& chunk)
{
    mInputTracer = ThreadDebugTracer::kPcmCapture;
    const int result = sl_capture(mInputAppID, mInputBuffer.data(), &chunk.bytes);
    countLoopCall(mInputLoopCount);
    if (!mIsInputPrepared) {
        return PeriodStep::kEnd;  // the stream is being stopped
    }
    if (result != 0) {
        AUDIOLOG(kLogLevelError, "%s: sl_capture() return error %d (%u)\n", "audioInputThread", result,
                 mInputLoopCount.load());
        SleepForUpTicks(kAudioBackOffTicks);
        run.timedOut = false;
        return PeriodStep::kAgain;
    }
    run.restart = false;
    run.timedOut = false;
    if (chunk.bytes == 0) {
        AUDIOLOG(kLogLevelWarning, "%s: %d data captured!!!\n", "audioInputThread", 0);
        return PeriodStep::kAgain;
    }
    run.dump.writePCMDump(mInputBuffer.data(), chunk.bytes);
    return PeriodStep::kNext;
}

// The chunk's frames and delay in the stream's rate, its sample time and the time its first
// frame was heard.
void CarPlayAudio::stampInput(InputRun& run, InputChunk& chunk)
{
    // With echo cancellation the capture has the microphone channels at the canceller's rate;
    // without, it is in the stream's own format.
    if (run.ecnr) {
        const uint32_t channels = mECNR.micChannels();
        chunk.frames = channels == 0 || run.bytesPerFrame == 0 ? 0 : chunk.bytes / channels / run.bytesPerFrame;
    } else {
        chunk.frames = run.bytesPerFrame == 0 ? 0 : chunk.bytes / run.bytesPerFrame;
    }
    if (run.streamRate != run.inputRate && run.inputRate != 0) {
        chunk.frames = static_cast<uint32_t>(static_cast<uint64_t>(chunk.frames) * run.streamRate / run.inputRate);
        chunk.delay = static_cast<long>(static_cast<int64_t>(chunk.delay) * run.streamRate / run.inputRate);
    }
    run.sampleTime += chunk.frames;
    chunk.chunkHostTime =
        chunk.hostTime -
        (run.streamRate == 0 ? 0 : static_cast<uint64_t>(chunk.delay) * airplay::kTicksPerSecond / run.streamRate);
}

// Runs the microphones through the canceller with the phone's downlink (pulled here unless Siri
// listens), leaving the cleaned microphone in the input buffer.
void CarPlayAudio::cancelEcho(InputRun& run, InputChunk& chunk)
{
    mInputTracer = ThreadDebugTracer::kEcnrInsertMicIn;
    mECNR.insertMicInBuffer(mInputBuffer.data(), chunk.bytes);
    std::fill(mInputBuffer.begin(), mInputBuffer.end(), 0);
    const size_t downlinkBytes = static_cast<size_t>(run.bytesPerFrame) * chunk.frames;
    if (!mECNR.isSiri() && mOutputCallback != nullptr) {
        mInputTracer = ThreadDebugTracer::kOutputCallback;
        mOutputCallback(run.sampleTime, chunk.chunkHostTime, mInputBuffer.data(), downlinkBytes, mOutputContext);
    }
    mInputTracer = ThreadDebugTracer::kEcnrInsertRecvIn;
    mECNR.insertRecvInBuffer(mInputBuffer.data(), downlinkBytes);
    mInputTracer = ThreadDebugTracer::kEcnrProcess;
    const uint64_t processStart = UpTicks();
    mECNR.process();
    chunk.ecnrTime = UpTicks() - processStart;
    std::fill(mInputBuffer.begin(), mInputBuffer.end(), 0);
    mInputTracer = ThreadDebugTracer::kEcnrExtractMicOut;
    chunk.bytes = static_cast<uint32_t>(mECNR.extractMicOutBuffer(mInputBuffer.data(), chunk.bytes));
}

// Hands the chunk to the phone and logs its timing.
void CarPlayAudio::deliverInput(InputRun& run, const InputChunk& chunk)
{
    if (chunk.bytes == 0) {
        return;
    }
    mInputTracer = ThreadDebugTracer::kInputCallback;
    if (mInputCallback != nullptr) {
        mInputCallback(run.sampleTime, chunk.chunkHostTime, mInputBuffer.data(), chunk.bytes, mInputContext);
    }
    printLogInterval(run.log, run.streamRate, run.previousHostTime, chunk.hostTime, run.previousSampleTime,
                     run.sampleTime, 0, chunk.delay, chunk.ecnrTime);
}

// The canceller's wide-band mode follows the call's HD Voice setting.
void CarPlayAudio::followVoiceMode(InputRun& run)
{
    auto property = run.context->getHUProperty();
    auto audioConfig = property ? property->getAudioConfig() : nullptr;
    if (audioConfig && audioConfig->isHDVoice() != mECNR.isABEMode()) {
        mECNR.setABEMode(audioConfig->isHDVoice());
    }
}

void CarPlayAudio::inputStop(InputRun& run)
{
    AUDIOLOG(kLogLevelInfo, "%s: exit (inStream=%p, overrun=%u, delay=%ld/%ld)\n", "audioInputThread",
             static_cast<void*>(run.stream), run.errors, run.minDelay, run.maxDelay);
    stopLogInterval(run.log);
    run.dump.stopPCMDump();
    releaseStream(run.stream);
}
