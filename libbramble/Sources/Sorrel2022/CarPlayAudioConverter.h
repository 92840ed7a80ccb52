#pragma once

// One audio converter of the AirPlay library, behind its AudioConverterRef, over the media SDK.

#include "platform/airplay/AudioConverter.h"
#include "platform/airplay/RingBuffer.h"
#include "platform/mediasdk/cinemo/CinemoAudio.h"

#include <cstdint>
#include <vector>

struct OpusEncoder;
struct OpusDecoder;

// One converter of the AirPlay library, behind its AudioConverterRef: PCM to Opus and Opus to
// PCM with libopus, AAC to PCM through the media SDK's audio codec fed ADTS frames.
struct AudioConverterPrivate {
    uint32_t sourceFormatID = 0;
    uint32_t destFormatID = 0;
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    uint32_t framesPerPacket = 0;
    // The live engine: the Opus encoder, the Opus decoder or the audio codec; null until ready.
    void* nativeCodecRef = nullptr;
    CinemoAutoPtr<ICinemoAudioCodec> cinemoAudioCodec;
    // PCM waiting to be encoded (Opus encoding only).
    MirroredRingBuffer ring{};
    std::vector<uint8_t> pcmStaging;
    std::vector<uint8_t> adtsBuffer;
    // The AAC decode in progress: the caller's output list and its buffer's capacity in bytes.
    AudioBufferList* decodeOutput = nullptr;
    uint32_t decodeCapacity = 0;

    OSStatus newOpusEncode();
    OSStatus newOpusDecode();
    OSStatus newAACDecode();
    OSStatus fillComplexBufferOpusEncode(AudioConverterComplexInputDataProc inputProc, void* userData,
                                         uint32_t* ioOutputDataPacketSize, AudioBufferList* output,
                                         AudioStreamPacketDescription* packetDescription);
    OSStatus fillComplexBufferOpusDecode(AudioConverterComplexInputDataProc inputProc, void* userData,
                                         uint32_t* ioOutputDataPacketSize, AudioBufferList* output);
    OSStatus fillComplexBufferAACDecode(AudioConverterComplexInputDataProc inputProc, void* userData,
                                        uint32_t* ioOutputDataPacketSize, AudioBufferList* output);
    static CinemoError decodeAACCallback(void* context, const void* data, size_t length, const CinemoMediaType* type,
                                         int64_t timestamp, uint32_t flags);
    static uint8_t getADTSSamplingFrequencyIndex(uint32_t rate);
    // The 7-byte ADTS header of an AAC-LC frame of `frameLength` bytes, the header included.
    static void writeADTSHeader(uint8_t* header, uint32_t rate, uint32_t channels, size_t frameLength);
    OSStatus setPropertyOpusEncode(uint32_t propertyID, uint32_t size);
    void resetAACCodec();
    uint32_t packetBytes() const { return channels * framesPerPacket * 2; }
};
