#pragma once

// What a CarPlay session's start needs of the platform, made directly on the media SDK and the
// sound library, without the framework or the media plug-in, in the least shape that does it:
// the screen's player set up in line on the session's thread, which takes the video's priority
// while it creates the player (the player's threads take their priority from the thread that
// makes them) and its own again after; and the shared media device opened by one worker kept
// for all sessions, which the start hands the open to and does not wait for.
// Made with the screen handed over (`ScreenSetUp::OnKeptThread`), the same set-up runs instead
// on one more thread kept for all sessions, which the start hands it to and waits for until it
// has ended: the one hand-over between threads a session's start of the framework must make (its
// screen-init work runs off the caller's thread, and the caller returns only once it is done),
// with the plain calls and nothing else added.

#include "platform/mediasdk/cinemo/CinemoVideo.h"
#include "platform/sound/SoundLibrary.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <utility>

namespace bench_session {

// A thread kept for all sessions that runs its job once for each time it is asked, in turn.
class KeptWorker {
public:
    explicit KeptWorker(std::function<void()> job) : mJob(std::move(job)) {}
    ~KeptWorker()
    {
        {
            std::lock_guard<std::mutex> hold(mMutex);
            mStopping = true;
        }
        mChanged.notify_all();
        if (mThread.joinable()) {
            mThread.join();
        }
    }
    KeptWorker(const KeptWorker&) = delete;
    KeptWorker& operator=(const KeptWorker&) = delete;

    // One more run of the job; the thread starts at the first.
    void ask()
    {
        {
            std::lock_guard<std::mutex> hold(mMutex);
            if (!mThread.joinable()) {
                mThread = std::thread([this] { serve(); });
            }
            ++mAsked;
        }
        mChanged.notify_all();
    }

    // Once every run asked for has ended: how many were asked for since the last call.
    unsigned waitForAll()
    {
        std::unique_lock<std::mutex> hold(mMutex);
        mChanged.wait(hold, [this] { return mDone == mAsked; });
        const unsigned asked = mAsked;
        mAsked = 0;
        mDone = 0;
        return asked;
    }

private:
    void serve()
    {
        std::unique_lock<std::mutex> hold(mMutex);
        for (;;) {
            mChanged.wait(hold, [this] { return mStopping || mDone < mAsked; });
            if (mStopping) {
                return;
            }
            hold.unlock();
            mJob();
            hold.lock();
            ++mDone;
            hold.unlock();
            mChanged.notify_all();
            hold.lock();
        }
    }

    const std::function<void()> mJob;
    // Guards the runs asked for and done and mStopping, with mChanged: the asker asks and may
    // wait, the thread runs the job. What the job writes is read after waitForAll().
    std::mutex mMutex;
    std::condition_variable mChanged;
    unsigned mAsked = 0;
    unsigned mDone = 0;
    bool mStopping = false;
    std::thread mThread;
};

// Where a session's start sets the screen's player up.
enum class ScreenSetUp {
    InLine,      // on the session's thread
    OnKeptThread // handed to a kept thread, waited for
};

class BareSessionPlatform {
public:
    // The device's application id: another than the plug-in's, whose device may still be
    // closing on its own thread when the bare side opens.
    static constexpr uint32_t kAppId = 161;

    // Left, top, right and bottom of the main display.
    BareSessionPlatform(int32_t left, int32_t top, int32_t right, int32_t bottom,
                        ScreenSetUp screen = ScreenSetUp::InLine)
        : mWindow{left, top, right, bottom}, mScreenHandedOver(screen == ScreenSetUp::OnKeptThread)
    {
    }
    BareSessionPlatform(const BareSessionPlatform&) = delete;
    BareSessionPlatform& operator=(const BareSessionPlatform&) = delete;

    // At the session's start.
    void start()
    {
        if (mScreenHandedOver) {
            mScreenThread.ask();
            mScreenThread.waitForAll();
        } else {
            setUpScreenAtVideoPriority();
        }
        mOpener.ask();
    }

    // After the session, outside the measured time: the device closed, the player let go. False
    // when the session did not start the work, or the player or the device failed: a side that
    // skipped its work would be timed as if it had done it.
    bool end()
    {
        if (mOpener.waitForAll() == 0) {
            return false;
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

    // The player set up at `nice` (refused without the right: the set-up goes on).
    bool setUpScreenAt(int nice)
    {
        ::setpriority(PRIO_PROCESS, 0, nice);
        return setUpScreen();
    }

    // The player set up at the video's priority on the session's thread, which is back at its
    // own after.
    void setUpScreenAtVideoPriority()
    {
        errno = 0;
        const int own = ::getpriority(PRIO_PROCESS, 0);
        const bool known = own != -1 || errno == 0;
        mScreenReady = setUpScreenAt(kVideoNice);
        if (known) {
            ::setpriority(PRIO_PROCESS, 0, own);
        }
    }

    void openDevice()
    {
        SlPcmParams params{0, kRate, 2, 16, {}};
        mDeviceOpen = sm_init_service() == 0 &&
                      sl_open_pcm(kAppId, &params, kSlModePlayback, kRate * 40 / 1000, kRate * 10 / 1000) != nullptr;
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
    const bool mScreenHandedOver;
    // Written by the thread that sets the screen up or opens the device, read after it.
    bool mScreenReady = false;
    bool mDeviceOpen = false;
    CinemoAutoPtr<ICinemoConfig> mConfig;
    CinemoAutoPtr<ICinemoPlaylist> mPlaylist;
    CinemoAutoPtr<ICinemoPlayer> mPlayer;
    CinemoAutoPtr<ICinemoWindow> mVideoWindow;
    CinemoAutoPtr<ICinemoProjection> mProjection;
    // Last, so that they end before what their jobs use.
    // Only the player's set-up runs on it, so it stays at the video's priority between set-ups,
    // as the framework's kept thread does until its next task: set back while it still runs, the
    // scheduler's reweighting of the thread would make the side wait on a loaded processor.
    KeptWorker mScreenThread{[this] { mScreenReady = setUpScreenAt(kVideoNice); }};
    KeptWorker mOpener{[this] { openDevice(); }};
};

} // namespace bench_session
