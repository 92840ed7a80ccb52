// The audio path of libquenta against the bare work it wraps, measured in turns in one run.

#include <btcontroller/FakeController.h>
#include <stackkit/media_control.h>

#include <quenta/qjavsbc.h>
#include <quenta/qjlog.h>
#include <quenta/qjosal.h>
#include <quenta/qjpcm.h>
#include <quenta/qjpcm_q.h>
#include <quenta/qjmediamgr.h>
#include <quenta/qjmgr.h>
#include <quenta/qjpcmbuf.h>
#include <quenta/quenta.h>
#include <quenta/quenta_service.h>

#include "bench/GoalRatio.h"
#include "bench/InjectedCost.h"
#include "bench/RealTimeOnOneProcessor.h"
#include "bench/quentaaudio/DecodeCost.h"
#include "bt-stack/quenta/avaal/qjpcmbuf_internal.h"
#include "bt-stack/quenta/avaal/tests/LibsbcStreams.h"


#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using Samples = std::vector<int16_t>;
using Bytes = std::vector<uint8_t>;
using zorv::bench::elapsedSince;

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFramesPerPayload = 10;
constexpr uint8_t kBitpool = 53;
constexpr size_t kPayloadsInFlight = 6;
// The longest a reader sleeps for a payload's samples before it looks again.
constexpr uint32_t kReadPatienceMs = 1000;

// A measurement's cost added to our side (bench/InjectedCost.h), owed at each unit of a case's
// work and spent once it adds up to a few microseconds: a block of a PCM queue takes some 70 ns,
// and a read of the clock some 40, so that spent block by block the cost would be mostly the
// clock's reads. The cost a sample is the same either way.
class OwedCost {
public:
    void owe()
    {
        owed_ += cost_;
        if (owed_ >= kSpendFromUs) {
            // What a spend took beyond the debt is paid ahead: over a sample, the time spent is
            // the cost owed, not the cost and a read of the clock per spend.
            owed_ -= zorv::bench::burnFor(owed_);
        }
    }

private:
    static constexpr double kSpendFromUs = 20.0;
    const double cost_ = zorv::bench::oursCostUs();
    double owed_ = 0;
};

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
    std::atomic<int> closed{0};
    static uint32_t onEvent(void* context, uint32_t event, const QJPCMBUF_StreamEvent_t* record)
    {
        auto* self = static_cast<Application*>(context);
        if (event == QJPCMBUF_EVENT_STREAM_OPENED) {
            (record->toBluetooth != 0 ? self->toBt : self->toHw).store(record->stream);
        } else if (event == QJPCMBUF_EVENT_STREAM_CLOSED) {
            ++self->closed;
        }
        return 0;
    }
};

// The PCM streams as the application sets them up, their openings reported to `app`.
void setUpStreams(Application* app)
{
    QJPCMBUF_Init();
    QJPCMBUF_StreamSetup_t setup;
    QJPCMBUF_GetDefaults(&setup);
    setup.nomReadLatencyMs = setup.nomWriteLatencyMs = 150;
    setup.maxReadLatencyMs = setup.maxWriteLatencyMs = 150;
    setup.eventCb = &Application::onEvent;
    QJPCMBUF_SetupStreamParams(QJPCM_ALL, &setup, app);
}

void startLibrary(Application* app)
{
    QJLOG_SetOutputMask(0);
    QJOSAL_Init();
    QJLOG_Init(nullptr, nullptr);
    setUpStreams(app);
    QJAVAAL_Init();
}

void stopLibrary()
{
    QJAVAAL_DeInit();
    QJPCMBUF_DeInit();
    QJLOG_DeInit();
    QJOSAL_DeInit();
}

// One second of SBC frames cut into payloads of kFramesPerPayload frames, each behind its
// frame-count byte.
std::vector<Bytes> sbcPayloads()
{
    size_t frameLen = 0;
    const Bytes stream = sbcSecond(&frameLen);
    std::vector<Bytes> payloads;
    for (size_t at = 0; at + frameLen * kFramesPerPayload <= stream.size(); at += frameLen * kFramesPerPayload) {
        Bytes p{static_cast<uint8_t>(kFramesPerPayload)};
        p.insert(p.end(), stream.begin() + at, stream.begin() + at + frameLen * kFramesPerPayload);
        payloads.push_back(p);
    }
    return payloads;
}

