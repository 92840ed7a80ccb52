#pragma once

// The engine of one AirPlay audio stream over the head unit's sound devices.

#include "libbramble/Sources/Sorrel2022/DebugUtils.h"
#include "libbramble/Sources/Sorrel2022/LineAlignedBuffer.h"
#include "libbramble/Sources/Sorrel2022/NuanceECNR.h"
#include "libbramble/Sources/Sorrel2022/ThreadDebugTracer.h"
#include "platform/airplay/Clock.h"
#include "platform/airplay/Streams.h"
#include "platform/sound/SoundLibrary.h"

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

// The engine of one AirPlay audio stream: what the library tells of the stream (callbacks,
// format, types, input), its echo canceller, its PCM devices and buffers and its playback and
// capture tasks. It runs the stream's life: initialise, prepare (echo cancellation and device
// formats, then the devices), start (playback, which starts capture), stop or drain, destroy.
//
// Media streams (the main stream of audio type "media" and the main high-quality stream) share
// one playback device (application id 160) that the platform audio control opens at session
// start; every other stream opens devices of its own through the sound manager.
class CarPlayAudio {
public:
    CarPlayAudio();
    ~CarPlayAudio();
    CarPlayAudio(const CarPlayAudio&) = delete;
    CarPlayAudio& operator=(const CarPlayAudio&) = delete;

    // The stream's engine, or null for a null stream.
    static CarPlayAudio* getInstanceInAudioStream(AudioStreamRef stream);

    OSStatus initialize();
    void setAudioFormat(const AudioStreamBasicDescription& format);
    void setAudioType(const char* text);
    OSStatus prepare(AudioStreamRef stream);
    OSStatus start(AudioStreamRef stream);
    void stop(AudioStreamRef stream, bool drain);
    void reportDeviceError(OSStatus status);

    // The shared media playback device: opened at session start (rate 0: from the head unit's
    // output format), closed at its end. `session` is not read.
    static OSStatus openMediaDevice(void* session, uint32_t sampleRate);
    static void closeMediaDevice(void* session);
    // Returns once the audio threads let go of every reference they took to their streams (the
    // streams they were last to hold are finalized); false, with a warning, after 3 s.
    static bool waitForStreamReleases();

    // The audio type text ("" when none).
    std::string audioType() const;
    bool isOnSharedMediaDevice() const;
    static const char* streamName(uint32_t streamType);

    // Stream properties and callbacks, plain stores before prepare.
    AudioStreamInputCallback_f mInputCallback = nullptr;
    void* mInputContext = nullptr;
    AudioStreamOutputCallback_f mOutputCallback = nullptr;
    void* mOutputContext = nullptr;
    std::atomic<bool> mIsInputPrepared{false};
    std::atomic<bool> mIsOutputPrepared{false};
    bool mIsInputEnabled = false;
    std::atomic<bool> mIsStopped{false};
    std::atomic<bool> mIsMuted{false};
    AudioStreamBasicDescription mFormat{};
    uint32_t mPreferredLatency = 0;
    uint32_t mStreamType = 0;
    int32_t mThreadPriority = 0;
    double mVocoderSampleRate = 0;

    // Device side, read by the tests and the platform controls.
    uint32_t mInputAppID = kNoAppID;
    uint32_t mOutputAppID = kNoAppID;
    snd_pcm_t* mInputPCMHandle = nullptr;
    snd_pcm_t* mOutputPCMHandle = nullptr;
    SlPcmParams mInputPCMParams{};
    SlPcmParams mOutputPCMParams{};
    std::vector<uint8_t> mInputBuffer;
    sorrel::LineAlignedBytes mOutputBuffer;
    NuanceECNR mECNR;

    static constexpr uint32_t kNoAppID = 1000;
    static constexpr uint32_t kMediaAppID = 160;

