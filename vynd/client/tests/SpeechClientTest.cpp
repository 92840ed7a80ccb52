// The speech client against the simulated speech activation controller.

#include "vynd/client/VynSpeechClient.h"
#include "vynd/client/tests/SharedSim.h"

#include "platform/brax/server/BraxResponse.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <tuple>

namespace {

using vyn::client::SpeechPeers;
using vyn::client::VynSpeechClient;
using vyn::client::test::idOf;
using vyn::client::test::Recorded;
using vyn::client::test::sharedSim;

using Grant = std::tuple<int, bool, int, int>;  // technology, isActive, permission, type
using Key = std::pair<int, int>;                // technology, key state

// The phones the client told, by technology.
struct SpeechPhones {
    // Indexed by technology. Only CarPlay is enabled at first; the callback reads the array at
    // each call, so a case can enable another while the client lives.
    std::array<bool, 6> enabled{false, true, false, false, false, false};
    Recorded<std::pair<int, bool>> available;
    // Grants concern the phone's own assistant, as the controller reports its state. The list
    // after it has the same layout but concerns the head unit's own speech.
    Recorded<Grant> grants;
    Recorded<Grant> activeStates;
    Recorded<Key> keys;
    // The state addresses of the registered assistants, one for each session start; an entry is
    // empty when the state could not be found.
    Recorded<std::string> links;

    // The callbacks keep a pointer to this object, so it has to live longer than the client that
    // gets them.
    SpeechPeers peers()
    {
        SpeechPeers made;
        made.isEnabled = [this](vyn::eTechnology technology) { return enabled[technology]; };
        made.sendSpeechControllerAvailable = [this](vyn::eTechnology to, bool value) { available.add({to, value}); };
        made.sendAsrGrantEvent = [this](vyn::eTechnology to, const vyn::stAsrGrantEvent& event) {
            grants.add({to, event.isActive, event.permission, event.type});
        };
        made.sendSpeechActiveSts = [this](vyn::eTechnology to, const vyn::stAsrGrantEvent& event) {
            activeStates.add({to, event.isActive, event.permission, event.type});
        };
        made.sendEKeyState = [this](vyn::eTechnology to, int32_t state) { keys.add({to, state}); };
        made.linkAssistantState = [this](const std::string& uri) { links.add(uri); };
        return made;
    }
};

const std::string kAssistants = "/speechactivationcontroller/speechAssistants";
const std::string kStates = "/speechactivationcontroller/speechAssistantStates/";

// The ids of the assistants the controller holds, of every type but its own two.
std::vector<std::string> phoneAssistants(const vyn::testing::HeadUnitSim& sim)
{
    std::vector<std::string> names;
    // The empty name is the one a session without technology registers. The result follows the
    // order of this list, not that of registration, so it can be compared directly.
    for (const char* name : {"siri", "hiCar", "google voice", "baiducarlife", "mirrorlink", ""}) {
        const std::string id = sim.speechAssistants.findByName(name);
        if (!id.empty()) {
            names.push_back(name);
        }
    }
    return names;
}

// Goes from the assistant's name to its id, and from there to the id of its state element, which
// is what setActivation() needs.
std::string stateOfType(const vyn::testing::HeadUnitSim& sim, const char* type)
{
    return sim.speechAssistants.stateOf(sim.speechAssistants.findByName(type));
}

// Plays the controller's part: the change is made in the simulation and reaches the client through
// its subscription, so a case has to wait for the effect.
void setActivation(vyn::testing::HeadUnitSim& sim, const std::string& stateId, const char* value)
{
    sim.speechAssistantStates.update(stateId, "activationState", std::string(value));
}

// Each case gets a client of its own but shares the simulation with the others. The members are
// declared so that the log capture and the phones exist before the client and are still there when
// it goes.
class SpeechClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client = std::make_unique<VynSpeechClient>(phones.peers());
        client->startBaseClient();
        client->subscribeSpeechAssistantsElement();
        // The client stops watching the assistant list once it has found both assistants of the
        // head unit. Waiting for that line means that their states are known before a case begins.
        ASSERT_THAT(log, zorv::test::EventuallyLogged("[VYN][Client] Event [" + kAssistants + "/] - isUnsubscribe 1"));
    }

    void TearDown() override
    {
        // A case that failed half-way leaves no registration to the next.
        client->stopSpeechClientInSession();
        // The withdrawal ends at the controller some time after the call, so the client is kept
        // until the list is empty. The two head unit states are then set back, as the shared
        // simulation would carry them into the next case.
        EXPECT_TRUE(zorv::test::waitFor([&] { return phoneAssistants(sim).empty(); }));
        setActivation(sim, stateOfType(sim, "native"), "notActive");
        setActivation(sim, stateOfType(sim, "webapp"), "notActive");
        client.reset();
    }

    // Ends the session and waits until its registration is gone at the controller.
    void endSession()
    {
        // An assertion that fails in here leaves only this function, not the case that called it;
        // TearDown() stops the session again in any event.
        client->stopSpeechClientInSession();
        ASSERT_TRUE(zorv::test::waitFor([&] { return phoneAssistants(sim).empty(); }));
    }

    // Also makes the simulation and sets the port map before SetUp() creates the client.
    vyn::testing::HeadUnitSim& sim = sharedSim();
    plumex::LogCapture log;
    SpeechPhones phones;
    std::unique_ptr<VynSpeechClient> client;
};

