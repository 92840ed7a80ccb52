#pragma once

#include "platform/airplay/Status.h"
#include "platform/airplay/Streams.h"

#include <cstdint>

// The audio-converter interface of the AirPlay library: it converts compressed CarPlay audio
// (AAC, Opus) and encodes the microphone through functions that the media plug-in exports
// under plain names (declared below). A converter pulls its input through the caller's input
// procedure and writes into the caller's buffer list.

typedef struct OpaqueAudioConverter* AudioConverterRef;

struct AudioBuffer {
    uint32_t mNumberChannels;
    uint32_t mDataByteSize;
    void* mData;
};

struct AudioBufferList {
    uint32_t mNumberBuffers;
    AudioBuffer mBuffers[1];
};

struct AudioStreamPacketDescription {
    int64_t mStartOffset;
    uint32_t mVariableFramesInPacket;
    uint32_t mDataByteSize;
};

// Asked for `*ioNumberDataPackets` packets: points the buffer list at its data (and may
// return packet descriptions), writes back how many it gave, and answers a status that the
// converter passes back unchanged when it is not 0.
typedef OSStatus (*AudioConverterComplexInputDataProc)(AudioConverterRef converter, uint32_t* ioNumberDataPackets,
                                                      AudioBufferList* ioData,
                                                      AudioStreamPacketDescription** outDataPacketDescription,
                                                      void* inUserData);

// The packet-size property of an encoder ('pakl'), 4 bytes.
constexpr uint32_t kAudioConverterPropertyMaximumPacketSize = 0x70616B6C;

extern "C" {
OSStatus AudioConverterNew(const AudioStreamBasicDescription* source, const AudioStreamBasicDescription* destination,
                           AudioConverterRef* out);
OSStatus AudioConverterDispose(AudioConverterRef converter);
OSStatus AudioConverterReset(AudioConverterRef converter);
OSStatus AudioConverterSetProperty(AudioConverterRef converter, uint32_t propertyID, uint32_t size, const void* data);
OSStatus AudioConverterFillComplexBuffer(AudioConverterRef converter, AudioConverterComplexInputDataProc inputProc,
                                         void* userData, uint32_t* ioOutputDataPacketSize, AudioBufferList* output,
                                         AudioStreamPacketDescription* packetDescription);
}
