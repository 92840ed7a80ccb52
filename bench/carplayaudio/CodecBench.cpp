// The CarPlay plug-in's audio converter on the codecs of a session's audio: the committed AAC
// stream (44.1 kHz stereo, raw access units as the phone sends them) decoded to 16-bit PCM, and
// 2 s of 48 kHz stereo PCM encoded to Opus packets of 20 ms and those packets decoded back,
// each through AudioConverterFillComplexBuffer fed by an input callback as the AirPlay library
// feeds it. Against them, the bare library calls that do the same: libavcodec's AAC decoder on
// the same access units (its configuration given once as the stream's AudioSpecificConfig) with
// its planar float samples rounded to interleaved 16-bit PCM, and libopus's opus_encode (the
// converter's encoder settings) and opus_decode on the same packets. Each sample runs the whole
// stream through each side, the sides taking turns at going first; the figures are the medians
// per unit, the median of each sample's two sides' ratio and the goal: the converter takes at
// most 1.2 times the bare calls.
#include <benchmark/benchmark.h>

#include "bench/GoalRatio.h"
#include "bench/InjectedCost.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "libbramble/Sources/Sorrel2022/CarPlayAudioConverter.h"
#include "libbramble/Sources/Sorrel2022/CinemoMediaEngineUtils.h"
#include "platform/airplay/AudioConversion.h"
#include "platform/airplay/testing/MediaFiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}
#include <opus/opus.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kCodecGoalRatio = 1.2;
constexpr uint32_t kAacRate = 44100;
constexpr uint32_t kAacFrames = 1024;
constexpr uint32_t kOpusRate = 48000;
constexpr uint32_t kOpusFrames = 960;
constexpr uint32_t kChannels = 2;
constexpr size_t kOpusPackets = 100;
constexpr size_t kLargestOpusPacket = 1500;

// Hands out its chunks one per call of the converter's input callback. Only our side calls it,
// once for each unit it converts, so a cost for our side alone is spent there, before each
// unit is handed out.
struct Feeder {
    const std::vector<std::vector<uint8_t>>* chunks = nullptr;
    size_t next = 0;
};

OSStatus feed(AudioConverterRef, uint32_t* packets, AudioBufferList* data, AudioStreamPacketDescription**, void* context)
{
    auto* feeder = static_cast<Feeder*>(context);
    if (feeder->next >= feeder->chunks->size()) {
        *packets = 0;
        return -6753;
    }
    zorv::bench::burnOursCost();
    const std::vector<uint8_t>& chunk = (*feeder->chunks)[feeder->next++];
    data->mBuffers[0].mData = const_cast<uint8_t*>(chunk.data());
    data->mBuffers[0].mDataByteSize = static_cast<uint32_t>(chunk.size());
    return kNoErr;
}

AudioConverterRef makeConverter(uint32_t source, uint32_t destination, uint32_t rate, uint32_t frames)
{
    const AudioStreamBasicDescription in = airplay::compressedFormat(source, rate, kChannels, frames);
    const AudioStreamBasicDescription out = airplay::compressedFormat(destination, rate, kChannels, frames);
    AudioConverterRef converter = nullptr;
    return AudioConverterNew(&in, &out, &converter) == kNoErr ? converter : nullptr;
}

// Runs every chunk through the converter; the units it put out, or -1 on a failure.
long convertAll(AudioConverterRef converter, const std::vector<std::vector<uint8_t>>& chunks, uint32_t frames,
                std::vector<uint8_t>& out, bool packetsOut)
{
    Feeder feeder{&chunks, 0};
    long units = 0;
    while (feeder.next < chunks.size()) {
        AudioBufferList list{};
        list.mNumberBuffers = 1;
        list.mBuffers[0].mData = out.data();
        list.mBuffers[0].mDataByteSize = static_cast<uint32_t>(out.size());
        AudioStreamPacketDescription description{};
        uint32_t asked = packetsOut ? 1 : frames;
        if (AudioConverterFillComplexBuffer(converter, &feed, &feeder, &asked, &list,
                                            packetsOut ? &description : nullptr) != kNoErr) {
            return -1;
        }
        units += asked > 0 ? 1 : 0;
    }
    return units;
}

