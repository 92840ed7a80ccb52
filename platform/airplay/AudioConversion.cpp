#include "platform/airplay/AudioConversion.h"


namespace airplay {
namespace {

struct PacketSource {
    const std::vector<uint8_t>* packet = nullptr;
};

OSStatus handOutPacket(AudioConverterRef, uint32_t* ioNumberDataPackets, AudioBufferList* ioData,
                       AudioStreamPacketDescription** outDescription, void* userData)
{
    auto* source = static_cast<PacketSource*>(userData);
    if (source->packet == nullptr) {
        *ioNumberDataPackets = 0;
        return kEndingErr;
    }
    ioData->mBuffers[0].mData = const_cast<uint8_t*>(source->packet->data());
    ioData->mBuffers[0].mDataByteSize = static_cast<uint32_t>(source->packet->size());
    *ioNumberDataPackets = 1;
    if (outDescription != nullptr) {
        *outDescription = nullptr;
    }
    source->packet = nullptr; // each packet is handed out once
    return kNoErr;
}

} // namespace

AudioStreamBasicDescription compressedFormat(uint32_t formatID, uint32_t rate, uint32_t channels,
                                             uint32_t framesPerPacket)
{
    AudioStreamBasicDescription format{};
    format.mSampleRate = rate;
    format.mFormatID = formatID;
    format.mFramesPerPacket = framesPerPacket;
    format.mChannelsPerFrame = channels;
    return format;
}

OSStatus convertAudioPackets(const AudioStreamBasicDescription& source, const AudioStreamBasicDescription& destination,
                             const std::vector<std::vector<uint8_t>>& packets, uint32_t maxFrames, AudioConversion& out)
{
    AudioConverterFunctions functions{};
    OSStatus status = findAudioConverterFunctions(functions);
    if (status != kNoErr) {
        return status;
    }
    AudioConverterRef converter = nullptr;
    status = functions.create(&source, &destination, &converter);
    if (status != kNoErr) {
        return status;
    }
    const uint32_t frameBytes = destination.mChannelsPerFrame * 2;
    std::vector<uint8_t> buffer(static_cast<size_t>(maxFrames) * frameBytes);
    for (const std::vector<uint8_t>& packet : packets) {
        PacketSource input{&packet};
        AudioBufferList output{};
        output.mNumberBuffers = 1;
        output.mBuffers[0].mNumberChannels = destination.mChannelsPerFrame;
        output.mBuffers[0].mDataByteSize = static_cast<uint32_t>(buffer.size());
        output.mBuffers[0].mData = buffer.data();
        uint32_t frames = maxFrames;
        AudioStreamPacketDescription description{};
        status = functions.fillComplexBuffer(converter, &handOutPacket, &input, &frames, &output, &description);
        if (status != kNoErr) {
            break;
        }
        if (frames > 0) {
            out.blocks.emplace_back(buffer.begin(), buffer.begin() + static_cast<long>(frames * frameBytes));
            out.blockFrames.push_back(frames);
        }
    }
    const OSStatus disposed = functions.dispose(converter);
    return status != kNoErr ? status : disposed;
}

} // namespace airplay
