// Tests of the audio converter over the media SDK stand-in.

#include "libbramble/Sources/Sorrel2022/CarPlayAudioConverter.h"
#include "libbramble/Sources/Sorrel2022/CinemoMediaEngineUtils.h"
#include "platform/airplay/AudioConversion.h"
#include "platform/airplay/SessionStreams.h"
#include "platform/airplay/testing/MediaFiles.h"
#include "platform/mediasdk/StandIn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

AudioStreamBasicDescription format(uint32_t id, uint32_t rate, uint32_t channels, uint32_t framesPerPacket)
{
    return airplay::compressedFormat(id, rate, channels, framesPerPacket);
}

// Hands out the next of its chunks once per call.
struct Feeder {
    std::vector<std::vector<uint8_t>> chunks;
    size_t next = 0;
    uint32_t asked = 0;
};

OSStatus feed(AudioConverterRef, uint32_t* packets, AudioBufferList* data, AudioStreamPacketDescription**, void* context)
{
    auto* feeder = static_cast<Feeder*>(context);
    feeder->asked = *packets;
    if (feeder->next >= feeder->chunks.size()) {
        *packets = 0;
        return -6753;
    }
    std::vector<uint8_t>& chunk = feeder->chunks[feeder->next++];
    data->mBuffers[0].mData = chunk.data();
    data->mBuffers[0].mDataByteSize = static_cast<uint32_t>(chunk.size());
    return kNoErr;
}

// 16-bit stereo of a 440 Hz tone, `frames` frames from frame `first` on.
std::vector<uint8_t> tone(uint32_t frames, uint32_t first = 0)
{
    std::vector<uint8_t> bytes(frames * 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto sample = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * (first + i) / 48000.0));
        for (int channel = 0; channel < 2; ++channel) {
            std::memcpy(&bytes[i * 4 + channel * 2], &sample, 2);
        }
    }
    return bytes;
}

struct Output {
    explicit Output(size_t bytes) : data(bytes)
    {
        list.mNumberBuffers = 1;
        list.mBuffers[0].mDataByteSize = static_cast<uint32_t>(bytes);
        list.mBuffers[0].mData = data.data();
    }
    std::vector<uint8_t> data;
    AudioBufferList list{};
};

class AudioConverters : public ::testing::Test {
protected:
    void SetUp() override { mediasdk::StandIn::instance().reset(); }
    void TearDown() override
    {
        for (AudioConverterRef converter : mConverters) {
            EXPECT_EQ(AudioConverterDispose(converter), kNoErr);
        }
        CinemoMediaEngineUtils::getInstance()->exit();
        mediasdk::StandIn::instance().reset();
    }

    AudioConverterRef make(uint32_t source, uint32_t destination, uint32_t rate, uint32_t channels, uint32_t frames)
    {
        const AudioStreamBasicDescription in = format(source, rate, channels, frames);
        const AudioStreamBasicDescription out = format(destination, rate, channels, frames);
        AudioConverterRef converter = nullptr;
        EXPECT_EQ(AudioConverterNew(&in, &out, &converter), kNoErr);
        if (converter != nullptr) {
            mConverters.push_back(converter);
        }
        return converter;
    }

    std::vector<AudioConverterRef> mConverters;
};

TEST_F(AudioConverters, TheADTSHeaderCarriesRateChannelsAndLength)
{
    struct Case {
        uint32_t rate, channels;
        size_t length;
        std::vector<uint8_t> header;
    };
    const Case cases[] = {
        {44100, 2, 7 + 371, {0xFF, 0xF1, 0x50, 0x80, 0x2F, 0x40, 0x00}},
        {48000, 2, 7 + 371, {0xFF, 0xF1, 0x4C, 0x80, 0x2F, 0x40, 0x00}},
        {44100, 1, 7 + 200, {0xFF, 0xF1, 0x50, 0x40, 0x19, 0xE0, 0x00}},
        {48000, 1, 2100, {0xFF, 0xF1, 0x4C, 0x41, 0x06, 0x80, 0x00}},
        {32000, 2, 7 + 371, {0xFF, 0xF1, 0x7C, 0x80, 0x2F, 0x40, 0x00}}, // index 15: no CarPlay rate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        uint8_t header[7] = {};
        AudioConverterPrivate::writeADTSHeader(header, c.rate, c.channels, c.length);
        EXPECT_EQ(std::vector<uint8_t>(header, header + 7), c.header);
    }
}

