// A real daemon beside a real vynd: the daemon killed and started again, vynd's device list
// follows the new daemon's known list; a wireless CarLife phone the CarLife service reports is
// listed while it is there.

#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/ServiceTypes.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "platform/brax/tests/TestServer.h"
#include "platform/jorn/testing/JornPeer.h"
#include "tarq/frame/tests/PeerPackets.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/FreePort.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/ScopedSetting.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

#include <Poco/JSON/Parser.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zorv::test::ChildProcess;

std::string packetOf(int32_t id, const std::string& payload)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &id, 4);
    return bytes + payload;
}

// The Bluetooth application's paired-device record of a phone (its address raw, lowest byte
// first; a phone's class of device; hands-free and audio supported).
std::string trustedRecord(const std::string& name, const uint8_t (&address)[6])
{
    std::string record(sizeof(qlm::Trust_Device), '\0');
    std::memcpy(record.data(), "00001\x0c\x02\x5a", 8);
    std::memcpy(record.data() + 8, address, 6);
    std::memcpy(record.data() + 14, name.data(), name.size());
    record[80] = 0x03;
    record[105] = 1;
    record[106] = 1;
    return record;
}

struct Phone {
    std::string name;
    uint8_t address[6];
};

// The Bluetooth application, played: it answers a (re)started daemon's request for the head
// unit's address as the application does, with the address, its radio state and its phones.
class BluetoothApplication {
public:
    bool isOpen() const { return mPeer.isOpen(); }

    bool answerDaemonStart(const std::vector<Phone>& phones)
    {
        if (!tarq::test::nextFromDaemon(mPeer, qlm::eSERVICE_REQUEST_GET_HEAD_ADDRESS, 60s)) {
            return false;
        }
        std::string list(sizeof(qlm::Indicate_Update_BT_Trust_Device), '\0');
        const int32_t count = static_cast<int32_t>(phones.size());
        std::memcpy(list.data(), &count, 4);
        for (std::size_t i = 0; i < phones.size(); ++i) {
            const std::string record = trustedRecord(phones[i].name, phones[i].address);
            std::memcpy(list.data() + 4 + i * record.size(), record.data(), record.size());
        }
        return mPeer.send(12, packetOf(qlm::BT_RESPONSE_GET_HEAD_ADDRESS, "\x66\x55\x44\x33\x22\x11")) &&
               mPeer.send(12, packetOf(qlm::BT_SWITCH_STATE, std::string("\x02\x00\x00\x00\x02", 5))) &&
               mPeer.send(12, packetOf(qlm::BT_TRUST_DEVICE, list));
    }

    // A projection service that starts while the application runs asks for its state (12); the
    // application answers with it (8): started.
    bool answerStateQuestion()
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto received = mPeer.next(std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()));
            if (received && received->source == 40 && tarq::test::packetId(received->bytes) == 12) {
                return mPeer.send(40, packetOf(8, std::string("\x20\x00\x00\x00", 4)));
            }
        }
        return false;
    }

    // The daemon asks the application to connect a service of a phone: it took the user's
    // request and waits for the application.
    bool askedToConnect() { return tarq::test::nextFromDaemon(mPeer, qlm::CONNECTSERVICE, 60s).has_value(); }

    // The same, and the application's answer: the hands-free link is up.
    bool connectWhenAsked()
    {
        const auto request = tarq::test::nextFromDaemon(mPeer, qlm::CONNECTSERVICE, 60s);
        if (!request || request->size() < 36) {
            return false;
        }
        std::string result(48, '\0');
        const std::string address = request->substr(4, 32);
        std::memcpy(result.data(), address.c_str(), std::strlen(address.c_str()));
        const int32_t handsFree = 1;
        std::memcpy(result.data() + 40, &handsFree, 4);
        return mPeer.send(12, packetOf(qlm::BT_RESPONSE_CONNECT_DEVICE, result));
    }

private:
    jorn::test::Peer mPeer{8};
};

