// The core-engine facade against the real daemon on a private system bus: what its reports,
// requests and questions put on the bus, what the daemon answers, and which of the daemon's
// signals reach a core's callback object.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "QlmComProxyApp.h"
#include "QlmComProxyCoreEngine.h"
#include "libqlm/tests/BusMonitor.h"
#include "libqlm/tests/RecordingApp.h"
#include "tarq/communicator/tests/BusClient.h"
#include "tarq/communicator/tests/BusThread.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/GlibHandOver.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/WaitFor.h"

namespace {

using qlml::test::BusMonitor;
using zorv::test::ChildProcess;
using zorv::test::waitFor;

constexpr const char* kBusName = "com.zorv.qlm_communicator";
constexpr const char* kPath = "/com/zorv/qlm_communicator";

// A core's callback object that writes down what reaches it, one line per call.
class RecordingCore : public QlmCallBackCoreEngine {
public:
    void onRcvTARQReady(bool isReady) override { record(std::string("ready ") + (isReady ? "true" : "false")); }
    void onRcvReqConnect(const TECHNOLOGY_e& technology, const std::string& deviceId, const unsigned&,
                         const unsigned&, const unsigned&, const std::string&, const std::string&,
                         const std::string&, const CONNECT_CONDITION_e&) override
    {
        record("connect " + std::to_string(technology) + " " + deviceId);
    }
    void onRcvReqConnectWireless(const std::string& deviceId, const TECHNOLOGY_e& technology,
                                 const std::string& devicePath, const std::string& macAddress,
                                 const CONNECT_CONDITION_e& cond) override
    {
        record("connectWireless " + deviceId + " " + std::to_string(technology) + " " + devicePath + " " + macAddress +
               " " + std::to_string(cond));
    }
    void onRcvReqDisconnectWireless(const TECHNOLOGY_e& technology, const std::string& deviceId,
                                    const std::string& address, const VOSK_DISCONN_REASON_e& reason) override
    {
        record("disconnectWireless " + std::to_string(technology) + " " + deviceId + " " + address + " " +
               std::to_string(reason));
    }
    void onRcvReqDone(const CORE_REQUEST_e& request, const VOSK_RESULT_e& result,
                      const std::string& information) override
    {
        record("done " + std::to_string(request) + " " + std::to_string(result) + " " + information);
    }

    ::testing::AssertionResult waitForEntry(const std::string& entry)
    {
        const bool recorded = waitFor([&] { return contains(entry); });
        return zorv::test::answerShowing(recorded, entries());
    }
    bool contains(const std::string& entry) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const std::string& seen : mEntries) {
            if (seen == entry) {
                return true;
            }
        }
        return false;
    }
    std::vector<std::string> entries() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEntries;
    }

private:
    void record(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEntries.push_back(entry);
    }

    mutable std::mutex mMutex;
    std::vector<std::string> mEntries;
};

class CoreEngineBusTest : public ::testing::Test {
protected:
    ~CoreEngineBusTest() override
    {
        // The daemon goes before the bus.
        mTarq.reset();
    }

    void startTarq()
    {
        std::ofstream(zorv::test::isolatedSettings().bootKpiFile) << "";
        mTarq = std::make_unique<ChildProcess>(TARQ_PROGRAM);
        tarq::test::BusClient bus(mBus.address());
        ASSERT_TRUE(waitFor([&] { return bus.nameHasOwner(kBusName); })) << mTarq->output();
    }

    // A known phone that supports one technology, stored before the daemon starts.
    void seedKnownPhone(const std::string& deviceId, TECHNOLOGY_e technology, const std::string& btMac)
    {
        ChildProcess seed(SEED_PROGRAM, {deviceId, std::to_string(technology), btMac, "wlan0", "192.168.1.20"});
        const auto status = seed.waitForExit();
        ASSERT_TRUE(status.has_value());
        ASSERT_TRUE(status->exited && status->code == 0) << seed.output();
    }

    // The facade of a core type, registered with the running daemon.
    QlmComProxyCoreEngine* registeredCore(CLIENT_TYPE_e type, const std::string& name, RecordingCore& core)
    {
        QlmComProxyCoreEngine* facade = QlmComProxyCoreEngine::getInstance(type, name, &core);
        EXPECT_TRUE(facade->doInitialize());
        EXPECT_TRUE(core.waitForEntry("ready true")) << testing::PrintToString(core.entries());
        return facade;
    }