TEST_F(SpeechClientTest, TheHeadUnitsAssistantsAreFollowedOnceAndTheControllerAnnounced)
{
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Client] SpeechClient set m_locationOfNativelElement ONLY 1 times = " + kStates +
                             stateOfType(sim, "native") + "?$fields=activationState"));
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Client] SpeechClient set m_locationOfWaElement ONLY 1 times = " + kStates +
                             stateOfType(sim, "webapp") + "?$fields=activationState"));
    client->informSpeechControllerAvailable(true);
    // Only the enabled technology is told, so the list has a single entry.
    EXPECT_EQ((std::vector<std::pair<int, bool>>{{vyn::appleCarPlay, true}}), phones.available.values());
    // Before any assistant of the head unit reported, a new session's phone hears "not active"
    // with no type.
    client->updateSpeechSttTechnologies(vyn::huaweiHiCar);
    // The type -1 stands as long as no assistant of the head unit has reported; after one has, the
    // type is 0, as the activity case below shows.
    EXPECT_EQ((std::vector<Grant>{{vyn::huaweiHiCar, false, 0, -1}}), phones.activeStates.values());
}

TEST_F(SpeechClientTest, ABridgeTheCodingEnablesLaterHearsOfTheControllerOnce)
{
    // A coding before the announcement tells nobody: the announcement does.
    client->informNewlyEnabledTechnologies();
    EXPECT_TRUE(phones.available.values().empty());
    client->informSpeechControllerAvailable(true);
    EXPECT_EQ((std::vector<std::pair<int, bool>>{{vyn::appleCarPlay, true}}), phones.available.values());
    // The coding comes and enables HiCar: its bridge is told, the others not again.
    phones.enabled[vyn::huaweiHiCar] = true;
    // Called twice on purpose: the first call tells HiCar, and the second finds nobody new and
    // sends nothing.
    client->informNewlyEnabledTechnologies();
    client->informNewlyEnabledTechnologies();
    EXPECT_EQ((std::vector<std::pair<int, bool>>{{vyn::appleCarPlay, true}, {vyn::huaweiHiCar, true}}),
              phones.available.values());
}

