#pragma once

// The phone-connection server of a running `vynd`, seen from outside: the Bluetooth
// application (IPC id 8) and the connection manager (IPC id 12) are played by the test, the
// user interface by REST and WebSocket clients on the server's port (moved by BRAX_PORT_MAP).
#include "platform/brax/core/Addressing.h"
#include "platform/brax/tests/TestServer.h"
#include "platform/jorn/testing/JornPeer.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/FreePort.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <Poco/Net/StreamSocket.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

namespace phone_test {

using namespace std::chrono_literals;
using brax_test::Answer;
using zorv::test::ChildProcess;

inline const std::string kProperties = "/phoneconnectionmanager/properties/";
inline const std::string kDevices = "/phoneconnectionmanager/devices/";
inline const std::string kServices = "/phoneconnectionmanager/services/";
inline const std::string kDeviceLists = "/phoneconnectionmanager/deviceLists/";
inline const std::string kConnections = "/phoneconnectionmanager/connections/";

// Service-state bits of a device record.
constexpr uint8_t kSupported = 0x02;
constexpr uint8_t kConnected = 0x08;
constexpr uint8_t kDeactivated = 0x40;

// Service types.
constexpr int kHfp = 0;
constexpr int kA2dp = 1;
constexpr int kCarPlayWireless = 3;
constexpr int kMessaging = 10;

inline std::string packet(int32_t id, const std::string& payload)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &id, 4);
    return bytes + payload;
}

// One 169-byte device record of the connection manager.
struct Phone {
    std::string id;
    std::string name;
    std::map<int, uint8_t> states;  // service type to state bits
    uint8_t firstSelection = 15;
    uint8_t flags = 0;

    std::string record() const
    {
        std::string bytes(169, '\0');
        const auto put = [&](std::size_t offset, const std::string& text) { bytes.replace(offset, text.size(), text); };
        put(0, id);
        put(5, name);
        put(69, "00:11:22:33:44:" + id.substr(0, 2));
        put(87, "5a020c");
        put(104, "0a0b");
        for (const auto& [type, state] : states) {
            bytes[151 + static_cast<std::size_t>(type)] = static_cast<char>(state);
        }
        bytes[166] = static_cast<char>(firstSelection);
        bytes[167] = 15;
        bytes[168] = static_cast<char>(flags);
        return bytes;
    }
};

inline std::string deviceList(int32_t id, std::size_t slots, const std::vector<Phone>& phones)
{
    std::string payload(1 + 169 * slots, '\0');
    payload[0] = static_cast<char>(phones.size());
    for (std::size_t i = 0; i < phones.size(); ++i) {
        payload.replace(1 + 169 * i, 169, phones[i].record());
    }
    return packet(id, payload);
}

inline std::string knownList(const std::vector<Phone>& phones)
{
    return deviceList(1003, 10, phones);
}

inline std::string discoveredList(const std::vector<Phone>& phones)
{
    return deviceList(1004, 24, phones);
}

inline std::string startState(int32_t state)
{
    std::string payload(4, '\0');
    std::memcpy(payload.data(), &state, 4);
    return packet(9, payload);
}

inline int32_t idOf(const std::string& bytes)
{
    int32_t id = -1;
    if (bytes.size() >= 4) {
        std::memcpy(&id, bytes.data(), 4);
    }
    return id;
}

inline const Phone kPixel{"A1", "Pixel", {{kHfp, kSupported}, {kA2dp, kSupported | kConnected}, {kCarPlayWireless, kSupported}},
                   kCarPlayWireless, 0};
inline const Phone kGalaxy{"B2", "Galaxy", {{kHfp, kSupported}, {kMessaging, kSupported}}, 15, 0};

// A `vynd` of the test's own; the test holds IPC ids 8 and 12.
class PhoneServerFixture : public ::testing::Test {
protected:
    static void startVynd()
    {
        sPort = zorv::test::freeLoopbackPort();
        // The clients of the test and the service both read the map. The registry's port is
        // moved too: a head-unit simulation elsewhere on the machine stays out of the test.
        ::setenv("BRAX_PORT_MAP",
                 ("49531=" + std::to_string(sPort) + ",49533=" + std::to_string(zorv::test::freeLoopbackPort()) +
                  ",80=" + std::to_string(zorv::test::freeLoopbackPort()))
                     .c_str(),
                 1);
        sBluetooth = new jorn::test::Peer(8);
        sDaemon = new jorn::test::Peer(12);
        sVynd = new ChildProcess(VYND_PROGRAM, {}, {"PLUMEX_LOG_LEVEL=all"});
        sReady = sVynd->waitForLine("[VYN][Manager] vynd ready", 60s);
    }

