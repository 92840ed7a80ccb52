#pragma once

#include "platform/mediasdk/cinemo/CinemoMediaType.h"
#include "platform/mediasdk/cinemo/CinemoObjects.h"
#include "platform/mediasdk/cinemo/CinemoProjectionAudio.h"

#include <cstddef>
#include <cstdint>

// The SDK's video output: a window on the display, and the projection source through which a
// caller hands a player the compressed video that a phone sends.

// Options of the configuration and of a player that video callers set.
#define CINEMO_OPTION_PLUGIN_VIDEO_DEVICE "plugin.video_device"
#define CINEMO_OPTION_FILE_DUMP_FOLDER "file.dump_folder"
#define CINEMO_OPTION_VIDEO_ASPECT "video.aspect"
#define CINEMO_OPTION_VIDEO_MAX_RESOLUTION "video.max_resolution"
#define CINEMO_OPTION_VIDEO_MAX_RENDERED_FPS "video.max_rendered_fps"
#define CINEMO_OPTION_VIDEO_HARDWARE_DECODE "video.hardware_decode"

// A window of the display, made from a video device URL whose parameters place it.
class ICinemoWindow : public ICinemoObject {
public:
    // The device name a player's video output takes: the URL text, cut to `size` - 1 bytes.
    virtual CinemoError GetDeviceName(char* name, size_t size) = 0;
};

// Takes an H.264 elementary stream (Annex-B access units) once a player plays it: first the
// stream's format, then its units, each with its time stamp in units of 1/70,560,000 second.
class ICinemoProjection : public ICinemoObject {
public:
    virtual CinemoError WriteVideoFormat(const CinemoMediaType& type) = 0;
    virtual CinemoError WriteVideo(const uint8_t* data, size_t size, uint64_t timestamp, bool hasTimestamp) = 0;
    // Ends the stream: what the decoder still holds is put out, further units are refused.
    virtual CinemoError StopVideo() = 0;

    // The audio side, per stream 1 to 6: the stream's output device, then its format, then its
    // PCM with time stamps in the same units; flush discards what the stream holds, drain plays
    // it out.
    virtual CinemoError SetAudioParams(uint32_t stream, const CinemoAudioParams& params) = 0;
    virtual CinemoError WriteAudioFormat(uint32_t stream, const CinemoMediaType& type) = 0;
    virtual CinemoError WriteAudio(uint32_t stream, const uint8_t* data, size_t size, uint64_t timestamp,
                                   uint32_t flags) = 0;
    virtual CinemoError FlushAudio(uint32_t stream) = 0;
    virtual CinemoError DrainAudio(uint32_t stream) = 0;
};

CinemoError CinemoCreateWindow(ICinemoWindow** out, const char* url);
// `parameters` are the source's URL parameters ("?name=value&...").
CinemoError CinemoCreateProjection(ICinemoProjection** out, const char* parameters);