TEST_F(SpeechClientTest, TheHiCarBridgeHearsOfTheControllerWithEachDisplayRecord)
{
    // Nothing before the announcement, and only the HiCar bridge (its service may have restarted).
    phones.enabled[vyn::huaweiHiCar] = true;
    client->informControllerWithDisplayRecord(vyn::huaweiHiCar);
    EXPECT_TRUE(phones.available.values().empty());
    client->informSpeechControllerAvailable(true);
    client->informControllerWithDisplayRecord(vyn::huaweiHiCar);
    // A display record for CarPlay changes nothing; just HiCar gets the repeat.
    client->informControllerWithDisplayRecord(vyn::appleCarPlay);
    // The first two entries come from the announcement, one for each enabled technology, and the
    // third from HiCar's display record.
    EXPECT_EQ((std::vector<std::pair<int, bool>>{
                  {vyn::appleCarPlay, true}, {vyn::huaweiHiCar, true}, {vyn::huaweiHiCar, true}}),
              phones.available.values());
    // A HiCar bridge the coding disabled is not told.
    phones.enabled[vyn::huaweiHiCar] = false;
    client->informControllerWithDisplayRecord(vyn::huaweiHiCar);
    EXPECT_EQ(phones.available.values().size(), 3u);
}

TEST_F(SpeechClientTest, SessionsRegisterThePhoneAndWithdrawItInOrder)
{
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> registered;  // the phone assistants at the controller after it
    };
    // The HiCar session starts without a stop in between, and siri must then be gone: a start
    // withdraws the registration before it. A second stop has nothing to withdraw and does no
    // harm. A session without technology still registers, under an empty name.
    const Step steps[] = {
        {"CarPlay session", [&] { client->startSpeechClientInSession(vyn::appleCarPlay); }, {"siri"}},
        {"HiCar session right after", [&] { client->startSpeechClientInSession(vyn::huaweiHiCar); }, {"hiCar"}},
        {"stopped", [&] { client->stopSpeechClientInSession(); }, {}},
        {"stopped again", [&] { client->stopSpeechClientInSession(); }, {}},
        {"MirrorLink session", [&] { client->startSpeechClientInSession(vyn::mirrorlink); }, {"mirrorlink"}},
        {"session without technology", [&] { client->startSpeechClientInSession(vyn::technologyNone); }, {""}},
    };
    const std::size_t events = sim.log.count({"SUBSCRIBE /speechactivationcontroller/speechEvents/"});
    // Fragments of one registration request. The two flags travel as the strings "true" and
    // "false", not as JSON booleans.
    const std::vector<std::string> siri{"POST " + kAssistants, R"("name":"siri")", R"("type":"pontilo")",
                                        R"("isClientReady":"true")", R"("audioZoneHandling":"false")"};
    const std::size_t siriBefore = sim.log.count(siri);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // The list must match exactly, so the wait covers both the new registration and the
        // removal of the one before.
        ASSERT_TRUE(
            zorv::test::eventuallyMatches([&] { return phoneAssistants(sim); }, ::testing::Eq(step.registered)));
    }
    EXPECT_TRUE(sim.log.waitFor({"SUBSCRIBE /speechactivationcontroller/speechEvents/"}, events + 1));
    // Exactly one more: none of the later steps may register siri again.
    EXPECT_EQ(siriBefore + 1, sim.log.count(siri));
    // Each registration's state is linked to the session and followed.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return phones.links.size(); }, ::testing::Eq(4)));
    const std::vector<std::string> links = phones.links.values();
    for (const std::string& link : links) {
        // rfind with position 0 looks only at the start of the string, so the result 0 means that
        // the link begins with the state path.
        EXPECT_EQ(0u, link.rfind(kStates, 0)) << link;
        EXPECT_TRUE(sim.log.waitFor({"SUBSCRIBE " + link + "?$fields=activationState"})) << link;
    }
    // The last step left the assistant with the empty name registered.
    endSession();
}

