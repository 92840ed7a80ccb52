// The telephony collections of the smartphone-integration server, driven as the phone drives
// them: through the server's queue handlers, with the CarPlay (9) and HiCar (1020) processes
// played in-process, the user interface's requests made over REST on the server's port (moved
// by BRAX_PORT_MAP) and its subscriptions over WebSocket.
#include "vynd/hmi/NotificationInvoke.h"
#include "vynd/jorn/IpcFrame.h"
#include "vynd/jorn/testing/PacketsUntilMarker.h"
#include "vynd/resources/VynResApp.h"
#include "vynd/resources/VynResCall.h"
#include "vynd/resources/VynResDtmfTones.h"
#include "vynd/resources/VynResNoti.h"
#include "vynd/resources/VynResSession.h"
#include "vynd/resources/VynServer.h"

#include "platform/brax/client/BraxClientFactory.h"
#include "platform/brax/tests/TestServer.h"
#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/FreePort.h"
#include "testsupport/ScopedSetting.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vyn {
namespace {

using brax_test::Answer;
using core::CVynServer;

// The collection addresses end with a slash, so that an id or a query can be appended directly:
// kCalls + "abc-1", kCalls + "?$sort=id".
const std::string kCalls = "/smartphoneintegration/calls/";
const std::string kConferences = "/smartphoneintegration/conferences/";
const std::string kPhoneInstances = "/smartphoneintegration/phoneInstances/";
const std::string kTransitions = "/smartphoneintegration/callStateTransitions/";
const std::string kDtmfTones = "/smartphoneintegration/dtmfTones/";
const std::string kApps = "/smartphoneintegration/apps/";
const std::string kNotifications = "/smartphoneintegration/notifications/";
const std::string kActions = "/smartphoneintegration/notificationActions/";
const std::string kSessions = "/smartphoneintegration/smartphoneIntegrationSessions/";

// The service name under which each technology's session is started. TearDown walks through this
// map to end the sessions, so a technology used by a new case has to be entered here.
const std::map<eTechnology, std::string> kServiceOf{
    {appleCarPlay, "svc-carplay"}, {huaweiHiCar, "svc-hicar"}, {mirrorlink, "svc-mirrorlink"}};

// Hands the bytes of a record to the server's handler as if they had arrived from the phone. The
// cast checks nothing, so the record has to be of the type that the message type stands for. The
// cases read the collections directly afterwards and count on the change being visible by then.
template <typename Record>
void report(core::eVynMsgType type, const Record& record, eTechnology technology)
{
    CVynServer::getInstance().msgHandler(type, reinterpret_cast<const char*>(&record), technology);
}

// Texts are cut to the size of their field. A text that fills its field has no zero behind it,
// which the 40-character id in CallsFollowTheReportsWithTheirConference makes use of. The report
// is marked as CarPlay's even when a case runs a HiCar session, and the call is stored there too.
void reportCall(int32_t state, int32_t conferenced, const std::string& id, const std::string& number = "+4912345",
                const std::string& name = "Bob")
{
    stCalls record{};
    record.callState = state;
    record.isConferenced = conferenced;
    std::memcpy(record.activePhoneNumber, number.data(), std::min(number.size(), sizeof(record.activePhoneNumber)));
    std::memcpy(record.contactName, name.data(), std::min(name.size(), sizeof(record.contactName)));
    std::memcpy(record.id, id.data(), std::min(id.size(), sizeof(record.id)));
    report(core::eCallData, record, appleCarPlay);
}

// The carrier's name is copied without a limit, so it has to be shorter than the operator_ field.
// The zeroed record then supplies the end of the text.
void reportPhone(int32_t signal, int32_t registration, uint32_t mute, const std::string& carrier)
{
    stPhoneInstances record{};
    record.signalStrength = signal;
    record.registrationStatus = registration;
    record.micMuteStateOnOff = mute;
    std::memcpy(record.operator_, carrier.data(), carrier.size());
    report(core::ePhoneData, record, appleCarPlay);
}

// The record of this message is the bare integer, without a structure around it.
void reportBattery(int32_t level)
{
    report(core::eBatteryLevel, level, appleCarPlay);
}

// Copies the four bytes, since an offset inside a packet need not be aligned for an integer. The
// packet has to reach at least to offset + 4.
int32_t intAt(const std::string& bytes, std::size_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// Reads a fixed-size text field: up to its first zero, or whole when it has none, because substr
// takes npos as "to the end". An offset beyond the packet throws.
std::string textAt(const std::string& bytes, std::size_t offset, std::size_t size)
{
    const std::string field = bytes.substr(offset, size);
    return field.substr(0, field.find('\0'));
}

// The server is a singleton that lives as long as the process, so the cases share it, the two
// peers and the port. What a case leaves behind is undone in TearDown. Reports go straight into
// the server's handler by function call, while requests and subscriptions take the real way over
// the loopback.
class TelephonyResourceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The server is the process's, made once on the port the first suite set-up drew: a
        // repeated run of the suite moves the port to that one again, not to a new one no server
        // listens on.
        static const std::string map = "49533=" + std::to_string(zorv::test::freeLoopbackPort());
        // Has to stand before the server is first asked for, since the server opens its port when
        // it is made. The clients are given the same kPort and are led to the moved port by the
        // same setting.
        sPortMap = new zorv::test::ScopedSetting("BRAX_PORT_MAP", map.c_str());
        // The jorn side is set up before the peers, which connect to it; SetUp checks before each
        // case that both are open.
        CIpcFrame::create()->createServiceModule();
        sCarplay = new jorn::test::Peer(9);
        sHicar = new jorn::test::Peer(1020);
        CVynServer::getInstance();
    }

    // Releases the peers and the port setting. The server is left as it is, and a repeated run of
    // the suite finds it again.
    static void TearDownTestSuite()
    {
        delete sHicar;
        delete sCarplay;
        delete sPortMap;
        sPortMap = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(sCarplay->isOpen() && sHicar->isOpen()); }

