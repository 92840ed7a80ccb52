// The communicator with real bus clients: registration, addressing of outgoing messages, the
// confirmation of list notices, the Wi-Fi credentials, and the IPC frame's callback table.
#include "testsupport/LogMatchers.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tarq/communicator/QlmSyncher.h"
#include "tarq/handlers/permission/QlmPermission.h"
#include "tarq/reconnect/medium/QlmCMC_BT.h"
#include "tarq/reconnect/medium/QlmCMC_WLAN.h"
#include "tarq/communicator/tests/CommunicatorFixture.h"
#include "tarq/runtime/event/Events.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/ScopedSetting.h"
#include "testsupport/WaitFor.h"

namespace {

using tarq::test::CommunicatorFixture;
using tarq::test::InterfaceClient;
using tarq::test::ReceivedSignal;

// Drives the communicator through real bus connections and checks three outputs: the signals each
// client receives, the events recorded in mPolicy and the captured log lines. A case registers
// clients, posts an event or calls a bus method, waits for the expected effect and calls settle
// before it checks that nothing more came. The list-notice cases also count the release callbacks
// of QlmSyncher, which tell them when a round has ended. Rounds are shared process state, so a
// case has to account for each round it starts.
std::size_t countSignals(const InterfaceClient& client, const std::string& name)
{
    const auto received = client.signals();
    return std::count_if(received.begin(), received.end(),
                         [&](const ReceivedSignal& signal) { return signal.name == name; });
}

// The unique bus name is the identity under which the communicator knows a client, so an event
// with this id is addressed to that one connection.
std::shared_ptr<ClientId> idOf(const InterfaceClient& client)
{
    return std::make_shared<ClientId>(ClientId{client.uniqueName()});
}

// The last argument decides who is addressed: false means every application client, true only
// those that have not had the list yet.
QlmEvent* listNotice()
{
    return new EventNoticeToApp(UPDATED_KNOWN_LIST, "", "", nullptr, TECH_MAX, false);
}

// Installs its own release callback and counts the calls. A round that ends adds one, and so does
// a forced release without a round, so *mReleases tells how many waits have been let go.
class CommunicatorClientsTest : public CommunicatorFixture {
protected:
    CommunicatorClientsTest()
    {
        // The base fixture ends the communicator's thread last, and that thread can still end a
        // round while this object goes: the count lives as long as the callback.
        QlmSyncher::getInstance()->setReleaseStateCallback([releases = mReleases] { ++*releases; });
    }

    // The name is an argument, while the sender identity comes from the connection, and a
    // confirmation needs both to match. The call itself succeeds even when the name belongs to
    // another client, so an empty error does not prove that the confirmation counted.
    void confirm(InterfaceClient& client, const std::string& name)
    {
        std::string error;
        client.call("informFromApp", g_variant_new("(uss)", 0u, name.c_str(), ""), &error);
        EXPECT_EQ(error, "");
    }

    // A member initializer, so the counter exists before the constructor's body copies the pointer
    // into the callback.
    const std::shared_ptr<std::atomic<int>> mReleases = std::make_shared<std::atomic<int>>(0);
};

// Its cases need a process of their own: the permission map and the list-notice syncher are singletons of the process, made on first use and never
// reset, and each case must meet them as a new process has them.
ZORV_ISOLATED_CASES("CommunicatorClientsTest.*");

TEST_F(CommunicatorClientsTest, ApplicationRequestCarriesItsSenderAndItsResultReachesOnlyThatClient)
{
    auto first = registeredClient(CLIENT_APP, "first");
    auto second = registeredClient(CLIENT_APP, "second");

    EXPECT_EQ(first->call("actionFromApp", g_variant_new("(usus)", 0u, "device-1", 5u, "")), "(true,)");
    settle();
    const auto posted = mPolicy.taken();
    const auto request = std::find_if(posted.begin(), posted.end(),
                                      [](const auto& event) { return event.group == 1 && event.message == 100; });
    ASSERT_NE(request, posted.end());
    // The payload lists the four call arguments, the last one empty here, and then the sender's
    // unique name, which the client never passed itself.
    EXPECT_EQ(request->payload, "0,device-1,5,," + first->uniqueName());

    // Carries the first client's id, so the second client must not see this result.
    post(new EventAppRequestDoneToApp(0, 0, "device-1", 5, "", idOf(*first)));
    ASSERT_TRUE(first->waitForSignal("appRequestDone"));
    EXPECT_EQ(first->signals().front().body, "(uint32 0, uint32 0, 'device-1', uint32 5)");
    // A result without a requester goes to every application client.
    post(new EventAppRequestDoneToApp(1, 0, "device-2", 5, ""));
    ASSERT_TRUE(second->waitForSignal("appRequestDone"));
    ASSERT_TRUE(first->waitForSignals("appRequestDone", 2));
    settle();
    // The first client has the addressed result and the general one, the second only the general
    // one. Counting after settle would show a result delivered too often.
    EXPECT_EQ(countSignals(*first, "appRequestDone"), 2U);
    EXPECT_EQ(countSignals(*second, "appRequestDone"), 1U);
}

TEST_F(CommunicatorClientsTest, RepeatedRegistrationOfTheSameSenderAndNameIsOneRecord)
{
    auto client = registeredClient(CLIENT_APP, "app");
    // The repeated call succeeds for the client, but must not post a second registration event or
    // leave a second record. A second record would show below as a second notice.
    EXPECT_TRUE(client->registerMe(CLIENT_APP, "app"));
    settle();
    EXPECT_EQ(mPolicy.count(1, QLM_COMM_MSG_APP_REGISTERED), 1U);

    post(listNotice());
    ASSERT_TRUE(client->waitForSignal("noticeToApp"));
    settle();
    EXPECT_EQ(countSignals(*client, "noticeToApp"), 1U);
}

TEST_F(CommunicatorClientsTest, RegistrationsTellThePolicyManagerWhatItWaitsFor)
{
    struct Case {
        unsigned type;
        int group;
        int message;
        const char* payload;
    };
    // The two plain kinds post an event without payload in group 1. The projection kinds post a
    // readiness check in group 2 that carries the client type as text, such as "101".
    const Case cases[] = {
        {CLIENT_APP, 1, QLM_COMM_MSG_APP_REGISTERED, ""},
        {CLIENT_MEDIA_CLIENT, 1, QLM_COMM_MSG_MEDIA_CLIENT_REGISTERED, ""},
        {CLIENT_APP_CARPLAY, 2, QLM_COMM_MSG_CHECK_CLIENT_READY, "101"},
        {CLIENT_APP_ANDROIDAUTO, 2, QLM_COMM_MSG_CHECK_CLIENT_READY, "102"},
        {CLIENT_CORE_CARPLAY, 2, QLM_COMM_MSG_CHECK_CLIENT_READY, "201"},
        {CLIENT_CORE_ANDROIDAUTO, 2, QLM_COMM_MSG_CHECK_CLIENT_READY, "202"},
        // A projection core's registration ends what its earlier process left as connected.
        {CLIENT_CORE_HICAR, 2, QLM_COMM_MSG_CHECK_CLIENT_READY, "205"},
    };
    // Keeps the connections open to the end of the case, since a client that leaves the bus is
    // unregistered.
    std::vector<std::unique_ptr<InterfaceClient>> clients;
    for (const Case& c : cases) {
        clients.push_back(registeredClient(c.type, "client-" + std::to_string(c.type)));
    }
    // These kinds are registered without telling the policy manager.
    for (unsigned type : {CLIENT_APP_MIRRORLINK, CLIENT_APP_IPOD, CLIENT_BT, CLIENT_CM_CONTROLLER}) {
        clients.push_back(registeredClient(type, "quiet-" + std::to_string(type)));
    }
    settle();
    std::vector<std::string> posted;
    for (const auto& event : mPolicy.taken()) {
        posted.push_back(std::to_string(event.group) + "/" + std::to_string(event.message) + ":" + event.payload);
    }
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        expected.push_back(std::to_string(c.group) + "/" + std::to_string(c.message) + ":" + c.payload);
    }
    // Compares the complete list in the order of registration, so an event from one of the quiet
    // kinds would fail here as an extra entry.
    EXPECT_EQ(posted, expected);
}

