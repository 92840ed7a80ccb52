// The running daemon seen from outside: its interface on a private system bus, through the
// `gdbus` tool and through GIO clients of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tarq/communicator/tests/BusClient.h"
#include "tarq/communicator/tests/BusThread.h"
#include "tarq/communicator/tests/InterfaceClient.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/WaitFor.h"

namespace {

using namespace std::chrono_literals;
using tarq::test::BusClient;
using tarq::test::connectToBus;
using tarq::test::InterfaceClient;
using zorv::test::ChildProcess;

constexpr const char* kBusName = "com.zorv.qlm_communicator";
constexpr const char* kPath = "/com/zorv/qlm_communicator";
constexpr unsigned kNobody = 65534;

// A member of the interface as introspection shows it: its argument names and types.
std::string describe(GDBusArgInfo** args)
{
    std::string text;
    for (GDBusArgInfo** arg = args; arg != nullptr && *arg != nullptr; ++arg) {
        text += std::string(text.empty() ? "" : ",") + (*arg)->name + ":" + (*arg)->signature;
    }
    return text;
}

// The daemon on a private system bus, started as a program of its own.
class TarqBusTest : public ::testing::Test {
protected:
    TarqBusTest()
    {
        std::ofstream(zorv::test::isolatedSettings().bootKpiFile) << "";
        mTarq = std::make_unique<ChildProcess>(TARQ_PROGRAM);
        BusClient bus(mBus.address());
        EXPECT_TRUE(zorv::test::waitFor([&] { return bus.nameHasOwner(kBusName); })) << mTarq->output();
    }

    // Runs `gdbus call` on the daemon's interface, as the given user when one is named.
    std::unique_ptr<ChildProcess> gdbusCall(const std::string& method, const std::vector<std::string>& args,
                                            unsigned uid = 0)
    {
        std::vector<std::string> argv{"call", "--system", "--dest", kBusName, "--object-path", kPath,
                                      "--method", std::string(kBusName) + "." + method};
        argv.insert(argv.end(), args.begin(), args.end());
        std::unique_ptr<ChildProcess> call;
        if (uid == 0) {
            call = std::make_unique<ChildProcess>("/usr/bin/gdbus", argv);
        } else {
            std::vector<std::string> asUser{"--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid),
                                            "--clear-groups", "/usr/bin/gdbus"};
            asUser.insert(asUser.end(), argv.begin(), argv.end());
            call = std::make_unique<ChildProcess>("/usr/bin/setpriv", asUser);
        }
        EXPECT_TRUE(call->waitForExit().has_value());
        return call;
    }

