// The PCM stream layer with an owner played by the test: slots, pools, the open and close jobs,
// data layouts and the volume.

#include <quenta/qjjobqueue.h>
#include <quenta/qjpcm.h>

#include "bt-stack/quenta/avaal/tests/AudioPathFixture.h"
#include "bt-stack/testing/RuntimeFixture.h"


namespace quenta::test {
namespace {

using zorv::test::waitFor;
using Samples = std::vector<int16_t>;

using Owner = PcmOwner;

// Plays the owner of the PCM layer and checks what the layer tells it. An open returns a stream at
// once, while the open event reaches the owner later through a job on the low-priority queue; data
// flows only after the owner accepts, and a close travels the same way. PcmOwner records events,
// volumes and writes from those callbacks, so the tests wait with waitFor before reading them. The
// fixture brings up the job queue before the PCM layer and takes both down in reverse. Tests
// register callbacks themselves, since some need other layouts or empty slots.
class PcmStream : public RuntimeFixture {
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        ASSERT_EQ(QJJOBQ_Init(), 0u);
        ASSERT_EQ(QJPCM_Init(), QJSTATUS_OK);
        callbacks_ = owner_.callbacks();
    }
    void TearDown() override
    {
        QJPCM_DeInit();
        // Jobs queued by the tests or by the deinit still carry pointers to owner_ and callbacks_.
        // Draining runs them while both members exist and before the queue goes away.
        EXPECT_TRUE(JobGate::drain(QJJOBQPRIO_LOW));
        QJJOBQ_DeInit();
        RuntimeFixture::TearDown();
    }

    // A later change to callbacks_ counts for a source only once that source is registered again.
    // The layout test relies on this to give the two sources different layouts.
    void registerOwner(uint32_t source = QJPCM_ALL)
    {
        ASSERT_EQ(QJPCM_RegisterEventCallbacks(source, &callbacks_, &owner_), QJSTATUS_OK);
    }
    // Opens a stream and waits until the owner has answered its open event.
    QJPCM_StreamId_t openAccepted(bool toHw, uint32_t nCh, uint32_t fs = 48000)
    {
        const std::string accepted = toHw ? "OPEN BT->HW PCM Stream" : "OPEN HW->BT PCM Stream";
        // Counting the lines already logged keeps the open line of an earlier stream from ending
        // the wait below too soon.
        const size_t before = log_.matching(accepted).size();
        QJPCM_StreamId_t s = toHw ? QJPCMPriv_OpenBtToHw(7, 1, nCh, fs, 16, 0) : QJPCMPriv_OpenHwToBt(7, 1, nCh, fs, 16, 0);
        EXPECT_NE(s, nullptr);
        // Accepted once the layer has marked it active, right after its open line.
        EXPECT_TRUE(waitFor([&] { return log_.matching(accepted).size() > before; }));
        return s;
    }

