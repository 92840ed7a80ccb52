// The phone's audio-focus requests and their answers.

#include "morvin/impl/media/HiCarAudioImpl.h"

#include "morvin/impl/EngineEvents.h"
#include "morvin/impl/EventManager.h"
#include "morvin/impl/MorvinLog.h"
#include "morvin/impl/SystemRunState.h"
#include "morvin/impl/media/CAudioHandlerEngine.h"

namespace morvin {

HiCarAudioImpl HiCarAudioImpl::m_instance;
std::atomic<bool> mWeChatFlag{false};

namespace {

std::atomic<std::int32_t> gRequestIdCounter{0};

const AudioFocusListener kFocusListener{
    &HiCarAudioImpl::requestAudioFocusCallback, &HiCarAudioImpl::abandonAudioFocusCallback,
    &HiCarAudioImpl::getAudioFocusCallback,     &HiCarAudioImpl::getStreamTypeCallback,
    &HiCarAudioImpl::getCurrAudioSourceCallback, &HiCarAudioImpl::getCallState,
    &HiCarAudioImpl::setMicState,               &HiCarAudioImpl::setNaviState,
    &HiCarAudioImpl::getMuteState,
};

void startTimer(unsigned delayMicros, unsigned eventId)
{
    if (CEventManager* manager = CEventManager::getEventManager()) {
        manager->startTimer(delayMicros, eventId);
    }
}

} // namespace

HiCarAudioImpl::~HiCarAudioImpl()
{
    std::lock_guard<std::mutex> requests(mRequestMutex);
    std::lock_guard<std::mutex> pending(mPendingMutex);
    mRequests.clear();
    mPending.clear();
}

void HiCarAudioImpl::audioImplInit()
{
    CAudioHandlerEngine::getInstance().registerAudioFocus(&kFocusListener);
}

std::int32_t HiCarAudioImpl::getRequestId()
{
    std::int32_t current = gRequestIdCounter.load();
    std::int32_t next = 0;
    do {
        next = current < kMaxRequestId ? current + 1 : 1;
    } while (!gRequestIdCounter.compare_exchange_weak(current, next));
    return next;
}

int HiCarAudioImpl::requestAudioFocusCallback(int streamType, int focusType, bool adjust)
{
    MLOG(kLogNormal, "[ADDebug]-------Start-------[%d][%d][%d]", streamType, focusType, adjust ? 1 : 0);
    HiCarAudioImpl& self = m_instance;
    HicarSystemRunState& run = HicarSystemRunState::getInstance();
    if (adjust) {
        const int callState = run.callState.get();
        if (streamType == 5 && focusType == 1) {
            mWeChatFlag = true;
            return 0;
        }
        if (streamType == 3 && focusType == 2) {
            if (callState == HICAR_CALL_VOIP) {
                if (run.currentAudioSource.get() == kAudioSourceHiCar && self.mAudioFocus == 2 && self.mStreamType == 0) {
                    MLOG(kLogNormal, "No need to reapply for audio focus.");
                    return 0;
                }
                streamType = 0;
            } else if (callState == HICAR_CALL_IDLE) {
                // The message sound waits for the voice assistant's own request.
                startTimer(kMediaFocusDelayMicros, HICAR_EV_MEDIA_FOCUS_DELAY);
                return 0;
            }
        } else if (streamType == 100 && focusType == 2) {
            const bool woken = run.voiceState.get() == HICAR_VOICE_WOKEN;
            if (woken && !mWeChatFlag) {
                if ((CAudioHandlerEngine::getInstance().channelStatus() & 2U) != 0) {
                    MLOG(kLogNormal, "No need to reapply for audio focus.");
                    return 0;
                }
                streamType = 1;
            } else if (woken || mWeChatFlag) {
                streamType = 3;
            } else {
                streamType = 3;
                focusType = 1;
            }
        }
        mWeChatFlag = false;
        if (callState != HICAR_CALL_IDLE && streamType == 1 && focusType == 2) {
            streamType = 2;
        } else if (streamType == 4 && focusType == 2) {
            streamType = 3;
            focusType = 1;
        }
    }
    if (self.getRequestTotalSize() > kMaxRequests) {
        MLOG(kLogFailure, "Too many pending requests to be processed.");
        return 0;
    }
    self.pushReqData(AudioRequestStruct{std::to_string(getRequestId()), streamType, focusType});
    CEventManager::post(HICAR_EV_REQUEST_AUDIO_FOCUS, 0, true);
    MLOG(kLogNormal, "-------End-------");
    return 0;
}

int HiCarAudioImpl::abandonAudioFocusCallback()
{
    HicarSystemRunState::getInstance().UpdateAudioSource(-1);
    CEventManager::post(HICAR_EV_ABANDON_AUDIO_FOCUS, 0, true);
    return 0;
}

int HiCarAudioImpl::getAudioFocusCallback()
{
    return m_instance.mAudioFocus;
}

int HiCarAudioImpl::getStreamTypeCallback()
{
    return m_instance.mStreamType;
}

int HiCarAudioImpl::getCurrAudioSourceCallback()
{
    return HicarSystemRunState::getInstance().currentAudioSource.get();
}

int HiCarAudioImpl::getCallState()
{
    return HicarSystemRunState::getInstance().callState.get();
}

int HiCarAudioImpl::getVoiceState()
{
    return HicarSystemRunState::getInstance().voiceState.get();
}

void HiCarAudioImpl::setMicState(int state)
{
    MLOG(kLogNormal, "-------Start-------[%d]", state);
    if (state == kMicSpeechInput) {
        startTimer(kMicStateDelayMicros, HICAR_EV_MIC_STATE_DELAY);
    } else {
        CEventManager::post(HICAR_EV_MIC_STATE_NOTIFY, static_cast<unsigned>(state), false);
    }
}

void HiCarAudioImpl::setNaviState(int state)
{
    HicarSystemRunState::getInstance().setNaviStatus(state);
}

int HiCarAudioImpl::getMuteState()
{
    return HicarSystemRunState::getInstance().getMute() ? 1 : 0;
}

std::size_t HiCarAudioImpl::getRequestTotalSize()
{
    std::size_t total = 0;
    {
        std::lock_guard<std::mutex> lock(mRequestMutex);
        total += mRequests.size();
    }
    std::lock_guard<std::mutex> lock(mPendingMutex);
    return total + mPending.size();
}

bool HiCarAudioImpl::reqIsEmpty()
{
    std::lock_guard<std::mutex> lock(mRequestMutex);
    return mRequests.empty();
}

AudioRequestStruct HiCarAudioImpl::popReqData()
{
    AudioRequestStruct request;
    {
        std::lock_guard<std::mutex> lock(mRequestMutex);
        if (mRequests.empty()) {
            return request;
        }
        request = mRequests.front();
        mRequests.pop_front();
    }
    std::lock_guard<std::mutex> lock(mPendingMutex);
    mPending.push_front(request);
    return request;
}

void HiCarAudioImpl::pushReqData(const AudioRequestStruct& request)
{
    std::lock_guard<std::mutex> lock(mRequestMutex);
    mRequests.push_back(request);
}

void HiCarAudioImpl::audioFocusResponse(const std::string& requestId, bool granted, int streamId)
{
    std::lock_guard<std::mutex> lock(mPendingMutex);
    for (auto request = mPending.begin(); request != mPending.end(); ++request) {
        if (request->requestId != requestId) {
            continue;
        }
        if (granted) {
            mAudioFocus = request->focusType;
            mStreamType = request->streamType;
            HicarSystemRunState::getInstance().UpdateAudioSource(kAudioSourceHiCar);
            CAudioHandlerEngine::getInstance().enableAudioSpeaker(streamId);
            MLOG(kLogNormal, "Success---[StreamType:%d][FocusType%d]", request->streamType, request->focusType);
        } else {
            mStreamType = -1;
            MLOG(kLogNormal, "Fail---[StreamType:%d][FocusType%d]", request->streamType, request->focusType);
        }
        mPending.erase(request);
        return;
    }
}

void HiCarAudioImpl::audioFocusChange(int focus)
{
    CAudioHandlerEngine::getInstance().audioFocusChange(focus);
}

void HiCarAudioImpl::onMicStateChanged(int channel, bool on)
{
    CAudioHandlerEngine::getInstance().onSetMicState(static_cast<unsigned short>(channel), on);
}

int HiCarAudioImpl::channelOfStream(int streamId)
{
    switch (streamId) {
    case 261:
        return 1;
    case 262:
        return 4;
    case 263:
        return 5;
    case 264:
        return 2;
    case 265:
        return 3;
    case 266:
        return 6;
    default:
        return 0;
    }
}

void HiCarAudioImpl::onAudioChannelChanged(int streamId, bool open)
{
    const int channel = channelOfStream(streamId);
    if (open) {
        CAudioHandlerEngine::getInstance().OpenAudioChannel(channel);
    } else {
        CAudioHandlerEngine::getInstance().CloseAudioChannel(channel);
    }
}

void HiCarAudioImpl::onAudioPromptOpen()
{
    CAudioHandlerEngine::getInstance().startPlayPrompt();
}

void HiCarAudioImpl::onAudioPromptClose()
{
    CAudioHandlerEngine::getInstance().stopPlayPrompt();
}

int HiCarAudioImpl::onGetChannelStatus()
{
    return static_cast<int>(CAudioHandlerEngine::getInstance().channelStatus());
}

void HiCarAudioImpl::setMuteState()
{
    CAudioHandlerEngine::getInstance().FlashAudioChannel();
}

} // namespace morvin
