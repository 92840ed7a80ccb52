// The smartphone-integration server of a running `vynd`, seen from outside: the connection
// manager (12), the Bluetooth application (8) and the CarPlay process (9) are played by the
// test, the head unit's display management by the simulated services, and the user interface
// by REST clients on the server's port (moved by BRAX_PORT_MAP) and by a WebSocket subscriber
// that is not built on our library (python3-websocket). Each case runs on a vynd and simulated
// services of its own and brings them to the state it needs, so that the cases pass alone and
// in any order.
#include "common/VynPackets.h"
#include "vynd/testing/PeerPackets.h"
#include "vynd/testing/HeadUnitSim.h"

#include "platform/brax/client/BraxClientFactory.h"
#include "platform/brax/core/Addressing.h"
#include "platform/brax/tests/TestServer.h"
#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/FreePort.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"


#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vyn::testing::packet;
using vyn::testing::idOf;
using vyn::testing::intAt;
using brax_test::Answer;
using zorv::test::ChildProcess;

const std::string kTechParams = "/smartphoneintegration/staticTechnologyParameters/";
const std::string kResolutions = "/smartphoneintegration/resolutions/";
const std::string kSessions = "/smartphoneintegration/smartphoneIntegrationSessions/";
const std::string kPlaybackItems = "/smartphoneintegration/playbackItems/";
const std::string kKeyEvents = "/smartphoneintegration/keyEvents/";

constexpr uint8_t kSupported = 0x02;
constexpr uint8_t kConnecting = 0x04;
constexpr int kCarPlayWired = 2;

// A known-device list of the connection manager with one phone "A1" and its CarPlay wired state.
std::string knownList(uint8_t carplayState)
{
    return vyn::testing::knownDeviceList(kCarPlayWired, carplayState);
}

class SessionProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sSim = new vyn::testing::HeadUnitSim(true);
        sSim->listAll();
        sPort = zorv::test::freeLoopbackPort();
        const std::string map = sSim->portMap() + ",49531=" + std::to_string(zorv::test::freeLoopbackPort()) +
                                ",49533=" + std::to_string(sPort);
        ::setenv("BRAX_PORT_MAP", map.c_str(), 1);
        sDaemon = new jorn::test::Peer(12);
        sBluetooth = new jorn::test::Peer(8);
        sCarplay = new jorn::test::Peer(9);
        sVynd = new ChildProcess(VYND_PROGRAM, {},
                                 {"PLUMEX_LOG_LEVEL=all", "BRAX_PORT_MAP=" + map,
                                  "VYND_BRAND_ID_FILE=/nonexistent/brand_id"});
        ASSERT_TRUE(sVynd->waitForLine("[VYN][Manager] vynd ready", 60s)) << sVynd->output();
        ASSERT_TRUE(sDaemon->isOpen() && sBluetooth->isOpen() && sCarplay->isOpen());
    }

    void TearDown() override
    {
        delete sVynd;
        delete sCarplay;
        delete sBluetooth;
        delete sDaemon;
        delete sSim;
        sVynd = nullptr;
        sCarplay = sBluetooth = sDaemon = nullptr;
        sSim = nullptr;
        ::unsetenv("BRAX_PORT_MAP");
    }

    // The connection manager's coding of the three technologies: true once the
    // smartphone-integration server it makes lists their parameters, and the input client it
    // starts has handled the touch state it subscribes to. That state goes to the technology of
    // the session; with none yet, the client logs that it has none. A session started before
    // would receive it in no order with the case's steps.
    static bool coded()
    {
        return sDaemon->send(40, packet(1009, std::string("\x01\x02\x00\x03\x00", 5))) &&
               zorv::test::waitFor([] { return brax_test::accepts(sPort); }) &&
               zorv::test::waitFor([] { return listOf(kTechParams)->size() == 3; }) &&
               zorv::test::waitFor([] {
                   return sVynd->countLines("[VYN][Client][VynInputClient]: can not get service by tech") > 0;
               });
    }

    // The user interface asks CarPlay for 800 x 480.
    static bool resolutionRequested()
    {
        const Answer created = call("POST", kResolutions, R"({"canvasWidthInPx":800,"canvasHeightInPx":480})");
        if (created.status != 201) {
            return false;
        }
        const std::string resolution = created.json()->getValue<std::string>("uri");
        const std::string carplay = uriOf(kTechParams, "appleCarPlay");
        return call("PUT", carplay, R"({"requestedResolutions":[")" + resolution + R"("]})").status == 200 &&
               nextCarplay(6).has_value();
    }

    // A coded vynd with a wired CarPlay phone connected and its session started: the Bluetooth
    // start state leaves the phone-connection server serving, the connection manager lists the
    // phone connecting and starts the session, and the surface id has gone to CarPlay; the
    // CarPlay packets up to then are taken.
    static bool carplaySessionStarted()
    {
        if (!coded() || !resolutionRequested()) {
            return false;
        }
        std::string state(4, '\0');
        state[0] = 7;
        if (!sBluetooth->send(40, packet(9, state)) || !sVynd->waitForLine("[VYN][pnto] Receive BT state 7")) {
            return false;
        }
        state[0] = 2;
        if (!sBluetooth->send(40, packet(9, state)) || !sVynd->waitForLine("[VYN][PCM] PCM started")) {
            return false;
        }
        if (!sDaemon->send(40, knownList(kSupported)) || !sDaemon->send(40, knownList(kSupported | kConnecting)) ||
            !zorv::test::waitFor([] { return namesOf(kSessions).size() == 1; }) ||
            !sSim->log.waitFor({"POST", "renderingSurfaces", "800", "480"})) {
            return false;
        }
        if (!sDaemon->send(40, packet(1018, std::string("A1\0\0\0\x02\x00", 7))) || !nextCarplay(33).has_value()) {
            return false;
        }
        carplayPacketsUntilMarker();
        return true;
    }

    static Answer call(const std::string& method, const std::string& uri, const std::string& body = "")
    {
        auto client = kelp::BraxClientFactory::instance().get(kelp::BraxClientConnectOption(
            49533, "::1", false, false, kelp::BraxClientConnectOption::DEFAULT_USER, false));
        return brax_test::TestServer::callWith(*client, method, uri, body);
    }

    static Poco::JSON::Array::Ptr listOf(const std::string& uri)
    {
        const Answer answer = call("GET", uri);
        if (answer.status != 200) {
            return new Poco::JSON::Array();
        }
        return answer.json()->getArray("data");
    }

    static std::vector<std::string> namesOf(const std::string& uri)
    {
        std::vector<std::string> names;
        const auto list = listOf(uri);
        for (std::size_t i = 0; i < list->size(); ++i) {
            names.push_back(list->getObject(static_cast<unsigned>(i))->getValue<std::string>("name"));
        }
        return names;
    }

    static std::string uriOf(const std::string& listUri, const std::string& name)
    {
        const auto list = listOf(listUri);
        for (std::size_t i = 0; i < list->size(); ++i) {
            const auto element = list->getObject(static_cast<unsigned>(i));
            if (element->getValue<std::string>("name") == name) {
                return element->getValue<std::string>("uri");
            }
        }
        return {};
    }

    // The CarPlay packets of these ids that arrive until the marker, a packet the test has the
    // service send last: a touch-free overlay reset of the session cannot be used here, so
    // the marker is the answer to a screen-owner report of CarPlay (owner native, target
    // native main entry), which the service hands back unchanged.
    static std::vector<std::string> carplayPacketsUntilMarker()
    {
        const std::string marker = packet(7, std::string("\x01\x05\x00", 3));
        EXPECT_TRUE(sCarplay->send(40, marker));
        std::vector<std::string> packets;
        while (auto received = sCarplay->next(zorv::test::kEventLimit)) {
            if (received->bytes.substr(0, 7) == marker) {
                break;
            }
            // The permission client sends CarPlay the permission records (43 to 45) from its
            // own thread whenever the permission service answers, in no order with the steps;
            // so does the speech client the state of the phone's assistant (35) and whether a
            // speech controller is there (39).
            const int32_t id = idOf(received->bytes);
            if ((id >= 43 && id <= 45) || id == 35 || id == 39) {
                continue;
            }
            packets.push_back(received->bytes);
        }
        return packets;
    }

    static std::optional<std::string> nextCarplay(int32_t id)
    {
        const auto deadline = std::chrono::steady_clock::now() + zorv::test::kEventLimit;
        while (std::chrono::steady_clock::now() < deadline) {
            auto received = sCarplay->next(10s);
            if (received && idOf(received->bytes) == id) {
                return received->bytes;
            }
        }
        return std::nullopt;
    }

    static inline vyn::testing::HeadUnitSim* sSim = nullptr;
    static inline unsigned short sPort = 0;
    static inline jorn::test::Peer* sDaemon = nullptr;
    static inline jorn::test::Peer* sBluetooth = nullptr;
    static inline jorn::test::Peer* sCarplay = nullptr;
    static inline ChildProcess* sVynd = nullptr;
};

