#pragma once

// The recover-and-back-off step that the capture and playback loops share.

#include "platform/airplay/Clock.h"
#include "platform/airplay/Utilities.h"
#include <alsa/asoundlib.h>

#include <cstdint>

// The pause of a loop after a device error before it tries again.
constexpr uint64_t kAudioBackOffTicks = 10 * airplay::kTicksPerMillisecond;

// After an ALSA error of a loop: the device is recovered, `report` is told what the recovery
// answered (the caller's log line), the error is counted in `errors`, and the loop backs off.
template <typename Report>
void recoverAndBackOff(snd_pcm_t* pcm, int error, uint32_t& errors, Report report)
{
    report(snd_pcm_recover(pcm, error, 1));
    ++errors;
    SleepForUpTicks(kAudioBackOffTicks);
}
