// One AirPlay audio stream's engine: prepare, start, stop and the tasks that run its loops.

#include "libbramble/Sources/Sorrel2022/CarPlayAudio.h"

#include "libbramble/Sources/Sorrel2022/Elapsed.h"
#include "libbramble/Sources/Sorrel2022/AudioStatus.h"
#include "libbramble/Sources/Sorrel2022/SorrelLog.h"
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/Sources/Core/CarPlayStreamControls.h"
#include "platform/airplay/Clock.h"
#include "platform/airplay/Utilities.h"

#include <ctime>
#include <thread>

namespace {

// Passed to each error report in this source as the place the error came from, together with the
// function's name.
constexpr const char* kEngineSource = "Sources/Sorrel2022/CarPlayAudio";
// How long endTask waits for a task before it logs a time-out. It does not bound the stop: after
// the time-out endTask still waits until the task is over.
constexpr uint64_t kTaskWaitTicks = 3 * airplay::kTicksPerSecond;
// With echo cancellation the devices run at the canceller's rate, the microphones on 8 channels.
constexpr uint32_t kEcnrDeviceRate = 24000;
constexpr uint32_t kEcnrMicChannels = 8;
// 16-bit samples at 24000 Hz: with two channels a frame is 4 bytes, so 1920 bytes hold 480 frames,
// or 20 ms.
constexpr uint32_t kEcnrOutputBufferBytes = 1920;
// 8 channels of 16 bits make 16 bytes a frame, so 33792 bytes hold 2112 frames, or 88 ms at 24000
// Hz.
constexpr uint32_t kEcnrInputBufferBytes = 33792;

// Multiplies in 64 bits, since 96000 Hz times 80 ms times 1000 no longer fits 32. 44100 Hz over 40
// ms gives 1764 frames; a fraction is cut off, so 1 ms at 44100 Hz gives 44.
uint32_t framesOf(uint32_t rate, uint32_t milliseconds)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(rate) * milliseconds * 1000 / 1000000);
}

} // namespace

// The end of a task, signalled by the task itself as its last step.
struct TaskEnd {
    // Guards done: the task sets it as its last step, the waiting caller waits on cond; a leaf.
    std::mutex mutex;
    std::condition_variable cond;
    bool done = false;
};

// The static members exist once for all streams and outlive each stream object.
std::mutex CarPlayAudio::sOpenMutex;
bool CarPlayAudio::sIsMediaInitialized = false;
snd_pcm_t* CarPlayAudio::sMediaPCMHandle = nullptr;
SlPcmParams CarPlayAudio::sMediaPcm{};
std::atomic<bool> CarPlayAudio::sReopenMediaDevice{false};

CarPlayAudio::CarPlayAudio()
{
    AUDIOLOG(kLogLevelInfo, "CarPlayAudio::%s\n", "CarPlayAudio");
}

// Closes what stop left open. stopAudio and drainAudio null the handles they release, so a device
// that was already given back is not closed a second time here.
CarPlayAudio::~CarPlayAudio()
{
    // The tasks have ended (stop waited for them) or never ran; a task still running would use
    // the devices closed below, so it is waited for first.
    for (Task* task : {&mOutputTask, &mInputTask}) {
        // The future stays valid after endTask has waited on it, so a stopped stream comes through
        // here too; its finished task makes the wait return at once.
        if (task->future.valid()) {
            // A loop learns of the stop from its flag, so the flags are cleared before the wait;
            // in the other order the wait could last as long as the stream plays.
            mIsOutputPrepared = false;
            mIsInputPrepared = false;
            task->future.wait();
        }
    }
    if (mOutputPCMHandle != nullptr) {
        int error = 0;
        if (isOnSharedMediaDevice()) {
            AUDIOLOG(kLogLevelInfo, " %s: Output device will close. (Handle=%p)\n", "~CarPlayAudio",
                     static_cast<void*>(mOutputPCMHandle));
            // A stream on the shared media device only drops the pending frames and leaves the PCM
            // open. A device of the stream's own is closed through its AppID below.
            error = snd_pcm_drop(mOutputPCMHandle);
        } else {
            AUDIOLOG(kLogLevelInfo, " %s: Output device will close. (AppID=%d)\n", "~CarPlayAudio", mOutputAppID);
            error = sl_close_pcm(mOutputAppID);
        }
        AUDIOLOG(kLogLevelVerbose, " %s: Output device is closed (err=%d)\n", "~CarPlayAudio", error);
    }
    if (mInputPCMHandle != nullptr) {
        AUDIOLOG(kLogLevelInfo, " %s: Input device will close. (AppID=%d)\n", "~CarPlayAudio", mInputAppID);
        const int error = sl_close_pcm(mInputAppID);
        AUDIOLOG(kLogLevelVerbose, " %s: Input device is closed (err=%d)\n", "~CarPlayAudio", error);
    }
    CFReleaseNullSafe(mAudioType);
    mAudioType = nullptr;
    AUDIOLOG(kLogLevelInfo, "CarPlayAudio::%s\n", "~CarPlayAudio");
}

