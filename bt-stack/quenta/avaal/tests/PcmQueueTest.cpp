// The PCM queue as a jitter buffer: pre-fill, underflow and overflow repair, resizing, latency
// check, volume, dumps.

#include <quenta/qjpcm_q.h>

#include "bt-stack/testing/RuntimeFixture.h"
#include "testsupport/TempDir.h"

#include <unistd.h>

#include <fstream>
#include <numeric>
#include <thread>

namespace quenta::test {
namespace {

using Samples = std::vector<int16_t>;

// Events a queue raised, in order.
struct Events {
    // Cases compare the whole list, so an event too many fails as surely as a missing one.
    std::vector<uint32_t> codes;
    // A value below 2 makes the callback set that state from within the started event.
    uint32_t resetStateTo = 2; // 2: leave the state alone
    bool askAtStart = false;   // calls the queue back from the started event
    uint32_t readyAtStart = 0;

    // The queue hands the context back as an integer, so it is cast to the Events object the
    // fixture registered.
    static uint32_t record(uintptr_t context, QJPCMQ_t* pQ, const QJPCMQ_Event_t* pEvent)
    {
        auto* self = reinterpret_cast<Events*>(context);
        EXPECT_EQ(pEvent->reserved, 0u);
        self->codes.push_back(pEvent->event);
        if (pEvent->event == QJPCMQ_EVT_STARTED && self->resetStateTo < 2) {
            QJPCMQ_SetState(pQ, self->resetStateTo);
        }
        if (pEvent->event == QJPCMQ_EVT_STARTED && self->askAtStart) {
            self->readyAtStart = QJPCMQ_GetReadFramesReady(pQ);
            QJPCMQ_SetTargetVolume(pQ, 0, 0.5f);
        }
        return 0;
    }
};

// Frames numbered from `first`, the same value in every channel.
Samples ramp(uint32_t frames, uint32_t nCh, int16_t first)
{
    // Interleaved layout: sample c of frame f sits at f * nCh + c.
    Samples s(static_cast<size_t>(frames) * nCh);
    for (uint32_t f = 0; f < frames; ++f) {
        for (uint32_t c = 0; c < nCh; ++c) {
            s[f * nCh + c] = static_cast<int16_t>(first + f);
        }
    }
    return s;
}

// Cases adjust params_ and then call create(). Many delete the queue and create it again with
// other parameters; params_ keeps earlier changes, and so does events_ unless the case resets it.
class PcmQueue : public RuntimeFixture {
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        // Fills every default first, so that the callback set afterwards isn't overwritten.
        QJPCMQ_GetCreationDefaults(&params_);
        params_.evtCallback = &Events::record;
        params_.evtContext = reinterpret_cast<uintptr_t>(&events_);
    }
    void TearDown() override
    {
        // Also runs after cases that deleted the queue themselves, so the queue is deleted twice
        // there.
        QJPCMQ_Delete(&q_);
        RuntimeFixture::TearDown();
    }

    void create() { ASSERT_TRUE(QJPCMQ_Create(&q_, &params_)); }

    uint32_t write(const Samples& s)
    {
        // Turns samples into frames. The lower bound of 1 avoids a division by zero for a queue
        // whose creation was refused and which may have no channel count.
        return QJPCMQ_WriteFramesInterleaved(&q_, s.data(), static_cast<uint32_t>(s.size() / std::max(q_.nCh, 1u)));
    }
    Samples read(uint32_t frames, uint32_t* got = nullptr)
    {
        // Filled with -999, so that a frame the queue neither delivered nor zeroed stands out in a
        // comparison.
        Samples out(static_cast<size_t>(frames) * q_.nCh, -999);
        const uint32_t n = QJPCMQ_ReadFramesInterleaved(&q_, out.data(), frames);
        if (got != nullptr) {
            *got = n;
        }
        return out;
    }