    // The reports and requests seen on the bus, in order.
    static std::vector<std::string> coreCalls(const BusMonitor& monitor)
    {
        std::vector<std::string> seen;
        for (const std::string& call : monitor.calls()) {
            if (call.rfind("informFromCore ", 0) == 0 || call.rfind("actionFromCore ", 0) == 0) {
                seen.push_back(call);
            }
        }
        return seen;
    }

    zorv::test::PrivateDbus mBus;
    std::unique_ptr<ChildProcess> mTarq;
};

// One facade per core type 201 to 204, kept with the name and callback of its first call; every
// other type shares one more, whatever type later callers pass.
TEST(CoreEngineInstanceTest, OneFacadePerCoreTypeAndOneSharedByTheOthers)
{
    static RecordingCore first;
    static RecordingCore second;
    QlmComProxyCoreEngine* carPlay = QlmComProxyCoreEngine::getInstance(CLIENT_CORE_CARPLAY, "a", &first);
    EXPECT_EQ(QlmComProxyCoreEngine::getInstance(CLIENT_CORE_CARPLAY, "b", &second), carPlay);
    std::vector<QlmComProxyCoreEngine*> facades{carPlay};
    for (CLIENT_TYPE_e type : {CLIENT_CORE_ANDROIDAUTO, CLIENT_CORE_MIRRORLINK, CLIENT_CORE_CARLIFE, CLIENT_CORE_HICAR}) {
        QlmComProxyCoreEngine* facade = QlmComProxyCoreEngine::getInstance(type, "a", &first);
        EXPECT_EQ(std::count(facades.begin(), facades.end(), facade), 0) << type;
        facades.push_back(facade);
    }
    EXPECT_EQ(QlmComProxyCoreEngine::getInstance(CLIENT_APP, "b", &second), facades.back());
    EXPECT_EQ(QlmComProxyCoreEngine::getInstance(static_cast<CLIENT_TYPE_e>(999), "c", nullptr), facades.back());
}

// Its cases need a process of their own: the library's facades are one instance per client type
// for the whole process, registered once with the daemon, with no reset.
ZORV_ISOLATED_CASES("CoreEngineBusTest.*");