    // Brings the shared server back to its starting state. The sessions of all three technologies
    // are ended, whether or not the case started them, and that empties the collections. The
    // capacities are put back because cases lower them, to 3 for the tones and 12 for the
    // applications.
    void TearDown() override
    {
        for (const auto& [technology, service] : kServiceOf) {
            CVynServer::getInstance().endSession(service);
        }
        VynResCall::getInstance().setCapacity(256);
        VynResDtmfTones::getInstance().setCapacity(256);
        VynResApp::getInstance().setCapacity(256);
        VynResApp::getInstance().clearVectorApps();
        VynResNoti::getInstance().setCapacity(256);
    }

    // Creates the session element directly, without a connection manager or a device list. at()
    // throws for a technology that kServiceOf does not have.
    static void startSession(eTechnology technology)
    {
        const std::string service = kServiceOf.at(technology);
        VynResSession::getInstance().createElement(technology, service, CVynServer::URI_SERVICE_NAME + service);
    }

    // Sends one request over HTTP to the server in this same process and waits for the answer, so
    // a case sees the status and JSON that a user interface would get.
    static Answer call(const std::string& method, const std::string& uri, const std::string& body = "")
    {
        auto client = kelp::BraxClientFactory::instance().get(kelp::BraxClientConnectOption(
            CVynServer::kPort, "::1", false, false, kelp::BraxClientConnectOption::DEFAULT_USER, false));
        return brax_test::TestServer::callWith(*client, method, uri, body);
    }

    // A status other than 200 fails the case here, with the address and the answer printed. The
    // empty array returned then lets the caller go on without a null check.
    static Poco::JSON::Array::Ptr listOf(const std::string& uri)
    {
        const Answer answer = call("GET", uri);
        EXPECT_EQ(answer.status, 200) << uri << answer.body;
        if (answer.status != 200) {
            return new Poco::JSON::Array();
        }
        return answer.json()->getArray("data");
    }

    // Gives null when the element cannot be read. Using a null Poco pointer throws, which fails
    // the case, so a check for a missing element asks call() for the status instead.
    static Poco::JSON::Object::Ptr elementAt(const std::string& uri)
    {
        const Answer answer = call("GET", uri);
        return answer.status == 200 ? answer.json() : nullptr;
    }

    // One text per element, in the order of the list. An element without the key gives "", which
    // keeps the positions aligned, and numbers are converted, so an appID of 13 is compared as
    // "13".
    static std::vector<std::string> valuesOf(const std::string& uri, const std::string& key)
    {
        std::vector<std::string> values;
        const auto list = listOf(uri);
        for (std::size_t i = 0; i < list->size(); ++i) {
            const auto element = list->getObject(static_cast<unsigned>(i));
            values.push_back(element->has(key) ? element->get(key).convert<std::string>() : "");
        }
        return values;
    }

    // The ids of the references under `key` of an element.
    static std::vector<std::string> referencesOf(const Poco::JSON::Object::Ptr& element, const std::string& key)
    {
        std::vector<std::string> ids;
        // A missing element and a missing key both count as no references, so callers can compare
        // the result directly.
        if (element.isNull() || !element->has(key)) {
            return ids;
        }
        const auto list = element->getArray(key);
        for (std::size_t i = 0; i < list->size(); ++i) {
            ids.push_back(list->getObject(static_cast<unsigned>(i))->getValue<std::string>("id"));
        }
        return ids;
    }

    // The address of the phone instance if there is exactly one. With none or several it is empty,
    // which the cases check for or which makes the following request fail.
    static std::string phoneInstanceUri()
    {
        const auto list = listOf(kPhoneInstances);
        return list->size() == 1 ? list->getObject(0)->getValue<std::string>("uri") : std::string();
    }

    static inline zorv::test::ScopedSetting* sPortMap = nullptr;
    static inline jorn::test::Peer* sCarplay = nullptr;
    static inline jorn::test::Peer* sHicar = nullptr;
};

// A WebSocket subscriber of the server.
struct Watcher {
    Watcher()
        : client(kelp::WsSubscribeClientFactory::instance().get(kelp::BraxClientConnectOption(
              CVynServer::kPort, "::1", false, false, kelp::BraxClientConnectOption::DEFAULT_USER, false)))
    {
    }

    // Subscribes and waits for the server's answer: the subscription takes every publication
    // made after it.
    bool subscribe(const std::string& uri)
    {
        // The count is taken before subscribing, so that a watcher used for a second address waits
        // for the new answer and is not satisfied by the old one.
        const std::size_t before = answers();
        // True means that the server has answered, not that it has agreed: a subscription refused
        // with 403 also gives true, as NotificationsWithTheirActions shows. The answer itself is
        // in the recorder.
        return client->subscribe(
                   kelp::WsSubscribeCondition(uri, 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, false),
                   recorder.callback()) &&
               zorv::test::waitFor([&] { return answers() > before; });
    }

    // Counts the answers to subscribe requests, leaving out the published data, which comes in
    // through the same recorder.
    std::size_t answers()
    {
        std::size_t count = 0;
        for (const auto& received : recorder.received()) {
            count += received.type == kelp::WsClientMessage::TYPE_SUBSCRIBE ? 1 : 0;
        }
        return count;
    }

    // The data messages received so far.
    std::vector<Poco::Dynamic::Var> data()
    {
        // Built anew from the recorder on every call. A case that looks at several messages takes
        // one copy first, so that a publication arriving in between does not change what it is
        // looking at.
        std::vector<Poco::Dynamic::Var> found;
        for (const auto& received : recorder.received()) {
            if (received.handler == "data") {
                found.push_back(received.body->get(kelp::WsClientMessage::FIELD_DATA));
            }
        }
        return found;
    }

    // The order of these two members matters: members are destroyed in reverse, so the client goes
    // first, while the recorder that its callback writes to still exists.
    brax_test::Recorder recorder;
    Poco::SharedPtr<kelp::WsSubscribeClient> client;
};