constexpr uint32_t kPayloadSamples = kFramesPerPayload * 128 * 2;

// The same payloads decoded by libsbc alone, into one payload's worth of samples.
class BareDecoder {
public:
    BareDecoder()
    {
        sbc_init(&sbc_, 0);
        sbc_.endian = SBC_LE;
    }
    ~BareDecoder() { sbc_finish(&sbc_); }
    BareDecoder(const BareDecoder&) = delete;
    BareDecoder& operator=(const BareDecoder&) = delete;

    void decode(const std::vector<Bytes>& payloads)
    {
        const zorv::bench::BareDecodingThread bareSide;
        for (const Bytes& p : payloads) {
            size_t at = 1;
            size_t written = 0;
            auto* pcm = reinterpret_cast<uint8_t*>(out_.data());
            size_t filled = 0;
            while (at < p.size()) {
                at += static_cast<size_t>(sbc_decode(&sbc_, p.data() + at, p.size() - at, pcm + filled,
                                                     out_.size() * 2 - filled, &written));
                filled += written;
            }
            benchmark::DoNotOptimize(out_.data());
        }
    }

private:
    sbc_t sbc_;
    Samples out_ = Samples(kPayloadSamples);
};

// Hands payloads to the audio path through `send` as fast as it takes them and reads the decoded
// samples as the jitter buffer holds them, so the decode job runs on while payloads come and go.
// With nothing to send and nothing to read it sleeps in the buffer's wait until the next
// payload's samples are there, as the bare sink's reader sleeps on its condition variable (a
// reader that yields and looks again loses its turn to whatever else runs on a busy processor).
class PayloadPump {
public:
    using Send = std::function<bool(size_t index)>;
    PayloadPump(Application& app, Send send) : app_(app), send_(std::move(send)) {}

    // The jitter buffer's pre-fill is a matter of time, not of cost: the first payload opens the
    // stream, and its queue is set running at once. Two payloads stay in the queue from there
    // on: more than the crossfade reserve it never hands out while it repairs, so every payload
    // read finds its samples.
    void prime(size_t count)
    {
        send_(0);
        while ((h_ = app_.toHw.load()) == nullptr) {
            std::this_thread::yield();
        }
        QJPCMQ_SetState(&static_cast<quenta::pcmbuf::JitBuf*>(h_)->queue, 1);
        send_(1);
        run(2, count);
    }

    void run(size_t first, size_t last)
    {
        size_t next = first;
        size_t readPayloads = first;
        while (readPayloads < last) {
            bool progressed = false;
            // A link keeps a few payloads in flight, fewer than the decoder's packet descriptors.
            if (next < last && next - readPayloads < kPayloadsInFlight && send_(next)) {
                ++next;
                progressed = true;
            }
            uint32_t ready = 0;
            if (QJPCMBUF_GetReadSampsReady(h_, &ready) == QJSTATUS_OK && ready >= kPayloadSamples) {
                uint32_t count = kPayloadSamples;
                QJPCMBUF_ReadInterleaved(h_, out_.data(), &count);
                ++readPayloads;
                progressed = true;
            }
            if (!progressed) {
                QJPCMBUF_WaitReadSampsReady(h_, kPayloadSamples, kReadPatienceMs, &ready);
            }
        }
    }

private:
    Application& app_;
    Send send_;
    QJPCMBUF_Handle_t h_ = nullptr;
    Samples out_ = Samples(kPayloadSamples);
};

