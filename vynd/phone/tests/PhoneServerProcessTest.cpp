// The phone-connection server of a running `vynd`: start, device lists, writes, connections.
#include "testsupport/LogMatchers.h"
#include "vynd/phone/tests/PhoneServerFixture.h"

#include <Poco/Buffer.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/WebSocket.h>

#include <csignal>
#include <cstring>
#include <memory>

namespace {

using namespace phone_test;

TEST_F(PhoneServerProcessTest, StartsAndStopsWithTheBluetoothStartState)
{
    EXPECT_FALSE(portOpen());
    // At its start the service asks the Bluetooth application for its state and the daemon for
    // its known list (which the daemon answers with the car's coding first), as peers that ran
    // before it tell it nothing by themselves.
    const auto stateQuestion = sBluetooth->next();
    ASSERT_TRUE(stateQuestion.has_value());
    EXPECT_EQ(idOf(stateQuestion->bytes), 12);
    EXPECT_EQ(stateQuestion->bytes.size(), 8u);
    const auto listQuestion = sDaemon->next();
    ASSERT_TRUE(listQuestion.has_value());
    EXPECT_EQ(idOf(listQuestion->bytes), 1003);
    EXPECT_EQ(listQuestion->bytes.size(), 1695u);
    ASSERT_TRUE(sDaemon->send(40, knownList({kPixel})));
    ASSERT_TRUE(sVynd->waitForLine("[VYN][Pcm] ignored handle request 6")) << sVynd->output();

    struct Step {
        int32_t state;
        bool serving;
        bool listRequested;  // the known-device list is asked for (again)
        const char* shown;   // "bluetoothState" afterwards, when serving
    };
    const Step steps[] = {
        {1, false, false, nullptr},
        {0x20, true, true, "on"},
        {0x20, true, false, "on"},
        {0, true, false, "notFunctional"},
        {13, true, false, "offEmergencyCall"},
        {7, false, false, nullptr},
        {7, false, false, nullptr},
        {5, true, true, "off"},
        {0x20, true, false, "on"},
    };
    for (const Step& step : steps) {
        const std::string label = "state " + std::to_string(step.state);
        ASSERT_TRUE(sBluetooth->send(40, startState(step.state))) << label;
        ASSERT_TRUE(sVynd->waitForLine("[VYN][pnto] Receive BT state " + std::to_string(step.state))) << label;
        ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return portOpen(); }, ::testing::Eq(step.serving)))
            << label << sVynd->output();
        if (step.listRequested) {
            const auto request = sDaemon->next();
            ASSERT_TRUE(request.has_value()) << label;
            EXPECT_EQ(request->bytes.size(), 1695u) << label;
            EXPECT_EQ(idOf(request->bytes), 1003) << label;
            EXPECT_EQ(request->bytes.find_first_not_of('\0', 4), std::string::npos) << label;
        }
        if (step.shown != nullptr) {
            // The state's line comes before the properties element takes it from the queue.
            std::string shown;
            EXPECT_TRUE(zorv::test::waitFor([&] {
                shown = okta()->getValue<std::string>("bluetoothState");
                return shown == step.shown;
            })) << label << ": " << shown;
        }
        handled();
        EXPECT_EQ(sDaemon->waiting(), 0u) << label;
    }
    EXPECT_EQ(sVynd->countLines("[VYN][PCM] PCM stoped"), 1u);
}

TEST_F(PhoneServerProcessTest, ListsBecomeDeviceServiceAndListElements)
{
    ASSERT_NO_FATAL_FAILURE(serving());
    brax_test::Recorder recorder;
    auto subscriber = kelp::WsSubscribeClientFactory::instance().get(option());
    ASSERT_TRUE(subscriber->subscribe(
        kelp::WsSubscribeCondition(kDevices, 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, true),
        recorder.callback()));
    ASSERT_EQ(recorder.waitFor(1).size(), 1u);

    // A new phone: one device, its supported services, the known list; one publication.
    sendAsDaemon(knownList({kPixel}));
    EXPECT_EQ(namesOf(kDevices), std::vector<std::string>{"Pixel"});
    EXPECT_EQ(namesOf(kServices + "?$sort=m_type"), (std::vector<std::string>{"hfp", "a2dp", "carplayWireless"}));
    const auto known = knownListElement();
    ASSERT_TRUE(known->has("devices"));
    EXPECT_EQ(known->getArray("devices")->getObject(0)->getValue<std::string>("uri"), deviceUri("Pixel"));
    const auto pixel = listOf(kDevices)->getObject(0);
    EXPECT_EQ(pixel->getArray("serviceSelectionList")->size(), 1u);
    EXPECT_EQ(pixel->getArray("services")->size(), 3u);

    // The same list again changes and publishes nothing: the next list the subscriber
    // receives is the one with the second phone.
    sendAsDaemon(knownList({kPixel}));
    sendAsDaemon(discoveredList({kGalaxy}));
    const auto received = recorder.waitFor(3);
    ASSERT_EQ(received.size(), 3u);
    const auto first = received[1].body->getArray(kelp::WsClientMessage::FIELD_DATA);
    const auto second = received[2].body->getArray(kelp::WsClientMessage::FIELD_DATA);
    ASSERT_EQ(first->size(), 1u);
    EXPECT_EQ(first->getObject(0)->getValue<std::string>("name"), "Pixel");
    EXPECT_EQ(second->size(), 2u);
    EXPECT_EQ(listOf(kDeviceLists + "?type=discovered")->getObject(0)->getArray("devices")->size(), 1u);
    sendAsDaemon(discoveredList({}));

    // A renamed phone keeps its element.
    Phone renamed = kPixel;
    renamed.name = "Pixel 8";
    sendAsDaemon(knownList({renamed}));
    EXPECT_EQ(namesOf(kDevices), std::vector<std::string>{"Pixel 8"});

    // A service that is deactivated and idle goes; one that is no longer supported too.
    Phone reduced = renamed;
    reduced.states[kCarPlayWireless] = kSupported | kDeactivated;
    reduced.states[kHfp] = 0;
    sendAsDaemon(knownList({reduced}));
    EXPECT_EQ(namesOf(kServices + "?$sort=m_type"), std::vector<std::string>{"a2dp"});

    // A phone that leaves the known list while it is discovered keeps its device element.
    sendAsDaemon(discoveredList({reduced}));
    sendAsDaemon(knownList({}));
    EXPECT_EQ(namesOf(kDevices), std::vector<std::string>{"Pixel 8"});
    EXPECT_FALSE(knownListElement()->has("devices"));
    // It goes when it leaves the discovered list too.
    sendAsDaemon(discoveredList({}));
    EXPECT_TRUE(namesOf(kDevices).empty());
    EXPECT_TRUE(namesOf(kServices).empty());
}

