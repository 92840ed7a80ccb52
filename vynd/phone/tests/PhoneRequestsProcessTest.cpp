// Requests of the user interface to the connection manager and the Bluetooth application, and
// what they answer, through the phone-connection server of a running `vynd`: device removals,
// discoveries, Bluetooth authentications and connection notifications.
#include "testsupport/LogMatchers.h"
#include "vynd/phone/tests/PhoneServerFixture.h"

#include <regex>

namespace {

using namespace phone_test;

// These addresses end in a slash because the tests append an element id or a query to them, as in
// kNotifications + "anyid" or kAuthentications + "?$search=999".
const std::string kRemovals = "/phoneconnectionmanager/deviceRemovals/";
const std::string kDiscoveries = "/phoneconnectionmanager/discoveries/";
const std::string kAuthentications = "/phoneconnectionmanager/bluetoothAuthentications/";
const std::string kGalaxyAddress = "00:11:22:33:44:B2";
const std::string kNotifications = "/phoneconnectionmanager/connectionNotifications/";

// A connection event of the connection manager for the phone `id`.
std::string connectionNotice(const std::string& id, uint8_t serviceType, uint8_t type)
{
    // The record starts as zeros and stays 262 bytes long, since each replace overwrites as many
    // characters as it inserts. The id has bytes 0 to 4, so "B2" is followed by three zeros, the
    // text begins at byte 5, and the service type and event type are the last two bytes.
    std::string record(262, '\0');
    record.replace(0, id.size(), id);
    record.replace(5, 4, "hint");
    record[260] = static_cast<char>(serviceType);
    record[261] = static_cast<char>(type);
    return packet(1000, record);
}

// Pairing steps of the Bluetooth application.
constexpr int32_t kNoPasskey = 0;
// These values travel in the first four bytes of a pairing step, and pairingAnswer expects the
// same value back in the first four bytes of the answer.
constexpr int32_t kWaitForKey = 1;
constexpr int32_t kWrongKey = 4;
constexpr int32_t kTimeout = 5;
constexpr int32_t kShowAndConfirm = 7;

// One pairing step of the Bluetooth application.
std::string pairingStep(int32_t state, const std::string& passKey, const std::string& address, const std::string& name)
{
    // The step occupies bytes 0 to 3 in the machine's own byte order, the pass key starts at 8,
    // the address at 32 and the name at 50. An address of 17 characters ends at byte 48, so a zero
    // remains between it and the name.
    std::string record(300, '\0');
    std::memcpy(record.data(), &state, 4);
    record.replace(8, passKey.size(), passKey);
    record.replace(32, address.size(), address);
    record.replace(50, name.size(), name);
    return packet(1, record);
}

// The answer the Bluetooth application receives for a pass key.
std::string pairingAnswer(int32_t state, const std::string& passKey, int32_t authenticationState)
{
    // This is the bare payload without the four-byte packet head, because the tests compare it
    // with substr(4) of what they receive. Address and name stay zero here, so an answer that
    // carried them back would not match. The user's decision is at byte 28: 1 for accept, 0 for
    // reject.
    std::string record(300, '\0');
    std::memcpy(record.data(), &state, 4);
    record.replace(8, passKey.size(), passKey);
    std::memcpy(record.data() + 28, &authenticationState, 4);
    return record;
}

// A phone whose unique device id fills its whole 5-byte field: no request may name it by a
// cut id.
const Phone kLongId{"C3C3C", "Nokia", {{kHfp, kSupported}}, 15, 0};

// The connection manager's answer to a removal of the phone `id`.
std::string removalAnswer(const std::string& id, uint8_t errorCode)
{
    // Five bytes of id padded with zeros, then the result: for "B2" and 0xFF the bytes are 'B',
    // '2', 0, 0, 0, 0xFF. The tests expect 0xFF to mean success, 1 an invalid device id and 0 a
    // general error.
    std::string record(6, '\0');
    record.replace(0, id.size(), id);
    record[5] = static_cast<char>(errorCode);
    return packet(1002, record);
}

// A report of the connection manager's phone search.
std::string discoveryReport(uint8_t errorCode, uint32_t remaining, uint8_t state, uint8_t config, uint8_t infinite)
{
    // The remaining count sits at byte 4, so bytes 1 to 3 stay zero, as does byte 11. The same
    // 12-byte layout is expected in the other direction when the user interface writes a
    // discovery.
    std::string record(12, '\0');
    record[0] = static_cast<char>(errorCode);
    std::memcpy(record.data() + 4, &remaining, 4);
    record[8] = static_cast<char>(state);
    record[9] = static_cast<char>(config);
    record[10] = static_cast<char>(infinite);
    return packet(1005, record);
}

// Turning a value into JSON text lets one table hold strings, numbers, booleans and arrays alike.
// Strings keep their quotes, so the word inactive compares as "inactive" with quotes, while the
// number 5 compares as 5.
std::string textOf(const Poco::Dynamic::Var& value)
{
    std::ostringstream text;
    Poco::JSON::Stringifier::stringify(value, text);
    return text.str();
}

// A server started by the Bluetooth application, with Galaxy and a phone of a long id known.
class PhoneRequestsProcessTest : public PhoneServerFixture {
protected:
    // One server serves the whole suite, so what a test leaves behind is seen by the next one.
    // That is why the tests end with their request lists empty and no packet waiting.
    static void SetUpTestSuite()
    {
        startVynd();
        if (!sReady) {
            return;
        }
        // The start state must be sent before the log line can be awaited, and && keeps that
        // order. If either step fails, sReady becomes false.
        sReady = sBluetooth->send(40, startState(0x20)) && sVynd->waitForLine("[VYN][PCM] PCM started");
    }