// One field of each element of a collection on a vynd server, or nothing while the server does
// not answer.
std::set<std::string> fieldsAt(unsigned short port, const std::string& path, const std::string& field)
{
    try {
        Poco::Net::HTTPClientSession session(Poco::Net::SocketAddress("::1", port));
        session.setTimeout(Poco::Timespan(5, 0));
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, path);
        session.sendRequest(request);
        Poco::Net::HTTPResponse response;
        std::istream& body = session.receiveResponse(response);
        const auto answer = Poco::JSON::Parser().parse(body).extract<Poco::JSON::Object::Ptr>();
        std::set<std::string> values;
        const auto data = answer->getArray("data");
        for (std::size_t i = 0; data && i < data->size(); ++i) {
            values.insert(data->getObject(static_cast<unsigned>(i))->getValue<std::string>(field));
        }
        return values;
    } catch (const Poco::Exception&) {
        return {};
    }
}

// The names in vynd's device list.
std::set<std::string> deviceNames(unsigned short port)
{
    return fieldsAt(port, "/phoneconnectionmanager/devices/", "name");
}

// The technologies whose parameters vynd's smartphone-integration server lists.
std::set<std::string> technologies(unsigned short port)
{
    return fieldsAt(port, "/smartphoneintegration/staticTechnologyParameters/", "technology");
}

std::unique_ptr<ChildProcess> startDaemon()
{
    return std::make_unique<ChildProcess>(TARQ_PROGRAM, std::vector<std::string>{},
                                          std::vector<std::string>{"PLUMEX_LOG_LEVEL=debug"});
}

// What vynd logs each time it asks a daemon that came (back) on the bus for its lists.
const char* const kAskedAgain = "[VYN][PCM] the daemon is back: known devices asked again";

const Phone kFirst{"First Phone", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}};
const Phone kSecond{"Second Phone", {0x11, 0x12, 0x13, 0x14, 0x15, 0x16}};

std::unique_ptr<ChildProcess> startVynd(unsigned short phonePort,
                                       unsigned short integrationPort = zorv::test::freeLoopbackPort())
{
    return std::make_unique<ChildProcess>(
        VYND_PROGRAM, std::vector<std::string>{},
        std::vector<std::string>{"PLUMEX_LOG_LEVEL=all", "VYND_BRAND_ID_FILE=/nonexistent/brand_id",
                                 "BRAX_PORT_MAP=49531=" + std::to_string(phonePort) + ",49533=" +
                                     std::to_string(integrationPort) + ",80=" +
                                     std::to_string(zorv::test::freeLoopbackPort())});
}

// The user interface on vynd's phone-connection server: its requests and its subscription to
// one request element.
class UserInterface {
public:
    explicit UserInterface(unsigned short port)
        : mOption(port, "::1", false, false, kelp::BraxClientConnectOption::DEFAULT_USER, false)
    {
    }

    brax_test::Answer call(const std::string& method, const std::string& uri, const std::string& body = "")
    {
        auto client = kelp::BraxClientFactory::instance().get(mOption);
        return brax_test::TestServer::callWith(*client, method, uri, body);
    }

    // Subscribes to the element as the user interface does after its POST, which lets the
    // answered element go.
    bool subscribe(const std::string& uri)
    {
        mSubscriber = kelp::WsSubscribeClientFactory::instance().get(mOption);
        return mSubscriber->subscribe(
            kelp::WsSubscribeCondition(uri, 0, 0, kelp::WsSubscribeCondition::NO_AUTH_TOKEN, false),
            mRecorder.callback());
    }

    // The "errorReason" and "errorMessage" the subscriber was shown last, joined by " / ".
    std::string shownAnswer()
    {
        std::string shown;
        for (const auto& received : mRecorder.received()) {
            if (received.handler == "data" && received.body && received.body->has(kelp::WsClientMessage::FIELD_DATA)) {
                const auto element = received.body->getObject(kelp::WsClientMessage::FIELD_DATA);
                if (element && element->has("errorReason")) {
                    shown = element->getValue<std::string>("errorReason") + " / " +
                            element->optValue<std::string>("errorMessage", "");
                }
            }
        }
        return shown;
    }

private:
    kelp::BraxClientConnectOption mOption;
    brax_test::Recorder mRecorder; // outlives the subscription client, whose thread calls it
    Poco::SharedPtr<kelp::WsSubscribeClient> mSubscriber;
};

const std::string kConnections = "/phoneconnectionmanager/connections/";
const std::string kRemovals = "/phoneconnectionmanager/deviceRemovals/";

