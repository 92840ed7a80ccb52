// The client library against the real daemon on a private system bus.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QlmComProxyApp.h"
#include "QlmComProxyController.h"
#include "QlmLibUtil.h"
#include "common/VoskRequest.h"
#include "libmesquite/include/ServiceTypes.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "libqlm/tests/RecordingApp.h"
#include "tarq/communicator/tests/BusClient.h"
#include "tarq/communicator/tests/BusThread.h"
#include "tarq/communicator/tests/InterfaceClient.h"
#include "tarq/communicator/tests/NoticeConfirmer.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

namespace {

using namespace std::chrono_literals;
using qlmtest::RecordingApp;
using zorv::test::ChildProcess;

constexpr const char* kBusName = "com.zorv.qlm_communicator";
constexpr const char* kPath = "/com/zorv/qlm_communicator";

// The callbacks live as long as the facades that keep a pointer to them: to the process's end.
RecordingApp& recorder()
{
    static auto* const app = new RecordingApp();
    return *app;
}

class QlmClientTarqTest : public ::testing::Test {
protected:
    QlmClientTarqTest() { std::ofstream(zorv::test::isolatedSettings().bootKpiFile) << ""; }

    void startTarq(std::vector<std::string> settings = {})
    {
        // Some steps the tests wait for are the daemon's detail lines.
        settings.push_back("PLUMEX_LOG_LEVEL=debug");
        mTarq = std::make_unique<ChildProcess>(TARQ_PROGRAM, std::vector<std::string>{}, settings);
        tarq::test::BusClient bus(mBus.address());
        ASSERT_TRUE(zorv::test::waitFor([&] { return bus.nameHasOwner(kBusName); })) << mTarq->output();
    }

    void killTarq()
    {
        mTarq->sendSignal(SIGKILL);
        ASSERT_TRUE(mTarq->waitForExit().has_value());
    }

    // The application facade, registered with the running daemon.
    QlmComProxyApp* registeredApp()
    {
        QlmComProxyApp* app = QlmComProxyApp::getInstance(CLIENT_APP, "qlmtest", &recorder());
        EXPECT_TRUE(app->doInitialize());
        EXPECT_TRUE(recorder().waitFor("ready 1")) << mTarq->output();
        return app;
    }

    // Phone "phone-<index>" known over Bluetooth before the daemon starts; paired when it has
    // a link key (32 hexadecimal digits).
    static void seedPhone(int index, const std::string& linkKey)
    {
        char mac[18];
        std::snprintf(mac, sizeof mac, "AA:BB:CC:DD:EE:%02X", index);
        ChildProcess seed(SEED_PROGRAM, {"phone-" + std::to_string(index), std::to_string(TECH_HFP), mac, "wlan0",
                                         "192.168.1.20", linkKey});
        const auto status = seed.waitForExit(30s);
        ASSERT_TRUE(status.has_value() && status->exited && status->code == 0) << seed.output();
    }
    static constexpr const char* kLinkKey = "00112233445566778899aabbccddeeff";

