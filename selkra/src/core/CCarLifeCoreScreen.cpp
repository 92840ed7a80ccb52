// The session core's handlers of the projected picture, the video encoder, touches and hard keys.

#include "selkra/src/core/CCarLifeCore.h"

#include "common/WireRecord.h"
#include "selkra/src/brax/CarLifeBRAXAudio.h"
#include "selkra/src/jorn/CarLifeJORNFromQLM.h"
#include "selkra/src/jorn/CarLifeJORNFromVYN.h"
#include "selkra/src/utils/Clock.h"
#include "selkra/src/utils/Log.h"

#include <cstring>
#include <functional>

// The session core's handling of the projected picture and the head unit's input: the screen
// area, showing and hiding the picture, the video encoder, the CarLife application's focus,
// touch scaling and the hard keys.

namespace {

constexpr const char* kScreenLog = "selkra/src/core/CCarLifeCoreScreen";

#define SCREEN_LOG(...) CARLIFE_LOG(kScreenLog, plumex::kTraceInfo, __VA_ARGS__)

constexpr int kFocusTouchWidth = 800;
constexpr int kFocusTouchHeight = 480;
constexpr unsigned int kDesktopPauseMs = 1000;

} // namespace

void CCarLifeCore::setScreenInfo(const char* resolution)
{
    if (!mHasResolution.load()) {
        // The projection service's adapter checked that the packet holds the whole record.
        mResolution = wire::recordAt<vyn::stResolution>(resolution);
        mHasResolution = true;
    }
    SCREEN_LOG("[CARLIFE] CarLife Window Size: %d x %d", mResolution.canvasWidthInPx, mResolution.canvasHeightInPx);
    mWindowWidth = mResolution.canvasWidthInPx;
    mWindowHeight = mResolution.canvasHeightInPx;
    if (!mReadyToConnectSent.exchange(true)) {
        CarLifeJORNFromQLM::getInstance()->notifyReadyToConnect();
    }
}

void CCarLifeCore::startVideo(bool show)
{
    mVideoWanted = show;
    if (!mVideoInitialised.load()) {
        SCREEN_LOG("[CARLIFE] Video Init is not done");
        return;
    }
    if (getConnState() != 2) {
        return;
    }
    if (!mSessionReady.load()) {
        SCREEN_LOG("[CARLIFE] CarLife session is not ready");
        return;
    }
    if (show) {
        if (currentSession()->mAppFocus.load() == 1) {
            sendGoToForeground();
        }
        SCREEN_LOG("[CARLIFE] start video");
        setVideoEncoderStatus(true);
    } else {
        SCREEN_LOG("[CARLIFE] stop video");
        setVideoEncoderStatus(false);
    }
}

void CCarLifeCore::onVideoInitDone(uint32_t width, uint32_t height, uint32_t)
{
    mVideoInitialised = true;
    {
        const auto modulesHeld = lockModules();
        if (mInput) {
            mInput->mVideoWidth = static_cast<int32_t>(width);
            mInput->mVideoHeight = static_cast<int32_t>(height);
        }
    }
    if (mVideoWanted.load()) {
        setVideoEncoderStatus(true);
    }
    if (getConnState() == 2) {
        CarLifeJORNFromVYN::getInstance()->notifyVideoAvailable(true);
    }
}

void CCarLifeCore::onCarLifeFocusEvent(int32_t focus)
{
    const int32_t previous = currentSession()->mAppFocus.exchange(focus);
    SCREEN_LOG("[CARLIFE] App Focus: Prev(%d), Current(%d)", previous, focus);
    if (previous == 0 && focus == 1) {
        CarLifeJORNFromVYN::getInstance()->notifyVideoAvailable(false);
    } else if (previous == 1 && focus == 0) {
        if (currentSession()->getStatus(MD_STATUS_VIDEO_ACTIVE)) {
            const auto modulesHeld = lockModules();
            if (mInput) {
                mInput->initialTouchScreen(static_cast<E_CARLIFE_CONN_DEVICE>(currentSession()->mDeviceType.load()),
                                           kFocusTouchWidth, kFocusTouchHeight, 0, 0);
            }
        }
        CarLifeJORNFromVYN::getInstance()->notifyVideoAvailable(true);
    }
}

