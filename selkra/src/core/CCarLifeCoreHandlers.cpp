#include "selkra/src/core/CCarLifeCore.h"

#include "selkra/src/brax/CarLifeBRAXBtPhone.h"
#include "selkra/src/utils/Log.h"

// The session core's handlers of what the phone reports through the engine's callbacks. Until
// the service's media, navigation, screen, voice, microphone, phone and sensor handling is built
// they only say that they were reached.

namespace {

constexpr const char* kHandlerLog = "selkra/src/core/CCarLifeCoreHandlers";
// At this telephone state the phone's call may have changed: the next tone looks it up again.
constexpr int32_t kTelephoneStateCallChanged = 2;
// '#': the lowest character of the DTMF set ('#', '*', digits, 'A' to 'D').
constexpr char kLowestDtmfCode = '#';

void reached(const char* handler, int value)
{
    CARLIFE_LOG(kHandlerLog, plumex::kTraceDebug, "[CARLIFE] %s(%d) not handled yet", handler, value);
}

} // namespace

void CCarLifeCore::onVideoInitDone(uint32_t width, uint32_t, uint32_t)
{
    reached(__func__, static_cast<int>(width));
}

void CCarLifeCore::onCarLifeFocusEvent(int32_t state)
{
    reached(__func__, state);
}

void CCarLifeCore::onTelephoneState(int32_t state)
{
    CARLIFE_LOG(kHandlerLog, plumex::kTraceInfo, "[CARLIFE] Telephony state: %d", state);
    if (state != kTelephoneStateCallChanged) {
        return;
    }
    CarLifeBRAXBtPhone* phone = mBraxBtPhone.load();
    if (phone == nullptr) {
        CARLIFE_LOG(kHandlerLog, plumex::kTraceError, "[CARLIFE] m_pBraxBtPhone is not ready.");
        return;
    }
    phone->forgetActiveCall();
}

void CCarLifeCore::onGotoDesktop()
{
    reached(__func__, 0);
}

void CCarLifeCore::onMediaPlayStatus(bool playing)
{
    reached(__func__, playing);
}

void CCarLifeCore::onTTSPlayStatus(bool playing)
{
    reached(__func__, playing);
}

void CCarLifeCore::onSpeechPlayStatus(bool playing)
{
    reached(__func__, playing);
}

void CCarLifeCore::onStartMic()
{
    reached(__func__, 0);
}

void CCarLifeCore::onStopMic()
{
    reached(__func__, 0);
}

void CCarLifeCore::onStartVRSession()
{
    reached(__func__, 0);
}

void CCarLifeCore::onStopVRSession()
{
    reached(__func__, 0);
}

void CCarLifeCore::setMicState(int32_t state)
{
    reached(__func__, state);
}

void CCarLifeCore::onNavStatus(int32_t state)
{
    reached(__func__, state);
}

void CCarLifeCore::onPhoneState(int32_t state)
{
    reached(__func__, state);
}

void CCarLifeCore::onHandleDTMFCode(char code)
{
    if (code < kLowestDtmfCode) {
        CARLIFE_LOG(kHandlerLog, plumex::kTraceError, "[CARLIFE] DTMF code is wrong");
        return;
    }
    CARLIFE_LOG(kHandlerLog, plumex::kTraceInfo, "[CARLIFE] DTMF code: %c", code);
    CarLifeBRAXBtPhone* phone = mBraxBtPhone.load();
    if (phone == nullptr) {
        CARLIFE_LOG(kHandlerLog, plumex::kTraceError, "[CARLIFE] m_pBraxBtPhone is not ready.");
        return;
    }
    phone->SendDTMFCode(code);
}

void CCarLifeCore::onBTIdentifyResult(int32_t status)
{
    reached(__func__, status);
}

void CCarLifeCore::onBTOOBInfo(const char*, int32_t status)
{
    reached(__func__, status);
}

void CCarLifeCore::onMediaInfo(const CinemoCarLifeMediaInfo& info)
{
    reached(__func__, info.duration);
}

void CCarLifeCore::onMediaProgress(int32_t position)
{
    reached(__func__, position);
}

void CCarLifeCore::onNavNextTurnInfo(const CinemoCarLifeNextTurnInfo* info)
{
    reached(__func__, info == nullptr ? 0 : info->action);
}

void CCarLifeCore::onSubscribeSensor(const CinemoCarLifeSensorSubscription& subscription)
{
    reached(__func__, static_cast<int>(subscription.count));
}

void CCarLifeCore::onSensorStartStop(bool start)
{
    reached(__func__, start);
}