// Runs a table of reports on one server, each step starting from the state the previous one left.
// The steps can therefore not be reordered or removed singly without changing the expectations
// that follow.
TEST_F(TelephonyResourceTest, CallsFollowTheReportsWithTheirConference)
{
    startSession(appleCarPlay);
    // The first three fields are the report, the rest is what the collections have to show after
    // it.
    struct Step {
        int32_t state;
        int32_t conferenced;
        std::string id;
        std::vector<std::string> calls;        // "id state type" of each call, in id order
        std::string conferenceState;           // "" without a conference
        std::vector<std::string> members;      // the conference's calls
    };
    // State 1 is shown as dialling, 2 as ringing, 4 as active and 5 as hold, and 0 removes the
    // call. Three reports change nothing: an end for an unknown id, an id with characters that are
    // not accepted, and one of 40 characters, which fills the field to the last byte. A conference
    // takes its state from the latest conferenced report. It goes when its last call reports
    // itself as not conferenced, but after a conferenced end it stays as "disconnected", even with
    // no calls left.
    const std::vector<Step> steps = {
        {2, 0, "ABC-1", {"abc-1 ringing voice"}, "", {}},
        {4, 0, "Abc-1", {"abc-1 active voice"}, "", {}},
        {0, 0, "nothing", {"abc-1 active voice"}, "", {}},
        {2, 0, "bad id!", {"abc-1 active voice"}, "", {}},
        {2, 0, std::string(39, 'x') + "y", {"abc-1 active voice"}, "", {}},
        {1, 0, "def-2", {"abc-1 active voice", "def-2 dialling voice"}, "", {}},
        {4, 1, "def-2", {"abc-1 active voice", "def-2 active conference"}, "active", {"abc-1", "def-2"}},
        {5, 1, "abc-1", {"abc-1 hold conference", "def-2 active conference"}, "held", {"abc-1", "def-2"}},
        {0, 1, "abc-1", {"def-2 active conference"}, "disconnected", {"def-2"}},
        {4, 1, "ghi-3", {"def-2 active conference", "ghi-3 active conference"}, "active", {"def-2", "ghi-3"}},
        {4, 0, "def-2", {"def-2 active voice", "ghi-3 active conference"}, "active", {"ghi-3"}},
        {4, 0, "ghi-3", {"def-2 active voice", "ghi-3 active voice"}, "", {}},
        {0, 0, "def-2", {"ghi-3 active voice"}, "", {}},
        {0, 1, "ghi-3", {}, "disconnected", {}},
    };
    for (const Step& step : steps) {
        reportCall(step.state, step.conferenced, step.id);
        std::vector<std::string> calls;
        // Sorted by id, so that the comparison does not depend on the order in which the server
        // keeps the calls.
        const auto list = listOf(kCalls + "?$sort=id");
        for (std::size_t i = 0; i < list->size(); ++i) {
            const auto element = list->getObject(static_cast<unsigned>(i));
            calls.push_back(element->getValue<std::string>("id") + " " + element->getValue<std::string>("callState") +
                            " " + element->getValue<std::string>("callType"));
            // The name is made from the number and not from the contact: the default number gives
            // "Call-+4912345", although the contact is "Bob".
            EXPECT_EQ(element->getValue<std::string>("name"), "Call-+4912345");
        }
        EXPECT_EQ(calls, step.calls) << step.id << " " << step.state;
        const auto conferences = listOf(kConferences);
        // An ASSERT, because the lines below take the first conference.
        ASSERT_EQ(conferences->size(), step.conferenceState.empty() ? 0u : 1u) << step.id << " " << step.state;
        if (!step.conferenceState.empty()) {
            const auto conference = conferences->getObject(0);
            EXPECT_EQ(conference->getValue<std::string>("conferenceState"), step.conferenceState) << step.id;
            EXPECT_EQ(referencesOf(conference, "call"), step.members) << step.id << " " << step.state;
        }
    }
    // The table ends without calls, so a filter on the state has nothing to find.
    EXPECT_EQ(valuesOf(kCalls + "?callState=active", "id").size(), 0u);
    // The call abc-1 is long gone here, and the answer is still 403 and not 404: the method is
    // refused for the collection whatever the id.
    EXPECT_EQ(call("PUT", kCalls + "abc-1", "{}").status, 403);
    EXPECT_EQ(call("POST", kCalls, "{}").status, 403);
    EXPECT_EQ(call("DELETE", kConferences).status, 403);
}

// An ending call is published twice over: once with its last state and once, in the list, by its
// absence. Both are watched, by a subscriber of the call and by one of the list.
TEST_F(TelephonyResourceTest, AnEndingCallReachesItsSubscriberBeforeItGoes)
{
    startSession(appleCarPlay);
    reportCall(2, 0, "ABC-1");
    Watcher watcher;
    ASSERT_TRUE(watcher.subscribe(kCalls + "abc-1"));
    Watcher listWatcher;
    // Restricting the fields to callState lets the case check that publications respect the
    // selection too.
    ASSERT_TRUE(listWatcher.subscribe(kCalls + "?$fields=callState"));
    // Each subscriber first receives the present state. Waiting for it fixes the counting below:
    // message 0 is the state before the end.
    ASSERT_TRUE(zorv::test::waitFor([&] { return watcher.data().size() == 1 && listWatcher.data().size() == 1; }));
    reportCall(0, 0, "ABC-1");
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return watcher.data().size(); }, ::testing::Eq(2)));
    const auto last = watcher.data().back().extract<Poco::JSON::Object::Ptr>();
    EXPECT_EQ(last->getValue<std::string>("callState"), "disconnected");
    EXPECT_EQ(last->getValue<std::string>("ActivePhoneNumber"), "+4912345");
    EXPECT_EQ(call("GET", kCalls + "abc-1").status, 404);
    // Three messages for the list: the ringing call, the same call as "disconnected", and the
    // empty list.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return listWatcher.data().size(); }, ::testing::Eq(3)));
    const auto lists = listWatcher.data();
    const auto ending = lists[1].extract<Poco::JSON::Array::Ptr>();
    ASSERT_EQ(ending->size(), 1u);
    EXPECT_EQ(ending->getObject(0)->getValue<std::string>("callState"), "disconnected");
    // The number was not among the requested fields, so it is missing here, although the
    // subscriber of the single call received it.
    EXPECT_FALSE(ending->getObject(0)->has("ActivePhoneNumber"));
    EXPECT_EQ(lists[2].extract<Poco::JSON::Array::Ptr>()->size(), 0u);
}