void CCarLifeCore::onGotoDesktop()
{
    if (getConnState() != 2) {
        return;
    }
    if (currentSession()->mDeviceType.load() == CARLIFE_DEVICE_IOS) {
        selkra::clock().sleepMs(kDesktopPauseMs);
    }
    CarLifeJORNFromVYN::getInstance()->notifyScreenOwner(false);
}

void CCarLifeCore::changeToPhoneTab()
{
    if (getConnState() == 2 && mSessionReady.load()) {
        sendLaunchCommand(CINEMO_CARLIFE_LAUNCH_PHONE);
    }
}

void CCarLifeCore::changeToMusicTab()
{
    if (getConnState() == 2 && mSessionReady.load()) {
        sendLaunchCommand(CINEMO_CARLIFE_LAUNCH_MUSIC);
    }
}

void CCarLifeCore::sendTouchEvent(int x, int y, int action)
{
    sendScaledTouch([&](CCinemoCarLifeInput& input, const TouchScale& scale) {
        const uint32_t sx = scale.x(x);
        const uint32_t sy = scale.y(y);
        SCREEN_LOG("[CARLIFE] touch position converted: x(%d), y(%d)", sx, sy);
        input.onTouchEvent(static_cast<unsigned>(action), sx, sy);
    });
}

void CCarLifeCore::sendMultiTouchEvent(int x1, int y1, int x2, int y2, int action)
{
    sendScaledTouch([&](CCinemoCarLifeInput& input, const TouchScale& scale) {
        const uint32_t sx1 = scale.x(x1);
        const uint32_t sy1 = scale.y(y1);
        const uint32_t sx2 = scale.x(x2);
        const uint32_t sy2 = scale.y(y2);
        SCREEN_LOG("[CARLIFE] Multi touch position converted: type: %d, x1(%d), y1(%d), x2(%d), y2(%d)", action, sx1,
                   sy1, sx2, sy2);
        input.onMultiTouchEvent(static_cast<unsigned>(action), sx1, sy1, sx2, sy2);
    });
}

void CCarLifeCore::sendScaledTouch(const std::function<void(CCinemoCarLifeInput&, const TouchScale&)>& send)
{
    if (getConnState() != 2 || !mSessionReady.load()) {
        return;
    }
    const auto modulesHeld = lockModules();
    if (!mInput) {
        return;
    }
    const TouchScale scale{static_cast<uint32_t>(mInput->mVideoWidth), static_cast<uint32_t>(mInput->mVideoHeight),
                           static_cast<uint32_t>(mWindowWidth.load()), static_cast<uint32_t>(mWindowHeight.load())};
    send(*mInput, scale);
}

void CCarLifeCore::checkKeyEvent(int key)
{
    if (!mSessionReady.load()) {
        return;
    }
    const bool mediaActive = CarLifeBRAXAudio::getInstance()->getAudioConnectionStatus(AUDIO_TYPE_MEDIA) != 0;
    int carLifeKey = 0;
    bool needsMedia = false;
    switch (key) {
    case 0:
    case 3:
        carLifeKey = currentSession()->mMainAudioActive.load() == 1 ? CARLIFE_KEY_MEDIA_PAUSE : CARLIFE_KEY_MEDIA_PLAY;
        break;
    case 4:
    case 23:
        carLifeKey = CARLIFE_KEY_NEXT_TRACK;
        needsMedia = true;
        break;
    case 5:
    case 24:
        carLifeKey = CARLIFE_KEY_PREVIOUS_TRACK;
        needsMedia = true;
        break;
    default:
        SCREEN_LOG("[CARLIFE] keycode(%d) is not supported", key);
        return;
    }
    if (needsMedia && !mediaActive) {
        SCREEN_LOG("[CARLIFE] Do not send key in case Carlife music is stopped ");
        return;
    }
    sendKey(carLifeKey);
}

#undef SCREEN_LOG
