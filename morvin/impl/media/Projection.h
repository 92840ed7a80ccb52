#pragma once

// The media SDK's projection object, lent to the video and the audio player.

#include "platform/mediasdk/cinemo/CinemoVideo.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace morvin {

// The media SDK's projection object, owned by the Cinemo wrapper and lent to the video and the
// audio player. The object itself is used under mCVideoMutex (video) or mCAudioMutex (audio) and
// released only with both held; `alive` and `isSetVideoFormat` are read by the frame and event
// threads without either.
struct projection {
    CinemoAutoPtr<ICinemoProjection> pprojection;
    std::atomic<std::uint32_t> alive{0};  // 1 once the SDK has signalled that the projection runs
    std::atomic<bool> isSetVideoFormat{false};
};

// Serialise every use of the projection object for video and for audio with the engine's tear-
// down, which holds both (audio first).
// Video: the frame thread; the tear-down takes it second.
extern std::mutex mCVideoMutex;
// Audio: the playback and navigation threads; the tear-down takes it first.
extern std::mutex mCAudioMutex;

} // namespace morvin