TEST_F(PhoneServerProcessTest, AMergeRemovesThePhoneWithItsServices)
{
    ASSERT_NO_FATAL_FAILURE(serving());
    sendAsDaemon(knownList({kPixel, kGalaxy}));
    ASSERT_EQ(namesOf(kDevices).size(), 2u);
    ASSERT_EQ(namesOf(kServices).size(), 5u);

    std::string merge("A1\0\0\0B2\0\0\0", 10);
    sendAsDaemon(packet(1019, merge));
    EXPECT_EQ(namesOf(kDevices), std::vector<std::string>{"Galaxy"});
    EXPECT_EQ(namesOf(kServices + "?$sort=m_type"), (std::vector<std::string>{"hfp", "messaging"}));

    // Ids that are not both known change nothing.
    sendAsDaemon(packet(1019, std::string("B2\0\0\0ZZ\0\0\0", 10)));
    EXPECT_EQ(sVynd->countLines("remainDevice or removeDevice is null!"), 1u);
    EXPECT_EQ(namesOf(kDevices), std::vector<std::string>{"Galaxy"});
}

TEST_F(PhoneServerProcessTest, WritesSendTheirRequestsAndRefusedBodiesSendNothing)
{
    ASSERT_NO_FATAL_FAILURE(serving());
    sendAsDaemon(knownList({kGalaxy}));
    const std::string galaxy = deviceUri("Galaxy");
    ASSERT_FALSE(galaxy.empty());

    struct Write {
        std::string uri;
        std::string body;
        int status;
        // Packets expected, in order: (peer, id, size); and a byte check of the last one.
        std::vector<std::tuple<unsigned short, int32_t, std::size_t>> packets;
        std::string lastPayload;
    };
    const std::string properties = kProperties + okta()->getValue<std::string>("id");
    const std::string messaging = listOf(kServices + "?type=messaging")->getObject(0)->getValue<std::string>("uri");
    const std::vector<Write> writes{
        {galaxy, R"({"foregroundPhone":false})", 202, {{8, 16, 23}, {12, 1013, 9}}, std::string("0\0\0\0\0", 5)},
        {galaxy, R"({"foregroundPhone":true})", 202, {{8, 16, 23}, {12, 1013, 9}}, std::string("B2\0\0\0", 5)},
        {galaxy, R"({})", 200, {}, ""},
        {galaxy, R"({"foregroundPhone":"true"})", 400, {}, ""},
        {galaxy, R"({"name":"x","foregroundPhone":true})", 400, {}, ""},
        {properties, R"({"bluetoothState":"on"})", 200, {{8, 7, 8}}, std::string("\x01\0\0\0", 4)},
        {properties, R"({"bluetoothState":"on","friendlyName":5})", 400, {}, ""},
        {properties, R"({"bluetoothState":"ON"})", 400, {}, ""},
        {properties, R"({"friendlyName":"Car","bluetoothDiscoverableMode":"limitedDiscoverable"})", 200,
         {{8, 5, 48}, {8, 3, 8}}, std::string("\x01\0\0\0", 4)},
        {properties, R"({"automaticReconnectStatus":"suspended","factoryResetStatus":"on"})", 400, {}, ""},
        {properties, R"({"automaticReconnectStatus":"suspended"})", 200, {{12, 1016, 6}}, std::string("\x02\0", 2)},
        {messaging, R"({"dataTransferConsentState":"accepted"})", 200, {{12, 1021, 12}},
         std::string("B2\0\0\0\x07\x01\0", 8)},
        {messaging, R"({"audioQualityInfoDisplayed":true,"dataTransferConsentState":"Accepted"})", 400, {}, ""},
    };
    for (const Write& write : writes) {
        const std::string label = write.uri + " " + write.body;
        drain();
        EXPECT_EQ(call("PUT", write.uri, write.body).status, write.status) << label;
        std::string last;
        for (const auto& [peerId, id, size] : write.packets) {
            jorn::test::Peer* peer = peerId == 8 ? sBluetooth : sDaemon;
            const auto received = peer->next();
            ASSERT_TRUE(received.has_value()) << label;
            EXPECT_EQ(idOf(received->bytes), id) << label;
            EXPECT_EQ(received->bytes.size(), size) << label;
            last = received->bytes.substr(4);
        }
        if (!write.packets.empty()) {
            EXPECT_EQ(last, write.lastPayload) << label;
        }
        // Nothing else was sent: the next packets the peers receive are those of a probe.
        ASSERT_EQ(call("PUT", galaxy, R"({"foregroundPhone":false})").status, 202);
        const auto probeBluetooth = sBluetooth->next();
        const auto probeDaemon = sDaemon->next();
        ASSERT_TRUE(probeBluetooth && probeDaemon) << label;
        EXPECT_EQ(idOf(probeBluetooth->bytes), 16) << label;
        EXPECT_EQ(idOf(probeDaemon->bytes), 1013) << label;
    }
    EXPECT_EQ(okta()->getValue<std::string>("bluetoothState"), "switchingOn");
    EXPECT_EQ(okta()->getValue<std::string>("friendlyName"), "Car");
    EXPECT_EQ(okta()->getValue<std::string>("automaticReconnectStatus"), "suspended");
    const auto service = call("GET", messaging).json();
    EXPECT_EQ(service->getValue<std::string>("dataTransferConsentState"), "accepted");
    // The foreground flag holds what the connection manager reported, not what was written:
    // the write's answer has no element of vynd's to show, and the daemon's record changes it.
    const Answer asked = call("PUT", galaxy, R"({"foregroundPhone":true})");
    EXPECT_EQ(asked.status, 202);
    EXPECT_EQ(asked.body.find("\"foregroundPhone\""), std::string::npos) << asked.body;
    EXPECT_FALSE(call("GET", galaxy).json()->getValue<bool>("foregroundPhone"));
    Phone foreground = kGalaxy;
    foreground.flags = 1;
    sendAsDaemon(knownList({foreground}));
    EXPECT_TRUE(call("GET", galaxy).json()->getValue<bool>("foregroundPhone"));
}