    QJPCMQ_InitParams_t params_;
    // Zeroed, so that a write or delete before any successful creation doesn't meet random
    // contents.
    QJPCMQ_t q_{};
    Events events_;
};

// Pins the frame counts that follow from the default durations at 8000 Hz mono, where a
// millisecond is 8 frames.
TEST_F(PcmQueue, DefaultsBecomeFrameCountsAndTheGainTable)
{
    params_.name = nullptr;
    create();
    // 640 frames are 80 ms. Other sizes are parts of it: the adjust step an eighth (80), the chunk
    // a quarter (160), the start threshold a half (320).
    EXPECT_EQ(q_.nBufSizeFrames, 640u);
    EXPECT_EQ(q_.nAllocatedBufSizeFrames, 1280u);
    EXPECT_EQ(q_.oaFrames, 40u);
    EXPECT_EQ(q_.adjustStep, 80u);
    EXPECT_EQ(q_.maxChunk, 160u);
    EXPECT_EQ(q_.startThreshold, 320u);
    EXPECT_EQ(q_.fadeOutFrames, 1600u);
    EXPECT_EQ(q_.fadeInFrames, 40u);
    EXPECT_EQ(q_.lcState, 2u);
    EXPECT_EQ(q_.lcNextAt, 4000u);
    EXPECT_STREQ(q_.name, "pcmq");
    // The table climbs in 40 equal steps, one for each crossfade frame, cut to whole numbers:
    // 16383 / 40 is 409.575, stored as 409, twice that is stored as 819, and the last entry is the
    // full 16383.
    EXPECT_EQ(q_.pGainTab[0], 409);
    EXPECT_EQ(q_.pGainTab[1], 819);
    EXPECT_EQ(q_.pGainTab[39], 16383);
    EXPECT_EQ(QJPCMQ_GetReadFramesReady(&q_), 0u);
    EXPECT_EQ(QJPCMQ_GetWriteFramesReady(&q_), 640u);
    EXPECT_EQ(QJPCMQ_GetSampleRateHz(&q_), 8000u);
    QJPCMQ_Delete(&q_);

    // Creation durations count channels: stereo doubles every frame count.
    params_.nCh = 2;
    create();
    EXPECT_EQ(QJPCMQ_GetSizeInFrames(&q_), 1280u);
    // 1280 frames of two samples each.
    EXPECT_EQ(QJPCMQ_GetWriteSampsReady(&q_), 2560u);
}

// Each row spoils one parameter of an otherwise good set, and the refused queue must then behave
// as an invalid one.
TEST_F(PcmQueue, CreationRefusesSizesItCannotWorkWith)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas capture nothing.
        void (*change)(QJPCMQ_InitParams_t&);
    };
    const Case cases[] = {
        {"a 7-frame buffer", [](QJPCMQ_InitParams_t& p) { p.bufSizeMs = 7; p.fs = 1000; p.maxBufSizeMs = 7; }},
        {"8 channels", [](QJPCMQ_InitParams_t& p) { p.nCh = 8; }},
        {"0 channels", [](QJPCMQ_InitParams_t& p) { p.nCh = 0; }},
        {"init state 2", [](QJPCMQ_InitParams_t& p) { p.initState = 2; }},
        {"crossfade as long as the buffer", [](QJPCMQ_InitParams_t& p) { p.overlapMs = 80; }},
        {"crossfade longer than the buffer", [](QJPCMQ_InitParams_t& p) { p.overlapMs = 100; }},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row, so that one row's change doesn't reach the next.
        QJPCMQ_InitParams_t p = params_;
        c.change(p);
        EXPECT_FALSE(QJPCMQ_Create(&q_, &p)) << c.what;
        EXPECT_NE(q_.validMark, QJPCMQ_VALID_MARK) << c.what;
        // A refused queue takes nothing: without the valid mark the write answers 0 frames.
        EXPECT_EQ(write(Samples(8, 1)), 0u) << c.what;
        QJPCMQ_Delete(&q_);
    }
    EXPECT_TRUE(logged("(status)"));
    QJLOG_SetAbortLevel(1);
    QJPCMQ_InitParams_t p = params_;
    p.fs = 0;
    EXPECT_FALSE(QJPCMQ_Create(&q_, &p));
    EXPECT_FALSE(QJPCMQ_Create(nullptr, &p));
    EXPECT_EQ(QJPCMQ_SetState(nullptr, 1), 0xFFFFFFFFu);
}

