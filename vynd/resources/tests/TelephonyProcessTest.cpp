// The telephony of a running `vynd`, seen from outside: the connection manager (12), the
// Bluetooth application (8), the CarPlay (9) and HiCar (1020) processes are played over `jorn`,
// the head unit's services by the simulated ones, and the user interface by `curl` and by a
// WebSocket subscriber that is not built on our library (python3-websocket). Each case runs on a
// vynd and simulated services of its own and connects the phone it needs, so that the cases
// pass alone and in any order.
#include "vynd/testing/HeadUnitSim.h"
#include "vynd/testing/PeerPackets.h"

#include "platform/brax/tests/TestServer.h"
#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/FreePort.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vyn::testing::packet;
using vyn::testing::intAt;
using vyn::testing::textAt;
using vyn::testing::putInt;
using vyn::testing::knownDeviceList;
using zorv::test::ChildProcess;

// Flags of a phone's connection state in the list that the connection manager sends, combined by
// or: supported is 0x02, supported and connecting 0x02 | 0x04 = 0x06. A session starts on the step
// from 0x02 to 0x06, and SessionEndEmptiesTheTelephony ends it by sending 0x02 again.
constexpr uint8_t kSupported = 0x02;
constexpr uint8_t kConnecting = 0x04;
// Service types for connect(). The type decides which session appears: 2 leads to
// "Session-applecarplay", 13 to "Session-huaweiHiCar".
constexpr int kCarPlayWired = 2;
constexpr int kHiCarWired = 13;

// Builds packet 1, a call report, byte by byte: state at 0, conference flag at 4, number from 24,
// name from 152 and id from 280 to the end at 320. Number and name thus have 128 bytes each and
// the id 40. The lengths are not checked, so a longer text would run into the next field.
std::string callReport(int32_t state, int32_t conferenced, const std::string& number, const std::string& name,
                       const std::string& id)
{
    // Zero-filled at full size, so that a shorter text is ended by the zeros behind it. Each
    // replace() below swaps as many bytes as it writes, which keeps the record at 320.
    std::string record(320, '\0');
    putInt(record, 0, state);
    putInt(record, 4, conferenced);
    record.replace(24, number.size(), number);
    record.replace(152, name.size(), name);
    record.replace(280, id.size(), id);
    return packet(1, record);
}

// Builds packet 28, a phone report: three integers and then 128 bytes for the carrier, 140 in all.
// The service sends a mute request in the same layout, which is why PhoneInstanceAndItsMute reads
// the mute state at 4 + 8: four bytes of packet id, then offset 8 of the record.
std::string phoneReport(int32_t signal, int32_t registration, int32_t mute, const std::string& carrier)
{
    std::string record(140, '\0');
    putInt(record, 0, signal);
    putInt(record, 4, registration);
    putInt(record, 8, mute);
    record.replace(12, carrier.size(), carrier);
    return packet(28, record);
}

// What one run of curl gave. The status stays 0 when no HTTP answer came; json() throws when the
// body is not a JSON object, so look at the status before calling it.
struct Reply {
    int status = 0;
    std::string body;
    Poco::JSON::Object::Ptr json() const
    {
        return Poco::JSON::Parser().parse(body).extract<Poco::JSON::Object::Ptr>();
    }
};

// Every case gets a fresh set of processes. Control runs from the played peers over jorn into
// vynd, and the results are read back over HTTP or WebSocket. As vynd works in another process, a
// change is waited for with eventuallyMatches or waitForLine before it is checked; a plain check
// straight after a send would race with the service.
class TelephonyProcessTest : public ::testing::Test {
protected:
    // The simulated services and the four peers exist before vynd is started, and their ports are
    // passed to it in the port map. When an ASSERT fails here, googletest skips the case but still
    // runs TearDown, so what was already made is deleted.
    void SetUp() override
    {
        sSim = new vyn::testing::HeadUnitSim(true);
        sSim->listAll();
        // Both server ports are moved to free ones, so that cases running side by side, or a vynd
        // already on the machine, do not collide. Port 49533 is the one that url() and the
        // WebSocket subscribers use; its new number is therefore kept in sPort.
        sPort = zorv::test::freeLoopbackPort();
        const std::string map = sSim->portMap() + ",49531=" + std::to_string(zorv::test::freeLoopbackPort()) +
                                ",49533=" + std::to_string(sPort);
        sDaemon = new jorn::test::Peer(12);
        sBluetooth = new jorn::test::Peer(8);
        sCarplay = new jorn::test::Peer(9);
        sHicar = new jorn::test::Peer(1020);
        sVynd = new ChildProcess(VYND_PROGRAM, {},
                                 {"BRAX_PORT_MAP=" + map, "VYND_BRAND_ID_FILE=/nonexistent/brand_id"});
        // Nothing may be sent before this line appears. The peers are checked after it, and the
        // output of vynd is printed on failure because the reason for a failed start is found
        // there.
        ASSERT_TRUE(sVynd->waitForLine("[VYN][Manager] vynd ready", 60s)) << sVynd->output();
        ASSERT_TRUE(sDaemon->isOpen() && sBluetooth->isOpen() && sCarplay->isOpen() && sHicar->isOpen());
    }

