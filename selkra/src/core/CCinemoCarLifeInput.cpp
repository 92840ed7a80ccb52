// The input module: passes touches and CarLife keys to the phone through the engine.

#include "selkra/src/core/CCinemoCarLifeInput.h"

#include "selkra/src/utils/Log.h"

namespace {
// Forwards touches and keys unchanged to the engine's input interface, and drops them while mInput
// is empty. The event methods do not report whether anything was sent.
constexpr const char* kInputLog = "selkra/src/core/CCinemoCarLifeInput";
} // namespace

bool CCinemoCarLifeInput::onTouchEvent(unsigned action, unsigned x, unsigned y)
{
    if (mInput) {
        mInput->SendTouch(action, x, y);
    }
    // True even without an interface, so the result cannot be used as proof of delivery.
    return true;
}

bool CCinemoCarLifeInput::onMultiTouchEvent(unsigned action, unsigned x1, unsigned y1, unsigned x2, unsigned y2)
{
    if (mInput) {
        mInput->SendMultiTouch(action, x1, y1, x2, y2);
    }
    return true;
}

bool CCinemoCarLifeInput::onKeyEvent(int code)
{
    CARLIFE_LOG(kInputLog, plumex::kTraceInfo, "[CARLIFE] Key code: %d", code);
    if (mInput) {
        mInput->SendKey(code);
    }
    return true;
}

void CCinemoCarLifeInput::initialTouchScreen(E_CARLIFE_CONN_DEVICE, int, int, int, int)
{
    CARLIFE_LOG(kInputLog, plumex::kTraceVerbose, "[CARLIFE] it is not used");
}

void CCinemoCarLifeInput::shutdown()
{
    // Later events are dropped from here on, and the picture geometry goes back to zero so that no
    // sizes of the ended session remain.
    mInput.reset();
    clearGeometry();
}

void CCinemoCarLifeInput::clearGeometry()
{
    mOffsetX = mOffsetY = mPictureWidth = mPictureHeight = mVideoWidth = mVideoHeight = 0;
}