    // Application id of the capture (`input`) or playback device of this stream; kNoAppID and a
    // non-zero status when the stream may not have one.
    uint32_t getCurrentAudioSMServiceAppID(bool input, OSStatus& status);
    // Frames available on `pcm` (at most `maximum` when above 0); the up-ticks of the reading and
    // the delay in frames. The status is read into `status` (the loop's record; null: one on
    // the stack). Throws OSStatusError when the status cannot be read. Inline, since every
    // period of a stream reads it; its rare ends are calls of their own.
    static inline long getAvailDelayWithTimestamp(snd_pcm_t* pcm, snd_pcm_status_t* status, uint64_t* hostTime,
                                                  long* delay, long maximum);
    // As above into a record on the stack of its own call (a loop that could not make one).
    static long getAvailDelayOnTheStack(snd_pcm_t* pcm, uint64_t* hostTime, long* delay, long maximum);
    [[noreturn]] static void statusReadFailed();
    // `maximum`, after logging the `avail` above it.
    static long clampAvail(long avail, long maximum);
    static OSStatus convertStereoToMono(void* buffer, uint32_t frames, uint32_t bitsPerChannel);

private:
    // A task of the stream (playback or capture) with the signal its end gives, so that the
    // stopping thread waits through the clock seam.
    struct Task {
        std::future<void> future;
        std::shared_ptr<struct TaskEnd> end;
    };

    OSStatus initAudioDevice();
    OSStatus setupAudio(AudioStreamRef stream);
    OSStatus setupAudioDevice();
    OSStatus prepareAudio(AudioStreamRef stream);
    OSStatus checkAudioDeviceAvailable();
    void stopAudio(AudioStreamRef stream, bool drain);
    void drainAudio(AudioStreamRef stream, bool drain);
    // Ends the task after its flag was cleared: waits up to 3 seconds, logs, and then waits on
    // until it has ended, since its device is closed next.
    void endTask(Task& task, std::atomic<bool>& prepared, ThreadDebugTracer& tracer,
                 std::atomic<uint32_t>& loopCount, const char* which);
    Task launch(void (CarPlayAudio::*body)(AudioStreamRef), AudioStreamRef stream);
    bool usesPhoneLoop() const;

    // What a step of a loop's period answers: the period goes on with its next step, it ends
    // here (the loop runs the next one), or the loop ends (its stream is being stopped, or the
    // shared media device timed out and is to be reopened).
    enum class PeriodStep { kNext, kAgain, kEnd };