// In pre-fill a read gives silence and leaves the stored frames alone, until half the buffer, 320
// frames, has been written.
TEST_F(PcmQueue, PreFillGivesSilenceUntilTheThresholdThenStarts)
{
    create();
    uint32_t got = 0;
    // One frame short of the threshold.
    EXPECT_EQ(write(ramp(319, 1, 1)), 319u);
    EXPECT_EQ(read(160, &got), Samples(160, 0));
    EXPECT_EQ(got, 160u) << "silence counts as read";
    EXPECT_TRUE(events_.codes.empty());
    write(ramp(1, 1, 320));
    const Samples data = read(160, &got);
    EXPECT_EQ(got, 160u);
    // Begins at frame 1, so the silent read before took nothing out of the queue.
    EXPECT_EQ(data, ramp(160, 1, 1));
    EXPECT_EQ(events_.codes, (std::vector<uint32_t>{QJPCMQ_EVT_STARTED}));
    EXPECT_EQ(QJPCMQ_GetState(&q_), 1u);

    // A callback that puts the queue back into pre-fill ends that read with nothing.
    QJPCMQ_Delete(&q_);
    events_ = Events{};
    events_.resetStateTo = 0;
    // With underflow repair on, a short read would be filled by a replay. Off, it is reported as
    // an event.
    params_.handleUnderflows = 0;
    create();
    write(ramp(320, 1, 1));
    read(160, &got);
    EXPECT_EQ(got, 0u);
    // The first two come from the state changes, the second of them made inside the callback. The
    // underflow follows because the read ended without its frames.
    EXPECT_EQ(events_.codes, (std::vector<uint32_t>{QJPCMQ_EVT_STARTED, QJPCMQ_EVT_STOPPED, QJPCMQ_EVT_UNDERFLOW}));
}

// The callback runs while a read is under way and calls back into the same queue, so this would
// hang if the event were raised under a lock those calls need.
TEST_F(PcmQueue, TheStartedEventsCallbackMayCallTheQueue)
{
    // The event comes from inside a read; the callback reads the queue's fill and sets a volume,
    // and the read that started the queue goes on with the volume set.
    events_.askAtStart = true;
    params_.handleUnderflows = 0;
    // Without a fade time the volume set in the callback applies at once, so all frames of this
    // read come out at half of 1000.
    params_.fadeOutMs = 0;
    create();
    write(Samples(320, 1000));
    uint32_t got = 0;
    EXPECT_EQ(read(160, &got), Samples(160, 500));
    EXPECT_EQ(got, 160u);
    EXPECT_EQ(events_.codes, (std::vector<uint32_t>{QJPCMQ_EVT_STARTED}));
    // 320 less the 40 of the crossfade reserve. The reserve is kept although underflow repair is
    // off, since overflow repair, still on, crossfades too.
    EXPECT_EQ(events_.readyAtStart, 320u - q_.oaFrames);
}

// First with repair, where the reader always gets its full count and no event; then without, where
// it gets a short count, zeros and an event.
TEST_F(PcmQueue, UnderflowReplaysFadingToSilenceOrZeroFillsWithAnEvent)
{
    // Starts in the running state, so no pre-fill threshold has to be met.
    params_.initState = 1;
    create();
    write(Samples(320, 10000));
    uint32_t got = 0;
    read(280, &got);
    EXPECT_EQ(got, 280u) << "the last 40 frames stay in reserve for a crossfade";
    // Only the reserve is left, so all 160 frames come from the repair and still count as read.
    const Samples replay = read(160, &got);
    EXPECT_EQ(got, 160u);
    EXPECT_EQ(q_.underflowAdjusts, 1u);
    EXPECT_EQ(q_.fadePending, 1);
    EXPECT_TRUE(events_.codes.empty());
    // The replay fades toward silence over the fade-out; every sample is below the old level.
    EXPECT_LE(replay.back(), replay.front());
    EXPECT_LT(replay.back(), 10000);
    // Data arriving after the repair fades back in.
    write(Samples(160, 10000));
    // The write itself ends the fade-out state and arms the fade-in for the reads to come.
    EXPECT_EQ(q_.fadePending, 0);
    EXPECT_EQ(q_.rampLeft, q_.fadeInFrames);

    QJPCMQ_Delete(&q_);
    params_.handleUnderflows = 0;
    // Both repairs have to be off for the reserve to go, which is why all 100 frames can be read
    // here.
    params_.handleOverflows = 0;
    create();
    write(Samples(100, 7));
    const Samples shortRead = read(160, &got);
    EXPECT_EQ(got, 100u) << "no crossfade reserve without repair";
    EXPECT_EQ(Samples(shortRead.begin(), shortRead.begin() + 100), Samples(100, 7));
    EXPECT_EQ(Samples(shortRead.begin() + 100, shortRead.end()), Samples(60, 0));
    EXPECT_EQ(events_.codes, (std::vector<uint32_t>{QJPCMQ_EVT_UNDERFLOW}));
}