TEST_F(CommunicatorClientsTest, MediaListAndTechnologyActivityGoOnlyToClientsThatHadNoneYet)
{
    auto media = registeredClient(CLIENT_MEDIA_CLIENT, "media");
    auto app = registeredClient(CLIENT_APP, "app");
    MEDIA_DEVICE_s device;
    device.technology = TECH_USB_STORAGE;
    device.mediumState = 1;
    device.mediumData.uuid = "uuid-1";
    auto list = std::make_shared<std::list<MEDIA_DEVICE_s>>(1, device);
    // Of the three posts the second reaches nobody: it asks for clients without a list, and this
    // one has just had it. The third goes out regardless, which makes two signals.
    post(new EventNoticeMediaToClient(list, true));
    post(new EventNoticeMediaToClient(list, true));
    post(new EventNoticeMediaToClient(list, false));
    // The first list reaches the application; the second, with the value false, is dropped because
    // the client has its list by then. The single technology goes out in any case, so the bodies
    // below hold true twice and never false.
    post(new EventTechActiveInfo({{TECH_CARPLAY_WIRED, true}}));
    post(new EventTechActiveInfo({{TECH_CARPLAY_WIRED, false}}));
    post(new EventTechActiveInfoOne(TECH_HFP, true));
    // Two activity notices for the application (the first list and the single technology);
    // signals to different connections arrive in no fixed order, so each count is waited for.
    ASSERT_TRUE(app->waitForSignals("noticeTechActiveInfo", 2));
    ASSERT_TRUE(media->waitForSignals("noticeMediaToClient", 2));
    settle();
    EXPECT_EQ(countSignals(*media, "noticeMediaToClient"), 2U);
    EXPECT_EQ(media->signals().front().body,
              "([(uint32 21, uint32 1, uint32 0, 'uuid-1', '', uint32 6, '', '', '', '', '')],)");
    const auto received = app->signals();
    ASSERT_EQ(received.size(), 2U);
    EXPECT_EQ(received[0].body, "([(uint32 5, true)],)");
    EXPECT_EQ(received[1].body, "([(uint32 0, true)],)");
}

TEST_F(CommunicatorClientsTest, ListNoticeRoundEndsOnceEveryClientConfirmedUnderItsOwnName)
{
    auto first = registeredClient(CLIENT_APP, "first");
    auto second = registeredClient(CLIENT_APP, "second");
    post(listNotice());
    ASSERT_TRUE(first->waitForSignal("noticeToApp"));
    ASSERT_TRUE(second->waitForSignal("noticeToApp"));
    EXPECT_EQ(first->signals().front().body, "(uint32 0, '', 30)");

    confirm(*first, "first");
    // A confirmation in another client's name counts for nobody.
    confirm(*second, "first");
    // Gives the wrongly named confirmation time to do harm before the counter is read. The second
    // client's copy is still notified, so the round must still be open.
    settle();
    EXPECT_EQ(*mReleases, 0);
    EXPECT_THAT(mCapture, zorv::test::Logged("[SYNC][find_l] Not Found! (first)"));

    confirm(*second, "second");
    settle();
    EXPECT_EQ(*mReleases, 1);
    // Both clients have answered, and the line that reports the end appears once. The late
    // confirmation below takes the path for a client that is no longer awaited, which returns
    // before the end of the round is checked again.
    EXPECT_THAT(mCapture, zorv::test::LoggedTimes("All clients did send response. Erase mTimerID & Release state.", 1U));
    // A late confirmation ends nothing a second time.
    confirm(*second, "second");
    settle();
    EXPECT_EQ(*mReleases, 1);
}

TEST_F(CommunicatorClientsTest, ListNoticeReachesEachClientOnceWithTheFrameClientAmongThem)
{
    // A round's bus clients get one emission each, those before and those after a frame
    // client, whose notice goes through the outbound adapter in its place.
    mStub->prepareStub();
    const AdapterCallbackType& table = mStub->getAdapterCallback();
    auto first = registeredClient(CLIENT_APP, "first");
    table.cbRegisterMe(CLIENT_APP, "Client_APP");
    // Waiting for this line fixes the order of registration: the frame client stands between the
    // first bus client and the two that follow. That order is what the case is about.
    ASSERT_TRUE(zorv::test::waitFor([&] {
        return mCapture.contains("eClientId->mSenderId:dummy, eClientName:Client_APP, eClientType:100");
    }));
    auto second = registeredClient(CLIENT_APP, "second");
    auto third = registeredClient(CLIENT_APP, "third");
    post(listNotice());
    for (InterfaceClient* client : {first.get(), second.get(), third.get()}) {
        ASSERT_TRUE(client->waitForSignal("noticeToApp"));
    }
    settle();
    for (const InterfaceClient* client : {first.get(), second.get(), third.get()}) {
        // One emission each, although the walk over the clients is interrupted by one that is not
        // on the bus.
        EXPECT_EQ(countSignals(*client, "noticeToApp"), 1U);
        EXPECT_EQ(client->signals().front().body, "(uint32 0, '', 30)");
    }
    EXPECT_THAT(mCapture, zorv::test::LoggedTimes("[ADTX] sendNoticeToApp() clientName:Client_APP", 1U));
}

TEST_F(CommunicatorClientsTest, ListNoticeGoesToTheBusClientsBeforeTheFrameClientReadsTheList)
{
    // The daemon's frame registers its client first, at start. Its list notice reads the list
    // back and converts it: the bus clients' notices are on their way before that, and every
    // client, the frame's among them, still gets the notice once and confirms the round.
    mStub->prepareStub();
    const AdapterCallbackType& table = mStub->getAdapterCallback();
    table.cbRegisterMe(CLIENT_APP, "Client_APP");
    ASSERT_TRUE(zorv::test::waitFor([&] {
        return mCapture.contains("eClientId->mSenderId:dummy, eClientName:Client_APP, eClientType:100");
    }));
    auto first = registeredClient(CLIENT_APP, "first");
    auto second = registeredClient(CLIENT_APP, "second");
    // Drops the lines of the registrations, so that the positions and counts below concern this
    // one notice.
    mCapture.clear();
    post(listNotice());
    for (InterfaceClient* client : {first.get(), second.get()}) {
        ASSERT_TRUE(client->waitForSignal("noticeToApp"));
    }
    confirm(*first, "first");
    confirm(*second, "second");
    settle();
    const std::vector<std::string> lines = mCapture.texts();
    // Each line's place in the capture, or the number of lines when it is not there.
    const auto at = [&](const std::string& needle) {
        return static_cast<std::size_t>(std::distance(
            lines.begin(), std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.find(needle) != std::string::npos;
            })));
    };
    const std::size_t emission = at("[COMM_IF] noticeToApp()");
    const std::size_t frame = at("[ADTX] sendNoticeToApp() clientName:Client_APP");
    // Proves that the frame's line was found, since a missing one yields lines.size(). Together
    // with the next check it also proves the emission was found: its position has to be smaller
    // still.
    ASSERT_LT(frame, lines.size());
    EXPECT_LT(emission, frame);
    // One line for both bus clients, while the signal counts below still require one notice for
    // each of them.
    EXPECT_THAT(mCapture, zorv::test::LoggedTimes("[COMM_IF] noticeToApp()", 1U));
    EXPECT_THAT(mCapture, zorv::test::LoggedTimes("[ADTX] sendNoticeToApp() clientName:Client_APP", 1U));
    for (const InterfaceClient* client : {first.get(), second.get()}) {
        EXPECT_EQ(countSignals(*client, "noticeToApp"), 1U);
    }
    // The frame's own confirmation and both bus clients' end the round.
    EXPECT_EQ(*mReleases, 1);
}