// The least a sink of the kit's packets must do on its way to an application's read: the
// packets arrive on a task of their own (as the kit calls back on its task), which decodes each
// with libsbc into a ring of payloads' samples and wakes the reading thread, which copies them
// out; the reader hands on the next packets as it takes samples, keeping as many in flight as
// the pump does, so that the ring never laps itself.
class BareThreadedSink {
public:
    explicit BareThreadedSink(const std::vector<Bytes>& payloads)
        : payloads_(payloads), slots_(kSlots, Samples(kPayloadSamples)), task_([this] { decodeArriving(); })
    {
    }
    ~BareThreadedSink()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        arrived_.notify_one();
        task_.join();
    }
    BareThreadedSink(const BareThreadedSink&) = delete;
    BareThreadedSink& operator=(const BareThreadedSink&) = delete;

    void run() { run(0, payloads_.size()); }

    // The payloads `first` to `last` (not included), as the pump's run takes them.
    void run(size_t first, size_t last)
    {
        size_t sent = first;
        for (size_t read = first; read < last; ++read) {
            while (sent < last && sent - read < kPayloadsInFlight) {
                send(sent++);
            }
            {
                std::unique_lock<std::mutex> lock(mutex_);
                decodedReady_.wait(lock, [&] { return decoded_ > taken_; });
            }
            const Samples& slot = slots_[taken_ % kSlots];
            std::copy(slot.begin(), slot.end(), out_.begin());
            benchmark::DoNotOptimize(out_.data());
            std::lock_guard<std::mutex> lock(mutex_);
            ++taken_;
        }
    }

private:
    static constexpr size_t kSlots = kPayloadsInFlight + 2;

    void send(size_t index)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.push_back(index);
        }
        arrived_.notify_one();
    }

    void decodeArriving()
    {
        const zorv::bench::BareDecodingThread bareSide;
        sbc_t sbc;
        sbc_init(&sbc, 0);
        sbc.endian = SBC_LE;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            arrived_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            if (stopping_) {
                break;
            }
            const Bytes& p = payloads_[pending_.front()];
            pending_.pop_front();
            auto* pcm = reinterpret_cast<uint8_t*>(slots_[decoded_ % kSlots].data());
            lock.unlock();
            size_t at = 1;
            size_t filled = 0;
            while (at < p.size()) {
                size_t written = 0;
                at += static_cast<size_t>(
                    sbc_decode(&sbc, p.data() + at, p.size() - at, pcm + filled, kPayloadSamples * 2 - filled, &written));
                filled += written;
            }
            lock.lock();
            ++decoded_;
            decodedReady_.notify_one();
        }
        sbc_finish(&sbc);
    }

    const std::vector<Bytes>& payloads_;
    std::vector<Samples> slots_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::condition_variable decodedReady_;
    std::deque<size_t> pending_;
    size_t decoded_ = 0;
    size_t taken_ = 0;
    bool stopping_ = false;
    Samples out_ = Samples(kPayloadSamples);
    std::thread task_;
};

// Primes the pump, then times each turn of it against `bareRun` moving the same payloads.
// SBC paths are held to 1.2 times their bare counterpart. A second bare run, `aloneRun`, when
// given, is timed in the same turns and shown beside the figures (`alone_us`, `alone_ratio`).
// `sidesMeetRoundsAlike`: whether, beside busy loops, both sides' passes meet the loops' rounds
// alike, so that the pairs' ratio is the work's (see the call sites); else the samples no round
// lifted on either side, as for a sample of one unit. `payloadsPerSample`: 0 for a sample of the
// whole second of audio, in us; else a sample of that many payloads in turn (the payloads'
// count a multiple of it, so that the stream's packets keep their order), in us per payload.
template <typename BareRun, typename AloneRun = std::nullptr_t>
void pumpAgainst(benchmark::State& state, PayloadPump& pump, const std::vector<Bytes>& payloads,
                 bool sidesMeetRoundsAlike, size_t payloadsPerSample, BareRun bareRun, AloneRun aloneRun = nullptr)
{
    pump.prime(payloads.size());
    const size_t perSample = payloadsPerSample > 0 ? payloadsPerSample : payloads.size();
    std::vector<double> ours, bare, alone;
    size_t first = 0;
    for (auto _ : state) {
        const size_t last = first + perSample;
        const double units = payloadsPerSample > 0 ? static_cast<double>(perSample) : 1.0;
        zorv::bench::sideByTurns(
            ours.size(),
            [&] {
                const auto start = Clock::now();
                pump.run(first, last);
                ours.push_back(elapsedSince<std::micro>(start) / units);
            },
            [&] {
                const auto bareStart = Clock::now();
                bareRun(first, last);
                bare.push_back(elapsedSince<std::micro>(bareStart) / units);
            });
        first = last % payloads.size();

        if constexpr (!std::is_same_v<AloneRun, std::nullptr_t>) {
            const auto aloneStart = Clock::now();
            aloneRun();
            alone.push_back(elapsedSince<std::micro>(aloneStart));
        }
    }
    if (sidesMeetRoundsAlike) {
        zorv::bench::reportPairsAgainstBare(state, "us", ours, bare, 1.2);
    } else if (payloadsPerSample > 0) {
        zorv::bench::reportUnitsAgainstBare(state, "us per payload", ours, bare, 1.2,
                                            static_cast<double>(payloadsPerSample)); // figures per payload
    } else {
        zorv::bench::reportUnitsAgainstBare(state, "us", ours, bare, 1.2);
    }
    if (!alone.empty()) {
        const double aloneUs = zorv::bench::median(alone);
        state.counters["alone_us"] = aloneUs;
        state.counters["alone_ratio"] = aloneUs > 0 ? zorv::bench::median(ours) / aloneUs : 0;
    }
}

