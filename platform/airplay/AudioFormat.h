#pragma once

#include <cstdint>

// The format of an audio stream as the AirPlay library describes it to the media plug-in and
// the framework (linear PCM or a compressed format; sizes in bytes).
struct AudioStreamBasicDescription {
    double mSampleRate;
    uint32_t mFormatID;
    uint32_t mFormatFlags;
    uint32_t mBytesPerPacket;
    uint32_t mFramesPerPacket;
    uint32_t mBytesPerFrame;
    uint32_t mChannelsPerFrame;
    uint32_t mBitsPerChannel;
    uint32_t mReserved;
};