TEST_F(CoreEngineBusTest, ReportsAndRequestsGoOutAsTheDaemonTakesThem)
{
    startTarq();
    BusMonitor monitor(mBus.address());
    static RecordingCore core;
    QlmComProxyCoreEngine* facade = registeredCore(CLIENT_CORE_CARPLAY, "cp", core);

    struct Case {
        const char* what;
        std::function<bool()> send;
        bool result;
        // The call on the bus; empty when the operation sends nothing.
        std::string call;
    };
    const std::vector<Case> cases{
        {"find technology", [&] { return facade->responseFindTechnologyDone(VOSKRES_SUCCESS, "12", TECH_CARPLAY_WIRED); },
         true, "informFromCore (0, 0, 0, '12', 5, '', true, '')"},
        {"find technology without id", [&] { return facade->responseFindTechnologyDone(VOSKRES_SUCCESS, "", TECH_CARPLAY_WIRED); },
         false, ""},
        {"connect done, no id check", [&] { return facade->responseConnectDone(VOSKRES_FAIL, "", TECH_CARPLAY_WIRED, "My Phone", "busy"); },
         true, "informFromCore (0, 1, 100, '', 5, 'My Phone', true, 'busy')"},
        {"invalid UTF-8 is mended", [&] { return facade->responseConnectDone(VOSKRES_SUCCESS, "3", TECH_CARPLAY_WIRED, "A\xff" "B", ""); },
         true, "informFromCore (0, 1, 0, '3', 5, 'A\xef\xbf\xbd" "B', true, '')"},
        {"iAP2 connect", [&] { return facade->responseIAP2ConnectDone(VOSKRES_SUCCESS, "3", TECH_CARPLAY_WIRED, false); },
         true, "informFromCore (0, 2, 0, '3', 5, '', false, '')"},
        {"disconnect, no id check", [&] { return facade->sendDisconnectDone(VOSKRES_SUCCESS, "", TECH_CARPLAY_WIRELESS); },
         true, "informFromCore (0, 3, 0, '', 4, '', true, '')"},
        {"iAP2 disconnect", [&] { return facade->sendIAP2DisconnectDone(VOSKRES_FAIL, "3", TECH_CARPLAY_WIRED); },
         true, "informFromCore (0, 4, 100, '3', 5, '', true, '')"},
        {"video setup", [&] { return facade->sendVideoSetupNotResponse("7", TECH_CARPLAY_WIRELESS); },
         true, "informFromCore (6, 1, 0, '7', 4, '', true, '')"},
        {"friendly name with a non-digit id", [&] { return facade->sendFriendlyName("12a", TECH_CARPLAY_WIRELESS, "x"); },
         false, ""},
        {"friendly name unfiltered", [&] { return facade->sendFriendlyName("7", TECH_CARPLAY_WIRELESS, "Ph\xc3\xb6ne"); },
         true, "informFromCore (4, 13, 900, '7', 4, 'Ph\xc3\xb6ne', true, '')"},
        {"Bluetooth address", [&] { return facade->sendBTMACAddress("7", "AA:BB:CC:DD:EE:01"); },
         true, "informFromCore (2, 13, 900, '7', 30, 'AA:BB:CC:DD:EE:01', true, '')"},
        {"Wi-Fi address", [&] { return facade->sendWifiMACAddress("7", "02:00:00:00:00:01"); },
         true, "informFromCore (3, 13, 900, '7', 30, '02:00:00:00:00:01', true, '')"},
        {"USB serial, leading zeros", [&] { return facade->sendUsbSerial("0042", "SER1"); },
         true, "informFromCore (7, 13, 900, '0042', 30, 'SER1', true, '')"},
        {"capability on, name filtered", [&] { return facade->sendCapability(TECH_CARPLAY_WIRELESS, "7", VOSKRES_CAPA_ON, "Ph\tone"); },
         true, "informFromCore (5, 13, 0, '7', 4, 'Phone', true, '')"},
        {"capability off", [&] { return facade->sendCapability(TECH_CARPLAY_WIRELESS, "7", VOSKRES_CAPA_OFF, ""); },
         true, "informFromCore (5, 13, 0, '7', 4, '', false, '')"},
        {"capability failed, non-ASCII dropped", [&] { return facade->sendCapability(TECH_CARPLAY_WIRELESS, "7", VOSKRES_FAIL, "Ph\xc3\xb6ne"); },
         true, "informFromCore (5, 13, 100, '7', 4, 'Phne', false, '')"},
        {"capability with a plain success", [&] { return facade->sendCapability(TECH_CARPLAY_WIRELESS, "7", VOSKRES_SUCCESS, "x"); },
         false, ""},
        {"capability as a flag", [&] { return facade->sendCapability(TECH_CARPLAY_WIRELESS, "7", true, "Ph\tone"); },
         true, "informFromCore (5, 13, 900, '7', 4, 'Phone', true, '')"},
        {"role switch sends nothing", [&] { return facade->sendRoleswitchStarted("7", TECH_CARPLAY_WIRED); }, true, ""},
        {"disable Bluetooth with another request", [&] { return facade->sendReqDisableBT(CLIENT_CORE_CARPLAY, COREREQ_GET_DEVID, "AA"); },
         false, ""},
        {"disable Bluetooth, caller's type", [&] { return facade->sendReqDisableBT(CLIENT_CORE_ANDROIDAUTO, COREREQ_DISABLE_BT, "AA:BB:CC:DD:EE:01"); },
         true, "actionFromCore (202, 0, 'AA:BB:CC:DD:EE:01', false, '')"},
        {"Wi-Fi start with a bad id", [&] { return facade->sendReqWifiStart(CLIENT_CORE_CARPLAY, "x1"); }, false, ""},
        {"Wi-Fi start", [&] { return facade->sendReqWifiStart(CLIENT_CORE_CARPLAY, "7"); },
         true, "actionFromCore (201, 5, '7', false, '')"},
        {"user switch, no id check", [&] { return facade->sendReqUserSwitch(CLIENT_CORE_CARPLAY, "", true); },
         true, "actionFromCore (201, 4, '', true, '')"},
    };
    std::vector<std::string> expected;
    for (const Case& entry : cases) {
        EXPECT_EQ(entry.send(), entry.result) << entry.what;
        if (!entry.call.empty()) {
            expected.push_back(entry.call);
        }
    }
    // A last report marks the end: everything before it has passed the bus by then.
    ASSERT_TRUE(facade->sendUsbSerial("999", "END"));
    expected.push_back("informFromCore (7, 13, 900, '999', 30, 'END', true, '')");
    ASSERT_TRUE(monitor.waitForCall(expected.back())) << testing::PrintToString(monitor.calls());
    EXPECT_EQ(coreCalls(monitor), expected);
}