// The same repair after the queue has been filled to the brim and read down to its reserve: 640
// less 600 leaves 40.
TEST_F(PcmQueue, EmptyRunningQueueReplaysOldFrames)
{
    params_.initState = 1;
    create();
    write(ramp(640, 1, 1));
    uint32_t got = 0;
    read(600, &got);
    EXPECT_EQ(got, 600u);
    EXPECT_EQ(QJPCMQ_GetReadFramesReady(&q_), 0u) << "the last 40 frames are the crossfade reserve";
    read(160, &got);
    EXPECT_EQ(got, 160u);
    EXPECT_TRUE(events_.codes.empty());
}

TEST_F(PcmQueue, OverflowDropsAheadOrRefusesWithAnEvent)
{
    params_.initState = 1;
    create();
    EXPECT_EQ(write(ramp(640, 1, 1)), 640u);
    // The queue is full, so 160 frames have to go before these fit, yet the writer is told that
    // all were taken.
    EXPECT_EQ(write(ramp(160, 1, 641)), 160u);
    EXPECT_EQ(q_.overflowAdjusts, 1u);
    EXPECT_EQ(q_.readIdx, 200u) << "40 frames saved for the crossfade, then 160 dropped";
    // 640 stored, less the 200 the read pointer passed, plus the 160 new ones.
    EXPECT_EQ(q_.nCount, 600u);
    uint32_t got = 0;
    const Samples after = read(50, &got);
    EXPECT_EQ(got, 50u);
    // Frame values start at 1, so index 200 holds 201. Position 45 lies beyond the 40 blended
    // frames and must read plainly as 246.
    EXPECT_EQ(after[45], 201 + 45) << "past the crossfade the frames of the new position";
    EXPECT_TRUE(events_.codes.empty());

    QJPCMQ_Delete(&q_);
    params_.handleOverflows = 0;
    create();
    write(ramp(640, 1, 1));
    // Without repair the full queue keeps what it has and takes none of the new frames.
    EXPECT_EQ(write(ramp(160, 1, 641)), 0u);
    EXPECT_EQ(events_.codes, (std::vector<uint32_t>{QJPCMQ_EVT_OVERFLOW}));
}

// A block read right after the read pointer moved blends the frames the move skipped into the
// frames of the new position over the crossfade, by the gain table, and then reads plainly.
TEST_F(PcmQueue, ABlockReadAfterAReadPointerMoveCrossfadesIntoTheNewPosition)
{
    params_.initState = 1;
    create();
    write(ramp(640, 1, 1));
    write(ramp(160, 1, 641)); // overflow: frames 1 to 40 kept for the crossfade, 41 to 200 dropped
    ASSERT_EQ(q_.overflowAdjusts, 1u);
    const uint32_t fade = q_.oaSamps;
    ASSERT_EQ(fade, 40u);
    uint32_t got = 0;
    const Samples out = read(fade + 10, &got);
    EXPECT_EQ(got, fade + 10);
    for (uint32_t i = 0; i < fade; ++i) {
        const int32_t g = q_.pGainTab[i];
        const int32_t skipped = static_cast<int32_t>(1 + i);
        const int32_t now = static_cast<int32_t>(201 + i);
        // The new frame has the weight g, the skipped one the rest. At i = 0 g is 409, so 201 and
        // 1 blend to 5, still close to the old signal. At the last frame, with g 16383, the new
        // one has practically the whole weight.
        EXPECT_EQ(out[i], static_cast<int16_t>((now * g + skipped * (QJPCMQ_GAIN_MAX - g)) >> 14)) << i;
    }
    // The blend used up frames 201 to 240, so plain reading goes on at 241.
    EXPECT_EQ(Samples(out.begin() + fade, out.end()), ramp(10, 1, static_cast<int16_t>(201 + fade)));
    EXPECT_EQ(read(10, &got), ramp(10, 1, static_cast<int16_t>(211 + fade))) << "past the crossfade, plain";
    EXPECT_TRUE(events_.codes.empty());
}

