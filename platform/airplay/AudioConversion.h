#pragma once

#include "platform/airplay/StreamPlugin.h"

#include <cstdint>
#include <vector>

namespace airplay {

// The library's use of a converter of the media plug-in for compressed audio that a phone
// sends: one converter from `source` to `destination`, each packet pulled once through the
// input procedure into a buffer of `maxFrames` frames, the PCM of each call kept as a block.
// Answers the plug-in's first failing status (kNotFoundErr without the plug-in's functions).
struct AudioConversion {
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<uint32_t> blockFrames;
};

OSStatus convertAudioPackets(const AudioStreamBasicDescription& source, const AudioStreamBasicDescription& destination,
                             const std::vector<std::vector<uint8_t>>& packets, uint32_t maxFrames,
                             AudioConversion& out);

// The format of a compressed stream: `formatID` at `rate` with `channels` and `framesPerPacket`.
AudioStreamBasicDescription compressedFormat(uint32_t formatID, uint32_t rate, uint32_t channels,
                                             uint32_t framesPerPacket);

} // namespace airplay
