#pragma once

// What a CarPlay session's start needs of the platform, made directly on the media SDK and the
// sound library, without the framework or the media plug-in: the screen's player, set up on a
// thread of its own at the video's priority (the player's threads take their priority from the
// thread that makes them, and the session's thread keeps its own) and waited for; and the shared
// media device, opened on a thread of its own that the start does not wait for.

#include "platform/mediasdk/cinemo/CinemoVideo.h"
#include "platform/sound/SoundLibrary.h"

#include <cstring>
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

    // At the session's start.
    void start()
    {
        std::thread screen([this] { mScreenReady = setUpScreen(); });
        screen.join();
        mOpener = std::thread([this] {
            SlPcmParams params{0, kRate, 2, 16, {}};
            mDeviceOpen = sm_init_service() == 0 &&
                          sl_open_pcm(kAppId, &params, kSlModePlayback, kRate * 40 / 1000, kRate * 10 / 1000) != nullptr;
        });
    }

    // After the session, outside the measured time: the device closed, the player let go. False
    // when the session did not start the work, or the player or the device failed: a side that
    // skipped its work would be timed as if it had done it.
    bool end()
    {
        if (!mOpener.joinable()) {
            return false;
        }
        mOpener.join();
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

    bool setUpScreen()
    {
        ::setpriority(PRIO_PROCESS, 0, kVideoNice); // refused without the right: the set-up goes on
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
    bool mDeviceOpen = false; // written by the opener, read after it is joined
    CinemoAutoPtr<ICinemoConfig> mConfig;
    CinemoAutoPtr<ICinemoPlaylist> mPlaylist;
    CinemoAutoPtr<ICinemoPlayer> mPlayer;
    CinemoAutoPtr<ICinemoWindow> mVideoWindow;
    CinemoAutoPtr<ICinemoProjection> mProjection;
    std::thread mOpener;
};

} // namespace bench_session