// Session starts and stops come from the manager thread one right after the other, while the
// controller's answers arrive on the subscription thread: each stop still follows its start,
// and no registration is left at the controller.
TEST_F(SpeechClientTest, StartsAndStopsInQuickSuccessionLeaveNothingBehind)
{
    // The request log is shared by the whole program, so only the lines after this point belong to
    // the case.
    const std::size_t linesBefore = sim.log.lines().size();
    for (int round = 0; round < 6; ++round) {
        // No wait between start and stop: the stop may come before the controller has answered the
        // registration and the client knows the address to delete.
        client->startSpeechClientInSession(round % 2 == 0 ? vyn::appleCarPlay : vyn::huaweiHiCar);
        client->stopSpeechClientInSession();
    }
    // The sixth deletion is the last piece of work, so both logs are complete for the checks that
    // follow.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return log.count("[VYN][Client] SpeechClient DELETE to "); },
                                              ::testing::Eq(6)));
    EXPECT_TRUE(phoneAssistants(sim).empty());
    std::string order;
    const std::vector<std::string> lines = sim.log.lines();
    for (std::size_t index = linesBefore; index < lines.size(); ++index) {
        // The space after the path limits the match to requests on the collection itself, which
        // are the registrations. Deletions name a single assistant, hence the slash in the other
        // branch.
        if (lines[index].rfind("POST " + kAssistants + " ", 0) == 0) {
            order += "P";
        } else if (lines[index].rfind("DELETE " + kAssistants + "/", 0) == 0) {
            order += "D";
        }
    }
    // Strict alternation shows that no deletion was dropped or overtaken, and that no session
    // registered before the one ahead of it was withdrawn.
    EXPECT_EQ("PDPDPDPDPDPD", order);
    // Every deletion went to an address below the collection, so none was sent while the
    // assistant's address was still empty.
    EXPECT_EQ(6u, log.count("[VYN][Client] SpeechClient DELETE to " + kAssistants + "/"));
}

TEST_F(SpeechClientTest, ThePhonesAssistantStateIsSentOncePerChangeAndSession)
{
    client->startSpeechClientInSession(vyn::appleCarPlay);
    // The session is ready when its state is linked and the first report has arrived. Without this
    // wait the first grant could come in the middle of the table below.
    ASSERT_TRUE(zorv::test::waitFor([&] { return phones.links.size() == 1 && phones.grants.size() == 1; }));
    const std::string state = idOf(phones.links.values()[0]);
    // The controller's initial "notActive": permission 1.
    EXPECT_EQ((std::vector<Grant>{{vyn::appleCarPlay, false, 1, 0}}), phones.grants.values());

    // The grants are cumulative, so a step that should send nothing repeats the list of the step
    // before.
    struct Step {
        const char* value;
        std::vector<Grant> grants;
    };
    // "active" gives permission 2 and "notActive" gives 1, while isActive stays false in both. The
    // repeated "active" equals the cached state and is not sent, and neither is a value the client
    // does not know.
    const Step steps[] = {
        {"active", {{vyn::appleCarPlay, false, 1, 0}, {vyn::appleCarPlay, false, 2, 0}}},
        {"active", {{vyn::appleCarPlay, false, 1, 0}, {vyn::appleCarPlay, false, 2, 0}}},
        {"unknown", {{vyn::appleCarPlay, false, 1, 0}, {vyn::appleCarPlay, false, 2, 0}}},
        {"notActive",
         {{vyn::appleCarPlay, false, 1, 0}, {vyn::appleCarPlay, false, 2, 0}, {vyn::appleCarPlay, false, 1, 0}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.value);
        // Two of the four steps send no grant, so a new log line is the sign that the client has
        // seen the change.
        const std::size_t reports = log.count("[VYN][Client] SpeechClient activationState is ");
        setActivation(sim, state, step.value);
        // The client logs the report before it sends the grant that a change makes: the check
        // waits for both. A grant sent where none is due shows in the next step's grants.
        ASSERT_TRUE(zorv::test::waitFor([&] {
            return log.count("[VYN][Client] SpeechClient activationState is ") > reports &&
                   phones.grants.size() >= step.grants.size();
        }));
        EXPECT_EQ(step.grants, phones.grants.values());
    }
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Client] SpeechClient duplicate with cache "));

    // A new session starts with an empty cache: its first report is sent even when equal.
    client->startSpeechClientInSession(vyn::huaweiHiCar);
    // Three grants came from the first session, so the fourth is the new phone's. It carries
    // permission 1, the same as the last one sent, and would have been held back by the old cache.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return phones.grants.size(); }, ::testing::Eq(4)));
    EXPECT_EQ((Grant{vyn::huaweiHiCar, false, 1, 0}), phones.grants.values().back());

    // The phone asks for permission: the controller grants it, and the phone hears so.
    client->sendRequestPermissionToSas();
    // The request goes out as a post of "active" to the session's state, and the grant arrives
    // only when the controller reports that change back.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return phones.grants.size(); }, ::testing::Eq(5)));
    EXPECT_EQ((Grant{vyn::huaweiHiCar, false, 2, 0}), phones.grants.values().back());
    const std::string hicarState = phones.links.values().back();
    // The link of the latest session is the address the post must use; the posts of the first
    // session went elsewhere.
    EXPECT_EQ(1u, sim.log.count({"POST " + hicarState + "?$fields=activationState", R"({"activationState":"active"})"}));
    client->sendIsActiveToSas(false);
    // Takes the same way round as the request: "notActive" is posted, reported back, and reaches
    // the phone as permission 1.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return phones.grants.size(); }, ::testing::Eq(6)));
    EXPECT_EQ((Grant{vyn::huaweiHiCar, false, 1, 0}), phones.grants.values().back());
    endSession();
}