// A transfer of one chunk at most goes in one critical section, a larger one in chunks: either
// moves its frames in order, and one that comes short (or starts the queue) tells so once.
TEST_F(PcmQueue, TransfersOfOneChunkOrMoreMoveAlikeAndTellShortOnesOnce)
{
    const uint32_t chunk = 160; // the defaults' ring of 640 frames, a quarter of it a chunk
    // 159, 160, 161 and 330 frames: just below, at and just above one chunk, and two chunks with a
    // rest.
    for (const uint32_t frames : {chunk - 1, chunk, chunk + 1, 2 * chunk + 10}) {
        // Starts over with an empty queue and no recorded events. One switch sets both repairs, as
        // the short transfers below must be reported and not repaired.
        const auto fresh = [&](uint16_t initState, uint16_t repairs) {
            QJPCMQ_Delete(&q_);
            events_ = Events{};
            params_.initState = initState;
            params_.handleUnderflows = params_.handleOverflows = repairs;
            // 20 ms are 160 frames, low enough for the pre-fill part at the end to start with
            // every size.
            params_.startThresholdMs = 20;
            create();
            ASSERT_EQ(q_.maxChunk, chunk);
        };
        uint32_t got = 0;

        fresh(1, 0);
        EXPECT_EQ(write(ramp(frames, 1, 1)), frames);
        EXPECT_EQ(read(frames, &got), ramp(frames, 1, 1)) << frames;
        EXPECT_EQ(got, frames);
        EXPECT_TRUE(events_.codes.empty()) << frames;

        fresh(1, 0);
        // Ten frames too few: the read must hand out what there is, zero the last ten and raise a
        // single event, however many chunks it took.
        write(ramp(frames - 10, 1, 1));
        Samples expected = ramp(frames - 10, 1, 1);
        expected.resize(frames, 0);
        EXPECT_EQ(read(frames, &got), expected) << frames;
        EXPECT_EQ(got, frames - 10);
        EXPECT_EQ(events_.codes, (std::vector<uint32_t>{QJPCMQ_EVT_UNDERFLOW})) << frames;

        fresh(1, 0);
        // Leaves room for ten frames fewer than the next write brings. With 161 frames, 489 are
        // stored first and 151 of the 161 still fit.
        write(ramp(640 - (frames - 10), 1, 1));
        EXPECT_EQ(write(ramp(frames, 1, 1)), frames - 10) << frames;
        EXPECT_EQ(events_.codes, (std::vector<uint32_t>{QJPCMQ_EVT_OVERFLOW})) << frames;

        // In pre-fill: the read that finds the threshold reached starts the queue and goes on
        // with the frames.
        fresh(0, 1);
        // The extra 160 frames reach the threshold and also cover the crossfade reserve, so the
        // starting read doesn't come short. The largest size makes 490 frames, which fit into the
        // ring.
        write(ramp(frames + 160, 1, 1));
        EXPECT_EQ(read(frames, &got), ramp(frames, 1, 1)) << frames;
        EXPECT_EQ(got, frames);
        EXPECT_EQ(events_.codes, (std::vector<uint32_t>{QJPCMQ_EVT_STARTED})) << frames;
    }
}

