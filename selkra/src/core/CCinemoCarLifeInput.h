#pragma once

// The input module of one session: the head unit's touches and keys to the phone.

#include "platform/mediasdk/carlife/CinemoCarLife.h"
#include "selkra/src/core/SessionInfo.h"

#include <cstdint>

// The CarLife keys that the head unit sends to the phone.
enum E_CARLIFE_KEY : int {
    CARLIFE_KEY_PREVIOUS_TRACK = 15,
    CARLIFE_KEY_NEXT_TRACK = 16,
    CARLIFE_KEY_MEDIA_PLAY = 31,
    CARLIFE_KEY_MEDIA_PAUSE = 32,
    CARLIFE_KEY_VR_START = 33,
    CARLIFE_KEY_VR_STOP = 34,
};

// Passes the head unit's touches and keys to the phone through the engine's input interface.
// One per session; the session core keeps the picture geometry here to convert touch positions.
class CCinemoCarLifeInput {
public:
    CCinemoCarLifeInput() = default;
    virtual ~CCinemoCarLifeInput() = default;
    CCinemoCarLifeInput(const CCinemoCarLifeInput&) = delete;
    CCinemoCarLifeInput& operator=(const CCinemoCarLifeInput&) = delete;

    // The values go to the phone as they are: the session core has scaled them already.
    virtual bool onTouchEvent(unsigned action, unsigned x, unsigned y);
    virtual bool onMultiTouchEvent(unsigned action, unsigned x1, unsigned y1, unsigned x2, unsigned y2);
    virtual bool onKeyEvent(int code);
    void initialTouchScreen(E_CARLIFE_CONN_DEVICE device, int x, int y, int width, int height);
    void shutdown();

    CinemoAutoPtr<ICinemoCarLifeInput> mInput;
    // The video picture inside the window and the phone's video size, in pixels.
    int32_t mOffsetX = 0;
    int32_t mOffsetY = 0;
    int32_t mPictureWidth = 0;
    int32_t mPictureHeight = 0;
    int32_t mVideoWidth = 0;
    int32_t mVideoHeight = 0;

private:
    void clearGeometry();
};
