#pragma once

// The player of the phone's H.264 video.

#include "morvin/impl/media/HiCarDumpUtil.h"
#include "morvin/impl/media/Projection.h"
#include "platform/mediasdk/cinemo/CinemoObjects.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace morvin {

// The display geometry of the projected video.
struct screenProperty {
    std::int32_t surfaceId;
    std::int32_t screenX, screenY, screenWidth, screenHeight;
    std::int32_t sourceX, sourceY, sourceWidth, sourceHeight;
};
static_assert(sizeof(screenProperty) == 36);

// One H.264 frame of the phone, as the SDK delivered it.
struct videoFrame {
    std::unique_ptr<std::uint8_t[]> data;
    std::uint32_t size = 0;
    std::int64_t pts = 0;
};

// Writes the phone's H.264 frames, in arrival order, into the projection object. The SDK's video
// callback queues them while playing; the frame thread writes them once the projection is
// alive. The queue keeps at most kMaxQueuedFrames: beyond that the oldest frame is dropped, so a
// stalled projection cannot make the phone's stream fill the memory.
class HiCarVideoPlayer {
public:
    static constexpr std::size_t kMaxQueuedFrames = 120;

    HiCarVideoPlayer();
    // Ends the frame thread before the queue and the projection go.
    ~HiCarVideoPlayer();
    HiCarVideoPlayer(const HiCarVideoPlayer&) = delete;
    HiCarVideoPlayer& operator=(const HiCarVideoPlayer&) = delete;

    int PlayerSetScreenProperty(const screenProperty& property);
    int ConfigFinished(projection* handle);
    int EngineVideoStart();
    int EngineVideoPause();
    // Ends the session's video: queued frames are dropped with it.
    int EngineVideoStop();
    // Takes the frame's buffer over; 0 queued, 1 refused (the buffer is released).
    int addVideoBufferToQueue(std::unique_ptr<std::uint8_t[]> bytes, std::uint32_t size, std::int64_t pts);
    int PlayerWriteVideoFormat(projection* handle);
    int PlayerWriteVideo(const std::uint8_t* bytes, std::uint32_t size, std::int64_t pts);
    int SetVideoDeviceName(ICinemoConfig* config, ICinemoPlayer* player);
    int SetVideoParams(ICinemoConfig* config, ICinemoPlayer* player);
    // The player's end: the video format is to be written anew, the frame thread ends and every
    // queued frame is released; 0.
    int ReleaseVideo();
    // The projection's `alive` or handle changed: the frame thread looks again.
    void projectionChanged();

    screenProperty screen() const;
    std::size_t queuedFrames();

private:
    void VideoFrameLoop();
    int setVideoOutput(ICinemoConfig* config, ICinemoPlayer* player, bool deviceNameOnly);
    bool writable() const;

    std::atomic<projection*> mProjection{nullptr};
    // Guards mScreen: set by the host's thread, read by the frame thread; a leaf.
    mutable std::mutex mScreenMutex;
    screenProperty mScreen{};
    std::atomic<bool> mPlaying{false};
    // Guards mFrames: the SDK's video callback queues, the frame thread takes, stop and release
    // clear; a leaf (the frame thread lets go of it before it writes under mCVideoMutex).
    std::mutex mQueueMutex;
    std::condition_variable mQueueCondition;
    std::deque<videoFrame> mFrames;
    bool mStop = false;  // under mQueueMutex: the player goes away
    HiCarDumpUtil mDump;
    std::thread mFrameThread;
};

} // namespace morvin