    static void TearDownTestSuite() { stopVynd(); }

    // The known phones are sent again before each test, and the address of Galaxy is read after
    // that, since the server assigns it. An empty address is a fatal failure, and the test body
    // then does not run.
    void SetUp() override
    {
        PhoneServerFixture::SetUp();
        sendAsDaemon(knownList({kGalaxy, kLongId}));
        galaxy = deviceUri("Galaxy");
        ASSERT_FALSE(galaxy.empty());
        drain();
    }

    // The next packet of the peer; proves that nothing was sent before it when the caller
    // expects the packet of its last request.
    static std::string nextPacket(jorn::test::Peer& peer)
    {
        // When no packet arrives the result is an empty string. A caller's substr(4) then throws
        // std::out_of_range, which GoogleTest reports as a failure of that test.
        const auto received = peer.next();
        return received ? received->bytes : std::string();
    }

    // A subscriber of the user interface on our client library.
    struct Subscriber {
        // The recorder is declared before the client because members are destroyed in reverse
        // order: the client, which holds the recorder's callback, goes first.
        brax_test::Recorder recorder;
        Poco::SharedPtr<kelp::WsSubscribeClient> client;
    };

    // The subscriber lives on the heap so that the recorder keeps its address while the client
    // calls back into it. The flag list is true for the address of a collection and false for that
    // of a single element. A refused subscription gives null, which callers must check.
    static std::unique_ptr<Subscriber> subscribe(const std::string& uri, bool list)
    {
        auto subscriber = std::make_unique<Subscriber>();
        subscriber->client = kelp::WsSubscribeClientFactory::instance().get(option());
        if (!subscriber->client->subscribe(
                kelp::WsSubscribeCondition(uri, 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, list),
                subscriber->recorder.callback())) {
            return nullptr;
        }
        return subscriber;
    }

    std::string galaxy;
};

// The refused bodies come first, while no removal is pending, so their 400 cannot stem from the
// rule of one removal at a time.
TEST_F(PhoneRequestsProcessTest, ARemovalNamesAKnownPhoneByItsWholeIdOrIsRefused)
{
    const std::string body = R"({"device":")" + galaxy + R"("})";
    // Refused: answered 400, nothing kept, nothing sent.
    const std::vector<std::string> refused{
        R"({})",
        R"({"device":""})",
        R"({"device":5})",
        R"({"device":null})",
        R"({"device":"/phoneconnectionmanager/devices/nosuchid"})",
        R"({"device":")" + deviceUri("Nokia") + R"("})",
        R"({"name":"x","device":")" + galaxy + R"("})",
    };
    // The Nokia body names a known phone, but its id "C3C3C" leaves no room for a closing zero in
    // the five-byte field. The last body names Galaxy correctly and is refused for its additional
    // name.
    for (const std::string& refusedBody : refused) {
        EXPECT_EQ(call("POST", kRemovals, refusedBody).status, 400) << refusedBody;
        EXPECT_EQ(listOf(kRemovals)->size(), 0u) << refusedBody;
    }
    const Answer created = call("POST", kRemovals, body);
    ASSERT_EQ(created.status, 201) << created.body;
    EXPECT_FALSE(created.json()->has("errorReason"));
    EXPECT_EQ(created.json()->getObject("device")->getValue<std::string>("name"), "Galaxy");
    // The oldest packet is read here, so a request sent by one of the refused bodies would turn up
    // in place of this one or remain for the check at the end.
    const std::string request = nextPacket(*sDaemon);
    EXPECT_EQ(idOf(request), 1002);
    // The length 6 is needed because the literal contains zeros; without it the string would end
    // after "B2". The bytes are the five of the id and a result byte of 0.
    EXPECT_EQ(request.substr(4), std::string("B2\0\0\0\0", 6));

    // One removal at a time.
    const Answer second = call("POST", kRemovals, body);
    EXPECT_EQ(second.status, 400);
    EXPECT_NE(second.body.find("Only one devRemovalObject at a time allowed"), std::string::npos) << second.body;

    // A write of the collection sends the request again; a refused one sends nothing.
    EXPECT_EQ(call("PUT", kRemovals, "").status, 400);
    EXPECT_EQ(call("PUT", kRemovals, R"({"device":5})").status, 400);
    EXPECT_EQ(call("PUT", kRemovals, R"({"device":")" + deviceUri("Nokia") + R"("})").status, 400);
    // This writes the body that created the pending removal, so the packet must equal the first
    // one. A packet sent by the second POST or by a refused PUT would have the same bytes, and
    // shows up as one too many in the waiting() check at the end.
    EXPECT_EQ(call("PUT", kRemovals, body).status, 200);
    EXPECT_EQ(nextPacket(*sDaemon).substr(4), std::string("B2\0\0\0\0", 6));

    const std::string element = created.json()->getValue<std::string>("uri");
    struct Verb {
        std::string method;
        std::string uri;
    };
    // The body is one that the collection has just accepted, so the 403 comes from the method and
    // address and not from the content.
    for (const Verb& verb : std::vector<Verb>{{"PUT", element}, {"DELETE", element}, {"POST", element},
                                              {"DELETE", kRemovals}}) {
        EXPECT_EQ(call(verb.method, verb.uri, verb.method == "DELETE" ? "" : body).status, 403)
            << verb.method << " " << verb.uri;
    }

    // The answer empties the collection once the removal has been subscribed.
    const auto subscriber = subscribe(element, false);
    ASSERT_NE(subscriber, nullptr);
    sendAsDaemon(removalAnswer("B2", 0xFF));
    // The list is polled because the answer travels on the daemon's connection and the list is
    // read by a separate call, with nothing that orders the two.
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return listOf(kRemovals)->size(); }, ::testing::Eq(0)));
    EXPECT_EQ(sDaemon->waiting(), 0u);
}

