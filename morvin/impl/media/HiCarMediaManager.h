#pragma once

// The engine's one door to the phone's video and media audio: it owns the media SDK wrapper and
// forwards to its video and audio players.

#include "morvin/impl/media/AudioTypes.h"
#include "morvin/impl/media/HiCarCinemoPlayer.h"
#include "morvin/impl/media/HiCarVideoPlayer.h"

#include <cstdint>
#include <memory>

namespace morvin {

class HiCarMediaManager {
public:
    static HiCarMediaManager& getInstance();

    int EngineInit();
    int ConfigVideo(const screenProperty& property);
    int StartProjection();
    int PauseProjection();
    int StopProjection();
    // Takes the frame's buffer over.
    int writeVideobuffer(std::unique_ptr<std::uint8_t[]> bytes, std::uint32_t size, std::int64_t pts);
    int writeAudiobuffer(int streamId, const unsigned char* bytes, unsigned size, long long pts);
    int PlayerAudioPlay();
    int PlayerAudioStop();
    int FlushAudioSourceSelect(int stream);
    int DrainAudioSourceSelect(int stream);
    int ConfigAudio(const audioFomat& format);
    int Release();

    HiCarCinemoPlayer* cinemoPlayer() { return mCinemoPlayer.get(); }

private:
    HiCarMediaManager();
    bool missing() const;

    std::unique_ptr<HiCarCinemoPlayer> mCinemoPlayer;
};

} // namespace morvin