    Owner owner_;
    QJPCM_EventCallbacks_t callbacks_{};
};

TEST_F(PcmStream, RegistrationFillsTheSlotsOfItsSource)
{
    EXPECT_EQ(QJPCMPriv_OpenBtToHw(1, 0, 1, 8000, 16, 0), nullptr) << "no callbacks registered";
    // Source 0 is the SCO slot and source 1 the media slot, so this fills one and leaves the other
    // empty.
    registerOwner(QJPCM_SOURCE_SCO);
    EXPECT_EQ(QJPCMPriv_OpenBtToHw(1, 1, 1, 8000, 16, 0), nullptr) << "the media slot is still empty";
    registerOwner(QJPCM_ALL);
    QJPCM_StreamId_t media = QJPCMPriv_OpenBtToHw(1, 1, 1, 8000, 16, 0);
    EXPECT_NE(media, nullptr);
    // Null callbacks are refused even for all sources; they do not serve as a way to unregister.
    EXPECT_EQ(QJPCM_RegisterEventCallbacks(QJPCM_ALL, nullptr, nullptr), QJSTATUS_ERROR);
    QJLOG_SetAbortLevel(1);
    EXPECT_EQ(QJPCM_RegisterEventCallbacks(3, &callbacks_, nullptr), QJSTATUS_ERROR);
    // A source without a slot is refused rather than used as an index.
    EXPECT_EQ(QJPCMPriv_OpenBtToHw(1, 2, 1, 8000, 16, 0), nullptr);
    EXPECT_EQ(QJPCMPriv_OpenHwToBt(1, 5, 1, 8000, 16, 0), nullptr);
}

TEST_F(PcmStream, PoolsHoldNineAndThreeStreams)
{
    registerOwner();
    std::vector<QJPCM_StreamId_t> toHw, toBt;
    for (int i = 0; i < 9; ++i) {
        toHw.push_back(QJPCMPriv_OpenBtToHw(1, 1, 2, 44100, 16, 0));
        ASSERT_NE(toHw.back(), nullptr) << i;
    }
    // The tenth open fails at once with a null stream. The next loop still succeeds, because each
    // direction draws on its own pool.
    EXPECT_EQ(QJPCMPriv_OpenBtToHw(1, 1, 2, 44100, 16, 0), nullptr);
    EXPECT_TRUE(logged("Out of BT->HW streams"));
    for (int i = 0; i < 3; ++i) {
        toBt.push_back(QJPCMPriv_OpenHwToBt(1, 0, 1, 16000, 16, 0));
        ASSERT_NE(toBt.back(), nullptr) << i;
    }
    EXPECT_EQ(QJPCMPriv_OpenHwToBt(1, 0, 1, 16000, 16, 0), nullptr);
    EXPECT_TRUE(logged("Out of HW->BT streams"));

    // A closed record comes back 100 ms after its close event.
    ASSERT_TRUE(waitFor([&] { return owner_.eventCount() == 12; }));
    // All 12 open events (9 + 3) have arrived by now, so event 13 can only be this close.
    EXPECT_EQ(QJPCMPriv_CloseBtToHw(toHw[0]), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([&] { return owner_.eventCount() == 13; }));
    // The owner has seen the close, yet the record is still taken: a stream counts against the
    // pool until its delete job has run.
    EXPECT_EQ(QJPCMPriv_OpenBtToHw(1, 1, 2, 44100, 16, 0), nullptr) << "not before the delete job";
    // The close job queues the delete after it told the owner: the clock moves once it has.
    ASSERT_TRUE(JobGate::drain(QJJOBQPRIO_LOW));
    QJCLOCK_Advance(100);
    EXPECT_TRUE(logged("Deleting pStream"));
    EXPECT_NE(QJPCMPriv_OpenBtToHw(1, 1, 2, 44100, 16, 0), nullptr);
}

TEST_F(PcmStream, OpenIsAnnouncedOnTheJobQueueAndDataWaitsForTheOwner)
{
    registerOwner();
    JobGate gate;
    ASSERT_TRUE(gate.close(QJJOBQPRIO_LOW)) << "the open job waits behind it";
    // The owner handle needs more than 32 bits: cut to 32 it would come back as 2 and fail the
    // comparison with the event below.
    QJPCM_StreamId_t s = QJPCMPriv_OpenBtToHw(0x0000000400000002ull, 1, 2, 44100, 16, 9);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(QJPCMPriv_SetBtToHwVolume(s, 0.5f), QJSTATUS_OK) << "volume works at once";
    Samples data(8, 100);
    QJPCM_PcmBuffer_t block{data.data(), 8};
    EXPECT_EQ(QJPCMPriv_WriteBtToHwInterleaved(s, &block), QJSTATUS_ERROR) << "before the owner accepted";
    // The gate still holds the queue, so an event here would mean that the open had called the
    // owner directly from the opening thread.
    EXPECT_EQ(owner_.eventCount(), 0u);
    gate.release.set_value();
    ASSERT_TRUE(waitFor([&] { return owner_.eventCount() == 1; }));
    ASSERT_TRUE(logged("OPEN BT->HW PCM Stream"));
    const Owner::Event open = owner_.event(0);
    EXPECT_EQ(open.code, QJPCMEVT_WR_TO_HW_STREAM_OPEN);
    EXPECT_EQ(open.ownerHandle, 0x0000000400000002ull);
    EXPECT_EQ(open.stream, s);
    EXPECT_EQ(open.nCh, 2u);
    EXPECT_EQ(open.fs, 44100u);
    EXPECT_EQ(open.passThrough, 9u);
    EXPECT_EQ(open.bits, 16u);
    // The open line is logged just before the stream turns active, so the first write may still be
    // refused. Trying again closes that gap.
    ASSERT_TRUE(waitFor([&] { return QJPCMPriv_WriteBtToHwInterleaved(s, &block) == QJSTATUS_OK; }));
    // The vectors are read directly here, not through an accessor that locks, while the callbacks
    // fill them from the job queue.
    std::lock_guard<std::mutex> lock(owner_.mutex);
    // One entry comes from setting the volume before the open was accepted, the other from the
    // layer repeating it after acceptance, when the owner's handle 0x1000 is known. 0.5 becomes
    // 0.5 * 1024 = 512.
    ASSERT_EQ(owner_.volumes.size(), 2u);
    EXPECT_EQ(owner_.volumes[1], (std::pair<uintptr_t, uint16_t>{0x1000, 512})) << "the volume set so far";
    // The block length counts the samples of both channels: 8 interleaved samples become two
    // buffers of 4. They keep the value 100 although the volume is one half.
    EXPECT_EQ(owner_.writes.back(), (std::vector<Samples>{Samples(4, 100), Samples(4, 100)}))
        << "split for an owner of separate channels, not scaled for an owner with a volume callback";

    const QJPCM_StreamProps_t* props = QJPCM_GetStreamProperties(s);
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->pcmSource, 1u);
    EXPECT_EQ(props->state, QJPCM_OPEN);
}