CarPlayAudio* CarPlayAudio::getInstanceInAudioStream(AudioStreamRef stream)
{
    return stream == nullptr ? nullptr : static_cast<CarPlayAudio*>(AudioStreamGetContext(stream));
}

// Callers such as startLogInterval dereference the result without a check, so a default-built set
// stands in when there are no debug utilities.
std::shared_ptr<const DebugValues> CarPlayAudio::debugValues() const
{
    return mDebugUtils ? mDebugUtils->values() : std::make_shared<const DebugValues>();
}

OSStatus CarPlayAudio::initialize()
{
    // Starts as a failure and becomes kNoErr only after sm_init_service has answered 0.
    OSStatus status = kUnknownErr;
    try {
        mDebugUtils = DebugUtils::getInstance();
        if (mDebugUtils) {
            mDebugUtils->readConfig();
        }
        const int result = sm_init_service();
        if (result != 0) PAVANE_RAISE_FORMAT(kNotPreparedErr, "sm_init_service failed (result=%d)", result);
        AUDIOLOG(kLogLevelVerbose, "%s: sm_init_service is succeed\n", "initialize");
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_SorrelAudio, kEngineSource, "initialize", status);
    }
    AUDIOLOG(kLogLevelInfo, "%s done.\n", "initialize");
    return status;
}

// Keeps a copy of the format. initAudioDevice derives the device rate, channels and buffer sizes
// from it, so it has to be set before prepare.
void CarPlayAudio::setAudioFormat(const AudioStreamBasicDescription& format)
{
    const char* f = "setAudioFormat";
    AUDIOLOG(kLogLevelInfo, "%s: format.mBytesPerPacket = %d\n", f, format.mBytesPerPacket);
    AUDIOLOG(kLogLevelInfo, "%s: format.mSampleRate = %d\n", f, format.mSampleRate);
    AUDIOLOG(kLogLevelInfo, "%s: format.mBytesPerFrame = %d\n", f, format.mBytesPerFrame);
    AUDIOLOG(kLogLevelInfo, "%s: format.mBitsPerChannel = %d\n", f, format.mBitsPerChannel);
    AUDIOLOG(kLogLevelInfo, "%s: format.mChannelsPerFrame = %d\n", f, format.mChannelsPerFrame);
    AUDIOLOG(kLogLevelInfo, "%s: format.mFormatFlags = %d\n", f, format.mFormatFlags);
    AUDIOLOG(kLogLevelInfo, "%s: format.mFormatID = %d\n", f, format.mFormatID);
    AUDIOLOG(kLogLevelInfo, "%s: format.mFramesPerPacket = %d\n", f, format.mFramesPerPacket);
    AUDIOLOG(kLogLevelInfo, "%s: format.mReserved = %d\n", f, format.mReserved);
    mFormat = format;
}

// Owns the created string and releases the one before it. A null text leaves the type unset:
// audioType then answers an empty string, and the host is handed a null type.
void CarPlayAudio::setAudioType(const char* text)
{
    CFReleaseNullSafe(mAudioType);
    mAudioType = text != nullptr ? CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8) : nullptr;
}

std::string CarPlayAudio::audioType() const
{
    if (mAudioType == nullptr) {
        return std::string();
    }
    // Room for 63 bytes of UTF-8 and the terminator; the types compared in this source are far
    // shorter.
    char text[64] = {};
    CFStringGetCString(mAudioType, text, sizeof text, kCFStringEncodingUTF8);
    return text;
}