    // The playback threads: start, one period after the other while the stream is prepared (a
    // period answers false when the loop is to end), stop. A period of the media loop fills the
    // device on its first round, waits for room, reads it, pulls the phone's audio for it,
    // plays it and accounts for it; a period of the phone loop waits for the canceller's
    // downlink, fills the device on its first round, and plays one block of the downlink.
    struct OutputRun;
    struct OutputChunk;
    void audioOutputThread(AudioStreamRef stream);
    bool outputPeriod(OutputRun& run);
    PeriodStep prefillOutput(OutputRun& run);
    // The steps of a running stream's period are inline and defined in the period's own file
    // only: the compiler makes the period one function instead of calling each step of each
    // chunk through the library's procedure table.
    inline PeriodStep waitForOutputRoom(OutputRun& run);
    inline PeriodStep readOutputRoom(OutputRun& run, OutputChunk& chunk);
    inline PeriodStep pullOutput(OutputRun& run, OutputChunk& chunk);
    inline PeriodStep playOutput(OutputRun& run, OutputChunk& chunk);
    inline void accountOutput(OutputRun& run, const OutputChunk& chunk);
    void phoneAudioOutputThread(AudioStreamRef stream);
    bool phoneOutputPeriod(OutputRun& run);
    PeriodStep waitForDownlink();
    PeriodStep prefillPhoneOutput(OutputRun& run);
    PeriodStep playDownlinkBlock(OutputRun& run);
    PeriodStep playDownlink(OutputRun& run, uint32_t& bytes);
    // The steps both playback loops take: the first status read of a prefill (its frames in
    // `avail`), the first playback of a prefill, the canceller's downlink for `frames`, the
    // silence of a muted stream, and the log of a playback time-out.
    PeriodStep readFirstRoom(OutputRun& run, long& avail);
    PeriodStep playFirstFill(OutputRun& run, uint32_t bytes, long avail);
    uint32_t extractDownlink(const OutputRun& run, size_t frames);
    inline void silenceIfMuted();
    void playbackTimedOut(const OutputRun& run, const char* first);
    // The capture thread: start, one period after the other while the stream is prepared (a
    // period answers false when it saw the stream being stopped), stop. A period restarts the
    // device when it has to, waits for data, reads the delay, captures, stamps the chunk, runs
    // it through the echo canceller when it runs, hands it to the phone and follows the call's
    // voice mode.
    struct InputRun;
    struct InputChunk;
    void audioInputThread(AudioStreamRef stream);
    void inputStart(InputRun& run);
    void inputOpen(InputRun& run);
    bool inputPeriod(InputRun& run);
    PeriodStep restartInput(InputRun& run);
    PeriodStep waitForInputData(InputRun& run);
    PeriodStep readInputDelay(InputRun& run, InputChunk& chunk);
    PeriodStep captureInput(InputRun& run, InputChunk& chunk);
    void stampInput(InputRun& run, InputChunk& chunk);
    void cancelEcho(InputRun& run, InputChunk& chunk);
    void deliverInput(InputRun& run, const InputChunk& chunk);
    void followVoiceMode(InputRun& run);
    void inputStop(InputRun& run);
    void outputLoopStart(AudioStreamRef stream, const char* threadName, std::ofstream& log, PCMDumpUtils& dump);
    void outputLoopEnd(AudioStreamRef stream, std::ofstream& log, PCMDumpUtils& dump);
    // Recovers the playback device after a failed status read: one more underrun, then a pause;
    // kEnd without either when the stream is being stopped.
    PeriodStep recoverOutput(OutputRun& run, long error, int32_t step);
    // An audio thread's own reference to its stream, taken as it starts and let go as it ends.
    static void retainStream(AudioStreamRef stream);
    static void releaseStream(AudioStreamRef stream);

    std::ofstream startLogInterval(bool input);
    void printLogInterval(std::ofstream& log, uint32_t rate, uint64_t& previousHostTime, uint64_t hostTime,
                          uint32_t& previousSampleTime, uint32_t sampleTime, long avail, long delay,
                          uint64_t ecnrTime);
    static void stopLogInterval(std::ofstream& log);
    std::shared_ptr<const DebugValues> debugValues() const;

    CFStringRef mAudioType = nullptr;
    Task mInputTask;
    Task mOutputTask;
    // Serialises prepare, start and stop of this stream: taken by the receiver's stream
    // threads that call them, before sOpenMutex; the audio tasks never take it.
    std::mutex mMutex;
    std::shared_ptr<DebugUtils> mDebugUtils;
    ThreadDebugTracer mOutputTracer;
    ThreadDebugTracer mInputTracer;
    std::atomic<uint32_t> mOutputLoopCount{0};
    std::atomic<uint32_t> mInputLoopCount{0};

    // Guards the shared media device (the fields below): taken by every stream's prepare,
    // stop and reopen, on the receiver's threads and the audio tasks; a leaf.
    static std::mutex sOpenMutex;
    static bool sIsMediaInitialized;
    static snd_pcm_t* sMediaPCMHandle;
    static SlPcmParams sMediaPcm;
    static std::atomic<bool> sReopenMediaDevice;
};

inline long CarPlayAudio::getAvailDelayWithTimestamp(snd_pcm_t* pcm, snd_pcm_status_t* status, uint64_t* hostTime,
                                                     long* delay, long maximum)
{
    if (status == nullptr) {
        return getAvailDelayOnTheStack(pcm, hostTime, delay, maximum);
    }
    if (snd_pcm_status(pcm, status) < 0) {
        statusReadFailed();
    }
    if (hostTime != nullptr) {
        *hostTime = UpTicks();
    }
    if (delay != nullptr) {
        *delay = snd_pcm_status_get_delay(status);
    }
    const long avail = static_cast<long>(snd_pcm_status_get_avail(status));
    return maximum > 0 && avail > maximum ? clampAvail(avail, maximum) : avail;
}