TEST_F(SessionProcessTest, CodingMakesTheTechnologyParameters)
{
    // The coding makes the smartphone-integration server.
    ASSERT_TRUE(coded()) << sVynd->output();
    EXPECT_EQ(namesOf(kTechParams + "?$sort=m_technology"),
              (std::vector<std::string>{"androidAuto", "appleCarPlay", "baiduCarlife"}));
    EXPECT_EQ(namesOf(kTechParams + "?$sort=-m_technology"),
              (std::vector<std::string>{"baiduCarlife", "appleCarPlay", "androidAuto"}));
    const std::map<std::string, std::string> transports{
        {"androidAuto", R"(["wired","wireless"])"}, {"appleCarPlay", R"(["wired"])"}, {"baiduCarlife", ""}};
    const auto list = listOf(kTechParams);
    for (std::size_t i = 0; i < list->size(); ++i) {
        const auto element = list->getObject(static_cast<unsigned>(i));
        std::string shown;
        if (element->has("physicalTransport")) {
            std::ostringstream out;
            element->getArray("physicalTransport")->stringify(out);
            shown = out.str();
        }
        EXPECT_EQ(shown, transports.at(element->getValue<std::string>("name")));
    }
}

TEST_F(SessionProcessTest, RequestedResolutionGoesToTheTechnology)
{
    ASSERT_TRUE(coded()) << sVynd->output();
    const Answer created = call("POST", kResolutions, R"({"canvasWidthInPx":800,"canvasHeightInPx":480})");
    ASSERT_EQ(created.status, 201) << created.body;
    EXPECT_EQ(call("POST", kResolutions, R"({"canvasWidthInPx":"800"})").status, 400);
    const std::string resolution = created.json()->getValue<std::string>("uri");
    const std::string carplay = uriOf(kTechParams, "appleCarPlay");
    // A reference to anything but a resolution there is refused at once, and nothing is sent:
    // an element of another resource (here the element itself), a resolution that is not there.
    for (const std::string& wrong : {carplay, std::string(kResolutions) + "nothing"}) {
        const Answer refused = call("PUT", carplay, R"({"requestedResolutions":[")" + wrong + R"("]})");
        EXPECT_EQ(refused.status, 400) << wrong << ": " << refused.body;
    }
    EXPECT_EQ(call("GET", kTechParams).status, 200);
    const Answer put = call("PUT", carplay, R"({"requestedResolutions":[")" + resolution + R"("]})");
    ASSERT_EQ(put.status, 200) << put.body;
    const auto sent = nextCarplay(6);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(intAt(*sent, 4 + 60), 800);
    EXPECT_EQ(intAt(*sent, 4 + 72), 480);
}

TEST_F(SessionProcessTest, ATechnologyProcessThatStartsGetsItsScreenByAsking)
{
    ASSERT_TRUE(coded()) << sVynd->output();
    // Before the user interface has given a screen there is none to tell.
    ASSERT_TRUE(sCarplay->send(40, packet(qlm::E_SCREEN_REQUEST, "")));
    ASSERT_TRUE(sVynd->waitForLine("asks for its screen: the HMI has given none yet")) << sVynd->output();
    ASSERT_TRUE(resolutionRequested());
    // The process started again (its new incarnation on the same id) asks, and gets the same
    // display record as the one before it.
    delete sCarplay;
    sCarplay = new jorn::test::Peer(9);
    ASSERT_TRUE(sCarplay->isOpen());
    ASSERT_TRUE(sCarplay->send(40, packet(qlm::E_SCREEN_REQUEST, "")));
    const auto sent = nextCarplay(6);
    ASSERT_TRUE(sent.has_value()) << sVynd->output();
    EXPECT_EQ(intAt(*sent, 4 + 60), 800);
    EXPECT_EQ(intAt(*sent, 4 + 72), 480);
}

