// The session's audio focus, audio handler and media manager behind one object.

#include "morvin/impl/SessionMedia.h"

#include "morvin/impl/media/CAudioHandlerEngine.h"
#include "morvin/impl/media/HiCarAudioImpl.h"
#include "morvin/impl/media/HiCarMediaManager.h"

#include <mutex>

namespace morvin {

namespace {

// Guards gSessionMedia: set by the host's thread, read by the SDK's callbacks; a leaf.
std::mutex gSessionMediaMutex;
std::shared_ptr<HiCarSessionMedia> gSessionMedia;

HiCarAudioImpl& focusPart()
{
    return HiCarAudioImpl::m_instance;
}

} // namespace

void HiCarSessionMedia::audioFocusChange(int focusValue) { focusPart().audioFocusChange(focusValue); }
void HiCarSessionMedia::audioFocusResponse(const std::string& id, bool granted, int streamId)
{
    focusPart().audioFocusResponse(id, granted, streamId);
}
void HiCarSessionMedia::onMicStateChanged(int channel, bool on) { focusPart().onMicStateChanged(channel, on); }
void HiCarSessionMedia::onAudioChannelChanged(int streamId, bool open) { focusPart().onAudioChannelChanged(streamId, open); }
void HiCarSessionMedia::onAudioPromptOpen() { focusPart().onAudioPromptOpen(); }
void HiCarSessionMedia::onAudioPromptClose() { focusPart().onAudioPromptClose(); }
void HiCarSessionMedia::setMuteState() { focusPart().setMuteState(); }
void HiCarSessionMedia::setAudioFocus(int focusValue) { focusPart().setAudioFocus(focusValue); }
void HiCarSessionMedia::requestAudioFocus(int streamType, int focusType, bool adjust)
{
    HiCarAudioImpl::requestAudioFocusCallback(streamType, focusType, adjust);
}
void HiCarSessionMedia::releaseAudioSource() { CAudioHandlerEngine::getInstance().releaseAudioSource(); }
void HiCarSessionMedia::releaseVideo() { HiCarMediaManager::getInstance().Release(); }
void HiCarSessionMedia::configVideo(const screenProperty& property)
{
    HiCarMediaManager& media = HiCarMediaManager::getInstance();
    media.ConfigVideo(property);
    media.EngineInit();
}
void HiCarSessionMedia::startProjection() { HiCarMediaManager::getInstance().StartProjection(); }
void HiCarSessionMedia::pauseProjection() { HiCarMediaManager::getInstance().PauseProjection(); }
void HiCarSessionMedia::writeVideoFrame(std::unique_ptr<std::uint8_t[]> frame, std::uint32_t size,
                                        std::uint64_t timestamp)
{
    HiCarMediaManager::getInstance().writeVideobuffer(std::move(frame), size, static_cast<std::int64_t>(timestamp));
}
bool HiCarSessionMedia::popFocusRequest(std::string& requestId, int& streamType, int& focusType)
{
    if (focusPart().reqIsEmpty()) {
        return false;
    }
    const AudioRequestStruct request = focusPart().popReqData();
    requestId = request.requestId;
    streamType = request.streamType;
    focusType = request.focusType;
    return true;
}
int HiCarSessionMedia::channelStatus()
{
    return focusPart().onGetChannelStatus();
}

std::shared_ptr<HiCarSessionMedia> HiCarSessionMedia::get()
{
    std::lock_guard<std::mutex> lock(gSessionMediaMutex);
    if (!gSessionMedia) {
        gSessionMedia = std::make_shared<HiCarSessionMedia>();
    }
    return gSessionMedia;
}

void HiCarSessionMedia::set(std::shared_ptr<HiCarSessionMedia> media)
{
    std::lock_guard<std::mutex> lock(gSessionMediaMutex);
    gSessionMedia = std::move(media);
}

} // namespace morvin