// Checks the links between phone instance, calls, conference and session from both sides, then
// what is published when they change, and last the mute state.
TEST_F(TelephonyResourceTest, PhoneInstanceLinksCallsBatteryAndMute)
{
    startSession(appleCarPlay);
    // The level and the two calls arrive before the phone instance exists. They have to be kept
    // and attached once reportPhone() creates it, which the 80 and the two references below show.
    reportBattery(80);
    reportCall(4, 1, "abc-1");
    reportCall(4, 1, "def-2");
    reportPhone(3, 4, 0, "Op");
    const std::string phone = phoneInstanceUri();
    ASSERT_FALSE(phone.empty());
    auto element = elementAt(phone);
    EXPECT_EQ(element->getValue<int>("signalStrength"), 3);
    EXPECT_EQ(element->getValue<std::string>("registerState"), "registered");
    EXPECT_EQ(element->getValue<std::string>("micMuteStateOnOff"), "unmuted");
    EXPECT_EQ(element->getValue<std::string>("operator_"), "Op");
    EXPECT_EQ(element->getValue<int>("batteryChargeLevel"), 80);
    EXPECT_EQ(referencesOf(element, "calls"), (std::vector<std::string>{"abc-1", "def-2"}));
    // The way back: each call names the instance that carries it.
    for (const char* id : {"abc-1", "def-2"}) {
        const auto callElement = elementAt(kCalls + id);
        ASSERT_FALSE(callElement.isNull());
        EXPECT_EQ(callElement->getObject("callCarryingInstance")->getValue<std::string>("uri"), phone) << id;
        // The phone instance, written one level deep, names its calls without their attributes.
        EXPECT_EQ(referencesOf(callElement->getObject("callCarryingInstance"), "calls").size(), 2u);
    }
    EXPECT_EQ(listOf(kConferences)->getObject(0)->getObject("conferenceCarryingInstance")->getValue<std::string>("uri"),
              phone);
    EXPECT_EQ(listOf(kSessions)->getObject(0)->getObject("phoneInstance")->getValue<std::string>("uri"), phone);

    // Reports and levels change the phone instance; a report with the same values changes nothing.
    Watcher watcher;
    ASSERT_TRUE(watcher.subscribe(phone + "?$fields=operator_,batteryChargeLevel,signalStrength"));
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return watcher.data().size(); }, ::testing::Eq(1)));
    reportPhone(3, 4, 0, "Op");
    reportPhone(3, 4, 0, "Other");
    reportBattery(50);
    reportCall(2, 0, "ghi-3");
    reportCall(0, 1, "abc-1");
    // Five messages: the state at subscribing, the new carrier, the level 50, the call that joined
    // and the call that left. The first of the two phone reports repeats the old values and
    // publishes nothing. The calls bring a message although they are not among the selected
    // fields.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return watcher.data().size(); }, ::testing::Eq(5)));
    const auto published = watcher.data();
    EXPECT_EQ(published[1].extract<Poco::JSON::Object::Ptr>()->getValue<std::string>("operator_"), "Other");
    EXPECT_EQ(published[2].extract<Poco::JSON::Object::Ptr>()->getValue<int>("batteryChargeLevel"), 50);
    element = elementAt(phone);
    // The call abc-1 ended and ghi-3 arrived, and the references follow both.
    EXPECT_EQ(referencesOf(element, "calls"), (std::vector<std::string>{"def-2", "ghi-3"}));
    EXPECT_EQ(elementAt(kCalls + "ghi-3")->getObject("callCarryingInstance")->getValue<std::string>("uri"), phone);

    // A mute request goes to CarPlay; the phone instance shows the state the phone reports.
    EXPECT_EQ(call("PUT", phone, R"({"micMuteStateOnOff":"muted"})").status, 200);
    const auto sent = test::packetsUntilMarker(*sCarplay, appleCarPlay);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(intAt(sent[0], 0), 28);
    // The packet id takes four bytes and the mute state stands at offset 8 of the record, so it is
    // found at 12.
    EXPECT_EQ(intAt(sent[0], 4 + 8), 1);
    // Everything else in the request is zero: 8 bytes for signal and registration before the mute
    // state and 128 for the carrier behind it, 136 together.
    EXPECT_EQ(sent[0].substr(4, 8) + sent[0].substr(16, 128), std::string(136, '\0'));
    EXPECT_EQ(elementAt(phone)->getValue<std::string>("micMuteStateOnOff"), "unmuted");
    EXPECT_EQ(call("PUT", phone, R"({"micMuteStateOnOff":"Muted"})").status, 400);
    // Asking for the state that the phone already has is accepted with 200 but sends no packet;
    // the empty list two lines below covers this request and the two refused ones around it.
    EXPECT_EQ(call("PUT", phone, R"({"micMuteStateOnOff":"unmuted"})").status, 200);
    EXPECT_EQ(call("PUT", kPhoneInstances + "unknown", R"({"micMuteStateOnOff":"muted"})").status, 404);
    EXPECT_TRUE(test::packetsUntilMarker(*sCarplay, appleCarPlay).empty());
    // Only now, with the phone's own report of mute 1, does the shown state change.
    reportPhone(3, 4, 1, "Other");
    EXPECT_EQ(elementAt(phone)->getValue<std::string>("micMuteStateOnOff"), "muted");
}

