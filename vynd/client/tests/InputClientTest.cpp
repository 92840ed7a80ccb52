// The input client: touch records as a table, then its targets and states against the
// simulated input service.

#include "vynd/client/VynInputClient.h"
#include "vynd/client/tests/SharedSim.h"

#include "vynd/common/Queue.h"
#include "vynd/common/VynLog.h"
#include "platform/brax/server/BraxResponse.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

using vyn::client::InputSink;
using vyn::client::VynInputClient;
using vyn::client::test::sharedSim;
using vyn::testing::SimPorts;
using vyn::eTechnology;
using vyn::stKeyEvent;
using vyn::stTouchPanelStates;

// Parses with the parser of the platform library, so the rows below can be written as plain JSON
// text.
Poco::JSON::Object::Ptr json(const std::string& text)
{
    return kelp::detail::parseJSONObject(text, "touch state");
}

// Calls the static parser directly, so no client, sink or simulated service takes part in this
// case.
TEST(InputClientRecords, TouchStatesAsATable)
{
    // One row: the JSON of a state and the record expected from it. The vectors have five entries
    // because the record's arrays are compared over five slots, and a slot the JSON does not fill
    // is expected to be 0.
    struct Case {
        const char* name;
        const char* json;
        std::vector<int32_t> x;
        std::vector<int32_t> y;
        std::vector<int32_t> ids;
        // Follows the ids stored, not the ids received: three ids give 3, seven give 5.
        int32_t idCount;
        std::vector<uint8_t> actions;
        // Comes from totalTouchCount alone. The row with seven ids leaves that member out and
        // expects 0, and the row with three ids expects 3 although its totalFingerCount is 2.
        int32_t touchCount;
    };
    // The action words map to start 0, move 1, end 2 and hoveringMode 11, and a word without a
    // mapping becomes 255. A start therefore looks the same as an unused slot. In the last row the
    // sixth and seventh actions are "end", so a value stored past the fifth slot would be a 2 and
    // not another 0.
    const Case cases[] = {
        {"end clamps negative coordinates", R"({"touchActions": ["end"], "touchesClientX": [-5], "touchesClientY": [-7]})",
         {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, {2, 0, 0, 0, 0}, 0},
        {"move keeps them", R"({"touchActions": ["move"], "touchesClientX": [-5], "touchesClientY": [-7]})",
         {-5, 0, 0, 0, 0}, {-7, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0, {1, 0, 0, 0, 0}, 0},
        {"unknown action word", R"({"touchActions": ["pinch", "hoveringMode"]})", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0}, 0, {255, 11, 0, 0, 0}, 0},
        {"three ids", R"({"touchIds": [7, 8, 9], "totalTouchCount": 3, "totalFingerCount": 2})", {0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0}, {7, 8, 9, 0, 0}, 3, {0, 0, 0, 0, 0}, 3},
        {"more than five touches", R"({"touchesClientX": [1,2,3,4,5,6,7], "touchesClientY": [1,2,3,4,5,6,7],
                                       "touchIds": [1,2,3,4,5,6,7], "touchActions": ["start","start","start","start","start","end","end"]})",
         {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 5, {0, 0, 0, 0, 0}, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Guard bytes around the record show a write past its end.
        struct Guarded {
            stTouchPanelStates states;
            uint8_t after[16];
        } guarded;
        // Clears the record and the guard together. The zeros expected for absent members and for
        // the guard bytes start from here.
        std::memset(&guarded, 0, sizeof(guarded));
        VynInputClient::_parseTouchPanelStates(json(test.json), &guarded.states);
        const stTouchPanelStates& states = guarded.states;
        EXPECT_EQ(test.x, std::vector<int32_t>(states.touchesClientX, states.touchesClientX + 5));
        EXPECT_EQ(test.y, std::vector<int32_t>(states.touchesClientY, states.touchesClientY + 5));
        EXPECT_EQ(test.ids, std::vector<int32_t>(states.touchIds, states.touchIds + 5));
        EXPECT_EQ(test.idCount, states.totalTouchIdsCount);
        EXPECT_EQ(test.actions, std::vector<uint8_t>(states.touchActions, states.touchActions + 5));
        EXPECT_EQ(test.touchCount, states.totalTouchCount);
        EXPECT_EQ(std::vector<uint8_t>(16, 0), std::vector<uint8_t>(guarded.after, guarded.after + 16));
        // Complements the guard: these 43 bytes lie inside the record, so a stray write that stays
        // within it shows here and not in the bytes after it.
        EXPECT_EQ(std::vector<uint8_t>(43, 0), std::vector<uint8_t>(states.reserved141, states.reserved141 + 43));
    }
}

// What the client sent to the phone.
struct Sent {
    // The sink may be called while the test's thread polls the counts, so the callbacks and the
    // two count methods take this lock.
    std::mutex mutex;
    std::vector<stTouchPanelStates> touches;
    // Pairs of key code and key state. The cases below expect 23 for skip forward and 24 for skip
    // backwards, with state 0 for pressed and 1 for released.
    std::vector<std::pair<int, int>> keys;
    // When false, touches and keys are both turned down and nothing is recorded.
    bool haveSession = true;
    // Whether the session's technology has a bridge to its phone (Android Auto has none here).
    bool bridged = true;

    InputSink sink()
    {
        InputSink made;
        made.sendTouchPanelStates = [this](const stTouchPanelStates& states, eTechnology& technology) {
            std::lock_guard<std::mutex> guard(mutex);
            // The technology is set on failure too, because the client names it in its log line.
            // No session gives technologyNone, logged as 5; a session without a bridge gives
            // androidAuto, logged as 0.
            technology = !haveSession ? vyn::technologyNone : bridged ? vyn::appleCarPlay : vyn::androidAuto;
            // Records only what is also reported as sent, so an empty list proves that no touch
            // got through.
            if (haveSession && bridged) {
                touches.push_back(states);
            }
            return haveSession && bridged;
        };
        // Keys depend on the session alone; the bridge flag has no effect on them.
        made.sendKeyEvent = [this](const stKeyEvent& event) {
            std::lock_guard<std::mutex> guard(mutex);
            if (haveSession) {
                keys.emplace_back(event.keycode, event.keyState);
            }
            return haveSession;
        };
        return made;
    }
    std::size_t keyCount()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return keys.size();
    }
    std::size_t touchCount()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return touches.size();
    }
};

