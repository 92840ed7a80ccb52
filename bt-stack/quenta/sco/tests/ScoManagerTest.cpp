// The SCO manager with two hands-free handlers played by the test, in the library started on the
// fake controller: one pending request across all handlers, the start step's answers, codec
// registrations, the CVSD fallback while another handler runs mSBC, codec negotiation while audio
// is up, and a handler that leaves with its request pending.

#include "bt-stack/quenta/call/tests/CallLibrary.h"

#include <quenta/qjhwal.h>
#include <quenta/qjscomgr.h>

#include <atomic>
#include <functional>

namespace quenta::test {
namespace {

// Plays two handlers of the SCO manager against a library started once for the suite, and checks
// the callbacks the manager sends, the statuses it returns, the log and the commands that reach
// the controller. A request is posted, the scheduled callback arrives, the case calls the start
// step, and an answer of 2 is followed by a completion callback. Callbacks arrive on the manager's
// context and are appended to one locked list, which the cases poll by position or by content. The
// hardware's codec outlives a case, so cases that depend on it set it first.
struct ScoEvent {
    uint8_t id;
    uint32_t event;
    QJSCOMGR_CbStatus status;
};

// Guards scoEvents; the manager's callbacks record, the case's thread reads.
std::mutex scoMutex;
// The list only grows between two clears, so an index taken from its size stays valid as the
// position of the next callback.
std::vector<ScoEvent> scoEvents;
// What a case does inside a handler's callback, on the manager's context, before it returns.
std::function<void(const ScoEvent&)> duringCallback;

// Copies the event by value, records it, then runs the case's hook. The record no longer depends
// on the status pointer once the callback has returned.
void onSco(QJSCOMGR_Handler* handler, uint32_t event, const QJSCOMGR_CbStatus* status)
{
    const ScoEvent seen{handler->serviceId.id, event, *status};
    std::function<void(const ScoEvent&)> during;
    {
        std::lock_guard<std::mutex> lock(scoMutex);
        scoEvents.push_back(seen);
        // The hook is copied under the lock and run after it is released. The mutex is not
        // recursive, so a hook that called setDuringCallback or scoSeen with the lock held would
        // deadlock.
        during = duringCallback;
    }
    if (during) {
        during(seen);
    }
}

void setDuringCallback(std::function<void(const ScoEvent&)> during)
{
    std::lock_guard<std::mutex> lock(scoMutex);
    duringCallback = std::move(during);
}

// Returns a copy, so a case can walk the events while the manager keeps adding new ones.
std::vector<ScoEvent> scoSeen()
{
    std::lock_guard<std::mutex> lock(scoMutex);
    return scoEvents;
}

// Both handlers use this same remote, so events are told apart by service id alone.
const uint8_t kRemote[7] = {1, 2, 3, 4, 5, 6, 0};

// The library starts once for the whole suite, while the manager and its two handlers are set up
// afresh for each case. State below the manager, such as the codec the controller runs, therefore
// carries over from one case to the next.
class ScoManager : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CallLibrary::get().start(); }
    static void TearDownTestSuite() { CallLibrary::get().stop(); }

    void SetUp() override
    {
        {
            // The lock is held for the clear alone, so callbacks are not blocked during the wait
            // for the log below.
            std::lock_guard<std::mutex> lock(scoMutex);
            scoEvents.clear();
        }
        // The lines of the case before, still on their way to the log handler, are not this
        // case's: they are let in before the log is forgotten.
        ASSERT_TRUE(CallLibrary::get().logCaughtUp());
        CallLibrary::get().forget();
        ASSERT_EQ(QJSCOMGR_Init(), QJSTATUS_OK);
        for (uint8_t i = 0; i < 2; ++i) {
            handler_[i] = QJSCOMGR_Handler{};
            // The service id is the handler's index, which is what onSco records: an event with id
            // 1 belongs to handler_[1].
            ASSERT_EQ(QJSCOMGR_RegisterHandler(&handler_[i], QUENTA_ServiceId{i, QUENTA_SERVICE_CALL}, 0, &pcm_, onSco),
                      QJSTATUS_OK);
        }
    }

    void TearDown() override
    {
        // The hook goes first, so that a callback arriving while the handlers leave cannot run a
        // finished case's code.
        setDuringCallback(nullptr);
        // A case that stopped early leaves the controller answering as usual.
        CallLibrary::get().controller().releaseAnswers();
        for (QJSCOMGR_Handler& h : handler_) {
            // The result is not checked, because a case may already have deregistered a handler,
            // and a second call then answers QJSTATUS_ERROR.
            QJSCOMGR_DeregisterHandler(&h);
        }
        // Expecting QJSTATUS_OK obliges each case to leave the manager initialised; a case that
        // stops it has to start it again.
        EXPECT_EQ(QJSCOMGR_DeInit(), QJSTATUS_OK);
        EXPECT_THAT(CallLibrary::get().logView(), ::testing::Not(zorv::test::Logged("Assert failed")));
    }

