// Which core callback each of the daemon's core signals reaches, with which arguments, and
// which signals a core facade leaves alone: one table of signals and what the core hears.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "libqlm/src/core/ImplQlmComProxyCoreEngine.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestIsolation.h"

namespace {

using Impl = QlmComProxyCoreEngine::ImplQlmComProxyCoreEngine;

// Writes down every call, one line each, with its arguments in order.
class RecordingCallbacks : public QlmCallBackCoreEngine {
public:
    // Each line starts with a word for the callback, followed by the arguments with a space
    // between them. Of the eleven fields in the signal only five arrive here; technology, device
    // id, address, condition and reason are not passed on.
    void onRcvFindTechnology(const unsigned& vendorId, const unsigned& productId, const unsigned& portNum,
                             const std::string& serial, const std::string& devNode) override
    {
        add("find " + n(vendorId) + " " + n(productId) + " " + n(portNum) + " " + serial + " " + devNode);
    }
    // Nine of the eleven fields arrive. In the wired connect row the signal ends with 2, 6 and the
    // line ends with 2: the condition is passed and the reason is not.
    void onRcvReqConnect(const TECHNOLOGY_e& technology, const std::string& deviceId, const unsigned& vendorId,
                         const unsigned& productId, const unsigned& portNum, const std::string& serial,
                         const std::string& devNode, const std::string& macAddress,
                         const CONNECT_CONDITION_e& cond) override
    {
        add("connect " + n(technology) + " " + deviceId + " " + n(vendorId) + " " + n(productId) + " " + n(portNum) +
            " " + serial + " " + devNode + " " + macAddress + " " + n(cond));
    }
    // The device id comes before the technology here, the other way round from the wired connect,
    // so the row for technology 4 and device 7 reads "7 4".
    void onRcvReqConnectWireless(const std::string& deviceId, const TECHNOLOGY_e& technology,
                                 const std::string& devicePath, const std::string& macAddress,
                                 const CONNECT_CONDITION_e& cond) override
    {
        add("connectWireless " + deviceId + " " + n(technology) + " " + devicePath + " " + macAddress + " " + n(cond));
    }
    // The reason takes the place of the address and condition: the signal tail 'M', 0, 6 becomes
    // just 6.
    void onRcvReqDisconnect(const TECHNOLOGY_e& technology, const std::string& deviceId, const unsigned& vendorId,
                            const unsigned& productId, const unsigned& portNum, const std::string& serial,
                            const std::string& devNode, const VOSK_DISCONN_REASON_e& reason) override
    {
        add("disconnect " + n(technology) + " " + deviceId + " " + n(vendorId) + " " + n(productId) + " " +
            n(portNum) + " " + serial + " " + devNode + " " + n(reason));
    }
    // One argument carries either the path or the address, depending on the technology. With
    // 'path' and 'mac' in the signal, technology 6 gives "path", while 4, 16 and 2 give "mac".
    void onRcvReqDisconnectWireless(const TECHNOLOGY_e& technology, const std::string& deviceId,
                                    const std::string& address, const VOSK_DISCONN_REASON_e& reason) override
    {
        add("disconnectWireless " + n(technology) + " " + deviceId + " " + address + " " + n(reason));
    }
    void onRcvReqDone(const CORE_REQUEST_e& request, const VOSK_RESULT_e& result,
                      const std::string& information) override
    {
        add("done " + n(request) + " " + n(result) + " " + information);
    }
    // The check uses only technology, device id, vendor and product; port, serial and device node
    // stay behind.
    void onRcvReqCheckCapability(const TECHNOLOGY_e& technology, const std::string& deviceId,
                                 const unsigned& vendorId, const unsigned& productId) override
    {
        add("checkCapability " + n(technology) + " " + deviceId + " " + n(vendorId) + " " + n(productId));
    }
    void onRcvReqCheckCapabilityWireless(const std::string& deviceId, const TECHNOLOGY_e& technology,
                                         const std::string& devicePath, const std::string& macAddress,
                                         const WIFI_CREDENTIALS_s& credentials) override
    {
        // The network name is enough to tell which record was passed, and no password enters the
        // recorded lines.
        add("checkWireless " + deviceId + " " + n(technology) + " " + devicePath + " " + macAddress + " " +
            credentials.mSsid);
    }
    void onRcvReqCheckCapabilityWirelessEx(const std::string& deviceId, const TECHNOLOGY_e& technology,
                                           const std::string& devicePath, const std::string& macAddress,
                                           const std::list<WIFI_CREDENTIALS_s>& credentialsList) override
    {
        // The names are joined with commas in list order, so the text shows both how many records
        // arrived and their order: "car,car5".
        std::string ssids;
        for (const WIFI_CREDENTIALS_s& record : credentialsList) {
            ssids += (ssids.empty() ? "" : ",") + record.mSsid;
        }
        add("checkWirelessEx " + deviceId + " " + n(technology) + " " + devicePath + " " + macAddress + " " + ssids);
    }
    void onRcvInfoLinkLoss(const std::string& information) override { add("linkLoss " + information); }
    void onRcvChangedDeviceID(const std::string& removed, const std::string& remaining) override
    {
        add("changedId " + removed + " " + remaining);
    }
    // The state is recorded as its number; notice 13 arrives as state 0 and notice 14 as state 1.
    void onRcvDeviceStatusChanged(const DEVICE_STATE_e& state, const std::string& deviceId) override
    {
        add("status " + n(state) + " " + deviceId);
    }
    void onRcvNotice(const VOSK_NOTICE_e& notice, const std::string& information, const TECHNOLOGY_e& technology,
                     const std::string& additional) override
    {
        // The brackets make an empty last argument visible: "[]" instead of a trailing space.
        add("notice " + n(notice) + " " + information + " " + n(technology) + " [" + additional + "]");
    }