    // Takes things down in the reverse order: vynd goes first, while the peers and services it
    // talks to still exist. The pointers are static and outlive the case, so they are cleared to
    // keep a later SetUp that fails half way from leading to a second delete.
    void TearDown() override
    {
        delete sVynd;
        delete sHicar;
        delete sCarplay;
        delete sBluetooth;
        delete sDaemon;
        delete sSim;
        sVynd = nullptr;
        sHicar = sCarplay = sBluetooth = sDaemon = nullptr;
        sSim = nullptr;
    }

    // The address is the IPv6 loopback, in brackets as a URL needs it. The path is relative to the
    // integration prefix, so "calls/abc-1" becomes "/smartphoneintegration/calls/abc-1".
    static std::string url(const std::string& path)
    {
        return "http://[::1]:" + std::to_string(sPort) + "/smartphoneintegration/" + path;
    }

    // A request made with curl.
    static Reply curl(const std::string& method, const std::string& path, const std::string& body = "")
    {
        // The status line ends with a newline, so that it is a whole line when curl ends.
        std::vector<std::string> args{"-s", "-X", method, "-w", "\nSTATUS %{http_code}\n"};
        // Without a body the -d option is left out altogether, so that a GET carries no content
        // and no content type.
        if (!body.empty()) {
            args.insert(args.end(), {"-d", body});
        }
        args.push_back(url(path));
        ChildProcess request("/usr/bin/curl", args);
        EXPECT_TRUE(request.waitForExit().has_value());
        Reply reply;
        // Separates the status from the body in the mixed output. "STATUS " has seven characters,
        // so for "STATUS 404" the number is read from offset 7. The other lines are joined without
        // their line breaks, which does not matter to JSON between its tokens.
        for (const std::string& line : request.lines()) {
            if (line.rfind("STATUS ", 0) == 0) {
                reply.status = std::atoi(line.c_str() + 7);
            } else {
                reply.body += line;
            }
        }
        // curl writes 000 as the code when it got no answer, which atoi turns into 0, the same
        // value as when the line is missing. ADD_FAILURE marks the case as failed without leaving
        // the function, so the caller still gets a reply.
        if (reply.status == 0) {
            const auto ended = request.waitForExit();
            ADD_FAILURE() << "curl " << method << " " << path << " gave no status (exit "
                          << (ended ? ended->code : -1) << "): " << request.output();
        }
        return reply;
    }

    // The elements of a collection, which the server wraps under "data". A status other than 200
    // gives an empty list instead of a failure, so that the size can be polled while the service
    // is still changing.
    static Poco::JSON::Array::Ptr listOf(const std::string& path)
    {
        const Reply reply = curl("GET", path);
        return reply.status == 200 ? reply.json()->getArray("data") : Poco::JSON::Array::Ptr(new Poco::JSON::Array());
    }

    // The session names in the order of the server's list. connect() polls the size until the
    // session is there, and the end of a session is seen by the list becoming empty.
    static std::vector<std::string> sessionNames()
    {
        std::vector<std::string> names;
        const auto list = listOf("smartphoneIntegrationSessions/");
        for (std::size_t i = 0; i < list->size(); ++i) {
            names.push_back(list->getObject(static_cast<unsigned>(i))->getValue<std::string>("name"));
        }
        return names;
    }

    // The next packet of the id that a peer receives; the permission records (43 to 45), which
    // the permission client sends from its own thread at any time, are passed over.
    static std::optional<std::string> nextOf(jorn::test::Peer& peer, int32_t id)
    {
        // The limit is tested between packets, and one wait takes up to 10 seconds, so the whole
        // call can last that much longer than kEventLimit.
        const auto deadline = std::chrono::steady_clock::now() + zorv::test::kEventLimit;
        while (std::chrono::steady_clock::now() < deadline) {
            auto received = peer.next(10s);
            // A packet with a different id is consumed and not kept. When a case needs two kinds
            // of packet, it has to ask for them in the order in which they arrive.
            if (received && intAt(received->bytes, 0) == id) {
                return received->bytes;
            }
        }
        return std::nullopt;
    }