// The queued touch-target message (type 1, subtype 33), or an empty text when none is queued.
bool takeTouchTargetMessage(std::string& firstHalf, std::string& secondHalf)
{
    vyn::QueueMsg msg;
    // Takes messages off queue 0 until one matches. Those before it are dropped and those after it
    // stay queued, so a second call continues behind the first match. Without a match the queue
    // ends up empty and both output texts keep their old values.
    while (vyn::QUEUE()->QueueCount(0) > 0) {
        vyn::QUEUE()->QueueGet(0, msg);
        if (msg.type == 1 && msg.subtype == 33 && msg.len == 1024 && msg.technology == vyn::technologyNone) {
            // The length is bounded by the half's 512 bytes, so a text that fills it without a
            // terminator is not read into the second half.
            firstHalf = std::string(msg.data, strnlen(msg.data, 512));
            // Copies all 512 bytes, zeros included, so the caller can check that the whole half is
            // blank.
            secondHalf = std::string(msg.data + 512, 512);
            return true;
        }
    }
    return false;
}

class InputClientTest : public ::testing::Test {
protected:
    void SetUp() override { sharedSim(); }
    // The simulation is shared by the cases of the program, so an interceptor left in place would
    // go on refusing requests in later cases. This also runs when an ASSERT ends a case early.
    void TearDown() override { sharedSim().inputTargets.setInterceptor(nullptr); }

