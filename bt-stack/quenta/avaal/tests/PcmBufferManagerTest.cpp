// The PCM buffer manager between the real stream layer (played as the codecs use it) and an
// application played by the test.

#include <quenta/qjjobqueue.h>
#include <quenta/qjpcmbuf.h>

#include <atomic>
#include <thread>

#include "bt-stack/testing/RuntimeFixture.h"
#include "bt-stack/quenta/avaal/qjowner.h"
#include "bt-stack/quenta/avaal/qjpcmbuf_internal.h"

namespace quenta::test {
namespace {

using zorv::test::waitFor;
using Samples = std::vector<int16_t>;

// Stands in for the application: it keeps each event the manager raises, in order of arrival, so
// that a case can count events, wait for the next one and inspect its record afterwards.
struct Application {
    // Guards events; the buffer manager's threads record, the case's thread reads.
    std::mutex mutex;
    // Holds copies of the records, so an entry can still be read after its callback has returned.
    // With one stream, index 0 is its opened event and index 1 its closed event.
    std::vector<std::pair<uint32_t, QJPCMBUF_StreamEvent_t>> events;

    // The context is the third argument of QJPCMBUF_SetupStreamParams, which the fixture sets to
    // its Application. Being static, the function reaches the instance only through it.
    static uint32_t onEvent(void* context, uint32_t event, const QJPCMBUF_StreamEvent_t* record)
    {
        auto* self = static_cast<Application*>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->events.emplace_back(event, *record);
        return 0;
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events.size();
    }
    // Answers a copy made under the lock, since a later emplace_back may move the vector's
    // elements. An index with no event yet throws, so cases wait on count() first.
    std::pair<uint32_t, QJPCMBUF_StreamEvent_t> at(size_t i)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events.at(i);
    }
};

// Collects volumes in static storage because the hook ignores both of its pointers. Nothing clears
// the list, so it would carry over into a second case that used the hook.
struct VolumeHook {
    // Guards volumes; the buffer manager's threads record, the case's thread reads.
    static std::mutex mutex;
    static std::vector<uint16_t> volumes;
    static void hook(void*, uint16_t volume, void*)
    {
        std::lock_guard<std::mutex> lock(mutex);
        volumes.push_back(volume);
    }
    static std::vector<uint16_t> heard()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return volumes;
    }
};
std::mutex VolumeHook::mutex;
std::vector<uint16_t> VolumeHook::volumes;

