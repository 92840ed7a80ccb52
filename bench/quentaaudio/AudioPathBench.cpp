// The audio path of libquenta against the bare work it wraps, measured in turns in one run.

#include <quenta/qjavsbc.h>
#include <quenta/qjlog.h>
#include <quenta/qjosal.h>
#include <quenta/qjpcm_q.h>
#include <quenta/qjpcmbuf.h>

#include "bench/GoalRatio.h"
#include "bt-stack/quenta/avaal/qjpcmbuf_internal.h"
#include "bt-stack/quenta/avaal/tests/LibsbcStreams.h"


#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Samples = std::vector<int16_t>;
using Bytes = std::vector<uint8_t>;
using zorv::bench::elapsedSince;

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFramesPerPayload = 10;
constexpr uint8_t kBitpool = 53;
constexpr size_t kPayloadsInFlight = 6;

Samples tone(uint32_t frames)
{
    return quenta::test::libsbc::tone(kRate, frames, 440.0);
}

void setUp(sbc_t* sbc)
{
    quenta::test::libsbc::setUpEncoder(sbc, SBC_FREQ_44100, kBitpool);
}

// One second of SBC frames.
Bytes sbcSecond(size_t* frameLen)
{
    return quenta::test::libsbc::encode(SBC_FREQ_44100, tone(kRate), kBitpool, frameLen);
}

struct Application {
    std::atomic<QJPCMBUF_Handle_t> toHw{nullptr};
    std::atomic<QJPCMBUF_Handle_t> toBt{nullptr};
    static uint32_t onEvent(void* context, uint32_t event, const QJPCMBUF_StreamEvent_t* record)
    {
        auto* self = static_cast<Application*>(context);
        if (event == QJPCMBUF_EVENT_STREAM_OPENED) {
            (record->toBluetooth != 0 ? self->toBt : self->toHw).store(record->stream);
        }
        return 0;
    }
};

void startLibrary(Application* app)
{
    QJLOG_SetOutputMask(0);
    QJOSAL_Init();
    QJLOG_Init(nullptr, nullptr);
    QJPCMBUF_Init();
    QJPCMBUF_StreamSetup_t setup;
    QJPCMBUF_GetDefaults(&setup);
    setup.nomReadLatencyMs = setup.nomWriteLatencyMs = 150;
    setup.maxReadLatencyMs = setup.maxWriteLatencyMs = 150;
    setup.eventCb = &Application::onEvent;
    QJPCMBUF_SetupStreamParams(QJPCM_ALL, &setup, app);
    QJAVAAL_Init();
}

void stopLibrary()
{
    QJAVAAL_DeInit();
    QJPCMBUF_DeInit();
    QJLOG_DeInit();
    QJOSAL_DeInit();
}