    // Kept in call order, which the tests compare as well.
    std::vector<std::string> lines;

private:
    template <typename Number>
    static std::string n(Number value)
    {
        // The cast lets one helper take both enumerations and unsigned values, and picks a single
        // std::to_string overload for them.
        return std::to_string(static_cast<unsigned long>(value));
    }
    void add(std::string line) { lines.push_back(std::move(line)); }
};

// One signal as a core facade receives it, and what its callback object must hear. An empty heard
// list is a claim too: the signal must cause no call at all.
struct Case {
    // The test name is made from the letters and digits of this text, so two rows must differ in
    // more than spaces and punctuation.
    const char* what;
    CLIENT_TYPE_e core;
    const char* signal;
    const char* type;
    const char* parameters;
    std::vector<std::string> heard;
};

const char* const kActionType = "(uusuuusssuu)";
const char* const kWirelessType = "(uusssuu)";
// The two passwords differ so that the log test at the end can search for each record's password
// separately.
const char* const kCredentials =
    "('12', 4, 'wlan0', 'AA:BB:CC:DD:EE:01', [('car', 'secret1', byte 36, 3, 7000, '192.168.1.1', 'b1'), "
    "('car5', 'secret2', byte 149, 2, 7001, '192.168.1.2', 'b2')])";

// In the action rows the first number selects the action and the second the technology. Wired, 0,
// 1, 3 and 6 reach a callback and 2 does not; wireless, 1 and 3 do and 5 does not. An action that
// is served still stays silent when the technology belongs to another core, as 5 does for Android
// Auto. The last number of a technology notice is text: '5' is CarPlay's alone, but 'abc' becomes
// 0, which has no owner, so Android Auto hears it.
const Case kCases[] = {
    {"find technology", CLIENT_CORE_CARPLAY, "actionToCore", kActionType,
     "(0, 5, '', 1452, 4776, 1, 'SER1', '/dev/bus/usb/001/004', '', 0, 0)",
     {"find 1452 4776 1 SER1 /dev/bus/usb/001/004"}},
    {"wired connect: nine fields, no reason", CLIENT_CORE_CARPLAY, "actionToCore", kActionType,
     "(1, 5, '7', 1452, 4776, 1, 'SER1', '/dev/n', 'AA:BB:CC:DD:EE:01', 2, 6)",
     {"connect 5 7 1452 4776 1 SER1 /dev/n AA:BB:CC:DD:EE:01 2"}},
    {"wired disconnect", CLIENT_CORE_ANDROIDAUTO, "actionToCore", kActionType,
     "(3, 7, '7', 1, 2, 3, 'S', '/dev/n', 'M', 0, 6)", {"disconnect 7 7 1 2 3 S /dev/n 6"}},
    {"wired capability", CLIENT_CORE_CARPLAY, "actionToCore", kActionType,
     "(6, 5, '7', 1, 2, 3, 'S', '/dev/n', 'M', 0, 0)", {"checkCapability 5 7 1 2"}},
    {"iAP2 connect is no core action", CLIENT_CORE_CARPLAY, "actionToCore", kActionType,
     "(2, 5, '7', 1, 2, 3, 'S', '/dev/n', 'M', 0, 0)", {}},
    {"another core's technology", CLIENT_CORE_ANDROIDAUTO, "actionToCore", kActionType,
     "(1, 5, '7', 1, 2, 3, 'S', '/dev/n', 'M', 0, 0)", {}},
    {"wireless connect", CLIENT_CORE_CARPLAY, "actionToCoreWireless", kWirelessType,
     "(1, 4, '7', 'path', 'AA:BB:CC:DD:EE:01', 1, 0)", {"connectWireless 7 4 path AA:BB:CC:DD:EE:01 1"}},
    {"wireless Android Auto disconnect takes the path", CLIENT_CORE_ANDROIDAUTO, "actionToCoreWireless",
     kWirelessType, "(3, 6, '7', 'path', 'mac', 0, 2)", {"disconnectWireless 6 7 path 2"}},
    {"wireless CarPlay disconnect takes the address", CLIENT_CORE_CARPLAY, "actionToCoreWireless", kWirelessType,
     "(3, 4, '7', 'path', 'mac', 0, 2)", {"disconnectWireless 4 7 mac 2"}},
    {"wireless iPod disconnect takes the address", CLIENT_CORE_CARPLAY, "actionToCoreWireless", kWirelessType,
     "(3, 16, '7', 'path', 'mac', 0, 0)", {"disconnectWireless 16 7 mac 0"}},
    {"serial-port disconnect takes the address", CLIENT_CORE_ANDROIDAUTO, "actionToCoreWireless", kWirelessType,
     "(3, 2, '7', 'path', 'mac', 0, 0)", {"disconnectWireless 2 7 mac 0"}},
    {"wireless HiCar disconnect is not served", CLIENT_CORE_HICAR, "actionToCoreWireless", kWirelessType,
     "(3, 14, '7', 'path', 'mac', 0, 0)", {}},
    {"wireless abort is no core action", CLIENT_CORE_CARPLAY, "actionToCoreWireless", kWirelessType,
     "(5, 4, '7', 'path', 'mac', 0, 0)", {}},
    {"capability check: all records, then the first", CLIENT_CORE_CARPLAY, "checkCapability", "(sussa(ssyuuss))",
     kCredentials,
     {"checkWirelessEx 12 4 wlan0 AA:BB:CC:DD:EE:01 car,car5", "checkWireless 12 4 wlan0 AA:BB:CC:DD:EE:01 car"}},
    {"capability check without credentials", CLIENT_CORE_CARPLAY, "checkCapability", "(sussa(ssyuuss))",
     "('12', 4, 'wlan0', 'AA', @a(ssyuuss) [])", {}},
    {"capability check for another core", CLIENT_CORE_ANDROIDAUTO, "checkCapability", "(sussa(ssyuuss))",
     kCredentials, {}},
    {"request done nobody asked for", CLIENT_CORE_CARPLAY, "coreRequestDone", "(uus)", "(0, 0, 'mac')", {}},
    {"link loss", CLIENT_CORE_MIRRORLINK, "noticeToCoreLinkLoss", "(s)", "('02:00:00:00:00:09',)",
     {"linkLoss 02:00:00:00:00:09"}},
    {"changed device id", CLIENT_CORE_CARPLAY, "noticeToCore", "(uss)", "(6, '3', '4')", {"changedId 3 4"}},
    {"device status 13", CLIENT_CORE_CARPLAY, "noticeToCore", "(uss)", "(13, '7', '')", {"status 0 7"}},
    {"device status 14", CLIENT_CORE_CARPLAY, "noticeToCore", "(uss)", "(14, '7', '')", {"status 1 7"}},
    {"technology notice for this core", CLIENT_CORE_CARPLAY, "noticeToCore", "(uss)", "(22, 'x', '5')",
     {"notice 22 x 5 []"}},
    {"technology notice for another core", CLIENT_CORE_ANDROIDAUTO, "noticeToCore", "(uss)", "(22, 'x', '5')", {}},
    {"technology notice without a number", CLIENT_CORE_ANDROIDAUTO, "noticeToCore", "(uss)", "(22, 'x', 'abc')",
     {"notice 22 x 0 []"}},
    {"notice outside the table", CLIENT_CORE_CARPLAY, "noticeToCore", "(uss)", "(7, '3', '4')", {}},
    {"signal of another facade", CLIENT_CORE_CARPLAY, "noticeToApp", "(usi)", "(0, '', 0)", {}},
    {"parameters of another type", CLIENT_CORE_CARPLAY, "actionToCore", kWirelessType,
     "(1, 4, '7', 'path', 'mac', 0, 0)", {}},
};

// The fixture holds no state; each row becomes a test of its own with a fresh recorder and facade,
// so no row can influence the next.
class CoreSignalDispatchTest : public ::testing::TestWithParam<Case> {};

TEST_P(CoreSignalDispatchTest, TheCoreHearsWhatTheSignalAsksFor)
{
    const Case& entry = GetParam();
    RecordingCallbacks callbacks;
    // The first argument can be null because the signal is handed straight to dispatch and nothing
    // is sent.
    Impl impl(nullptr, entry.core, "[test]", &callbacks);
    GVariant* parameters = g_variant_parse(G_VARIANT_TYPE(entry.type), entry.parameters, nullptr, nullptr, nullptr);
    // A mistake in a row's text ends the test here, so that it is not taken for a signal that was
    // rightly ignored.
    ASSERT_NE(parameters, nullptr) << entry.parameters;
    impl.dispatch(entry.signal, parameters);
    // The test still owns the parameters after dispatch and gives them back. The recorded lines
    // are strings of their own, so they can be compared afterwards.
    g_variant_unref(parameters);
    // Comparing the whole list catches a missing, an extra and a reordered call. The capability
    // check depends on this: the list callback must come before the one for the first record.
    EXPECT_EQ(callbacks.lines, entry.heard);
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique, so
// the other characters are left out. "link loss" becomes "linkloss".
INSTANTIATE_TEST_SUITE_P(Signals, CoreSignalDispatchTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c != '\0'; ++c) {
                                 // The cast is needed because isalnum is undefined for a negative
                                 // char.
                                 if (std::isalnum(static_cast<unsigned char>(*c)) != 0) {
                                     name += *c;
                                 }
                             }
                             return name;
                         });