TEST_F(CommunicatorClientsTest, KnownListForNewClientsOnlyGoesToEachClientOnce)
{
    // The flag true asks for new clients only. The first post starts a round with "first" alone,
    // the second a round with "second" alone, because "first" has had the list by then.
    const auto newOnly = [] { return new EventNoticeToApp(UPDATED_KNOWN_LIST, "", "", nullptr, TECH_MAX, true); };
    auto first = registeredClient(CLIENT_APP, "first");
    post(newOnly());
    ASSERT_TRUE(first->waitForSignal("noticeToApp"));
    confirm(*first, "first");
    auto second = registeredClient(CLIENT_APP, "second");
    post(newOnly());
    ASSERT_TRUE(second->waitForSignal("noticeToApp"));
    confirm(*second, "second");
    settle();
    // Two rounds of one client each, both ended by that client's confirmation.
    EXPECT_EQ(*mReleases, 2);

    // Nobody is new: nothing is sent and the wait is released at once.
    post(newOnly());
    settle();
    EXPECT_THAT(mCapture, zorv::test::Logged("newClients is empty! Return!"));
    // Two ended rounds and one release without any round: with nobody to notify, whoever waits for
    // the release must still be let go.
    EXPECT_EQ(*mReleases, 3);
    EXPECT_EQ(countSignals(*first, "noticeToApp"), 1U);
    EXPECT_EQ(countSignals(*second, "noticeToApp"), 1U);
}

TEST_F(CommunicatorClientsTest, ClientThatLeavesThreeRoundsUnconfirmedIsErased)
{
    auto keeping = registeredClient(CLIENT_APP, "keeping");
    auto silent = registeredClient(CLIENT_APP, "silent");
    for (int round = 1; round <= 3; ++round) {
        post(listNotice());
        // Waits for exactly this round's notice: one signal in round 1, two in round 2, three in
        // round 3. A confirmation sent earlier would find no copy in the notified state.
        ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return countSignals(*keeping, "noticeToApp"); },
                                                  ::testing::Eq(size_t(round))));
        // Leaves "silent" as the only client still awaited, so the expiry below raises its count
        // and nobody else's.
        confirm(*keeping, "keeping");
        settle();
        // The round's timer fires: the time-out is handled on the communicator thread.
        QlmSyncher::timeOutCallback(QlmSyncher::kTimerSignal);
        settle();
        EXPECT_EQ(*mReleases, round);
        EXPECT_THAT(mCapture, zorv::test::Logged("change state to SYNC_CS_EXPIRED : silent (Increased expired count:" +
                                                 std::to_string(round) + ")"));
    }
    // The counts 1 and 2 stay within kMaxExpiredCount, and 3 exceeds it, so the erasure happens
    // once, in the third round.
    EXPECT_THAT(mCapture, zorv::test::LoggedTimes("Reached to max expire count! Earse this!", 1U));
    // The erased client is told, so that it registers again; the client that confirmed is not.
    ASSERT_TRUE(silent->waitForSignals("noticeToApp", 4));
    EXPECT_EQ(silent->signals().back().body, "(uint32 30, 'silent', 30)");

    post(listNotice());
    ASSERT_TRUE(
        zorv::test::eventuallyMatches([&] { return countSignals(*keeping, "noticeToApp"); }, ::testing::Eq(4U)));
    settle();
    // Still four: the new list notice went only to "keeping", which now has four list notices of
    // its own.
    EXPECT_EQ(countSignals(*silent, "noticeToApp"), 4U);
    for (const auto& signal : keeping->signals()) {
        EXPECT_EQ(signal.body.find("uint32 30,"), std::string::npos) << signal.body;
    }

    // Registered again, it hears the next notices.
    ASSERT_TRUE(silent->registerMe(CLIENT_APP, "silent"));
    // "keeping" has not confirmed the notice before this one, so that round is still open and this
    // notice is held until the round ends by its time-out.
    post(listNotice());
    EXPECT_TRUE(silent->waitForSignals("noticeToApp", 5));
}

TEST_F(CommunicatorClientsTest, ClientThatLeavesTheBusIsUnregisteredAndNoLongerAwaited)
{
    auto staying = registeredClient(CLIENT_APP, "staying");
    auto leaving = registeredClient(CLIENT_APP, "leaving");
    // Copied now, because the client object is gone by the time the log line is looked for.
    const std::string leavingName = leaving->uniqueName();
    post(listNotice());
    ASSERT_TRUE(leaving->waitForSignal("noticeToApp"));
    confirm(*staying, "staying");
    settle();
    // One confirmation of two has come, so the round is still waiting for "leaving".
    EXPECT_EQ(*mReleases, 0);

    // Destroying the client closes its connection without any call to unregister. The communicator
    // has to notice the departure by itself, unregister the client and settle its copy in the
    // round.
    leaving.reset();
    EXPECT_TRUE(zorv::test::waitFor(
        [&] { return mCapture.contains("The client left the bus and is unregistered: " + leavingName); }));
    settle();
    // The departure ended the round in place of a confirmation; neither the timer nor an expiry
    // was needed.
    EXPECT_EQ(*mReleases, 1);
}

// How the round of a list notice ends while the next list notices wait behind it.
enum class RoundEnd { Confirmed, ClientLeft, TimedOut };

// QlmSyncher::start reads the setting anew for each round, so it is enough that this member is set
// before the body of the case posts its first notice.
class CommunicatorHeldNoticeTest : public CommunicatorClientsTest,
                                   public ::testing::WithParamInterface<RoundEnd> {
protected:
    // A round ends by the case's doing only: its time-out is the test's call of the expiry.
    zorv::test::ScopedSetting mSyncTimeout{"TARQ_SYNC_TIMEOUT_MS", "3600000"};
};

// Its cases need a process of their own, as the fixture's cases do: the list-notice syncher is
// a singleton of the process.
ZORV_ISOLATED_CASES("RoundEnds/CommunicatorHeldNoticeTest.*");