// A write of the one-request lists takes only a body that a request could take, also while
// they hold no request: anything else is answered 400 and sends nothing.
TEST_F(PhoneRequestsProcessTest, AWriteOfAnEmptyRequestListTakesOnlyAWholeBody)
{
    // The bodies cover an empty text, a device of the wrong type, a service type given as a number
    // and a key that belongs to neither list. Each one is written to both lists.
    const std::vector<std::string> refused{"", R"({"device":5})", R"({"device":"x","serviceType":7})",
                                           R"({"bluetoothState":12})"};
    for (const std::string& list : {kConnections, kRemovals}) {
        ASSERT_EQ(listOf(list)->size(), 0u) << list;
        for (const std::string& body : refused) {
            EXPECT_EQ(call("PUT", list, body).status, 400) << list << " " << body;
        }
    }
    // A body a removal could take changes nothing in an empty list.
    EXPECT_EQ(call("PUT", kRemovals, R"({"device":")" + galaxy + R"("})").status, 200);
    // The write above is answered 200 and yet creates no removal and sends no packet: a PUT
    // repeats a pending request, and here there is none to repeat.
    EXPECT_EQ(listOf(kRemovals)->size(), 0u);
    EXPECT_EQ(sDaemon->waiting(), 0u);
}

// The removal has to survive until its answer and a subscriber have both arrived, whichever comes
// first. The table therefore runs three result codes in both orders.
TEST_F(PhoneRequestsProcessTest, TheAnswerReachesTheSubscriberInEitherOrder)
{
    struct Case {
        uint8_t errorCode;
        bool answerFirst;
        const char* shown;  // "errorReason" of the final element; null: left out
    };
    const Case cases[] = {
        {0xFF, true, nullptr},
        {1, true, "errorInvalidDeviceID"},
        {0, true, "errorGeneral"},
        {0xFF, false, nullptr},
        {1, false, "errorInvalidDeviceID"},
        {0, false, "errorGeneral"},
    };
    for (const Case& c : cases) {
        const std::string label =
            "error " + std::to_string(c.errorCode) + (c.answerFirst ? ", answer first" : ", subscription first");
        // A new removal can be created in each round because the round before waited for the list
        // to become empty; otherwise this POST would be answered 400.
        const Answer created = call("POST", kRemovals, R"({"device":")" + galaxy + R"("})");
        ASSERT_EQ(created.status, 201) << label << created.body;
        // Taking the packet here also keeps it from being mistaken for the request of the next
        // round.
        ASSERT_EQ(idOf(nextPacket(*sDaemon)), 1002) << label;
        const std::string element = created.json()->getValue<std::string>("uri");
        std::unique_ptr<Subscriber> subscriber;
        if (c.answerFirst) {
            sendAsDaemon(removalAnswer("B2", c.errorCode));
            // Kept with its answer until the user interface has seen it.
            ASSERT_EQ(listOf(kRemovals)->size(), 1u) << label;
            subscriber = subscribe(element, false);
            ASSERT_NE(subscriber, nullptr) << label;
        } else {
            subscriber = subscribe(element, false);
            ASSERT_NE(subscriber, nullptr) << label;
            // The log line shows that the server has noted the subscription. Without this wait the
            // answer could overtake it, and the case would run the other order unnoticed.
            ASSERT_TRUE(sVynd->waitForLine("[VYN][Server] HMI subscribed element " +
                                           created.json()->getValue<std::string>("id")))
                << label;
            sendAsDaemon(removalAnswer("B2", c.errorCode));
        }
        EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return listOf(kRemovals)->size(); }, ::testing::Eq(0)))
            << label;
        // The last element the subscriber receives carries the answer.
        Poco::JSON::Object::Ptr last;
        // The loop runs through everything received so far and keeps the latest element, so each
        // poll ends with the newest state. A message may show the removal before its answer, so
        // the error cases wait until errorReason appears; for 0xFF any element is enough.
        EXPECT_TRUE(zorv::test::waitFor([&] {
            for (const auto& received : subscriber->recorder.received()) {
                if (received.handler == "data" && received.body &&
                    received.body->has(kelp::WsClientMessage::FIELD_DATA)) {
                    last = received.body->getObject(kelp::WsClientMessage::FIELD_DATA);
                }
            }
            return last && (c.shown == nullptr || last->has("errorReason"));
        })) << label << receivedText(subscriber->recorder);
        // This check is fatal because the lines below read through the pointer, which is null if
        // no element was received.
        ASSERT_TRUE(last) << label;
        EXPECT_EQ(last->has("errorReason"), c.shown != nullptr) << label;
        if (c.shown != nullptr && last->has("errorReason")) {
            EXPECT_EQ(last->getValue<std::string>("errorReason"), c.shown) << label;
        }
        EXPECT_TRUE(last->has("device")) << label;
    }
    // An answer without a removal pending changes nothing.
    sendAsDaemon(removalAnswer("B2", 1));
    EXPECT_EQ(listOf(kRemovals)->size(), 0u);
    EXPECT_EQ(sDaemon->waiting(), 0u);
}