TEST_F(CoreEngineBusTest, NothingIsSentOrQueuedBeforeTheDaemonIsThere)
{
    BusMonitor monitor(mBus.address());
    static RecordingCore core;
    QlmComProxyCoreEngine* facade = QlmComProxyCoreEngine::getInstance(CLIENT_CORE_ANDROIDAUTO, "aa", &core);
    ASSERT_TRUE(facade->doInitialize());
    ASSERT_TRUE(core.waitForEntry("ready false"));
    EXPECT_FALSE(facade->sendUsbSerial("1", "EARLY"));
    std::string deviceId = "kept";
    EXPECT_FALSE(facade->sendReqGetDeviceIdSync(CLIENT_CORE_ANDROIDAUTO, COREREQ_GET_DEVID, TECH_ANDROIDAUTO_WIRED,
                                                deviceId));
    EXPECT_EQ(deviceId, "kept");

    startTarq();
    ASSERT_TRUE(core.waitForEntry("ready true"));
    EXPECT_TRUE(facade->sendUsbSerial("1", "LATE"));
    ASSERT_TRUE(monitor.waitForCall("informFromCore (7, 13, 900, '1', 30, 'LATE', true, '')"));
    EXPECT_EQ(coreCalls(monitor), std::vector<std::string>{"informFromCore (7, 13, 900, '1', 30, 'LATE', true, '')"});
}

TEST_F(CoreEngineBusTest, QuestionsAreAnsweredByTheDaemonOrRefusedBeforeTheCall)
{
    startTarq();
    BusMonitor monitor(mBus.address());
    static RecordingCore core;
    QlmComProxyCoreEngine* facade = registeredCore(CLIENT_CORE_CARPLAY, "cp", core);

    // By technology: the client type and text come from the technology, whatever the caller passes.
    std::string deviceId = "old";
    EXPECT_TRUE(facade->sendReqGetDeviceIdSync(CLIENT_APP, COREREQ_GET_DEVID, TECH_CARPLAY_WIRED, deviceId));
    EXPECT_EQ(deviceId, "");
    // Refused before any call: another question, a technology without such a query.
    EXPECT_FALSE(facade->sendReqGetDeviceIdSync(CLIENT_CORE_CARPLAY, COREREQ_GET_WIFI_CREDENTIALS, TECH_CARPLAY_WIRED,
                                                deviceId));
    EXPECT_FALSE(facade->sendReqGetDeviceIdSync(CLIENT_CORE_CARPLAY, COREREQ_GET_DEVID, TECH_HICAR_WIRELESS, deviceId));
    // By Bluetooth address, with the caller's type; no phone has a session, so the daemon
    // answers with an empty id, which is an answer.
    deviceId = "old";
    EXPECT_TRUE(facade->sendReqGetDeviceIdSync(CLIENT_CORE_CARPLAY, COREREQ_GET_DEVID, TECH_CARPLAY_WIRELESS,
                                               "AA:BB:CC:DD:EE:01", deviceId));
    EXPECT_EQ(deviceId, "");
    // The daemon holds no credentials yet: the single form fails, the list form keeps what the
    // list held and answers for it.
    WIFI_CREDENTIALS_s credentials;
    credentials.mSsid = "kept";
    EXPECT_FALSE(facade->sendReqGetWifiCredentialsSync(CLIENT_CORE_CARPLAY, COREREQ_GET_WIFI_CREDENTIALS, credentials));
    EXPECT_EQ(credentials.mSsid, "kept");
    std::list<WIFI_CREDENTIALS_s> list(2);
    EXPECT_TRUE(facade->sendReqGetWifiCredentialsSyncEx(CLIENT_CORE_CARPLAY, COREREQ_GET_WIFI_CREDENTIALS, list));
    EXPECT_EQ(list.size(), 2u);
    // The daemon does not serve the head unit's address: an error reply, the output untouched.
    std::string address = "kept";
    EXPECT_FALSE(facade->sendReqGetHUBTMacAddressSync(CLIENT_CORE_CARPLAY, COREREQ_GET_HU_BT_MAC, address));
    EXPECT_EQ(address, "kept");
    EXPECT_FALSE(facade->sendReqGetHUBTMacAddressSync(CLIENT_CORE_CARPLAY, COREREQ_GET_DEVID, address));

    ASSERT_TRUE(monitor.waitForCall("actionFromCore (201, 3, '', false, '')"));
    EXPECT_EQ(coreCalls(monitor), (std::vector<std::string>{
                                      "actionFromCore (201, 1, 'unsupport_wireless', false, '')",
                                      "actionFromCore (201, 1, 'support_wireless', false, 'AA:BB:CC:DD:EE:01')",
                                      "actionFromCore (201, 2, '', false, '')",
                                      "actionFromCore (201, 2, '', false, '')",
                                      "actionFromCore (201, 3, '', false, '')",
                                  }));
}