// Chooses between two ways of handling the output: prepareAudio, drainAudio and a drop for the
// shared device, setupAudio, stopAudio and a close for a stream's own. The answer follows the
// stream type and audio type, so neither may change between prepare and the destructor, or a
// device would be released the wrong way.
bool CarPlayAudio::isOnSharedMediaDevice() const
{
    return (mStreamType == kAirPlayStreamType_MainAudio && audioType() == "media") ||
           mStreamType == kAirPlayStreamType_MainHighAudio;
}

const char* CarPlayAudio::streamName(uint32_t streamType)
{
    switch (streamType) {
    case kAirPlayStreamType_MainAudio:
        return "MainAudio";
    case kAirPlayStreamType_MainHighAudio:
        return "MainHighAudio";
    case kAirPlayStreamType_AltAudio:
        return "AltAudio";
    case kAirPlayStreamType_Screen:
        return "Screen";
    default:
        return "?";
    }
}

// Runs initAudioDevice on a helper thread while this thread tells the host of the stream, joins
// the helper, and then sets up the output that fits the stream type. mMutex is held throughout, so
// a start or stop from another thread waits until the setup is over.
OSStatus CarPlayAudio::prepare(AudioStreamRef stream)
{
    OSStatus status = kNoErr;
    const uint64_t start = UpTicks();
    auto context = CarPlayContextManager::getInstance();
    std::lock_guard<std::mutex> lock(mMutex);
    SetCurrentThreadPriority(mThreadPriority);
    try {
        // The helper thread writes this local through a reference, so it may be read only after
        // the join, and the join has to come before the block ends.
        OSStatus initStatus = kUnknownErr;
        std::thread initThread;
        try {
            initThread = std::thread([this, &initStatus] {
                SetCurrentThreadPriority(mThreadPriority);
                initStatus = initAudioDevice();
            });
        } catch (const std::system_error&) {
        }
        // A thread that could not be created leaves initThread empty; the swallowed system_error
        // turns into kNotPreparedErr here.
        if (!initThread.joinable()) PAVANE_RAISE(kNotPreparedErr, "initThread is not joinable");
        // The host hears of the stream (and may hold it for its device) while the echo
        // canceller starts.
        const std::string type = audioType();
        // The C string points into the local copy of the type, which lives past this call. An
        // unset type goes out as null, not as an empty string.
        CarPlayStreamControls::handleAudioStreamStarted(context->getAirPlaySessionNoRetain(), stream, nullptr,
                                                        static_cast<int32_t>(mStreamType),
                                                        mAudioType != nullptr ? type.c_str() : nullptr,
                                                        mIsInputEnabled, &mFormat);
        initThread.join();
        if (initStatus != kNoErr) PAVANE_RAISE(initStatus, "initAudioDevice failed");
        // Asked first, because a MainAudio stream of type "media" would also match the branch
        // below and get a device of its own.
        if (isOnSharedMediaDevice()) {
            status = prepareAudio(stream);
        } else if (mStreamType == kAirPlayStreamType_MainAudio || mStreamType == kAirPlayStreamType_AltAudio) {
            status = setupAudio(stream);
        } else {
            // A Screen stream, for example, has no audio device to set up and ends here.
            status = kNotFoundErr;
        }
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_SorrelAudio, kEngineSource, "prepare", status);
    }
    AUDIOLOG(kLogLevelInfo,
             "%s %s Audio Device Prepare Time : %lu msec. It will be added to response delay for Setup Request(err = "
             "%d).\n",
             streamName(mStreamType), audioType().c_str(), static_cast<unsigned long>(millisecondsSince(start)),
             static_cast<int>(status));
    return status;
}