    // Starts the base client but leaves init() to the case, which can first count requests or set
    // up its log capture and interceptor. The fixture owns the client, and another call replaces
    // it.
    VynInputClient& makeClient(Sent& sent)
    {
        mClient = std::make_unique<VynInputClient>(sent.sink());
        mClient->startBaseClient();
        return *mClient;
    }

    std::unique_ptr<VynInputClient> mClient;
};

TEST_F(InputClientTest, RegistersThreeTargetsOnceAndFollowsTheirStates)
{
    vyn::testing::HeadUnitSim& sim = sharedSim();
    Sent sent;
    // The shared service's log holds what the other cases of the program asked before.
    const std::vector<std::vector<std::string>> targets{{"POST /input/inputTargets", "\"pontilo\"", "\"touch\""},
                                                        {"POST /input/inputTargets", "\"pontiloSkipForward\"", "\"key\""},
                                                        {"POST /input/inputTargets", "\"pontiloSkipBackwards\"", "\"key\""}};
    std::vector<std::size_t> before;
    for (const auto& target : targets) {
        // The log keeps growing over the program, so each target is checked as a difference: a
        // count of 4 here must be 5 after init().
        before.push_back(sim.log.count(target));
    }
    const std::size_t subscriptions = sim.log.count({"SUBSCRIBE /input/inputStates/", "?$fields=advancedState"});
    VynInputClient& client = makeClient(sent);
    client.init();
    // Names no target, so it counts the posts of all three together.
    const std::vector<std::string> post{"POST /input/inputTargets"};
    for (std::size_t index = 0; index < targets.size(); ++index) {
        EXPECT_EQ(before[index] + 1, sim.log.count(targets[index])) << targets[index][1];
    }
    // Two more are expected, one for each skip key. Subscriptions may arrive after init() has
    // returned, hence the wait, while the posts are checked at once.
    EXPECT_TRUE(sim.log.waitFor({"SUBSCRIBE /input/inputStates/", "?$fields=advancedState"}, subscriptions + 2));

    std::string firstHalf;
    std::string secondHalf;
    ASSERT_TRUE(takeTouchTargetMessage(firstHalf, secondHalf));
    EXPECT_EQ(client.touchTargetUri(), firstHalf);
    EXPECT_EQ(std::string(512, '\0'), secondHalf);

    // A repeated coding starts the client again: no second set of targets, and the states stay
    // subscribed (the touch and the skip key below still arrive).
    const std::size_t posts = sim.log.count(post);
    client.startBaseClient();
    client.init();
    EXPECT_EQ(posts, sim.log.count(post));

    // The touch target's state: one record to the phone.
    const std::string touchTarget = client.touchTargetUri().substr(client.touchTargetUri().rfind('/') + 1);
    // The target's own record names its state by uri. The simulation is addressed by the part
    // after the last slash, so a uri ending in "/inputStates/42" gives "42".
    const std::string touchState =
        sim.inputTargets.snapshot(touchTarget)->getObject("inputStateClass")->getValue<std::string>("uri");
    const std::string touchStateId = touchState.substr(touchState.rfind('/') + 1);
    // The subscription's first data may already have produced a record, so the wait is for more
    // than this count and not for exactly one.
    const std::size_t touchesBefore = sent.touchCount();
    // An empty list of ids is still a state, and it must reach the phone as a record.
    sim.inputStates.update(touchStateId, "touchIds", Poco::JSON::Array::Ptr(new Poco::JSON::Array()));
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return sent.touchCount(); }, ::testing::Gt(touchesBefore)));

    // Skip forward: pressed, pressed harder, released, with an unknown word in between.
    const std::string forwardId = sim.inputTargets.findByName("pontiloSkipForward");
    const std::string forwardState =
        sim.inputTargets.snapshot(forwardId)->getObject("inputStateClass")->getValue<std::string>("uri");
    const std::string forwardStateId = forwardState.substr(forwardState.rfind('/') + 1);
    // The service publishes the state at delivery: a change is awaited before the next one.
    sim.inputStates.update(forwardStateId, "advancedState", std::string("pressedNormal"));
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return sent.keyCount(); }, ::testing::Eq(1)));
    // Only the last word adds a key event. "pressedStrong" is still pressed, "wobbly" is ignored,
    // and "noState" is the release, which takes the count from 1 to 2.
    for (const char* word : {"pressedStrong", "wobbly", "noState"}) {
        sim.inputStates.update(forwardStateId, "advancedState", std::string(word));
    }
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return sent.keyCount(); }, ::testing::Eq(2)));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{23, 0}, {23, 1}}), sent.keys);
}