    zorv::test::PrivateDbus mBus;
    std::unique_ptr<ChildProcess> mTarq;
};

// Its cases need a process of their own: the library's controller facade is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("QlmClientTarqTest.*");

TEST_F(QlmClientTarqTest, AnApplicationRegistersAndGetsTheAnswerToItsRequest)
{
    startTarq();
    QlmComProxyApp* app = registeredApp();
    ASSERT_TRUE(mTarq->waitForLine("qlmtest")) << mTarq->output();

    ASSERT_TRUE(app->doServiceConnect("1234", TECH_CARPLAY_WIRED, ""));
    const std::string answer = recorder().waitForPrefix("connect 1234 " + std::to_string(TECH_CARPLAY_WIRED) + " ");
    EXPECT_FALSE(answer.empty()) << mTarq->output();
    // The daemon has no such device: the answer is not success.
    EXPECT_NE(answer, "connect 1234 " + std::to_string(TECH_CARPLAY_WIRED) + " 0");
}

// The pairing checks answer what the daemon's known list says: paired or not, full or not.
TEST_F(QlmClientTarqTest, PairingChecksAnswerWhetherAPhoneIsPaired)
{
    seedPhone(0, kLinkKey);
    seedPhone(1, "");  // known, but never paired over Bluetooth
    startTarq();
    QlmComProxyApp* app = registeredApp();
    ASSERT_TRUE(zorv::test::waitFor([&] { return app->checkPaired("phone-0"); }, 30s)) << mTarq->output();
    EXPECT_FALSE(app->checkPaired("phone-1"));
    EXPECT_FALSE(app->checkPaired("unknown"));
    EXPECT_FALSE(app->checkMaxPaired());
}

TEST_F(QlmClientTarqTest, PairingChecksAnswerWhetherTheKnownListIsFull)
{
    for (int i = 0; i < 10; ++i) {
        seedPhone(i, kLinkKey);
    }
    startTarq();
    QlmComProxyApp* app = registeredApp();
    EXPECT_TRUE(zorv::test::waitFor([&] { return app->checkMaxPaired(); }, 30s)) << mTarq->output();
}

// A connection that is not the daemon sends the daemon's signal straight to the client: the
// client ignores it, while the daemon's own answer that follows it gets through.
TEST_F(QlmClientTarqTest, ASignalFromAnotherConnectionIsIgnored)
{
    startTarq();
    QlmComProxyApp* app = registeredApp();

    GError* error = nullptr;
    GDBusConnection* own = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    ASSERT_NE(own, nullptr);
    const std::string clientName = g_dbus_connection_get_unique_name(own);
    GDBusConnection* impostor = tarq::test::connectToBus(mBus.address());
    ASSERT_TRUE(g_dbus_connection_emit_signal(impostor, clientName.c_str(), kPath, kBusName, "appRequestDone",
                                              g_variant_new("(uusu)", 3u, 0u, "forged", 30u), &error));
    ASSERT_TRUE(g_dbus_connection_flush_sync(impostor, nullptr, &error));

    ASSERT_TRUE(app->doRemoveDevice("genuine"));
    EXPECT_FALSE(recorder().waitForPrefix("remove genuine ").empty()) << mTarq->output();
    EXPECT_TRUE(recorder().waitForPrefix("remove forged", 0ms).empty());

    g_object_unref(impostor);
    g_object_unref(own);
}

// The daemon killed and started again: the client hears that it is gone, then registers with
// the new daemon on its own and hears that it is ready again.
TEST_F(QlmClientTarqTest, TheClientRegistersAgainWithARestartedDaemon)
{
    startTarq();
    QlmComProxyApp* app = registeredApp();

    killTarq();
    ASSERT_TRUE(recorder().waitFor("ready 0"));
    EXPECT_FALSE(app->doRemoveDevice("while-gone"));

    startTarq();
    ASSERT_TRUE(recorder().waitFor("ready 1", 2)) << mTarq->output();
    ASSERT_TRUE(mTarq->waitForLine("qlmtest")) << mTarq->output();
    // Requests and their answers work again, on the subscriptions made for the new daemon.
    ASSERT_TRUE(app->doRemoveDevice("after-restart"));
    EXPECT_FALSE(recorder().waitForPrefix("remove after-restart ").empty()) << mTarq->output();
}

// A change of the known list reaches the application as the list read from the daemon's file,
// and the application confirms it under the name it registered with.
TEST_F(QlmClientTarqTest, TheChangedKnownListIsReadAndConfirmed)
{
    ChildProcess seed(SEED_PROGRAM, {"phone-1", std::to_string(TECH_CARPLAY_WIRELESS), "AA:BB:CC:DD:EE:01", "wlan0",
                                     "192.168.1.20"});
    const auto seeded = seed.waitForExit();
    ASSERT_TRUE(seeded.has_value() && seeded->exited && seeded->code == 0) << seed.output();
    startTarq();
    QlmComProxyApp* app = registeredApp();

    ASSERT_TRUE(app->doSetPrioritizedDevice("phone-1"));
    EXPECT_TRUE(recorder().waitFor("known phone-1 1")) << mTarq->output();
    EXPECT_FALSE(recorder().waitForPrefix("prioritized ").empty()) << mTarq->output();
    EXPECT_TRUE(mTarq->waitForLine("[handleRcvConfirmed] _clientName:[" + QlmLibUtil::getClientName() + ".qlmtest]"))
        << mTarq->output();
}

// A wireless CarLife phone that the CarLife service reported is gone while the daemon is down:
// the new daemon has it in no list, and the client, which reads the lists again once it is
// registered with the new daemon, drops it. No list notice of the new daemon tells it, as its
// empty list does not change.
TEST_F(QlmClientTarqTest, APhoneGoneWhileTheDaemonWasDownLeavesTheClientsList)
{
    jorn::test::Peer carlife{1013};
    ASSERT_TRUE(carlife.isOpen());
    startTarq();
    registeredApp();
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
    const auto lastDiscovered = [] {
        std::string last;
        for (const std::string& line : recorder().lines()) {
            if (line.compare(0, 11, "discovered ") == 0) {
                last = line;
            }
        }
        return last;
    };
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return lastDiscovered().size(); },
                                              ::testing::Gt(std::string("discovered  1").size())))
        << mTarq->output();

    killTarq();
    ASSERT_TRUE(recorder().waitFor("ready 0"));
    startTarq();
    ASSERT_TRUE(recorder().waitFor("ready 1", 2)) << mTarq->output();
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return lastDiscovered(); }, ::testing::Eq("discovered  1")))
        << mTarq->output();
}