TEST_F(PhoneServerProcessTest, RefusedVerbsAndReads)
{
    ASSERT_NO_FATAL_FAILURE(serving());
    sendAsDaemon(knownList({kGalaxy}));
    const std::string galaxy = deviceUri("Galaxy");
    struct Verb {
        std::string method;
        std::string uri;
        int status;
    };
    const std::vector<Verb> verbs{
        {"POST", kDevices, 403},     {"DELETE", galaxy, 403},      {"PUT", kServices, 403},
        {"DELETE", kDeviceLists, 403}, {"POST", kProperties, 403}, {"DELETE", kProperties, 403},
        {"GET", kDevices + "nosuchid", 404}, {"GET", galaxy + "?foregroundPhone=true", 400},
        {"PUT", kDeviceLists + "nosuchid", 404},
    };
    for (const Verb& verb : verbs) {
        EXPECT_EQ(call(verb.method, verb.uri, verb.method == "GET" || verb.method == "DELETE" ? "" : "{}").status,
                  verb.status)
            << verb.method << " " << verb.uri;
    }
    // The lines reach the test through the service's output pipe, after the answers.
    EXPECT_TRUE(zorv::test::waitFor([] {
        return sVynd->countLines("onDeleteElement braxforbidden!!!") == 1u &&
               sVynd->countLines("onDeleteElementList braxforbidden!!!") == 2u &&
               sVynd->countLines("onCreateElement braxforbidden!!!") == 2u;
    }));
    EXPECT_EQ(sVynd->countLines("onDeleteElement braxforbidden!!!"), 1u);
    EXPECT_EQ(sVynd->countLines("onDeleteElementList braxforbidden!!!"), 2u);
    EXPECT_EQ(sVynd->countLines("onCreateElement braxforbidden!!!"), 2u);
    EXPECT_EQ(namesOf(kDevices), std::vector<std::string>{"Galaxy"});
    EXPECT_EQ(namesOf(kDeviceLists + "?$sort=-m_type"), (std::vector<std::string>{"discovered", "known"}));
    EXPECT_EQ(namesOf(kDeviceLists + "?$sort=m_type"), (std::vector<std::string>{"known", "discovered"}));
}

TEST_F(PhoneServerProcessTest, AForeignWebSocketClientReceivesTheDevices)
{
    ASSERT_NO_FATAL_FAILURE(serving());
    sendAsDaemon(knownList({kGalaxy}));
    const std::string host = loopback() == "::1" ? "[::1]" : loopback();
    const std::string url = "ws://" + host + ":" + std::to_string(sPort) + "/";
    ChildProcess subscriber("/usr/bin/python3", {WS_SUBSCRIBER, url, kDevices, "2", "1"});
    ASSERT_TRUE(subscriber.waitForLine("READY")) << subscriber.output();
    ASSERT_TRUE(sDaemon->send(40, knownList({kGalaxy, kPixel})));
    const auto exit = subscriber.waitForExit();
    ASSERT_TRUE(exit.has_value()) << subscriber.output();
    EXPECT_EQ(exit->code, 0) << subscriber.output();
    EXPECT_EQ(subscriber.countLines("ANSWER "), 1u) << subscriber.output();
    EXPECT_EQ(subscriber.countLines("Galaxy"), 2u) << subscriber.output();
    EXPECT_EQ(subscriber.countLines("Pixel"), 1u) << subscriber.output();
}


// The connection manager's answer to a connection request of the phone `id`.
std::string connectionAnswer(const std::string& id, uint8_t errorCode, const std::string& message)
{
    std::string record(268, '\0');
    record.replace(0, id.size(), id);
    record.replace(10, message.size(), message);
    record[266] = static_cast<char>(errorCode);
    return packet(1001, record);
}