TEST_F(PhoneRequestsProcessTest, DiscoveryWritesGoToTheConnectionManagerWhichSetsTheState)
{
    // The collection holds one discovery from the start. The initial values checked here rely on
    // no other test of this suite writing to it, since the server is shared.
    const auto list = listOf(kDiscoveries);
    ASSERT_EQ(list->size(), 1u);
    const auto fresh = list->getObject(0);
    const std::string element = fresh->getValue<std::string>("uri");
    EXPECT_EQ(fresh->getValue<std::string>("name"), "Discovery" + fresh->getValue<std::string>("id"));
    EXPECT_EQ(fresh->getValue<std::string>("state"), "inactive");
    EXPECT_TRUE(fresh->getValue<bool>("infiniteIterations"));
    for (const char* absent : {"errorReason", "remainingIterations", "stateConfiguration"}) {
        EXPECT_FALSE(fresh->has(absent)) << absent;
    }

    // A subscriber sees the connection manager's reports, not the user interface's writes.
    const auto subscriber = subscribe(element, false);
    ASSERT_NE(subscriber, nullptr);
    // Two messages arrive for the subscription itself, and the count further down continues from
    // there. A message caused by one of the writes would shift that count and fail the comparison.
    ASSERT_EQ(subscriber->recorder.waitFor(2).size(), 2u);

    struct Write {
        std::string body;
        int status;
        std::string record;  // payload sent to the connection manager; empty: none
    };
    // In the first record byte 0 is 0xFF, the count 3 follows at byte 4 with its low byte first,
    // and state active and infinite false are both 0. In the last one the count is 255, suspended
    // is 2 and infinite is 1. The count has four bytes on the wire, yet 255 is accepted while 256
    // and -1 are refused.
    const std::vector<Write> writes{
        {R"({"state":"active","remainingIterations":3,"infiniteIterations":false})", 200,
         std::string("\xff\0\0\0\x03\0\0\0\0\0\0\0", 12)},
        {R"({"remainingIterations":256})", 400, ""},
        {R"({"remainingIterations":-1})", 400, ""},
        {R"({"remainingIterations":"3"})", 400, ""},
        {R"({"remainingIterations":2.5})", 400, ""},
        {R"({"infiniteIterations":true,"state":"ACTIVE"})", 400, ""},
        {R"({"infiniteIterations":"true"})", 400, ""},
        {R"({"state":null})", 400, ""},
        {R"({"name":"x","state":"inactive"})", 400, ""},
        {R"({"state":"suspended","infiniteIterations":true,"remainingIterations":255})", 200,
         std::string("\xff\0\0\0\xff\0\0\0\x02\0\x01\0", 12)},
    };
    // Accepted writes stand at both ends of the table, so the packet of the last one also shows
    // that the eight refusals between them sent nothing.
    for (const Write& write : writes) {
        const Answer answer = call("PUT", element, write.body);
        EXPECT_EQ(answer.status, write.status) << write.body << answer.body;
        if (write.record.empty()) {
            continue;
        }
        // The packet of this write is the next one: the refused writes before it sent nothing.
        const std::string sent = nextPacket(*sDaemon);
        EXPECT_EQ(idOf(sent), 1005) << write.body;
        EXPECT_EQ(sent.size(), 16u) << write.body;
        EXPECT_EQ(sent.substr(4), write.record) << write.body;
    }
    // A refused write changed nothing.
    const auto written = call("GET", element).json();
    // The written values can be read back at once, although the subscriber is not told of them
    // until the connection manager reports.
    EXPECT_EQ(written->getValue<std::string>("state"), "suspended");
    EXPECT_EQ(written->getValue<int>("remainingIterations"), 255);

    struct Report {
        std::string record;
        std::map<std::string, std::string> shown;  // key to JSON text; "" for a key left out
    };
    // The configuration byte is a set of bits: 1 gives active, 2 gives inactive, 3 gives both, and
    // 7 leaves the key out. Likewise state 9 and a remaining count of 0xFFFFFFFF are left out,
    // while a count of 0 is shown as 0. Error 255 means none, and infinite byte 0xFE reads as
    // false.
    const std::vector<Report> reports{
        {discoveryReport(2, 5, 1, 3, 1),
         {{"state", R"("inactive")"}, {"stateConfiguration", R"(["active","inactive"])"},
          {"errorReason", R"("errorEmergencyCallActive")"}, {"infiniteIterations", "true"},
          {"remainingIterations", "5"}}},
        {discoveryReport(255, 0, 0, 7, 0),
         {{"state", R"("active")"}, {"stateConfiguration", ""}, {"errorReason", ""}, {"infiniteIterations", "false"},
          {"remainingIterations", "0"}}},
        {discoveryReport(1, 0xFFFFFFFF, 2, 2, 0xFE),
         {{"state", R"("suspended")"}, {"stateConfiguration", R"(["inactive"])"},
          {"errorReason", R"("errorHardwareFailure")"}, {"infiniteIterations", "false"}, {"remainingIterations", ""}}},
        {discoveryReport(0, 1, 9, 1, 1),
         {{"state", ""}, {"stateConfiguration", R"(["active"])"}, {"errorReason", R"("errorGeneral")"}}},
    };
    std::size_t received = 2;
    for (const Report& report : reports) {
        sendAsDaemon(report.record);
        // One more message is awaited per report, and the exact count is checked so that back() is
        // the message of this report and not of an earlier one.
        const auto messages = subscriber->recorder.waitFor(++received);
        ASSERT_EQ(messages.size(), received) << receivedText(subscriber->recorder);
        const auto published = messages.back().body->getObject(kelp::WsClientMessage::FIELD_DATA);
        ASSERT_TRUE(published);
        for (const auto& [key, text] : report.shown) {
            // A key that is absent becomes an empty text, which matches the empty entries of the
            // table. No present value can be confused with it, because even an empty JSON string
            // is written with its two quotes.
            EXPECT_EQ(published->has(key) ? textOf(published->get(key)) : "", text) << key;
        }
    }

    struct Verb {
        std::string method;
        std::string uri;
        int status;
    };
    // The body sent with these calls is a valid discovery write. An existing address thus answers
    // 403 for the method, while a PUT to an unknown id answers 404.
    const std::vector<Verb> verbs{{"POST", kDiscoveries, 403},
                                  {"PUT", kDiscoveries, 403},
                                  {"DELETE", kDiscoveries, 403},
                                  {"DELETE", element, 403},
                                  {"POST", element, 403},
                                  {"PUT", kDiscoveries + "nosuchid", 404}};
    for (const Verb& verb : verbs) {
        EXPECT_EQ(call(verb.method, verb.uri, verb.method == "DELETE" ? "" : R"({"state":"active"})").status,
                  verb.status)
            << verb.method << " " << verb.uri;
    }
    EXPECT_EQ(listOf(kDiscoveries)->size(), 1u);
    EXPECT_EQ(sDaemon->waiting(), 0u);
}