// Against the least a sink on a task of its own must do (`BareThreadedSink`), as the adaptation
// layer decodes on its job-queue thread. libsbc decoding the same payloads alone on the reading
// thread, with no hand-off, is shown beside it: the bare library call, which on one processor
// the layer stays close to, but which no decoder on a thread of its own can match where the
// kernel spreads the two threads.
void pumpAgainstThreadedSinkAndLibsbc(benchmark::State& state, PayloadPump& pump, const std::vector<Bytes>& payloads)
{
    BareThreadedSink bareSink(payloads);
    BareDecoder bareDecoder;
    // A pass of a second of audio lasts 2.6 ms quiet and some 9 ms beside the loops, both sides'
    // decoding threads working through it: loaded, every pass meets rounds of the loops on both
    // sides, and the two passes of a pair, taken back to back, meet them alike (the pairs' ratio
    // 0.92 to 1.18 in loaded runs where all but a few passes were lifted). The ratio is the
    // median of the pairs' own, as for any long sample.
    pumpAgainst(
        state, pump, payloads, true, 0, [&](size_t first, size_t last) { bareSink.run(first, last); },
        [&] { bareDecoder.decode(payloads); });
}

void BM_SbcDecode(benchmark::State& state)
{
    // Held before the library starts, so that its job-queue thread, the bare sink's task and
    // both readers share one processor and one priority.
    const zorv::bench::RealTimeOnOneProcessor sameProcessor;
    std::vector<Bytes> payloads = sbcPayloads();
    Application app;
    startLibrary(&app);
    QJAVAAL_Instance_t* inst = QJAVAAL_Create(QUENTA_ServiceId{0, 4}, QUENTA_MEDIA_CODEC_SBC,
                                              QJAVCODECS_CodecRole_Decoder, nullptr);
    const uint8_t config[4] = {0x21, 0x15, 2, kBitpool};
    QJAVAAL_Start(inst, QUENTA_MEDIA_CODEC_SBC, 4, config);
    PayloadPump pump(app, [&](size_t i) {
        return QJAVAAL_Play(inst, payloads[i].data(), static_cast<uint16_t>(payloads[i].size())) != 0;
    });
    // A measurement's cost added to our side is spent in the decode job, before each frame.
    const zorv::bench::DecodeCostArmed decodeCost;
    pumpAgainstThreadedSinkAndLibsbc(state, pump, payloads);
    state.counters["held"] = sameProcessor.held() ? 1 : 0;
    QJAVAAL_Stop(inst);
    QJAVAAL_Delete(inst);
    stopLibrary();
}
BENCHMARK(BM_SbcDecode)->Iterations(zorv::bench::iterations(150))->Unit(benchmark::kMillisecond);