TEST_F(SessionProcessTest, ConnectingCarPlayStartsOneSessionWithItsSurface)
{
    ASSERT_TRUE(coded()) << sVynd->output();
    ASSERT_TRUE(resolutionRequested()) << sVynd->output();
    const std::string loopback = kelp::detail::connectHost("::1");
    const std::string host = loopback == "::1" ? "[::1]" : loopback;
    ChildProcess subscriber("/usr/bin/python3",
                            {WS_SUBSCRIBER, "ws://" + host + ":" + std::to_string(sPort) + "/", kSessions, "1"});
    ASSERT_TRUE(subscriber.waitForLine("READY")) << subscriber.output();

    // The coding gave CarPlay and Android Auto physical transports: the Bluetooth start state 7
    // leaves the phone-connection server serving.
    std::string state(4, '\0');
    state[0] = 7;
    ASSERT_TRUE(sBluetooth->send(40, packet(9, state)));
    ASSERT_TRUE(sVynd->waitForLine("[VYN][pnto] Receive BT state 7")) << sVynd->output();
    state[0] = 2;
    ASSERT_TRUE(sBluetooth->send(40, packet(9, state)));
    ASSERT_TRUE(sVynd->waitForLine("[VYN][pnto] Receive BT state 2")) << sVynd->output();
    ASSERT_TRUE(sVynd->waitForLine("[VYN][PCM] PCM started")) << sVynd->output();
    EXPECT_EQ(sVynd->countLines("[VYN][PCM] PCM stoped"), 0u) << sVynd->output();
    ASSERT_TRUE(sDaemon->send(40, knownList(kSupported)));
    ASSERT_TRUE(sDaemon->send(40, knownList(kSupported | kConnecting)));
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return namesOf(kSessions).size(); }, ::testing::Eq(1)))
        << sVynd->output();
    EXPECT_EQ(namesOf(kSessions), (std::vector<std::string>{"Session-applecarplay"}));
    EXPECT_EQ(listOf(kPlaybackItems)->size(), 1u);
    EXPECT_TRUE(sSim->log.waitFor({"POST", "renderingSurfaces", "800", "480"})) << sVynd->output();
    // The new session reaches the subscriber in its list.
    EXPECT_TRUE(subscriber.waitForLine("\"Session-applecarplay\"")) << subscriber.output();

    // The connection manager's session start completes the handshake: the surface id goes to
    // CarPlay once.
    ASSERT_TRUE(sDaemon->send(40, packet(1018, std::string("A1\0\0\0\x02\x00", 7))));
    const auto surface = nextCarplay(33);
    ASSERT_TRUE(surface.has_value()) << sVynd->output();
    EXPECT_EQ(surface->substr(4, 2), std::string("1\0", 2));
    for (const std::string& received : carplayPacketsUntilMarker()) {
        EXPECT_NE(idOf(received), 33);
    }
}

TEST_F(SessionProcessTest, SessionWritesGoToCarPlay)
{
    ASSERT_TRUE(carplaySessionStarted()) << sVynd->output();
    const std::string session = uriOf(kSessions, "Session-applecarplay");
    ASSERT_FALSE(session.empty());
    ASSERT_EQ(call("PUT", session, R"({"screenOwner":"phone","temporaryScreenOverlay":"highPrio"})").status, 200);
    EXPECT_EQ(carplayPacketsUntilMarker(), (std::vector<std::string>{packet(32, std::string("\x02\x00\x02", 3))}));
    EXPECT_EQ(call("PUT", session, R"({"screenOwner":"Phone"})").status, 400);
    EXPECT_TRUE(carplayPacketsUntilMarker().empty());

    ASSERT_TRUE(sCarplay->send(40, packet(7, std::string("\x02\x00\x00", 3))));
    EXPECT_TRUE(zorv::test::waitFor(
        [&] { return call("GET", session).json()->getValue<std::string>("screenOwner") == "phone"; }));
}