    static void stopVynd()
    {
        delete sVynd;
        delete sDaemon;
        delete sBluetooth;
        sVynd = nullptr;
        sDaemon = sBluetooth = nullptr;
        sReady = false;
        ::unsetenv("BRAX_PORT_MAP");
    }

    void SetUp() override
    {
        ASSERT_TRUE(sReady) << sVynd->output();
        ASSERT_TRUE(sBluetooth->isOpen() && sDaemon->isOpen());
    }

    // The Bluetooth application's start state "on", with which the server serves; the
    // known-device list it asks the connection manager for is taken.
    static void serving()
    {
        ASSERT_TRUE(sBluetooth->send(40, startState(0x20)));
        ASSERT_TRUE(sVynd->waitForLine("[VYN][pnto] Receive BT state 32")) << sVynd->output();
        ASSERT_TRUE(zorv::test::waitFor([] { return portOpen(); })) << sVynd->output();
        handled();
        drain();
    }

    // A serving server that knows Galaxy; `device` becomes the member of a body naming it.
    static void servingGalaxy(std::string& device)
    {
        ASSERT_NO_FATAL_FAILURE(serving());
        sendAsDaemon(knownList({kGalaxy}));
        const std::string galaxy = deviceUri("Galaxy");
        ASSERT_FALSE(galaxy.empty());
        drain();
        device = R"("device":")" + galaxy + R"(")";
    }

    // Galaxy's CarPlay connect, created and sent to the daemon; `created` becomes the answer to
    // its POST.
    static void postedCarPlayConnect(const std::string& device, Answer& created)
    {
        created = call("POST", kConnections, "{" + device + R"(,"serviceType":"carplay","type":"connect"})");
        ASSERT_EQ(created.status, 201) << created.body;
        ASSERT_TRUE(sDaemon->next().has_value());
    }

    static Answer call(const std::string& method, const std::string& uri, const std::string& body = "")
    {
        auto client = kelp::BraxClientFactory::instance().get(option());
        return brax_test::TestServer::callWith(*client, method, uri, body);
    }

    static kelp::BraxClientConnectOption option()
    {
        return kelp::BraxClientConnectOption(49531, "::1", false, false, kelp::BraxClientConnectOption::DEFAULT_USER,
                                             false);
    }

    // The loopback address the server listens on.
    static std::string loopback() { return kelp::detail::connectHost("::1"); }

    static bool portOpen() { return brax_test::accepts(sPort); }

    // The data array of a list read.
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

    static Poco::JSON::Object::Ptr okta() { return listOf(kProperties)->getObject(0); }

    static Poco::JSON::Object::Ptr knownListElement()
    {
        return listOf(kDeviceLists + "?type=known")->getObject(0);
    }

    static std::string deviceUri(const std::string& name)
    {
        const auto list = listOf(kDevices + "?$search=" + name);
        return list->size() == 1 ? list->getObject(0)->getValue<std::string>("uri") : std::string();
    }

    // Sends the records as the connection manager and waits until the service handled them:
    // the service takes its queued records in order, and the marker start state is one of them.
    static void sendAsDaemon(const std::string& bytes)
    {
        ASSERT_TRUE(sDaemon->send(40, bytes));
        handled();
    }

    // A record of the connection manager that changes nothing, started or not: its line tells
    // that every record sent before it was handled.
    static void handled()
    {
        const auto marks = [] {
            return sVynd->countLines("[VYN][Server] eJORN_MSGTYPE = 4") +
                   sVynd->countLines("[VYN][Pcm] ignored handle request 4");
        };
        const std::size_t before = marks();
        ASSERT_TRUE(sDaemon->send(40, packet(1007, std::string(68, '\0'))));
        ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return marks(); }, ::testing::Gt(before))) << sVynd->output();
    }

    // Forgets what the peers received so far.
    static void drain()
    {
        while (sBluetooth->next(0ms)) {
        }
        while (sDaemon->next(0ms)) {
        }
    }

    static inline unsigned short sPort = 0;
    static inline jorn::test::Peer* sBluetooth = nullptr;
    static inline jorn::test::Peer* sDaemon = nullptr;
    static inline ChildProcess* sVynd = nullptr;
    static inline bool sReady = false;
};

// Each case on a `vynd` of its own, so that the cases pass alone and in any order.
class PhoneServerProcessTest : public PhoneServerFixture {
protected:
    void SetUp() override
    {
        startVynd();
        PhoneServerFixture::SetUp();
    }

    void TearDown() override { stopVynd(); }
};

// Everything the subscriber received so far, as one text.
inline std::string receivedText(brax_test::Recorder& recorder)
{
    std::ostringstream text;
    for (const auto& received : recorder.waitFor(0, 0s)) {
        if (received.body) {
            received.body->stringify(text);
        }
    }
    return text.str();
}

} // namespace phone_test