    // Waits for the callback `index` (0 the first) and answers it.
    static ScoEvent nth(size_t index)
    {
        // An index needs one more event than its value: nth(2) waits until three callbacks are
        // recorded.
        EXPECT_TRUE(advanceUntil([&] { return scoSeen().size() > index; }));
        const std::vector<ScoEvent> seen = scoSeen();
        // After a timeout the id and event are 255, which match no handler or expected event, so
        // the caller's comparisons fail without an out-of-range read.
        return index < seen.size() ? seen[index] : ScoEvent{255, 255, {}};
    }

    // The first callback of handler `i` with `event` for `functionId`; event 255 when none came.
    static ScoEvent firstOf(uint8_t i, uint32_t event, uint32_t functionId)
    {
        ScoEvent found{255, 255, {}};
        // The wait's result is not checked here, unlike in nth. Callers see a timeout as id 255
        // and assert on the id.
        advanceUntil([&] {
            // The search starts at the oldest event and the earliest match wins. A case that
            // repeats the same request for a handler must clear the list first, or it gets the
            // earlier answer.
            for (const ScoEvent& e : scoSeen()) {
                if (e.id == i && e.event == event && e.status.functionId == functionId) {
                    found = e;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    static QJSCOMGR_RequestParams connectParams(uint16_t codec)
    {
        // Zeroed first, so the fields not set here have a known value.
        QJSCOMGR_RequestParams p{};
        p.connect.codecId = codec;
        p.connect.scoHandle = 0x80;
        return p;
    }

    // Brings handler `i` up with an audio link of `codec`, as the call service would.
    void linkUp(uint8_t i, uint16_t codec)
    {
        QJSCOMGR_ServiceConnected(&handler_[i], kRemote, TRUE);
        // Taken before the post, so nth(before) is the first callback recorded from here on. With
        // three events already seen, it waits for the fourth.
        const size_t before = scoSeen().size();
        const QJSCOMGR_RequestParams p = connectParams(codec);
        ASSERT_EQ(QJSCOMGR_PostScoRequest(&handler_[i], 128, 0, &p), QJSTATUS_OK);
        ASSERT_EQ(nth(before).event, QJSCOMGR_EVENT_REQUEST_SCHEDULED);
        // An answer of 2 means the request is under way and its result comes later in a completion
        // callback, which the loop below waits for.
        ASSERT_EQ(QJSCOMGR_StartScoRequest(&handler_[i], 128, 0, &p), 2u);
        ASSERT_TRUE(advanceUntil([&] {
            for (const ScoEvent& e : scoSeen()) {
                if (e.id == i && e.event == QJSCOMGR_EVENT_REQUEST_COMPLETE && e.status.functionId == 128) {
                    return true;
                }
            }
            return false;
        }));
        // The completed request is not the end of the sequence: the test, in the service's place,
        // also reports the audio link, and the check after it expects the handler to count as
        // active from then on.
        QJSCOMGR_ServiceAudioConnected(&handler_[i], 0x0101, kRemote, 0);
        ASSERT_TRUE(QJSCOMGR_IsScoActive(&handler_[i]));
    }

    pcmSettings pcm_{};
    // The manager is given the addresses of these handlers and writes the registered and selected
    // codec into them, so they must stay in place until TearDown has deregistered them.
    QJSCOMGR_Handler handler_[2]{};
};

TEST_F(ScoManager, StartsOnceAndStopsOnce)
{
    EXPECT_EQ(QJSCOMGR_Init(), QJSTATUS_OK) << "a second start changes nothing";
    // Both handlers leave before the manager is stopped, the same order as in TearDown.
    for (QJSCOMGR_Handler& h : handler_) {
        EXPECT_EQ(QJSCOMGR_DeregisterHandler(&h), QJSTATUS_OK);
    }
    EXPECT_EQ(QJSCOMGR_DeregisterHandler(&handler_[0]), QJSTATUS_ERROR) << "not registered";
    EXPECT_EQ(QJSCOMGR_DeInit(), QJSTATUS_OK);
    EXPECT_EQ(QJSCOMGR_DeInit(), QJSTATUS_NO_ACTION);
    // Started again, and the handlers registered again below, because TearDown expects a running
    // manager that it can stop.
    ASSERT_EQ(QJSCOMGR_Init(), QJSTATUS_OK);
    // These entry points return 0 even though they do nothing, so the log line is what shows the
    // refusal.
    EXPECT_EQ(QJSCOMGR_EnableStackAudio(nullptr), 0u);
    EXPECT_EQ(QJSCOMGR_SetStackOutputVolume(nullptr), 0u);
    EXPECT_TRUE(waitFor([] { return CallLibrary::get().logHas("Function called in wrong configuration."); }));
    for (uint8_t i = 0; i < 2; ++i) {
        ASSERT_EQ(QJSCOMGR_RegisterHandler(&handler_[i], QUENTA_ServiceId{i, QUENTA_SERVICE_CALL}, 0, &pcm_, onSco),
                  QJSTATUS_OK);
    }
    // Registering a handler that is already registered is an error, not a silent success.
    EXPECT_EQ(QJSCOMGR_RegisterHandler(&handler_[0], QUENTA_ServiceId{0, QUENTA_SERVICE_CALL}, 0, &pcm_, onSco),
              QJSTATUS_ERROR);
}

TEST_F(ScoManager, OneRequestRunsAtATimeAcrossTheHandlers)
{
    const QJSCOMGR_RequestParams cvsd = connectParams(QJSCOMGR_CODEC_CVSD);
    ASSERT_EQ(QJSCOMGR_PostScoRequest(&handler_[0], 128, 0, &cvsd), QJSTATUS_OK);
    // Source 1, unlike handler 0's source 0, lets the check on functionSrc below show that the
    // queued request kept its own parameters.
    ASSERT_EQ(QJSCOMGR_PostScoRequest(&handler_[1], 128, 1, &cvsd), QJSTATUS_OK);
    const ScoEvent first = nth(0);
    EXPECT_EQ(first.id, 0);
    EXPECT_EQ(first.event, QJSCOMGR_EVENT_REQUEST_SCHEDULED);
    EXPECT_EQ(first.status.reqCbData.connect.codecId, QJSCOMGR_CODEC_CVSD);
    // The same repeated post gets two answers: QJSTATUS_NO_ACTION while the handler's request is
    // pending, QJSTATUS_BUSY while it is still in the queue.
    EXPECT_EQ(QJSCOMGR_PostScoRequest(&handler_[0], 128, 0, &cvsd), QJSTATUS_NO_ACTION) << "its connect is pending";
    EXPECT_EQ(QJSCOMGR_PostScoRequest(&handler_[1], 128, 1, &cvsd), QJSTATUS_BUSY) << "already queued";
    EXPECT_TRUE(QJSCOMGR_IsRequestQueued(&handler_[1], 128));
    // Without this wait the count below could pass merely because a second callback was still on
    // its way.
    ASSERT_TRUE(waitFor(librarySettled));
    EXPECT_EQ(scoSeen().size(), 1u) << "the second waits for the first";

    EXPECT_EQ(QJSCOMGR_StartScoRequest(&handler_[0], 128, 0, &cvsd), 2u);
    const ScoEvent done = nth(1);
    EXPECT_EQ(done.id, 0);
    EXPECT_EQ(done.event, QJSCOMGR_EVENT_REQUEST_COMPLETE);
    EXPECT_EQ(done.status.status, 0u);
    // Handler 1 is scheduled after handler 0's completion: the end of one request is what lets the
    // next one out of the queue.
    const ScoEvent second = nth(2);
    EXPECT_EQ(second.id, 1);
    EXPECT_EQ(second.event, QJSCOMGR_EVENT_REQUEST_SCHEDULED);
    EXPECT_EQ(second.status.functionSrc, 1u);
    EXPECT_FALSE(QJSCOMGR_IsRequestQueued(&handler_[1], 128)) << "pending, no longer queued";
    // A scheduled request the handler cannot start has to be reported, as it gets no completion of
    // its own; the status given here appears in the log line below.
    QJSCOMGR_StartScoRequestFailed(&handler_[1], 128, 1);
    EXPECT_TRUE(waitFor([] { return CallLibrary::get().logHas("Unable to start audio request. FID: 128, Status: 1"); }));
}

TEST_F(ScoManager, TheStartStepAnswersWithKitStatuses)
{
    const QJSCOMGR_RequestParams cvsd = connectParams(QJSCOMGR_CODEC_CVSD);
    EXPECT_EQ(QJSCOMGR_StartScoRequest(&handler_[0], 128, 0, &cvsd), 1u) << "nothing pending";
    // Missing parameters answer 18 although nothing is pending either, so for a connect the
    // parameters are checked before the pending request.
    EXPECT_EQ(QJSCOMGR_StartScoRequest(&handler_[0], 128, 0, nullptr), 18u);
    EXPECT_EQ(QJSCOMGR_StartScoRequest(&handler_[0], 132, 0, nullptr), 13u);
    // A disconnect (129) takes no parameters and answers 0 with nothing pending.
    EXPECT_EQ(QJSCOMGR_StartScoRequest(&handler_[0], 129, 0, nullptr), 0u);
    EXPECT_EQ(QJSCOMGR_PostScoRequest(&handler_[0], 128, 0, nullptr), QJSTATUS_ERROR);
    // Unlike 128 to 130 and 132, the id 131 is not one the manager accepts. None of the calls so
    // far may cause a callback, since nth(0) below has to be the authorize request.
    EXPECT_EQ(QJSCOMGR_PostScoRequest(&handler_[0], 131, 0, nullptr), QJSTATUS_NOT_FOUND);

    // An authorize without the phone's request is refused; one that rejects completes at once.
    QJSCOMGR_RequestParams reject{};
    reject.authorize.rejectFlag = 1;
    reject.authorize.codecId = QJSCOMGR_CODEC_CVSD;
    ASSERT_EQ(QJSCOMGR_PostScoRequest(&handler_[0], 130, 1, &reject), QJSTATUS_OK);
    ASSERT_EQ(nth(0).status.functionId, 130u);
    // The refused start also ends the pending request without a completion callback: the same
    // request can be posted again below, and nth(1) is its scheduling.
    EXPECT_EQ(QJSCOMGR_StartScoRequest(&handler_[0], 130, 1, &reject), 13u);
    // Stands for the phone's request that the authorize answers. The same start that gave 13 above
    // now gives 2.
    QJSCOMGR_SetScoAuthorizePending(&handler_[0]);
    ASSERT_EQ(QJSCOMGR_PostScoRequest(&handler_[0], 130, 1, &reject), QJSTATUS_OK);
    ASSERT_EQ(nth(1).event, QJSCOMGR_EVENT_REQUEST_SCHEDULED);
    EXPECT_EQ(QJSCOMGR_StartScoRequest(&handler_[0], 130, 1, &reject), 2u);
    const ScoEvent done = nth(2);
    EXPECT_EQ(done.event, QJSCOMGR_EVENT_REQUEST_COMPLETE);
    EXPECT_EQ(done.status.status, 0u);
    // The request was posted with a reject reason of zero; the manager filled in 13.
    EXPECT_EQ(done.status.reqCbData.authorize.rejectReason, 13);
    EXPECT_FALSE(QJSCOMGR_IsScoAuthorizePending(&handler_[0]));
}

// Every audio request of a call is scheduled: a step of the log, not a warning.
TEST_F(ScoManager, AScheduledRequestIsAStepOfTheLog)
{
    linkUp(0, QJSCOMGR_CODEC_CVSD);
    // The exact count below needs the log lines already sent to have reached the handler,
    // otherwise a late one would be missed.
    ASSERT_TRUE(CallLibrary::get().logCaughtUp());
    EXPECT_EQ(CallLibrary::get().logCount("Schedule execution function (id: 0)"), 1u);
    EXPECT_EQ(CallLibrary::get().logLevelOf("Schedule execution function (id: 0)"), QJLOG_LEVEL_DEBUG);
}

TEST_F(ScoManager, ACvsdLinkLimitsTheOthersToCvsdUntilTheLastLinkGoesDown)
{
    linkUp(0, QJSCOMGR_CODEC_CVSD);
    // The other handler (not connected) is told to offer CVSD alone, as the link comes up.
    ScoEvent cvsdOnly{255, 255, {}};
    // Found by its event and not by position, so the case does not depend on whether it comes
    // before or after the connect's completion.
    ASSERT_TRUE(advanceUntil([&] {
        for (const ScoEvent& e : scoSeen()) {
            if (e.event == QJSCOMGR_EVENT_REGISTER_CODECS) {
                cvsdOnly = e;
                return true;
            }
        }
        return false;
    }));
    EXPECT_EQ(cvsdOnly.id, 1);
    EXPECT_EQ(cvsdOnly.status.reqCbData.registerCodecs.number, 1);
    EXPECT_EQ(cvsdOnly.status.reqCbData.registerCodecs.codecIds[0], QJSCOMGR_CODEC_CVSD);
    // The manager also records the restriction in the handler itself, although that handler has no
    // connection.
    EXPECT_EQ(handler_[1].registeredCodecId, QJSCOMGR_CODEC_CVSD);

    QJSCOMGR_ServiceAudioDisconnected(&handler_[0], kRemote, 0);
    bool both = false;
    ASSERT_TRUE(advanceUntil([&] {
        for (const ScoEvent& e : scoSeen()) {
            // The number of codecs separates this from the earlier registration: that one carried
            // 1, the one sent after the last link went down carries 2.
            both = both || (e.event == QJSCOMGR_EVENT_REGISTER_CODECS && e.status.reqCbData.registerCodecs.number == 2);
        }
        return both;
    }));
    const std::vector<ScoEvent> seen = scoSeen();
    for (const ScoEvent& e : seen) {
        if (e.event == QJSCOMGR_EVENT_REGISTER_CODECS && e.status.reqCbData.registerCodecs.number == 2) {
            // The order matters as well as the content: CVSD comes first, mSBC second.
            EXPECT_EQ(e.status.reqCbData.registerCodecs.codecIds[0], QJSCOMGR_CODEC_CVSD);
            EXPECT_EQ(e.status.reqCbData.registerCodecs.codecIds[1], QJSCOMGR_CODEC_MSBC);
        }
    }
}

TEST_F(ScoManager, ACvsdRequestMovesTheRunningMsbcLinkToCvsd)
{
    linkUp(0, QJSCOMGR_CODEC_MSBC);
    EXPECT_TRUE(QJSCOMGR_IsAnyScoActiveWithCodec(QJSCOMGR_CODEC_MSBC));
    EXPECT_EQ(CallLibrary::get().sent(0xFC7E).back(), (Bytes{0x01, 0x02, 0x00})) << "the controller runs mSBC";
    QJSCOMGR_ServiceConnected(&handler_[1], kRemote, FALSE);
    // Base for the positions below. From here the callbacks are: +0 disconnect for handler 0, +1
    // its codec registration, +2 connect for handler 1, +3 that connect's completion, +4 reconnect
    // for handler 0.
    const size_t from = scoSeen().size();
    const QJSCOMGR_RequestParams cvsd = connectParams(QJSCOMGR_CODEC_CVSD);
    ASSERT_EQ(QJSCOMGR_PostScoRequest(&handler_[1], 128, 0, &cvsd), QJSTATUS_OK);
    // The fallback begins with the post itself, before any handler has been asked to start
    // something.
    EXPECT_TRUE(QJSCOMGR_IsCodecFallbackOngoing());

    const ScoEvent disconnect = nth(from);
    EXPECT_EQ(disconnect.id, 0);
    EXPECT_EQ(disconnect.status.functionId, 129u);
    // The cases post with source 0 or 1; source 2 marks a request the manager made itself, here
    // and in the reconnect below.
    EXPECT_EQ(disconnect.status.functionSrc, 2u);
    // A disconnect answers 0 and has no completion callback, so the next event is already the
    // codec registration.
    EXPECT_EQ(QJSCOMGR_StartScoRequest(&handler_[0], 129, 2, nullptr), 0u);
    // The fallback goes on once the audio link is reported down; handler 1's connect waits for
    // this.
    QJSCOMGR_ServiceAudioDisconnected(&handler_[0], kRemote, 0);
    const ScoEvent registration = nth(from + 1);
    EXPECT_EQ(registration.id, 0);
    EXPECT_EQ(registration.event, QJSCOMGR_EVENT_REGISTER_CODECS);
    EXPECT_EQ(registration.status.reqCbData.registerCodecs.number, 1);
    const ScoEvent connect = nth(from + 2);
    EXPECT_EQ(connect.id, 1);
    EXPECT_EQ(connect.status.functionId, 128u);
    EXPECT_EQ(connect.status.reqCbData.connect.codecId, QJSCOMGR_CODEC_CVSD);
    EXPECT_EQ(QJSCOMGR_StartScoRequest(&handler_[1], 128, 0, &cvsd), 2u);
    ASSERT_TRUE(advanceUntil([&] { return scoSeen().size() > from + 4; }));
    const std::vector<ScoEvent> seen = scoSeen();
    EXPECT_EQ(seen[from + 3].id, 1);
    EXPECT_EQ(seen[from + 3].event, QJSCOMGR_EVENT_REQUEST_COMPLETE);
    EXPECT_EQ(seen[from + 3].status.status, 0u);
    EXPECT_EQ(seen[from + 4].id, 0);
    EXPECT_EQ(seen[from + 4].status.functionId, 128u);
    EXPECT_EQ(seen[from + 4].status.functionSrc, 2u);
    EXPECT_EQ(seen[from + 4].status.reqCbData.connect.codecId, QJSCOMGR_CODEC_CVSD);
    EXPECT_EQ(CallLibrary::get().sent(0xFC7E).back(), (Bytes{0x00, 0x02, 0x00})) << "back to narrowband";
    const QJSCOMGR_RequestParams again = connectParams(QJSCOMGR_CODEC_CVSD);
    // Handler 0's reconnect over CVSD is the last step, and the fallback counts as ongoing until
    // it is done.
    EXPECT_EQ(QJSCOMGR_StartScoRequest(&handler_[0], 128, 2, &again), 2u);
    ASSERT_TRUE(advanceUntil([] { return !QJSCOMGR_IsCodecFallbackOngoing(); }));
}

TEST_F(ScoManager, NegotiationWhileAudioIsUpIsRefused)
{
    linkUp(0, QJSCOMGR_CODEC_CVSD);
    const size_t from = scoSeen().size();
    QJSCOMGR_RequestParams p{};
    p.codecNegotiate.codecId = QJSCOMGR_CODEC_MSBC;
    const size_t switches = CallLibrary::get().sent(0xFC7E).size();
    // The post itself succeeds; the refusal comes as the status of the completion callback. No
    // start call is made, because the manager runs a negotiation on its own.
    ASSERT_EQ(QJSCOMGR_PostScoRequest(&handler_[1], 132, 1, &p), QJSTATUS_OK);
    bool refused = false;
    ASSERT_TRUE(advanceUntil([&] {
        for (const ScoEvent& e : scoSeen()) {
            refused = refused || (e.status.functionId == 132 && e.event == QJSCOMGR_EVENT_REQUEST_COMPLETE &&
                                  e.status.status == QJSTATUS_NOT_ALLOWED);
        }
        return refused;
    }));
    // A lower bound, since other callbacks, such as the codec registration caused by the link, may
    // also arrive after the count was taken.
    EXPECT_GE(scoSeen().size(), from + 1);
    EXPECT_EQ(CallLibrary::get().sent(0xFC7E).size(), switches) << "no codec switch";
}

TEST_F(ScoManager, AHandlerThatLeavesWithItsRequestPendingLetsTheNextRun)
{
    const QJSCOMGR_RequestParams cvsd = connectParams(QJSCOMGR_CODEC_CVSD);
    ASSERT_EQ(QJSCOMGR_PostScoRequest(&handler_[0], 128, 0, &cvsd), QJSTATUS_OK);
    // Handler 0 now has a connect pending and a disconnect queued, with handler 1's connect behind
    // them, so leaving has to clear both kinds.
    ASSERT_EQ(QJSCOMGR_PostScoRequest(&handler_[0], 129, 0, nullptr), QJSTATUS_OK);
    ASSERT_EQ(QJSCOMGR_PostScoRequest(&handler_[1], 128, 0, &cvsd), QJSTATUS_OK);
    ASSERT_EQ(nth(0).id, 0);
    ASSERT_EQ(QJSCOMGR_DeregisterHandler(&handler_[0]), QJSTATUS_OK);
    // 0x81 is 129, the queued disconnect, dropped without ever being scheduled.
    EXPECT_TRUE(waitFor([] { return CallLibrary::get().logHas("Audio function Flushed 0x81 (type: 0)"); }));
    // The second callback is already handler 1's: handler 0 gets none for the requests it left
    // behind.
    const ScoEvent next = nth(1);
    EXPECT_EQ(next.id, 1);
    EXPECT_EQ(next.event, QJSCOMGR_EVENT_REQUEST_SCHEDULED);
}

// Another user of the hardware layer: its codec change ends here.
std::atomic<int> otherChangesDone{0};

void onOtherChange(uint32_t, void*)
{
    otherChangesDone.fetch_add(1);
}

TEST_F(ScoManager, ANegotiationQueuedBehindTheHardwaresChangeRunsOrFailsWhenThatChangeEnds)
{
    // Handler 0's mSBC connect switches the hardware; the controller holds its answers, so the
    // switch stays in progress while handler 0's phone goes away. Handler 1's negotiation then
    // finds the hardware layer busy and queues its change behind the running one.
    struct Case {
        const char* name;
        bool hardwareTakenMeanwhile; // another user starts a change as the running one ends
        uint32_t negotiated;         // the status handler 1's negotiation ends with
    };
    const Case cases[] = {
        {"the hardware is free again", false, 0},
        {"another change took the hardware", true, QJSTATUS_BUSY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The rounds share one list and firstOf returns the earliest match, so events of the
            // first round would otherwise answer the second.
            std::lock_guard<std::mutex> lock(scoMutex);
            scoEvents.clear();
        }
        // The lines of the case before, still on their way to the log handler, are not this
        // case's: they are let in before the log is forgotten.
        ASSERT_TRUE(CallLibrary::get().logCaughtUp());
        CallLibrary::get().forget();
        // The hardware starts on narrowband, whatever the cases before left.
        const int othersBefore = otherChangesDone.load() + 1;
        ASSERT_EQ(QJHWAL_ScoCodecChanged(QJSCOMGR_CODEC_CVSD, 2, onOtherChange, nullptr), 0u);
        // The target was set one above the old count: from 0 it is 1, reached when this change
        // ends. A change started later in the round brings the count to 2, which is what the wait
        // further down looks for.
        ASSERT_TRUE(advanceUntil([&] { return otherChangesDone.load() == othersBefore; }));
        QJSCOMGR_ServiceConnected(&handler_[0], kRemote, TRUE);
        QJSCOMGR_ServiceConnected(&handler_[1], kRemote, TRUE);
        // Held after the narrowband change has ended, as that change needs its own answer from the
        // controller.
        CallLibrary::get().controller().holdAnswers(0xFC7E);
        const QJSCOMGR_RequestParams msbc = connectParams(QJSCOMGR_CODEC_MSBC);
        ASSERT_EQ(QJSCOMGR_PostScoRequest(&handler_[0], 128, 0, &msbc), QJSTATUS_OK);
        ASSERT_EQ(firstOf(0, QJSCOMGR_EVENT_REQUEST_SCHEDULED, 128).id, 0);
        ASSERT_EQ(QJSCOMGR_StartScoRequest(&handler_[0], 128, 0, &msbc), 2u) << "waits for the switch";
        QJSCOMGR_RequestParams cvsd{};
        cvsd.codecNegotiate.codecId = QJSCOMGR_CODEC_CVSD;
        // Handler 0's connect is still pending, so this waits in the manager's queue until that
        // handler's disconnection lets it run.
        ASSERT_EQ(QJSCOMGR_PostScoRequest(&handler_[1], 132, 1, &cvsd), QJSTATUS_OK);
        QJSCOMGR_ServiceDisconnected(&handler_[0]);
        // The answers may be released only after this line is logged; released sooner, the running
        // switch could end before the negotiation finds the hardware busy.
        ASSERT_TRUE(advanceUntil(
            [] { return CallLibrary::get().logHas("Codec busy changing. Queue change to 1 (CVSD) for channel 1."); }));

        if (c.hardwareTakenMeanwhile) {
            // The completion callback comes after the running change has ended and before the
            // queued one is tried. A change started inside it gets the hardware, and the queued
            // one finds it busy again.
            setDuringCallback([](const ScoEvent& e) {
                if (e.id == 0 && e.event == QJSCOMGR_EVENT_REQUEST_COMPLETE) {
                    EXPECT_EQ(QJHWAL_ScoCodecChanged(QJSCOMGR_CODEC_CVSD, 2, onOtherChange, nullptr), 0u);
                }
            });
        }
        CallLibrary::get().controller().releaseAnswers();
        const ScoEvent connectEnd = firstOf(0, QJSCOMGR_EVENT_REQUEST_COMPLETE, 128);
        ASSERT_EQ(connectEnd.id, 0);
        EXPECT_EQ(connectEnd.status.status, QJSTATUS_NO_CONNECTION) << "its phone left during the switch";
        const ScoEvent negotiated = firstOf(1, QJSCOMGR_EVENT_REQUEST_COMPLETE, 132);
        ASSERT_EQ(negotiated.id, 1) << "the negotiation does not stay pending";
        EXPECT_EQ(negotiated.status.status, c.negotiated);
        if (c.hardwareTakenMeanwhile) {
            EXPECT_TRUE(
                waitFor([] { return CallLibrary::get().logHas("Pending codec change returned error, HWAL already busy."); }));
            // The other user's change must end within the round, so that the command checked below
            // is its own and nothing is still running when the next step begins.
            ASSERT_TRUE(advanceUntil([&] { return otherChangesDone.load() > othersBefore; }));
        } else {
            EXPECT_EQ(handler_[1].selectedCodecId, QJSCOMGR_CODEC_CVSD);
        }
        // Both rounds end on the same command: in the first the negotiation sent it, in the second
        // the other user's change did.
        EXPECT_EQ(CallLibrary::get().sent(0xFC7E).back(), (Bytes{0x00, 0x02, 0x00})) << "back to narrowband";
        // Removed before the next request, so that no later completion starts another hardware
        // change.
        setDuringCallback(nullptr);

        // Nothing is left pending: the handler's next request runs.
        const QJSCOMGR_RequestParams next = connectParams(QJSCOMGR_CODEC_CVSD);
        ASSERT_EQ(QJSCOMGR_PostScoRequest(&handler_[1], 128, 0, &next), QJSTATUS_OK);
        ASSERT_EQ(firstOf(1, QJSCOMGR_EVENT_REQUEST_SCHEDULED, 128).id, 1);
        // Ends the scheduled request, so the manager has none pending when the next round or
        // TearDown begins.
        QJSCOMGR_StartScoRequestFailed(&handler_[1], 128, 1);
        QJSCOMGR_ServiceDisconnected(&handler_[1]);
    }
}


TEST_F(ScoManager, ANegotiationTheControllerRefusesFailsAndKeepsTheCodecItRuns)
{
    // The hardware starts on narrowband, whatever the cases before left.
    const int othersBefore = otherChangesDone.load() + 1;
    ASSERT_EQ(QJHWAL_ScoCodecChanged(QJSCOMGR_CODEC_CVSD, 2, onOtherChange, nullptr), 0u);
    ASSERT_TRUE(advanceUntil([&] { return otherChangesDone.load() == othersBefore; }));
    QJSCOMGR_ServiceConnected(&handler_[0], kRemote, TRUE);
    // Both fields are set to the codec the hardware runs, so the checks after the refusal can show
    // that the negotiation left them alone.
    handler_[0].registeredCodecId = QJSCOMGR_CODEC_CVSD;
    handler_[0].selectedCodecId = QJSCOMGR_CODEC_CVSD;
    btcontroller::Fault refused;
    refused.answer = btcontroller::Answer::Error;
    refused.status = 0x0C;
    // One refusal only: the negotiation uses it up, and the connect's switch further down is
    // answered normally. The fault is set after the narrowband change, which would otherwise have
    // taken it.
    refused.times = 1;
    CallLibrary::get().controller().setFault(0xFC7E, refused);
    const size_t switches = CallLibrary::get().sent(0xFC7E).size();

    QJSCOMGR_RequestParams msbc{};
    msbc.codecNegotiate.codecId = QJSCOMGR_CODEC_MSBC;
    ASSERT_EQ(QJSCOMGR_PostScoRequest(&handler_[0], 132, 1, &msbc), QJSTATUS_OK);
    const ScoEvent negotiated = firstOf(0, QJSCOMGR_EVENT_REQUEST_COMPLETE, 132);
    ASSERT_EQ(negotiated.id, 0);
    // The exact status is left open; what counts is that the negotiation ends and does not report
    // success.
    EXPECT_NE(negotiated.status.status, 0u) << "the refusal is the negotiation's result";
    EXPECT_EQ(handler_[0].registeredCodecId, QJSCOMGR_CODEC_CVSD);
    EXPECT_EQ(handler_[0].selectedCodecId, QJSCOMGR_CODEC_CVSD);
    EXPECT_EQ(STACKKIT_AudioVoiceSettings(), 0x0060) << "links are set up for narrowband again";
    EXPECT_EQ(STACKKIT_AudioDefaultParms() & 0xFF, 5);

    // The hardware still runs narrowband: an mSBC connect switches it again, and now it takes.
    const QJSCOMGR_RequestParams connect = connectParams(QJSCOMGR_CODEC_MSBC);
    ASSERT_EQ(QJSCOMGR_PostScoRequest(&handler_[0], 128, 0, &connect), QJSTATUS_OK);
    ASSERT_EQ(firstOf(0, QJSCOMGR_EVENT_REQUEST_SCHEDULED, 128).id, 0);
    // An answer of 2 shows that a switch is still needed. Had the manager taken the refused codec
    // for the running one, the connect would send no second command.
    EXPECT_EQ(QJSCOMGR_StartScoRequest(&handler_[0], 128, 0, &connect), 2u) << "waits for the switch";
    const ScoEvent connected = firstOf(0, QJSCOMGR_EVENT_REQUEST_COMPLETE, 128);
    ASSERT_EQ(connected.id, 0);
    EXPECT_EQ(connected.status.status, 0u);
    EXPECT_EQ(handler_[0].selectedCodecId, QJSCOMGR_CODEC_MSBC);
    // Two more commands than before the negotiation: the refused switch and the one made for the
    // connect.
    ASSERT_GE(CallLibrary::get().sent(0xFC7E).size(), switches + 2);
    EXPECT_EQ(CallLibrary::get().sent(0xFC7E).back(), (Bytes{0x01, 0x02, 0x00})) << "the controller runs mSBC";
    // The voice settings follow the codec: 0x0060 after the refusal, 0x0063 once mSBC runs.
    EXPECT_EQ(STACKKIT_AudioVoiceSettings(), 0x0063);
    QJSCOMGR_ServiceDisconnected(&handler_[0]);
}

} // namespace
} // namespace quenta::test
