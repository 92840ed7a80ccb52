// The engine's one door to the phone's video and media audio.

#include "morvin/impl/media/HiCarMediaManager.h"

#include "morvin/impl/MorvinLog.h"

namespace morvin {

// Passes each engine call on to the one media SDK player or to its video and audio players, and
// answers 1 when that player is missing. The instance is built on first use and creates the player
// in its constructor. EngineInit builds the SDK chain and Release takes it down, while the player
// object itself stays, so the engine can be started again afterwards.
HiCarMediaManager& HiCarMediaManager::getInstance()
{
    static HiCarMediaManager manager;
    return manager;
}

HiCarMediaManager::HiCarMediaManager() : mCinemoPlayer(std::make_unique<HiCarCinemoPlayer>()) {}

bool HiCarMediaManager::missing() const
{
    if (!mCinemoPlayer) {
        MLOG(kLogFailure, "mCinemoPlayer is null");
        return true;
    }
    return false;
}

int HiCarMediaManager::EngineInit()
{
    return missing() ? 1 : mCinemoPlayer->EngineInit();
}

int HiCarMediaManager::ConfigVideo(const screenProperty& property)
{
    // The comma drops the video player's status and answers 0, as in the other calls written this
    // way.
    return missing() ? 1 : (mCinemoPlayer->getVideoPlayer().PlayerSetScreenProperty(property), 0);
}

int HiCarMediaManager::StartProjection()
{
    return missing() ? 1 : (mCinemoPlayer->getVideoPlayer().EngineVideoStart(), 0);
}

int HiCarMediaManager::PauseProjection()
{
    return missing() ? 1 : (mCinemoPlayer->getVideoPlayer().EngineVideoPause(), 0);
}

int HiCarMediaManager::StopProjection()
{
    return missing() ? 1 : (mCinemoPlayer->getVideoPlayer().EngineVideoStop(), 0);
}

int HiCarMediaManager::writeVideobuffer(std::unique_ptr<std::uint8_t[]> bytes, std::uint32_t size, std::int64_t pts)
{
    // The buffer is owned by this call from the start and is freed if the player is missing. A
    // frame that the video player refuses because video is not playing is freed too, and the
    // caller still gets 0.
    return missing() ? 1 : (mCinemoPlayer->getVideoPlayer().addVideoBufferToQueue(std::move(bytes), size, pts), 0);
}

int HiCarMediaManager::writeAudiobuffer(int streamId, const unsigned char* bytes, unsigned size, long long pts)
{
    return missing() ? 1
                     : (mCinemoPlayer->getAudioPlayer().PlayerWriteAudio(static_cast<unsigned>(streamId), bytes, size,
                                                                         pts),
                        0);
}

int HiCarMediaManager::PlayerAudioPlay()
{
    return missing() ? 1 : mCinemoPlayer->getAudioPlayer().PlayerAudioPlay();
}

int HiCarMediaManager::PlayerAudioStop()
{
    return missing() ? 1 : mCinemoPlayer->getAudioPlayer().PlayerAudioStop();
}

int HiCarMediaManager::FlushAudioSourceSelect(int stream)
{
    return missing() ? 1 : mCinemoPlayer->getAudioPlayer().FlushAudioSourceSelect(stream);
}

int HiCarMediaManager::DrainAudioSourceSelect(int stream)
{
    return missing() ? 1 : mCinemoPlayer->getAudioPlayer().DrainAudioSourceSelect(stream);
}

int HiCarMediaManager::ConfigAudio(const audioFomat& format)
{
    return missing() ? 1 : mCinemoPlayer->getAudioPlayer().PlayerSetAudioProperty(format);
}

int HiCarMediaManager::Release()
{
    return missing() ? 1 : mCinemoPlayer->EngineDeinit();
}

} // namespace morvin