// A transfer larger than the buffer makes the queue grow to its allocated 1280 frames. Neither it
// nor one beyond that size raises an event.
TEST_F(PcmQueue, LargeTransfersForceAResizeUpToTheAllocation)
{
    params_.initState = 1;
    create();
    EXPECT_EQ(write(ramp(700, 1, 1)), 700u);
    EXPECT_EQ(QJPCMQ_GetSizeInFrames(&q_), 1280u);
    EXPECT_TRUE(logged("Write of 700 frames exceeds buffer size of 640 frames.  Forced resize."));

    QJPCMQ_Delete(&q_);
    create();
    // More than even the allocation holds, yet the full count is answered. The queue can't keep it
    // all.
    EXPECT_EQ(write(ramp(2000, 1, 1)), 2000u);
    EXPECT_TRUE(logged("Write of 2000 frames exceeds buffer size of 640 frames.  Forced resize."));
    EXPECT_EQ(QJPCMQ_GetSizeInFrames(&q_), 1280u);
    // The size is already at its limit, so no resize helps and a different line is logged. The
    // fill must stay within 1280.
    EXPECT_EQ(write(ramp(1300, 1, 1)), 1300u);
    EXPECT_TRUE(logged("frames written to PCMQ > PCMQ size."));
    EXPECT_LE(q_.nCount, 1280u);
    EXPECT_TRUE(events_.codes.empty());

    QJPCMQ_Delete(&q_);
    create();
    uint32_t got = 0;
    read(800, &got);
    EXPECT_EQ(got, 800u) << "pre-fill silence";
    // A read can force the resize too, not only a write.
    EXPECT_TRUE(logged("Read of 800 frames exceeds buffer size of 640 frames.  Forced resize."));
    EXPECT_EQ(QJPCMQ_GetSizeInFrames(&q_), 1280u);
}

TEST_F(PcmQueue, SetStateReportsChangesOnly)
{
    create();
    // The steps build on each other: answer is the state before the call, and events is the whole
    // list so far, not what the step adds.
    const struct {
        uint32_t state;
        uint32_t answer;
        std::vector<uint32_t> events;
    } steps[] = {
        {0, 0, {}},
        {1, 0, {QJPCMQ_EVT_STARTED}},
        {1, 1, {QJPCMQ_EVT_STARTED}},
        {2, 0xFFFFFFFFu, {QJPCMQ_EVT_STARTED}},
        {0, 1, {QJPCMQ_EVT_STARTED, QJPCMQ_EVT_STOPPED}},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(QJPCMQ_SetState(&q_, step.state), step.answer) << step.state;
        EXPECT_EQ(events_.codes, step.events) << step.state;
    }
    EXPECT_TRUE(QJPCMQ_SetMode(&q_, 0, 1));
    // The two arguments of SetMode are underflow and overflow repair, in that order; different
    // values show that they aren't swapped.
    EXPECT_EQ(QJPCMQ_HandlesUnderflows(&q_), 0);
    EXPECT_EQ(QJPCMQ_HandlesOverflows(&q_), 1);
}

TEST_F(PcmQueue, VolumeRampsOnTheReadSide)
{
    params_.initState = 1;
    params_.handleUnderflows = 0;
    params_.handleOverflows = 0;
    params_.volume = 0.5f;
    // No ramp time, so the initial volume holds from the first frame.
    params_.fadeOutMs = 0;
    create();
    write(Samples(100, 1000));
    uint32_t got = 0;
    EXPECT_EQ(read(10, &got), Samples(10, 500)) << "half volume at once without a ramp time";

    // A ramp to unity over 10 ms (80 frames) rises and ends exactly there.
    EXPECT_TRUE(QJPCMQ_SetTargetVolume(&q_, 10, 1.0f));
    EXPECT_EQ(q_.rampLeft, 80u);
    // 80 frames of ramp and 10 at full level, which also empties the queue: 10 + 90 of the 100
    // written.
    const Samples rising = read(90, &got);
    EXPECT_TRUE(std::is_sorted(rising.begin(), rising.end()));
    EXPECT_EQ(rising.back(), 1000);
    // At unity the gain stage switches itself off again.
    EXPECT_EQ(q_.gainActive, 0);

    QJPCMQ_Delete(&q_);
    params_.startMuted = 1;
    params_.volume = 1.0f;
    // 5 ms are 40 frames, so the 50 read go from silence to the full level.
    params_.fadeOutMs = 5;
    create();
    write(Samples(100, 1000));
    const Samples fadeIn = read(50, &got);
    EXPECT_EQ(fadeIn.front(), 0) << "muted start";
    EXPECT_EQ(fadeIn.back(), 1000);
}