// The bus stalls while the daemon sends three list notices: the client confirms none in time and
// the daemon erases it. Once the bus is back the client hears that, registers again by itself,
// and is served: it reads the next list change and confirms it.
TEST_F(QlmClientTarqTest, AClientErasedDuringABusStallRegistersAgainWhenTheBusIsBack)
{
    jorn::test::Peer carlife{1013};
    ASSERT_TRUE(carlife.isOpen());
    startTarq({"TARQ_SYNC_TIMEOUT_MS=50"});
    registeredApp();
    const auto report = [&](int index, bool available) {
        qlm::PontiloUpnpDevicePacket record{};
        record.id = qlm::PONTILO_RESPONSE_UPNP_DEVICE;
        std::strcpy(record.wlanIp, "192.168.43.21");
        std::snprintf(record.upnpName, sizeof record.upnpName, "CarLife Phone %d", index);
        std::snprintf(record.wifiMac, sizeof record.wifiMac, "3c:2e:ff:5a:0c:%02x", index);
        record.available = available ? 1 : 0;
        record.serviceType = qlm::ePONTILO_TECH_CARLIFE_UNKNOWN_WIRELESS;
        std::string bytes(sizeof(record), '\0');
        std::memcpy(bytes.data(), &record, sizeof(record));
        return carlife.send(12, bytes);
    };

    mBus.stall();
    struct Resume {
        zorv::test::PrivateDbus& bus;
        ~Resume() { bus.resume(); }
    } resume{mBus};
    const std::string client = "[" + QlmLibUtil::getClientName() + ".qlmtest]";
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(report(round, true));
        ASSERT_TRUE(mTarq->waitForLine("change state to SYNC_CS_EXPIRED : " + client +
                                       " (Increased expired count:" + std::to_string(round) + ")"))
            << mTarq->output();
    }
    ASSERT_TRUE(mTarq->waitForLine("Reached to max expire count! Earse this!")) << mTarq->output();
    mBus.resume();

    EXPECT_TRUE(recorder().waitFor("ready 1", 2)) << mTarq->output();
    const std::size_t confirmed = mTarq->countLines("[handleRcvConfirmed] _clientName:" + client);
    ASSERT_TRUE(report(4, true));
    EXPECT_TRUE(zorv::test::eventuallyMatches(
        [&] { return mTarq->countLines("[handleRcvConfirmed] _clientName:" + client); }, ::testing::Gt(confirmed)))
        << mTarq->output();
}