void BM_SbcDecode(benchmark::State& state)
{
    size_t frameLen = 0;
    const Bytes stream = sbcSecond(&frameLen);
    std::vector<Bytes> payloads;
    for (size_t at = 0; at + frameLen * kFramesPerPayload <= stream.size(); at += frameLen * kFramesPerPayload) {
        Bytes p{static_cast<uint8_t>(kFramesPerPayload)};
        p.insert(p.end(), stream.begin() + at, stream.begin() + at + frameLen * kFramesPerPayload);
        payloads.push_back(p);
    }
    const uint32_t payloadSamples = kFramesPerPayload * 128 * 2;
    Application app;
    startLibrary(&app);
    QJAVAAL_Instance_t* inst = QJAVAAL_Create(QUENTA_ServiceId{0, 4}, QUENTA_MEDIA_CODEC_SBC,
                                              QJAVCODECS_CodecRole_Decoder, nullptr);
    const uint8_t config[4] = {0x21, 0x15, 2, kBitpool};
    QJAVAAL_Start(inst, QUENTA_MEDIA_CODEC_SBC, 4, config);
    Samples out(payloadSamples);
    QJPCMBUF_Handle_t h = nullptr;
    // Plays the payloads as fast as the decoder's ring takes them and reads the decoded samples
    // as the jitter buffer holds them, so the decode job runs on while payloads come and go.
    auto playAndRead = [&](size_t first, size_t last) {
        size_t next = first;
        size_t readPayloads = first;
        while (readPayloads < last) {
            bool progressed = false;
            // A link keeps a few payloads in flight, fewer than the decoder's packet descriptors.
            if (next < last && next - readPayloads < kPayloadsInFlight &&
                QJAVAAL_Play(inst, payloads[next].data(), static_cast<uint16_t>(payloads[next].size())) != 0) {
                ++next;
                progressed = true;
            }
            uint32_t ready = 0;
            if ((h != nullptr || (h = app.toHw.load()) != nullptr) &&
                QJPCMBUF_GetReadSampsReady(h, &ready) == QJSTATUS_OK && ready >= payloadSamples) {
                uint32_t count = payloadSamples;
                QJPCMBUF_ReadInterleaved(h, out.data(), &count);
                ++readPayloads;
                progressed = true;
            }
            if (!progressed) {
                std::this_thread::yield();
            }
        }
    };
    // The jitter buffer's pre-fill is a matter of time, not of cost: the first payload opens the
    // stream, and its queue is set running at once.
    QJAVAAL_Play(inst, payloads[0].data(), static_cast<uint16_t>(payloads[0].size()));
    while ((h = app.toHw.load()) == nullptr) {
    }
    QJPCMQ_SetState(&static_cast<quenta::pcmbuf::JitBuf*>(h)->queue, 1);
    // Two payloads stay in the queue from here on: more than the crossfade reserve it never
    // hands out while it repairs, so every payload read finds its samples.
    QJAVAAL_Play(inst, payloads[1].data(), static_cast<uint16_t>(payloads[1].size()));
    playAndRead(2, payloads.size());

    sbc_t sbc;
    sbc_init(&sbc, 0);
    sbc.endian = SBC_LE;
    Samples bareOut(payloadSamples);
    std::vector<double> ours, bare;
    for (auto _ : state) {
        const auto start = Clock::now();
        playAndRead(0, payloads.size());
        ours.push_back(elapsedSince<std::micro>(start));

        const auto bareStart = Clock::now();
        for (const Bytes& p : payloads) {
            size_t at = 1;
            size_t written = 0;
            auto* pcm = reinterpret_cast<uint8_t*>(bareOut.data());
            size_t filled = 0;
            while (at < p.size()) {
                at += static_cast<size_t>(sbc_decode(&sbc, p.data() + at, p.size() - at, pcm + filled,
                                                     bareOut.size() * 2 - filled, &written));
                filled += written;
            }
            benchmark::DoNotOptimize(bareOut.data());
        }
        bare.push_back(elapsedSince<std::micro>(bareStart));
    }
    sbc_finish(&sbc);
    zorv::bench::reportAgainstBare(state, {"ours_us", ours}, {"libsbc_us", bare}, 1.5,
                                   "decoding through the audio path costs at most 1.5x libsbc alone",
                                   "the audio path costs more than 1.5x libsbc alone");
    QJAVAAL_Stop(inst);
    QJAVAAL_Delete(inst);
    stopLibrary();
}
BENCHMARK(BM_SbcDecode)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_SbcEncode(benchmark::State& state)
{
    const Samples pcm = tone(kRate);
    Application app;
    startLibrary(&app);
    QJAVAAL_Instance_t* inst = QJAVAAL_Create(QUENTA_ServiceId{0, 4}, QUENTA_MEDIA_CODEC_SBC,
                                              QJAVCODECS_CodecRole_Encoder, nullptr);
    const uint8_t config[4] = {0x21, 0x15, 2, kBitpool};
    QJAVAAL_Start(inst, QUENTA_MEDIA_CODEC_SBC, 4, config);
    const QJAVSBC_StreamParams_t params{kBitpool, 2, 3, 0, 16, 8};
    uint16_t frameLen = 0;
    QJAVAAL_ConfigureEncoder(inst, &params, QUENTA_MEDIA_CODEC_SBC, &frameLen, nullptr);
    QJPCMBUF_Handle_t h = nullptr;
    while ((h = app.toBt.load()) == nullptr) {
    }
    const uint32_t stepSamples = kFramesPerPayload * 128 * 2;
    Bytes out(static_cast<size_t>(frameLen) * kFramesPerPayload);
    // The capture queue starts past its pre-fill.
    uint32_t count = static_cast<uint32_t>(pcm.size() / 2);
    QJPCMBUF_WriteInterleaved(h, pcm.data(), &count);
    QJAVAAL_Play(inst, out.data(), static_cast<uint16_t>(out.size()));

    sbc_t sbc;
    setUp(&sbc);
    const size_t code = sbc_get_codesize(&sbc);
    std::vector<double> ours, bare;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (size_t at = 0; at + stepSamples <= pcm.size(); at += stepSamples) {
            uint32_t n = stepSamples;
            QJPCMBUF_WriteInterleaved(h, pcm.data() + at, &n);
            benchmark::DoNotOptimize(QJAVAAL_Play(inst, out.data(), static_cast<uint16_t>(out.size())));
        }
        ours.push_back(elapsedSince<std::micro>(start));

        const auto bareStart = Clock::now();
        const auto* in = reinterpret_cast<const uint8_t*>(pcm.data());
        for (size_t at = 0; at + code <= pcm.size() * 2; at += code) {
            ssize_t written = 0;
            sbc_encode(&sbc, in + at, code, out.data(), out.size(), &written);
            benchmark::DoNotOptimize(out.data());
        }
        bare.push_back(elapsedSince<std::micro>(bareStart));
    }
    sbc_finish(&sbc);
    zorv::bench::reportAgainstBare(state, {"ours_us", ours}, {"libsbc_us", bare}, 1.5,
                                   "encoding through the adapter costs at most 1.5x libsbc alone",
                                   "the adapter costs more than 1.5x libsbc alone");
    QJAVAAL_Stop(inst);
    QJAVAAL_Delete(inst);
    stopLibrary();
}
BENCHMARK(BM_SbcEncode)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_PcmQueue(benchmark::State& state)
{
    QJLOG_SetOutputMask(0);
    QJOSAL_Init();
    QJLOG_Init(nullptr, nullptr);
    QJPCMQ_InitParams_t params;
    QJPCMQ_GetCreationDefaults(&params);
    params.nCh = 2;
    params.fs = 48000;
    params.initState = 1;
    params.latencyCheck = 0;
    QJPCMQ_t q;
    QJPCMQ_Create(&q, &params);
    constexpr uint32_t kBlockFrames = 480;
    constexpr int kBlocks = 1000;
    const Samples block = tone(kBlockFrames);
    Samples out(block.size());
    // Two blocks stay in the queue, so neither side ever runs short or over.
    QJPCMQ_WriteFramesInterleaved(&q, block.data(), kBlockFrames);
    QJPCMQ_WriteFramesInterleaved(&q, block.data(), kBlockFrames);

    std::mutex mutex;
    std::vector<int16_t> ring(static_cast<size_t>(q.nBufSizeFrames) * 2);
    size_t writeAt = 2 * block.size();
    size_t readAt = 0;
    auto copyIn = [&](const int16_t* src, size_t n) {
        std::lock_guard<std::mutex> lock(mutex);
        const size_t first = std::min(n, ring.size() - writeAt);
        memcpy(ring.data() + writeAt, src, first * 2);
        memcpy(ring.data(), src + first, (n - first) * 2);
        writeAt = (writeAt + n) % ring.size();
    };
    auto copyOut = [&](int16_t* dst, size_t n) {
        std::lock_guard<std::mutex> lock(mutex);
        const size_t first = std::min(n, ring.size() - readAt);
        memcpy(dst, ring.data() + readAt, first * 2);
        memcpy(dst + first, ring.data(), (n - first) * 2);
        readAt = (readAt + n) % ring.size();
    };

    std::vector<double> ours, bare;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < kBlocks; ++i) {
            QJPCMQ_WriteFramesInterleaved(&q, block.data(), kBlockFrames);
            QJPCMQ_ReadFramesInterleaved(&q, out.data(), kBlockFrames);
            benchmark::DoNotOptimize(out.data());
        }
        ours.push_back(elapsedSince<std::micro>(start));

        const auto bareStart = Clock::now();
        for (int i = 0; i < kBlocks; ++i) {
            copyIn(block.data(), block.size());
            copyOut(out.data(), out.size());
            benchmark::DoNotOptimize(out.data());
        }
        bare.push_back(elapsedSince<std::micro>(bareStart));
    }
    zorv::bench::reportAgainstBare(state, {"ours_us", ours}, {"bare_ring_us", bare}, 2.0,
                                   "a PCM queue's 10 ms write and read cost at most 2x a bare ring copy",
                                   "the PCM queue costs more than 2x a bare ring copy");
    QJPCMQ_Delete(&q);
    QJLOG_DeInit();
    QJOSAL_DeInit();
}
BENCHMARK(BM_PcmQueue)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
