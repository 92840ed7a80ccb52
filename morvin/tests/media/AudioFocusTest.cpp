// Tests of the audio focus on an event loop of the test.

#include "morvin/impl/EngineEvents.h"
#include "morvin/impl/SystemRunState.h"
#include "morvin/impl/media/CAudioHandlerEngine.h"
#include "morvin/impl/media/HiCarAudioImpl.h"
#include "morvin/tests/ManualClock.h"
#include "morvin/tests/RecordingLoop.h"
#include "morvin/tests/media/MediaRig.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace morvin::test {
namespace {

struct Queued {
    int stream;
    int focus;
    bool operator==(const Queued& other) const { return stream == other.stream && focus == other.focus; }
};

// The audio-focus part on an event loop of the test: a request's event and the delayed media
// focus reach the loop's sink, which hands the delayed one back as the connected state does.
class AudioFocus : public ::testing::Test {
protected:
    void SetUp() override
    {
        MediaFolders::get();
        mSink.onEvent = [](CEvent& event) {
            if (event.getEventId() == HICAR_EV_MEDIA_FOCUS_DELAY) {
                HiCarAudioImpl::requestAudioFocusCallback(100, 2, true);
            }
        };
        mManager.Initialize();
        drain();
        HicarSystemRunState& run = HicarSystemRunState::getInstance();
        run.callState.set(0);
        run.voiceState.set(0);
        run.currentAudioSource.set(0);
        mWeChatFlag = false;
        focus().setAudioFocus(0);
        focus().setStreamType(-1);
        CAudioHandlerEngine::getInstance().releaseAudioSource();
    }
    void TearDown() override { drain(); }

    static HiCarAudioImpl& focus() { return HiCarAudioImpl::m_instance; }

    // Every request waiting for the listener, oldest first; each is answered as refused.
    static std::vector<Queued> drain()
    {
        std::vector<Queued> queued;
        while (!focus().reqIsEmpty()) {
            const AudioRequestStruct request = focus().popReqData();
            queued.push_back({request.streamType, request.focusType});
            focus().audioFocusResponse(request.requestId, false, 0);
        }
        return queued;
    }
    // Lets the loop handle what was posted so far (what it posts while handling that may follow
    // the marker); answers the event handled last before the marker.
    Seen settle()
    {
        const std::size_t before = mSink.seen().size();
        CEventManager::post(HICAR_TEST_MARKER, 0, false);
        std::vector<Seen> seen;
        std::size_t marker = 0;
        const bool handled = zorv::test::waitFor([&] {
            seen = mSink.seen();
            for (marker = before; marker < seen.size(); ++marker) {
                if (seen[marker].eventId == HICAR_TEST_MARKER) {
                    return true;
                }
            }
            return false;
        });
        EXPECT_TRUE(handled);
        return handled && marker > 0 ? seen[marker - 1] : Seen{};
    }