TEST_F(AudioConverters, TheCommittedAACStreamDecodesToBlocksOf1024Frames)
{
    std::vector<std::vector<uint8_t>> units;
    ASSERT_TRUE(airplay::testing::readAdtsAccessUnits(BRAMBLE_TEST_DATA "/audio.aac", units));
    AudioConverterRef converter = make(kAudioFormatMPEG4AAC, kAudioFormatLinearPCM, 44100, 2, 1024);
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(AudioConverterSetProperty(converter, 0x1234, 0, nullptr), kNoErr) << "a decoder takes any property";
    Feeder feeder{units};
    size_t blocks = 0;
    double level = 0;
    int64_t channelDifference = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        Output output(1024 * 4);
        uint32_t frames = 1024;
        ASSERT_EQ(AudioConverterFillComplexBuffer(converter, &feed, &feeder, &frames, &output.list, nullptr), kNoErr);
        EXPECT_EQ(feeder.asked, 1u);
        ASSERT_EQ(frames, 1024u) << "unit " << i;
        EXPECT_EQ(output.list.mBuffers[0].mDataByteSize, 4096u);
        ++blocks;
        const auto* pcm = reinterpret_cast<const int16_t*>(output.data.data());
        for (size_t s = 0; s < 2048; s += 2) {
            level += std::abs(pcm[s]);
            channelDifference += std::abs(pcm[s] - pcm[s + 1]);
        }
    }
    EXPECT_EQ(blocks, units.size());
    EXPECT_GT(level / (blocks * 1024.0), 1000.0) << "the tones, not silence";
    EXPECT_GT(channelDifference, 0) << "two tones, one per channel";
    EXPECT_EQ(mediasdk::StandIn::instance().calls().front().name, "CinemoCreateLogAppender") << "the SDK was set up first";
}

TEST_F(AudioConverters, AnAACDecodeWritesNoMoreThanTheCallersBuffer)
{
    std::vector<std::vector<uint8_t>> units;
    ASSERT_TRUE(airplay::testing::readAdtsAccessUnits(BRAMBLE_TEST_DATA "/audio.aac", units));
    AudioConverterRef converter = make(kAudioFormatMPEG4AAC, kAudioFormatLinearPCM, 44100, 2, 1024);
    Feeder feeder{units};
    uint32_t frames = 1000;
    Output output(4096);
    EXPECT_EQ(AudioConverterFillComplexBuffer(converter, &feed, &feeder, &frames, &output.list, nullptr), -6743);
    EXPECT_EQ(feeder.next, 0u) << "refused before any input is taken";
    // A caller that promises 1024 frames but gives room for fewer: the decode is refused.
    Output small(4096 + 16);
    small.list.mBuffers[0].mDataByteSize = 2048;
    std::memset(small.data.data(), 0x5A, small.data.size());
    frames = 1024;
    EXPECT_EQ(AudioConverterFillComplexBuffer(converter, &feed, &feeder, &frames, &small.list, nullptr), -6714);
    EXPECT_EQ(frames, 0u);
    EXPECT_TRUE(std::all_of(small.data.begin(), small.data.end(), [](uint8_t b) { return b == 0x5A; }));
    // The codec was reset; the next unit decodes.
    frames = 1024;
    EXPECT_EQ(AudioConverterFillComplexBuffer(converter, &feed, &feeder, &frames, &output.list, nullptr), kNoErr);
    EXPECT_EQ(frames, 1024u);
    // An AAC converter at a rate CarPlay does not use is made all the same.
    EXPECT_NE(make(kAudioFormatMPEG4AAC, kAudioFormatLinearPCM, 32000, 2, 1024), nullptr);
}