TEST_F(PhoneServerProcessTest, AConnectionRequestIsSentOnceAndEmptiedAfterItsAnswer)
{
    std::string device;
    ASSERT_NO_FATAL_FAILURE(servingGalaxy(device));
    // Refused bodies: answered 400, nothing kept, nothing sent (the next packet of the daemon
    // is the accepted request's).
    const std::vector<std::string> refused{
        R"({"type":"connect"})",
        R"({"device":"","type":"connect"})",
        R"({"device":"/phoneconnectionmanager/devices/nosuchid","type":"connect"})",
        "{" + device + R"(,"serviceType":"HFP","type":"connect"})",
        "{" + device + R"(,"serviceType":2,"type":"connect"})",
        "{" + device + R"(,"type":"pair"})",
        "{" + device + R"(})",
        "{" + device + R"(,"name":"x","type":"connect"})",
        "{" + device + R"(,"deviceToReplace":"/phoneconnectionmanager/devices/nosuchid","type":"connect"})",
    };
    for (const std::string& body : refused) {
        EXPECT_EQ(call("POST", kConnections, body).status, 400) << body;
        EXPECT_TRUE(listOf(kConnections)->size() == 0) << body;
    }
    const Answer created = call("POST", kConnections, "{" + device + R"(,"serviceType":"carplay","type":"connect"})");
    ASSERT_EQ(created.status, 201) << created.body;
    const auto request = sDaemon->next();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(idOf(request->bytes), 1001);
    ASSERT_EQ(request->bytes.size(), 272u);
    EXPECT_EQ(request->bytes.substr(4, 10), std::string("B2\0\0\0\0\0\0\0\0", 10));
    EXPECT_EQ(request->bytes[4 + 265], 2);
    EXPECT_EQ(static_cast<uint8_t>(request->bytes[4 + 266]), 0);
    EXPECT_EQ(request->bytes[4 + 267], 0);
    const Answer second = call("POST", kConnections, "{" + device + R"(,"type":"connect"})");
    EXPECT_EQ(second.status, 400);
    EXPECT_NE(second.body.find("Only one connection at a time allowed"), std::string::npos) << second.body;
    // A write of the list with a body no request could take, the empty one too, changes and
    // sends nothing (the daemon's next packet below is the disconnect's).
    for (const std::string& body : {std::string(), std::string(R"({"device":"x","serviceType":7})")}) {
        EXPECT_EQ(call("PUT", kConnections, body).status, 400) << body;
    }
    const std::string element = created.json()->getValue<std::string>("uri");

    // The answer first: the element keeps it until the user interface subscribes.
    sendAsDaemon(connectionAnswer("B2", 12, "timed out"));
    ASSERT_EQ(listOf(kConnections)->size(), 1u);
    {
        brax_test::Recorder recorder;
        auto subscriber = kelp::WsSubscribeClientFactory::instance().get(option());
        ASSERT_TRUE(subscriber->subscribe(
            kelp::WsSubscribeCondition(element, 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, false),
            recorder.callback()));
        EXPECT_TRUE(zorv::test::waitFor(
            [&] { return receivedText(recorder).find("errorServiceConnectionTimeout") != std::string::npos; }))
            << receivedText(recorder);
        EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return listOf(kConnections)->size(); }, ::testing::Eq(0)));
    }

    // The subscription first: the answer empties the collection.
    const Answer next = call("POST", kConnections, "{" + device + R"(,"serviceType":"remoteParking","type":"disconnect"})");
    ASSERT_EQ(next.status, 201) << next.body;
    const auto disconnect = sDaemon->next();
    ASSERT_TRUE(disconnect.has_value());
    EXPECT_EQ(static_cast<uint8_t>(disconnect->bytes[4 + 265]), 0xFF);
    EXPECT_EQ(disconnect->bytes[4 + 267], 1);
    brax_test::Recorder recorder;
    auto subscriber = kelp::WsSubscribeClientFactory::instance().get(option());
    ASSERT_TRUE(subscriber->subscribe(kelp::WsSubscribeCondition(next.json()->getValue<std::string>("uri"), 0, 0,
                                                                 kelp::WsSubscribeCondition::NO_AUTH_TOKEN, false),
                                      recorder.callback()));
    const std::string nextUri = next.json()->getValue<std::string>("uri");
    ASSERT_TRUE(sVynd->waitForLine("[VYN][Server] HMI subscribed element " + nextUri.substr(nextUri.rfind('/') + 1)));
    // An abort over the disconnect is answered and published, and sent nowhere.
    EXPECT_EQ(call("PUT", next.json()->getValue<std::string>("uri"), "{" + device + R"(,"type":"abort"})").status,
              200);
    EXPECT_TRUE(sVynd->waitForLine("[VYN][Server] Ignore Abort request"));
    sendAsDaemon(connectionAnswer("B2", 0xFF, ""));
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return listOf(kConnections)->size(); }, ::testing::Eq(0)));
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return receivedText(recorder).find("\"errorMessage\":\"\""); },
                                              ::testing::Ne(std::string::npos)))
        << receivedText(recorder);
    EXPECT_EQ(receivedText(recorder).find("errorReason"), std::string::npos) << receivedText(recorder);
    // An answer with no request pending is dropped.
    sendAsDaemon(connectionAnswer("B2", 2, ""));
    EXPECT_TRUE(sVynd->waitForLine("HandleJORN_UpdateElement FAIL"));
    EXPECT_EQ(sVynd->countLines("HandleJORN_UpdateElement FAIL"), 1u);
    EXPECT_EQ(sDaemon->waiting(), 0u);
}

// A request served in the order subscription, then answer: its clearing publishes the element
// once more, which must not count as a subscription of the next request, whose answer then
// waits for a subscriber of its own.
TEST_F(PhoneServerProcessTest, TheNextRequestWaitsForASubscriberOfItsOwn)
{
    std::string device;
    ASSERT_NO_FATAL_FAILURE(servingGalaxy(device));
    const std::string body = "{" + device + R"(,"serviceType":"hfp","type":"connect"})";
    for (int i = 0; i < 5; ++i) {
        const Answer first = call("POST", kConnections, body);
        ASSERT_EQ(first.status, 201) << first.body;
        brax_test::Recorder recorder;
        auto subscriber = kelp::WsSubscribeClientFactory::instance().get(option());
        ASSERT_TRUE(subscriber->subscribe(kelp::WsSubscribeCondition(first.json()->getValue<std::string>("uri"), 0, 0,
                                                                     kelp::WsSubscribeCondition::NO_AUTH_TOKEN, false),
                                          recorder.callback()));
        ASSERT_TRUE(sVynd->waitForLine("[VYN][Server] HMI subscribed element " +
                                       first.json()->getValue<std::string>("id")));
        sendAsDaemon(connectionAnswer("B2", 0xFF, ""));
        ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return listOf(kConnections)->size(); }, ::testing::Eq(0)));
        subscriber->unsubscribe(first.json()->getValue<std::string>("uri"));

        const Answer next = call("POST", kConnections, body);
        ASSERT_EQ(next.status, 201) << next.body;
        sendAsDaemon(connectionAnswer("B2", 12, "timed out"));
        EXPECT_EQ(listOf(kConnections)->size(), 1u) << "round " << i;
        // Its own subscriber lets it go.
        brax_test::Recorder nextRecorder;
        auto nextSubscriber = kelp::WsSubscribeClientFactory::instance().get(option());
        ASSERT_TRUE(nextSubscriber->subscribe(
            kelp::WsSubscribeCondition(next.json()->getValue<std::string>("uri"), 0, 0,
                                       kelp::WsSubscribeCondition::NO_AUTH_TOKEN, false),
            nextRecorder.callback()));
        EXPECT_TRUE(zorv::test::waitFor(
            [&] { return receivedText(nextRecorder).find("errorServiceConnectionTimeout") != std::string::npos; }))
            << receivedText(nextRecorder);
        ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return listOf(kConnections)->size(); }, ::testing::Eq(0)));
        drain();
    }
}