// Times `oursWork` against `bareWork`, each a sample's work on this thread, in turns, against
// `goal`.
template <typename Ours, typename Bare>
void timedInTurns(benchmark::State& state, double goal, Ours oursWork, Bare bareWork)
{
    std::vector<double> ours, bare;
    for (auto _ : state) {
        zorv::bench::sideByTurns(
            ours.size(),
            [&] {
                const auto start = Clock::now();
                oursWork();
                ours.push_back(elapsedSince<std::micro>(start));
            },
            [&] {
                const auto bareStart = Clock::now();
                bareWork();
                bare.push_back(elapsedSince<std::micro>(bareStart));
            });
    }
    zorv::bench::reportAgainstBare(state, "us", ours, bare, goal);
}

void BM_SbcEncode(benchmark::State& state)
{
    // Held before the library starts, as for the decode: the encoder's calls run on this thread,
    // but the library's threads, started by it, take this processor and priority too.
    const zorv::bench::RealTimeOnOneProcessor sameProcessor;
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
    // A measurement's cost added to our side is spent on each payload's way into the encoder.
    OwedCost oursCost;
    timedInTurns(
        state, 1.2,
        [&] {
            for (size_t at = 0; at + stepSamples <= pcm.size(); at += stepSamples) {
                oursCost.owe();
                uint32_t n = stepSamples;
                QJPCMBUF_WriteInterleaved(h, pcm.data() + at, &n);
                benchmark::DoNotOptimize(QJAVAAL_Play(inst, out.data(), static_cast<uint16_t>(out.size())));
            }
        },
        [&] {
            const auto* in = reinterpret_cast<const uint8_t*>(pcm.data());
            for (size_t at = 0; at + code <= pcm.size() * 2; at += code) {
                ssize_t written = 0;
                sbc_encode(&sbc, in + at, code, out.data(), out.size(), &written);
                benchmark::DoNotOptimize(out.data());
            }
        });
    sbc_finish(&sbc);
    state.counters["held"] = sameProcessor.held() ? 1 : 0;
    QJAVAAL_Stop(inst);
    QJAVAAL_Delete(inst);
    stopLibrary();
}
BENCHMARK(BM_SbcEncode)->Iterations(zorv::bench::iterations(90))->Unit(benchmark::kMillisecond);

// The bare counterpart of a PCM queue: a ring of samples under a mutex, copied in and out. Like
// any correct ring it keeps its fill, so that a copy in never overwrites samples not yet read
// and a copy out never reads samples not yet written; each answers the samples it moved.
class BareRing {
public:
    BareRing(size_t samples, size_t filled) : ring_(samples), writeAt_(filled), count_(filled) {}

    size_t copyIn(const int16_t* src, size_t n)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        n = std::min(n, ring_.size() - count_);
        const size_t first = std::min(n, ring_.size() - writeAt_);
        copy(ring_.data() + writeAt_, src, first * 2);
        copy(ring_.data(), src + first, (n - first) * 2);
        writeAt_ = (writeAt_ + n) % ring_.size();
        count_ += n;
        return n;
    }
    size_t copyOut(int16_t* dst, size_t n)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        n = std::min(n, count_);
        const size_t first = std::min(n, ring_.size() - readAt_);
        copy(dst, ring_.data() + readAt_, first * 2);
        copy(dst + first, ring_.data(), (n - first) * 2);
        readAt_ = (readAt_ + n) % ring_.size();
        count_ -= n;
        return n;
    }

private:
    // The fastest plain copy there is, the C library's memcpy, as the library's own copies go.
    // Called through a pointer the compiler cannot see through: gcc expands a memcpy whose size
    // it can bound in place (the SCO path's 240-byte blocks into `rep movsq`, some 15 ns a copy
    // on a processor whose string instructions are slow, against 3.4 to 4 for the C library's),
    // which would make the bare side's figure the processor's.
    static void copy(void* to, const void* from, size_t bytes) { libcMemcpy(to, from, bytes); }
    static inline void* (*volatile libcMemcpy)(void*, const void*, size_t) = &memcpy;

    std::mutex mutex_;
    std::vector<int16_t> ring_;
    size_t writeAt_;
    size_t readAt_ = 0;
    size_t count_;
};

