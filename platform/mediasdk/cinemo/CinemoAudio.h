#pragma once

#include "platform/mediasdk/cinemo/CinemoMediaType.h"
#include "platform/mediasdk/cinemo/CinemoObjects.h"

#include <cstddef>
#include <cstdint>

// The SDK's audio codec: compressed audio in, PCM out through the caller's callback, which
// runs inside Decode and Drain on the caller's thread. Its answer other than 0 ends the call
// with that answer.
using CinemoAudioOutputCallback = CinemoError (*)(void* context, const void* data, size_t length,
                                                  const CinemoMediaType* type, int64_t timestamp, uint32_t flags);

class ICinemoAudioCodec : public ICinemoObject {
public:
    // Input: AAC in ADTS frames (elementary, AAC ADTS); output: interleaved 16-bit PCM (audio,
    // PCM, 2 bytes per sample, rate, channels).
    virtual CinemoError Open(void* context, CinemoAudioOutputCallback callback, const CinemoMediaType& input,
                             const CinemoMediaType& output) = 0;
    // One ADTS frame; its PCM reaches the callback before the call returns.
    virtual CinemoError Decode(const void* data, size_t length, int64_t timestamp, uint32_t flags) = 0;
    // Puts out what the decoder still holds.
    virtual CinemoError Drain() = 0;
    // Forgets what the decoder holds; the next frame starts afresh.
    virtual CinemoError Reset() = 0;
};

CinemoError CinemoCreateAudioCodec(ICinemoAudioCodec** out);