std::vector<std::vector<uint8_t>> toneChunks()
{
    std::vector<std::vector<uint8_t>> chunks(kOpusPackets, std::vector<uint8_t>(kOpusFrames * kChannels * 2));
    for (size_t packet = 0; packet < kOpusPackets; ++packet) {
        auto* samples = reinterpret_cast<int16_t*>(chunks[packet].data());
        for (uint32_t frame = 0; frame < kOpusFrames; ++frame) {
            const double t = static_cast<double>(packet * kOpusFrames + frame) / kOpusRate;
            samples[frame * 2] = static_cast<int16_t>(7000 * std::sin(2 * M_PI * 440 * t));
            samples[frame * 2 + 1] = static_cast<int16_t>(5000 * std::sin(2 * M_PI * 660 * t));
        }
    }
    return chunks;
}

// The converter's encoder, made with the bare calls.
OpusEncoder* bareOpusEncoder()
{
    int result = OPUS_OK;
    OpusEncoder* encoder = opus_encoder_create(kOpusRate, kChannels, OPUS_APPLICATION_AUDIO, &result);
    if (encoder == nullptr || result != OPUS_OK) {
        return nullptr;
    }
    opus_encoder_ctl(encoder, OPUS_SET_BITRATE(OPUS_AUTO));
    opus_encoder_ctl(encoder, OPUS_SET_BANDWIDTH(OPUS_AUTO));
    opus_encoder_ctl(encoder, OPUS_SET_VBR(1));
    opus_encoder_ctl(encoder, OPUS_SET_VBR_CONSTRAINT(1));
    opus_encoder_ctl(encoder, OPUS_SET_COMPLEXITY(10));
    opus_encoder_ctl(encoder, OPUS_SET_INBAND_FEC(0));
    opus_encoder_ctl(encoder, OPUS_SET_FORCE_CHANNELS(OPUS_AUTO));
    opus_encoder_ctl(encoder, OPUS_SET_DTX(0));
    opus_encoder_ctl(encoder, OPUS_SET_PACKET_LOSS_PERC(0));
    opus_encoder_ctl(encoder, OPUS_SET_LSB_DEPTH(16));
    return encoder;
}