// A request's answer reaches the facade that asked, once per request.
TEST(CoreRequestDoneTest, GoesToTheFacadeThatAskedOncePerRequest)
{
    RecordingCallbacks asker;
    // The second facade never announces a request, so it must stay silent although it is given the
    // same answers.
    RecordingCallbacks other;
    Impl askingImpl(nullptr, CLIENT_CORE_CARPLAY, "[cp]", &asker);
    Impl otherImpl(nullptr, CLIENT_CORE_ANDROIDAUTO, "[aa]", &other);
    // This registers the wait for an answer to the request. Without it the answer is ignored, as
    // the row "request done nobody asked for" shows.
    askingImpl.awaitRequestDone(COREREQ_DISABLE_BT);
    // g_variant_new returns a floating reference. Sinking it makes the value the test's own, so
    // that it outlives the four dispatches and is released once.
    GVariant* done = g_variant_ref_sink(g_variant_new("(uus)", 0U, 0U, "AA:BB:CC:DD:EE:01"));
    // The first round uses up the announced request; the second brings the same answer again and
    // must find nobody waiting.
    for (int round = 0; round < 2; ++round) {
        askingImpl.dispatch("coreRequestDone", done);
        otherImpl.dispatch("coreRequestDone", done);
    }
    g_variant_unref(done);
    // Two answers were dispatched to the asker but only one line is recorded. Its "0 0" is the
    // request number followed by the result.
    EXPECT_EQ(asker.lines, std::vector<std::string>{"done 0 0 AA:BB:CC:DD:EE:01"});
    EXPECT_TRUE(other.lines.empty());
}