// Covers commands and tones in one session. Reading up to the marker after each group shows
// exactly which requests led to a packet and which did not.
TEST_F(TelephonyResourceTest, CallCommandsAndTonesGoToHiCar)
{
    startSession(huaweiHiCar);
    // Gives the later commands a call to refer to; it is stored as "abc-1".
    reportCall(4, 0, "ABC-1");
    Watcher watcher;
    ASSERT_TRUE(watcher.subscribe(kTransitions));

    const Answer dial = call("POST", kTransitions, R"({"operation":"dial","phoneNumber":"123"})");
    EXPECT_EQ(dial.status, 201) << dial.body;
    EXPECT_EQ(dial.json()->getValue<std::string>("operation"), "dial");
    auto sent = test::packetsUntilMarker(*sHicar, huaweiHiCar);
    ASSERT_EQ(sent.size(), 1u);
    // The packet has the full buffer size however little of it is used, so the record has to be
    // read by offsets.
    EXPECT_EQ(sent[0].size(), kPacketBufferSize);
    EXPECT_EQ(intAt(sent[0], 0), 0);
    // The command record: -1 in front, the operation at 4 (0 is dial), an integer at 8, the id of
    // the call from 12 and the number from 52. The id thus has 40 bytes and the number 128. A dial
    // refers to no call, so its id is empty.
    EXPECT_EQ(intAt(sent[0], 4 + 0), -1);
    EXPECT_EQ(intAt(sent[0], 4 + 4), 0);
    EXPECT_EQ(intAt(sent[0], 4 + 8), 0);
    EXPECT_EQ(textAt(sent[0], 4 + 12, 40), "");
    EXPECT_EQ(textAt(sent[0], 4 + 52, 128), "123");
    EXPECT_EQ(listOf(kTransitions)->size(), 0u);
    // The list's subscriber sees the transition before it goes.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return watcher.data().size(); }, ::testing::Ge(2)));
    const auto published = watcher.data();
    // The list was empty at subscribing, and that brought no data message. The first message is
    // therefore the one with the transition, the second the list without it.
    ASSERT_EQ(published.size(), 2u);
    const auto withTransition = published[0].extract<Poco::JSON::Array::Ptr>();
    ASSERT_EQ(withTransition->size(), 1u);
    EXPECT_EQ(withTransition->getObject(0)->getValue<std::string>("operation"), "dial");
    EXPECT_EQ(withTransition->getObject(0)->getValue<std::string>("phoneNumber"), "123");
    EXPECT_EQ(published[1].extract<Poco::JSON::Array::Ptr>()->size(), 0u);

    // A hang-up that names no call, a number of 128 digits and an id of 40 letters. The last two
    // are as long as their fields in the record and would leave no room for the closing zero.
    const std::vector<std::string> refused = {
        R"({"operation":"hangup"})",
        R"({"operation":"dial","phoneNumber":")" + std::string(128, '1') + R"("})",
        R"({"operation":"hangup","call":["/smartphoneintegration/calls/)" + std::string(40, 'a') +
            R"("],"callCarryingInstance":""})",
    };
    for (const std::string& body : refused) {
        EXPECT_EQ(call("POST", kTransitions, body).status, 400) << body;
    }
    // A command or a tone for a call that is not there names nothing.
    EXPECT_EQ(call("POST", kTransitions,
                   R"({"operation":"accept","call":["/smartphoneintegration/calls/none"],"callCarryingInstance":""})")
                  .status,
              404);
    EXPECT_EQ(call("POST", kDtmfTones, R"({"tone":"1","call":"/smartphoneintegration/calls/none"})").status, 404);
    // An empty call is an invalid request and gives 400, unlike a well-formed reference to a call
    // that does not exist, which gives 404.
    EXPECT_EQ(call("POST", kDtmfTones, R"({"tone":"1","call":""})").status, 400);
    // One check for the whole group: none of the requests refused since the dial has reached
    // HiCar.
    EXPECT_TRUE(test::packetsUntilMarker(*sHicar, huaweiHiCar).empty());

    EXPECT_EQ(call("POST", kTransitions,
                   R"({"operation":"hangup","call":["/smartphoneintegration/calls/abc-1"],"callCarryingInstance":""})")
                  .status,
              201);
    sent = test::packetsUntilMarker(*sHicar, huaweiHiCar);
    ASSERT_EQ(sent.size(), 1u);
    // Hang-up is operation 4, and the call is named by its id and not by its address.
    EXPECT_EQ(intAt(sent[0], 4 + 4), 4);
    EXPECT_EQ(intAt(sent[0], 4 + 8), 0);
    EXPECT_EQ(textAt(sent[0], 4 + 12, 40), "abc-1");
    EXPECT_EQ(call("PUT", kTransitions, "{}").status, 403);

    // Tones stay stored and go out again when the user interface updates them.
    const std::string callUri = kCalls + "abc-1";
    // The tone "1" is sent twice on purpose: equal tones are stored as separate elements, so three
    // packets go out and three tones are listed.
    const std::vector<std::string> tones = {"#", "1", "1"};
    for (const std::string& tone : tones) {
        const Answer created = call("POST", kDtmfTones, R"({"tone":")" + tone + R"(","call":")" + callUri + R"("})");
        EXPECT_EQ(created.status, 201) << created.body;
    }
    sent = test::packetsUntilMarker(*sHicar, huaweiHiCar);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(intAt(sent[0], 0), 46);
    // "#" has the number 11 in the packet, while a digit such as "9" goes out as its own value, as
    // the update below shows.
    EXPECT_EQ(intAt(sent[0], 4), 11);
    EXPECT_EQ(textAt(sent[0], 8, 40), "abc-1");
    EXPECT_EQ(listOf(kDtmfTones)->size(), 3u);
    // A tone is a single key, so "10" is refused, and so is "x" in an update. An update that is
    // refused leaves the stored tones unchanged.
    EXPECT_EQ(call("POST", kDtmfTones, R"({"tone":"10","call":")" + callUri + R"("})").status, 400);
    EXPECT_EQ(call("PUT", kDtmfTones + "?tone=1", R"({"tone":"x","call":""})").status, 400);
    EXPECT_TRUE(test::packetsUntilMarker(*sHicar, huaweiHiCar).empty());

    // The query selects both stored "1" tones, so one request changes two elements and sends two
    // packets. The empty call is accepted here and keeps the call each tone already has, whereas
    // creating a tone with an empty call is refused.
    EXPECT_EQ(call("PUT", kDtmfTones + "?tone=1", R"({"tone":"9","call":""})").status, 200);
    sent = test::packetsUntilMarker(*sHicar, huaweiHiCar);
    ASSERT_EQ(sent.size(), 2u);
    for (const std::string& packet : sent) {
        EXPECT_EQ(intAt(packet, 4), 9);
        EXPECT_EQ(textAt(packet, 8, 40), "abc-1");
    }
    std::vector<std::string> stored = valuesOf(kDtmfTones, "tone");
    // Sorted because the case is about which tones are stored, not about their order.
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string>{"#", "9", "9"}));

    // Three tones are stored, so a capacity of 3 is used up. The next tone is refused and, as the
    // marker shows, not sent either.
    VynResDtmfTones::getInstance().setCapacity(3);
    EXPECT_EQ(call("POST", kDtmfTones, R"({"tone":"4","call":")" + callUri + R"("})").status, 400);
    EXPECT_TRUE(test::packetsUntilMarker(*sHicar, huaweiHiCar).empty());
    EXPECT_EQ(call("DELETE", kDtmfTones + listOf(kDtmfTones)->getObject(0)->getValue<std::string>("id")).status, 403);
}