// All call forms work on the same queue, each going on where the one before stopped, so the counts
// depend on the order of the calls.
TEST_F(PcmQueue, NonInterleavedAndSampleCountForms)
{
    params_.nCh = 2;
    params_.initState = 1;
    params_.handleUnderflows = 0;
    params_.handleOverflows = 0;
    create();
    const Samples left = ramp(10, 1, 1), right = ramp(10, 1, 101);
    const int16_t* bufs[] = {left.data(), right.data()};
    // Ten frames from two separate buffers, so left counts from 1 and right from 101.
    EXPECT_EQ(QJPCMQ_WriteFrames(&q_, bufs, 2, 10), 10u);
    // One buffer feeds every channel.
    EXPECT_EQ(QJPCMQ_WriteFrames(&q_, bufs, 1, 10), 10u);
    Samples inter(20 * 2);
    // This form counts samples: 40 are the 20 stereo frames written above.
    EXPECT_EQ(QJPCMQ_ReadSampsInterleaved(&q_, inter.data(), 40), 40u);
    EXPECT_EQ(inter[0], 1);
    EXPECT_EQ(inter[1], 101);
    // Index 20 is the first sample of frame 10, where the second write begins. Both channels hold
    // 1 there, as both were fed from the left buffer.
    EXPECT_EQ(inter[20], 1);
    EXPECT_EQ(inter[21], 1);

    EXPECT_EQ(QJPCMQ_WriteSampsInterleaved(&q_, inter.data(), 40), 40u);
    Samples a(20), b(20), c(20);
    QJPCM_PcmBuffer_t out[3] = {{a.data(), 20}, {b.data(), 15}, {c.data(), 20}};
    // The smallest descriptor, 15, limits the read for all three, and each nSamps is set to that
    // count. Five frames stay in the queue.
    EXPECT_EQ(QJPCMQ_ReadSampleBuffers(&q_, out, 3), 15u);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(b[0], 101);
    EXPECT_EQ(Samples(c.begin(), c.begin() + 15), Samples(a.begin(), a.begin() + 15)) << "beyond nCh: channel 0";
    EXPECT_EQ(out[0].nSamps, 15u);
    EXPECT_EQ(out[2].nSamps, 15u);

    QJPCM_PcmBuffer_t in[2] = {{a.data(), 12}, {nullptr, 3}};
    EXPECT_EQ(QJPCMQ_WriteSampleBuffers(&q_, in, 2), 12u) << "a descriptor without a buffer stands in for buffer 0";
    int16_t* outBufs[] = {b.data(), nullptr, c.data()};
    // The five frames left and the 12 just written make 17, so the last three of the 20 asked for
    // are zeros. A null entry among the buffers is allowed.
    EXPECT_EQ(QJPCMQ_ReadFrames(&q_, outBufs, 3, 20), 17u);
    EXPECT_EQ(Samples(b.begin() + 17, b.end()), Samples(3, 0)) << "short read zero-fills the tails";
}

