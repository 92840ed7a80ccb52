#pragma once

#include "platform/airplay/AirPlayReceiver.h"
#include "platform/airplay/Streams.h"

#include <string>
#include <vector>

// The library's side of the streams that a phone sets up in a session: it creates the stream
// objects, drives the media plug-in's stream functions in their order (initialise; callbacks,
// format and properties; prepare; start; stop; finalize on the last release) and plays the
// phone end of the callbacks: the output callback hands out the audio the phone sent (silence
// when there is none), the input callback keeps what the head unit captured. Calls run on the
// calling thread. At most one audio stream per stream type and one screen stream per session.

namespace airplay {

struct AudioStreamSetup {
    uint32_t streamType = kAirPlayStreamType_MainAudio;
    std::string audioType; // empty: the property is not set
    bool input = false;
    AudioStreamBasicDescription format{};
};

// The linear PCM format of `rate` frames per second and `channels` 16-bit samples.
AudioStreamBasicDescription linearPCMFormat(uint32_t rate, uint32_t channels);

struct AudioStreamCounters {
    uint64_t pulledBytes = 0; // asked for by the output callback
    uint64_t silentBytes = 0; // of those, filled with silence for want of phone audio
    uint64_t capturedBytes = 0;
    uint32_t lastSampleTime = 0;
    uint64_t lastHostTime = 0;
};

struct ScreenStreamCounters {
    uint64_t framesSent = 0;
    uint64_t completions = 0;
};

// Statuses: kStateErr for a stream that exists already, or does not exist, or (start, stop) is
// not in the state for it; kNotFoundErr when the plug-in's functions cannot be found; else the
// plug-in's status. A setup that fails releases the stream again.
OSStatus setUpAudioStream(AirPlayReceiverSessionRef session, const AudioStreamSetup& setup);
OSStatus startAudioStream(AirPlayReceiverSessionRef session, uint32_t streamType);
OSStatus stopAudioStream(AirPlayReceiverSessionRef session, uint32_t streamType, bool drain);
// Stops a started stream and lets it go; the plug-in's side is finalized with the last release.
OSStatus tearDownAudioStream(AirPlayReceiverSessionRef session, uint32_t streamType);
// Queues the phone's audio for the output callback; kSizeErr (nothing queued) beyond 64 KiB
// waiting.
OSStatus sendAudio(AirPlayReceiverSessionRef session, uint32_t streamType, const uint8_t* data, size_t length);
OSStatus copyAudioStreamCounters(AirPlayReceiverSessionRef session, uint32_t streamType, AudioStreamCounters& out);
// Takes the captured audio kept so far (the newest 64 KiB).
OSStatus takeCapturedAudio(AirPlayReceiverSessionRef session, uint32_t streamType, std::vector<uint8_t>& out);
// The stream (no reference), or null.
AudioStreamRef sessionAudioStream(AirPlayReceiverSessionRef session, uint32_t streamType);

OSStatus setUpScreenStream(AirPlayReceiverSessionRef session, uint32_t width, uint32_t height,
                           const std::vector<uint8_t>& avcc);
OSStatus startScreenStream(AirPlayReceiverSessionRef session);
// One access unit (length-prefixed NAL units) to be shown at `displayTicks`.
OSStatus sendScreenFrame(AirPlayReceiverSessionRef session, const std::vector<uint8_t>& frame, uint64_t displayTicks);
OSStatus stopScreenStream(AirPlayReceiverSessionRef session);
OSStatus tearDownScreenStream(AirPlayReceiverSessionRef session);
OSStatus copyScreenStreamCounters(AirPlayReceiverSessionRef session, ScreenStreamCounters& out);
ScreenStreamRef sessionScreenStream(AirPlayReceiverSessionRef session);

// Tears down every stream of the session (the session ends).
void tearDownSessionStreams(AirPlayReceiverSessionRef session);

} // namespace airplay