// A record the diagnosis gateway reports: read data (0x22) of an identifier, high byte first.
std::string gatewayRecord(uint16_t identifier, const std::string& data)
{
    return std::string{'\x83', '\x60', '\x22', static_cast<char>(identifier >> 8), static_cast<char>(identifier & 0xFF)} +
           data;
}

// A car coded for CarPlay, Android Auto and CarLife (MirrorLink off, CarLife over USB and
// Wi-Fi) and HiCar, as the diagnosis gateway tells the daemon: the connectivity coding last,
// when the daemon holds every part. The technologies vynd then lists (none when a send failed).
std::set<std::string> codeTheCar(jorn::test::Peer& gateway)
{
    const bool sent = gateway.send(12, gatewayRecord(0x0582, "\x03")) && gateway.send(12, gatewayRecord(0x0B33, "\x01")) &&
                      gateway.send(12, gatewayRecord(0x0555, std::string("\x00\x54\x00\x00\x30\x00", 6)));
    return sent ? std::set<std::string>{"androidAuto", "appleCarPlay", "baiduCarlife", "huaweiHiCar"}
                : std::set<std::string>{};
}

// A daemon whose Bluetooth application reports the first phone, and a vynd beside it that
// serves and lists that phone.
struct HeadUnit {
    std::unique_ptr<ChildProcess> tarq;
    std::unique_ptr<ChildProcess> vynd;
    unsigned short port = zorv::test::freeLoopbackPort();
    unsigned short integration = zorv::test::freeLoopbackPort();
};

void startWithFirstPhone(BluetoothApplication& bluetooth, HeadUnit& unit)
{
    std::ofstream(zorv::test::isolatedSettings().bootKpiFile) << "";
    unit.tarq = startDaemon();
    ASSERT_TRUE(bluetooth.answerDaemonStart({kFirst})) << unit.tarq->output();
    unit.vynd = startVynd(unit.port, unit.integration);
    ASSERT_TRUE(unit.vynd->waitForLine("[VYN][Manager] vynd ready", 60s));
    ASSERT_TRUE(bluetooth.answerStateQuestion());
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return deviceNames(unit.port).count(kFirst.name); },
                                              ::testing::Eq(1)))
        << unit.vynd->output();
}

// The head unit started with the first phone, vynd watching the daemon on the bus; the URI of
// that phone's element.
void startWatchedWithFirstPhone(BluetoothApplication& bluetooth, HeadUnit& unit, std::string& phone)
{
    ASSERT_TRUE(bluetooth.isOpen());
    ASSERT_NO_FATAL_FAILURE(startWithFirstPhone(bluetooth, unit));
    ASSERT_TRUE(unit.vynd->waitForLine("daemon's bus name com.zorv.qlm_communicator owned by")) << unit.vynd->output();
    const std::set<std::string> uris = fieldsAt(unit.port, "/phoneconnectionmanager/devices/?$search=First", "uri");
    ASSERT_EQ(uris.size(), 1u);
    phone = *uris.begin();
}

// The user's hands-free connect of a phone.
std::string handsFreeConnect(const std::string& phone)
{
    return R"({"device":")" + phone + R"(","serviceType":"hfp","type":"connect"})";
}

// Each case's daemons keep their known list in a data directory of the case's own: what a
// case's daemon stored (its phones, their order) would be the next case's daemon's list at its
// start, as it is a restarted daemon's, and the next case, or the same case repeated, would
// begin with phones it never paired. The services the case starts read the same directory.
class DaemonRestartProcess : public ::testing::Test {
protected:
    zorv::test::TempDir mData;
    const zorv::test::ScopedSetting mDataDir {"TARQ_DATA_DIR", (mData.path() + "/").c_str()};
};