// Times a sample of 1000 blocks of `oursBlock` against as many of `bareBlock`, in turns; block
// paths are held to 1.5 times their bare counterpart. A measurement's cost added to our side is
// owed at each of ours' blocks, before its write.
template <typename Ours, typename Bare>
void blocksInTurns(benchmark::State& state, Ours oursBlock, Bare bareBlock)
{
    constexpr int kBlocks = 1000;
    OwedCost oursCost;
    timedInTurns(
        state, 1.5,
        [&] {
            for (int i = 0; i < kBlocks; ++i) {
                oursCost.owe();
                oursBlock();
            }
        },
        [&] {
            for (int i = 0; i < kBlocks; ++i) {
                bareBlock();
            }
        });
}

void BM_PcmQueue(benchmark::State& state)
{
    // Both sides on this thread, held on its processor at the lowest real-time priority: at the
    // normal priority the machine's other work took it for slices in some samples and not in
    // others.
    const zorv::bench::RealTimeOnOneProcessor sameProcessor;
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
    const Samples block = tone(kBlockFrames);
    Samples out(block.size());
    // Two blocks stay in the queue, so neither side ever runs short or over.
    QJPCMQ_WriteFramesInterleaved(&q, block.data(), kBlockFrames);
    QJPCMQ_WriteFramesInterleaved(&q, block.data(), kBlockFrames);

    BareRing ring(static_cast<size_t>(q.nBufSizeFrames) * 2, 2 * block.size());

    blocksInTurns(
        state,
        [&] {
            QJPCMQ_WriteFramesInterleaved(&q, block.data(), kBlockFrames);
            QJPCMQ_ReadFramesInterleaved(&q, out.data(), kBlockFrames);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            ring.copyIn(block.data(), block.size());
            ring.copyOut(out.data(), out.size());
            benchmark::DoNotOptimize(out.data());
        });
    state.counters["held"] = sameProcessor.held() ? 1 : 0;
    QJPCMQ_Delete(&q);
    QJLOG_DeInit();
    QJOSAL_DeInit();
}
BENCHMARK(BM_PcmQueue)->Iterations(zorv::bench::iterations(300))->Unit(benchmark::kMillisecond);