// The list notices posted while a round runs (the policy manager's writes went on meanwhile)
// reach no client until the round ends, however it ends; then one notice of that list, standing
// for all of them, goes to every client registered by then, newcomers among them, and starts the
// next round.
TEST_P(CommunicatorHeldNoticeTest, ListNoticesDuringARoundWaitForItsEndAndThenGoOnceToEveryClient)
{
    auto answering = registeredClient(CLIENT_APP, "answering");
    auto silent = registeredClient(CLIENT_APP, "silent");
    post(listNotice());
    ASSERT_TRUE(silent->waitForSignal("noticeToApp"));
    ASSERT_TRUE(answering->waitForSignal("noticeToApp"));
    confirm(*answering, "answering");
    // Three posts, so that the case can tell one merged notice from three delayed ones.
    for (int write = 0; write < 3; ++write) {
        post(listNotice());
    }
    // Registers while the round is open. It is not among the copies of that round, so its answer
    // is not awaited, but it must be included in the held notice.
    auto newcomer = registeredClient(CLIENT_APP, "newcomer");
    settle();
    EXPECT_EQ(countSignals(*answering, "noticeToApp"), 1U) << "no notice before the round ended";
    EXPECT_EQ(countSignals(*newcomer, "noticeToApp"), 0U);
    // "silent" has not answered, so none of the three posts may have ended or replaced the round.
    EXPECT_EQ(*mReleases, 0);

    // From here the three variants differ only in what settles the copy of "silent". After a
    // time-out that client stays registered, because its count is 1; after leaving it is gone, and
    // its pointer is null.
    switch (GetParam()) {
    case RoundEnd::Confirmed:
        confirm(*silent, "silent");
        break;
    case RoundEnd::ClientLeft:
        silent.reset();
        break;
    case RoundEnd::TimedOut:
        QlmSyncher::timeOutCallback(QlmSyncher::kTimerSignal);
        break;
    }
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return countSignals(*answering, "noticeToApp"); },
                                              ::testing::Eq(2U)));
    ASSERT_TRUE(newcomer->waitForSignal("noticeToApp"));
    settle();
    EXPECT_EQ(*mReleases, 1);
    // Checked again after settle: the wait above is already satisfied by the second notice and
    // would miss a third one that came later.
    EXPECT_EQ(countSignals(*answering, "noticeToApp"), 2U) << "the held notices went as one";
    EXPECT_EQ(countSignals(*newcomer, "noticeToApp"), 1U);
    EXPECT_EQ(answering->signals().back().body, "(uint32 0, '', 30)");

    // The held notice's own round ends with the answers of the clients it went to.
    confirm(*answering, "answering");
    confirm(*newcomer, "newcomer");
    // Null only in the variant where the client left. In the other two it is still registered,
    // receives the held notice as well and has to confirm it, or the second round stays open.
    if (silent != nullptr) {
        ASSERT_TRUE(silent->waitForSignals("noticeToApp", 2));
        confirm(*silent, "silent");
    }
    settle();
    // One release for the first round and one for the round of the held notice. Three held posts
    // did not make three rounds.
    EXPECT_EQ(*mReleases, 2);
    post(listNotice());
    EXPECT_TRUE(newcomer->waitForSignals("noticeToApp", 2)) << "a notice after the rounds goes at once";
}

// The prefix RoundEnds is also part of the filter given to ZORV_ISOLATED_CASES above; renaming one
// without the other would leave these cases out of that filter. The last argument names each
// variant by its ending, so that it reads ".../TimedOut" and not ".../2".
INSTANTIATE_TEST_SUITE_P(RoundEnds, CommunicatorHeldNoticeTest,
                         ::testing::Values(RoundEnd::Confirmed, RoundEnd::ClientLeft, RoundEnd::TimedOut),
                         [](const ::testing::TestParamInfo<RoundEnd>& info) {
                             switch (info.param) {
                             case RoundEnd::Confirmed:
                                 return std::string("Confirmed");
                             case RoundEnd::ClientLeft:
                                 return std::string("ClientLeft");
                             case RoundEnd::TimedOut:
                                 return std::string("TimedOut");
                             }
                             // Reached only by a value outside the enumeration, because each case
                             // above returns.
                             return std::string("Unknown");
                         });

TEST_F(CommunicatorClientsTest, CoreSlotHeldByALiveClientIsRefusedUntilItLeaves)
{
    auto holder = registeredClient(CLIENT_CORE_CARPLAY, "core");
    InterfaceClient rival(mBus.address());
    // Type and name are the same as the holder's, but the connection is another one: the slot
    // belongs to the live connection, not to whoever knows its name.
    EXPECT_FALSE(rival.registerMe(CLIENT_CORE_CARPLAY, "core"));
    // The name "CarPlayCore" always registers as the CarPlay core.
    EXPECT_FALSE(rival.registerMe(CLIENT_APP, "CarPlayCore"));
    // The holder itself may register again, here even under a new name, without being refused as
    // its own rival. Below it, type 999 stands for a client type that is not accepted at all.
    EXPECT_TRUE(holder->registerMe(CLIENT_CORE_CARPLAY, "renamed"));
    EXPECT_FALSE(rival.registerMe(999, "nobody"));

    holder.reset();
    // No wait comes before this call: once the holder's connection is closed, the very next
    // attempt has to succeed.
    EXPECT_TRUE(rival.registerMe(CLIENT_CORE_CARPLAY, "core"));
}

TEST_F(CommunicatorClientsTest, WifiCredentialsGoOnlyToTheRegisteredCoreAndThePasswordIsNeverLogged)
{
    std::list<WIFI_CREDENTIALS_s> stored{{"head-unit", "s3cret-Pass", 6, 3, 7000, "192.168.1.1", "aa:bb:cc:dd:ee:ff"}};
    // Stored before anyone asks, so that an empty answer to the other client below can only come
    // from the refusal.
    QlmUtil().setWifiCredentials(stored);
    auto core = registeredClient(CLIENT_CORE_CARPLAY, "core");
    InterfaceClient other(mBus.address());
    ASSERT_TRUE(other.registerMe(CLIENT_APP, "app"));

    // Sends the same request with a freely chosen client type, so the cases below can claim a type
    // that the sender is not registered for.
    const auto ask = [](InterfaceClient& client, unsigned kind, std::string* error) {
        return client.call("actionFromCore", g_variant_new("(uusbs)", kind, 2u, "", FALSE, ""), error);
    };
    std::string error;
    EXPECT_EQ(ask(*core, CLIENT_CORE_CARPLAY, &error),
              "('', [('head-unit', 's3cret-Pass', byte 0x06, uint32 3, uint32 7000, '192.168.1.1', "
              "'aa:bb:cc:dd:ee:ff')])");
    EXPECT_EQ(error, "");
    // The application client claims each core type in turn. CarPlay has a registered core at this
    // moment and Android Auto has none, and neither claim may yield the credentials.
    for (unsigned kind : {unsigned(CLIENT_CORE_CARPLAY), unsigned(CLIENT_CORE_ANDROIDAUTO)}) {
        EXPECT_EQ(ask(other, kind, &error), "");
        EXPECT_EQ(error, "org.freedesktop.DBus.Error.AccessDenied");
    }
    // The core asking as another kind is refused too.
    EXPECT_EQ(ask(*core, CLIENT_CORE_ANDROIDAUTO, &error), "");
    EXPECT_EQ(error, "org.freedesktop.DBus.Error.AccessDenied");

    EXPECT_THAT(mCapture, zorv::test::Logged(", password:****, channel:6"));
    // Searches every captured line and not only the masked one, because the text could also slip
    // out through the reply, a dump of the arguments or an error line.
    for (const std::string& text : mCapture.texts()) {
        EXPECT_EQ(text.find("s3cret-Pass"), std::string::npos) << text;
    }
}