// The bare AAC decoder: libavcodec, configured by the stream's AudioSpecificConfig (AAC-LC,
// 44.1 kHz, two channels), its planar float output written as interleaved 16-bit PCM.
class BareAacDecoder {
public:
    BareAacDecoder()
    {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
        mContext = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
        mPacket = av_packet_alloc();
        mFrame = av_frame_alloc();
        if (mContext == nullptr || mPacket == nullptr || mFrame == nullptr) {
            return;
        }
        static const uint8_t kConfig[] = {0x12, 0x10};
        mContext->extradata = static_cast<uint8_t*>(av_mallocz(sizeof kConfig + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(mContext->extradata, kConfig, sizeof kConfig);
        mContext->extradata_size = sizeof kConfig;
        mOpen = mContext->extradata != nullptr && avcodec_open2(mContext, codec, nullptr) == 0;
    }
    ~BareAacDecoder()
    {
        avcodec_free_context(&mContext);
        av_frame_free(&mFrame);
        av_packet_free(&mPacket);
    }
    BareAacDecoder(const BareAacDecoder&) = delete;
    BareAacDecoder& operator=(const BareAacDecoder&) = delete;

    bool open() const { return mOpen; }

    // The blocks of PCM the units gave, or -1 on a failure.
    long decodeAll(const std::vector<std::vector<uint8_t>>& units, std::vector<int16_t>& pcm)
    {
        long blocks = 0;
        for (const std::vector<uint8_t>& unit : units) {
            mPacket->data = const_cast<uint8_t*>(unit.data());
            mPacket->size = static_cast<int>(unit.size());
            if (avcodec_send_packet(mContext, mPacket) < 0) {
                return -1;
            }
            while (avcodec_receive_frame(mContext, mFrame) == 0) {
                const int frames = std::min<int>(mFrame->nb_samples, static_cast<int>(pcm.size() / kChannels));
                const auto* left = reinterpret_cast<const float*>(mFrame->extended_data[0]);
                const auto* right = reinterpret_cast<const float*>(mFrame->extended_data[1]);
                for (int i = 0; i < frames; ++i) {
                    pcm[static_cast<size_t>(i) * 2] = toShort(left[i]);
                    pcm[static_cast<size_t>(i) * 2 + 1] = toShort(right[i]);
                }
                av_frame_unref(mFrame);
                ++blocks;
            }
        }
        return blocks;
    }

private:
    // Clipped, scaled and rounded to the nearest value (halves to even: adding and taking away
    // 1.5 * 2^23 rounds a float below 2^22 without a call into the maths library per sample).
    static int16_t toShort(float sample)
    {
        constexpr float kShift = 12582912.0F;
        return static_cast<int16_t>((std::clamp(sample, -1.0F, 1.0F) * 32767.0F + kShift) - kShift);
    }

    AVCodecContext* mContext = nullptr;
    AVPacket* mPacket = nullptr;
    AVFrame* mFrame = nullptr;
    bool mOpen = false;
};

// Times both sides, each going first in every other sample, on one processor at the lowest
// real-time priority (`held`): beside other work on that processor a sample of a few
// milliseconds either ran whole or lost a time slice to it, and which of the two sides did set a
// run's figure. The medians per unit and, as the ratio, the median of the pairs' (the processor's
// speed on this shared machine moves by half from one stretch of samples to the next, so that
// each side's median fell where it put it).
template <typename Ours, typename Bare>
void inTurns(benchmark::State& state, double units, Ours ours, Bare bare)
{
    const zorv::bench::RealTimeOnOneProcessor held;
    std::vector<double> oursUs;
    std::vector<double> bareUs;
    bool done = true;
    const auto timed = [&](auto& side, std::vector<double>& times) {
        const auto start = Clock::now();
        done = side() && done;
        times.push_back(zorv::bench::elapsedSince<std::micro>(start) / units);
    };
    for (auto _ : state) {
        zorv::bench::sideByTurns(oursUs.size(), [&] { timed(ours, oursUs); }, [&] { timed(bare, bareUs); });
        if (!done) {
            state.SkipWithError("a side did not convert every unit");
            return;
        }
    }
    state.counters["held"] = held.held() ? 1 : 0;
    zorv::bench::reportPairsAgainstBare(state, "us per unit", oursUs, bareUs, kCodecGoalRatio);
}

void BM_AacDecodeAgainstBareLibavcodec(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> units;
    if (!airplay::testing::readAdtsAccessUnits(BENCH_AAC_STREAM, units) || units.empty()) {
        state.SkipWithError("the committed AAC stream could not be read");
        return;
    }
    AudioConverterRef converter = makeConverter(kAudioFormatMPEG4AAC, kAudioFormatLinearPCM, kAacRate, kAacFrames);
    BareAacDecoder bare;
    if (converter == nullptr || !bare.open()) {
        state.SkipWithError("the converter or the bare decoder could not be made");
        return;
    }
    std::vector<uint8_t> out(kAacFrames * kChannels * 2);
    std::vector<int16_t> pcm(kAacFrames * kChannels);
    const long expected = static_cast<long>(units.size());
    inTurns(
        state, static_cast<double>(units.size()),
        [&] { return convertAll(converter, units, kAacFrames, out, false) == expected; },
        [&] { return bare.decodeAll(units, pcm) == expected; });
    // Both sides end with the last unit's samples: the same, or one side did other work.
    if (std::memcmp(out.data(), pcm.data(), out.size()) != 0) {
        state.SkipWithError("the converter's samples differ from the bare decoder's");
    }
    AudioConverterDispose(converter);
    CinemoMediaEngineUtils::getInstance()->exit();
}
// 200 samples a side (some 0.6 s): with 30 (90 ms) a run fell within one stretch of the
// processor's speed, and runs a few seconds apart differed by more than a fifth of a cost of 5 us
// a unit.
BENCHMARK(BM_AacDecodeAgainstBareLibavcodec)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(zorv::bench::iterations(200));

void BM_OpusEncodeAgainstBareLibopus(benchmark::State& state)
{
    const std::vector<std::vector<uint8_t>> chunks = toneChunks();
    AudioConverterRef converter = makeConverter(kAudioFormatLinearPCM, kAudioFormatOpus, kOpusRate, kOpusFrames);
    OpusEncoder* bare = bareOpusEncoder();
    if (converter == nullptr || bare == nullptr) {
        state.SkipWithError("the converter or the bare encoder could not be made");
        return;
    }
    std::vector<uint8_t> out(kLargestOpusPacket);
    inTurns(
        state, static_cast<double>(chunks.size()),
        [&] { return convertAll(converter, chunks, kOpusFrames, out, true) == static_cast<long>(chunks.size()); },
        [&] {
            for (const std::vector<uint8_t>& chunk : chunks) {
                if (opus_encode(bare, reinterpret_cast<const opus_int16*>(chunk.data()), kOpusFrames, out.data(),
                                static_cast<opus_int32>(out.size())) <= 0) {
                    return false;
                }
            }
            return true;
        });
    opus_encoder_destroy(bare);
    AudioConverterDispose(converter);
}
BENCHMARK(BM_OpusEncodeAgainstBareLibopus)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(zorv::bench::iterations(30));

void BM_OpusDecodeAgainstBareLibopus(benchmark::State& state)
{
    // The packets to decode, made once by the bare encoder.
    std::vector<std::vector<uint8_t>> packets;
    OpusEncoder* encoder = bareOpusEncoder();
    if (encoder == nullptr) {
        state.SkipWithError("no encoder for the packets");
        return;
    }
    for (const std::vector<uint8_t>& chunk : toneChunks()) {
        std::vector<uint8_t> packet(kLargestOpusPacket);
        const opus_int32 size = opus_encode(encoder, reinterpret_cast<const opus_int16*>(chunk.data()), kOpusFrames,
                                            packet.data(), static_cast<opus_int32>(packet.size()));
        packet.resize(size > 0 ? static_cast<size_t>(size) : 0);
        packets.push_back(packet);
    }
    opus_encoder_destroy(encoder);
    int result = OPUS_OK;
    AudioConverterRef converter = makeConverter(kAudioFormatOpus, kAudioFormatLinearPCM, kOpusRate, kOpusFrames);
    OpusDecoder* bare = opus_decoder_create(kOpusRate, kChannels, &result);
    if (converter == nullptr || bare == nullptr || result != OPUS_OK) {
        state.SkipWithError("the converter or the bare decoder could not be made");
        return;
    }
    std::vector<uint8_t> out(kOpusFrames * kChannels * 2);
    inTurns(
        state, static_cast<double>(packets.size()),
        [&] { return convertAll(converter, packets, kOpusFrames, out, false) == static_cast<long>(packets.size()); },
        [&] {
            for (const std::vector<uint8_t>& packet : packets) {
                if (opus_decode(bare, packet.data(), static_cast<opus_int32>(packet.size()),
                                reinterpret_cast<opus_int16*>(out.data()), kOpusFrames, 0) != static_cast<int>(kOpusFrames)) {
                    return false;
                }
            }
            return true;
        });
    opus_decoder_destroy(bare);
    AudioConverterDispose(converter);
}
BENCHMARK(BM_OpusDecodeAgainstBareLibopus)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(zorv::bench::iterations(30));

} // namespace