// Opens no device: it starts the echo canceller where one is wanted, then sizes the buffers and
// fills the PCM parameters. It runs on prepare's helper thread while prepare holds mMutex and
// waits in join, so locking mMutex in here would deadlock.
OSStatus CarPlayAudio::initAudioDevice()
{
    OSStatus status = kNoErr;
    try {
        auto property = CarPlayContextManager::getInstance()->getHUProperty();
        auto audioConfig = property ? property->getAudioConfig() : nullptr;
        if (!audioConfig) PAVANE_RAISE(kParamErr, "getAudioConfig returns null");
        const std::string type = audioType();
        const bool telephony = type == "telephony";
        const bool speech = type == "speechRecognition";
        // Only a call or speech recognition that also captures on the main stream gets the echo
        // canceller; all other streams run at their own format.
        if (mIsInputEnabled && mStreamType == kAirPlayStreamType_MainAudio && (telephony || speech)) {
            const uint64_t start = UpTicks();
            mECNR.setSampleFrames(kSseFrameSamples);
            mECNR.setSampleRate(mFormat.mSampleRate);
            mECNR.setBytesPerFrame(2);
            mECNR.setMicChannels(kEcnrMicChannels);
            mECNR.setSiri(speech);
            if (telephony) {
                mECNR.setABEMode(audioConfig->isHDVoice());
            }
            mECNR.mIsVocoder = mVocoderSampleRate > 0;
            mECNR.setEnable(true);
            // A canceller that fails to prepare or start does not fail the stream. It is switched
            // off, status stays kNoErr, and the sizes below are chosen for plain audio.
            if (mECNR.prepare() != kNoErr) {
                AUDIOLOG(kLogLevelError, "### ECNR engine is not prepared!! ECNR will be disabled.\n");
                mECNR.setEnable(false);
            } else if (mECNR.start() != kNoErr) {
                AUDIOLOG(kLogLevelError, "### ECNR engine could not start!!  ECNR will be disabled.\n");
                mECNR.setEnable(false);
            }
            AUDIOLOG(kLogLevelVerbose, "ECNR start Time : %lu msec.\n",
                     static_cast<unsigned long>(millisecondsSince(start)));
        } else {
            mECNR.setEnable(false);
        }
        const uint32_t rate = mFormat.mSampleRate;
        // Read after the attempt above, so a canceller that failed has already fallen back to the
        // stream's own rate and channels.
        if (mECNR.isEnabled()) {
            mOutputBuffer.assign(kEcnrOutputBufferBytes, 0);
            mInputBuffer.assign(kEcnrInputBufferBytes, 0);
            // The devices take the canceller's rate whatever mFormat says; only the output's
            // channel count still comes from the stream.
            mOutputPCMParams = SlPcmParams{0, kEcnrDeviceRate, mFormat.mChannelsPerFrame, 16, {}};
            mInputPCMParams = SlPcmParams{0, kEcnrDeviceRate, kEcnrMicChannels, 16, {}};
        } else {
            // Room for 40 ms of playback: at 48000 Hz and 4 bytes a frame, 1920 frames or 7680
            // bytes.
            mOutputBuffer.assign(static_cast<size_t>(framesOf(rate, 40)) * mFormat.mBytesPerFrame, 0);
            mOutputPCMParams = SlPcmParams{0, rate, mFormat.mChannelsPerFrame, mFormat.mBitsPerChannel, {}};
            if (mIsInputEnabled) {
                // Capture gets 80 ms, twice the playback buffer: 15360 bytes at 48000 Hz and 4
                // bytes a frame.
                mInputBuffer.assign(static_cast<size_t>(framesOf(rate, 80)) * mFormat.mBytesPerFrame, 0);
                mInputPCMParams = mOutputPCMParams;
            }
        }
        AUDIOLOG(kLogLevelInfo, "%s: Output buffer size = %d\n", "initAudioDevice",
                 static_cast<int>(mOutputBuffer.size()));
        AUDIOLOG(kLogLevelInfo, "%s: Intput buffer size = %d\n", "initAudioDevice",
                 static_cast<int>(mInputBuffer.size()));
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_SorrelAudio, kEngineSource, "initAudioDevice", status);
    }
    AUDIOLOG(kLogLevelInfo, "%s done. (err=%d)\n", "initAudioDevice", static_cast<int>(status));
    return status;
}

// Depends on the canceller state that initAudioDevice leaves behind, so the answer holds only
// after prepare.
bool CarPlayAudio::usesPhoneLoop() const
{
    // A call without a running echo canceller has no processed downlink to wait for: it plays
    // through the media loop instead of staying silent.
    return audioType() == "telephony" && mECNR.isEnabled();
}