    // The CarPlay packets (permission records aside) up to a marker: CarPlay's screen-owner
    // report of owner native and target native main entry, which the service hands back.
    static std::vector<std::string> carplayPacketsUntilMarker()
    {
        // The length 3 is given explicitly because the text holds a zero byte, at which a plain
        // literal would end. With the four bytes of the id the marker is 7 bytes long, and that is
        // how much of each received packet is compared below.
        const std::string marker = packet(7, std::string("\x01\x05\x00", 3));
        // Works as a fence: the service answers the marker after what it has already sent to
        // CarPlay, so a packet missing before it was not sent. That proves that a refused request
        // sends nothing without waiting for a time limit to pass.
        EXPECT_TRUE(sCarplay->send(40, marker));
        std::vector<std::string> packets;
        // The loop also ends when no packet comes within the limit; the packets gathered until
        // then are returned.
        while (auto received = sCarplay->next(zorv::test::kEventLimit)) {
            if (received->bytes.substr(0, 7) == marker) {
                break;
            }
            const int32_t id = intAt(received->bytes, 0);
            if (id < 43 || id > 45) {
                packets.push_back(received->bytes);
            }
        }
        return packets;
    }

    // The Bluetooth application's start state, which starts the PCM server.
    static void startBluetooth()
    {
        // The state is a four-byte integer with the value 2, written through its lowest byte,
        // which comes first on a little-endian machine.
        std::string state(4, '\0');
        state[0] = 2;
        ASSERT_TRUE(sBluetooth->send(40, packet(9, state)));
        // Waiting for the log line keeps the device lists that connect() sends next from
        // overtaking the start of PCM.
        ASSERT_TRUE(sVynd->waitForLine("[VYN][PCM] PCM started")) << sVynd->output();
    }

    // The phone connected by the technology of `serviceType`, its session started: Bluetooth
    // started, and the connection manager lists the phone supported and then connecting.
    static void connect(int serviceType)
    {
        // An ASSERT in a helper leaves that helper only. The wrapper passes the failure on by
        // leaving the caller too, which is why the cases call connect() through it as well.
        ASSERT_NO_FATAL_FAILURE(startBluetooth());
        ASSERT_TRUE(sDaemon->send(40, knownDeviceList(serviceType, kSupported)));
        // The second list adds the connecting flag to the same phone, so the state goes from 0x02
        // to 0x06. It is this change that starts the session.
        ASSERT_TRUE(sDaemon->send(40, knownDeviceList(serviceType, kSupported | kConnecting)));
        // The smartphone-integration server is made, and listens, on the first record for its
        // technology: until then a request finds nothing to connect to.
        ASSERT_TRUE(zorv::test::waitFor([] { return brax_test::accepts(sPort); })) << sVynd->output();
        // An open port does not yet mean a session, so the list is polled until it has one. Asking
        // earlier would make curl() report a failure, as it does when nothing listens.
        ASSERT_TRUE(zorv::test::eventuallyMatches([] { return sessionNames().size(); }, ::testing::Eq(1)))
            << sVynd->output();
    }

    // Static, so that the static helpers and the lambdas without captures can reach them. SetUp
    // assigns them anew for each case, so no value is carried over.
    static inline vyn::testing::HeadUnitSim* sSim = nullptr;
    static inline unsigned short sPort = 0;
    static inline jorn::test::Peer* sDaemon = nullptr;
    static inline jorn::test::Peer* sBluetooth = nullptr;
    static inline jorn::test::Peer* sCarplay = nullptr;
    static inline jorn::test::Peer* sHicar = nullptr;
    static inline ChildProcess* sVynd = nullptr;
};