TEST_F(SpeechClientTest, HeadUnitSpeechActivityAndStopRequests)
{
    const std::string native = stateOfType(sim, "native");
    const std::string webapp = stateOfType(sim, "webapp");
    // The simulator's request log is the program's: a repeated run of this case finds the posts
    // of the runs before it there.
    const std::size_t webAppStopsBefore =
        sim.log.count({"POST " + kStates + webapp + "?$fields=activationState", "notActive"});
    client->startSpeechClientInSession(vyn::appleCarPlay);
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return phones.links.size(); }, ::testing::Eq(1)));

    // The list holds all speech activity told to the phone since the session began, so an
    // unchanged list means that the step sent nothing.
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<Grant> activeStates;
        std::string logged;
    };
    // The phone hears only a change between speaking and silent. The native assistant makes it
    // active; the web app joining and the native one ending send nothing. With none named, the
    // stop logs an empty name and status 0. After the web app reports again it is the named one,
    // so the stop is posted to it with status 200, and its "notActive" gives the phone the false
    // entry.
    const std::vector<Step> steps = {
        {"native active", [&] { setActivation(sim, native, "active"); }, {{vyn::appleCarPlay, true, 0, 0}}, ""},
        {"web app active", [&] { setActivation(sim, webapp, "active"); }, {{vyn::appleCarPlay, true, 0, 0}}, ""},
        {"native not active", [&] { setActivation(sim, native, "notActive"); }, {{vyn::appleCarPlay, true, 0, 0}}, ""},
        // No assistant is named active now: the stop request posts nothing.
        {"stop with none named", [&] { client->sendRequestStopToSas(true); }, {{vyn::appleCarPlay, true, 0, 0}},
         "[VYN][Client] SpeechClient POST activationState to , status = 0"},
        {"web app active again", [&] { setActivation(sim, webapp, "active"); }, {{vyn::appleCarPlay, true, 0, 0}}, ""},
        // The stop request ends the web app's speech, which the phone then hears.
        {"stop the web app", [&] { client->sendRequestStopToSas(true); },
         {{vyn::appleCarPlay, true, 0, 0}, {vyn::appleCarPlay, false, 0, 0}},
         "[VYN][Client] SpeechClient POST activationState to webapp, status = 200"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::size_t before = log.texts().size();
        step.act();
        // Most steps leave the list as it was, so the list alone would match at once. A new log
        // line shows first that the client has handled the change.
        ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return log.texts().size(); }, ::testing::Gt(before)));
        if (!step.logged.empty()) {
            ASSERT_THAT(log, zorv::test::EventuallyLogged(step.logged)) << step.logged;
        }
        ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return phones.activeStates.values(); },
                                                  ::testing::Eq(step.activeStates)));
    }
    // Exactly one post: the stop request that found no assistant named must not have reached the
    // web app.
    EXPECT_EQ(webAppStopsBefore + 1u, sim.log.count({"POST " + kStates + webapp + "?$fields=activationState", "notActive"}));
    // A phone that joins later is told the state as it stands, not active, and now with type 0
    // instead of the -1 from before any report.
    client->updateSpeechSttTechnologies(vyn::androidAuto);
    EXPECT_EQ((Grant{vyn::androidAuto, false, 0, 0}), phones.activeStates.values().back());
    endSession();
}