// Under CarPlay the tones last until the phone answers. Both stay listed after they were sent, and
// one answer removes them together.
TEST_F(TelephonyResourceTest, CarPlaysDtmfAnswerClearsTheTones)
{
    startSession(appleCarPlay);
    reportCall(4, 0, "abc-2");
    for (const char* tone : {"5", "*"}) {
        EXPECT_EQ(call("POST", kDtmfTones, std::string(R"({"tone":")") + tone + R"(","call":")" + kCalls + "abc-2\"}")
                      .status,
                  201);
    }
    EXPECT_EQ(test::packetsUntilMarker(*sCarplay, appleCarPlay).size(), 2u);
    EXPECT_EQ(listOf(kDtmfTones)->size(), 2u);
    // The contents of the answer play no part: a zeroed record clears the tones.
    const stRequestSendDTMFTones answer{};
    report(core::eDtmfResponse, answer, appleCarPlay);
    EXPECT_EQ(listOf(kDtmfTones)->size(), 0u);
}

// Makes one part of an application list with consecutive ids: appsPart(3, 13, 11) holds App11 to
// App13 out of 13. The count is what the part claims; the entries filled in are `stored`, or as
// many as the count when that is negative, and at most kMaxListApps. A count above that limit
// therefore claims more than the part holds.
stListApps appsPart(int32_t count, int32_t total, int32_t firstId, int32_t stored = -1)
{
    stListApps list{};
    list.count = count;
    list.total = total;
    for (int i = 0; i < kMaxListApps && i < (stored < 0 ? count : stored); ++i) {
        list.apps[i].appID = firstId + i;
        const std::string name = "App" + std::to_string(firstId + i);
        std::memcpy(list.apps[i].appName, name.data(), name.size());
        list.apps[i].certificateType = 2;
        // Status 1 in the first place is what the server shows as "Background".
        list.apps[i].status[0] = 1;
    }
    return list;
}

// The parts are gathered until the total is reached and only then become the list of applications,
// so a list is replaced as a whole and a half-received one is not shown.
TEST_F(TelephonyResourceTest, ApplicationsComeInParts)
{
    startSession(mirrorlink);
    report(core::eUpdateAppsList, appsPart(10, 13, 1), mirrorlink);
    // 10 of 13 have arrived: nothing is shown yet. The next part brings 3 more, which makes 13 and
    // publishes them in the order of arrival.
    EXPECT_EQ(listOf(kApps)->size(), 0u);
    report(core::eUpdateAppsList, appsPart(3, 13, 11), mirrorlink);
    EXPECT_EQ(listOf(kApps)->size(), 13u);
    EXPECT_EQ(valuesOf(kApps, "appID").front(), "1");
    EXPECT_EQ(valuesOf(kApps, "appID").back(), "13");
    // A complete list refreshes every application from its entry.
    EXPECT_EQ(elementAt(kApps + listOf(kApps)->getObject(0)->getValue<std::string>("id"))
                  ->getArray("status")
                  ->getElement<std::string>(0),
              "Background");

    // A list without application 1 and with application 20 drops the one and appends the other.
    stListApps changed = appsPart(3, 3, 2);
    // The helper made the ids 2, 3 and 4; the last becomes 20, so the list has a kept application
    // as well as a new and a missing one.
    changed.apps[2].appID = 20;
    report(core::eUpdateAppsList, changed, mirrorlink);
    EXPECT_EQ(valuesOf(kApps, "appID"), (std::vector<std::string>{"2", "3", "20"}));

    // Two entries of one id make one application, which keeps "NotRunning".
    stListApps twice = appsPart(2, 2, 7);
    // The ids were 7 and 8 and are now both 7.
    twice.apps[1].appID = 7;
    report(core::eUpdateAppsList, twice, mirrorlink);
    EXPECT_EQ(valuesOf(kApps, "appID"), (std::vector<std::string>{"7"}));
    const std::string app = listOf(kApps)->getObject(0)->getValue<std::string>("uri");
    EXPECT_EQ(elementAt(app)->getArray("status")->getElement<std::string>(0), "NotRunning");

    // Launch results and status changes of the session's technology replace the status.
    report(core::eLaunchApp, stAppResult{7, 0, {}}, mirrorlink);
    EXPECT_EQ(elementAt(app)->getArray("status")->getElement<std::string>(0), "Foreground");
    // The session is a mirrorlink one, so the same report from CarPlay is passed over and the
    // status stays "Foreground". Sent for mirrorlink below, its 4 becomes "Error".
    report(core::eAppStatus, stAppResult{7, 4, {}}, appleCarPlay);
    EXPECT_EQ(elementAt(app)->getArray("status")->getElement<std::string>(0), "Foreground");
    report(core::eAppStatus, stAppResult{7, 4, {}}, mirrorlink);
    EXPECT_EQ(elementAt(app)->getArray("status")->getElement<std::string>(0), "Error");

    const Answer launched = call("PUT", app, R"({"availableStates":"Foreground"})");
    EXPECT_EQ(launched.status, 200);
    // availableStates is a request to the application and not one of its stored attributes, so the
    // answer does not show it.
    EXPECT_FALSE(launched.json()->has("availableStates"));
    EXPECT_EQ(call("PUT", app, R"({"availableStates":"foreground"})").status, 400);
    // An additional attribute makes the whole request invalid, even when the state itself is a
    // permitted one.
    EXPECT_EQ(call("PUT", app, R"({"availableStates":"Background","name":"x"})").status, 400);
    EXPECT_EQ(call("PUT", kApps + "unknown", R"({"availableStates":"Background"})").status, 404);
    EXPECT_EQ(call("POST", kApps, "{}").status, 403);

    // A part announcing more entries than it holds adds what it holds; the gathered entries
    // stop at the capacity.
    VynResApp::getInstance().setCapacity(12);
    // The total to reach is that of the latest part. The first part holds fewer than the 12 it
    // needs. The second asks for 30, which cannot be met because gathering stops at 12. The third
    // asks for 12 again and is complete. Until then the old list with its one application stays.
    report(core::eUpdateAppsList, appsPart(25, 12, 100), mirrorlink);
    EXPECT_EQ(listOf(kApps)->size(), 1u);
    report(core::eUpdateAppsList, appsPart(10, 30, 200), mirrorlink);
    EXPECT_EQ(listOf(kApps)->size(), 1u);
    report(core::eUpdateAppsList, appsPart(10, 12, 300), mirrorlink);
    EXPECT_EQ(listOf(kApps)->size(), 12u);
    const auto session = listOf(kSessions)->getObject(0);
    EXPECT_EQ(referencesOf(session, "apps").size(), 12u);
}