// Each case starts with an initialised manager whose settings cover all sources and report to
// app_. Cases then open streams through open(), which plays the codec's side and the application's
// side together.
class PcmBufferManager : public RuntimeFixture {
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        ASSERT_EQ(QJPCMBUF_Init(), QJSTATUS_OK);
        setup(65, 120, 0);
    }
    void TearDown() override
    {
        // The manager goes down before the runtime beneath it, the reverse of SetUp. Streams a
        // case left open or undestroyed are still there at this point and go with this last
        // de-init.
        EXPECT_EQ(QJPCMBUF_DeInit(), QJSTATUS_OK);
        RuntimeFixture::TearDown();
    }

    // Sets both directions alike, so a case need not care which way its stream runs. The fields
    // not named here keep their defaults. Naming one source changes the settings for that source
    // alone, on top of those SetUp gave to all; they show in streams opened afterwards.
    void setup(uint32_t nom, uint32_t max, uint16_t latencyCheck, uint32_t source = QJPCM_ALL)
    {
        QJPCMBUF_StreamSetup_t s;
        ASSERT_EQ(QJPCMBUF_GetDefaults(&s), QJSTATUS_OK);
        s.nomReadLatencyMs = s.nomWriteLatencyMs = nom;
        s.maxReadLatencyMs = s.maxWriteLatencyMs = max;
        s.eventCb = &Application::onEvent;
        s.latencyCheck = latencyCheck;
        ASSERT_EQ(QJPCMBUF_SetupStreamParams(source, &s, &app_), QJSTATUS_OK);
    }

    // Opens a stream as a codec does and answers the manager's handle from the opened event.
    QJPCMBUF_Handle_t open(bool toHw, uint32_t source, uint32_t nCh, uint32_t fs, QJPCM_StreamId_t* pcm)
    {
        // The count before the open is also the index its opened event will get, which holds as
        // long as no other stream raises an event meanwhile.
        const size_t before = app_.count();
        const std::string accepted = toHw ? "OPEN BT->HW PCM Stream" : "OPEN HW->BT PCM Stream";
        // Counted before the open, so that the line of an earlier stream in the same direction is
        // not taken for this one's.
        const size_t opens = log_.matching(accepted).size();
        const QUENTA_ServiceId owner{3, 4};
        const uint64_t handle = audio::ownerHandleOf(owner);
        *pcm = toHw ? QJPCMPriv_OpenBtToHw(handle, source, nCh, fs, 16, 0)
                    : QJPCMPriv_OpenHwToBt(handle, source, nCh, fs, 16, 0);
        EXPECT_NE(*pcm, nullptr);
        // The opened event is recorded on another thread, so the handle isn't there yet when the
        // open call returns. On a timeout the null handle makes the caller's ASSERT_NE end the
        // case.
        if (!waitFor([&] { return app_.count() > before; })) {
            return nullptr;
        }
        const auto [event, record] = app_.at(before);
        EXPECT_EQ(event, QJPCMBUF_EVENT_STREAM_OPENED);
        EXPECT_EQ(record.owner.id, 3);
        EXPECT_EQ(record.owner.service, 4u);
        // The flag tells the direction as seen from Bluetooth: 0 for playback (toHw), 1 for
        // capture.
        EXPECT_EQ(record.toBluetooth, toHw ? 0u : 1u);
        EXPECT_EQ(record.nCh, nCh);
        EXPECT_EQ(record.fs, fs);
        // Ties the two layers' names for one stream together: the manager's handle must lead back
        // to the id the stream layer gave the codec.
        EXPECT_EQ(QJPCMBUF_GetQjpcmId(record.stream), *pcm);
        // The stream layer hands data over once the open job has marked it active, right after
        // its open line.
        EXPECT_TRUE(waitFor([&] { return log_.matching(accepted).size() > opens; }));
        return record.stream;
    }

    // A handle is a pointer to the manager's internal record, so the cast gives direct sight of
    // its queue. The reference is good only while the record lives, and the queue's fields are
    // read without a lock.
    static const QJPCMQ_t& queueOf(QJPCMBUF_Handle_t h) { return static_cast<pcmbuf::JitBuf*>(h)->queue; }

    // The manager holds its address as callback context. As a member it outlives TearDown, where
    // the de-init runs, so a late event still finds it.
    Application app_;
};