TEST_F(SpeechClientTest, PushToTalkEventsOfItsAssistantReachThePhone)
{
    client->startSpeechClientInSession(vyn::appleCarPlay);
    // Events are matched by the address of the registered assistant, which the client learns from
    // the controller's answer; before that, no event could be taken as its own.
    ASSERT_TRUE(zorv::test::waitFor([&] { return !client->speechAssistantUri().empty(); }));
    ASSERT_TRUE(sim.log.waitFor({"SUBSCRIBE /speechactivationcontroller/speechEvents/"}));
    const std::string mine = client->speechAssistantUri();
    const std::string other = kAssistants + "/someone-else";

    struct Step {
        const char* name;
        std::string assistant;
        std::vector<Key> keys;
        const char* line;  // the line an event that sends nothing leaves, waited for
    };
    const char* const kSameState = "[VYN][Client] SpeechClient eKeyState same with previous state";
    // Pressed is sent as 0 and released as 1. Nothing is sent when the state stays the same, which
    // is why the first release is silent. The press for another assistant must not count either:
    // the press after it still goes out as a change.
    const Step steps[] = {
        {"PTT_BUTTON_RELEASED", mine, {}, nullptr},  // the key starts released
        {"PTT_BUTTON_PRESSED", other, {}, nullptr},
        {"PTT_BUTTON_PRESSED", mine, {{vyn::appleCarPlay, 0}}, nullptr},
        {"PTT_BUTTON_PRESSED", mine, {{vyn::appleCarPlay, 0}}, kSameState},
        {"PTT_BUTTON_RELEASED", mine, {{vyn::appleCarPlay, 0}, {vyn::appleCarPlay, 1}}, nullptr},
    };
    // The controller keeps one event at a time.
    std::string event;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (!event.empty()) {
            sim.speechEvents.remove(event);
        }
        // Gives the event the nested form {"speechAssistant": {"uri": ...}}, from which the client
        // reads whose event it is.
        Poco::JSON::Object::Ptr assistant = new Poco::JSON::Object();
        assistant->set("uri", step.assistant);
        Poco::JSON::Object attributes;
        attributes.set("speechAssistant", assistant);
        event = sim.speechEvents.add(step.name, attributes)->getId();
        // A repeated press leaves the list of keys unchanged, so the list could match before the
        // event arrives. Only the log line proves that it was handled.
        if (step.line != nullptr) {
            // The event is taken before the controller drops it for the next one.
            EXPECT_THAT(log, zorv::test::EventuallyLogged(step.line));
        }
        ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return phones.keys.values(); }, ::testing::Eq(step.keys)));
    }
    sim.speechEvents.remove(event);
    endSession();
}

