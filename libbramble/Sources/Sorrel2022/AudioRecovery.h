#pragma once

// The steps that the capture and playback loops share: the wait for the device and the
// recover-and-back-off after a device error.

#include "libbramble/Sources/Sorrel2022/PCMDumpUtils.h"
#include "libbramble/Sources/Sorrel2022/ThreadDebugTracer.h"
#include "platform/airplay/Clock.h"
#include <alsa/asoundlib.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <fstream>

// The pause of a loop after a device error before it tries again.
constexpr uint64_t kAudioBackOffTicks = 10 * airplay::kTicksPerMillisecond;

// What the capture or a playback loop of a stream keeps from one period to the next in either
// direction, and hands to the steps that both directions run.
// Counts one device call of a loop. The loop's own thread is the count's only writer (others
// read it for their log lines), so it needs no locked read-modify-write per period.
inline void countLoopCall(std::atomic<uint32_t>& count)
{
    count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// The status record a loop reads its device into at every period, made once for the loop
// rather than on the stack at each reading; null when it could not be made.
struct PcmStatus {
    PcmStatus() { snd_pcm_status_malloc(&record); }
    ~PcmStatus()
    {
        if (record != nullptr) {
            snd_pcm_status_free(record);
        }
    }
    PcmStatus(const PcmStatus&) = delete;
    PcmStatus& operator=(const PcmStatus&) = delete;

    snd_pcm_status_t* record = nullptr;
};

struct AudioLoop {
    AudioLoop(const char* loopDirection, ThreadDebugTracer& loopTracer, const std::atomic<bool>& loopPrepared,
              const std::atomic<uint32_t>& loopCalls)
        : direction(loopDirection), tracer(loopTracer), prepared(loopPrepared), loopCount(loopCalls)
    {
    }

    const char* direction;                  // "input" or "output", as the loop's log lines say
    ThreadDebugTracer& tracer;              // the loop's step, for the stop log
    const std::atomic<bool>& prepared;      // cleared when the stream is being stopped
    const std::atomic<uint32_t>& loopCount; // the loop's device calls, for its log lines
    snd_pcm_t* pcm = nullptr;
    PcmStatus status;
    uint32_t errors = 0;    // device errors: overruns of the capture, underruns of the playback
    bool timedOut = false;  // the last wait for the device timed out
    std::ofstream log;      // the timing log of the debug configuration
    PCMDumpUtils dump;
    uint64_t previousHostTime = UpTicks();
    uint32_t previousSampleTime = 0;
    uint32_t sampleTime = 0;
    long minDelay = LONG_MAX; // the device's delay range, for the exit line
    long maxDelay = LONG_MIN;
};

// What a loop's wait for its device saw.
enum class DeviceWait {
    kReady,     // room or data
    kStopped,   // the stream was stopped meanwhile
    kRecovered, // an error, after which the device was recovered and the loop backed off
    kTimedOut,  // nothing came in time
};

// What a wait for the device that did not simply find room or data on a running stream
// answers: the stream stopped meanwhile, an error, a time-out, or the first wait after one
// (`ready` what snd_pcm_wait answered, `waitStart` when a wait after a time-out began).
DeviceWait answerDeviceWait(AudioLoop& loop, int ready, uint64_t waitStart, int32_t recoverStep);

// Waits up to `milliseconds` for room or data on the loop's device, the tracer at `waitStep`.
// An error recovers the device (the tracer at `recoverStep`), counts it and backs off; a time-out
// is logged and sets `timedOut`, a second one in a row also backs off; the first ready wait after
// a time-out logs how long it took (and leaves `timedOut` to the loop). Inline, since every
// period of a stream waits: a wait that found its room costs no call of its own.
inline DeviceWait waitForDevice(AudioLoop& loop, int milliseconds, int32_t waitStep, int32_t recoverStep)
{
    loop.tracer = waitStep;
    // Only a wait after a time-out is logged with its length: the clock is read for that alone,
    // not on every period of a stream that runs.
    const uint64_t waitStart = loop.timedOut ? UpTicks() : 0;
    const int ready = snd_pcm_wait(loop.pcm, milliseconds);
    if (ready > 0 && !loop.timedOut && loop.prepared) {
        return DeviceWait::kReady;
    }
    return answerDeviceWait(loop, ready, waitStart, recoverStep);
}

// After a failed status read (`error`, logged as of `function`): the device is recovered (the
// tracer at `recoverStep`), the error counted, and the loop backs off.
void recoverStatusRead(AudioLoop& loop, long error, int32_t recoverStep, const char* function);