// Polls `done` for up to ten seconds.
template <typename Done>
bool waitUntil(Done done)
{
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The call audio of a hands-free link through the library: each 7.5 ms block of 16 kHz mono that
// the controller's SCO packets carry is written into the Bluetooth-to-hardware stream as the SCO
// data path writes it and read by the application from its jitter buffer, and the application's
// captured block goes into the hardware-to-Bluetooth stream and is read back for the next SCO
// packet to the controller; against the same four copies through two bare rings.
void BM_ScoPath(benchmark::State& state)
{
    constexpr uint32_t kScoRate = 16000;
    constexpr uint32_t kBlock = 120; // 7.5 ms: the samples of one mSBC frame
    // Both sides on this thread, held as for the PCM queue before the library starts its threads
    // (the stream layer's job queue, which opens and closes the streams), which take the same.
    const zorv::bench::RealTimeOnOneProcessor sameProcessor;
    Application app;
    startLibrary(&app);
    const QJPCM_StreamId_t down = QJPCMPriv_OpenBtToHw(0, QJPCM_SOURCE_SCO, 1, kScoRate, 16, 0);
    const QJPCM_StreamId_t up = QJPCMPriv_OpenHwToBt(0, QJPCM_SOURCE_SCO, 1, kScoRate, 16, 0);
    Samples speech(kBlock);
    for (uint32_t i = 0; i < kBlock; ++i) {
        speech[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / kScoRate));
    }
    Samples heard(kBlock);
    Samples toController(kBlock);
    QJPCM_PcmBuffer_t received{speech.data(), kBlock};
    QJPCM_PcmBuffer_t sent{toController.data(), kBlock};
    // The streams open on the stream layer's job queue; the application's queues then start past
    // their pre-fill, two blocks ahead, so that neither side ever runs short or over.
    if (down == nullptr || up == nullptr ||
        !waitUntil([&] { return app.toHw.load() != nullptr && app.toBt.load() != nullptr; }) ||
        !waitUntil([&] { return QJPCMPriv_WriteBtToHwInterleaved(down, &received) == QJSTATUS_OK; })) {
        state.SkipWithError("the SCO streams did not open");
        stopLibrary();
        return;
    }
    const QJPCMBUF_Handle_t toHw = app.toHw.load();
    const QJPCMBUF_Handle_t toBt = app.toBt.load();
    QJPCMQ_SetState(&static_cast<quenta::pcmbuf::JitBuf*>(toHw)->queue, 1);
    QJPCMQ_SetState(&static_cast<quenta::pcmbuf::JitBuf*>(toBt)->queue, 1);
    QJPCMPriv_WriteBtToHwInterleaved(down, &received);
    for (int i = 0; i < 2; ++i) {
        uint32_t n = kBlock;
        QJPCMBUF_WriteInterleaved(toBt, speech.data(), &n);
    }

    BareRing downRing(kBlock * 8, 2 * kBlock);
    BareRing upRing(kBlock * 8, 2 * kBlock);

    blocksInTurns(
        state,
        [&] {
            QJPCMPriv_WriteBtToHwInterleaved(down, &received);
            uint32_t n = kBlock;
            QJPCMBUF_ReadInterleaved(toHw, heard.data(), &n);
            n = kBlock;
            QJPCMBUF_WriteInterleaved(toBt, heard.data(), &n);
            QJPCMPriv_ReadHwToBt(up, &sent, 1);
            benchmark::DoNotOptimize(toController.data());
        },
        // A block's four copies through two bare rings, as ours' four calls make them.
        [&] {
            downRing.copyIn(speech.data(), kBlock);
            downRing.copyOut(heard.data(), kBlock);
            upRing.copyIn(heard.data(), kBlock);
            upRing.copyOut(toController.data(), kBlock);
            benchmark::DoNotOptimize(toController.data());
        });
    state.counters["held"] = sameProcessor.held() ? 1 : 0;
    // A close finishes on the stream layer's job queue; the library is stopped once both have, as
    // an application stops it (a close still queued at the stop would be dropped with its record).
    QJPCMPriv_CloseBtToHw(down);
    QJPCMPriv_CloseHwToBt(up);
    waitUntil([&] { return app.closed.load() >= 2; });
    stopLibrary();
}
BENCHMARK(BM_ScoPath)->Iterations(zorv::bench::iterations(300))->Unit(benchmark::kMillisecond);