// Checks how milliseconds turn into frames, and which limits then apply, by looking into the queue
// of each opened stream.
TEST_F(PcmBufferManager, QueuesFollowTheSettingsOfTheirSourceAndRate)
{
    QJPCM_StreamId_t pcm = nullptr;
    QJPCMBUF_Handle_t media = open(true, QJPCM_SOURCE_MEDIA, 2, 48000, &pcm);
    ASSERT_NE(media, nullptr);
    const QJPCMQ_t& q = queueOf(media);
    EXPECT_STREQ(q.name, "WrToHwQ");
    // 65 ms at 48000 Hz are 3120 frames, doubled for two channels to 6240. The allocation follows
    // from the maximum in the same way: 120 ms are 5760, doubled to 11520.
    EXPECT_EQ(q.nBufSizeFrames, 6240u) << "65 ms counted over both channels";
    EXPECT_EQ(q.nAllocatedBufSizeFrames, 11520u);
    EXPECT_EQ(q.maxChunk, 3120u) << "4096 clamped to half the buffer";
    // The setting and the queue's field have opposite senses: latencyCheck 0 in the setup shows up
    // as latencyCheckOff 1 here, and 1 as 0 in the loop below.
    EXPECT_EQ(q.latencyCheckOff, 1);

    QJPCMBUF_Handle_t sco = open(false, QJPCM_SOURCE_SCO, 1, 16000, &pcm);
    ASSERT_NE(sco, nullptr);
    const QJPCMQ_t& w = queueOf(sco);
    EXPECT_STREQ(w.name, "WrToBtQ");
    EXPECT_EQ(w.oaFrames, 16u) << "1 ms";
    // The mono buffer is 65 ms at 16000 Hz, 1040 frames, and an eighth of that is 130.
    EXPECT_EQ(w.maxChunk, 130u) << "32 frames raised to an eighth of the buffer";

    // At 8000 Hz mono a millisecond is 8 frames. Row one: 5 ms becomes 10 ms, 80 frames; a quarter
    // would be 20, the upper clamp of an eighth makes it 10. Row two: 500 ms are 4000 frames; 100
    // ms would be 800, the clamp makes it 500.
    const struct {
        uint32_t nom, max;
        uint32_t bufFrames, adjustStep;
    } cases[] = {
        {5, 5, 80, 10},       // at least 10 ms; the step a quarter of it, clamped to 1/16 .. 1/8
        {500, 600, 4000, 500}, // a step of 100 ms, clamped to an eighth
    };
    for (const auto& c : cases) {
        // Must come before the open, as the queue is built from the settings in force then. Only
        // the SCO source is changed.
        setup(c.nom, c.max, 1, QJPCM_SOURCE_SCO);
        QJPCMBUF_Handle_t h = open(true, QJPCM_SOURCE_SCO, 1, 8000, &pcm);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(queueOf(h).nBufSizeFrames, c.bufFrames) << c.nom;
        EXPECT_EQ(queueOf(h).adjustStep, c.adjustStep) << c.nom;
        EXPECT_EQ(queueOf(h).latencyCheckOff, 0) << c.nom;
        EXPECT_EQ(queueOf(h).lcNextAt, 80000u) << "10 s of frames before the first check";
    }
    QJPCMBUF_StreamSetup_t any{};
    EXPECT_EQ(QJPCMBUF_SetupStreamParams(3, &any, nullptr), QJSTATUS_ERROR);
    EXPECT_EQ(QJPCMBUF_SetupStreamParams(QJPCM_ALL, nullptr, nullptr), QJSTATUS_ERROR);
    EXPECT_EQ(QJPCMBUF_GetDefaults(nullptr), QJSTATUS_ERROR);
    QJPCMBUF_StreamSetup_t defaults;
    QJPCMBUF_GetDefaults(&defaults);
    EXPECT_EQ(defaults.nomReadLatencyMs, 65u);
    EXPECT_EQ(defaults.maxWriteLatencyMs, 120u);
    EXPECT_EQ(defaults.latencyCheck, 0);
}

