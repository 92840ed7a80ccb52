#pragma once

#include "platform/mediasdk/cinemo/CinemoProjectionAudio.h"

#include <cstdint>
#include <string>

// What the projection sources of the process took on their audio streams since the stand-in was
// last reset, per stream 1 to 6, and the state that a player's status answers. Like the video
// record, it outlives the sources.
namespace mediasdk {

struct AudioStreamRecord {
    bool hasParams = false;
    std::string device;  // the output device's name
    float volume = 0;
    bool hasFormat = false;
    CinemoAudioFormat format{};
    uint64_t writes = 0;  // data calls taken
    uint64_t bytes = 0;
    uint64_t lastTimestamp = 0;  // of the last data call, in 1/70,560,000 second
    std::string data;  // the PCM taken, its first kKeptAudioBytes bytes
    uint32_t flushes = 0;
    uint32_t drains = 0;
};

constexpr std::size_t kKeptAudioBytes = 8 * 1024 * 1024;

// An empty record for a stream outside 1 to 6.
AudioStreamRecord audioStream(uint32_t stream);
// The state in the status record of every player (0 at first; kCinemoPlayerStateStopping: the
// player is stopping).
void setPlayerState(uint32_t state);
uint32_t playerState();
void resetAudioRecord();

} // namespace mediasdk