TEST_F(CommunicatorClientsTest, DeviceIdQueryWaitsForTheDeviceListsWithoutHoldingUpTheBus)
{
    // Builds its answer from its own arguments, so the reply at the end shows which address and
    // which technology reached it.
    mStub->setGetDevIDCallback([](TECHNOLOGY_e technology, std::string mac, std::string& deviceId) {
        deviceId = mac + "/" + std::to_string(technology);
        return true;
    });
    auto core = registeredClient(CLIENT_CORE_CARPLAY, "core");
    std::string answer;
    std::atomic<bool> answered{false};
    std::thread query;
    {
        // The policy manager is busy with the device lists.
        std::lock_guard<std::mutex> lists(QlmUtil::mMutexForKnownDeviceList);
        // The call blocks until it is answered, and the answer needs the mutex held here; made on
        // this thread it would never return.
        query = std::thread([&] {
            answer = core->call("actionFromCore", g_variant_new("(uusbs)", 201u, 1u, "support_wireless", FALSE,
                                                                "AA:BB:CC:DD:EE:FF"));
            answered = true;
        });
        // Makes sure the query has reached the daemon and is being handled; otherwise the checks
        // below could pass simply because it had not arrived yet.
        EXPECT_THAT(mCapture, zorv::test::EventuallyLogged("case COREREQ_GET_DEVID:"));
        // Meanwhile the bus goes on serving other calls.
        InterfaceClient other(mBus.address());
        EXPECT_TRUE(other.registerMe(CLIENT_APP, "app"));
        // The other client's registration has been answered in full, while the query still waits
        // for the lists.
        EXPECT_FALSE(answered);
    }
    // Joined only after the lock has gone out of scope, since the query cannot finish before that.
    // The join also makes the plain string answer readable here without a lock.
    query.join();
    // The part after the slash is the technology number: asking with "support_wireless" made the
    // daemon look up technology 4. The second member, the list of credentials, stays empty for
    // this request.
    EXPECT_EQ(answer, "('AA:BB:CC:DD:EE:FF/4', @a(ssyuuss) [])");
}

TEST_F(CommunicatorClientsTest, CoreMessagesReachTheirCoreOrTurnOnlyAConnectIntoAReconnection)
{
    // No CarPlay core yet: a connect becomes one reconnection, a disconnect fails.
    post(new EventActionToCore(TECH_CARPLAY_WIRED, VOSK_REQ_SESSION_CONNECT, "dev-1", USB_INFO_s(), "", 0, 0));
    post(new EventActionToCore(TECH_CARPLAY_WIRED, VOSK_REQ_SESSION_DISCONNECT, "dev-1", USB_INFO_s(), "", 0, 0));
    settle();
    const auto posted = mPolicy.taken();
    // Two events were posted and one reconnection came of them, so the disconnect left nothing in
    // this group.
    ASSERT_EQ(std::count_if(posted.begin(), posted.end(), [](const auto& e) { return e.group == 7; }), 1);
    const auto reconnect = std::find_if(posted.begin(), posted.end(), [](const auto& e) { return e.group == 7; });
    EXPECT_EQ(reconnect->message, REC_MSG_ACTION_TO_RECONNECTOR_ONCE);
    // The payload keeps the device and the technology of the failed connect: "dev-1" and 5, the
    // number of TECH_CARPLAY_WIRED.
    EXPECT_EQ(reconnect->payload, "7,1,dev-1,5");

    auto core = registeredClient(CLIENT_CORE_CARPLAY, "core");
    USB_INFO_s usb;
    usb.vid = 0x5ac;
    usb.pid = 0x12a8;
    usb.pnum = 2;
    usb.serial = "SER";
    usb.devpath = "/dev/bus/usb/001/002";
    // The address is given as twelve plain digits and must arrive in capitals with colons. The
    // vendor 0x5ac arrives as 1452 and the product 0x12a8 as 4776.
    post(new EventActionToCore(TECH_CARPLAY_WIRED, VOSK_REQ_SESSION_CONNECT, "dev-1", usb, "aabbccddeeff", 1, 0));
    ASSERT_TRUE(core->waitForSignal("actionToCore"));
    EXPECT_EQ(core->signals().back().body,
              "(uint32 1, uint32 5, 'dev-1', uint32 1452, uint32 4776, uint32 2, 'SER', '/dev/bus/usb/001/002', "
              "'AA:BB:CC:DD:EE:FF', uint32 1, uint32 0)");
    // The IPC side cannot be told yet, and says so.
    EXPECT_THAT(mCapture, zorv::test::Logged("[STUB][sendActionToCore] @@@ ERR. mpAdapterFromTarq is nullptr !"));

    // HiCar is reached only through the IPC frame adapter.
    mCapture.clear();
    post(new EventActionToCore(TECH_HICAR_WIRED, VOSK_REQ_SESSION_CONNECT, "dev-2", usb, "", 0, 0));
    post(new EventNoticeToCore(TECH_MAX, CHANGED_DEVICE_ID, "old", "new"));
    post(new EventRequestDoneToCore(COREREQ_DISABLE_BT, 0, "info", CLIENT_BT));
    post(new EventRequestDoneToCore(COREREQ_DISABLE_BT, 0, "info", CLIENT_CORE_CARPLAY));
    ASSERT_TRUE(core->waitForSignal("coreRequestDone"));
    settle();
    // Still the one signal from before the capture was cleared: the HiCar connect must not be
    // delivered to the CarPlay core.
    EXPECT_EQ(countSignals(*core, "actionToCore"), 1U);
    EXPECT_EQ(countSignals(*core, "noticeToCore"), 1U);
    EXPECT_THAT(mCapture, zorv::test::Logged("[STUB][sendActionToCore] @@@ ERR. mpAdapterFromTarq is nullptr !"));
    EXPECT_THAT(mCapture, zorv::test::Logged("not expected technology. eTechnology:300"));
}

TEST_F(CommunicatorClientsTest, ACoreOfTheIpcSideIsAnsweredWithoutASignalNobodyCouldReceive)
{
    mStub->prepareStub();
    const AdapterCallbackType& table = mStub->getAdapterCallback();
    // The HiCar service registers its core through the frame, as it does once it is ready; its
    // disable of Bluetooth is answered when the Bluetooth application has carried it out.
    table.cbRegisterMe(CLIENT_CORE_HICAR, "hicar");
    settle();
    // Both checks below concern the answer only, so the lines of the registration are dropped
    // first.
    mCapture.clear();
    post(new EventRequestDoneToCore(COREREQ_DISABLE_BT, 0, "AA:BB:CC:DD:EE:01", CLIENT_CORE_HICAR));
    // Waits until the answer has taken its way through the stub. Without that, the absence of the
    // failure line below would prove nothing.
    ASSERT_TRUE(zorv::test::waitFor([&] { return mCapture.contains("[STUB][sendCoreRequestDoneToCore] clientName:hicar"); }));
    settle();
    EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("Failed to send signal!")));
}