    static constexpr unsigned HICAR_TEST_MARKER = 0x10EFFF0;
    // The process's manual clock, installed before the case's loop and before its first
    // request: a case that starts a timer before it first looks at the clock would otherwise
    // start it on the real clock when no case before it installed the manual one.
    struct SharedClock {
        SharedClock() { sharedClock(); }
        ManualClock& clock() { return sharedClock(); }
    } mClock;
    RecordingSink mSink;
    TestEventManager mManager{&mSink};
};

struct FocusRow {
    const char* name;
    int stream, focus;
    bool adjust;
    int callState, voiceState;
    bool flag;
    std::vector<Queued> queued;  // the requests that reach the queue at once
    bool flagAfter;
    bool delayed;                // the 300 ms timer started
};

TEST_F(AudioFocus, RequestsAreAdjustedToTheCallAndVoiceState)
{
    const FocusRow rows[] = {
        {"without adjustment a call's request stays", 0, 2, false, 2, 0, false, {{0, 2}}, false, false},
        {"without adjustment a voice request stays", 1, 2, false, 0, 1, false, {{1, 2}}, false, false},
        {"a voice-message request only sets the flag", 5, 1, true, 0, 0, false, {}, true, false},
        {"a message during a VoIP call becomes a call's", 3, 2, true, 4, 0, false, {{0, 2}}, false, false},
        {"a message while idle waits for the delay", 3, 2, true, 0, 0, false, {}, false, true},
        {"a message during a phone call stays", 3, 2, true, 2, 0, false, {{3, 2}}, false, false},
        {"the delayed media focus without voice", 100, 2, true, 0, 0, false, {{3, 1}}, false, false},
        {"the delayed media focus after a voice message", 100, 2, true, 0, 1, true, {{3, 2}}, false, false},
        {"the delayed media focus while woken", 100, 2, true, 0, 1, false, {{1, 2}}, false, false},
        {"the delayed media focus with the flag", 100, 2, true, 0, 0, true, {{3, 2}}, false, false},
        {"a voice request during a call", 1, 2, true, 2, 0, false, {{2, 2}}, false, false},
        {"a transient exclusive request", 4, 2, true, 0, 0, false, {{3, 1}}, false, false},
        {"any other pair stays and clears the flag", 7, 3, true, 0, 0, true, {{7, 3}}, false, false},
    };
    HicarSystemRunState& run = HicarSystemRunState::getInstance();
    for (const FocusRow& row : rows) {
        SCOPED_TRACE(row.name);
        run.callState.set(row.callState);
        run.voiceState.set(row.voiceState);
        mWeChatFlag = row.flag;
        const std::size_t timers = mClock.clock().pendingTimers();
        EXPECT_EQ(HiCarAudioImpl::requestAudioFocusCallback(row.stream, row.focus, row.adjust), 0);
        EXPECT_EQ(drain(), row.queued);
        EXPECT_EQ(mWeChatFlag.load(), row.flagAfter);
        EXPECT_EQ(mClock.clock().pendingTimers() - timers, row.delayed ? 1u : 0u);
        mClock.clock().fireTimers();
        settle();
        drain();
    }
}

TEST_F(AudioFocus, AMessageWhileIdleIsRequestedAfterTheDelay)
{
    EXPECT_EQ(HiCarAudioImpl::requestAudioFocusCallback(3, 2, true), 0);
    EXPECT_TRUE(focus().reqIsEmpty());
    ASSERT_FALSE(mClock.clock().timerDelays().empty());
    ASSERT_EQ(mClock.clock().timerDelays().back(), 300000u);
    mClock.clock().fireTimers();
    ASSERT_TRUE(zorv::test::waitFor([] { return !focus().reqIsEmpty(); }));
    EXPECT_EQ(drain(), (std::vector<Queued>{{3, 1}}));
}

TEST_F(AudioFocus, NoSecondRequestWhenTheFocusIsHeld)
{
    HicarSystemRunState& run = HicarSystemRunState::getInstance();
    // During a VoIP call with HiCar's call focus granted.
    run.callState.set(4);
    run.currentAudioSource.set(5);
    focus().setAudioFocus(2);
    focus().setStreamType(0);
    EXPECT_EQ(HiCarAudioImpl::requestAudioFocusCallback(3, 2, true), 0);
    EXPECT_TRUE(focus().reqIsEmpty());
    // While woken with the speech channel open.
    run.callState.set(0);
    run.voiceState.set(1);
    CAudioHandlerEngine::getInstance().OpenAudioChannel(2);
    EXPECT_EQ(HiCarAudioImpl::requestAudioFocusCallback(100, 2, true), 0);
    EXPECT_TRUE(focus().reqIsEmpty());
}

TEST_F(AudioFocus, IdsRunFromOneTo1025)
{
    std::int32_t id = HiCarAudioImpl::getRequestId();
    for (int i = 0; i < 1100 && id != 1025; ++i) {
        id = HiCarAudioImpl::getRequestId();
    }
    ASSERT_EQ(id, 1025);
    EXPECT_EQ(HiCarAudioImpl::getRequestId(), 1);
    EXPECT_EQ(HiCarAudioImpl::getRequestId(), 2);
}

TEST_F(AudioFocus, MoreThan1024WaitingRequestsAreDropped)
{
    for (int i = 0; i < 1025; ++i) {
        HiCarAudioImpl::requestAudioFocusCallback(0, 2, false);
    }
    EXPECT_EQ(focus().getRequestTotalSize(), 1025u);
    // Handed to the listener and not yet answered, they count as well.
    const AudioRequestStruct handedOn = focus().popReqData();
    EXPECT_EQ(HiCarAudioImpl::requestAudioFocusCallback(1, 2, false), 0);
    EXPECT_EQ(focus().getRequestTotalSize(), 1025u);
    const std::vector<Queued> queued = drain();
    EXPECT_EQ(queued.size(), 1024u);
    EXPECT_EQ(queued.back(), (Queued{0, 2}));
    focus().audioFocusResponse(handedOn.requestId, false, 0);
    EXPECT_EQ(focus().getRequestTotalSize(), 0u);
}

TEST_F(AudioFocus, AnswersGrantedRefusedAndUnknown)
{
    HiCarAudioImpl::requestAudioFocusCallback(0, 2, false);
    HiCarAudioImpl::requestAudioFocusCallback(1, 2, false);
    const AudioRequestStruct first = focus().popReqData();
    const AudioRequestStruct second = focus().popReqData();
    focus().audioFocusResponse("no such id", true, 261);
    EXPECT_EQ(focus().getRequestTotalSize(), 2u);

    focus().audioFocusResponse(first.requestId, true, 262);
    EXPECT_EQ(focus().getAudioFocus(), 2);
    EXPECT_EQ(focus().getStreamType(), 0);
    EXPECT_EQ(HicarSystemRunState::getInstance().currentAudioSource.get(), 5);
    EXPECT_EQ(CAudioHandlerEngine::getInstance().streamId(), 4u);  // the call's channel was enabled
    EXPECT_EQ(focus().getRequestTotalSize(), 1u);

    focus().audioFocusResponse(second.requestId, false, 261);
    EXPECT_EQ(focus().getStreamType(), -1);
    EXPECT_EQ(focus().getAudioFocus(), 2);  // a refusal keeps the focus
    EXPECT_EQ(focus().getRequestTotalSize(), 0u);
    focus().audioFocusResponse(second.requestId, true, 261);  // answered already: ignored
    EXPECT_EQ(focus().getStreamType(), -1);
}

TEST_F(AudioFocus, StreamIdsMapOntoChannels)
{
    const std::pair<int, int> rows[] = {{261, 1}, {262, 4}, {263, 5}, {264, 2}, {265, 3}, {266, 6}, {623, 0}, {0, 0}};
    for (const auto& row : rows) {
        EXPECT_EQ(HiCarAudioImpl::channelOfStream(row.first), row.second) << row.first;
    }
    focus().onAudioChannelChanged(262, true);
    EXPECT_EQ(CAudioHandlerEngine::getInstance().channelStatus(), 1u << 3);
    focus().onAudioChannelChanged(623, true);
    EXPECT_EQ(CAudioHandlerEngine::getInstance().channelStatus(), 1u << 3);
    focus().onAudioChannelChanged(262, false);
    EXPECT_EQ(CAudioHandlerEngine::getInstance().channelStatus(), 0u);
}

TEST_F(AudioFocus, MicrophoneStatesGoThroughTheLoop)
{
    HiCarAudioImpl::setMicState(268);
    const Seen notice = settle();
    EXPECT_EQ(notice.eventId, HICAR_EV_MIC_STATE_NOTIFY);
    EXPECT_EQ(notice.parameter, 268u);
    // The speech input is reported 100 ms later.
    const std::size_t timers = mClock.clock().pendingTimers();
    HiCarAudioImpl::setMicState(267);
    EXPECT_EQ(mClock.clock().pendingTimers(), timers + 1);
    EXPECT_EQ(mClock.clock().timerDelays().back(), 100000u);
    mClock.clock().fireTimers();
    EXPECT_EQ(settle().eventId, HICAR_EV_MIC_STATE_DELAY);
}

} // namespace
} // namespace morvin::test
