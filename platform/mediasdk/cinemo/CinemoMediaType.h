#pragma once

#include <cstddef>
#include <cstdint>

// The SDK's description of a stream (160 bytes): its major type, its subtype and, for the
// types below, three numbers; the rest is the SDK's and stays zero unless a caller sets a
// flag in it.
struct CinemoMediaType {
    uint32_t major;
    uint32_t subtype;
    uint32_t layout; // video: 1 progressive frames; PCM audio: bytes per sample
    uint32_t first;  // video: width in pixels; PCM audio: frames per second
    uint32_t second; // video: height in pixels; PCM audio: channels
    uint8_t reserved20[24];
    uint8_t flags44;
    uint8_t reserved45[12];
    uint8_t flags57;
    uint8_t reserved58[102];
};
static_assert(sizeof(CinemoMediaType) == 160);
static_assert(offsetof(CinemoMediaType, flags44) == 44);
static_assert(offsetof(CinemoMediaType, flags57) == 57);

// Major types.
constexpr uint32_t kCinemoMajorVideo = 1;
constexpr uint32_t kCinemoMajorAudio = 2;
constexpr uint32_t kCinemoMajorElementary = 9;
// Subtypes.
constexpr uint32_t kCinemoSubtypeH264 = 0x2002;
constexpr uint32_t kCinemoSubtypeAacAdts = 4122;
constexpr uint32_t kCinemoSubtypePcm = 4131;
constexpr uint32_t kCinemoSubtypePcmPlanar = 4132;
