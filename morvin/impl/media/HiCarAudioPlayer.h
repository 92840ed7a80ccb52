#pragma once

// The player of the phone's media audio streams.

#include "morvin/impl/media/AudioTypes.h"
#include "morvin/impl/media/Projection.h"

#include <cstdint>

namespace morvin {

// The player's streams: the engine's playback channels.
enum eAUDIO_STREAM_ID : std::uint32_t {
    eAUDIO_STREAM_ID_MUSIC = 1,
    eAUDIO_STREAM_ID_SPEECH = 2,
    eAUDIO_STREAM_ID_ANNOUNCMENT = 3,
    eAUDIO_STREAM_ID_PHONE = 4,
    eAUDIO_STREAM_ID_PHONE_RINGTONE = 5,
    eAUDIO_STREAM_ID_SIXTH = 6,
};
// The application id of each stream: the HiCar stream id.
enum eAUDIO_SYSTEM_ID : std::uint32_t {};

// Writes the phone's audio through the projection object's six audio streams; the format,
// flush and drain per stream, play and stop through the player.
class HiCarAudioPlayer {
public:
    HiCarAudioPlayer() = default;
    ~HiCarAudioPlayer();
    HiCarAudioPlayer(const HiCarAudioPlayer&) = delete;
    HiCarAudioPlayer& operator=(const HiCarAudioPlayer&) = delete;

    // Takes a reference to the player.
    int EngineAudioInit(projection* handle, ICinemoPlayer* player);
    int SetAudioParams(eAUDIO_STREAM_ID stream, eAUDIO_SYSTEM_ID appId);
    int PlayerSetAudioProperty(const audioFomat& format);
    int PlayerWriteAudioFormat(int stream, std::uint32_t subtype, bool stereo);
    int PlayerWriteAudio(unsigned stream, const unsigned char* data, unsigned bytes, long long time);
    int PlayerAudioFlush(unsigned stream);
    int PlayerAudioDrain(unsigned stream);
    int FlushAudioSourceSelect(int stream);
    int DrainAudioSourceSelect(int stream);
    int PlayerAudioPlay();
    int PlayerAudioStop();
    int PlayerAudioSourceSelect(eAUDIO_STREAM_ID stream);
    int AudioRelease();

    // Nanoseconds to the SDK's units of 1/70,560,000 second.
    static std::uint64_t toCinemoTime(long long nanoseconds);

private:
    projection* mProjection = nullptr;  // under mCAudioMutex
    audioFomat mStereo;
    audioFomat mMono;
    CinemoAutoPtr<ICinemoPlayer> mPlayer;  // under mCAudioMutex
};

} // namespace morvin