// Runs a loop body as an asynchronous task and pairs its future with a TaskEnd, which lets endTask
// wait with a deadline on the platform clock. When no thread can be had, the returned future is
// invalid, and the caller has to check for that.
CarPlayAudio::Task CarPlayAudio::launch(void (CarPlayAudio::*body)(AudioStreamRef), AudioStreamRef stream)
{
    Task task;
    task.end = std::make_shared<TaskEnd>();
    // The task captures its own shared reference, so the TaskEnd lives until the signal is given,
    // even if the Task that launch returned is gone by then.
    std::shared_ptr<TaskEnd> end = task.end;
    try {
        // Without a launch policy the library may defer the body instead of starting a thread;
        // endTask looks for that case.
        task.future = std::async([this, body, stream, end] {
            // Signals the end however the body leaves.
            struct Signal {
                TaskEnd& end;
                // As a destructor it also runs when the body throws, so endTask does not sit out
                // its deadline for a task that is already over.
                ~Signal()
                {
                    std::lock_guard<std::mutex> lock(end.mutex);
                    end.done = true;
                    end.cond.notify_all();
                }
            } signal{*end};
            (this->*body)(stream);
        });
    } catch (const std::system_error&) {
    }
    return task;
}

OSStatus CarPlayAudio::start(AudioStreamRef stream)
{
    OSStatus status = kUnsupportedErr;
    std::lock_guard<std::mutex> lock(mMutex);
    SetCurrentThreadPriority(mThreadPriority);
    AUDIOLOG(kLogLevelInfo, "%s called.\n", "start");
    try {
        // A stopped stream is refused with kStateErr instead of being given a new output task.
        if (mIsStopped) PAVANE_RAISE(kStateErr, "mIsStopped == true");
        // Only the output task is launched here. The loop is chosen once, at the start, and the
        // choice holds for the life of the task.
        mOutputTask = launch(usesPhoneLoop() ? &CarPlayAudio::phoneAudioOutputThread : &CarPlayAudio::audioOutputThread,
                             stream);
        if (!mOutputTask.future.valid()) PAVANE_RAISE(kNoMemoryErr, "mOutputFuture.valid() == false");
        status = kNoErr;
    } catch (OSStatusError& error) {
        error.report(&gLogCategory_SorrelAudio, kEngineSource, "start", status);
    }
    return status;
}