TEST_F(CoreEngineBusTest, ExampleCoreRegistersWithTheDaemonAndEndsOnSigterm)
{
    startTarq();
    ChildProcess example(EXAMPLE_PROGRAM);
    ASSERT_TRUE(example.waitForLine("daemon ready, registered")) << example.output();
    EXPECT_TRUE(example.waitForLine("phone on wired CarPlay: ''")) << example.output();
    example.sendSignal(SIGTERM);
    const auto status = example.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited && status->code == 0) << example.output();
}

// A known iPhone has a wireless CarPlay session, as its CarPlay core reported it; an
// application (through the library's application facade) asks to end it. The daemon hands the
// disconnect to the CarPlay core, whose answer completes the application's request. The Android
// Auto core of the same process shares the bus connection but is not asked.
class CoreSessionTest : public CoreEngineBusTest {
protected:
    void SetUp() override
    {
        seedKnownPhone("1", TECH_CARPLAY_WIRELESS, "AA:BB:CC:DD:EE:01");
        startTarq();
        mMonitor = std::make_unique<BusMonitor>(mBus.address());
        mCarPlay = registeredCore(CLIENT_CORE_CARPLAY, "cp", mCarPlayCore);
        registeredCore(CLIENT_CORE_ANDROIDAUTO, "aa", mAndroidAutoCore);
        mApp = QlmComProxyApp::getInstance(CLIENT_APP, "hmi", &mAppCallbacks);
        ASSERT_TRUE(mApp->doInitialize());
        ASSERT_TRUE(mAppCallbacks.waitFor("ready 1"));
        ASSERT_TRUE(mCarPlay->responseConnectDone(VOSKRES_SUCCESS, "1", TECH_CARPLAY_WIRELESS, "Phone", ""));
        // Once the bus has passed the report on, the daemon takes it before anything sent later.
        ASSERT_TRUE(mMonitor->waitForCall("informFromCore (0, 1, 0, '1', 4, 'Phone', true, '')"));
    }

    void requestStop() { ASSERT_TRUE(mApp->doServiceDisconnect("1", TECH_CARPLAY_WIRELESS)); }

    // Callback objects live as long as the facades that hold them: for the whole process.
    static RecordingCore& recorder(int index)
    {
        static RecordingCore cores[2];
        return cores[index];
    }
    static qlmtest::RecordingApp& appRecorder()
    {
        static qlmtest::RecordingApp app;
        return app;
    }

    // The daemon's disconnect as the CarPlay core receives it: over the air, by Bluetooth address.
    static constexpr const char* kSessionAction = "disconnectWireless 4 1 AA:BB:CC:DD:EE:01 0";

