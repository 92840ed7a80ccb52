// The session core's handlers of voice, microphone, speech output, telephone, sensors and location.

#include "selkra/src/core/CCarLifeCore.h"

#include "selkra/src/brax/CarLifeBRAXAudio.h"
#include "selkra/src/brax/CarLifeBRAXBtPhone.h"
#include "selkra/src/core/CarLifeCoreManager.h"
#include "selkra/src/jorn/CarLifeJORNFromVYN.h"
#include "selkra/src/utils/Clock.h"
#include "selkra/src/utils/Log.h"

// The session core's handling of the phone's voice recognition and microphone, its speech and
// text-to-speech output, its telephone and Bluetooth reports, and the vehicle's sensor data and
// location permission.

namespace {

constexpr const char* kHandlerLog = "selkra/src/core/CCarLifeCoreHandlers";

#define HANDLER_LOG(...) CARLIFE_LOG(kHandlerLog, plumex::kTraceInfo, __VA_ARGS__)
#define HANDLER_ERROR(...) CARLIFE_LOG(kHandlerLog, plumex::kTraceError, __VA_ARGS__)

// At this telephone state the phone's call may have changed: the next tone looks it up again.
constexpr int32_t kTelephoneStateCallChanged = 2;
// '#': the lowest character of the DTMF set ('#', '*', digits, 'A' to 'D').
constexpr char kLowestDtmfCode = '#';
constexpr int32_t kMicVehicle = 0;
constexpr int32_t kMicPhone = 1;
constexpr unsigned int kLoweringCheckMs = 10;
constexpr int kLoweringChecks = 500;
constexpr int32_t kOobReady = 1;

} // namespace

void CCarLifeCore::onStartVRSession()
{
    if (currentSession()->mVoiceSession.load() != 0) {
        return;
    }
    HANDLER_LOG("[CARLIFE] send VR session start\n");
    currentSession()->mVoiceSession = 1;
    if (!mVideoWanted.load()) {
        CarLifeJORNFromVYN::getInstance()->notifyScreenOwner(true);
    }
}

void CCarLifeCore::onStopVRSession()
{
    if (currentSession()->mVoiceSession.load() != 1) {
        return;
    }
    HANDLER_LOG("[CARLIFE] send VR session stop\n");
    currentSession()->mVoiceSession = 0;
    CarLifeJORNFromVYN::getInstance()->updateVoiceInputActive(0);
}

bool CCarLifeCore::startVRSession()
{
    if (getConnState() != 2 || !mSessionReady.load()) {
        HANDLER_LOG("[CARLIFE] CarLife Session is not fully initizted to start VR session");
        return false;
    }
    sendKey(CARLIFE_KEY_VR_START);
    return true;
}

bool CCarLifeCore::stopVRSession()
{
    if (getConnState() != 2 || !mSessionReady.load()) {
        HANDLER_LOG("[CARLIFE] CarLife Session is not fully initizted to stop VR session");
        return false;
    }
    sendKey(CARLIFE_KEY_VR_STOP);
    return true;
}

bool CCarLifeCore::reqEventPttKey(bool pressed)
{
    const bool speechActive = mSpeechActive.load();
    HANDLER_LOG("[CARLIFE] PTT: pressed(%d), isSpeechActive(%d)", pressed, speechActive);
    if (pressed && !speechActive) {
        return startVRSession();
    }
    if (!pressed && speechActive) {
        return stopVRSession();
    }
    return false;
}

void CCarLifeCore::onStartMic()
{
    if (currentSession()->mMicrophone.load() != 0) {
        return;
    }
    HANDLER_LOG("[CARLIFE] send mic on\n");
    CarLifeJORNFromVYN::getInstance()->requestASRGrant();
    currentSession()->mMicrophone = 1;
    CarLifeBRAXAudio::getInstance()->StartOpenMicrophone(true);
}

void CCarLifeCore::onStopMic()
{
    if (currentSession()->mMicrophone.load() != 1) {
        return;
    }
    HANDLER_LOG("[CARLIFE] send mic off\n");
    currentSession()->mMicrophone = 0;
    CarLifeBRAXAudio::getInstance()->StartOpenMicrophone(false);
}

void CCarLifeCore::setMicState(int32_t state)
{
    if (state != kMicVehicle && state != kMicPhone) {
        HANDLER_LOG("[CARLIFE] MIC not supported");
        return;
    }
    mMicState = state;
    currentSession()->mMicState = state;
}

void CCarLifeCore::setMicPermission(bool allowed)
{
    if (!mSessionReady.load()) {
        HANDLER_LOG("[CARLIFE] Set mic permission %d", allowed);
        setMicState(allowed ? kMicVehicle : kMicPhone);
        return;
    }
    if (!allowed && mMicState.load() == kMicVehicle && getConnState() == 2) {
        HANDLER_LOG("[CARLIFE] Change mic permission on to off");
        onStopMic();
        setMicState(kMicPhone);
        sendModuleStatus(CINEMO_CARLIFE_MODULE_MIC, 1);
    } else if (allowed && mMicState.load() == kMicPhone) {
        HANDLER_LOG("[CARLIFE] Change mic permission off to on");
        setMicState(kMicVehicle);
        sendModuleStatus(CINEMO_CARLIFE_MODULE_MIC, 0);
    }
}