TEST_F(CommunicatorClientsTest, CallsTheDaemonDropsAreAnsweredNotSupported)
{
    InterfaceClient client(mBus.address());
    struct Case {
        const char* method;
        // A plain function and not a finished value: each GVariant is created just before its
        // call, which consumes the floating reference.
        GVariant* (*parameters)();
    };
    const Case cases[] = {
        {"sendDeviceStatus",
         [] { return g_variant_new("(uuuu(uuuuuuusssu))", 5u, 1u, 2u, 0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, "s", "p", "n", 8u); }},
        {"sendControlMode", [] { return g_variant_new("(uuu)", 1u, 2u, unsigned(FUNC_DIAG)); }},
        // Control modes the controller would drop: no technology, contradicting steps, no item.
        {"sendControlMode", [] { return g_variant_new("(uuu)", 77u, 77u, 77u); }},
        {"sendControlMode", [] { return g_variant_new("(uuu)", 1u, 2u, unsigned(FUNC_DOOR)); }},
        {"sendControlMode",
         [] { return g_variant_new("(uuu)", unsigned(ENABLE_RECONNECT | DISABLE_RECONNECT), 0x18001u, 7u); }},
        {"sendControlMode",
         [] { return g_variant_new("(uuu)", unsigned(DISABLE_TECHNOLOGY | ENABLE_TECHNOLOGY), 0x10004u, 5u); }},
        {"sendControlMode", [] { return g_variant_new("(uuu)", unsigned(START_RECONNECT | STOP_RECONNECT), 0x18001u, 7u); }},
        {"sendControlMode", [] { return g_variant_new("(uuu)", 0x100u, 0x18001u, 77u); }},
        {"informFromApp", [] { return g_variant_new("(uss)", 3u, "", ""); }},
        {"informMediumOpMode", [] { return g_variant_new("(uuuu)", 3u, 0u, 1u, 5u); }},
        {"actionFromCore", [] { return g_variant_new("(uusbs)", 201u, 3u, "", FALSE, ""); }},
    };
    // The empty reply and the error name are checked together, so a call that is silently accepted
    // fails as much as one refused for another reason. The method name in the message tells which
    // entry it was.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(client.call(c.method, c.parameters(), &error), "") << c.method;
        EXPECT_EQ(error, "org.freedesktop.DBus.Error.NotSupported") << c.method;
    }
    EXPECT_THAT(mCapture, zorv::test::Logged("Control mode is not valid: Technology is not in range"));
    settle();
    EXPECT_EQ(mPolicy.count(MSG_GRP_CONTROLLER, CTRL_MSG_CONTROL_MODE), 0U);
    std::string error;
    // The counterpart to the refusals: a valid mode passes and raises the count from 0 to 1. It
    // shows that the zero above was no accident of looking for the wrong event.
    EXPECT_EQ(client.call("sendControlMode", g_variant_new("(uuu)", 1u, unsigned(VOSK_CM_TECH_CARPLAY_WIRED),
                                                          unsigned(FUNC_DOOR)),
                          &error),
              "()");
    settle();
    EXPECT_EQ(mPolicy.count(MSG_GRP_CONTROLLER, CTRL_MSG_CONTROL_MODE), 1U);
    // A device status the policy cannot handle is not handed to it: there it was an error line.
    EXPECT_EQ(mPolicy.count(MSG_GRP_CORE, QLM_COMM_MSG_DEVICE_STATUS_STANDALONE), 0U);
}

TEST_F(CommunicatorClientsTest, StringArgumentsLongerThanTheirFieldAreRefusedAndLoggedCut)
{
    InterfaceClient client(mBus.address());
    // One character over the limit, as is the device id below: the end of the case shows that 64
    // and 255 are still accepted. The one-mebibyte text shows that a refusal must not copy the
    // whole argument into the log.
    const std::string longName(65, 'n');
    const std::string longId(256, 'd');
    const std::string huge(1 << 20, 'x');
    const std::string longSerial(64, 's');
    struct Case {
        const char* method;
        const char* argument;
        // These lambdas capture the long texts, so a plain function pointer would not do here.
        std::function<GVariant*()> parameters;
    };
    const Case cases[] = {
        {"registerMe", "name", [&] { return g_variant_new("(us)", 100u, longName.c_str()); }},
        {"actionFromApp", "deviceId", [&] { return g_variant_new("(usus)", 0u, longId.c_str(), 5u, ""); }},
        {"actionFromApp", "deviceIdToReplace",
         [&] { return g_variant_new("(usus)", 0u, "device-1", 5u, longId.c_str()); }},
        {"informFromApp", "param1", [&] { return g_variant_new("(uss)", 0u, huge.c_str(), ""); }},
        {"informFromApp", "param2", [&] { return g_variant_new("(uss)", 0u, "", huge.c_str()); }},
        {"informFromCore", "deviceId",
         [&] { return g_variant_new("(uuususbs)", 0u, 0u, 0u, longId.c_str(), 5u, "", FALSE, ""); }},
        {"informFromCore", "strInfo1",
         [&] { return g_variant_new("(uuususbs)", 0u, 0u, 0u, "", 5u, huge.c_str(), FALSE, ""); }},
        {"informFromCore", "strInfo2",
         [&] { return g_variant_new("(uuususbs)", 0u, 0u, 0u, "", 5u, "", FALSE, huge.c_str()); }},
        {"actionFromCore", "coreInfo", [&] { return g_variant_new("(uusbs)", 201u, 1u, huge.c_str(), FALSE, ""); }},
        {"actionFromCore", "strInfo", [&] { return g_variant_new("(uusbs)", 201u, 1u, "", FALSE, huge.c_str()); }},
        {"sendDeviceStatus", "serial",
         [&] {
             return g_variant_new("(uuuu(uuuuuuusssu))", 5u, 1u, 2u, 0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u,
                                  longSerial.c_str(), "p", "n", 8u);
         }},
    };
    for (const Case& c : cases) {
        // Cleared for each entry, so that an error line of the entry before cannot satisfy the
        // check of this one.
        mCapture.clear();
        std::string error;
        EXPECT_EQ(client.call(c.method, c.parameters(), &error), "") << c.method << " " << c.argument;
        EXPECT_EQ(error, "org.freedesktop.DBus.Error.InvalidArgs") << c.method << " " << c.argument;
        EXPECT_THAT(mCapture, zorv::test::Logged(std::string("@@@ ERR. ") + c.argument + " is too long ("))
            << c.method << " " << c.argument;
        // The refused text is logged by its beginning only.
        for (const std::string& text : mCapture.texts()) {
            // A bound on whole lines, whichever part of the code wrote them; with the longest
            // arguments even one uncut copy would exceed it by far.
            EXPECT_LT(text.size(), 512u) << c.method << " " << c.argument;
        }
    }
    settle();
    // Nothing of a refused call reached the daemon's core.
    EXPECT_TRUE(mPolicy.taken().empty());

    // At their limits the same arguments are taken.
    EXPECT_TRUE(client.registerMe(CLIENT_APP, std::string(64, 'n')));
    EXPECT_EQ(client.call("actionFromApp", g_variant_new("(usus)", 0u, std::string(255, 'd').c_str(), 5u, "")),
              "(true,)");
}