// Follows one playback stream through its whole life: written by the codec, partly read, closed by
// the codec, read empty by the application and only then destroyed.
TEST_F(PcmBufferManager, DecodedAudioIsReadUntilDrainedAfterTheClose)
{
    QJPCM_StreamId_t pcm = nullptr;
    QJPCMBUF_Handle_t h = open(true, QJPCM_SOURCE_MEDIA, 2, 8000, &pcm);
    ASSERT_NE(h, nullptr);
    Samples decoded(1600);
    for (size_t i = 0; i < decoded.size(); ++i) {
        decoded[i] = static_cast<int16_t>(i);
    }
    QJPCM_PcmBuffer_t block{decoded.data(), 1600};
    // The write is repeated until the stream layer takes it, and the first success ends the loop,
    // so the block goes in once.
    ASSERT_TRUE(waitFor([&] { return QJPCMPriv_WriteBtToHwInterleaved(pcm, &block) == QJSTATUS_OK; }));
    uint32_t ready = 0;
    EXPECT_EQ(QJPCMBUF_GetReadSampsReady(h, &ready), QJSTATUS_OK);
    // The reserve of 160 samples is 80 stereo frames. It is held back while the stream is open,
    // although it has been written.
    EXPECT_EQ(ready, 1600u - 160u) << "less the crossfade reserve";

    Samples out(400);
    // The count goes in as the samples wanted and comes back as the samples delivered, so it has
    // to be set again before each read.
    uint32_t count = 400;
    EXPECT_EQ(QJPCMBUF_ReadInterleaved(h, out.data(), &count), QJSTATUS_OK);
    EXPECT_EQ(count, 400u);
    EXPECT_EQ(out, Samples(decoded.begin(), decoded.begin() + 400));

    ASSERT_EQ(QJPCMPriv_CloseBtToHw(pcm), QJSTATUS_OK);
    // Two events in all: the opened one that open() consumed and the closed one. Waiting for it
    // matters, as the reads below depend on the manager having seen the close.
    ASSERT_TRUE(waitFor([&] { return app_.count() == 2; }));
    const auto [event, record] = app_.at(1);
    EXPECT_EQ(event, QJPCMBUF_EVENT_STREAM_CLOSED);
    EXPECT_EQ(record.stream, h);
    EXPECT_EQ(record.nCh, 0u);
    EXPECT_EQ(record.fs, 0u);
    EXPECT_TRUE(logged("Callback for Event Closed"));

    // Closed: what is left comes out, then the reader is told BUSY with a short count.
    count = 1200;
    Samples rest(1200);
    // 1600 written less 400 read leaves 1200, which includes the 160 samples of the reserve. After
    // the close no crossfade can follow, so they come out as ordinary data.
    EXPECT_EQ(QJPCMBUF_ReadInterleaved(h, rest.data(), &count), QJSTATUS_OK);
    EXPECT_EQ(rest, Samples(decoded.begin() + 400, decoded.end()));
    count = 400;
    EXPECT_EQ(QJPCMBUF_ReadInterleaved(h, out.data(), &count), QJSTATUS_BUSY);
    EXPECT_EQ(count, 0u);
    // A close by the codec doesn't end the handle: it could still be read above, and it is the
    // application that gives it up.
    EXPECT_EQ(QJPCMBUF_Destroy(h), QJSTATUS_OK);
}