TEST_F(PhoneRequestsProcessTest, PairingStepsAreShownAndAnsweredAndThePassKeyNeverLogged)
{
    // The collection as JSON text; empty when it cannot be read.
    const auto authenticationText = [] {
        const Answer answer = call("GET", kAuthentications);
        return answer.status == 200 ? answer.body : std::string();
    };
    // A pairing step gets no reply, so its arrival is recognised by a change in the collection's
    // text. The text must be read before sending, and a step that changes nothing visible would
    // fail here after the wait.
    const auto stepAndWait = [&](const std::string& step) {
        const std::string before = authenticationText();
        EXPECT_TRUE(sBluetooth->send(40, step));
        EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return authenticationText(); }, ::testing::Ne(before)))
            << before;
    };
    // Gives null unless there is exactly one authentication, so the checks for a non-null result
    // also check that a new pairing replaced the old one instead of joining it.
    const auto element = [] {
        const auto list = listOf(kAuthentications);
        return list->size() == 1 ? list->getObject(0) : Poco::JSON::Object::Ptr();
    };

    stepAndWait(pairingStep(kShowAndConfirm, "123456", kGalaxyAddress, "Galaxy"));
    auto shown = element();
    ASSERT_TRUE(shown);
    const std::string uri = shown->getValue<std::string>("uri");
    EXPECT_EQ(shown->getValue<std::string>("name"), "Galaxy");
    EXPECT_EQ(shown->getValue<std::string>("passkey"), "123456");
    EXPECT_EQ(shown->getValue<std::string>("passkeyState"), "sspShowAndConfirm");
    EXPECT_EQ(shown->getObject("device")->getValue<std::string>("uri"), galaxy);
    EXPECT_FALSE(shown->has("authenticationState"));
    EXPECT_FALSE(shown->has("errorReason"));

    // Refused answers: nothing sent, nothing changed.
    struct Refused {
        std::string body;
        const char* logLine;
    };
    // The number in the log line tells the reasons apart: 0 for a missing decision, 1 for one that
    // is not a string, 2 for an unknown word. The entry without a log line is checked by its
    // status alone.
    const std::vector<Refused> refused{
        {R"({"passkey":"123456"})", "fromJSON BraxBadRequest KEY_AUTHENTICATIONSTATE 0!!!"},
        {R"({"authenticationState":1})", "fromJSON BraxBadRequest KEY_AUTHENTICATIONSTATE 1!!!"},
        {R"({"authenticationState":"yes"})", "fromJSON BraxBadRequest KEY_AUTHENTICATIONSTATE 2!!!"},
        {R"({"authenticationState":"accept","passkey":5})", "fromJSON BraxBadRequest KEY_PASSKEY !!!"},
        {R"({"name":"x","authenticationState":"accept"})", nullptr},
    };
    for (const Refused& r : refused) {
        // The lines are counted before the call, so that one additional line is what passes and an
        // equal line from earlier does not.
        const std::size_t lines = r.logLine != nullptr ? sVynd->countLines(r.logLine) : 0;
        EXPECT_EQ(call("PUT", uri, r.body).status, 400) << r.body;
        if (r.logLine != nullptr) {
            EXPECT_TRUE(
                zorv::test::eventuallyMatches([&] { return sVynd->countLines(r.logLine); }, ::testing::Eq(lines + 1)))
                << r.body;
        }
        EXPECT_FALSE(element()->has("authenticationState")) << r.body;
    }
    const Answer accepted = call("PUT", uri, R"({"authenticationState":"accept"})");
    ASSERT_EQ(accepted.status, 200) << accepted.body;
    EXPECT_EQ(accepted.json()->getValue<std::string>("authenticationState"), "accept");
    // The answer is the next packet of the Bluetooth application: the refusals sent nothing.
    const std::string answer = nextPacket(*sBluetooth);
    EXPECT_EQ(idOf(answer), 2);
    EXPECT_EQ(answer.size(), 304u);
    // The body held just the decision, so the state 7 and the key "123456" in the answer come from
    // the pairing step the server kept.
    EXPECT_EQ(answer.substr(4), pairingAnswer(kShowAndConfirm, "123456", 1));
    // The pass key is shown, never logged: no line up to the answer's carries it.
    ASSERT_TRUE(sVynd->waitForLine("[VYN][Jorn] send response authen invalid: 0"));
    // The key as a number of its own, after each line's time stamp, whose microseconds (like any
    // longer number in a line) may hold the same digits by chance.
    const std::regex key("(^|[^0-9])123456([^0-9]|$)");
    // The log line awaited above comes from sending the answer, so the lines written on the way
    // there have been collected by now. The expression accepts the key with a non-digit or a line
    // end on both sides: "key 123456," matches and "91234567" does not.
    for (const std::string& line : sVynd->lines()) {
        // The time stamp ends at the first space and is cut off; a line without a space is
        // searched whole.
        const std::size_t text = line.find(' ');
        EXPECT_FALSE(std::regex_search(line.substr(text == std::string::npos ? 0 : text), key)) << line;
    }
    // The log may tell the length of the key, but its characters are replaced by asterisks.
    EXPECT_EQ(sVynd->countLines("Authentication pass key: ******, length = 6"), 1u);

    struct Step {
        std::string step;        // a pairing step; empty: the body is written instead
        std::string body;
        std::string answer;      // the answer the Bluetooth application receives; empty: none
        bool sameElement;
        const char* passkeyState;
        const char* authenticationState;  // null: left out
        const char* errorReason;          // null: left out
        bool device;
    };
    // The rows build on one another, so their order matters: sameElement compares with the row
    // before. A step with the same address and key keeps the element even when the name changes to
    // "Galaxy 2", and it clears the earlier decision. An empty authenticationState, as in the last
    // row, means that the key is present with an empty text, unlike null.
    const std::vector<Step> steps{
        // The same pairing again: the same element waits for the user once more.
        {pairingStep(kTimeout, "123456", kGalaxyAddress, "Galaxy"), "", "", true, "noPasskeyRequired", nullptr,
         "errorPairingTimeout", true},
        {pairingStep(kWrongKey, "123456", kGalaxyAddress, "Galaxy 2"), "", "", true, "noPasskeyRequired", nullptr,
         "errorPairingWrongPasskey", true},
        // A pairing without a pass key replaces it.
        {pairingStep(kNoPasskey, "", kGalaxyAddress, "Galaxy"), "", "", false, "noPasskeyRequired", nullptr, nullptr,
         true},
        {"", R"({"authenticationState":"reject"})", pairingAnswer(kNoPasskey, "", 0), true, "noPasskeyRequired",
         "reject", "errorPairingWrongPasskey", true},
        // Another phone, unknown to the connection manager, replaces it too.
        {pairingStep(kShowAndConfirm, "654321", "00:11:22:33:44:FF", "Stranger"), "", "", false,
         "sspShowAndConfirm", nullptr, nullptr, false},
        // A rejection is shown as one, whatever the step.
        {"", R"({"authenticationState":"reject"})", pairingAnswer(kShowAndConfirm, "654321", 0), true,
         "sspShowAndConfirm", "reject", "errorPairingWrongPasskey", false},
        {pairingStep(kWaitForKey, "000000", kGalaxyAddress, "Galaxy"), "", "", false, "waitingForPasskey", nullptr,
         nullptr, true},
        // An entered pass key is answered with its first 16 characters.
        {"", R"({"authenticationState":"accept","passkey":"12345678901234567890"})",
         pairingAnswer(kWaitForKey, "1234567890123456", 1), true, "waitingForPasskey", "", nullptr, true},
    };
    // Holds the address of the element as of the previous row. It must be compared before it is
    // overwritten, or every row would look like the same element.
    std::string current = uri;
    for (const Step& step : steps) {
        const std::string label = step.step.empty() ? step.body : "step " + std::to_string(idOf(step.step));
        if (!step.step.empty()) {
            stepAndWait(step.step);
        } else {
            EXPECT_EQ(call("PUT", current, step.body).status, 200) << label;
        }
        if (!step.answer.empty()) {
            const std::string sent = nextPacket(*sBluetooth);
            EXPECT_EQ(idOf(sent), 2) << label;
            EXPECT_EQ(sent.substr(4), step.answer) << label;
        }
        shown = element();
        ASSERT_TRUE(shown) << label;
        EXPECT_EQ(shown->getValue<std::string>("uri") == current, step.sameElement) << label;
        current = shown->getValue<std::string>("uri");
        EXPECT_EQ(shown->getValue<std::string>("passkeyState"), step.passkeyState) << label;
        EXPECT_EQ(shown->has("authenticationState"), step.authenticationState != nullptr) << label;
        if (step.authenticationState != nullptr && shown->has("authenticationState")) {
            EXPECT_EQ(shown->getValue<std::string>("authenticationState"), step.authenticationState) << label;
        }
        EXPECT_EQ(shown->has("errorReason"), step.errorReason != nullptr) << label;
        if (step.errorReason != nullptr && shown->has("errorReason")) {
            EXPECT_EQ(shown->getValue<std::string>("errorReason"), step.errorReason) << label;
        }
        EXPECT_EQ(shown->has("device"), step.device) << label;
    }
    // The search matches a part of a value: 3456789 lies within the pass key entered in the last
    // row, and 999 does not.
    EXPECT_EQ(listOf(kAuthentications + "?$search=3456789")->size(), 1u);
    EXPECT_EQ(listOf(kAuthentications + "?$search=999")->size(), 0u);

    struct Verb {
        std::string method;
        std::string uri;
        int status;
    };
    for (const Verb& verb : std::vector<Verb>{{"POST", kAuthentications, 403},
                                              {"PUT", kAuthentications, 403},
                                              {"DELETE", current, 403},
                                              {"DELETE", kAuthentications, 403},
                                              {"PUT", kAuthentications + "nosuchid", 404}}) {
        EXPECT_EQ(call(verb.method, verb.uri,
                       verb.method == "DELETE" ? "" : R"({"authenticationState":"accept"})").status,
                  verb.status)
            << verb.method << " " << verb.uri;
    }
    EXPECT_EQ(sBluetooth->waiting(), 0u);
}

