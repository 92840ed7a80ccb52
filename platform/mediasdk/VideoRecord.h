#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// What the projection sources of the process decoded since the stand-in was last reset: the
// units written to them, the pictures their decoders put out and the last picture, which can
// be written as a PNG file. The record outlives the sources, so that a test reads it after a
// session has ended.
namespace mediasdk {

struct VideoCounts {
    uint64_t units = 0;     // access units accepted
    uint64_t frames = 0;    // pictures decoded
    uint64_t refused = 0;   // units the decoder refused
    uint32_t width = 0;     // of the last picture
    uint32_t height = 0;
    uint64_t lastTimestamp = 0; // of the last unit, in 1/70,560,000 second
};

VideoCounts videoCounts();
// Waits until at least `units` access units were accepted since the last reset; false when
// `limit` passed first.
bool waitForVideoUnits(uint64_t units, std::chrono::milliseconds limit);
// False when no picture was decoded or the file could not be written.
bool writeLastPicturePng(const std::string& path);
void resetVideoRecord();

} // namespace mediasdk