// The queue measures how much buffer the reader really needs and then reduces its size towards
// that in the course of further transfers.
TEST_F(PcmQueue, LatencyCheckMeasuresTheReadersLagAndShrinksTheBuffer)
{
    // A reader that takes every 40-frame write right away needs far less than 640 frames.
    QJLOG_SetLogLevel(8); // the check reports at the verbose level
    params_.latencyDelayMs = 10; // 80 frames
    create();
    uint32_t got = 0;
    // Meets the start threshold, so that the queue is running when the steady traffic begins.
    write(Samples(320, 1));
    read(40, &got);
    // The check is over when lcState is 0. The bound of 200 rounds keeps the case from running
    // forever if that never happens.
    for (int i = 0; i < 200 && q_.lcState != 0; ++i) {
        write(Samples(40, 1));
        read(40, &got);
    }
    EXPECT_TRUE(logged("Starting latency check"));
    EXPECT_TRUE(logged("Completed latency check.  Measured latency = "));
    EXPECT_TRUE(logged("QJPQMQ old latency = 80.000000 ms, new latency = "));
    // The new size is only a target when the check completes. These transfers give the queue the
    // occasions to reach it, after which resizeTarget is 0 again.
    for (int i = 0; i < 40; ++i) {
        write(Samples(40, 1));
        read(40, &got);
    }
    EXPECT_LT(QJPCMQ_GetSizeInFrames(&q_), 640u);
    EXPECT_GT(QJPCMQ_GetSizeInFrames(&q_), q_.oaFrames);
    EXPECT_EQ(q_.resizeTarget, 0u);
}

// The dump files are named after the queue and created in the working directory, which is why the
// case moves into a temporary one.
TEST_F(PcmQueue, DumpsHoldEverythingWrittenAndRead)
{
    zorv::test::TempDir dir;
    char previous[4096];
    // The working directory belongs to the whole process, so it is remembered here and restored
    // before the case ends.
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    params_.dumpReads = 1;
    params_.dumpWrites = 1;
    params_.name = "dumpq";
    create();
    write(ramp(400, 1, 1));
    uint32_t got = 0;
    read(100, &got);
    // The sizes are taken only after the queue is gone, so that everything dumped has reached the
    // files.
    QJPCMQ_Delete(&q_);
    ASSERT_EQ(chdir(previous), 0);
    auto size = [&](const char* name) {
        // Opened at the end, so the position is the size in bytes. A missing file gives -1 and
        // fails the comparison.
        std::ifstream in(dir.file(name), std::ios::binary | std::ios::ate);
        return static_cast<long>(in.tellg());
    };
    // 400 mono frames of two bytes each; the 100 frames read give 200 bytes.
    EXPECT_EQ(size("dumpq_Wr.raw"), 800);
    EXPECT_EQ(size("dumpq_Rd.raw"), 200);
}

// One thread writes and one reads with no lock of their own, and every frame must arrive once and
// in order.
TEST_F(PcmQueue, OneProducerAndOneConsumerKeepTheOrder)
{
    params_.initState = 1;
    // Repairs would drop or replay frames, and the latency check could resize the buffer; all of
    // them are off, so that the output equals the input.
    params_.handleUnderflows = 0;
    params_.handleOverflows = 0;
    params_.latencyCheck = 0;
    params_.evtCallback = nullptr;
    create();
    // Below 32767, so each frame has its own value and the numbering doesn't wrap.
    constexpr int kFrames = 20000;
    std::thread producer([&] {
        int next = 0;
        while (next < kFrames) {
            // Only this thread writes, so the room can't shrink between the question and the
            // write, and the write never overflows.
            const uint32_t room = std::min<uint32_t>(QJPCMQ_GetWriteFramesReady(&q_), kFrames - next);
            if (room == 0) {
                std::this_thread::yield();
                continue;
            }
            const Samples s = ramp(room, 1, static_cast<int16_t>(next));
            // Counts what the queue really took, so that the numbering goes on without a gap.
            next += static_cast<int>(write(s));
        }
    });
    Samples all;
    while (all.size() < kFrames) {
        const uint32_t ready = QJPCMQ_GetReadFramesReady(&q_);
        if (ready == 0) {
            std::this_thread::yield();
            continue;
        }
        uint32_t got = 0;
        // Asks for no more than is ready, so the read isn't short. The limit of 100 gives the two
        // threads different block sizes.
        Samples part = read(std::min<uint32_t>(ready, 100), &got);
        all.insert(all.end(), part.begin(), part.begin() + got);
    }
    producer.join();
    Samples expected(kFrames);
    std::iota(expected.begin(), expected.end(), int16_t{0});
    EXPECT_EQ(all, expected);
}

} // namespace
} // namespace quenta::test