TEST_F(InputClientTest, FailedTouchTargetStillHandsOverAnEmptyUri)
{
    plumex::LogCapture log;
    sharedSim().inputTargets.setInterceptor(
        [](const std::string& method, const std::string&, kelp::BraxRequest&, kelp::BraxResponse& response) {
            // Returning false leaves the request to the simulation; returning true means it has
            // been answered here.
            if (method != "POST") {
                return false;
            }
            response.sendError(400, "refused");
            return true;
        });
    Sent sent;
    VynInputClient& client = makeClient(sent);
    client.init();
    // One line for each target: the refused touch target does not keep the two skip keys from
    // being tried.
    EXPECT_EQ(3u, log.count("[VYN][Client][VynInputClient][Error] Creating new inputTargets element failed: 400"));
    // A marker that differs from the expected empty text, so the last check proves that the
    // message was found and its uri was empty.
    std::string firstHalf = "not taken";
    std::string secondHalf;
    ASSERT_TRUE(takeTouchTargetMessage(firstHalf, secondHalf));
    EXPECT_EQ("", firstHalf);
}

TEST_F(InputClientTest, TouchWithoutSessionIsLoggedNotSent)
{
    plumex::LogCapture log;
    Sent sent;
    sent.haveSession = false;
    // Neither started nor initialised: the handlers are called directly on the test's thread, so
    // their effects can be checked without waiting.
    VynInputClient client(sent.sink());
    kelp::WsSubscribeClient subscription("::1", 1, false, "");
    client.onData(subscription, vyn::client::test::message(R"({"type": "data", "data": {"touchIds": [1]}})"));
    // No session is the state of every start, when the subscription delivers the first touch state.
    EXPECT_EQ(vyn::kLogInfo, log.levelOf("[VYN][Client][VynInputClient]: can not get service by tech: 5"));
    // A session whose technology has no bridge loses the touches: that stays an error.
    sent.haveSession = true;
    sent.bridged = false;
    client.onData(subscription, vyn::client::test::message(R"({"type": "data", "data": {"touchIds": [1]}})"));
    EXPECT_EQ(vyn::kLogError, log.levelOf("[VYN][Client][VynInputClient]: can not get service by tech: 0"));
    // Covers both attempts, the one without a session and the one without a bridge.
    EXPECT_TRUE(sent.touches.empty());
    sent.haveSession = false;
    sent.bridged = true;
    // The message has no data member at all, which is logged and not treated as a state.
    client.onData(subscription, vyn::client::test::message(R"({"type": "data"})"));
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Client][VynInputClient]: input data is empty"));
    // A skip change without a session is kept: the same state later is not sent either.
    client.onSkipFwData(subscription, vyn::client::test::message(R"({"type": "data", "data": {"advancedState": "pressedNormal"}})"));
    sent.haveSession = true;
    // Counts as the pressed state already stored by the call before, so nothing is sent although
    // there is a session now.
    client.onSkipFwData(subscription, vyn::client::test::message(R"({"type": "data", "data": {"advancedState": "pressedStrong"}})"));
    // The state comes inside an array here and is read all the same. Skip backwards keeps its own
    // stored state, so the press of skip forward does not hide this one.
    client.onSkipBwData(subscription, vyn::client::test::message(R"({"type": "data", "data": [{"advancedState": "pressedNormal"}]})"));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{24, 0}}), sent.keys);
}

} // namespace
