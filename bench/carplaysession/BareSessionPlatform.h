#pragma once

// What a CarPlay session's start needs of the platform, made directly on the media SDK and the
// sound library, without the framework or the media plug-in, in the least shape that does it:
// the screen's player set up in line on the session's thread, which takes the video's priority
// while it creates the player (the player's threads take their priority from the thread that
// makes them) and its own again after; and the shared media device opened by one worker kept
// for all sessions, which the start hands the open to and does not wait for.

#include "platform/mediasdk/cinemo/CinemoVideo.h"
#include "platform/sound/SoundLibrary.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>

namespace bench_session {

class BareSessionPlatform {
public:
    // The device's application id: another than the plug-in's, whose device may still be
    // closing on its own thread when the bare side opens.
    static constexpr uint32_t kAppId = 161;

    // Left, top, right and bottom of the main display.
    BareSessionPlatform(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : mWindow{left, top, right, bottom}
    {
    }

    ~BareSessionPlatform()
    {
        {
            std::lock_guard<std::mutex> hold(mMutex);
            mStopping = true;
        }
        mWake.notify_all();
        if (mOpener.joinable()) {
            mOpener.join();
        }
    }
    BareSessionPlatform(const BareSessionPlatform&) = delete;
    BareSessionPlatform& operator=(const BareSessionPlatform&) = delete;

    // At the session's start.
    void start()
    {
        errno = 0;
        const int own = ::getpriority(PRIO_PROCESS, 0);
        const bool known = own != -1 || errno == 0;
        ::setpriority(PRIO_PROCESS, 0, kVideoNice); // refused without the right: the set-up goes on
        mScreenReady = setUpScreen();
        if (known) {
            ::setpriority(PRIO_PROCESS, 0, own);
        }
        {
            std::lock_guard<std::mutex> hold(mMutex);
            if (!mOpener.joinable()) {
                mOpener = std::thread([this] { serveOpens(); });
            }
            ++mOpensAsked;
        }
        mWake.notify_all();
    }

    // After the session, outside the measured time: the device closed, the player let go. False
    // when the session did not start the work, or the player or the device failed: a side that
    // skipped its work would be timed as if it had done it.
    bool end()
    {
        {
            std::unique_lock<std::mutex> hold(mMutex);
            if (mOpensAsked == 0) {
                return false;
            }
            mWake.wait(hold, [this] { return mOpensDone == mOpensAsked; });
            mOpensAsked = 0;
            mOpensDone = 0;
        }
        const bool done = mScreenReady && mDeviceOpen;
        mScreenReady = false;
        mDeviceOpen = false;
        sl_close_pcm(kAppId);
        mProjection.reset();
        mVideoWindow.reset();
        mPlayer.reset();
        mPlaylist.reset();
        mConfig.reset();
        return done;
    }

private:
    static constexpr uint32_t kRate = 48000;
    static constexpr int kVideoNice = -16;

    static void ignoreEvent(void*, const CinemoEvent&) {}

    // The kept worker: opens the device once for each start that asked.
    void serveOpens()
    {
        std::unique_lock<std::mutex> hold(mMutex);
        for (;;) {
            mWake.wait(hold, [this] { return mStopping || mOpensDone < mOpensAsked; });
            if (mStopping) {
                return;
            }
            hold.unlock();
            SlPcmParams params{0, kRate, 2, 16, {}};
            const bool open = sm_init_service() == 0 &&
                              sl_open_pcm(kAppId, &params, kSlModePlayback, kRate * 40 / 1000, kRate * 10 / 1000) != nullptr;
            hold.lock();
            mDeviceOpen = open;
            ++mOpensDone;
            mWake.notify_all();
        }
    }

    bool setUpScreen()
    {
        CinemoAutoPtr<ICinemoOption> option;
        CinemoAutoPtr<ICinemoURL> device;
        if (CinemoCreateConfig(mConfig.put()) != CinemoNoError ||
            mConfig->SetPluginDirectory("/usr/lib64/cinemo") != CinemoNoError ||
            CinemoCreatePlaylist(mPlaylist.put()) != CinemoNoError ||
            mPlaylist->CreatePlayer(mPlayer.put()) != CinemoNoError ||
            mPlayer->SetEventCallback(&BareSessionPlatform::ignoreEvent, nullptr) != CinemoNoError ||
            mPlayer.QueryInterface(option, CINEMO_IID_OPTION) != CinemoNoError) {
            return false;
        }
        option->Set(CINEMO_OPTION_VIDEO_ASPECT, "Native");
        option->Set(CINEMO_OPTION_VIDEO_MAX_RESOLUTION, "2250x1000");
        option->Set(CINEMO_OPTION_VIDEO_FRAME_DROP_THRESHOLD, "50");
        option->Set(CINEMO_OPTION_VIDEO_MAX_RENDERED_FPS, "60000");
        option->Set(CINEMO_OPTION_DISTRIBUTED_ENABLE, "FALSE");
        option->Set(CINEMO_OPTION_DISTRIBUTED_DELAY_MS, "0");
        option->Set(CINEMO_OPTION_VIDEO_HARDWARE_DECODE, "TRUE");
        if (mConfig->GetOption(CINEMO_OPTION_VIDEO_DEVICE_ID, device.put()) != CinemoNoError || !device) {
            return false;
        }
        const std::string position = std::to_string(mWindow[0]) + "x" + std::to_string(mWindow[1]);
        const std::string size = std::to_string(mWindow[2]) + "x" + std::to_string(mWindow[3]);
        if (device->SetURLParameter("windowpos", position.c_str()) != CinemoNoError ||
            device->SetURLParameter("windowsize", size.c_str()) != CinemoNoError ||
            device->SetURLParameter("ivi-app-id", "0") != CinemoNoError ||
            CinemoCreateWindow(mVideoWindow.put(), device->Text()) != CinemoNoError) {
            return false;
        }
        CinemoVideoOutput video;
        std::memset(&video, 0, sizeof video);
        if (mVideoWindow->GetDeviceName(video.deviceName, sizeof video.deviceName) != CinemoNoError) {
            return false;
        }
        std::memcpy(video.window, mWindow, sizeof mWindow);
        std::memcpy(video.picture, mWindow, sizeof mWindow);
        return mPlayer->SetVideoOutput(video) == CinemoNoError &&
               CinemoCreateProjection(mProjection.put(), "") == CinemoNoError &&
               mPlaylist->AddItem(mProjection.get(), 0) == CinemoNoError;
    }

    const int32_t mWindow[4];
    bool mScreenReady = false;
    // Guards the opens asked and done, the device's state and mStopping, with mWake: the start
    // asks, the worker opens, the end waits for it.
    std::mutex mMutex;
    std::condition_variable mWake;
    unsigned mOpensAsked = 0;
    unsigned mOpensDone = 0;
    bool mStopping = false;
    bool mDeviceOpen = false;
    CinemoAutoPtr<ICinemoConfig> mConfig;
    CinemoAutoPtr<ICinemoPlaylist> mPlaylist;
    CinemoAutoPtr<ICinemoPlayer> mPlayer;
    CinemoAutoPtr<ICinemoWindow> mVideoWindow;
    CinemoAutoPtr<ICinemoProjection> mProjection;
    std::thread mOpener;
};

} // namespace bench_session