// Follows one call through its life. State 2 is shown as "ringing" and state 0 as "disconnected",
// and the reported id "ABC-1" is reached in lower case as "abc-1".
TEST_F(TelephonyProcessTest, CarPlayCallIsShownAndEnds)
{
    ASSERT_NO_FATAL_FAILURE(connect(kCarPlayWired));
    EXPECT_EQ(sessionNames(), (std::vector<std::string>{"Session-applecarplay"}));

    ASSERT_TRUE(sCarplay->send(40, callReport(2, 0, "+4912345", "Bob", "ABC-1")));
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return curl("GET", "calls/abc-1").status; }, ::testing::Eq(200)))
        << sVynd->output();
    const auto shown = curl("GET", "calls/abc-1").json();
    EXPECT_EQ(shown->getValue<std::string>("name"), "Call-+4912345");
    EXPECT_EQ(shown->getValue<std::string>("callState"), "ringing");
    EXPECT_EQ(shown->getValue<std::string>("callType"), "voice");

    // The script gets the server's address and the path to subscribe to as separate arguments.
    ChildProcess subscriber("/usr/bin/python3",
                            {WS_SUBSCRIBER, "ws://[::1]:" + std::to_string(sPort) + "/",
                             "/smartphoneintegration/calls/abc-1"});
    // Both lines have to be seen before the call is ended. Otherwise the end could come before the
    // subscription, and the subscriber would have no "disconnected" to receive.
    ASSERT_TRUE(subscriber.waitForLine(R"("status":"ok")")) << subscriber.output();
    ASSERT_TRUE(subscriber.waitForLine(R"("callState":"ringing")")) << subscriber.output();
    ASSERT_TRUE(sCarplay->send(40, callReport(0, 0, "+4912345", "Bob", "ABC-1")));
    EXPECT_TRUE(subscriber.waitForLine(R"("callState":"disconnected")")) << subscriber.output();
    // The closing state is published first and the call removed afterwards, so the subscriber has
    // seen it although a request now finds nothing.
    EXPECT_EQ(curl("GET", "calls/abc-1").status, 404);
}

// Shows that the mute state belongs to the phone: a PUT passes the wish on to CarPlay and leaves
// the shown value alone until the phone reports a new one.
TEST_F(TelephonyProcessTest, PhoneInstanceAndItsMute)
{
    ASSERT_NO_FATAL_FAILURE(connect(kCarPlayWired));
    // Signal 3, registration 4 and mute 0 come out as 3, "registered" and "unmuted". No battery
    // level has been reported, so the charge below is -1.
    ASSERT_TRUE(sCarplay->send(40, phoneReport(3, 4, 0, "Op")));
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return listOf("phoneInstances/")->size(); }, ::testing::Eq(1)))
        << sVynd->output();
    const auto phone = listOf("phoneInstances/")->getObject(0);
    EXPECT_EQ(phone->getValue<int>("signalStrength"), 3);
    EXPECT_EQ(phone->getValue<std::string>("registerState"), "registered");
    EXPECT_EQ(phone->getValue<std::string>("micMuteStateOnOff"), "unmuted");
    EXPECT_EQ(phone->getValue<int>("batteryChargeLevel"), -1);
    const std::string path = "phoneInstances/" + phone->getValue<std::string>("id");

    EXPECT_EQ(curl("PUT", path, R"({"micMuteStateOnOff":"muted"})").status, 200);
    // Still "unmuted" after a PUT that was answered with 200, because CarPlay has not reported a
    // change.
    EXPECT_EQ(curl("GET", path).json()->getValue<std::string>("micMuteStateOnOff"), "unmuted");
    const auto sent = carplayPacketsUntilMarker();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(intAt(sent[0], 0), 28);
    EXPECT_EQ(intAt(sent[0], 4 + 8), 1);
    // The values are compared with their case, so "Muted" is refused; the empty list up to the
    // marker shows that nothing went to CarPlay.
    EXPECT_EQ(curl("PUT", path, R"({"micMuteStateOnOff":"Muted"})").status, 400);
    EXPECT_TRUE(carplayPacketsUntilMarker().empty());
}

// Fills the collections with two calls, a conference and a tone, and then takes the phone's
// connection away.
TEST_F(TelephonyProcessTest, SessionEndEmptiesTheTelephony)
{
    ASSERT_NO_FATAL_FAILURE(connect(kCarPlayWired));
    // Two calls reported active (4) and conferenced (1) share a single conference, hence the size
    // 1 below.
    ASSERT_TRUE(sCarplay->send(40, callReport(4, 1, "+4912345", "Bob", "ABC-1")));
    ASSERT_TRUE(sCarplay->send(40, callReport(4, 1, "+4977777", "Eve", "DEF-2")));
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return listOf("conferences/")->size(); }, ::testing::Eq(1)))
        << sVynd->output();
    EXPECT_EQ(curl("POST", "dtmfTones/", R"({"tone":"5","call":"/smartphoneintegration/calls/abc-1"})").status, 201);
    // The tone has to reach CarPlay as packet 46 before the session is ended, so that the request
    // is known to have run its full course.
    ASSERT_TRUE(nextOf(*sCarplay, 46).has_value());
    EXPECT_EQ(listOf("calls/")->size(), 2u);
    EXPECT_EQ(listOf("dtmfTones/")->size(), 1u);

    // The phone stays listed as supported, without the connecting flag. Going back from 0x06 to
    // 0x02 is enough to end the session.
    ASSERT_TRUE(sDaemon->send(40, knownDeviceList(kCarPlayWired, kSupported)));
    ASSERT_TRUE(zorv::test::waitFor([] { return sessionNames().empty(); })) << sVynd->output();
    // Each collection is polled on its own, so the check does not depend on their being emptied at
    // the same moment as the session list.
    for (const char* collection : {"calls/", "conferences/", "phoneInstances/", "dtmfTones/"}) {
        EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return listOf(collection)->size(); }, ::testing::Eq(0)))
            << collection;
    }
}