// Ends the tasks and gives back the devices, then tells the host, so the host hears of the stop
// only once the output has been released.
void CarPlayAudio::stop(AudioStreamRef stream, bool drain)
{
    SetCurrentThreadPriority(mThreadPriority);
    // Checked without the mutex so that a call during a running stop returns at once instead of
    // waiting for the tasks. Such a return does not mean the devices are released yet.
    if (mIsStopped) {
        return;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    // Two callers can both pass the first check; under the mutex only the first of them goes on.
    if (mIsStopped) {
        return;
    }
    mIsStopped = true;
    // Mirrors the choice in prepare, so a stream is taken down the way it was set up.
    if (isOnSharedMediaDevice()) {
        drainAudio(stream, drain);
    } else if (mStreamType == kAirPlayStreamType_MainAudio || mStreamType == kAirPlayStreamType_AltAudio) {
        stopAudio(stream, drain);
    }
    const std::string type = audioType();
    CarPlayStreamControls::handleAudioStreamStopped(CarPlayContextManager::getInstance()->getAirPlaySessionNoRetain(),
                                                    stream, nullptr, static_cast<int32_t>(mStreamType),
                                                    mAudioType != nullptr ? type.c_str() : nullptr, mIsInputEnabled);
}

// Clears the flag the loop watches, waits up to kTaskWaitTicks for the task's own signal, and then
// waits without limit for the future. The caller may close the device on return. The tracer and
// loop count in the log lines show where the loop stood.
void CarPlayAudio::endTask(Task& task, std::atomic<bool>& prepared, ThreadDebugTracer& tracer,
                           std::atomic<uint32_t>& loopCount, const char* which)
{
    if (!task.future.valid()) {
        return;
    }
    AUDIOLOG(kLogLevelInfo, "%s: terminating %s thread (%s,%u)\n", "stopAudio", which, tracer.getTraceString(),
             loopCount.load());
    prepared = false;
    AUDIOLOG(kLogLevelInfo, "%s: waiting for %s thread (%s,%u)\n", "stopAudio", which, tracer.getTraceString(),
             loopCount.load());
    // A zero wait only asks for the state. A deferred body has not run, and a plain wait would run
    // it now on this thread.
    if (task.future.wait_for(std::chrono::seconds(0)) == std::future_status::deferred) {
        AUDIOLOG(kLogLevelInfo, "%s: %s thread not started\n", "stopAudio", which);
        return;
    }
    bool timedOut = false;
    {
        std::unique_lock<std::mutex> lock(task.end->mutex);
        // One fixed deadline, so a spurious wake-up goes back to waiting for the rest of the time
        // and does not start a new three seconds.
        const uint64_t deadline = UpTicks() + kTaskWaitTicks;
        while (!task.end->done && !timedOut) {
            // A task that finished just as the time ran out has set done and counts as ended, not
            // as timed out.
            timedOut = airplay::currentClock()->waitUntil(task.end->cond, lock, deadline) == std::cv_status::timeout &&
                       !task.end->done;
        }
    }
    if (timedOut) {
        AUDIOLOG(kLogLevelWarning, "%s: %s thread wait timeout (%s,%u)\n", "stopAudio", which,
                 tracer.getTraceString(), loopCount.load());
        if (&task == &mOutputTask && mECNR.isEnabled()) {
            mECNR.resetBuffer(); // a phone loop waiting for processed downlink gives up
        }
    } else {
        AUDIOLOG(kLogLevelInfo, "%s: %s thread terminated (%s,%u)\n", "stopAudio", which, tracer.getTraceString(),
                 loopCount.load());
    }
    // The device goes next: never under a thread that still uses it.
    task.future.wait();
}

// Takes down a stream with devices of its own, whatever `drain` says. Each device is closed only
// after its task has ended, and the echo canceller is stopped last, since endTask may still reset
// its buffer while the output task is ending.
void CarPlayAudio::stopAudio(AudioStreamRef /*stream*/, bool /*drain*/)
{
    AUDIOLOG(kLogLevelInfo, "%s called.\n", "stopAudio");
    endTask(mOutputTask, mIsOutputPrepared, mOutputTracer, mOutputLoopCount, "output");
    if (mOutputPCMHandle != nullptr) {
        AUDIOLOG(kLogLevelInfo, "%s: closing output device (AppID=%d, Handle=%p)\n", "stopAudio", mOutputAppID,
                 static_cast<void*>(mOutputPCMHandle));
        const int error = sl_close_pcm(mOutputAppID);
        AUDIOLOG(kLogLevelInfo, "%s: output device closed (err=%d)\n", "stopAudio", error);
        // Tells the destructor that nothing is left to close.
        mOutputPCMHandle = nullptr;
    }
    endTask(mInputTask, mIsInputPrepared, mInputTracer, mInputLoopCount, "input");
    if (mInputPCMHandle != nullptr) {
        AUDIOLOG(kLogLevelInfo, "%s: closing input device (AppID=%d, Handle=%p)\n", "stopAudio", mInputAppID,
                 static_cast<void*>(mInputPCMHandle));
        const int error = sl_close_pcm(mInputAppID);
        AUDIOLOG(kLogLevelInfo, "%s: input device closed (err=%d)\n", "stopAudio", error);
        mInputPCMHandle = nullptr;
    }
    // A canceller that failed in initAudioDevice was switched off there and is not stopped again.
    if (mECNR.isEnabled()) {
        mECNR.stop();
    }
    AUDIOLOG(kLogLevelInfo, "%s done\n", "stopAudio");
}

// Ends the output task and lets go of the shared media device. Only the output is handled; the
// echo canceller needs no stop, since it is enabled for calls and speech recognition alone and
// those do not run on the shared device.
void CarPlayAudio::drainAudio(AudioStreamRef /*stream*/, bool /*drain*/)
{
    AUDIOLOG(kLogLevelInfo, "%s called.\n", "drainAudio");
    endTask(mOutputTask, mIsOutputPrepared, mOutputTracer, mOutputLoopCount, "output");
    if (mOutputPCMHandle != nullptr) {
        AUDIOLOG(kLogLevelInfo, "%s: draining output device (Handle=%p)\n", "drainAudio",
                 static_cast<void*>(mOutputPCMHandle));
        // snd_pcm_drop discards the frames still queued instead of playing them out, and the PCM
        // stays open. Nulling the handle below only ends this stream's use of it.
        const int error = snd_pcm_drop(mOutputPCMHandle);
        AUDIOLOG(kLogLevelInfo, "%s: output device drained (err=%d)\n", "drainAudio", error);
        mOutputPCMHandle = nullptr;
    }
    AUDIOLOG(kLogLevelInfo, "%s done\n", "drainAudio");
}

void CarPlayAudio::reportDeviceError(OSStatus status)
{
    CarPlayStreamControls::handleReportDeviceError(CarPlayContextManager::getInstance()->getAirPlaySessionNoRetain(),
                                                   nullptr, static_cast<int32_t>(mStreamType), status);
}

// Opens the timing log when both debug switches are on. Otherwise, or when the file cannot be
// opened, the stream comes back closed, and printLogInterval and stopLogInterval then do nothing.
std::ofstream CarPlayAudio::startLogInterval(bool input)
{
    std::ofstream log;
    const auto values = debugValues();
    if (!values->debug || !values->mediaSynchronization) {
        return log;
    }
    const time_t now = std::time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // A stream without an audio type is logged under the name AltAudio.
    const std::string type = mAudioType != nullptr ? audioType() : "AltAudio";
    // The location is joined without a separator, so it has to end in a slash. The rate is cut to
    // whole kHz and the time is not padded: a media output at 44100 Hz begins with
    // "media_output_stamps_44kHz_" and may end with "9h7m2s.log".
    const std::string path = values->dumpFileLocation + type + "_" + (input ? "input" : "output") + "_stamps_" +
                             std::to_string(mFormat.mSampleRate / 1000) + "kHz_" +
                             std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
                             std::to_string(local.tm_mday) + "-" + std::to_string(local.tm_hour) + "h" +
                             std::to_string(local.tm_min) + "m" + std::to_string(local.tm_sec) + "s.log";
    log.open(path);
    if (log.is_open()) {
        AUDIOLOG(kLogLevelInfo, "%s: create %s, fd = %p\n", "startLogInterval", path.c_str(),
                 static_cast<void*>(&log));
        log << "HostTime\t SampleTimeDiff\t HostTimeDiff\t tDiff\t Avail\t Delay\t ECNRProcessTime\n";
    } else {
        AUDIOLOG(kLogLevelError, "%s: CANNOT open log file.\n", "startLogInterval");
    }
    return log;
}

// Writes one row per period that compares how far the host clock and the sample count have moved
// since the last one. The previous values belong to the caller and are updated here for the next
// call.
void CarPlayAudio::printLogInterval(std::ofstream& log, uint32_t rate, uint64_t& previousHostTime, uint64_t hostTime,
                                    uint32_t& previousSampleTime, uint32_t sampleTime, long avail, long delay,
                                    uint64_t ecnrTime)
{
    if (!log.is_open()) {
        return;
    }
    // With no earlier host time this reading becomes the baseline, and the check below then
    // returns without a row.
    if (previousHostTime == 0) {
        previousHostTime = hostTime;
        previousSampleTime = sampleTime;
    }
    if (hostTime == previousHostTime) {
        return;
    }
    // A previous sample time of 0 counts as no baseline: no row is written, but the values are
    // still stored for the next call.
    if (previousSampleTime != 0) {
        const int64_t hostDiff = static_cast<int64_t>(hostTime - previousHostTime);
        // The sample step in nanoseconds: 480 frames at 48000 Hz give 10000000. The unsigned
        // subtraction survives a wrap of the counter, so 100 after 4294967196 is a step of 200.
        // The tDiff column subtracts this from the host step, which takes host ticks as
        // nanoseconds. A rate of 0 gives 0 instead of a division by zero.
        const int64_t sampleDiff =
            rate == 0 ? 0 : static_cast<int64_t>(sampleTime - previousSampleTime) * 1000000000LL / rate;
        log << hostTime << "\t " << sampleDiff << "\t " << hostDiff << "\t " << hostDiff - sampleDiff << "\t " << avail
            << "\t " << delay << "\t " << ecnrTime << "\n";
    }
    previousHostTime = hostTime;
    previousSampleTime = sampleTime;
}

void CarPlayAudio::stopLogInterval(std::ofstream& log)
{
    if (log.is_open()) {
        log.close();
    }
}