TEST_F(DaemonRestartProcess, VyndsDeviceListFollowsARestartedDaemon)
{
    zorv::test::PrivateDbus bus;
    BluetoothApplication bluetooth;
    ASSERT_TRUE(bluetooth.isOpen());
    std::ofstream(zorv::test::isolatedSettings().bootKpiFile) << "";
    auto tarq = startDaemon();
    ASSERT_TRUE(bluetooth.answerDaemonStart({kFirst})) << tarq->output();

    const unsigned short port = zorv::test::freeLoopbackPort();
    const auto vyndProcess = startVynd(port);
    ChildProcess& vynd = *vyndProcess;
    ASSERT_TRUE(vynd.waitForLine("[VYN][Manager] vynd ready", 60s));
    ASSERT_TRUE(bluetooth.answerStateQuestion());
    ASSERT_TRUE(zorv::test::waitFor([&] { return deviceNames(port) == std::set<std::string>{kFirst.name}; }))
        << vynd.output();
    // The daemon owns its bus name once it is ready, which may come after vynd's start: that
    // first arrival asks too, and only what the restart asks is counted.
    ASSERT_TRUE(vynd.waitForLine("daemon's bus name com.zorv.qlm_communicator owned by")) << vynd.output();
    if (vynd.countLines(": the daemon is back") > 0) {
        ASSERT_TRUE(vynd.waitForLine(kAskedAgain)) << vynd.output();
    }
    const std::size_t askedBefore = vynd.countLines(kAskedAgain);

    tarq->sendSignal(SIGKILL);
    ASSERT_TRUE(tarq->waitForExit());
    tarq = startDaemon();
    ASSERT_TRUE(bluetooth.answerDaemonStart({kFirst, kSecond})) << tarq->output();

    EXPECT_TRUE(zorv::test::waitFor(
        [&] { return deviceNames(port) == std::set<std::string>{kFirst.name, kSecond.name}; }))
        << vynd.output();
    EXPECT_EQ(vynd.countLines(kAskedAgain), askedBefore + 1) << vynd.output();
}

// The daemon started after vynd's phone server: the server's own request found no daemon, and
// the daemon's arrival on the bus asks again.
TEST_F(DaemonRestartProcess, ADaemonThatStartsAfterVyndGivesItsKnownList)
{
    zorv::test::PrivateDbus bus;
    BluetoothApplication bluetooth;
    ASSERT_TRUE(bluetooth.isOpen());
    std::ofstream(zorv::test::isolatedSettings().bootKpiFile) << "";
    const unsigned short port = zorv::test::freeLoopbackPort();
    const auto vynd = startVynd(port);
    ASSERT_TRUE(vynd->waitForLine("[VYN][Manager] vynd ready", 60s));
    ASSERT_TRUE(vynd->waitForLine("daemon's bus name com.zorv.qlm_communicator has no owner")) << vynd->output();
    ASSERT_TRUE(bluetooth.answerStateQuestion());
    ASSERT_TRUE(vynd->waitForLine("[VYN][PCM] PCM started")) << vynd->output();

    const auto tarq = startDaemon();
    ASSERT_TRUE(bluetooth.answerDaemonStart({kFirst})) << tarq->output();
    // (The daemon's store may hold the phones of an earlier case of this program as well.)
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return deviceNames(port).count(kFirst.name); }, ::testing::Eq(1)))
        << vynd->output();
}