// A reader asleep in the wait, and what wakes it: the stream layer's write, the close, the
// destruction. Each row's reader waits far longer than the case may take, so an answer other
// than the row's is a wake that never came.
TEST_F(PcmBufferManager, AReaderWaitsAsleepUntilTheSamplesComeOrTheStreamEnds)
{
    // What the case does to the stream while the reader waits.
    enum class Wake { Write, Close, Destroy };
    const struct {
        Wake wake;
        QJSTATUS_t answer;
        bool samplesReady;
    } rows[] = {
        {Wake::Write, QJSTATUS_OK, true},
        {Wake::Close, QJSTATUS_BUSY, false},
        {Wake::Destroy, QJSTATUS_BUSY, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.wake));
        QJPCM_StreamId_t pcm = nullptr;
        QJPCMBUF_Handle_t h = open(true, QJPCM_SOURCE_MEDIA, 2, 8000, &pcm);
        ASSERT_NE(h, nullptr);
        // Set last by the reader, so that waitFor can poll it. The plain variables answer and
        // ready are looked at only after the join, or once this flag was seen set.
        std::atomic<bool> answered{false};
        QJSTATUS_t answer = QJSTATUS_ERROR;
        // Starts at 1, so that a 0 found later was written by the call and isn't just the initial
        // value.
        uint32_t ready = 1;
        // Asks for 400 samples and waits up to 60000 ms, far beyond the time a wake should take.
        std::thread reader([&] {
            answer = QJPCMBUF_WaitReadSampsReady(h, 400, 60000, &ready);
            answered = true;
        });
        // Nothing readable yet: the reader stays asleep.
        uint32_t now = 1;
        // A wait of 0 ms is a plain question: too few samples on an open stream answer NO_ACTION,
        // with the readable count, here 0, still filled in.
        EXPECT_EQ(QJPCMBUF_WaitReadSampsReady(h, 400, 0, &now), QJSTATUS_NO_ACTION);
        EXPECT_EQ(now, 0u);
        EXPECT_FALSE(answered);
        Samples decoded(1600, 5);
        QJPCM_PcmBuffer_t block{decoded.data(), 1600};
        switch (row.wake) {
        case Wake::Write:
            ASSERT_TRUE(waitFor([&] { return QJPCMPriv_WriteBtToHwInterleaved(pcm, &block) == QJSTATUS_OK; }));
            break;
        case Wake::Close:
            ASSERT_EQ(QJPCMPriv_CloseBtToHw(pcm), QJSTATUS_OK);
            break;
        case Wake::Destroy:
            ASSERT_EQ(QJPCMBUF_Destroy(h), QJSTATUS_OK);
            break;
        }
        EXPECT_TRUE(waitFor([&] { return answered.load(); }));
        // Without this close a reader that missed its wake would keep the join below waiting for
        // the rest of its minute.
        if (!answered) {
            // Let the reader go before the case ends, whatever the fault.
            QJPCMPriv_CloseBtToHw(pcm);
        }
        reader.join();
        // Nothing makes sure the reader has entered its wait before the handle is destroyed.
        // Either order is allowed: BUSY if it was already waiting, ERROR if it came afterwards.
        if (row.wake == Wake::Destroy && answer == QJSTATUS_ERROR) {
            // The reader came only after the destruction: the handle was refused at once.
            SUCCEED();
        } else {
            EXPECT_EQ(answer, row.answer);
        }
        EXPECT_EQ(ready, row.samplesReady ? 1600u - 160u : 0u) << "less the crossfade reserve";
        if (row.wake != Wake::Destroy) {
            if (row.wake == Wake::Write) {
                ASSERT_EQ(QJPCMPriv_CloseBtToHw(pcm), QJSTATUS_OK);
            }
            // Each of the first two rows adds an opened and a closed event, so an even count means
            // this row's close has arrived. The Destroy row adds only its opened event and would
            // spoil the parity for a row after it, hence its place at the end.
            ASSERT_TRUE(waitFor([&] { return app_.count() % 2 == 0; }));
            EXPECT_EQ(QJPCMBUF_Destroy(h), QJSTATUS_OK);
        }
    }
}

// Most waits here pass 0 ms, so they can only answer from the state they find. Those with 60000 ms
// are made after the close or the destruction, where the answer must not use the timeout up.
TEST_F(PcmBufferManager, AWaitForSamplesAnswersAtOnceWhenTheyAreThereOrTheStreamIsGone)
{
    QJPCM_StreamId_t pcm = nullptr;
    QJPCMBUF_Handle_t h = open(true, QJPCM_SOURCE_MEDIA, 2, 8000, &pcm);
    ASSERT_NE(h, nullptr);
    Samples decoded(1600, 5);
    QJPCM_PcmBuffer_t block{decoded.data(), 1600};
    ASSERT_TRUE(waitFor([&] { return QJPCMPriv_WriteBtToHwInterleaved(pcm, &block) == QJSTATUS_OK; }));
    uint32_t ready = 0;
    // Tried on both sides of the limit: of 1600 samples 160 are reserve, so 1440 can be had and
    // 1441 cannot.
    EXPECT_EQ(QJPCMBUF_WaitReadSampsReady(h, 1440, 0, &ready), QJSTATUS_OK);
    EXPECT_EQ(ready, 1440u);
    EXPECT_EQ(QJPCMBUF_WaitReadSampsReady(h, 1441, 0, &ready), QJSTATUS_NO_ACTION);
    // The samples are there, yet a missing place for the count is refused.
    EXPECT_EQ(QJPCMBUF_WaitReadSampsReady(h, 400, 0, nullptr), QJSTATUS_ERROR);

    // Closed: what is left is still told; more never comes.
    ASSERT_EQ(QJPCMPriv_CloseBtToHw(pcm), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([&] { return app_.count() == 2; }));
    EXPECT_EQ(QJPCMBUF_WaitReadSampsReady(h, 1600, 60000, &ready), QJSTATUS_OK)
        << "the close hands out the crossfade reserve too";
    // One sample more than the stream will ever hold: BUSY tells the reader to stop waiting, while
    // the count still reports the 1600 it can fetch.
    EXPECT_EQ(QJPCMBUF_WaitReadSampsReady(h, 1601, 60000, &ready), QJSTATUS_BUSY);
    EXPECT_EQ(ready, 1600u);

    EXPECT_EQ(QJPCMBUF_Destroy(h), QJSTATUS_OK);
    // ready still holds 1600 from the call before, so the 0 below shows that a refused handle
    // clears it.
    EXPECT_EQ(QJPCMBUF_WaitReadSampsReady(h, 400, 60000, &ready), QJSTATUS_ERROR);
    EXPECT_EQ(ready, 0u);
    EXPECT_EQ(QJPCMBUF_WaitReadSampsReady(nullptr, 400, 0, &ready), QJSTATUS_ERROR);
}