TEST_F(SessionProcessTest, KeyEventsGoToCarPlay)
{
    ASSERT_TRUE(carplaySessionStarted()) << sVynd->output();
    const Answer created = call("POST", kKeyEvents, R"({"keyId":"home","state":"pressed"})");
    ASSERT_EQ(created.status, 201) << created.body;
    const auto key = nextCarplay(3);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(static_cast<uint8_t>((*key)[4]), 10);
    EXPECT_EQ(intAt(*key, 8), 0);
    EXPECT_EQ(call("POST", kKeyEvents, R"({"keyId":"home"})").status, 400);
}

TEST_F(SessionProcessTest, AvailableKeysNameKeyEventsOnly)
{
    ASSERT_TRUE(carplaySessionStarted()) << sVynd->output();
    const Answer created = call("POST", kKeyEvents, R"({"keyId":"home","state":"pressed"})");
    ASSERT_EQ(created.status, 201) << created.body;
    const std::string key = created.json()->getValue<std::string>("uri");
    const std::string carplay = uriOf(kTechParams, "appleCarPlay");
    const std::string session = uriOf(kSessions, "Session-applecarplay");
    ASSERT_FALSE(session.empty());
    // Anything but a key event there is refused before the parameters' lock is taken, and the
    // keys stay as they were: an element of another resource (the session, whose lock writing
    // it would wait for, the element itself), a key event that is not there, a word that is no
    // list.
    for (const std::string& wrong :
         {R"(")" + session + R"(")", R"(")" + carplay + R"(")", R"(")" + kKeyEvents + R"(nothing")",
          R"(")" + key + R"(",")" + session + R"(")"}) {
        const Answer refused = call("PUT", carplay, R"({"availableKeys":[)" + wrong + "]}");
        EXPECT_EQ(refused.status, 400) << wrong << ": " << refused.body;
    }
    EXPECT_EQ(call("PUT", carplay, R"({"availableKeys":"x"})").status, 400);
    EXPECT_FALSE(call("GET", carplay).json()->has("availableKeys")) << call("GET", carplay).body;

    const Answer put = call("PUT", carplay, R"({"availableKeys":[")" + key + R"("]})");
    ASSERT_EQ(put.status, 200) << put.body;
    const auto keys = call("GET", carplay).json()->getArray("availableKeys");
    ASSERT_TRUE(keys != nullptr);
    ASSERT_EQ(keys->size(), 1u);
    EXPECT_EQ(keys->getObject(0)->getValue<std::string>("uri"), key);
}

TEST_F(SessionProcessTest, TouchOfTheInputServiceGoesToCarPlay)
{
    ASSERT_TRUE(carplaySessionStarted()) << sVynd->output();
    std::string touchState;
    ASSERT_TRUE(zorv::test::waitFor([&] {
        touchState = sSim->inputStates.findByName("pontilo");
        return !touchState.empty() && sSim->log.count({"SUBSCRIBE /input/inputStates/" + touchState}) > 0;
    })) << sVynd->output();
    Poco::JSON::Array::Ptr x = new Poco::JSON::Array();
    x->add(120);
    ASSERT_TRUE(sSim->inputStates.update(touchState, "touchesClientX", x));
    const auto touch = nextCarplay(12);
    ASSERT_TRUE(touch.has_value()) << sVynd->output();
    EXPECT_EQ(intAt(*touch, 4 + 40), 120);
}

TEST_F(SessionProcessTest, DisconnectedCarPlayEndsTheSession)
{
    ASSERT_TRUE(carplaySessionStarted()) << sVynd->output();
    ASSERT_TRUE(sDaemon->send(40, knownList(kSupported)));
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return listOf(kSessions)->size(); }, ::testing::Eq(0)))
        << sVynd->output();
    // The session's playback item goes with it, published a moment after the session itself.
    EXPECT_TRUE(zorv::test::eventuallyMatches([] { return listOf(kPlaybackItems)->size(); }, ::testing::Eq(0)))
        << sVynd->output();
}

} // namespace