// The subscription first, then the answer: the subscriber of the element and the subscriber of
// the list both receive the answered element before it leaves.
TEST_F(PhoneServerProcessTest, SubscribersBeforeTheAnswerReceiveTheAnsweredElement)
{
    std::string device;
    ASSERT_NO_FATAL_FAILURE(servingGalaxy(device));
    Answer created;
    ASSERT_NO_FATAL_FAILURE(postedCarPlayConnect(device, created));
    const std::string element = created.json()->getValue<std::string>("uri");
    brax_test::Recorder recorder;
    auto subscriber = kelp::WsSubscribeClientFactory::instance().get(option());
    ASSERT_TRUE(subscriber->subscribe(
        kelp::WsSubscribeCondition(kConnections, 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, true),
        recorder.callback()));
    ASSERT_TRUE(subscriber->subscribe(
        kelp::WsSubscribeCondition(element, 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, false),
        recorder.callback()));
    ASSERT_TRUE(sVynd->waitForLine("[VYN][Server] HMI subscribed element " + created.json()->getValue<std::string>("id")));
    ASSERT_GE(recorder.waitFor(2).size(), 2u);
    EXPECT_EQ(receivedText(recorder).find("errorServiceConnectionTimeout"), std::string::npos);

    sendAsDaemon(connectionAnswer("B2", 12, "timed out"));
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return listOf(kConnections)->size(); }, ::testing::Eq(0)));
    const auto answered = [&](const std::string& uri) {
        for (const auto& received : recorder.received()) {
            if (received.uri != uri || received.handler != "data" || !received.body) {
                continue;
            }
            std::ostringstream text;
            received.body->stringify(text);
            if (text.str().find("errorServiceConnectionTimeout") != std::string::npos &&
                text.str().find("timed out") != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(zorv::test::waitFor([&] { return answered(element); })) << receivedText(recorder);
    EXPECT_TRUE(zorv::test::waitFor([&] { return answered(kConnections); })) << receivedText(recorder);
}

// An answered element nobody subscribed to, changed by a PUT: the changed request waits for its
// own answer, and the subscriber is shown that answer, not the one before.
TEST_F(PhoneServerProcessTest, ARequestChangedByAPutWaitsForItsOwnAnswer)
{
    std::string device;
    ASSERT_NO_FATAL_FAILURE(servingGalaxy(device));
    Answer created;
    ASSERT_NO_FATAL_FAILURE(postedCarPlayConnect(device, created));
    sendAsDaemon(connectionAnswer("B2", 0xFF, ""));
    ASSERT_EQ(listOf(kConnections)->size(), 1u);

    const std::string element = created.json()->getValue<std::string>("uri");
    const Answer changed = call("PUT", element, "{" + device + R"(,"serviceType":"androidAuto","type":"connect"})");
    ASSERT_EQ(changed.status, 200) << changed.body;
    const auto request = sDaemon->next();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->bytes[4 + 265], 3);
    // The element no longer shows the answer of the request before.
    EXPECT_FALSE(call("GET", element).json()->has("errorReason")) << call("GET", element).body;

    brax_test::Recorder recorder;
    auto subscriber = kelp::WsSubscribeClientFactory::instance().get(option());
    ASSERT_TRUE(subscriber->subscribe(
        kelp::WsSubscribeCondition(element, 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, false),
        recorder.callback()));
    ASSERT_TRUE(sVynd->waitForLine("[VYN][Server] HMI subscribed element " + created.json()->getValue<std::string>("id")));
    // The subscription logs its clearing at once, in the same step; a record of the daemon's
    // that the manager thread handled after it shows that none came.
    handled();
    EXPECT_EQ(sVynd->countLines("[VYN][Server] Clear connection"), 0u);
    EXPECT_EQ(listOf(kConnections)->size(), 1u);
    sendAsDaemon(connectionAnswer("B2", 12, "timed out"));
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return listOf(kConnections)->size(); }, ::testing::Eq(0)));
    EXPECT_TRUE(zorv::test::waitFor([&] {
        return receivedText(recorder).find("errorServiceConnectionTimeout") != std::string::npos ||
               sVynd->countLines("HandleJORN_UpdateElement FAIL") > 0;
    }));
    EXPECT_NE(receivedText(recorder).find("errorServiceConnectionTimeout"), std::string::npos)
        << receivedText(recorder);
    EXPECT_EQ(sVynd->countLines("HandleJORN_UpdateElement FAIL"), 0u);
}

// The connection manager's answer to a request it was sent: the request's own record with the
// error code written in, as the daemon answers.
std::string answerTo(const std::string& requestPacket, uint8_t errorCode)
{
    std::string answer = requestPacket;
    answer[4 + 266] = static_cast<char>(errorCode);
    return answer;
}