// The capture direction: the application writes, the codec reads. After the close the writer is
// turned away.
TEST_F(PcmBufferManager, CapturedAudioIsWrittenUntilTheClose)
{
    QJPCM_StreamId_t pcm = nullptr;
    QJPCMBUF_Handle_t h = open(false, QJPCM_SOURCE_SCO, 1, 16000, &pcm);
    ASSERT_NE(h, nullptr);
    Samples mic(1040, 77);
    // Exactly the buffer: 65 ms at 16000 Hz mono are 1040 samples, which leaves no room for the
    // write that follows.
    uint32_t count = 1040;
    EXPECT_EQ(QJPCMBUF_WriteInterleaved(h, mic.data(), &count), QJSTATUS_OK);
    EXPECT_EQ(count, 1040u);
    uint32_t free = 0;
    EXPECT_EQ(QJPCMBUF_GetWriteSampsReady(h, &free), QJSTATUS_OK);
    EXPECT_EQ(free, 0u);
    count = 100;
    // A full queue makes room by dropping older frames, so the writer gets OK and isn't held up. A
    // null second buffer is accepted for the mono stream.
    EXPECT_EQ(QJPCMBUF_WriteStereo(h, mic.data(), nullptr, &count), QJSTATUS_OK) << "full: drops ahead";

    Samples sent(520);
    QJPCM_PcmBuffer_t block{sent.data(), 520};
    EXPECT_TRUE(waitFor([&] { return QJPCMPriv_ReadHwToBt(pcm, &block, 1) == QJSTATUS_OK; }));
    // All samples have the same value, so the drop just before doesn't change what is expected
    // here.
    EXPECT_EQ(sent.back(), 77);

    ASSERT_EQ(QJPCMPriv_CloseHwToBt(pcm), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([&] { return app_.count() == 2; }));
    EXPECT_EQ(app_.at(1).second.toBluetooth, 1u);
    count = 10;
    EXPECT_EQ(QJPCMBUF_WriteInterleaved(h, mic.data(), &count), QJSTATUS_BUSY);
    EXPECT_EQ(count, 0u);
}