TEST_F(AudioConverters, OpusEncodesWholePacketsAndDecodesThemBack)
{
    AudioConverterRef encoder = make(kAudioFormatLinearPCM, kAudioFormatOpus, 48000, 2, 960);
    AudioConverterRef decoder = make(kAudioFormatOpus, kAudioFormatLinearPCM, 48000, 2, 960);
    ASSERT_NE(encoder, nullptr);
    ASSERT_NE(decoder, nullptr);
    const std::vector<uint8_t> pcm = tone(960 * 3);
    const auto span = [&](size_t from, size_t frames) {
        return std::vector<uint8_t>(pcm.begin() + static_cast<long>(from * 4), pcm.begin() + static_cast<long>((from + frames) * 4));
    };
    // Half a packet: nothing yet; the other half: one packet.
    Feeder input{{span(0, 480), span(480, 480), span(960, 480), span(1440, 480), span(1920, 960)}};
    Output packet(1500);
    AudioStreamPacketDescription description{};
    uint32_t packets = 1;
    EXPECT_EQ(AudioConverterFillComplexBuffer(encoder, &feed, &input, &packets, &packet.list, &description), -6750);
    EXPECT_EQ(packets, 0u);
    EXPECT_EQ(input.asked, 960u) << "asked for one packet's frames";
    packets = 1;
    ASSERT_EQ(AudioConverterFillComplexBuffer(encoder, &feed, &input, &packets, &packet.list, &description), kNoErr);
    ASSERT_EQ(packets, 1u);
    ASSERT_GT(description.mDataByteSize, 0u);
    std::vector<uint8_t> encoded(packet.data.begin(), packet.data.begin() + description.mDataByteSize);

    // A reset drops the half packet buffered since.
    packet.list.mBuffers[0].mDataByteSize = 1500;
    packets = 1;
    EXPECT_EQ(AudioConverterFillComplexBuffer(encoder, &feed, &input, &packets, &packet.list, &description), -6750);
    EXPECT_EQ(AudioConverterReset(encoder), kNoErr);
    packets = 1;
    EXPECT_EQ(AudioConverterFillComplexBuffer(encoder, &feed, &input, &packets, &packet.list, &description), -6750)
        << "half a packet again after the reset";
    packets = 1;
    EXPECT_EQ(AudioConverterFillComplexBuffer(encoder, &feed, &input, &packets, &packet.list, &description), kNoErr);
    EXPECT_EQ(packets, 1u);

    // The packet decodes back to 960 frames of the tone.
    Feeder back{{encoded}};
    Output decoded(960 * 4 * 2);
    uint32_t frames = 960 * 2;
    ASSERT_EQ(AudioConverterFillComplexBuffer(decoder, &feed, &back, &frames, &decoded.list, nullptr), kNoErr);
    EXPECT_EQ(frames, 960u);
    double energy = 0;
    const auto* samples = reinterpret_cast<const int16_t*>(decoded.data.data());
    for (size_t i = 0; i < 960 * 2; ++i) {
        energy += std::abs(samples[i]);
    }
    EXPECT_GT(energy / (960 * 2), 1000.0);

    // A packet the decoder refuses (code 3 with no frames) fails the call, with no frames.
    Feeder garbage{{{0x03, 0x00}}};
    frames = 960 * 2;
    decoded.list.mBuffers[0].mDataByteSize = 960 * 4 * 2;
    EXPECT_EQ(AudioConverterFillComplexBuffer(decoder, &feed, &garbage, &frames, &decoded.list, nullptr), -6714);
    EXPECT_EQ(frames, 0u);
}

TEST_F(AudioConverters, TheEncodersRingNeverTakesMoreThanItsFreeSpace)
{
    AudioConverterRef encoder = make(kAudioFormatLinearPCM, kAudioFormatOpus, 48000, 2, 960);
    Feeder input{{std::vector<uint8_t>(70000, 1), tone(480)}};
    Output packet(1500);
    uint32_t packets = 1;
    EXPECT_EQ(AudioConverterFillComplexBuffer(encoder, &feed, &input, &packets, &packet.list, nullptr), kSizeErr);
    EXPECT_EQ(packets, 0u);
    packets = 1;
    EXPECT_EQ(AudioConverterFillComplexBuffer(encoder, &feed, &input, &packets, &packet.list, nullptr), -6750)
        << "nothing of the refused input was buffered";
}

TEST_F(AudioConverters, PropertiesAndRefusedConverters)
{
    AudioConverterRef encoder = make(kAudioFormatLinearPCM, kAudioFormatOpus, 16000, 1, 320);
    uint32_t size = 0;
    struct Case {
        uint32_t property;
        uint32_t size;
        OSStatus status;
    };
    for (const Case& c : {Case{kAudioConverterPropertyMaximumPacketSize, 4, kNoErr},
                          Case{kAudioConverterPropertyMaximumPacketSize, 8, -6743},
                          Case{kAudioConverterPropertyMaximumPacketSize, 0, -6743}, Case{0x61626364, 4, -6735}}) {
        EXPECT_EQ(AudioConverterSetProperty(encoder, c.property, c.size, &size), c.status) << c.size;
    }
    struct Refused {
        AudioStreamBasicDescription in, out;
    };
    for (const Refused& r : {Refused{format(kAudioFormatLinearPCM, 48000, 2, 960), format(kAudioFormatOpus, 44100, 2, 960)},
                             Refused{format(kAudioFormatLinearPCM, 48000, 2, 960), format(kAudioFormatOpus, 48000, 1, 960)},
                             Refused{format(kAudioFormatLinearPCM, 48000, 2, 960), format(kAudioFormatMPEG4AAC, 48000, 2, 960)},
                             Refused{format(kAudioFormatOpus, 48000, 2, 960), format(kAudioFormatMPEG4AAC, 48000, 2, 960)},
                             Refused{format(0x616C6163, 48000, 2, 960), format(kAudioFormatLinearPCM, 48000, 2, 960)}}) {
        AudioConverterRef converter = reinterpret_cast<AudioConverterRef>(&size);
        EXPECT_EQ(AudioConverterNew(&r.in, &r.out, &converter), -6735);
        EXPECT_EQ(converter, reinterpret_cast<AudioConverterRef>(&size)) << "the handle is left alone";
    }
    EXPECT_EQ(AudioConverterDispose(nullptr), kParamErr);
}

} // namespace