const uint8_t kPhone[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

uint8_t phoneStream()
{
    STACKKIT_MediaState s{};
    STACKKIT_MediaGetState(kPhone, &s);
    return s.stream;
}

// Each payload as a phone sends it: behind the 12 bytes of its RTP header.
std::vector<Bytes> mediaPackets(const std::vector<Bytes>& payloads)
{
    std::vector<Bytes> packets;
    uint32_t timestamp = 0;
    for (size_t i = 0; i < payloads.size(); ++i) {
        const auto seq = static_cast<uint16_t>(i);
        Bytes p{0x80,
                96,
                static_cast<uint8_t>(seq >> 8),
                static_cast<uint8_t>(seq),
                static_cast<uint8_t>(timestamp >> 24),
                static_cast<uint8_t>(timestamp >> 16),
                static_cast<uint8_t>(timestamp >> 8),
                static_cast<uint8_t>(timestamp),
                0,
                0,
                0,
                1};
        p.insert(p.end(), payloads[i].begin(), payloads[i].end());
        packets.push_back(p);
        timestamp += kFramesPerPayload * 128;
    }
    return packets;
}

// The media path as the head unit runs it: the library started on the fake controller, the
// media service created, a scripted phone streaming. A packet goes from the kit's A2DP callback
// (the stack's task, as the phone's packets arrive) through the media service and the audio path
// to samples readable by the application; against the least a sink on its own task must do
// (`BareThreadedSink`): the same one hand-off each way between threads, and libsbc's decode.
void BM_KitToPcm(benchmark::State& state)
{
    // Held before the fake controller and the library start, so that the controller's thread,
    // the library's tasks, the bare sink's task and both readers share one processor and one
    // priority: allowed the machine's processors, a loaded machine took the library's threads'
    // processors for slices in some samples and not in others.
    const zorv::bench::RealTimeOnOneProcessor sameProcessor;
    std::vector<Bytes> payloads = sbcPayloads();
    std::vector<Bytes> packets = mediaPackets(payloads);
    char folder[] = "/tmp/bench-quenta-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string patch = std::string(folder) + "/quenta.hcd";
    std::ofstream(patch, std::ios::binary).write("\x4c\xfc\x02\x00\x01", 5);
    btcontroller::FakeController controller;
    setenv("QUENTA_UART_DEVICE", controller.devicePath().c_str(), 1);
    setenv("QUENTA_PATCH_FILE", patch.c_str(), 1);
    QUENTA_Settings settings{};
    QUENTA_GetDefaultSettings(&settings);
    if (QUENTA_Init(&settings, nullptr, [](uint32_t, uint32_t, uint32_t, void*) {}) != QJSTATUS_OK ||
        !waitUntil([] { return QJMGR_IsStateActive() != FALSE; })) {
        state.SkipWithError("the library did not start on the fake controller");
        return;
    }
    QJLOG_SetOutputMask(0);
    Application app;
    setUpStreams(&app);
    QJMEDIA_ServiceSettings media{};
    QUENTA_GetDefaultServiceSettings(&media, QUENTA_SERVICE_MEDIA_AUDIO);
    const uint8_t config[4] = {0x21, 0x15, 2, kBitpool};
    QUENTA_ServiceCreate(QUENTA_SERVICE_MEDIA_AUDIO, &media);
    STACKKIT_MediaOpen(kPhone, 0, config, 4);
    const bool open = waitUntil([] { return phoneStream() == STACKKIT_MEDIA_OPEN; });
    STACKKIT_MediaStart(kPhone);
    if (!open || !waitUntil([] { return phoneStream() == STACKKIT_MEDIA_STREAMING; })) {
        state.SkipWithError("the phone's stream did not start");
    } else {
        PayloadPump pump(app, [&](size_t i) {
            // A measurement's cost added to our side is spent on each packet's way in.
            zorv::bench::burnOursCost();
            STACKKIT_MediaSendPacket(kPhone, packets[i].data(), static_cast<U16>(packets[i].size()));
            return true;
        });
        BareThreadedSink bareSink(payloads);
        // Beside the loops the two sides' passes of a second of audio did not meet the rounds
        // alike: ours' pass took its quiet 2.7 ms while the bare sink's took 6 to 8 ms, and an
        // added cost of 10 us a packet took ours to 6.3 to 7 ms (the pairs' ratio 0.47 to 0.86,
        // 0.84 to 0.95 with the cost, where quiet reads 1.03 and 1.17): the pairs' ratio there
        // says which side the scheduler put behind the loops, not what the work costs, and with
        // every pass meeting rounds on one side or the other, 1 to 6 of 30 were unlifted. A
        // sample of two payloads lasts some 0.15 ms, well under a slice: loaded, the samples no
        // round lifted on either side, as for a sample of one unit; the same payloads in all.
        constexpr size_t kPayloadsPerSample = 2;
        pumpAgainst(state, pump, payloads, false, payloads.size() % kPayloadsPerSample == 0 ? kPayloadsPerSample : 0,
                    [&](size_t first, size_t last) { bareSink.run(first, last); });
        state.counters["held"] = sameProcessor.held() ? 1 : 0;
    }
    STACKKIT_MediaClose(kPhone, 0);
    waitUntil([] { return phoneStream() == STACKKIT_MEDIA_NONE; });
    // The library stops once its service is disconnected and deleted and the service's link is
    // down.
    const QUENTA_ServiceId service{0, QUENTA_SERVICE_MEDIA_AUDIO};
    QUENTA_ServiceDisconnect(service);
    waitUntil([&] { return QUENTA_ServiceDelete(service) == QJSTATUS_OK; });
    waitUntil([] { return QUENTA_DeInit() == QJSTATUS_OK; });
    QJPCMBUF_DeInit();
    unsetenv("QUENTA_UART_DEVICE");
    unsetenv("QUENTA_PATCH_FILE");
    std::remove(patch.c_str());
    rmdir(folder);
}
BENCHMARK(BM_KitToPcm)->Iterations(zorv::bench::iterations(510))->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
