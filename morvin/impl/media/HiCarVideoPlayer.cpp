// Writes the phone's H.264 frames into the projection object.

#include "morvin/impl/media/HiCarVideoPlayer.h"

#include "morvin/impl/MorvinLog.h"
#include "morvin/impl/media/MediaSettings.h"

#include <cstdio>
#include <cstring>

namespace morvin {

// Guards the video use of the projection object: the frame thread writes under it, the
// engine's tear-down holds it (after mCAudioMutex) while the object goes.
std::mutex mCVideoMutex;

// The thread starts here and serves the sessions that follow until mStop is set. Members are
// initialised in the order the class declares them, so whatever VideoFrameLoop uses has to be
// declared before mFrameThread.
HiCarVideoPlayer::HiCarVideoPlayer() : mFrameThread(&HiCarVideoPlayer::VideoFrameLoop, this) {}

HiCarVideoPlayer::~HiCarVideoPlayer()
{
    {
        // mStop changes under the mutex, so the frame thread cannot test it, miss the change and
        // then sleep through the notify.
        std::lock_guard<std::mutex> lock(mQueueMutex);
        mStop = true;
    }
    mQueueCondition.notify_all();
    mFrameThread.join();
}

int HiCarVideoPlayer::ReleaseVideo()
{
    if (projection* handle = mProjection) {
        handle->isSetVideoFormat = false;
    }
    std::deque<videoFrame> released;
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        // Ends the frame thread for good, since nothing here sets mStop back to false.
        // EngineVideoStop is the call that keeps the thread for another session.
        mStop = true;
        released.swap(mFrames);
    }
    mQueueCondition.notify_all();
    MLOG(kLogNormal, "ReleaseVideo: %zu queued frames released", released.size());
    return 0;
}

int HiCarVideoPlayer::PlayerSetScreenProperty(const screenProperty& property)
{
    std::lock_guard<std::mutex> lock(mScreenMutex);
    // Only stored here. It takes effect when setVideoOutput next copies it, which EngineInit
    // brings about, so it has to be set before the engine starts.
    mScreen = property;
    MLOG(kLogNormal, "surfaceID:%d ", mScreen.surfaceId);
    MLOG(kLogNormal, "screen x:%d, y:%d, width:%d, height:%d ", mScreen.screenX, mScreen.screenY, mScreen.screenWidth,
         mScreen.screenHeight);
    MLOG(kLogNormal, "source x:%d, y:%d, width:%d, height:%d ", mScreen.sourceX, mScreen.sourceY, mScreen.sourceWidth,
         mScreen.sourceHeight);
    return 0;
}

screenProperty HiCarVideoPlayer::screen() const
{
    std::lock_guard<std::mutex> lock(mScreenMutex);
    return mScreen;
}

int HiCarVideoPlayer::ConfigFinished(projection* handle)
{
    // The handle is borrowed and has to outlive its use by the frame thread. It stays set after a
    // session ends, so alive and pprojection tell whether it can be written.
    mProjection = handle;
    projectionChanged();
    return 0;
}

void HiCarVideoPlayer::projectionChanged()
{
    // Taken so that a frame thread about to wait cannot miss the change.
    { std::lock_guard<std::mutex> lock(mQueueMutex); }
    mQueueCondition.notify_all();
}

int HiCarVideoPlayer::EngineVideoStart()
{
    mPlaying = true;
    mDump.startH264Dump("hicar.h264", dumpDirectory());
    return 0;
}

int HiCarVideoPlayer::EngineVideoPause()
{
    // New frames are refused from now on. Frames already queued are still taken out while the
    // projection is alive, and PlayerWriteVideo discards them because mPlaying is false.
    mPlaying = false;
    return 0;
}

int HiCarVideoPlayer::EngineVideoStop()
{
    mPlaying = false;
    mDump.stopH264Dump();
    // Frames of the ended session would reach the next session's decoder: they go now.
    std::deque<videoFrame> ended;
    {
        // EngineDeinit calls this with mCVideoMutex held, so this method must not lock that mutex
        // itself. It also fixes the order: mCVideoMutex before mQueueMutex.
        std::lock_guard<std::mutex> lock(mQueueMutex);
        ended.swap(mFrames);
    }
    if (!ended.empty()) {
        MLOG(kLogNormal, "video stop: %zu queued frames dropped", ended.size());
    }
    projection* handle = mProjection;
    if (handle == nullptr) {
        MLOG(kLogFailure, "mStProjection is null, stop video failed");
        return 0;
    }
    // Frames are turned away from here on until PlayerWriteVideoFormat has succeeded again.
    handle->isSetVideoFormat = false;
    if (handle->pprojection) {
        const CinemoError result = handle->pprojection->StopVideo();
        if (result != CinemoNoError) {
            MLOG(kLogFailure, "%s PlayerVideoStop error:%s\n", "EngineVideoStop", CinemoErrorToString(result));
            return result;
        }
    }
    return 0;
}