void CCarLifeCore::onTTSPlayStatus(bool playing)
{
    CarLifeBRAXAudio* audio = CarLifeBRAXAudio::getInstance();
    audio->StartTTS(playing);
    if (!playing) {
        return;
    }
    // The phone's prompt waits until the other audio has been lowered, at most 5 seconds.
    for (int check = 0; check < kLoweringChecks && !audio->getLoweringStatus(); ++check) {
        selkra::clock().sleepMs(kLoweringCheckMs);
    }
}

void CCarLifeCore::onSpeechPlayStatus(bool playing)
{
    CarLifeBRAXAudio::getInstance()->StartSpeech(playing);
    mSpeechActive = playing;
}

void CCarLifeCore::reqStopSpeech()
{
    if (mSessionReady.load() && currentSession()->mSpeechState.load() == 1) {
        sendModuleStatus(CINEMO_CARLIFE_MODULE_VR, 0);
    }
}

void CCarLifeCore::onTelephoneState(int32_t state)
{
    HANDLER_LOG("[CARLIFE] Telephony state: %d", state);
    if (state != kTelephoneStateCallChanged) {
        return;
    }
    CarLifeBRAXBtPhone* phone = mBraxBtPhone.load();
    if (phone == nullptr) {
        HANDLER_ERROR("[CARLIFE] m_pBraxBtPhone is not ready.");
        return;
    }
    phone->forgetActiveCall();
}

void CCarLifeCore::onPhoneState(int32_t state)
{
    currentSession()->mPhoneState = state;
    if (currentSession()->mBtIdentifyStatus.load() != 1) {
        HANDLER_LOG("[CARLIFE] The phone is not connected via Bluetooth");
    }
}

void CCarLifeCore::onHandleDTMFCode(char code)
{
    if (code < kLowestDtmfCode) {
        HANDLER_ERROR("[CARLIFE] DTMF code is wrong");
        return;
    }
    HANDLER_LOG("[CARLIFE] DTMF code: %c", code);
    CarLifeBRAXBtPhone* phone = mBraxBtPhone.load();
    if (phone == nullptr) {
        HANDLER_ERROR("[CARLIFE] m_pBraxBtPhone is not ready.");
        return;
    }
    phone->SendDTMFCode(code);
}

void CCarLifeCore::onBTIdentifyResult(int32_t status)
{
    currentSession()->mBtIdentifyStatus = status;
    if (status == 0) {
        HANDLER_LOG("[CARLIFE] The phone is not connected via Bluetooth");
    } else {
        HANDLER_LOG("[CARLIFE] The phone is connected via Bluetooth");
    }
}

void CCarLifeCore::onBTOOBInfo(const char* address, int32_t status)
{
    if (status != kOobReady) {
        HANDLER_LOG("[CARLIFE] status: %d", status);
        return;
    }
    HANDLER_LOG("[CARLIFE] Bluetooth adapter has already disconnected existing connection");
    const auto modulesHeld = lockModules();
    if (mBluetooth) {
        mBluetooth->onMDBtPairReady(address);
    }
}

void CCarLifeCore::startSensorSubscribe()
{
    if (currentSession()->mSensorSubscribing.exchange(1) != 1) {
        HANDLER_LOG("[CARLIFE] start sensor subscribing\n");
    }
}

void CCarLifeCore::stopSensorSubscribe()
{
    if (currentSession()->mSensorSubscribing.exchange(0) != 0) {
        HANDLER_LOG("[CARLIFE] stop sensor subscribing\n");
    }
}

void CCarLifeCore::onSubscribeSensor(const CinemoCarLifeSensorSubscription& subscription)
{
    const auto modulesHeld = lockModules();
    if (mSensor) {
        mSensor->CheckSensorSubscription(subscription, mLocationPermission.load());
    }
}

void CCarLifeCore::onSensorStartStop(bool start)
{
    const auto modulesHeld = lockModules();
    if (!mSensor) {
        HANDLER_LOG("[CARLIFE] m_pCarLifeSensor is NULL. --------");
        return;
    }
    if (start) {
        startSensorSubscribe();
        CarLifeCoreManager::getInstance()->setLocationInfoStatus(true);
        mSensor->startSendSensorInfo();
        if (mLocationPermission.load()) {
            CarLifeJORNFromVYN::getInstance()->updatePermissionStatus(true);
        }
    } else if (mSensor->stopSendSensorInfo()) {
        stopSensorSubscribe();
        CarLifeCoreManager::getInstance()->setLocationInfoStatus(false);
        CarLifeJORNFromVYN::getInstance()->updatePermissionStatus(false);
    }
}

void CCarLifeCore::setLocationPermission(bool allowed)
{
    const auto modulesHeld = lockModules();
    if (!mSensor || getConnState() != 2 || !mSessionReady.load()) {
        HANDLER_LOG("[CARLIFE] Set location permission %d", allowed);
        mLocationPermission = allowed;
        return;
    }
    const CinemoCarLifeSensorSubscription empty{nullptr, 0};
    if (!mLocationPermission.load() && allowed) {
        HANDLER_LOG("[CARLIFE] Change location permission from off to on");
        mLocationPermission = true;
        mSensor->CheckSensorSubscription(empty, true);
    } else if (mLocationPermission.load() && !allowed) {
        HANDLER_LOG("[CARLIFE] Change location permission from on to off");
        mLocationPermission = false;
        mSensor->CheckSensorSubscription(empty, false);
        CarLifeJORNFromVYN::getInstance()->updatePermissionStatus(false);
    }
}

void CCarLifeCore::terminateAllSession()
{
    stopSensorSubscribe();
    onStopVRSession();
    onStopMic();
}

#undef HANDLER_ERROR
#undef HANDLER_LOG