    RecordingCore& mCarPlayCore = recorder(0);
    RecordingCore& mAndroidAutoCore = recorder(1);
    QlmComProxyCoreEngine* mCarPlay = nullptr;
    std::unique_ptr<BusMonitor> mMonitor;
    qlmtest::RecordingApp& mAppCallbacks = appRecorder();
    QlmComProxyApp* mApp = nullptr;
};

// Its cases need a process of their own: the library's facades are one instance per client type
// for the whole process, registered once with the daemon, with no reset.
ZORV_ISOLATED_CASES("CoreSessionTest.*");

TEST_F(CoreSessionTest, TheCoreAnswersTheDaemonsSessionAction)
{
    requestStop();
    ASSERT_TRUE(mCarPlayCore.waitForEntry(kSessionAction)) << testing::PrintToString(mCarPlayCore.entries());
    ASSERT_TRUE(mCarPlay->sendDisconnectDone(VOSKRES_SUCCESS, "1", TECH_CARPLAY_WIRELESS));
    ASSERT_TRUE(mAppCallbacks.waitFor("disconnect 1 4 0"));
    EXPECT_EQ(mAppCallbacks.count("disconnect 1 4 0"), 1u);
    EXPECT_EQ(mCarPlayCore.entries(), (std::vector<std::string>{"ready true", kSessionAction}));
    EXPECT_EQ(mAndroidAutoCore.entries(), std::vector<std::string>{"ready true"});
}

// Counts the signals of one member that reach the process's bus connection, whoever sends
// them. Its subscription is made after the facades' ones, so when it has seen a signal the
// facades have had their turn with it.
class SignalWitness {
public:
    explicit SignalWitness(const char* member)
    {
        mConnection = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
        zorv::test::handOverToGlib();
        mId = g_dbus_connection_signal_subscribe(mConnection, nullptr, kBusName, member, kPath, nullptr,
                                                 G_DBUS_SIGNAL_FLAGS_NONE, &SignalWitness::onSignal, this, nullptr);
    }
    ~SignalWitness()
    {
        g_dbus_connection_signal_unsubscribe(mConnection, mId);
        g_object_unref(mConnection);
    }
    SignalWitness(const SignalWitness&) = delete;
    SignalWitness& operator=(const SignalWitness&) = delete;

    std::string uniqueName() const { return g_dbus_connection_get_unique_name(mConnection); }
    ::testing::AssertionResult waitForCount(int count)
    {
        if (waitFor([&] { return mCount.load() >= count; })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "only " << mCount.load() << " signals came";
    }

private:
    static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                         gpointer self)
    {
        zorv::test::takeOverFromGlib();
        ++static_cast<SignalWitness*>(self)->mCount;
    }

    GDBusConnection* mConnection = nullptr;
    guint mId = 0;
    std::atomic<int> mCount{0};
};

TEST_F(CoreSessionTest, ASignalFromAnotherConnectionImitatingTheDaemonIsIgnored)
{
    SignalWitness witness("actionToCoreWireless");
    GDBusConnection* imitator = tarq::test::connectToBus(mBus.address());
    ASSERT_NE(imitator, nullptr);
    GError* error = nullptr;
    ASSERT_TRUE(g_dbus_connection_emit_signal(imitator, witness.uniqueName().c_str(), kPath, kBusName,
                                              "actionToCoreWireless",
                                              g_variant_new("(uusssuu)", 3U, 4U, "1", "fake0", "66:66:66:66:66:66", 0U, 0U),
                                              &error));
    ASSERT_TRUE(g_dbus_connection_flush_sync(imitator, nullptr, &error));
    ASSERT_TRUE(witness.waitForCount(1));
    EXPECT_EQ(mCarPlayCore.entries(), std::vector<std::string>{"ready true"});

    // The daemon's own signal of the same kind is taken.
    requestStop();
    ASSERT_TRUE(witness.waitForCount(2));
    ASSERT_TRUE(mCarPlayCore.waitForEntry(kSessionAction));
    EXPECT_EQ(mCarPlayCore.entries(),
              (std::vector<std::string>{"ready true", kSessionAction}));
    g_dbus_connection_close_sync(imitator, nullptr, nullptr);
    g_object_unref(imitator);
}

} // namespace