// A request changed by a PUT before the daemon answered it: the daemon still answers the request
// it was sent first, then the changed one. The first answer is not the changed request's; the
// subscribed user interface is shown the changed request's own answer, and only that answer
// completes the element. The daemon keeps one request of each kind, so the answer to an earlier
// connect may name the changed one's phone and technology: the answers come in the order of
// their requests.
TEST_F(PhoneServerProcessTest, AnAnswerToTheRequestBeforeAPutDoesNotCompleteTheChangedOne)
{
    std::string device;
    ASSERT_NO_FATAL_FAILURE(servingGalaxy(device));
    struct Case {
        const char* what;
        const char* changed;
        bool firstAnswerNamesTheChangedRequest;
    };
    const std::vector<Case> cases{
        {"a connect changed to another technology, answered as sent", R"("serviceType":"androidAuto","type":"connect")",
         false},
        {"a connect changed to another technology, the first answer naming the changed one",
         R"("serviceType":"androidAuto","type":"connect")", true},
        {"a connect changed to a disconnect", R"("serviceType":"carplay","type":"disconnect")", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drain();
        const Answer created =
            call("POST", kConnections, "{" + device + R"(,"serviceType":"carplay","type":"connect"})");
        ASSERT_EQ(created.status, 201) << created.body;
        const auto first = sDaemon->next();
        ASSERT_TRUE(first.has_value());
        const std::string element = created.json()->getValue<std::string>("uri");
        brax_test::Recorder recorder;
        auto subscriber = kelp::WsSubscribeClientFactory::instance().get(option());
        ASSERT_TRUE(subscriber->subscribe(
            kelp::WsSubscribeCondition(element, 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, false),
            recorder.callback()));
        ASSERT_TRUE(sVynd->waitForLine("[VYN][Server] HMI subscribed element " +
                                       created.json()->getValue<std::string>("id")));
        const Answer changed = call("PUT", element, "{" + device + "," + c.changed + "}");
        ASSERT_EQ(changed.status, 200) << changed.body;
        const auto second = sDaemon->next();
        ASSERT_TRUE(second.has_value());
        ASSERT_EQ(second->bytes.size(), 272u);

        const std::size_t drops = sVynd->countLines("waits for its own answer");
        const std::size_t clears = sVynd->countLines("[VYN][Server] Clear connection");
        // The first request's success.
        sendAsDaemon(answerTo(c.firstAnswerNamesTheChangedRequest ? second->bytes : first->bytes, 0xFF));
        EXPECT_EQ(sVynd->countLines("[VYN][Server] Clear connection"), clears);
        ASSERT_EQ(listOf(kConnections)->size(), 1u);
        EXPECT_EQ(sVynd->countLines("waits for its own answer"), drops + 1) << sVynd->output();
        // The changed request's own answer: timed out.
        sendAsDaemon(answerTo(second->bytes, 12));
        EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return listOf(kConnections)->size(); }, ::testing::Eq(0)));
        EXPECT_TRUE(zorv::test::waitFor(
            [&] { return receivedText(recorder).find("errorServiceConnectionTimeout") != std::string::npos; }))
            << receivedText(recorder);
        EXPECT_EQ(sVynd->countLines("HandleJORN_UpdateElement FAIL"), 0u);
        subscriber->unsubscribe(element);
    }
}

// Without a subscriber the answered element stays: an answer that comes after its own, to the
// request a PUT replaced or to none, leaves the element's answer as it is.
TEST_F(PhoneServerProcessTest, AnAnsweredElementKeepsItsAnswerAgainstLateAnswers)
{
    std::string device;
    ASSERT_NO_FATAL_FAILURE(servingGalaxy(device));
    const Answer created = call("POST", kConnections, "{" + device + R"(,"serviceType":"carplay","type":"connect"})");
    ASSERT_EQ(created.status, 201) << created.body;
    const auto connect = sDaemon->next();
    ASSERT_TRUE(connect.has_value());
    const std::string element = created.json()->getValue<std::string>("uri");
    const Answer changed = call("PUT", element, "{" + device + R"(,"serviceType":"carplay","type":"disconnect"})");
    ASSERT_EQ(changed.status, 200) << changed.body;
    const auto disconnect = sDaemon->next();
    ASSERT_TRUE(disconnect.has_value());

    // The disconnect's own answer first, then the connect's late one, then one nothing owes.
    sendAsDaemon(answerTo(disconnect->bytes, 12));
    sendAsDaemon(answerTo(connect->bytes, 0xFF));
    EXPECT_TRUE(sVynd->waitForLine("waits for its own answer"));
    sendAsDaemon(answerTo(disconnect->bytes, 0xFF));
    EXPECT_TRUE(sVynd->waitForLine("no request sent for the element waits for an answer"));
    ASSERT_EQ(listOf(kConnections)->size(), 1u);
    const Answer read = call("GET", element);
    ASSERT_EQ(read.status, 200);
    EXPECT_EQ(read.json()->optValue<std::string>("errorReason", ""), "errorServiceConnectionTimeout") << read.body;

    brax_test::Recorder recorder;
    auto subscriber = kelp::WsSubscribeClientFactory::instance().get(option());
    ASSERT_TRUE(subscriber->subscribe(
        kelp::WsSubscribeCondition(element, 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, false),
        recorder.callback()));
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return listOf(kConnections)->size(); }, ::testing::Eq(0)));
    // The element leaves the list as its answer is pushed: the push may still be on its way.
    EXPECT_TRUE(zorv::test::waitFor(
        [&] { return receivedText(recorder).find("errorServiceConnectionTimeout") != std::string::npos; }))
        << receivedText(recorder);
}

} // namespace

