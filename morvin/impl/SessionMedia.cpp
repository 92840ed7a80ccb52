#include "morvin/impl/SessionMedia.h"

#include "morvin/impl/MorvinLog.h"

#include <mutex>

namespace morvin {

namespace {

std::mutex gSessionMediaMutex;
std::shared_ptr<HiCarSessionMedia> gSessionMedia;

void notAvailable(const char* request)
{
    MLOG(kLogDetail, "no audio and video part: %s not carried out", request);
}

} // namespace

void HiCarSessionMedia::audioFocusChange(int) { notAvailable("audio focus change"); }
void HiCarSessionMedia::audioFocusResponse(const std::string&, bool, int) { notAvailable("audio focus response"); }
void HiCarSessionMedia::onMicStateChanged(int, bool) { notAvailable("microphone state"); }
void HiCarSessionMedia::onAudioChannelChanged(int, bool) { notAvailable("audio channel"); }
void HiCarSessionMedia::onAudioPromptOpen() { notAvailable("prompt open"); }
void HiCarSessionMedia::onAudioPromptClose() { notAvailable("prompt close"); }
void HiCarSessionMedia::setMuteState() { notAvailable("mute"); }
void HiCarSessionMedia::setAudioFocus(int) { notAvailable("audio focus"); }
void HiCarSessionMedia::requestAudioFocus(int, int, bool) { notAvailable("audio focus request"); }
void HiCarSessionMedia::releaseAudioSource() { notAvailable("audio release"); }
void HiCarSessionMedia::releaseVideo() { notAvailable("video release"); }
void HiCarSessionMedia::configVideo(const screenProperty&) { notAvailable("video configuration"); }
void HiCarSessionMedia::startProjection() { notAvailable("projection start"); }
void HiCarSessionMedia::pauseProjection() { notAvailable("projection pause"); }
void HiCarSessionMedia::writeVideoFrame(std::unique_ptr<std::uint8_t[]>, std::uint32_t, std::uint64_t)
{
    notAvailable("video frame");
}
bool HiCarSessionMedia::popFocusRequest(std::string&, int&, int&)
{
    return false;
}
int HiCarSessionMedia::channelStatus()
{
    return 0;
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
