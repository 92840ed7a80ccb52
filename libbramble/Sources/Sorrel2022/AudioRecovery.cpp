// The steps that the capture and playback loops share: the wait for the device and the
// recover-and-back-off after a device error.
#include "libbramble/Sources/Sorrel2022/AudioRecovery.h"

#include "libbramble/Sources/Sorrel2022/SorrelLog.h"
#include "platform/airplay/Utilities.h"

namespace {

// The device is recovered, `report` is told what the recovery answered (the caller's log line),
// the error is counted and the loop backs off.
template <typename Report>
void recoverAndBackOff(AudioLoop& loop, int error, int32_t recoverStep, Report report)
{
    loop.tracer = recoverStep;
    report(snd_pcm_recover(loop.pcm, error, 1));
    ++loop.errors;
    SleepForUpTicks(kAudioBackOffTicks);
}

} // namespace

DeviceWait answerDeviceWait(AudioLoop& loop, int ready, uint64_t waitStart, int32_t recoverStep)
{
    if (!loop.prepared) {
        return DeviceWait::kStopped;
    }
    if (ready < 0) {
        recoverAndBackOff(loop, ready, recoverStep, [&](int recovered) {
            AUDIOLOG(kLogLevelError, "### ALSA %s wait error %d -> %d (%u)\n", loop.direction, ready, recovered,
                     loop.loopCount.load());
        });
        return DeviceWait::kRecovered;
    }
    if (ready == 0) {
        AUDIOLOG(kLogLevelError, "### ALSA %s wait timeout (%u)\n", loop.direction, loop.loopCount.load());
        if (loop.timedOut) {
            SleepForUpTicks(kAudioBackOffTicks);
        }
        loop.timedOut = true;
        return DeviceWait::kTimedOut;
    }
    if (loop.timedOut) {
        AUDIOLOG(kLogLevelInfo, "ALSA %s waited %lu ms after timeout (%u)\n", loop.direction,
                 static_cast<unsigned long>(UpTicksToMilliseconds(UpTicks() - waitStart)), loop.loopCount.load());
    }
    return DeviceWait::kReady;
}

void recoverStatusRead(AudioLoop& loop, long error, int32_t recoverStep, const char* function)
{
    recoverAndBackOff(loop, static_cast<int>(error), recoverStep, [&](int recovered) {
        AUDIOLOG(kLogLevelError, "%s: ALSA %s avail error %d -> %d (%u)\n", function, loop.direction,
                 static_cast<int>(error), recovered, loop.loopCount.load());
    });
}