namespace {

using namespace phone_test;

// More local clients than the server has request threads send half a request and wait: REST
// goes on answering at once, while each of them is still connected (the server closes them
// only once its request bound has passed).
TEST_F(PhoneServerProcessTest, ClientsSendingHalfARequestLeaveRestAnswering)
{
    ASSERT_NO_FATAL_FAILURE(serving());
    std::vector<std::unique_ptr<Poco::Net::StreamSocket>> slow;
    const std::string half = "PUT " + kDevices + "x HTTP/1.1\r\nHost: test\r\nContent-Length: 40\r\n\r\n{\"fo";
    for (int i = 0; i < 40; ++i) {
        auto socket = std::make_unique<Poco::Net::StreamSocket>();
        socket->connect(Poco::Net::SocketAddress(loopback(), sPort), Poco::Timespan(10, 0));
        socket->sendBytes(half.data(), static_cast<int>(half.size()));
        slow.push_back(std::move(socket));
    }
    EXPECT_EQ(call("GET", kProperties).status, 200);
    std::size_t closed = 0;
    for (auto& socket : slow) {
        char byte = 0;
        if (socket->poll(Poco::Timespan(0), Poco::Net::Socket::SELECT_READ)) {
            try {
                closed += socket->receiveBytes(&byte, 1) == 0 ? 1 : 0;
            } catch (const Poco::Exception&) {
                ++closed;
            }
        }
    }
    EXPECT_EQ(closed, 0u) << sVynd->output();
}

// The element of the list a data message of a list subscription holds whose `key` is `value`;
// null when there is none.
Poco::JSON::Object::Ptr memberOf(const brax_test::Recorder::Received& received, const std::string& key,
                                 const std::string& value)
{
    if (received.handler != "data" || !received.body || !received.body->isArray(kelp::WsClientMessage::FIELD_DATA)) {
        return nullptr;
    }
    const Poco::JSON::Array::Ptr list = received.body->getArray(kelp::WsClientMessage::FIELD_DATA);
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Poco::JSON::Object::Ptr element = list->getObject(static_cast<unsigned>(i));
        if (element && element->optValue<std::string>(key, "") == value) {
            return element;
        }
    }
    return nullptr;
}

// A screen subscribed to the lists only, not to their elements, learns of each change of an
// element as of the list's own: a wired CarPlay session, a hands-free connect and disconnect, a
// rename and an unplug each reach it as the list again.
TEST_F(PhoneServerProcessTest, AListSubscriberLearnsOfEveryChangeOfItsElements)
{
    ASSERT_NO_FATAL_FAILURE(serving());
    constexpr int kCarPlayWired = 2;
    constexpr uint8_t kTemporarilyNotAvailable = 0x01;
    Phone phone{"C3", "iPhone", {{kHfp, kSupported}, {kA2dp, kSupported}, {kCarPlayWired, kSupported}}, kCarPlayWired, 0};
    sendAsDaemon(knownList({phone}));
    brax_test::Recorder recorder;
    auto subscriber = kelp::WsSubscribeClientFactory::instance().get(option());
    for (const std::string& uri : {kServices, kDevices}) {
        ASSERT_TRUE(subscriber->subscribe(
            kelp::WsSubscribeCondition(uri, 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, true), recorder.callback()));
    }
    ASSERT_EQ(recorder.waitFor(2).size(), 2u);

    struct Step {
        const char* what;
        int type;            // the service changed, or -1 for the device's name
        uint8_t state;       // its state bits
        const char* shown;   // its "connectionState", or the device's "name"
        bool unavailable;    // its "temporaryNotAvailable"
    };
    const Step steps[] = {
        {"wired CarPlay connected", kCarPlayWired, kSupported | kConnected, "connected", false},
        {"hands-free connected", kHfp, kSupported | kConnected, "connected", false},
        {"hands-free disconnected", kHfp, kSupported, "disconnected", false},
        {"renamed", -1, 0, "iPhone 15", false},
        {"unplugged", kCarPlayWired, kSupported | kTemporarilyNotAvailable, "disconnected", true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.type < 0) {
            phone.name = step.shown;
        } else {
            phone.states[step.type] = step.state;
        }
        const std::size_t before = recorder.received().size();
        sendAsDaemon(knownList({phone}));
        const std::string type = step.type == kHfp ? "hfp" : "carplayWired";
        const auto seen = [&] {
            const auto received = recorder.received();
            for (std::size_t i = before; i < received.size(); ++i) {
                if (received[i].uri == kDevices && step.type < 0 && memberOf(received[i], "name", step.shown)) {
                    return true;
                }
                if (received[i].uri != kServices || step.type < 0) {
                    continue;
                }
                const auto service = memberOf(received[i], "name", type);
                if (service && service->optValue<std::string>("connectionState", "") == step.shown &&
                    service->optValue<bool>("temporaryNotAvailable", false) == step.unavailable) {
                    return true;
                }
            }
            return false;
        };
        EXPECT_TRUE(zorv::test::waitFor(seen)) << receivedText(recorder);
    }
}