// vynd ended (SIGTERM, SIGKILL) and started again beside a daemon and a Bluetooth application
// that keep running and tell it nothing by themselves: it asks both, and serves again: the
// phone listed, the car's coding learnt again (it came once, before the restarts, and the
// technologies' parameters would stay empty for the rest of the run), the user's request
// carried to the daemon.
TEST_F(DaemonRestartProcess, ARestartedVyndLearnsTheCodingAgain)
{
    zorv::test::PrivateDbus bus;
    BluetoothApplication bluetooth;
    jorn::test::Peer gateway{59};
    ASSERT_TRUE(bluetooth.isOpen());
    ASSERT_TRUE(gateway.isOpen());
    HeadUnit unit;
    ASSERT_NO_FATAL_FAILURE(startWithFirstPhone(bluetooth, unit));
    const std::set<std::string> coded = codeTheCar(gateway);
    ASSERT_FALSE(coded.empty());
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return technologies(unit.integration); }, ::testing::Eq(coded)))
        << unit.vynd->output();

    // Either answer starts vynd's phone server: the application's state, or the daemon's coding
    // alone, which comes with the known list vynd asks for.
    struct Restart {
        int signal;
        bool applicationAnswers;
    };
    const Restart restarts[] = {{SIGKILL, true}, {SIGTERM, true}, {SIGKILL, false}};
    for (const Restart& restart : restarts) {
        const int signal = restart.signal;
        SCOPED_TRACE(std::string(signal == SIGTERM ? "SIGTERM" : "SIGKILL") +
                     (restart.applicationAnswers ? ", the application answers" : ", only the daemon answers"));
        unit.vynd->sendSignal(signal);
        ASSERT_TRUE(unit.vynd->waitForExit());
        unit.vynd = startVynd(unit.port, unit.integration);
        ASSERT_TRUE(unit.vynd->waitForLine("[VYN][Manager] vynd ready", 60s));
        ASSERT_TRUE(unit.vynd->waitForLine("[VYN][Jorn] send request get state")) << unit.vynd->output();
        if (restart.applicationAnswers) {
            ASSERT_TRUE(bluetooth.answerStateQuestion()) << unit.vynd->output();
        }
        EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return deviceNames(unit.port).count(kFirst.name); },
                                                  ::testing::Eq(1)))
            << unit.vynd->output();
        EXPECT_TRUE(
            zorv::test::eventuallyMatches([&] { return technologies(unit.integration); }, ::testing::Eq(coded)))
            << unit.vynd->output();
        const std::set<std::string> uris =
            fieldsAt(unit.port, "/phoneconnectionmanager/devices/?$search=First", "uri");
        ASSERT_EQ(uris.size(), 1u) << unit.vynd->output();
        UserInterface user(unit.port);
        ASSERT_EQ(user.call("POST", kConnections, handsFreeConnect(*uris.begin())).status, 201) << unit.vynd->output();
        if (&restart == &restarts[0]) {
            // (After it the link is up: the later connects the daemon answers by itself.)
            EXPECT_TRUE(bluetooth.connectWhenAsked()) << unit.tarq->output();
        }
        // The daemon's answer to it, shown on the request.
        EXPECT_TRUE(unit.vynd->waitForLine(" replaceUniqueDeviceID:"))
            << unit.vynd->output() << unit.tarq->output();
    }
}

// The CarLife service reports a phone that announces CarLife on the head unit's network (3106):
// the daemon makes it a discovered device, which vynd lists with its wireless CarLife service
// until the service reports it gone.
TEST_F(DaemonRestartProcess, AWirelessCarLifePhoneIsListedWhileTheCarLifeServiceReportsIt)
{
    zorv::test::PrivateDbus bus;
    BluetoothApplication bluetooth;
    jorn::test::Peer gateway{59};
    jorn::test::Peer carlife{1013};
    ASSERT_TRUE(bluetooth.isOpen() && gateway.isOpen() && carlife.isOpen());
    HeadUnit unit;
    ASSERT_NO_FATAL_FAILURE(startWithFirstPhone(bluetooth, unit));
    const unsigned short port = unit.port;
    const auto& tarq = unit.tarq;
    ASSERT_FALSE(codeTheCar(gateway).empty());

    const std::string name = "Wireless CarLife Phone";
    const auto report = [&](bool available) {
        qlm::PontiloUpnpDevicePacket record{};
        record.id = qlm::PONTILO_RESPONSE_UPNP_DEVICE;
        std::strcpy(record.wlanIp, "192.168.43.20");
        std::strcpy(record.upnpName, name.c_str());
        std::strcpy(record.wifiMac, "3c:2e:ff:5a:0c:01");
        record.available = available ? 1 : 0;
        record.serviceType = qlm::ePONTILO_TECH_CARLIFE_UNKNOWN_WIRELESS;
        std::string bytes(sizeof(record), '\0');
        std::memcpy(bytes.data(), &record, sizeof(record));
        return carlife.send(12, bytes);
    };
    ASSERT_TRUE(report(true));
    EXPECT_TRUE(zorv::test::waitFor([&] {
        return deviceNames(port).count(name) == 1 &&
               fieldsAt(port, "/phoneconnectionmanager/services/", "name").count("baiduCarlifeWireless") == 1;
    })) << tarq->output();

    ASSERT_TRUE(report(false));
    EXPECT_TRUE(zorv::test::waitFor([&] {
        return deviceNames(port).count(name) == 0 &&
               fieldsAt(port, "/phoneconnectionmanager/services/", "name").count("baiduCarlifeWireless") == 0;
    })) << tarq->output();
    EXPECT_EQ(deviceNames(port).count(kFirst.name), 1u);
}