// The way from a REST request to a packet for HiCar. Packet 0 carries call commands and packet 46
// tones; the offsets below count the four bytes of the packet id.
TEST_F(TelephonyProcessTest, HiCarCallCommandsAndTones)
{
    ASSERT_NO_FATAL_FAILURE(connect(kHiCarWired));
    EXPECT_EQ(sessionNames(), (std::vector<std::string>{"Session-huaweiHiCar"}));

    EXPECT_EQ(curl("POST", "callStateTransitions/", R"({"operation":"dial","phoneNumber":"123"})").status, 201);
    auto sent = nextOf(*sHicar, 0);
    ASSERT_TRUE(sent.has_value()) << sVynd->output();
    // A dial names no existing call: the first integer is -1, the operation after it is 0, and the
    // number stands at offset 52 of the record.
    EXPECT_EQ(intAt(*sent, 4), -1);
    EXPECT_EQ(intAt(*sent, 8), 0);
    EXPECT_EQ(textAt(*sent, 4 + 52, 128), "123");
    // A transition is a command and not a state, so it is gone from the list once it has been
    // carried out.
    EXPECT_EQ(listOf("callStateTransitions/")->size(), 0u);

    // A refused hang-up sends nothing: the next command to reach HiCar is the following dial.
    EXPECT_EQ(curl("POST", "callStateTransitions/", R"({"operation":"hangup"})").status, 400);
    EXPECT_EQ(curl("POST", "callStateTransitions/", R"({"operation":"dial","phoneNumber":"456"})").status, 201);
    sent = nextOf(*sHicar, 0);
    ASSERT_TRUE(sent.has_value());
    // nextOf() returns the first packet 0 after the earlier dial. A packet sent for the refused
    // hang-up would have been returned here, without the number "456".
    EXPECT_EQ(textAt(*sent, 4 + 52, 128), "456");

    ASSERT_TRUE(sHicar->send(40, callReport(4, 0, "+4912345", "Bob", "XYZ-9")));
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return curl("GET", "calls/xyz-9").status; }, ::testing::Eq(200)))
        << sVynd->output();
    EXPECT_EQ(curl("POST", "dtmfTones/", R"({"tone":"#","call":"/smartphoneintegration/calls/xyz-9"})").status, 201);
    sent = nextOf(*sHicar, 46);
    ASSERT_TRUE(sent.has_value());
    // The tone "#" is sent as the number 11, followed by the id of the call in lower case.
    EXPECT_EQ(intAt(*sent, 4), 11);
    EXPECT_EQ(textAt(*sent, 8, 40), "xyz-9");
}

// The collection cannot be listed or subscribed to, but a single action can be read by whoever
// knows its id.
TEST_F(TelephonyProcessTest, NotificationActionsAreReachedOneByOne)
{
    // The server serves once a phone's session has started.
    ASSERT_NO_FATAL_FAILURE(connect(kHiCarWired));
    EXPECT_EQ(curl("GET", "notificationActions/").status, 403);
    ChildProcess subscriber("/usr/bin/python3",
                            {WS_SUBSCRIBER, "ws://[::1]:" + std::to_string(sPort) + "/",
                             "/smartphoneintegration/notificationActions/"});
    EXPECT_TRUE(subscriber.waitForLine("403:HTTP_FORBIDDEN")) << subscriber.output();

    // As the list is refused, the id of the default action is taken from the log of vynd: the text
    // behind the marker, from the last line that has it.
    std::string close;
    for (const std::string& line : sVynd->lines()) {
        const std::string marker = "[VYN][Server] Default notification action: ";
        const auto at = line.find(marker);
        if (at != std::string::npos) {
            close = line.substr(at + marker.size());
        }
    }
    // With an empty id the request below would address the collection itself and be refused for
    // another reason.
    ASSERT_FALSE(close.empty()) << sVynd->output();
    const Reply action = curl("GET", "notificationActions/" + close);
    ASSERT_EQ(action.status, 200) << action.body;
    EXPECT_EQ(action.json()->getValue<std::string>("label"), "Close");
    EXPECT_FALSE(action.json()->getValue<bool>("launchApp"));
    EXPECT_EQ(listOf("notifications/")->size(), 0u);
}

} // namespace