// Destroying has two stages: the handle stops working at once, while the memory is released only
// when the clock has moved on by a second.
TEST_F(PcmBufferManager, DestroyedHandlesAreRefusedAtOnceAndFreedASecondLater)
{
    QJPCM_StreamId_t pcm = nullptr;
    QJPCMBUF_Handle_t h = open(true, QJPCM_SOURCE_MEDIA, 1, 8000, &pcm);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(QJPCMBUF_Destroy(h), QJSTATUS_OK);
    EXPECT_TRUE(logged("Destroying BtToHw stream"));
    Samples out(8);
    uint32_t count = 8;
    // The transfer calls answer QJPCMBUF_INVALID for a dead handle, whereas the queries and a
    // second destroy answer QJSTATUS_ERROR.
    EXPECT_EQ(QJPCMBUF_ReadInterleaved(h, out.data(), &count), QJPCMBUF_INVALID);
    EXPECT_EQ(QJPCMBUF_ReadStereo(h, out.data(), nullptr, &count), QJPCMBUF_INVALID);
    EXPECT_EQ(QJPCMBUF_GetReadSampsReady(h, &count), QJSTATUS_ERROR);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(QJPCMBUF_GetQjpcmId(h), nullptr);
    EXPECT_EQ(QJPCMBUF_Destroy(h), QJSTATUS_ERROR);
    // The stream layer's data for the destroyed record goes nowhere.
    QJPCM_PcmBuffer_t block{out.data(), 8};
    // The codec isn't told of the destruction: its writes keep succeeding and the data is dropped.
    EXPECT_TRUE(waitFor([&] { return QJPCMPriv_WriteBtToHwInterleaved(pcm, &block) == QJSTATUS_OK; }));
    QJLOG_SetLogLevel(7);
    // The test moves the clock by hand. The two steps add up to the 1000 ms of the delay, after
    // which the lines about the release are expected.
    QJCLOCK_Advance(999);
    QJCLOCK_Advance(1);
    EXPECT_TRUE(logged("Destroying BtToHw stream id"));
    EXPECT_TRUE(logged("(Free) pStream"));
    // Its close event later finds nothing to close.
    ASSERT_EQ(QJPCMPriv_CloseBtToHw(pcm), QJSTATUS_OK);
    EXPECT_TRUE(logged("QJPCMEVT_WR_TO_HW_STREAM_CLOSE"));
    // Still only the opened event: a stream the application destroyed itself raises no closed
    // event later.
    EXPECT_EQ(app_.count(), 1u);
    EXPECT_EQ(QJPCMBUF_Destroy(nullptr), QJSTATUS_ERROR);
    EXPECT_EQ(QJPCMBUF_Write(nullptr, nullptr, 0, &count), QJPCMBUF_INVALID);
}

// Left samples are 1 and right samples -1, so a mix-up of the channels shows in the values.
TEST_F(PcmBufferManager, ReadStereoWithOneBufferReadsOneChannel)
{
    QJPCM_StreamId_t pcm = nullptr;
    QJPCMBUF_Handle_t h = open(true, QJPCM_SOURCE_MEDIA, 2, 8000, &pcm);
    ASSERT_NE(h, nullptr);
    Samples block(1600);
    for (size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<int16_t>(i % 2 ? -1 : 1);
    }
    QJPCM_PcmBuffer_t b{block.data(), 1600};
    ASSERT_TRUE(waitFor([&] { return QJPCMPriv_WriteBtToHwInterleaved(pcm, &b) == QJSTATUS_OK; }));
    Samples left(100, 0), right(100, 0);
    // Counted in frames, one sample per buffer, unlike the interleaved calls above, where the
    // count covers both channels.
    uint32_t frames = 100;
    EXPECT_EQ(QJPCMBUF_ReadStereo(h, left.data(), nullptr, &frames), QJSTATUS_OK);
    EXPECT_EQ(left, Samples(100, 1));
    frames = 100;
    // The one-buffer read before used up whole frames, the right samples included, so this read is
    // still aligned.
    EXPECT_EQ(QJPCMBUF_ReadStereo(h, left.data(), right.data(), &frames), QJSTATUS_OK);
    EXPECT_EQ(right, Samples(100, -1));
}

