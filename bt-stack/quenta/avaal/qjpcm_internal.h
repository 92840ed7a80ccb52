#pragma once

// What the adaptation layer asks of the PCM stream layer beyond its exported functions.

#include <quenta/qjpcm.h>

namespace quenta::pcm {

// Waits until the owner has answered the open of `stream`; true when it accepted and the stream
// still stands. Audio written before the answer would be refused and lost, so a codec that has
// just opened a stream waits before its first block.
bool waitForOwnersAnswer(QJPCM_StreamId_t stream);

} // namespace quenta::pcm