// The audio-quality mark the service sets at a phone's first A2DP connection reaches the
// element's subscriber as GET shows it, also when the list that sets it changes no state.
TEST_F(PhoneServerProcessTest, TheFirstA2dpConnectionsMarkReachesTheServicesSubscriber)
{
    ASSERT_NO_FATAL_FAILURE(serving());
    constexpr uint8_t kFirstA2dp = 0x02;  // the daemon's mark: this connection is the first
    Phone phone{"D4", "Pixel 8", {{kHfp, kSupported}, {kA2dp, kSupported | kConnected}}, 15, kFirstA2dp};
    sendAsDaemon(knownList({phone}));
    const auto a2dp = [] {
        const auto services = listOf(kServices);
        for (std::size_t i = 0; i < services->size(); ++i) {
            const auto service = services->getObject(static_cast<unsigned>(i));
            if (service->optValue<std::string>("type", "") == "a2dp") {
                return service;
            }
        }
        return Poco::JSON::Object::Ptr();
    };
    ASSERT_TRUE(a2dp());
    EXPECT_FALSE(a2dp()->optValue<bool>("audioQualityInfoDisplayed", true));
    const std::string element = a2dp()->getValue<std::string>("uri");
    brax_test::Recorder recorder;
    auto subscriber = kelp::WsSubscribeClientFactory::instance().get(option());
    ASSERT_TRUE(subscriber->subscribe(
        kelp::WsSubscribeCondition(element, 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, false),
        recorder.callback()));
    ASSERT_GE(recorder.waitFor(1).size(), 1u);

    // The next list, the connection no longer the first: the same states.
    phone.flags = 0;
    sendAsDaemon(knownList({phone}));
    EXPECT_TRUE(zorv::test::waitFor([&] { return a2dp()->optValue<bool>("audioQualityInfoDisplayed", false); }));
    const auto published = [&] {
        for (const auto& received : recorder.received()) {
            if (received.handler == "data" && received.body && received.body->isObject(kelp::WsClientMessage::FIELD_DATA) &&
                received.body->getObject(kelp::WsClientMessage::FIELD_DATA)
                    ->optValue<bool>("audioQualityInfoDisplayed", false)) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(zorv::test::waitFor(published)) << receivedText(recorder);
}

// A subscriber on a WebSocket of its own, subscribed to `uri` and answered.
std::unique_ptr<Poco::Net::WebSocket> subscribedSocket(unsigned short port, const std::string& uri)
{
    Poco::Net::HTTPClientSession session(kelp::detail::connectHost("::1"), port);
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, "/", Poco::Net::HTTPMessage::HTTP_1_1);
    Poco::Net::HTTPResponse response;
    auto socket = std::make_unique<Poco::Net::WebSocket>(session, request, response);
    socket->setReceiveTimeout(Poco::Timespan(20, 0));
    const std::string subscribe = R"({"type":"subscribe","uri":")" + uri + R"("})";
    socket->sendFrame(subscribe.data(), static_cast<int>(subscribe.size()));
    Poco::Buffer<char> frame(0);
    int flags = 0;
    socket->receiveFrame(frame, flags);
    return socket;
}

// The status of the close frame the socket receives next, past data messages; -1 when the
// connection ends without one.
int closeStatusOf(Poco::Net::WebSocket& socket)
{
    try {
        for (;;) {
            Poco::Buffer<char> frame(0);
            int flags = 0;
            if (socket.receiveFrame(frame, flags) <= 0 && flags == 0) {
                return -1;
            }
            if ((flags & Poco::Net::WebSocket::FRAME_OP_BITMASK) == Poco::Net::WebSocket::FRAME_OP_CLOSE) {
                return frame.size() >= 2 ? (static_cast<unsigned char>(frame[0]) << 8) | static_cast<unsigned char>(frame[1])
                                         : -1;
            }
        }
    } catch (const Poco::Exception&) {
        return -1;
    }
}

// The stop of systemd and the launcher (SIGTERM) and Ctrl-C (SIGINT): every subscriber is told
// that the service goes away, and the process ends as a stop that was asked for.
TEST_F(PhoneServerProcessTest, AStopSignalClosesEverySubscriberWithGoingAwayAndEndsWithSuccess)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        if (signal != SIGTERM) {
            stopVynd();
            startVynd();
            PhoneServerFixture::SetUp();
        }
        ASSERT_NO_FATAL_FAILURE(serving());
        std::vector<std::unique_ptr<Poco::Net::WebSocket>> subscribers;
        for (const std::string& uri : {kDevices, kServices, kProperties}) {
            subscribers.push_back(subscribedSocket(sPort, uri));
        }
        sVynd->sendSignal(signal);
        for (auto& subscriber : subscribers) {
            EXPECT_EQ(closeStatusOf(*subscriber), Poco::Net::WebSocket::WS_ENDPOINT_GOING_AWAY);
        }
        const auto exit = sVynd->waitForExit();
        ASSERT_TRUE(exit.has_value()) << sVynd->output();
        EXPECT_TRUE(exit->exited) << sVynd->output();
        EXPECT_EQ(exit->code, 0) << sVynd->output();
        EXPECT_EQ(sVynd->countLines(std::string("[VYN][Manager] vynd stops: ") + sigabbrev_np(signal) + " received"), 1u)
            << sVynd->output();
    }
}

// A known list that makes services while nobody subscribes their list holds up no later record:
// the wait for the list's publication ends when the publication is done. The wait's bound is
// set far beyond the test's limit, so a wait for a subscriber would never end in time.
TEST(PhoneServerListWait, AKnownListWithoutSubscribersHoldsUpNoLaterRecord)
{
    jorn::test::Peer bluetooth(8);
    jorn::test::Peer daemon(12);
    ASSERT_TRUE(bluetooth.isOpen() && daemon.isOpen());
    const unsigned short port = zorv::test::freeLoopbackPort();
    ChildProcess vynd(VYND_PROGRAM, {},
                      {"PLUMEX_LOG_LEVEL=all", "VYND_SERVICE_LIST_WAIT_MS=3600000",
                       "BRAX_PORT_MAP=49531=" + std::to_string(port) + ",49533=" +
                           std::to_string(zorv::test::freeLoopbackPort()) +
                           ",80=" + std::to_string(zorv::test::freeLoopbackPort())});
    ASSERT_TRUE(vynd.waitForLine("[VYN][Manager] vynd ready", 60s));
    ASSERT_TRUE(bluetooth.send(40, startState(0x20)));
    ASSERT_TRUE(vynd.waitForLine("[VYN][PCM] PCM started")) << vynd.output();

    // Hands-free is always published before the list goes on.
    ASSERT_TRUE(daemon.send(40, knownList({kGalaxy})));
    ASSERT_TRUE(bluetooth.send(40, startState(0x20)));
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return vynd.countLines("[VYN][pnto] Receive BT state 32"); },
                                              ::testing::Eq(2)))
        << vynd.output();
    EXPECT_TRUE(vynd.waitForLine("[VYN][Server] Create service element ")) << vynd.output();
    EXPECT_EQ(0u, vynd.countLines("[VYN][Server] services list not published within its bound"));
}

} // namespace