// A client sends a request while the bus stalls long enough for the daemon to erase it (three
// list notices unconfirmed): once the bus is back, the daemon takes the request before the
// client has heard that it was erased and registered again. The request is answered to the
// client that sent it all the same.
TEST_F(QlmClientTarqTest, ARequestOfAClientErasedDuringABusStallIsAnsweredToIt)
{
    jorn::test::Peer carlife{1013};
    ASSERT_TRUE(carlife.isOpen());
    startTarq({"TARQ_SYNC_TIMEOUT_MS=50"});
    // A client of the interface itself, which registers again only when told to, and later
    // than its request: the library's client does the same within milliseconds.
    tarq::test::InterfaceClient client(mBus.address());
    ASSERT_TRUE(client.registerMe(CLIENT_APP, "stalled")) << mTarq->output();
    tarq::test::NoticeConfirmer confirmer(client, "stalled");
    const auto report = [&](int index) {
        qlm::PontiloUpnpDevicePacket record{};
        record.id = qlm::PONTILO_RESPONSE_UPNP_DEVICE;
        std::strcpy(record.wlanIp, "192.168.43.21");
        std::snprintf(record.upnpName, sizeof record.upnpName, "CarLife Phone %d", index);
        std::snprintf(record.wifiMac, sizeof record.wifiMac, "3c:2e:ff:5a:0c:%02x", index);
        record.available = 1;
        record.serviceType = qlm::ePONTILO_TECH_CARLIFE_UNKNOWN_WIRELESS;
        std::string bytes(sizeof(record), '\0');
        std::memcpy(bytes.data(), &record, sizeof(record));
        return carlife.send(12, bytes);
    };
    const auto answers = [&] {
        std::size_t count = 0;
        for (const tarq::test::ReceivedSignal& received : client.signals()) {
            count += received.name == "appRequestDone" && received.body.find("'stalled'") != std::string::npos;
        }
        return count;
    };

    mBus.stall();
    struct Resume {
        zorv::test::PrivateDbus& bus;
        ~Resume() { bus.resume(); }
    } resume{mBus};
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(report(round));
        // Each report's notice gets a round of its own once the one before has run out: a list
        // notice that comes while a round runs waits for its end, one for all that came meanwhile.
        ASSERT_TRUE(mTarq->waitForLine("change state to SYNC_CS_EXPIRED : stalled (Increased expired count:" +
                                       std::to_string(round) + ")"))
            << mTarq->output();
    }
    ASSERT_TRUE(mTarq->waitForLine("Reached to max expire count! Earse this!")) << mTarq->output();
    // The call waits in the stalled bus for the daemon's reply.
    bool queued = false;
    std::thread caller([&] { queued = client.actionFromApp(APPREQ_DEVICE_DELETE, "stalled", TECH_MAX); });
    ASSERT_TRUE(zorv::test::waitFor([&] { return mTarq->countLines("Unregistered, told to register again") > 0; }))
        << mTarq->output();
    mBus.resume();
    caller.join();

    EXPECT_TRUE(queued) << mTarq->output();
    EXPECT_TRUE(zorv::test::waitFor([&] { return answers() > 0; })) << mTarq->output();
    EXPECT_EQ(answers(), 1u);
}

TEST_F(QlmClientTarqTest, TheControllerHandsAControlModeToTheDaemon)
{
    QlmComProxyController* controller = QlmComProxyController::getInstance();
    EXPECT_EQ(QlmComProxyController::getInstance(), controller);
    // Nothing is sent before the daemon was seen.
    EXPECT_FALSE(controller->sendControlMode(1, 3, FUNC_DOOR));

    startTarq();
    ASSERT_TRUE(controller->doInitialize());
    ASSERT_TRUE(zorv::test::waitFor([&] { return controller->checkProxyAvailable(); }));
    // Registered under the controller's name, which holds the process name already.
    EXPECT_TRUE(mTarq->waitForLine("[libqlm.controller." + QlmLibUtil::getClientName() + "]")) << mTarq->output();
    ASSERT_TRUE(controller->sendControlMode(1, 3, FUNC_DOOR));
    EXPECT_TRUE(mTarq->waitForLine("_mode:1, _technology:3, _item:5")) << mTarq->output();
}