// Without a hook the manager sets the volume on its queue. With one it passes the volume on and
// leaves the queue at unity.
TEST_F(PcmBufferManager, PlaybackVolumeGoesToTheQueueOrToTheHook)
{
    QJPCM_StreamId_t pcm = nullptr;
    QJPCMBUF_Handle_t h = open(true, QJPCM_SOURCE_MEDIA, 1, 8000, &pcm);
    ASSERT_NE(h, nullptr);
    // Volumes near either end snap to it: 51/1024 is about 0.05 and becomes 0, 973/1024 is about
    // 0.95 and becomes full volume, 16384. In between they are kept: 512/1024 gives 8192.
    const struct {
        uint16_t q10;
        float volume;
    } cases[] = {{51, 0.0f}, {973, 1.0f}, {512, 0.5f}};
    for (const auto& c : cases) {
        ASSERT_EQ(QJPCMPriv_SetBtToHwVolume(pcm, c.q10 / 1024.0f), QJSTATUS_OK);
        EXPECT_EQ(queueOf(h).targetVolQ14, static_cast<uint16_t>(c.volume * 16384)) << c.q10;
    }

    ASSERT_EQ(QJPCMBUF_DeInit(), QJSTATUS_OK);
    ASSERT_EQ(QJPCMBUF_InitEx(&VolumeHook::hook, nullptr), QJSTATUS_OK);
    setup(65, 120, 0);
    h = open(true, QJPCM_SOURCE_MEDIA, 1, 8000, &pcm);
    ASSERT_NE(h, nullptr);
    // The first volume arrives after the open, from another thread. Waiting for it keeps it from
    // landing behind the 0.25 set next and being taken for it by back().
    ASSERT_TRUE(waitFor([] { return !VolumeHook::heard().empty(); })) << "the volume so far, after the open";
    ASSERT_EQ(QJPCMPriv_SetBtToHwVolume(pcm, 0.25f), QJSTATUS_OK);
    // The hook gets the volume in steps of 1/1024, so 0.25 is 256. It is read without a wait,
    // which relies on the hook having run by the time the set call returns.
    EXPECT_EQ(VolumeHook::heard().back(), 256);
    EXPECT_EQ(queueOf(h).targetVolQ14, 16384) << "the manager leaves the volume alone";
}

// Settings without a callback are accepted; the refusal comes with the open.
TEST_F(PcmBufferManager, OpenWithoutAnApplicationCallbackIsRefused)
{
    QJPCMBUF_StreamSetup_t s;
    QJPCMBUF_GetDefaults(&s);
    s.eventCb = nullptr;
    ASSERT_EQ(QJPCMBUF_SetupStreamParams(QJPCM_SOURCE_MEDIA, &s, nullptr), QJSTATUS_OK);
    // The stream layer still answers an id, since the manager's refusal is found only when the
    // open event is handled. It shows in the log lines below, which end with a close event.
    QJPCM_StreamId_t pcm = QJPCMPriv_OpenBtToHw(1, QJPCM_SOURCE_MEDIA, 2, 44100, 16, 0);
    ASSERT_NE(pcm, nullptr);
    EXPECT_TRUE(logged("No callback registered for PCM Event open"));
    EXPECT_TRUE(logged("QJPCMEVT_WR_TO_HW_STREAM_OPEN event failed"));
    EXPECT_TRUE(logged("QJPCMEVT_WR_TO_HW_STREAM_CLOSE"));
    EXPECT_EQ(app_.count(), 0u);
}

// One playback and one capture stream are left neither closed nor destroyed, so that the final
// de-init has both kinds to free.
TEST_F(PcmBufferManager, TearDownFreesStreamsTheApplicationKept)
{
    QJPCM_StreamId_t pcm = nullptr;
    QJPCMBUF_Handle_t kept = open(true, QJPCM_SOURCE_MEDIA, 2, 48000, &pcm);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(open(false, QJPCM_SOURCE_SCO, 1, 16000, &pcm), nullptr);
    // A second init only counts; its de-init leaves the streams alone. The last one frees them
    // (the leak check at the end of the program holds it to that).
    ASSERT_EQ(QJPCMBUF_Init(), QJSTATUS_OK);
    ASSERT_EQ(QJPCMBUF_DeInit(), QJSTATUS_OK);
    // The count went from 1 to 2 and back to 1, so the handle must still lead to its stream. The
    // last de-init is the one in TearDown.
    EXPECT_NE(QJPCMBUF_GetQjpcmId(kept), nullptr);
}

} // namespace
} // namespace quenta::test