// Makes a notification with two labelled actions, of which the first launches its application. The
// `actions` number is only what the record claims and may be larger, as in the call that passes 5.
// The texts end in the zeros of the record, so a title should be shorter than its field.
stMLNotifications notificationRecord(int32_t id, const std::string& title, int32_t actions, int32_t appId = 7)
{
    stMLNotifications record{};
    record.notificationId = id;
    record.appId = appId;
    record.actionCount = actions;
    std::memcpy(record.title, title.data(), std::min(title.size(), sizeof(record.title)));
    std::strcpy(record.body, "Body");
    std::strcpy(record.actions[0].label, "Reply");
    record.actions[0].launchApp = true;
    std::strcpy(record.actions[1].label, "Mark read");
    return record;
}

// Follows notifications from the report to the answer: dropped without a session, linked to
// application and actions, published when answered, and removed.
TEST_F(TelephonyResourceTest, NotificationsWithTheirActions)
{
    report(core::eNotifications, notificationRecord(1, "Dropped", 1), mirrorlink);
    EXPECT_EQ(listOf(kNotifications)->size(), 0u);

    startSession(mirrorlink);
    // Application 7 has to be known before the notification that refers to it. The second
    // notification names 99, which does not exist, and is shown without an "app".
    report(core::eUpdateAppsList, appsPart(1, 1, 7), mirrorlink);
    report(core::eNotifications, notificationRecord(1, "Hello", 2), mirrorlink);
    report(core::eNotifications, notificationRecord(2, "Second", 5, 99), mirrorlink);
    // The minus sorts downwards, so notification 2 comes first.
    const auto notifications = listOf(kNotifications + "?$sort=-m_notificationId");
    ASSERT_EQ(notifications->size(), 2u);
    EXPECT_EQ(notifications->getObject(0)->getValue<std::string>("title"), "Second");
    EXPECT_FALSE(notifications->getObject(0)->has("app"));
    const auto hello = notifications->getObject(1);
    EXPECT_EQ(hello->getValue<std::string>("name"), "Hello");
    EXPECT_EQ(hello->getObject("app")->getValue<int>("appID"), 7);
    const auto actions = hello->getArray("actions");
    // The shared "Close" stands in front of the two actions of the record.
    ASSERT_EQ(actions->size(), 3u);
    EXPECT_EQ(actions->getObject(0)->getValue<std::string>("label"), "Close");
    EXPECT_FALSE(actions->getObject(0)->getValue<bool>("launchApp"));
    EXPECT_EQ(actions->getObject(1)->getValue<std::string>("label"), "Reply");
    EXPECT_TRUE(actions->getObject(1)->getValue<bool>("launchApp"));
    EXPECT_EQ(actions->getObject(2)->getValue<std::string>("label"), "Mark read");
    // This record claimed 5 actions but could hold no more than two, so with "Close" it has three
    // as well.
    EXPECT_EQ(referencesOf(notifications->getObject(0), "actions").size(), 3u);

    // The actions are reached one by one only.
    EXPECT_EQ(call("GET", kActions).status, 403);
    const std::string close = actions->getObject(0)->getValue<std::string>("uri");
    EXPECT_EQ(elementAt(close)->getValue<std::string>("label"), "Close");
    EXPECT_EQ(call("PUT", close, "{}").status, 403);
    Watcher refused;
    // subscribe() returns true here because an answer came; that the answer is a refusal is
    // checked below.
    ASSERT_TRUE(refused.subscribe(kActions));
    ASSERT_TRUE(zorv::test::waitFor([&] { return !refused.recorder.received().empty(); }));
    const auto answer = refused.recorder.received().front();
    EXPECT_EQ(answer.handler, "fail");
    EXPECT_EQ(answer.body->getValue<int>(kelp::WsClientMessage::FIELD_ERR_CODE), 403);
    EXPECT_EQ(answer.body->getValue<std::string>(kelp::WsClientMessage::FIELD_ERR_MSG), "403:HTTP_FORBIDDEN");

    // Answering a notification invokes its action and removes it with its own actions; its
    // subscriber still receives the answered state.
    const std::string helloUri = hello->getValue<std::string>("uri");
    const std::string markRead = actions->getObject(2)->getValue<std::string>("uri");
    Watcher watcher;
    ASSERT_TRUE(watcher.subscribe(helloUri));
    Watcher listWatcher;
    ASSERT_TRUE(listWatcher.subscribe(kNotifications + "?$sort=m_notificationId"));
    // The first state has to be in before the notification is answered, so that message 1 is the
    // answered one.
    ASSERT_TRUE(zorv::test::waitFor([&] { return watcher.data().size() == 1 && listWatcher.data().size() == 1; }));
    // An action is selected by its address, so a number is refused and the notification stays.
    EXPECT_EQ(call("PUT", helloUri, R"({"selectedActionID":3})").status, 400);

    // The invoke record that selecting an action makes: the notification's id and the action.
    std::string invokedAction;
    // The function returns the record and writes the selected action into its second argument.
    // Nothing has been selected yet, so the action and the label stay empty while the
    // notification's id is already filled in.
    const stMLInvokeNotiAction unselected = core::invokeNotiActionOf(hello->getValue<std::string>("id"), invokedAction);
    EXPECT_EQ(unselected.notificationId, 1);
    EXPECT_EQ(invokedAction, "");
    EXPECT_EQ(unselected.label[0], '\0');
    EXPECT_EQ(listOf(kNotifications)->size(), 2u);
    const Answer answered = call("PUT", helloUri, R"({"selectedActionID":")" + markRead + R"("})");
    EXPECT_EQ(answered.status, 200) << answered.body;
    EXPECT_EQ(answered.json()->getObject("selectedActionID")->getValue<std::string>("label"), "Mark read");
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return watcher.data().size(); }, ::testing::Ge(2)));
    EXPECT_EQ(watcher.data()[1].extract<Poco::JSON::Object::Ptr>()->getObject("selectedActionID")->getValue<std::string>(
                  "uri"),
              markRead);
    EXPECT_EQ(listOf(kNotifications)->size(), 1u);
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return listWatcher.data().size(); }, ::testing::Ge(3)));
    const auto lists = listWatcher.data();
    // The list is first published with the answered notification still in it, and then without it.
    // Sorting by id puts the answered one at place 0.
    const auto answeredList = lists[1].extract<Poco::JSON::Array::Ptr>();
    ASSERT_EQ(answeredList->size(), 2u);
    EXPECT_EQ(answeredList->getObject(0)->getObject("selectedActionID")->getValue<std::string>("uri"), markRead);
    EXPECT_EQ(lists.back().extract<Poco::JSON::Array::Ptr>()->size(), 1u);
    // "Mark read" belonged to the answered notification and goes with it. "Close" is shared by the
    // notifications and has to remain, since the other one still refers to it.
    EXPECT_EQ(call("GET", markRead).status, 404);
    EXPECT_EQ(call("GET", close).status, 200);
    EXPECT_EQ(call("PUT", helloUri, "{}").status, 404);

    // A record with the id -1 removes every notification and every action but "Close".
    const std::string secondAction =
        listOf(kNotifications)->getObject(0)->getArray("actions")->getObject(1)->getValue<std::string>("uri");
    report(core::eNotifications, notificationRecord(-1, "", 0), mirrorlink);
    EXPECT_EQ(listOf(kNotifications)->size(), 0u);
    EXPECT_EQ(call("GET", secondAction).status, 404);
    EXPECT_EQ(call("GET", close).status, 200);
}

