#pragma once

#include "platform/mediasdk/cinemo/CinemoMediaType.h"

#include <cstddef>
#include <cstdint>

// The projection source's audio side: up to six PCM streams, each with its own output device
// (the parameters), format, data, and flush and drain; and what a player tells about itself.

// The output device of one audio stream (552 bytes): the device name text, the stream id and the
// stream's volume.
struct CinemoAudioParams {
    char deviceName[256];
    uint32_t streamId;
    uint8_t reserved260[8];
    float volume;
    uint8_t reserved[280];
};
static_assert(sizeof(CinemoAudioParams) == 552);
static_assert(offsetof(CinemoAudioParams, streamId) == 256 && offsetof(CinemoAudioParams, volume) == 268);

// The PCM format of an audio stream, as the media type (160 bytes) carries it.
struct CinemoAudioFormat {
    uint32_t major;          // kCinemoMajorAudio
    uint32_t subtype;        // kCinemoSubtypePcm
    uint32_t layout;         // 2
    uint32_t sampleRate;
    uint32_t channels;
    uint32_t channelConfig;  // 3 stereo, 4 mono
    uint32_t bitsPerSample;
    uint32_t sampleType;     // kCinemoSampleTypeS16LE
    uint32_t blockAlign;     // bits x channels / 8
    uint32_t byteRate;       // block alignment x sample rate
    uint32_t flags;
    uint8_t reserved[116];
};
static_assert(sizeof(CinemoAudioFormat) == sizeof(CinemoMediaType));
static_assert(offsetof(CinemoAudioFormat, byteRate) == 36 && offsetof(CinemoAudioFormat, flags) == 40);

constexpr uint32_t kCinemoSampleTypeS16LE = 3;
constexpr uint32_t kCinemoAudioStreams = 6;

// A player's status (64 bytes); its state 4 means the player is stopping.
struct CinemoPlayerStatus {
    uint32_t size;
    uint32_t track;
    uint32_t state;
    uint8_t reserved[52];
};
static_assert(sizeof(CinemoPlayerStatus) == 64 && offsetof(CinemoPlayerStatus, state) == 8);
constexpr uint32_t kCinemoPlayerStateStopping = 4;

// Key events a player takes from its user: a key's press and its release.
constexpr int32_t CINEMO_KEY_PAUSE_ON = 3;
constexpr int32_t CINEMO_KEY_PAUSE_OFF = 4;
constexpr int32_t kCinemoKeyPress = 1;
constexpr int32_t kCinemoKeyRelease = 2;