TEST_F(CommunicatorClientsTest, TextsThatAreNotUtf8AreRepairedBeforeTheyGoOnTheBus)
{
    // GLib reports a string argument that is not UTF-8 as a critical of its own.
    struct Criticals {
        // The handler runs on whichever thread raises the critical, so the list has a mutex of its
        // own.
        std::mutex mutex;
        std::vector<std::string> messages;
    } criticals;
    const guint handler = g_log_set_handler(
        "GLib", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
        [](const gchar*, GLogLevelFlags, const gchar* _message, gpointer _criticals) {
            auto* seen = static_cast<Criticals*>(_criticals);
            std::lock_guard<std::mutex> lock(seen->mutex);
            seen->messages.emplace_back(_message != nullptr ? _message : "");
        },
        &criticals);
    // The bytes e9 and ff are Latin-1 letters but no valid UTF-8. Each is replaced separately by
    // U+FFFD, whose encoding is ef bf bd, while the hyphen between them stays. The expected texts
    // below spell out exactly that.
    const std::string latin1Ssid = "caf\xe9-\xff";
    std::list<WIFI_CREDENTIALS_s> stored{{latin1Ssid, "pass", 6, 3, 7000, "192.168.1.1", "aa:bb:cc:dd:ee:ff"}};
    QlmUtil().setWifiCredentials(stored);
    auto core = registeredClient(CLIENT_CORE_CARPLAY, "core");
    const std::string reply = core->call("actionFromCore", g_variant_new("(uusbs)", 201u, 2u, "", FALSE, ""));
    EXPECT_NE(reply.find("caf\xef\xbf\xbd-\xef\xbf\xbd"), std::string::npos) << reply;

    // The same text takes the other way out, as a signal argument. Reply and signal are built in
    // different places, so both are checked.
    post(new EventNoticeToCore(TECH_MAX, CHANGED_DEVICE_ID, latin1Ssid, "new"));
    ASSERT_TRUE(core->waitForSignal("noticeToCore"));
    const std::string body = core->signals().back().body;
    EXPECT_NE(body.find("'caf\xef\xbf\xbd-\xef\xbf\xbd'"), std::string::npos) << body;
    EXPECT_EQ(body.find("Invalid"), std::string::npos) << body;
    EXPECT_THAT(mCapture, zorv::test::Logged("is not valid UTF-8; its invalid bytes are sent as U+FFFD"));
    // Removed before the function returns, because the handler holds a pointer to criticals on
    // this stack.
    g_log_remove_handler("GLib", handler);
    std::lock_guard<std::mutex> lock(criticals.mutex);
    EXPECT_THAT(criticals.messages, ::testing::IsEmpty());
}

TEST_F(CommunicatorClientsTest, FrameSideEntriesThroughTheCallbackTable)
{
    mStub->prepareStub();
    const AdapterCallbackType& table = mStub->getAdapterCallback();
    // The frame side registers its application and media clients as it starts.
    const auto registered = [&](int message) {
        const std::vector<tarq::test::PostedEvent> events = mPolicy.taken();
        return std::count_if(events.begin(), events.end(), [&](const tarq::test::PostedEvent& e) { return e.message == message; });
    };
    ASSERT_TRUE(zorv::test::waitFor([&] {
        return registered(QLM_COMM_MSG_APP_REGISTERED) == 1 && registered(QLM_COMM_MSG_MEDIA_CLIENT_REGISTERED) == 1;
    }));
    // taken() keeps the earlier events in its result. This number marks where the events of the
    // calls below begin.
    const std::size_t startUpEvents = mPolicy.taken().size();

    // Without a callback the answer is false, with a line in the log, and not a failure of the
    // call.
    EXPECT_FALSE(table.cbCheckBTMax(TECH_HFP));
    EXPECT_THAT(mCapture, zorv::test::Logged("(mCheckBTMaxCallback != nullptr) is false!"));
    bool heldListLock = false;
    mStub->setCheckBTMaxCallback([&](TECHNOLOGY_e technology) {
        heldListLock = !QlmUtil::mMutexForKnownDeviceList.try_lock();
        return technology == TECH_HFP;
    });
    EXPECT_TRUE(table.cbCheckBTMax(TECH_HFP));
    EXPECT_FALSE(table.cbCheckBTMax(TECH_A2DP_AVRCP));
    EXPECT_TRUE(heldListLock);

    int clearedAA = 0;
    // Both bus states are reported below, but only one of the two calls may run this callback,
    // hence the expected count of 1.
    mStub->setInitTempNotAvailableOfAACallback([&] { ++clearedAA; });
    table.cbSendBusSleepState(true);
    table.cbSendBusSleepState(false);
    EXPECT_EQ(clearedAA, 1);

    // Five calls of which two may post: the first has no device, the third no valid medium and the
    // fourth no valid item. The remaining two give the events 301 and 1004 in the list below.
    table.cbActionFromBT(BTREQ_DEVICE_PRIORITIZE, "", TECH_HFP);
    table.cbActionFromBT(BTREQ_DEVICE_PRIORITIZE, "a0b1c2d3e4f5", TECH_HFP);
    table.cbInformMediumOpMode(nullptr, M_MAX, MF_BOOT, FM_ON, static_cast<WIFI_MODE_TYPE_e>(5));
    table.cbInformMediumOpMode(nullptr, M_WLAN, MF_MAX, FM_ON, static_cast<WIFI_MODE_TYPE_e>(5));
    table.cbInformMediumOpMode(nullptr, M_BT, MF_BOOT, FM_ON, static_cast<WIFI_MODE_TYPE_e>(5));

    std::vector<std::pair<int, std::string>> posted;
    const std::vector<tarq::test::PostedEvent> taken = mPolicy.taken();
    for (auto event = taken.begin() + static_cast<long>(startUpEvents); event != taken.end(); ++event) {
        posted.emplace_back(event->message, event->payload);
    }
    // The first two events are the control modes for bus sleep and wake from StubText.h in
    // decimal: 0x4A01 is 18945 with technology 0x103FF, 66559, and 0x2500 is 9472 with technology
    // 0x18001, 98305. ElementsAre also fixes the order and rules out further events.
    EXPECT_THAT(posted, ::testing::ElementsAre(::testing::Pair(800, "18945,66559,6"),
                                               ::testing::Pair(800, "9472,98305,7"), ::testing::Pair(301, ""),
                                               ::testing::Pair(1004, "")));

    // The frame's application client registers as "dummy"; a notice to it goes through the
    // outbound adapter.
    table.cbRegisterMe(CLIENT_APP, "Client_APP");
    settle();
    post(listNotice());
    settle();
    EXPECT_THAT(mCapture, zorv::test::Logged("eClientId->mSenderId:dummy, eClientName:Client_APP, eClientType:100"));
    EXPECT_THAT(mCapture, zorv::test::Logged("[ADTX] sendNoticeToApp() clientName:Client_APP"));
    EXPECT_THAT(mCapture, ::testing::Not(zorv::test::Logged("mpAdapterFromTarq is nullptr")));
}

} // namespace