int HiCarVideoPlayer::addVideoBufferToQueue(std::unique_ptr<std::uint8_t[]> bytes, std::uint32_t size,
                                            std::int64_t pts)
{
    if (!mPlaying) {
        MLOG(kLogFailure, "current status not support buffer write");
        return 1;
    }
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        // Making room before the push keeps the queue at kMaxQueuedFrames or fewer. The new frame
        // is accepted, so the answer is 0 even when an old one was lost.
        if (mFrames.size() >= kMaxQueuedFrames) {
            mFrames.pop_front();
            MLOG(kLogFailure, "video queue full (%zu frames): oldest frame dropped", kMaxQueuedFrames);
        }
        mFrames.push_back(videoFrame{std::move(bytes), size, pts});
    }
    mQueueCondition.notify_one();
    return 0;
}

std::size_t HiCarVideoPlayer::queuedFrames()
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    return mFrames.size();
}

bool HiCarVideoPlayer::writable() const
{
    const projection* handle = mProjection;
    return handle != nullptr && handle->alive == 1;
}

void HiCarVideoPlayer::VideoFrameLoop()
{
    MLOG(kLogNormal, "VideoFrameLoop start");
    for (;;) {
        std::unique_lock<std::mutex> lock(mQueueMutex);
        // Frames wait, in order, until the projection runs; the thread sleeps meanwhile.
        mQueueCondition.wait(lock, [this] { return mStop || (!mFrames.empty() && writable()); });
        // Stopping wins over waiting frames: whatever is still queued is not written.
        if (mStop) {
            MLOG(kLogNormal, "video thread stop ");
            break;
        }
        videoFrame frame = std::move(mFrames.front());
        mFrames.pop_front();
        // Released before the write, which takes mCVideoMutex. Holding both would reverse the
        // order used by EngineDeinit and could deadlock, and it would block addVideoBufferToQueue
        // during the SDK call.
        lock.unlock();
        PlayerWriteVideo(frame.data.get(), frame.size, frame.pts);
    }
    MLOG(kLogNormal, "VideoFrameLoop exit");
}

int HiCarVideoPlayer::PlayerWriteVideo(const std::uint8_t* bytes, std::uint32_t size, std::int64_t pts)
{
    std::lock_guard<std::mutex> lock(mCVideoMutex);
    projection* handle = mProjection;
    // The frame has already left the queue, so one that arrives here before the format is written
    // is lost, not retried.
    if (handle == nullptr || !handle->isSetVideoFormat) {
        MLOG(kLogDetail, "isSetVideoVideoFormat : false");
        return 1;
    }
    // Playing and alive are tested again under the lock, because a pause or a tear-down may have
    // come after the frame was taken from the queue.
    if (handle->pprojection && mPlaying && handle->alive == 1) {
        // Dumped before the SDK sees it, so the dump also holds frames that WriteVideo rejects.
        mDump.writeH264Dump(bytes, size);
        const CinemoError result =
            handle->pprojection->WriteVideo(bytes, size, static_cast<std::uint64_t>(pts), false);
        if (result != CinemoNoError) {
            MLOG(kLogFailure, "PlayerWriteVideo() ERR:%s", CinemoErrorToString(result));
        }
        return result;
    }
    MLOG(kLogDetail, "error mStProjection.pprojection is null ");
    return 0;
}

int HiCarVideoPlayer::PlayerWriteVideoFormat(projection* handle)
{
    // Called on the event thread. The lock keeps the projection in place during the call and keeps
    // frame writes out until the flag is settled.
    std::lock_guard<std::mutex> lock(mCVideoMutex);
    if (handle == nullptr || !handle->pprojection) {
        MLOG(kLogFailure, "not ready projection! ");
        return 1;
    }
    CinemoMediaType type{};
    type.major = kCinemoMajorVideo;
    type.subtype = kCinemoSubtypeH264;
    type.layout = 1;
    type.flags44 = 16;
    type.flags57 = 1;
    MLOG(kLogNormal, "WriteVideoFormat Start");
    const CinemoError result = handle->pprojection->WriteVideoFormat(type);
    if (result != CinemoNoError) {
        MLOG(kLogFailure, "PlayerWriteVideo() ERR:%s", CinemoErrorToString(result));
    } else {
        MLOG(kLogNormal, "WriteVideoFormat End");
        // Set only on success, since this flag is what lets PlayerWriteVideo pass frames on.
        handle->isSetVideoFormat = true;
        MLOG(kLogNormal, "WriteVideoFormat:%s", CinemoMediaTypeToString(kCinemoMajorVideo));
    }
    return result;
}