TEST_F(PcmStream, RefusedOpenClosesTheStreamAgain)
{
    // A nonzero answer from the owner's event callback refuses the open. The caller still gets a
    // stream, because the refusal comes later, on the job queue.
    owner_.answer = 1;
    registerOwner();
    QJPCM_StreamId_t s = QJPCMPriv_OpenHwToBt(3, 0, 1, 16000, 16, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(waitFor([&] { return owner_.eventCount() == 2; }));
    EXPECT_TRUE(logged("QJPCMEVT_WR_TO_BT_STREAM_OPEN event failed"));
    EXPECT_EQ(owner_.event(1).code, QJPCMEVT_WR_TO_BT_STREAM_CLOSE);
    EXPECT_EQ(owner_.event(1).handle, 0x1000u) << "the handle value itself";
    // Once the refused stream is closed its properties are gone, so a caller holding the old
    // pointer can find out this way.
    EXPECT_EQ(QJPCM_GetStreamProperties(s), nullptr);
}

TEST_F(PcmStream, CloseEventsCarryTheHandleAsEachDirectionReadsIt)
{
    registerOwner();
    QJPCM_StreamId_t s = openAccepted(true, 2);
    EXPECT_EQ(QJPCMPriv_CloseBtToHw(s), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([&] { return owner_.eventCount() == 2; }));
    const Owner::Event close = owner_.event(1);
    EXPECT_EQ(close.code, QJPCMEVT_WR_TO_HW_STREAM_CLOSE);
    // For this direction the event carries a pointer, so an owner has to dereference it, while the
    // capture direction passes 0x1000 directly. Mixing the two up would compare an address with a
    // handle.
    EXPECT_EQ(*reinterpret_cast<uintptr_t*>(close.handle), 0x1000u) << "the address of the handle";
    EXPECT_TRUE(logged("CLOSE BT->HW PCM Stream"));
    // A closed stream is refused by the second close, by a write and by the volume query, even
    // before its record has gone back to the pool.
    EXPECT_EQ(QJPCMPriv_CloseBtToHw(s), QJSTATUS_ERROR);
    EXPECT_TRUE(logged("QJPCMPriv_CloseBtToHw() called with an invalid stream."));
    EXPECT_EQ(QJPCMPriv_CloseHwToBt(nullptr), QJSTATUS_ERROR);
    Samples data(4);
    QJPCM_PcmBuffer_t block{data.data(), 4};
    EXPECT_EQ(QJPCMPriv_WriteBtToHwInterleaved(s, &block), QJSTATUS_ERROR);
    // The error value lies outside the range 0 to 1 that a stored volume can have, so it cannot be
    // mistaken for a muted stream.
    EXPECT_EQ(QJPCMPriv_GetBtToHwVolume(s), -1.0f);
}

TEST_F(PcmStream, DataArrivesInTheLayoutTheOwnerAskedFor)
{
    callbacks_.btToHwInterleaved = 1;
    callbacks_.volumeCb = nullptr;
    registerOwner(QJPCM_SOURCE_MEDIA);
    QJPCM_StreamId_t inter = openAccepted(true, 2);
    Samples left{1, 2, 3}, right{-1, -2, -3};
    QJPCM_PcmBuffer_t split[2] = {{left.data(), 3}, {right.data(), 3}};
    // Two buffers of 3 samples reach the interleaved owner as one buffer of 6. Attempts refused
    // before the stream is active must not reach the owner, or the count of three writes below
    // would be off.
    EXPECT_TRUE(waitFor([&] { return QJPCMPriv_WriteBtToHw(inter, split) == QJSTATUS_OK; }));

    callbacks_.btToHwInterleaved = 0;
    // Only the SCO slot takes the new layout; the media stream opened above goes on receiving
    // interleaved data.
    registerOwner(QJPCM_SOURCE_SCO);
    QJPCM_StreamId_t sco = QJPCMPriv_OpenBtToHw(1, 0, 2, 16000, 16, 0);
    ASSERT_TRUE(waitFor([&] { return QJPCM_GetStreamProperties(sco) != nullptr && owner_.eventCount() == 2; }));
    Samples block(960);
    for (size_t i = 0; i < block.size(); ++i) {
        // Even positions hold +i and odd ones -i, so a swapped or shifted channel shows. After the
        // split, index 1 is sample 2 on the left and sample -3 on the right.
        block[i] = static_cast<int16_t>(i % 2 ? -static_cast<int>(i) : static_cast<int>(i));
    }
    QJPCM_PcmBuffer_t whole{block.data(), 960};
    ASSERT_TRUE(waitFor([&] { return QJPCMPriv_WriteBtToHwInterleaved(sco, &whole) == QJSTATUS_OK; }));

    // Without a volume callback the layer scales the samples itself.
    EXPECT_EQ(QJPCMPriv_SetBtToHwVolume(inter, 0.5f), QJSTATUS_OK);
    // One frame with a sample for each channel. The stored gain is 512, so 1000 * 512 / 1024 = 500
    // and 2000 becomes 1000.
    Samples loud{1000, 2000};
    QJPCM_PcmBuffer_t mono[2] = {{loud.data(), 1}, {loud.data() + 1, 1}};
    EXPECT_EQ(QJPCMPriv_WriteBtToHw(inter, mono), QJSTATUS_OK);

    std::lock_guard<std::mutex> lock(owner_.mutex);
    ASSERT_EQ(owner_.writes.size(), 3u);
    EXPECT_EQ(owner_.writes[0], (std::vector<Samples>{{1, -1, 2, -2, 3, -3}}));
    ASSERT_EQ(owner_.writes[1].size(), 2u);
    EXPECT_EQ(owner_.writes[1][0].size(), 480u);
    EXPECT_EQ(owner_.writes[1][1][1], -3);
    EXPECT_EQ(owner_.writes[1][0][1], 2);
    EXPECT_EQ(owner_.writes[2], (std::vector<Samples>{{500, 1000}}));
}

TEST_F(PcmStream, CaptureReadsNeedTheOwnersLayout)
{
    registerOwner();
    QJPCM_StreamId_t s = openAccepted(false, 2);
    Samples a(4), b(4);
    QJPCM_PcmBuffer_t two[2] = {{a.data(), 4}, {b.data(), 4}};
    EXPECT_TRUE(waitFor([&] { return QJPCMPriv_ReadHwToBt(s, two, 2) == QJSTATUS_OK; }));
    // The test owner fills the second channel with 2, which proves that the second buffer was
    // handed over and not just the first.
    EXPECT_EQ(b, Samples(4, 2));
    QJLOG_SetAbortLevel(1);
    EXPECT_EQ(QJPCMPriv_ReadHwToBt(s, two, 1), QJSTATUS_ERROR) << "one buffer only for interleaved capture";
    EXPECT_EQ(QJPCMPriv_ReadHwToBt(s, nullptr, 2), QJSTATUS_ERROR);

    // The changed layout has to be registered before the next open; the new stream is then read
    // with a single buffer.
    callbacks_.hwToBtInterleaved = 1;
    registerOwner();
    QJPCM_StreamId_t inter = openAccepted(false, 2);
    EXPECT_TRUE(waitFor([&] { return QJPCMPriv_ReadHwToBt(inter, two, 1) == QJSTATUS_OK; }));
    EXPECT_EQ(QJPCMPriv_SetBtToHwVolume(inter, 1.0f), QJSTATUS_ERROR) << "capture streams have no volume";
}

TEST_F(PcmStream, VolumeIsStoredInQ10)
{
    registerOwner();
    QJPCM_StreamId_t s = QJPCMPriv_OpenBtToHw(1, 1, 2, 48000, 16, 0);
    // The volume is limited to 0 through 1 and kept in steps of 1/1024. 0.25 and 0.5 are the exact
    // steps 256 and 512, so they come back without rounding.
    const std::pair<float, float> cases[] = {{0.5f, 0.5f}, {1.5f, 1.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f}};
    for (const auto& [set, got] : cases) {
        EXPECT_EQ(QJPCMPriv_SetBtToHwVolume(s, set), QJSTATUS_OK);
        EXPECT_FLOAT_EQ(QJPCMPriv_GetBtToHwVolume(s), got) << set;
    }
}

TEST_F(PcmStream, DeInitWithAnOpenStreamStillTellsTheOwner)
{
    registerOwner();
    openAccepted(true, 2);
    // The deinit itself closes the open stream and the owner still gets its close event, but no
    // delete job follows. TearDown then calls QJPCM_DeInit once more.
    EXPECT_EQ(QJPCM_DeInit(), QJSTATUS_OK);
    EXPECT_TRUE(logged("Attempting to close BtToHw stream"));
    ASSERT_TRUE(waitFor([&] { return owner_.eventCount() == 2; }));
    EXPECT_EQ(owner_.event(1).code, QJPCMEVT_WR_TO_HW_STREAM_CLOSE);
    EXPECT_TRUE(logged("Module deinitialized. Do not start delete job for pStream"));
}

TEST_F(PcmStream, AStopWithACloseStillQueuedTellsTheOwnerAndKeepsNothing)
{
    registerOwner();
    QJPCM_StreamId_t s = openAccepted(true, 2);
    ASSERT_EQ(QJPCMPriv_CloseBtToHw(s), QJSTATUS_OK);
    // Nothing holds the queue here, so the close job may run before or after this call. The checks
    // hold for both orders.
    EXPECT_EQ(QJPCM_DeInit(), QJSTATUS_OK);
    ASSERT_TRUE(waitFor([&] { return owner_.eventCount() == 2; }));
    EXPECT_EQ(owner_.event(1).code, QJPCMEVT_WR_TO_HW_STREAM_CLOSE);
}

TEST_F(PcmStream, ChannelConversionsAndScaling)
{
    Samples l{1, 2}, r{3, 4}, out(4, 0);
    QJPCM_PcmBuffer_t src[2] = {{l.data(), 2}, {r.data(), 2}};
    QJPCM_PcmBuffer_t dest{out.data(), 4};
    EXPECT_TRUE(QJPCMPriv_Interleave16(src, 2, &dest));
    EXPECT_EQ(out, (Samples{1, 3, 2, 4}));
    QJPCM_PcmBuffer_t small{out.data(), 3};
    // The source changes first, so that even a partial copy into the short buffer would show in
    // out. The call still returns true, so its result does not tell a caller that data was copied.
    l = {9, 9};
    EXPECT_TRUE(QJPCMPriv_Interleave16(src, 2, &small));
    EXPECT_EQ(out, (Samples{1, 3, 2, 4})) << "does not fit: nothing copied";
    EXPECT_FALSE(QJPCMPriv_Interleave16(nullptr, 2, &dest));
    Samples a(2), b(2);
    QJPCM_PcmBuffer_t back[2] = {{a.data(), 2}, {b.data(), 2}};
    EXPECT_TRUE(QJPCMPriv_Deinterleave16(&dest, back, 2));
    EXPECT_EQ(a, (Samples{1, 2}));
    EXPECT_EQ(b, (Samples{3, 4}));
    EXPECT_FALSE(QJPCMPriv_Deinterleave16(&dest, nullptr, 2));

    Samples s{1000, -1000, 3};
    // The second buffer has a count but no data, and scaling has to pass over it.
    QJPCM_PcmBuffer_t bufs[2] = {{s.data(), 3}, {nullptr, 5}};
    QJPCMPriv_ScaleVolume(512, bufs, 2);
    // 3 * 512 / 1024 is 1.5, and the fraction is dropped.
    EXPECT_EQ(s, (Samples{500, -500, 1}));
    EXPECT_EQ(QJPCMPriv_DataTypeToBytes(16), 2u);
    EXPECT_EQ(QJPCMPriv_DataTypeToBytes(32), 4u);
    // A width without a whole sample type yields 0 bytes, which a caller must not use as a
    // divisor.
    EXPECT_EQ(QJPCMPriv_DataTypeToBytes(24), 0u);
}

} // namespace
} // namespace quenta::test