TEST_F(PhoneRequestsProcessTest, EachConnectionEventIsPublishedAsOneElementThenAnEmptyList)
{
    // Galaxy's service of a type (the other phone has an HFP service too).
    const auto serviceOfGalaxy = [&](const std::string& type) {
        // Filtering by type may return services of both phones, so the one whose device is Galaxy
        // is picked out. The result is empty if there is none.
        const auto services = listOf(kServices + "?type=" + type);
        for (std::size_t i = 0; i < services->size(); ++i) {
            const auto service = services->getObject(static_cast<unsigned>(i));
            if (service->getObject("device")->getValue<std::string>("uri") == galaxy) {
                return service->getValue<std::string>("uri");
            }
        }
        return std::string();
    };
    const std::string hfp = serviceOfGalaxy("hfp");
    const std::string messaging = serviceOfGalaxy("messaging");
    // An empty address must stop the test here, because in the table below an empty service stands
    // for one that is left out, and the comparison would pass for the wrong reason.
    ASSERT_FALSE(hfp.empty() || messaging.empty());

    // One subscriber on our client library, one on a WebSocket client that is not.
    const auto subscriber = subscribe(kNotifications, true);
    ASSERT_NE(subscriber, nullptr);
    ASSERT_EQ(subscriber->recorder.waitFor(1).size(), 1u);
    // An IPv6 address needs brackets in a URL, as otherwise its colons could not be told from the
    // one before the port.
    const std::string host = loopback() == "::1" ? "[::1]" : loopback();
    ChildProcess foreign("/usr/bin/python3", {WS_SUBSCRIBER, "ws://" + host + ":" + std::to_string(sPort) + "/",
                                              kNotifications, "2"});
    // The first event must not be sent before this client is ready, or the client could miss the
    // element it is checked for.
    ASSERT_TRUE(foreign.waitForLine("READY")) << foreign.output();

    struct Event {
        std::string notice;
        const char* type;  // null: left out
        std::string device;
        std::string service;
    };
    // The type byte selects the word: 0 linkLoss, 1 userInitViaExtDevice, 2 otherReason, 3
    // connectionLimitExceeded, and 4 gives no type at all. An unknown service leaves out just the
    // service, whereas an unknown phone leaves out device and service and gives an empty name.
    const std::vector<Event> events{
        {connectionNotice("B2", kHfp, 0), "linkLoss", galaxy, hfp},
        {connectionNotice("B2", kMessaging, 3), "connectionLimitExceeded", galaxy, messaging},
        {connectionNotice("B2", kHfp, 1), "userInitViaExtDevice", galaxy, hfp},
        // A service the phone does not have, a hint without a word, a phone nobody knows.
        {connectionNotice("B2", kCarPlayWireless, 2), "otherReason", galaxy, ""},
        {connectionNotice("B2", kHfp, 4), nullptr, galaxy, hfp},
        {connectionNotice("ZZ", kHfp, 0), "linkLoss", "", ""},
    };
    std::size_t received = 1;
    for (const Event& event : events) {
        const std::string label = std::string(event.type != nullptr ? event.type : "no type") + " " + event.device;
        sendAsDaemon(event.notice);
        // An event yields two messages, the list with the element and then the empty list. With
        // one message from the subscription, the first event brings the count to 3 and its
        // messages have the indexes 1 and 2.
        received += 2;
        const auto messages = subscriber->recorder.waitFor(received);
        ASSERT_EQ(messages.size(), received) << label << receivedText(subscriber->recorder);
        const auto first = messages[received - 2].body->getArray(kelp::WsClientMessage::FIELD_DATA);
        const auto second = messages[received - 1].body->getArray(kelp::WsClientMessage::FIELD_DATA);
        ASSERT_TRUE(first && second) << label;
        ASSERT_EQ(first->size(), 1u) << label;
        EXPECT_EQ(second->size(), 0u) << label;
        const auto element = first->getObject(0);
        EXPECT_EQ(element->has("type"), event.type != nullptr) << label;
        if (event.type != nullptr && element->has("type")) {
            EXPECT_EQ(element->getValue<std::string>("type"), event.type) << label;
        }
        const auto uriOf = [&](const std::string& key) {
            return element->has(key) ? element->getObject(key)->getValue<std::string>("uri") : std::string();
        };
        EXPECT_EQ(uriOf("device"), event.device) << label;
        EXPECT_EQ(uriOf("service"), event.service) << label;
        EXPECT_EQ(element->getValue<std::string>("name"), event.device.empty() ? "" : "Galaxy") << label;
        // The element reaches subscribers but cannot be read afterwards, since the collection is
        // empty again once both messages are out.
        EXPECT_EQ(listOf(kNotifications)->size(), 0u) << label;
    }

    // The output is counted after the process has ended, so that it is complete.
    const auto exit = foreign.waitForExit();
    ASSERT_TRUE(exit.has_value()) << foreign.output();
    EXPECT_EQ(exit->code, 0) << foreign.output();
    // Both the first and the last event of the table are a linkLoss, yet one such line and one
    // empty list are expected: this client takes the messages of the first event and then exits.
    EXPECT_EQ(foreign.countLines("\"type\":\"linkLoss\""), 1u) << foreign.output();
    EXPECT_EQ(foreign.countLines("\"data\":[]"), 1u) << foreign.output();

    // Writing to an unknown notification answers 403, not 404, so the method is refused whatever
    // the id; reading it answers 404. Discoveries and authentications differ here, as a PUT to an
    // unknown id there gives 404.
    const std::string any = kNotifications + "anyid";
    for (const auto& [method, uri] : std::vector<std::pair<std::string, std::string>>{
             {"POST", kNotifications}, {"PUT", kNotifications}, {"DELETE", kNotifications}, {"POST", any},
             {"PUT", any}, {"DELETE", any}}) {
        EXPECT_EQ(call(method, uri, method == "DELETE" ? "" : "{}").status, 403) << method << " " << uri;
    }
    EXPECT_EQ(call("GET", any).status, 404);
}

} // namespace