int HiCarVideoPlayer::setVideoOutput(ICinemoConfig* config, ICinemoPlayer* player, bool deviceNameOnly)
{
    if (config == nullptr || player == nullptr) {
        MLOG(kLogFailure, "GetOption() ERR:%s", CinemoErrorToString(CinemoErrorNullPointer));
        return CinemoErrorNullPointer;
    }
    CinemoAutoPtr<ICinemoURL> url;
    CinemoError result = config->GetOption(CINEMO_OPTION_VIDEO_DEVICE_ID, url.put());
    if (result != CinemoNoError || !url) {
        MLOG(kLogFailure, "GetOption() ERR:%s", CinemoErrorToString(result));
        // A successful status with no URL becomes CinemoErrorNotFound, so the caller does not take
        // a missing device for success.
        return result != CinemoNoError ? result : CinemoErrorNotFound;
    }
    const screenProperty window = screen();
    char text[32];
    // Position 100, 50 becomes "100x50". Two 32-bit numbers take at most 11 characters each, so
    // with the "x" and the final zero 24 of the 32 bytes are enough.
    std::snprintf(text, sizeof text, "%dx%d", window.screenX, window.screenY);
    if ((result = url->SetURLParameter("windowpos", text)) != CinemoNoError) {
        MLOG(kLogFailure, "SetURLParameter()-windowpos ERR:%s ", CinemoErrorToString(result));
        return result;
    }
    std::snprintf(text, sizeof text, "%dx%d", window.screenWidth, window.screenHeight);
    if ((result = url->SetURLParameter("windowsize", text)) != CinemoNoError) {
        MLOG(kLogFailure, "SetURLParameter()-windowsize ERR:%s ", CinemoErrorToString(result));
        return result;
    }
    std::snprintf(text, sizeof text, "%d", window.surfaceId);
    if ((result = url->SetURLParameter("ivi-app-id", text)) != CinemoNoError) {
        MLOG(kLogFailure, "SetURLParameter()-ivi-app-id ERR:%s ", CinemoErrorToString(result));
        return result;
    }
    // The SDK's video-parameter record: the device text, whether only the device is named, and
    // the shown part of the picture, for the window and the picture alike.
    CinemoVideoOutput output{};
    std::strncpy(output.deviceName, url->Text() != nullptr ? url->Text() : "", 255);
    // strncpy writes no final zero when the text has 255 characters or more, so it is set by hand.
    output.deviceName[255] = '\0';
    MLOG(kLogNormal, "video.device_name:%s ", output.deviceName);
    const std::uint32_t deviceFlag = deviceNameOnly ? 1 : 0;
    // Written as raw bytes at offset 260, so this depends on the exact layout of CinemoVideoOutput
    // and the compiler will not notice if that changes. The flag is 1 from SetVideoDeviceName and
    // 0 from SetVideoParams.
    std::memcpy(reinterpret_cast<std::uint8_t*>(&output) + 260, &deviceFlag, sizeof deviceFlag);
    output.format = 0;
    const std::int32_t shown[4] = {window.sourceX, window.sourceY, window.sourceWidth, window.sourceHeight};
    std::memcpy(output.window, shown, sizeof shown);
    std::memcpy(output.picture, shown, sizeof shown);
    // The device text has been copied into output by now, so the URL can go before the player is
    // called.
    url.reset();
    result = player->SetVideoOutput(output);
    if (result != CinemoNoError) {
        MLOG(kLogFailure, "SetVideoParams() ERR:%s ", CinemoErrorToString(result));
    }
    return result;
}

int HiCarVideoPlayer::SetVideoDeviceName(ICinemoConfig* config, ICinemoPlayer* player)
{
    const int result = setVideoOutput(config, player, true);
    if (result == CinemoNoError) {
        MLOG(kLogNormal, "SetVideoDeviceName end ");
    }
    return result;
}

int HiCarVideoPlayer::SetVideoParams(ICinemoConfig* config, ICinemoPlayer* player)
{
    // EngineInit calls this after SetOptions, whereas SetVideoDeviceName runs earlier, as soon as
    // the player exists.
    return setVideoOutput(config, player, false);
}

} // namespace morvin
