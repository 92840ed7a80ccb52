#pragma once

// Entry points through which the media plug-in reports each stream's life.

#include "libpavane/Sources/Core/CarPlayStreamTypes.h"
#include "platform/airplay/Streams.h"

#include <cstdint>

// Entry points through which the media plug-in reports the life of each audio and screen
// stream; they become calls of the host's stream listeners, with the library's stream types
// (100 main audio, 101 alternate audio, 102 main high audio, 110 screen) and audio-type texts
// translated. The context arguments are not used.
class CarPlayStreamControls {
public:
    // The set-up handshake: the host is told of the stream and, when it answers that its device
    // is not ready, the set-up is held until it posts the device ready or 1000 ms pass.
    static void handleAudioStreamStarted(void* session, void* stream, void* context, int32_t streamType,
                                         const char* audioType, bool input, const AudioStreamBasicDescription* format);
    static void handleAudioStreamStopped(void* session, void* stream, void* context, int32_t streamType,
                                         const char* audioType, bool input);
    static void handleAudioStreamVocoderInfo(void* session, void* stream, int vocoderSampleRate);
    static void handleScreenStreamStarted(void* session, void* stream, void* context);
    static void handleScreenStreamStopped(void* session, void* stream, void* context);
    static void handleScreenStreamPlayed(void* session, void* stream, void* context);
    static void handleScreenStreamProcessData(void* session, void* stream, uint8_t* data, int length, void* context);
    static bool handleCopyDeviceAvailable(void* session, void* context, int32_t streamType);
    static void handleReportDeviceError(void* session, void* context, int32_t streamType, int32_t status);

    // Translations of the library's values into the host's.
    static CarPlayStreamType toCarPlayStreamType(int32_t streamType);
    static CarPlayAudioType toCarPlayAudioType(const char* audioType);
    // "MainAudio", "AltAudio", "MainHighAudio", "Screen", "?".
    static const char* streamName(int32_t streamType);

    // The longest a set-up is held for the host's device (milliseconds).
    static constexpr int kStreamReadyTimeoutMs = 1000;
};