// The wireless CarLife phone is gone while the daemon is down: the new daemon does not have it
// (its discovered list is empty), and vynd, which asks the daemon that came back for its lists,
// drops it.
TEST_F(DaemonRestartProcess, APhoneGoneWhileTheDaemonWasDownLeavesVyndsList)
{
    zorv::test::PrivateDbus bus;
    BluetoothApplication bluetooth;
    jorn::test::Peer gateway{59};
    jorn::test::Peer carlife{1013};
    ASSERT_TRUE(bluetooth.isOpen() && gateway.isOpen() && carlife.isOpen());
    HeadUnit unit;
    ASSERT_NO_FATAL_FAILURE(startWithFirstPhone(bluetooth, unit));
    const unsigned short port = unit.port;
    auto& tarq = unit.tarq;
    const auto& vynd = unit.vynd;
    ASSERT_FALSE(codeTheCar(gateway).empty());
    qlm::PontiloUpnpDevicePacket record{};
    record.id = qlm::PONTILO_RESPONSE_UPNP_DEVICE;
    std::strcpy(record.wlanIp, "192.168.43.21");
    std::strcpy(record.upnpName, "Gone CarLife Phone");
    std::strcpy(record.wifiMac, "3c:2e:ff:5a:0c:02");
    record.available = 1;
    record.serviceType = qlm::ePONTILO_TECH_CARLIFE_UNKNOWN_WIRELESS;
    std::string bytes(sizeof(record), '\0');
    std::memcpy(bytes.data(), &record, sizeof(record));
    ASSERT_TRUE(carlife.send(12, bytes));
    ASSERT_TRUE(
        zorv::test::eventuallyMatches([&] { return deviceNames(port).count(record.upnpName); }, ::testing::Eq(1)))
        << tarq->output();
    ASSERT_TRUE(vynd->waitForLine("daemon's bus name com.zorv.qlm_communicator owned by")) << vynd->output();
    const std::size_t askedBefore = vynd->countLines(kAskedAgain);

    tarq->sendSignal(SIGKILL);
    ASSERT_TRUE(tarq->waitForExit());
    tarq = startDaemon();
    ASSERT_TRUE(bluetooth.answerDaemonStart({kFirst})) << tarq->output();
    ASSERT_TRUE(vynd->waitForLine(kAskedAgain)) << vynd->output();
    EXPECT_TRUE(
        zorv::test::eventuallyMatches([&] { return vynd->countLines(kAskedAgain); }, ::testing::Gt(askedBefore)))
        << vynd->output();
    // (The daemon's store may hold the phones of an earlier case of this program as well.)
    EXPECT_TRUE(zorv::test::waitFor([&] {
        const auto names = deviceNames(port);
        return names.count(kFirst.name) == 1 && names.count(record.upnpName) == 0;
    })) << vynd->output() << tarq->output();
}