namespace {

TEST_F(CommunicatorClientsTest, ADiagnosticControlModeIsSplitIntoTheGroupsWhoseStateItChanges)
{
    InterfaceClient client(mBus.address());
    const auto send = [&](unsigned mode, unsigned technology) {
        std::string error;
        const std::string reply =
            client.call("sendControlMode", g_variant_new("(uuu)", mode, technology, unsigned(FUNC_DIAG)), &error);
        // At most one of the two is filled in: a success reads "()", a refusal reads as the name
        // of the error.
        return reply + error;
    };
    // Returns the control modes posted since the start of the case, not only the latest. Each
    // expected list below therefore repeats the earlier entries.
    const auto controlModes = [&] {
        settle();
        std::vector<std::string> payloads;
        for (const auto& event : mPolicy.taken()) {
            if (event.message == CTRL_MSG_CONTROL_MODE) {
                payloads.push_back(event.payload);
            }
        }
        return payloads;
    };
    const std::string disable = std::to_string(DISABLE_TECHNOLOGY);
    const std::string diag = std::to_string(FUNC_DIAG);

    EXPECT_EQ(send(DISABLE_TECHNOLOGY, VOSK_CM_TECH_CARPLAY_WIRED), "()");
    // The technology bits go out as the number of a group: CarPlay wired alone becomes 65540,
    // which is 0x10004.
    EXPECT_EQ(controlModes(), (std::vector<std::string>{disable + ",65540," + diag}));

    // CarPlay wired is disabled already: only Android Auto wired goes on, as its own group.
    EXPECT_EQ(send(DISABLE_TECHNOLOGY, VOSK_CM_TECH_CARPLAY_WIRED | VOSK_CM_TECH_ANDROIDAUTO_WIRED), "()");
    // The request named two technologies and added a single entry, 65537 or 0x10001, for Android
    // Auto wired. Repeating 65540 would announce a change that did not take place.
    EXPECT_EQ(controlModes(), (std::vector<std::string>{disable + ",65540," + diag, disable + ",65537," + diag}));

    // Bits that name no group are refused as not carried out.
    EXPECT_EQ(send(DISABLE_TECHNOLOGY, VOSK_CM_TECH_NONE), "org.freedesktop.DBus.Error.NotSupported");
    EXPECT_THAT(mCapture, zorv::test::Logged("[STUB][sendControlMode] getCmTechList false."));
    // The refused request left no event behind, so the list still holds the two from before.
    EXPECT_EQ(controlModes().size(), 2u);
}

TEST_F(CommunicatorClientsTest, TheBootReconnectionWaitsForThePermissions)
{
    mStub->prepareStub();
    const AdapterCallbackType& table = mStub->getAdapterCallback();
    // The boot reconnections posted so far.
    const auto bootReconnections = [&] {
        settle();
        std::size_t count = 0;
        for (const auto& event : mPolicy.taken()) {
            if (event.message == REC_MSG_ACTION_TO_RECONNECTOR) {
                EXPECT_EQ(event.payload, std::to_string(RECACT_START_BOOT_ON) + "," + std::to_string(RECTYPE_ALL) +
                                             ",," + std::to_string(TECH_MAX));
                ++count;
            }
        }
        return count;
    };

    // Nobody to wait with: the boot reconnection starts at once.
    table.cbSendSystemBootOn();
    EXPECT_EQ(bootReconnections(), 1u);

    std::vector<bool> waits;
    // From now on there is somebody to wait with. The callback gets true when the wait begins and
    // false when it is over.
    mStub->setPermissionInfoCallback([&](bool startWaiting) { waits.push_back(startWaiting); });
    table.cbSendSystemBootOn();
    EXPECT_EQ(bootReconnections(), 1u) << "no new one";
    EXPECT_THAT(mCapture, zorv::test::Logged("[STUB][sendSystemBootOn] Permission info has not been updated, start waiting mechanism !!"));
    EXPECT_EQ(waits, std::vector<bool>{true});

    // The record arrives: it is stored and ends the wait.
    QlmPermInfoMasterSub record;
    record.mLocationMaster = 1;
    record.mMicrophoneMaster = 1;
    // One pair for each service and permission type the record carries. The loop below switches
    // all of them on, so the values read back later can only have come from this record.
    const std::pair<TECHNOLOGY_e, int> items[] = {{TECH_HFP, PERM_TYPE_MIC},
                                                  {TECH_CARPLAY_WIRED, PERM_TYPE_MIC},
                                                  {TECH_CARPLAY_WIRED, PERM_TYPE_LOCATION},
                                                  {TECH_BCL_ANDROID_WIRED, PERM_TYPE_MIC},
                                                  {TECH_BCL_ANDROID_WIRED, PERM_TYPE_LOCATION},
                                                  {TECH_HICAR_WIRED, PERM_TYPE_MIC},
                                                  {TECH_HICAR_WIRED, PERM_TYPE_LOCATION}};
    for (const auto& item : items) {
        record.mSubs.push_back(QlmPermInfoSub{item.first, item.second, 1});
    }
    table.cbPermissionInfo(record);
    // The record ended the wait by itself; no further boot-on was needed for that.
    EXPECT_EQ(waits, (std::vector<bool>{true, false}));
    // Read from the singleton and not from the record: the values must have been stored for later
    // questions.
    EXPECT_TRUE(QlmPermission::getInstance()->getLocationMasterSwitch());
    bool carplayLocation = false;
    EXPECT_TRUE(QlmPermission::getInstance()->getPermission(TECH_CARPLAY_WIRED, PERM_TYPE_LOCATION, carplayLocation));
    EXPECT_TRUE(carplayLocation);

    // With the permissions known, a later boot-on starts the reconnection at once.
    table.cbSendSystemBootOn();
    EXPECT_EQ(bootReconnections(), 2u);
    // The second boot-on with a callback installed did not call it, because the permissions are
    // known and there is nothing left to wait for.
    EXPECT_EQ(waits.size(), 2u);
}

TEST_F(CommunicatorClientsTest, MediumReportsReachTheMediumControllersFirst)
{
    mStub->prepareStub();
    const AdapterCallbackType& table = mStub->getAdapterCallback();
    // The medium reports posted so far.
    const auto posted = [&] {
        settle();
        return mPolicy.count(MSG_GRP_MEDIUM, QLM_COMM_MSG_INFORM_MEDIUM_OPMODE);
    };

    // An item out of range is still recorded by the WLAN controller, but not posted.
    table.cbInformMediumOpMode(nullptr, M_WLAN, MF_MAX, FM_ON, WIFI_MODE_5GHZ);
    EXPECT_EQ(posted(), 0u);
    table.cbInformMediumOpMode(nullptr, M_WLAN, MF_BOOT, FM_ON, WIFI_MODE_5GHZ);
    table.cbInformMediumOpMode(nullptr, M_WLAN, MF_AP_BAND, FM_ON, WIFI_MODE_5GHZ);
    table.cbInformMediumOpMode(nullptr, M_WLAN, MF_AP_MODE, FM_ON, WIFI_MODE_5GHZ);
    // Three valid WLAN reports were posted; the one before them, with MF_MAX, does not count.
    EXPECT_EQ(posted(), 3u);
    EXPECT_TRUE(QlmCMC_WLAN::isBootedUp());
    EXPECT_TRUE(QlmCMC_WLAN::checkAccessPointActive());

    // Checked before the first Bluetooth report, so that the true below is known to come from that
    // report and not from the WLAN ones.
    EXPECT_FALSE(QlmCMC_BT::isBootedUp());
    table.cbInformMediumOpMode(nullptr, M_BT, MF_BOOT, FM_ON, WIFI_MODE_UNKNOWN);
    table.cbInformMediumOpMode(nullptr, M_BT, MF_SWITCH, FM_OFF, WIFI_MODE_UNKNOWN);
    // Three from WLAN and two from Bluetooth.
    EXPECT_EQ(posted(), 5u);
    EXPECT_TRUE(QlmCMC_BT::isBootedUp());
    // The switch item was reported as FM_OFF. That changes only the switch: the boot state set by
    // the report before it stays true.
    EXPECT_FALSE(QlmCMC_BT::checkSwitchedOnUI());
}

// An operation mode handed to "PolicyMgr" arrives there as one event with the mode.
TEST_F(CommunicatorClientsTest, OperationModeIsHandedToThePolicyManager)
{
    mCommunicator->sendEventOpModeToPolicyManager_l(OPMODE_RECONNECT);
    mCommunicator->sendEventOpModeToPolicyManager_l(OPMODE_NORMAL);
    // Waits for both events, since the communicator hands them over and does not return a result
    // to check.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return mPolicy.count(MSG_GRP_MISC, MISC_MSG_SET_OPMODE); },
                                              ::testing::Eq(2)));
    std::vector<std::string> modes;
    for (const tarq::test::PostedEvent& event : mPolicy.taken()) {
        if (event.message == MISC_MSG_SET_OPMODE) {
            modes.push_back(event.payload);
        }
    }
    // The order of the calls is kept: OPMODE_RECONNECT arrives first as "0" and OPMODE_NORMAL
    // second as "1".
    EXPECT_EQ(modes, (std::vector<std::string>{"0", "1"}));
}

} // namespace