// Without a callback object every signal is dropped after its log line.
TEST(CoreSignalWithoutCallbackTest, IsDropped)
{
    Impl impl(nullptr, CLIENT_CORE_CARPLAY, "[cp]", nullptr);
    // The whole table is run through, so the null callback meets served, ignored and undecodable
    // signals alike. There is nothing to compare; the test passes if dispatch returns from each of
    // them.
    for (const Case& entry : kCases) {
        GVariant* parameters = g_variant_parse(G_VARIANT_TYPE(entry.type), entry.parameters, nullptr, nullptr, nullptr);
        ASSERT_NE(parameters, nullptr);
        impl.dispatch(entry.signal, parameters);
        g_variant_unref(parameters);
    }
}

// The credentials of a capability check are written to the log record by record, with their
// passwords masked. The check runs in a process of its own whose log goes to a file.
TEST(CoreCredentialLogTest, NoLineHoldsAPasswordInClear)
{
    // The file lies in the test run's own base directory, away from any regular log.
    const std::string logFile = zorv::test::isolatedSettings().baseDir + "/credentials.log";
    // The child is this same test binary, found through /proc/self/exe, and runs a single row of
    // the table. The log file is chosen through the child's environment, which leaves the logging
    // of the current process as it is.
    zorv::test::ChildProcess check(
        std::filesystem::read_symlink("/proc/self/exe").string(),
        {"--gtest_filter=Signals/CoreSignalDispatchTest.TheCoreHearsWhatTheSignalAsksFor/"
         "capabilitycheckallrecordsthenthefirst"},
        {"PLUMEX_LOG_FILE=" + logFile});
    const auto status = check.waitForExit();
    // The status is optional and may be read only when it holds a value.
    ASSERT_TRUE(status.has_value());
    // A child that was ended by a signal or whose own expectations failed has proved nothing about
    // the log, so its output is shown and the test stops.
    ASSERT_TRUE(status->exited && status->code == 0) << check.output();
    std::ifstream file(logFile);
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // This has to be checked along with the passwords: an empty or missing log would pass the two
    // searches below. Index 1 is the second record, so the line also shows that logging goes on
    // past the first.
    EXPECT_NE(log.find("wifiCredentialsList[1]'s Info. ssid:car5, password:"), std::string::npos) << log;
    // Both records are searched for, because masking only the first would still leave the second
    // password readable.
    EXPECT_EQ(log.find("secret1"), std::string::npos);
    EXPECT_EQ(log.find("secret2"), std::string::npos);
}

} // namespace