// The controller cannot show the registered assistant: its state cannot be followed, the
// session's link gets an empty state, and the session's end still withdraws the assistant.
TEST_F(SpeechClientTest, AnAssistantWhoseStateIsUnknownIsStillWithdrawn)
{
    // Returning true means that the request has been answered here; false lets the simulation go
    // on as usual. Only reading a single assistant fails, so registering, listing and deleting
    // still work.
    sim.speechAssistants.setInterceptor([](const std::string& method, const std::string& id, kelp::BraxRequest&,
                                           kelp::BraxResponse& response) {
        if (method == "GET" && !id.empty()) {
            response.sendError(404, "not shown");
            return true;
        }
        return false;
    });
    client->startSpeechClientInSession(vyn::appleCarPlay);
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return phones.links.size(); }, ::testing::Eq(1)));
    // Taken out again as soon as the failure has happened, because the simulation is shared and
    // the cases after this one need to read assistants.
    sim.speechAssistants.setInterceptor(nullptr);
    EXPECT_EQ(std::vector<std::string>{""}, phones.links.values());
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Client] SpeechClient Cannot get url of speechassistantstate  " +
                             client->speechAssistantUri()));
    // The state address is empty, so just the query part is left of the path the client tries to
    // follow.
    EXPECT_THAT(log, zorv::test::Logged("[VYN][Client] Event [?$fields=activationState] - isSubscribe"));
    // The withdrawal uses the address of the assistant, not that of its state, and so it works
    // although the state was never found.
    endSession();
}

// Does without the fixture: messages go straight into the handler of a client that was never
// started, so neither the simulation nor any waiting is needed.
TEST(SpeechClient, AssistantListsAsATable)
{
    struct Case {
        const char* name;
        std::vector<const char*> messages;
        std::vector<std::string> logged;
        std::vector<std::string> notLogged;
    };
    // Entries are read in order and an error ends the message: a native entry without its state
    // throws, and the web app behind it is not reached. When the native location is known from an
    // earlier message, the same incomplete entry is skipped unread, and the web app is found.
    const Case cases[] = {
        {"native without its state ends the message",
         {R"({"type": "data", "data": [{"type": "native"}, {"type": "webapp", "speechAssistantState": {"uri": "/w"}}]})"},
         {"[VYN][Client] SpeechClient [Poco Exception] : "},
         {"m_locationOfWaElement"}},
        {"a known location is not looked at again",
         {R"({"type": "data", "data": [{"type": "native", "speechAssistantState": {"uri": "/n"}}]})",
          R"({"type": "data", "data": [{"type": "native"}, {"type": "webapp", "speechAssistantState": {"uri": "/w"}}]})"},
         {"m_locationOfNativelElement ONLY 1 times = /n?$fields=activationState",
          "m_locationOfWaElement ONLY 1 times = /w?$fields=activationState"},
         {"SpeechClient [Poco Exception]"}},
        {"other types are passed over", {R"({"type": "data", "data": [{"type": "bluetoothHFP"}]})"}, {}, {"SpeechClient [Poco Exception]"}},
        {"no list", {R"({"type": "data"})"}, {"[VYN][Client] SpeechClient arrayElementsInSac = nulptr "}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        plumex::LogCapture log;
        SpeechPhones phones;
        // One client receives all messages of a case, since the second case depends on the
        // location kept from its first message.
        VynSpeechClient client(phones.peers());
        kelp::WsSubscribeClient subscription("::1", 1, false, "");
        for (const char* json : test.messages) {
            client.onDataSpeechAssistantsResource(subscription, vyn::client::test::message(json));
        }
        for (const std::string& text : test.logged) {
            EXPECT_THAT(log, zorv::test::Logged(text)) << text;
        }
        // What must be absent matters as much: it shows that the message really ended early, or
        // that no exception was raised.
        for (const std::string& text : test.notLogged) {
            EXPECT_THAT(log, ::testing::Not(zorv::test::Logged(text))) << text;
        }
    }
}

} // namespace