    zorv::test::PrivateDbus mBus;
    std::unique_ptr<ChildProcess> mTarq;
};

// Its cases need a process of their own: each starts the daemon on this process's data
// directory, boot-marker file and shared-memory names, which an earlier case's daemon leaves
// filled; a case meets them as a first start does.
ZORV_ISOLATED_CASES("TarqBusTest.*");

TEST_F(TarqBusTest, IntrospectionShowsTheFourteenMethodsAndSixteenSignals)
{
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    ASSERT_NE(connection, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(connection, kBusName, kPath, "org.freedesktop.DBus.Introspectable",
                                                  "Introspect", nullptr, G_VARIANT_TYPE("(s)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    ASSERT_NE(reply, nullptr) << (error != nullptr ? error->message : "");
    const gchar* xml = nullptr;
    g_variant_get(reply, "(&s)", &xml);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, &error);
    ASSERT_NE(node, nullptr);
    GDBusInterfaceInfo* interface = g_dbus_node_info_lookup_interface(node, kBusName);
    ASSERT_NE(interface, nullptr);

    std::map<std::string, std::string> methods;
    for (GDBusMethodInfo** method = interface->methods; *method != nullptr; ++method) {
        methods[(*method)->name] = describe((*method)->in_args) + " -> " + describe((*method)->out_args);
    }
    std::map<std::string, std::string> signals;
    for (GDBusSignalInfo** signal = interface->signals; *signal != nullptr; ++signal) {
        signals[(*signal)->name] = describe((*signal)->args);
    }
    EXPECT_TRUE(interface->properties == nullptr || interface->properties[0] == nullptr);

    const std::map<std::string, std::string> expectedMethods{
        {"registerMe", "type:u,name:s -> result:b"},
        {"actionFromApp", "action:u,deviceId:s,technology:u,deviceIdToReplace:s -> result:b"},
        {"informFromApp", "appInfo:u,param1:s,param2:s -> "},
        {"informFromCore",
         "coreInfo:u,request:u,result:u,deviceId:s,technology:u,strInfo1:s,boolInfo:b,strInfo2:s -> "},
        {"actionFromCore",
         "clientType:u,request:u,coreInfo:s,boolInfo:b,strInfo:s -> strResult:s,wifiCredentialsList:a(ssyuuss)"},
        {"actionFromBt", "requestType:u,requestData:s -> strResult:s,intResult:u"},
        {"informMediumOpMode", "medium:u,item:u,mode:u,wifiType:u -> "},
        {"sendControlMode", "mode:u,technology:u,item:u -> "},
        {"sendDeviceStatus",
         "technology:u,mediumStatus:u,sessionStatus:u,result:u,usbInfo:(uuuuuuusssu) -> "},
        {"sendBTInfo", "btInfoType:u,isOn:b,additionalInfo:s -> "},
        {"sendBTDeviceInfo", "macAddress:s,aliasName:s,connectionStatus:u -> "},
        {"sendBTServiceInfo", "macAddress:s,serviceType:u,connectionStatus:u,uuid:s,interfaceName:s -> "},
        {"sendBTDeviceList", "deviceListType:u,btDeviceList:a(ssua(uuss)) -> "},
        {"informFromBT", "responseType:u,macAddress:s,resultType:u,serviceType:u -> "},
    };
    const std::map<std::string, std::string> expectedSignals{
        {"appRequestDone", "appRequest:u,result:u,deviceId:s,technology:u"},
        {"checkFuncOpModeDone", "function:u,result:u"},
        {"noticeToApp", "notice:u,info1:s,info2:i"},
        {"noticeToCore", "noticeType:u,noticeInfo1:s,noticeInfo2:s"},
        {"actionToCore",
         "action:u,technology:u,deviceId:s,vendorId:u,productId:u,portNum:u,serial:s,devpath:s,macAddress:s,cond:u,"
         "reason:u"},
        {"actionToCoreWireless",
         "action:u,technology:u,deviceId:s,deviceSppNodePath:s,information:s,cond:u,reason:u"},
        {"checkCapability",
         "deviceId:s,technology:u,deviceSppNodepath:s,macBT:s,wifiCredentialsList:a(ssyuuss)"},
        {"coreRequestDone", "coreRequest:u,result:u,coreInfo:s"},
        {"noticeToCoreLinkLoss", "ip:s"},
        {"checkFuncOpModeToMedium", "medium:u,item:u"},
        {"noticeMediaToClient", "MediaDeviceList:a(uuussusssss)"},
        {"noticeMediaOneToClient", "technology:u,status:u,data:(ussusssss)"},
        {"noticeMediaSessionState", "technology:u,portNum:u,connectState:u"},
        {"noticeTechActiveInfo", "techActiveInfo:a(ub)"},
        {"actionToBT", "action:u,macAddress:s,infoType:u,serviceType:u,uuid:s,actionInfo:s"},
        {"noticeToBT", "noticeInfoType:u,macAddress:s,technology:u,connectionStatus:u,additionalInfo:s"},
    };
    EXPECT_EQ(methods, expectedMethods);
    EXPECT_EQ(signals, expectedSignals);

    g_dbus_node_info_unref(node);
    g_variant_unref(reply);
    g_object_unref(connection);
}

TEST_F(TarqBusTest, TheSixBluetoothMethodsAreDeclaredButUnknown)
{
    const std::map<std::string, std::vector<std::string>> calls{
        {"actionFromBt", {"1", "data"}},
        {"sendBTInfo", {"1", "true", "info"}},
        {"sendBTDeviceInfo", {"AA:BB:CC:DD:EE:FF", "alias", "1"}},
        {"sendBTServiceInfo", {"AA:BB:CC:DD:EE:FF", "1", "2", "uuid", "name"}},
        {"sendBTDeviceList", {"1", "@a(ssua(uuss)) []"}},
        {"informFromBT", {"1", "AA:BB:CC:DD:EE:FF", "2", "3"}},
    };
    for (const auto& [method, args] : calls) {
        const auto call = gdbusCall(method, args);
        EXPECT_TRUE(call->countLines("org.freedesktop.DBus.Error.UnknownMethod") > 0) << call->output();
        EXPECT_TRUE(call->countLines("Method " + method + " is not implemented on interface " + kBusName) > 0)
            << call->output();
    }
}

TEST_F(TarqBusTest, ACallWithTheWrongSignatureIsRefusedAsInvalidArgs)
{
    InterfaceClient client(mBus.address());
    std::string error;
    EXPECT_EQ(client.call("registerMe", g_variant_new("(ss)", "100", "app"), &error), "");
    EXPECT_EQ(error, "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(client.call("actionFromApp", g_variant_new("(us)", 0u, "device"), &error), "");
    EXPECT_EQ(error, "org.freedesktop.DBus.Error.InvalidArgs");
}

TEST_F(TarqBusTest, RegistrationAnswersWhetherTheClientWasTaken)
{
    InterfaceClient first(mBus.address());
    InterfaceClient second(mBus.address());
    struct Case {
        InterfaceClient& client;
        unsigned type;
        const char* name;
        bool accepted;
    };
    const Case cases[] = {
        {first, 100, "app", true},          {first, 100, "app", true},
        {second, 302, "media", true},       {first, 201, "core", true},
        {second, 201, "core", false},       {second, 100, "CarPlayCore", false},
        {first, 201, "core-renamed", true}, {second, 202, "aa-core", true},
        {first, 202, "aa-core", false},     {second, 300, "bt", true},
        {first, 400, "controller", true},   {first, 901, "nobody", false},
        {second, 301, "nobody", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.client.registerMe(c.type, c.name), c.accepted) << c.type << " " << c.name;
    }
    // Only the registered core of a kind may read the Wi-Fi credentials.
    std::string error;
    second.call("actionFromCore", g_variant_new("(uusbs)", 201u, 2u, "", FALSE, ""), &error);
    EXPECT_EQ(error, "org.freedesktop.DBus.Error.AccessDenied");
    EXPECT_EQ(first.call("actionFromCore", g_variant_new("(uusbs)", 201u, 2u, "", FALSE, ""), &error), "('', @a(ssyuuss) [])");
}

TEST_F(TarqBusTest, HundredConcurrentRegistrationsGetOneReplyEach)
{
    constexpr int kConnections = 4;
    constexpr int kCallsEach = 25;
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    struct Tally {
        int replies = 0;
        int accepted = 0;
    } tally;
    GDBusConnection* connections[kConnections];
    for (int c = 0; c < kConnections; ++c) {
        connections[c] = connectToBus(mBus.address());
    }
    for (int c = 0; c < kConnections; ++c) {
        for (int i = 0; i < kCallsEach; ++i) {
            const std::string name = "app-" + std::to_string(c) + "-" + std::to_string(i);
            g_dbus_connection_call(
                connections[c], kBusName, kPath, kBusName, "registerMe", g_variant_new("(us)", 100u, name.c_str()),
                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 30000, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer data) {
                    auto* counts = static_cast<Tally*>(data);
                    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                    ++counts->replies;
                    if (reply != nullptr) {
                        gboolean accepted = FALSE;
                        g_variant_get(reply, "(b)", &accepted);
                        counts->accepted += accepted ? 1 : 0;
                        g_variant_unref(reply);
                    }
                },
                &tally);
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + zorv::test::kEventLimit;
    while (tally.replies < kConnections * kCallsEach && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(context, FALSE);
        std::this_thread::sleep_for(1ms);
    }
    // Nothing more arrives after the last reply.
    for (int spin = 0; spin < 50; ++spin) {
        g_main_context_iteration(context, FALSE);
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(tally.replies, kConnections * kCallsEach);
    EXPECT_EQ(tally.accepted, kConnections * kCallsEach);
    for (GDBusConnection* connection : connections) {
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

TEST_F(TarqBusTest, ACoreThatLeavesTheBusFreesItsPlace)
{
    auto holder = std::make_unique<InterfaceClient>(mBus.address());
    InterfaceClient successor(mBus.address());
    ASSERT_TRUE(holder->registerMe(202, "aa-core"));
    EXPECT_FALSE(successor.registerMe(202, "aa-core"));
    const std::string holderName = holder->uniqueName();

    holder.reset();
    EXPECT_TRUE(mTarq->waitForLine("The client left the bus and is unregistered: " + holderName));
    EXPECT_TRUE(successor.registerMe(202, "aa-core"));
}

TEST_F(TarqBusTest, AnotherUserIsRefusedByTheBusPolicy)
{
    const auto call = gdbusCall("registerMe", {"100", "app"}, kNobody);
    EXPECT_TRUE(call->countLines("org.freedesktop.DBus.Error.AccessDenied") > 0) << call->output();
    EXPECT_EQ(mTarq->countLines("gdbus_registerMe() sender:"), 0U);

    const auto asRoot = gdbusCall("registerMe", {"100", "app"});
    EXPECT_TRUE(asRoot->countLines("(true,)") > 0) << asRoot->output();
}

// The connection that start-up opens early is the one that owns the name: the daemon keeps no
// second connection on the bus.
TEST_F(TarqBusTest, TheNameIsOwnedOnTheDaemonsOnlyBusConnection)
{
    BusClient bus(mBus.address());
    const std::vector<std::string> connections = bus.connectionsOfProcess(mTarq->pid());
    ASSERT_EQ(connections.size(), 1U) << mTarq->output();
    EXPECT_EQ(connections.front(), bus.nameOwner(kBusName));
}

TEST_F(TarqBusTest, ABusThatGoesAwayDoesNotEndTheDaemon)
{
    mBus.stop();
    EXPECT_TRUE(mTarq->waitForLine("[COMM] DBus name lost. TID:")) << mTarq->output();
    // The closed connection is left to the name recovery; nothing ends the process.
    EXPECT_FALSE(mTarq->waitForExit(2s).has_value()) << mTarq->output();
    EXPECT_EQ(mTarq->countLines("TARQ received SIGTERM"), 0U);
}

TEST_F(TarqBusTest, SigtermEndsTheDaemonWithCodeZeroAndFreesTheName)
{
    InterfaceClient client(mBus.address());
    ASSERT_TRUE(client.registerMe(100, "app"));
    mTarq->sendSignal(SIGTERM);
    const auto status = mTarq->waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    BusClient bus(mBus.address());
    EXPECT_TRUE(zorv::test::waitFor([&] { return !bus.nameHasOwner(kBusName); }));
}

} // namespace