// A hands-free connect that the daemon took and died with, and a connect and a removal made
// while the daemon is gone: each is answered as failed, saying why, and its collection takes the
// next request.
TEST_F(DaemonRestartProcess, ARequestTheDaemonCannotAnswerIsAnsweredAndTheNextIsTaken)
{
    zorv::test::PrivateDbus bus;
    BluetoothApplication bluetooth;
    HeadUnit unit;
    std::string phone;
    ASSERT_NO_FATAL_FAILURE(startWatchedWithFirstPhone(bluetooth, unit, phone));
    const std::string body = handsFreeConnect(phone);
    const unsigned short port = unit.port;
    auto& tarq = unit.tarq;
    const auto& vynd = unit.vynd;
    const std::string removal = R"({"device":")" + phone + R"("})";

    struct Step {
        const char* label;
        const std::string& resource;
        const std::string& body;
        const char* sent;     // vynd's line when it sent the request
        bool killAfterPost;   // the daemon dies right after vynd sent the request
        const char* because;  // what the answer's message says (a removal's answer has none)
    };
    const Step steps[] = {
        {"connect in flight", kConnections, body, "[VYN][Jorn][Pnto] SendConnection:", true,
         "connection manager stopped"},
        {"connect while the daemon is gone", kConnections, body, "[VYN][Jorn][Pnto] SendConnection:", false,
         "connection manager is not running"},
        {"removal while the daemon is gone", kRemovals, removal, "[VYN][Jorn][Pnto] SendDeviceRemoval:", false, ""},
    };
    for (const Step& step : steps) {
        UserInterface user(port);
        const std::size_t sentBefore = vynd->countLines(step.sent);
        const brax_test::Answer created = user.call("POST", step.resource, step.body);
        ASSERT_EQ(created.status, 201) << step.label << created.body << vynd->output();
        ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return vynd->countLines(step.sent); },
                                                  ::testing::Gt(sentBefore)));
        if (step.killAfterPost) {
            tarq->sendSignal(SIGKILL);
            ASSERT_TRUE(tarq->waitForExit());
        }
        ASSERT_TRUE(user.subscribe(created.json()->getValue<std::string>("uri"))) << step.label;
        EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return user.shownAnswer(); },
                                                  ::testing::StartsWith("errorGeneral / ")))
            << step.label << vynd->output();
        EXPECT_THAT(user.shownAnswer(), ::testing::HasSubstr(step.because)) << step.label;
        EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return fieldsAt(port, step.resource, "uri").size(); },
                                                  ::testing::Eq(0)))
            << step.label << vynd->output();
    }

    // The daemon back: the next request goes to it and waits for its answer.
    tarq = startDaemon();
    ASSERT_TRUE(bluetooth.answerDaemonStart({kFirst})) << tarq->output();
    ASSERT_TRUE(vynd->waitForLine(kAskedAgain)) << vynd->output();
    UserInterface user(port);
    const std::size_t sentBefore = vynd->countLines("[VYN][Jorn][Pnto] SendConnection:");
    ASSERT_EQ(user.call("POST", kConnections, body).status, 201) << vynd->output();
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return vynd->countLines("[VYN][Jorn][Pnto] SendConnection:"); },
                                              ::testing::Gt(sentBefore)));
    EXPECT_EQ(fieldsAt(port, kConnections, "uri").size(), 1u);
    EXPECT_EQ(vynd->countLines("connection manager is not running"), 2u) << vynd->output();
}

// A hands-free connect the daemon took and waits for the Bluetooth application with when it is
// killed, and the daemon back a second later as its unit starts it: the request stays answered
// as failed because the daemon stopped, also once the new daemon told its lists, and the next
// request goes to the new daemon.
TEST_F(DaemonRestartProcess, ARequestTheDaemonDiedWithKeepsItsAnswerOnceTheDaemonIsBack)
{
    zorv::test::PrivateDbus bus;
    BluetoothApplication bluetooth;
    HeadUnit unit;
    std::string phone;
    ASSERT_NO_FATAL_FAILURE(startWatchedWithFirstPhone(bluetooth, unit, phone));
    auto& tarq = unit.tarq;
    const auto& vynd = unit.vynd;

    UserInterface user(unit.port);
    const brax_test::Answer created = user.call("POST", kConnections, handsFreeConnect(phone));
    ASSERT_EQ(created.status, 201) << created.body << vynd->output();
    ASSERT_TRUE(bluetooth.askedToConnect()) << tarq->output();
    const std::size_t askedBefore = vynd->countLines(kAskedAgain);
    tarq->sendSignal(SIGKILL);
    ASSERT_TRUE(tarq->waitForExit());
    tarq = startDaemon();
    ASSERT_TRUE(bluetooth.answerDaemonStart({kFirst})) << tarq->output();
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return vynd->countLines(kAskedAgain); },
                                              ::testing::Gt(askedBefore)))
        << vynd->output();
    ASSERT_TRUE(
        zorv::test::eventuallyMatches([&] { return deviceNames(unit.port).count(kFirst.name); }, ::testing::Eq(1)))
        << vynd->output();

    // The user interface subscribes once the new daemon has told its lists.
    ASSERT_TRUE(user.subscribe(created.json()->getValue<std::string>("uri")));
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return user.shownAnswer(); },
                                              ::testing::StartsWith("errorGeneral / ")))
        << vynd->output();
    EXPECT_THAT(user.shownAnswer(), ::testing::HasSubstr("connection manager stopped")) << vynd->output();
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return fieldsAt(unit.port, kConnections, "uri").size(); },
                                              ::testing::Eq(0)))
        << vynd->output();

    // The next request goes to the new daemon, which asks the application.
    UserInterface next(unit.port);
    ASSERT_EQ(next.call("POST", kConnections, handsFreeConnect(phone)).status, 201) << vynd->output();
    EXPECT_TRUE(bluetooth.askedToConnect()) << tarq->output();
}

} // namespace