// qlm-lists, the shell's application client, prints the daemon's lists and only them, and
// stops its library before it ends; with a data folder that is not the daemon's it cannot
// register, and says which list it did not find and the setting
// that places it, rather than blaming the daemon.
TEST_F(QlmClientTarqTest, QlmListsPrintsThePhonesAndNamesAListItDoesNotFind)
{
    seedPhone(0, kLinkKey);
    startTarq();
    ChildProcess lists(QLM_LISTS_PROGRAM);
    const auto listed = lists.waitForExit(30s);
    ASSERT_TRUE(listed.has_value() && listed->exited) << lists.output();
    EXPECT_EQ(listed->code, 0) << lists.output();
    EXPECT_EQ(lists.countLines("known\tphone-0\t"), 1U) << lists.output();
    // The list and nothing else: none of the client library's own lines unless asked for.
    const auto listedLines = lists.lines();
    EXPECT_EQ(std::count(listedLines.begin(), listedLines.end(), "end"), 1) << lists.output();
    for (const std::string& line : listedLines) {
        EXPECT_TRUE(line == "end" || line.rfind("known\t", 0) == 0 || line.rfind("discovered\t", 0) == 0) << line;
    }

    // Asked for, the library's lines come; the facade's end among them, as the library is
    // stopped before the program ends rather than cut off with its loop thread running.
    ChildProcess logged(QLM_LISTS_PROGRAM, {"--log", "info"});
    const auto loggedEnd = logged.waitForExit(30s);
    ASSERT_TRUE(loggedEnd.has_value() && loggedEnd->exited && loggedEnd->code == 0) << logged.output();
    EXPECT_EQ(logged.countLines("known\tphone-0\t"), 1U) << logged.output();
    EXPECT_GT(logged.countLines(" INFO "), 0U) << logged.output();
    EXPECT_EQ(logged.countLines("[QLML][~QlmComProxy] destructor"), 1U) << logged.output();

    // With --states, the phone's Bluetooth address and session-state bytes follow: hands-free
    // (the first) supported.
    ChildProcess states(QLM_LISTS_PROGRAM, {"--states", "--wait", "10"});
    const auto stated = states.waitForExit(30s);
    ASSERT_TRUE(stated.has_value() && stated->exited && stated->code == 0) << states.output();
    const std::string output = states.output();
    const std::size_t start = output.find("known\tphone-0\t");
    ASSERT_NE(start, std::string::npos) << output;
    const std::string line = output.substr(start, output.find('\n', start) - start);
    const std::string bytes = line.substr(line.rfind('\t') + 1);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 4) << line;
    EXPECT_NE(line.find("\tAA:BB:CC:DD:EE:00\t"), std::string::npos) << line;
    EXPECT_EQ(bytes.size(), 2U * kTechnologyCount) << line;
    EXPECT_EQ(bytes.find_first_not_of("0123456789abcdef"), std::string::npos) << line;
    EXPECT_EQ(bytes.substr(0, 2), "02") << line;

    zorv::test::TempDir elsewhere;
    ChildProcess astray(QLM_LISTS_PROGRAM, {"--wait", "1"}, {"TARQ_DATA_DIR=" + elsewhere.path() + "/"});
    const auto refused = astray.waitForExit(30s);
    ASSERT_TRUE(refused.has_value() && refused->exited) << astray.output();
    EXPECT_EQ(refused->code, 1) << astray.output();
    EXPECT_EQ(astray.countLines("qlm-lists: the known list " + elsewhere.path() + "/qlm.known_devices (TARQ_DATA_DIR) "
                                "is missing"),
              1U)
        << astray.output();
    EXPECT_EQ(astray.countLines("no daemon took the registration"), 0U) << astray.output();
    EXPECT_EQ(astray.countLines("discovered list"), 0U) << astray.output();
}

} // namespace