// Fills the collections, ends the session, and checks that nothing of it is left, neither in the
// lists nor in what the next session starts with.
TEST_F(TelephonyResourceTest, SessionEndClearsTheTelephony)
{
    startSession(appleCarPlay);
    reportCall(4, 1, "abc-1");
    reportBattery(70);
    reportPhone(3, 4, 0, "Op");
    EXPECT_EQ(call("POST", kDtmfTones, R"({"tone":"1","call":")" + kCalls + "abc-1\"}").status, 201);
    report(core::eUpdateAppsList, appsPart(2, 2, 1), appleCarPlay);
    report(core::eNotifications, notificationRecord(1, "Hello", 1), appleCarPlay);
    // Takes the tone's packet out of the CarPlay peer. The peer is shared by the suite, and a
    // later case would otherwise find the packet among its own.
    test::packetsUntilMarker(*sCarplay, appleCarPlay);
    // Without these checks an empty collection after the end would prove nothing, as it might have
    // been empty before.
    ASSERT_EQ(listOf(kCalls)->size(), 1u);
    ASSERT_EQ(listOf(kConferences)->size(), 1u);
    ASSERT_EQ(listOf(kPhoneInstances)->size(), 1u);
    ASSERT_EQ(listOf(kApps)->size(), 2u);
    ASSERT_EQ(listOf(kNotifications)->size(), 1u);

    Watcher watcher;
    ASSERT_TRUE(watcher.subscribe(kCalls));
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return watcher.data().size(); }, ::testing::Eq(1)));
    CVynServer::getInstance().endSession(kServiceOf.at(appleCarPlay));
    // Read directly after endSession() without waiting: the collections have to be empty by the
    // time it returns.
    for (const std::string& collection : {kCalls, kConferences, kPhoneInstances, kDtmfTones, kApps, kNotifications,
                                          kTransitions, kSessions}) {
        EXPECT_EQ(listOf(collection)->size(), 0u) << collection;
    }
    ASSERT_TRUE(zorv::test::waitFor([&] {
        const auto data = watcher.data();
        // How many messages the end brings is left open. What counts is that something came after
        // the first state and that the last message is the empty list.
        return data.size() >= 2 && data.back().extract<Poco::JSON::Array::Ptr>()->size() == 0;
    }));

    // The level that the ended session reported is not the next phone's.
    startSession(huaweiHiCar);
    reportPhone(2, 4, 0, "Next");
    // A level of 70 was reported in the first session. Had it been kept the way a level reported
    // before the phone instance is, it would show up here in place of -1.
    EXPECT_EQ(elementAt(phoneInstanceUri())->getValue<int>("batteryChargeLevel"), -1);
}

} // namespace
} // namespace vyn
