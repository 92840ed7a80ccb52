// Tests of QlmUtilSwitches.
#include "testsupport/LogMatchers.h"
#include "tarq/util/QlmUtil.h"

#include <gmock/gmock.h>

#include <functional>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/plumex/LogCapture.h"
#include "tarq/util/tests/LineCase.h"
#include "platform/plumex/TraceLevels.h"
#include "testsupport/IsolatedCases.h"

namespace {

using util_test::LineCase;
using plumex::kTraceDebug;
using plumex::kTraceError;
using plumex::kTraceInfo;
using plumex::kTraceWarning;

// One switch or mode of bool type with its getter, setter and the line a repeated value gives.
struct BoolSwitch {
    // Doubles as the last part of the generated test name, so it must be unique in the table and
    // hold nothing but letters, digits and underscores.
    const char* name;
    // Value a new process holds. The tests work out the other value as !initial, so an entry that
    // starts at true needs no special handling.
    bool initial;
    // Getter and setter take the object as an argument, so a test can create its own QlmUtil and
    // still run the same body for any entry.
    std::function<bool(QlmUtil&)> get;
    std::function<void(QlmUtil&, bool)> set;
    // Matched as a fragment of the logged text, so a line that ends in a value can be listed
    // without it: the BtSwitchStatus entry stops at "set to:", while the full line goes on with 0
    // or 1.
    const char* duplicateLine;
    int duplicateLevel;
    bool storesDuplicate;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the switch name in
// failure messages. Without it the parameter would be shown as raw bytes, since the struct has no
// stream operator.
void PrintTo(const BoolSwitch& s, std::ostream* os)
{
    *os << s.name;
}

// Builds the parameter table. ReorderMode is the one entry that starts at true, and the level of
// the duplicate line differs between entries, so both must be taken from the setter in question
// when a row is added.
std::vector<BoolSwitch> boolSwitches()
{
    return {
        {"UserSwitchStatus", false, [](QlmUtil& u) { return u.getUserSwitchStatus(); },
         [](QlmUtil& u, bool v) { u.setUserSwitchStatus(v); },
         "[UTIL][setUserSwitchStatus] @@@ WARN. Duplicated setting! Return!", kTraceWarning,
         false},
        {"NeedToSkipProcCtrlMode", false, [](QlmUtil& u) { return u.getNeedToSkipProcCtrlMode(); },
         [](QlmUtil& u, bool v) { u.setNeedToSkipProcCtrlMode(v); },
         "[UTIL][setNeedToSkipProcCtrlMode] Duplicated setting", kTraceDebug, false},
        {"WifiSwitchStatus", false, [](QlmUtil& u) { return u.getWifiSwitchStatus(); },
         [](QlmUtil& u, bool v) { u.setWifiSwitchStatus(v); },
         "[UTIL][setWifiSwitchStatus] Duplicated setting! Return!", kTraceDebug,
         false},
        {"BtSwitchStatus", false, [](QlmUtil& u) { return u.getBtSwitchStatus(); },
         [](QlmUtil& u, bool v) { u.setBtSwitchStatus(v); },
         "[UTIL][setBtSwitchStatus] Duplicate: mBtSwitchStatus is already set to:", kTraceDebug,
         false},
        {"SuspendFromHMI", false, [](QlmUtil& u) { return u.getSuspendFromHMI(); },
         [](QlmUtil& u, bool v) { u.setSuspendFromHMI(v); }, "[UTIL][setSuspendFromHMI] Duplicated!",
         kTraceDebug, true},
        {"ReorderMode", true, [](QlmUtil& u) { return u.getReorderMode(); },
         [](QlmUtil& u, bool v) { u.setReorderMode(v); },
         "[UTIL][setReorderMode] Already in same mode. return ~", kTraceInfo, false},
        {"CountryCodeChangingState", false,
         [](QlmUtil& u) { return u.getCountryCodeChangingState(); },
         [](QlmUtil& u, bool v) { u.setCountryCodeChangingState(v); },
         "[UTIL][setCountryCodeChangingState] @@@ WARN. Duplicated setting!", kTraceWarning, false},
        {"BtRestartWaitState", false, [](QlmUtil& u) { return u.getBtRestartWaitState(); },
         [](QlmUtil& u, bool v) { u.setBtRestartWaitState(v); },
         "[UTIL][setBtRestartWaitState] @@@ WARN. Duplicated setting!", kTraceWarning, false},
    };
}

// The switches are static items of QlmUtil, kept for the whole process: each case puts the
// switch it changed back to the value a new process has, so that the next case, in any order,
// meets it there.
class BoolSwitchTest : public ::testing::TestWithParam<BoolSwitch> {
protected:
    // Runs after a failed expectation too, so a broken case does not pass its value on. For
    // example, the repeated-value case leaves ReorderMode at false, and this sets it to true
    // again.
    void TearDown() override
    {
        QlmUtil util;
        // Reading first avoids a needless repeated set when the test has already put the value
        // back.
        if (GetParam().get(util) != GetParam().initial) {
            GetParam().set(util, GetParam().initial);
        }
    }
};

TEST_P(BoolSwitchTest, StartsAtItsInitialValue)
{
    QlmUtil util;
    EXPECT_EQ(GetParam().get(util), GetParam().initial);
}

// Changes the switch away from its initial value and back. Neither call repeats the stored value,
// provided the switch starts at its initial value; if it had been left flipped, the first set
// would already be a duplicate and the last expectation would fail.
TEST_P(BoolSwitchTest, StoresAChangeSilently)
{
    QlmUtil util;
    plumex::LogCapture capture;
    GetParam().set(util, !GetParam().initial);
    EXPECT_EQ(GetParam().get(util), !GetParam().initial);
    GetParam().set(util, GetParam().initial);
    EXPECT_EQ(GetParam().get(util), GetParam().initial);
    // Rules out the duplicate line alone. The setters may still write their ordinary line, such as
    // "_status:1".
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged(GetParam().duplicateLine)));
}

TEST_P(BoolSwitchTest, RepeatedValueWritesTheDuplicateLineAndKeepsTheValue)
{
    QlmUtil util;
    GetParam().set(util, !GetParam().initial);
    // Created between the two calls so that the count below covers the repeated call and not the
    // one that made the change.
    plumex::LogCapture capture;
    GetParam().set(util, !GetParam().initial);
    EXPECT_EQ(GetParam().get(util), !GetParam().initial);
    // Exactly one line is required: none would mean the repeat went unnoticed, two that it was
    // reported twice.
    EXPECT_THAT(capture, zorv::test::LoggedTimes(GetParam().duplicateLine, 1u));
    EXPECT_EQ(capture.levelOf(GetParam().duplicateLine), GetParam().duplicateLevel);
}

// Gives names such as QlmUtil/BoolSwitchTest.StoresAChangeSilently/ReorderMode.
INSTANTIATE_TEST_SUITE_P(QlmUtil, BoolSwitchTest, ::testing::ValuesIn(boolSwitches()),
                         [](const ::testing::TestParamInfo<BoolSwitch>& info) {
                             return std::string(info.param.name);
                         });

// Its cases need a process of their own: every item of QlmUtil is static (switches, modes, the
// logic status, waiters, prepared flags), with no reset, and each case starts from the values a
// new process has.
ZORV_ISOLATED_CASES("QlmUtilSwitches.*");

TEST(QlmUtilSwitches, ReorderModeGetterLogsAtDebug)
{
    QlmUtil util;
    // Moves the mode off its initial true, so the 0 expected in the getter's line proves that the
    // stored value is printed and not a fixed one. It runs before the capture starts.
    util.setReorderMode(false);
    plumex::LogCapture capture;
    EXPECT_FALSE(util.getReorderMode());
    EXPECT_EQ(capture.levelOf("[UTIL][getReorderMode] mReorderMode:0"), kTraceDebug);
}

// Unlike the bool switches, this setter has no check for a repeated value. The first call stores
// WIFI_MODE_UNKNOWN over the same value and must still write its line, which makes two lines for
// two calls.
TEST(QlmUtilSwitches, AccessPointBandIsStoredEveryTime)
{
    QlmUtil util;
    EXPECT_EQ(util.getWifiAPBandType(), WIFI_MODE_UNKNOWN);
    plumex::LogCapture capture;
    util.setWifiAPBandType(WIFI_MODE_UNKNOWN);
    util.setWifiAPBandType(WIFI_MODE_2_4GHZ);
    EXPECT_EQ(util.getWifiAPBandType(), WIFI_MODE_2_4GHZ);
    EXPECT_THAT(capture, zorv::test::LoggedTimes("[UTIL][setWifiAPBandType] _wifiType:", 2u));
    // The cut-off word matches both "Duplicate" and "Duplicated", since the setters of QlmUtil use
    // both forms.
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("Duplicat")));
}

TEST(QlmUtilSwitches, DBusServiceFlagIsStoredWithoutLines)
{
    QlmUtil util;
    plumex::LogCapture capture;
    EXPECT_FALSE(util.getDBusServiceRegistered());
    util.setDBusServiceRegistered(true);
    // The repeat is deliberate: it shows that this setter writes no duplicate line either.
    util.setDBusServiceRegistered(true);
    EXPECT_TRUE(util.getDBusServiceRegistered());
    util.setDBusServiceRegistered(false);
    EXPECT_FALSE(util.getDBusServiceRegistered());
    // The function prefix is the whole pattern, so a line of any wording from the setter, or from
    // the getter in the next check, fails the test.
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("[UTIL][setDBusServiceRegistered]")));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("[UTIL][getDBusServiceRegistered]")));
}

TEST(QlmUtilSwitches, UsbPortPreConditionsAreKeptPerPort)
{
    QlmUtil util;
    // Walks the whole table by index, so a port added to the enumeration and the count is covered
    // without a change here.
    for (unsigned port = 0; port < kPortLocationCount; ++port) {
        EXPECT_FALSE(util.getPreConditionOnUSBPort(static_cast<PORT_LOCATION_e>(port)));
    }
    util.setPreConditionOnUSBPort(PORT_LOCATION_OTHER, true);
    // PORT_LOCATION_OTHER has index 6. Checking ports 1 and 2 after setting it shows that the
    // ports do not share one flag.
    EXPECT_TRUE(util.getPreConditionOnUSBPort(PORT_LOCATION_OTHER));
    EXPECT_FALSE(util.getPreConditionOnUSBPort(PORT_LOCATION_1));
    EXPECT_FALSE(util.getPreConditionOnUSBPort(PORT_LOCATION_2));

    plumex::LogCapture capture;
    util.setPreConditionOnUSBPort(PORT_LOCATION_OTHER, true);
    EXPECT_THAT(capture, zorv::test::Logged("(mAvailableOnUSBPort==_mode) is true. Duplicated"));
    // A change after a rejected repeat must still go through.
    util.setPreConditionOnUSBPort(PORT_LOCATION_OTHER, false);
    EXPECT_FALSE(util.getPreConditionOnUSBPort(PORT_LOCATION_OTHER));
}

// PORT_LOCATION_MAX is 7, one above PORT_LOCATION_OTHER. The setter and the getter each check the
// port themselves, hence the same error line twice, and the getter's false is its answer to a bad
// port rather than a stored flag.
TEST(QlmUtilSwitches, PortOutsideTheTableIsRefused)
{
    QlmUtil util;
    plumex::LogCapture capture;
    util.setPreConditionOnUSBPort(PORT_LOCATION_MAX, true);
    EXPECT_FALSE(util.getPreConditionOnUSBPort(PORT_LOCATION_MAX));
    EXPECT_THAT(capture, zorv::test::LoggedTimes("@@@ ERR. Unexpected _port:7", 2u));
}

using ReadinessQuestion = bool (QlmUtil::*)(CLIENT_CATEGORY_e);

// The readiness methods share one signature, so a pointer to member lets a single test body ask
// the question for each kind of client.
struct ReadinessCase {
    const char* name;
    ReadinessQuestion question;
};

void PrintTo(const ReadinessCase& c, std::ostream* os)
{
    *os << c.name;
}

// Keeps no state of its own and restores nothing. Its name, together with the QlmUtil prefix of
// the instantiation, is what the isolation filter below matches, so renaming either means changing
// the filter too.
class ClientReadiness : public ::testing::TestWithParam<ReadinessCase> {};

// Its cases need a process of their own: every item of QlmUtil is static (switches, modes, the
// logic status, waiters, prepared flags), with no reset, and each case starts from the values a
// new process has.
ZORV_ISOLATED_CASES("QlmUtil/ClientReadiness.*");

TEST_P(ClientReadiness, NoClientIsReadyAtStart)
{
    QlmUtil util;
    for (CLIENT_CATEGORY_e category :
         {CLIENT_CATEGORY_APP, CLIENT_CATEGORY_CORE, CLIENT_CATEGORY_BOTH}) {
        // The parentheses around util.*question are required, because a call binds more tightly
        // than the .* operator.
        EXPECT_FALSE((util.*GetParam().question)(category));
    }
}

TEST_P(ClientReadiness, UnknownCategoryIsAnError)
{
    QlmUtil util;
    plumex::LogCapture capture;
    // CLIENT_CATEGORY_BOTH is 2, so 3 is the next value up and names no category.
    EXPECT_FALSE((util.*GetParam().question)(static_cast<CLIENT_CATEGORY_e>(3)));
    // The text is compared as it stands, so its spelling must stay equal to what QlmUtil writes.
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. Unexpected _catagory!"));
}

INSTANTIATE_TEST_SUITE_P(QlmUtil, ClientReadiness,
    ::testing::Values(ReadinessCase{"CarPlay", &QlmUtil::isCarplayClientReady},
                      ReadinessCase{"AndroidAuto", &QlmUtil::isAndroidAutoClientReady},
                      ReadinessCase{"MirrorLink", &QlmUtil::isMirrorLinkClientReady},
                      ReadinessCase{"CarLife", &QlmUtil::isCarLifeClientReady},
                      ReadinessCase{"HiCar", &QlmUtil::isHiCarClientReady}),
    [](const ::testing::TestParamInfo<ReadinessCase>& info) {
        return std::string(info.param.name);
    });

// Derives every field from n, so credentials made from different numbers differ in each field and
// a mixed-up one can be recognised. For n = 7 the name is ssid7, the channel 7, the security type
// 17 and the port 7007. Callers pass 1 to 9, which keeps the last group of mBssid at two digits.
WIFI_CREDENTIALS_s credential(int n)
{
    WIFI_CREDENTIALS_s c;
    c.mSsid = "ssid" + std::to_string(n);
    c.mPassword = "secret-pass-" + std::to_string(n);
    c.mChannel = static_cast<uint8_t>(n);
    c.mSecurityType = 10u + n;
    c.mPort = 7000u + n;
    c.mIpAddress = "192.168.1." + std::to_string(n);
    c.mBssid = "00:11:22:33:44:0" + std::to_string(n);
    return c;
}

// Compares field by field. A field added to WIFI_CREDENTIALS_s has to be added here and in
// credential(), or the tests will not notice when it is lost.
bool sameCredential(const WIFI_CREDENTIALS_s& a, const WIFI_CREDENTIALS_s& b)
{
    return a.mSsid == b.mSsid && a.mPassword == b.mPassword && a.mChannel == b.mChannel &&
           a.mSecurityType == b.mSecurityType && a.mPort == b.mPort &&
           a.mIpAddress == b.mIpAddress && a.mBssid == b.mBssid;
}

TEST(QlmUtilSwitches, WifiCredentialsAreReplacedWholeAndNeverLogged)
{
    QlmUtil util;
    EXPECT_TRUE(util.getWifiCredentials().empty());

    // A longer list goes in first and a shorter one second, so anything left over shows in the
    // size: appending would give 8 entries, and overwriting in place would leave 5.
    std::list<WIFI_CREDENTIALS_s> five;
    for (int n = 1; n <= 5; ++n) {
        five.push_back(credential(n));
    }
    plumex::LogCapture capture;
    util.setWifiCredentials(five);
    std::list<WIFI_CREDENTIALS_s> three = {credential(7), credential(8), credential(9)};
    util.setWifiCredentials(three);

    const std::list<WIFI_CREDENTIALS_s> stored = util.getWifiCredentials();
    // Must be an ASSERT: the loop below advances through three once per stored entry, and with a
    // longer list it would run past the end.
    ASSERT_EQ(stored.size(), 3u);
    auto expected = three.begin();
    for (const WIFI_CREDENTIALS_s& c : stored) {
        EXPECT_TRUE(sameCredential(c, *expected++));
    }
    // The capture spans both set calls and the copy, so neither storing nor reading may print a
    // password or a network name. The two patterns are the fixed prefixes that credential() puts
    // into those fields.
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("secret-pass")));
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("ssid")));

    // An empty list is stored like any other and clears the previous entries; it is not ignored.
    std::list<WIFI_CREDENTIALS_s> none;
    util.setWifiCredentials(none);
    EXPECT_TRUE(util.getWifiCredentials().empty());
}

// The WLAN handler replaces the list on the policy-manager thread while the stub copies it on
// the D-Bus thread: every copy is one whole list as it was stored.
TEST(QlmUtilSwitches, WifiCredentialsCopiedWhileReplacedAreWhole)
{
    QlmUtil util;
    // The lists differ in length and in their first credential, so a copy taken halfway through a
    // replacement can be told from a complete one.
    std::list<WIFI_CREDENTIALS_s> two = {credential(1), credential(2)};
    std::list<WIFI_CREDENTIALS_s> four = {credential(3), credential(4), credential(5),
                                          credential(6)};
    constexpr int kRounds = 300;
    std::thread writer([&] {
        for (int round = 0; round < kRounds; ++round) {
            // Even rounds store two and odd rounds four, so each call changes the contents and the
            // reader keeps meeting real replacements.
            util.setWifiCredentials(round % 2 == 0 ? two : four);
        }
    });
    // Touched by the reading thread alone, so it needs no atomic. Counting gives one expectation
    // at the end instead of a failure for each bad round.
    int torn = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::list<WIFI_CREDENTIALS_s> copy = util.getWifiCredentials();
        // Empty counts as whole, because the reader may copy before the writer's first call.
        // Otherwise length and first entry must belong together: four entries that begin with
        // credential(1) count as torn.
        const bool whole = copy.empty() ||
                           (copy.size() == 2 && sameCredential(copy.front(), credential(1))) ||
                           (copy.size() == 4 && sameCredential(copy.front(), credential(3)));
        torn += whole ? 0 : 1;
    }
    // Must come before the lists go out of scope, since the writer uses them by reference, and
    // destroying a thread that is still joinable ends the process.
    writer.join();
    EXPECT_EQ(torn, 0);
}

TEST(QlmUtilSwitches, ThreadIdIsTheKernelIdOfTheCaller)
{
    QlmUtil util;
    // On Linux the main thread's kernel id equals the process id, so this holds only while the
    // test body runs on the main thread.
    EXPECT_EQ(util.getThreadId(), static_cast<long>(getpid()));
    long other = 0;
    // The join finishes before other is read, so the write in the thread is visible and there is
    // no data race.
    std::thread([&] { other = util.getThreadId(); }).join();
    // Zero is the starting value, so this shows that the thread stored an id before the two ids
    // are compared.
    EXPECT_NE(other, 0);
    EXPECT_NE(other, util.getThreadId());
}

// Lines of the switches, modes and status, each written whole at its level.
std::vector<LineCase> switchLineCases()
{
    // The lambdas below use this without capturing it. That is allowed because it is a const
    // enumeration value with a constant initialiser; making it non-const would stop them
    // compiling.
    const CLIENT_CATEGORY_e both = CLIENT_CATEGORY_BOTH;
    // The expected numbers assume a new process: the band reads 5, which is WIFI_MODE_UNKNOWN, and
    // the reorder mode reads 1. Plain setter entries of the switches therefore pass a value that
    // differs from the start, while the Duplicate entries pass the starting value itself.
    // SetReorderMode expects debug, where a setter such as setUserSwitchStatus writes at info.
    return {
        {"GetUserSwitch", [](QlmUtil& u) { u.getUserSwitchStatus(); },
         "[UTIL][getUserSwitchStatus] mUserSwitchStatus:0", kTraceDebug},
        {"SetUserSwitch", [](QlmUtil& u) { u.setUserSwitchStatus(true); },
         "[UTIL][setUserSwitchStatus] _status:1", kTraceInfo},
        {"GetNeedToSkip", [](QlmUtil& u) { u.getNeedToSkipProcCtrlMode(); },
         "[UTIL][getNeedToSkipProcCtrlMode] mNeedToSkipProcCtrlMode:0", kTraceDebug},
        {"SetNeedToSkip", [](QlmUtil& u) { u.setNeedToSkipProcCtrlMode(true); },
         "[UTIL][setNeedToSkipProcCtrlMode] _mode:1", kTraceInfo},
        {"GetWifiSwitch", [](QlmUtil& u) { u.getWifiSwitchStatus(); },
         "[UTIL][getWifiSwitchStatus] mWifiSwitchStatus:0", kTraceDebug},
        {"SetWifiSwitch", [](QlmUtil& u) { u.setWifiSwitchStatus(true); },
         "[UTIL][setWifiSwitchStatus] _status:1", kTraceInfo},
        {"GetBtSwitch", [](QlmUtil& u) { u.getBtSwitchStatus(); },
         "[UTIL][getBtSwitchStatus] mBtSwitchStatus:0", kTraceDebug},
        {"SetBtSwitch", [](QlmUtil& u) { u.setBtSwitchStatus(true); },
         "[UTIL][setBtSwitchStatus] _status:1", kTraceInfo},
        {"SetBtSwitchDuplicate", [](QlmUtil& u) { u.setBtSwitchStatus(false); },
         "[UTIL][setBtSwitchStatus] Duplicate: mBtSwitchStatus is already set to:0", kTraceDebug},
        {"GetBand", [](QlmUtil& u) { u.getWifiAPBandType(); },
         "[UTIL][getWifiAPBandType] mWifiAPBandType:5", kTraceInfo},
        {"SetBand", [](QlmUtil& u) { u.setWifiAPBandType(WIFI_MODE_2_4GHZ); },
         "[UTIL][setWifiAPBandType] _wifiType:1", kTraceInfo},
        {"GetSuspendFromHMI", [](QlmUtil& u) { u.getSuspendFromHMI(); },
         "[UTIL][getSuspendFromHMI] mSuspendFromHMI:0", kTraceDebug},
        {"SetSuspendFromHMI", [](QlmUtil& u) { u.setSuspendFromHMI(true); },
         "[UTIL][setSuspendFromHMI] _mode:1", kTraceInfo},
        {"GetReorderMode", [](QlmUtil& u) { u.getReorderMode(); },
         "[UTIL][getReorderMode] mReorderMode:1", kTraceDebug},
        {"SetReorderMode", [](QlmUtil& u) { u.setReorderMode(false); },
         "[UTIL][setReorderMode] _mode:0", kTraceDebug},
        {"GetCountryCode", [](QlmUtil& u) { u.getCountryCodeChangingState(); },
         "[UTIL][getCountryCodeChangingState] mCountryCodeChangingState:0", kTraceDebug},
        {"SetCountryCode", [](QlmUtil& u) { u.setCountryCodeChangingState(true); },
         "[UTIL][setCountryCodeChangingState] _state:1", kTraceInfo},
        {"GetBtRestart", [](QlmUtil& u) { u.getBtRestartWaitState(); },
         "[UTIL][getBtRestartWaitState] mBtRestartWait:0", kTraceDebug},
        {"SetBtRestart", [](QlmUtil& u) { u.setBtRestartWaitState(true); },
         "[UTIL][setBtRestartWaitState] _state:1", kTraceInfo},
        {"GetUsbPort", [](QlmUtil& u) { u.getPreConditionOnUSBPort(PORT_LOCATION_OTHER); },
         "[UTIL][getPreConditionOnUSBPort] mAvailableOnUSBPort[6]:0", kTraceDebug},
        {"SetUsbPort", [](QlmUtil& u) { u.setPreConditionOnUSBPort(PORT_LOCATION_2, true); },
         "[UTIL][setPreConditionOnUSBPort] _port:2 _mode:1", kTraceDebug},
        {"SetUsbPortDuplicate",
         [](QlmUtil& u) { u.setPreConditionOnUSBPort(PORT_LOCATION_1, false); },
         "[UTIL][setPreConditionOnUSBPort] (mAvailableOnUSBPort==_mode) is true. Duplicated",
         kTraceDebug},
        {"ReliabilityOnUsb", [](QlmUtil& u) { u.getReliabilityOnUSB(); },
         "[UTIL][getReliabilityOnUSB] mPreparedOnUSB:0", kTraceDebug},
        {"ReadinessCategory", [](QlmUtil& u) { u.isHiCarClientReady(both); },
         "[UTIL][isHiCarClientReady] _category:2", kTraceDebug},
        {"ReadinessResult", [](QlmUtil& u) { u.isCarLifeClientReady(both); },
         "[UTIL][isCarLifeClientReady] isReady:0", kTraceDebug},
        {"ReadinessUnknownCategory",
         [](QlmUtil& u) { u.isMirrorLinkClientReady(static_cast<CLIENT_CATEGORY_e>(7)); },
         "[UTIL][isMirrorLinkClientReady] @@@ ERR. Unexpected _catagory!", kTraceError},
        {"GetCredentials", [](QlmUtil& u) { u.getWifiCredentials(); },
         "[UTIL][getWifiCredentials] ", kTraceDebug},
        {"SetCredentials",
         [](QlmUtil& u) {
             // With no entries in the list, the expected line is the bare prefix. Its trailing
             // space is part of the text.
             std::list<WIFI_CREDENTIALS_s> none;
             u.setWifiCredentials(none);
         },
         "[UTIL][setWifiCredentials] ", kTraceInfo},
    };
}

// Order would matter without isolation: SetBtSwitch leaves the switch on, so the false passed by
// SetBtSwitchDuplicate would then be a change and not a repeat.
class QlmUtilLine : public ::testing::TestWithParam<LineCase> {};

// Its cases need a process of their own: every item of QlmUtil is static (switches, modes, the
// logic status, waiters, prepared flags), with no reset, and each case starts from the values a
// new process has.
ZORV_ISOLATED_CASES("QlmUtil/QlmUtilLine.*");

TEST_P(QlmUtilLine, IsWrittenWholeAtItsLevel)
{
    util_test::expectLineOf(GetParam());
}

INSTANTIATE_TEST_SUITE_P(QlmUtil, QlmUtilLine, ::testing::ValuesIn(switchLineCases()),
                         util_test::lineCaseName);

// Depends on being the first construction in the process. An earlier QlmUtil would already have
// written the mutex line, and the list below would come up one short.
TEST(QlmUtilSwitches, OnlyTheFirstConstructionInitialisesTheListUpdateWait)
{
    plumex::LogCapture capture;
    {
        // The inner block ends both lifetimes before the texts are read, so the two destructor
        // lines are in the capture as well.
        QlmUtil first;
        QlmUtil second;
    }
    std::vector<std::string> utilLines;
    for (const std::string& text : capture.texts()) {
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test. Lines from other sources are dropped so that they cannot upset the exact
        // list below.
        if (text.rfind("[UTIL]", 0) == 0) {
            utilLines.push_back(text);
        }
    }
    // Checks count, order and full text together: two lines from the first constructor, one from
    // the second, then the two destructors.
    EXPECT_THAT(utilLines,
                ::testing::ElementsAre("[UTIL][QlmUtil] constructor",
                                       "[UTIL][QlmUtil] Initialize pthread mutex",
                                       "[UTIL][QlmUtil] constructor",
                                       "[UTIL][~QlmUtil] destructor",
                                       "[UTIL][~QlmUtil] destructor"));
    EXPECT_EQ(capture.levelOf("constructor"), kTraceDebug);
    EXPECT_EQ(capture.levelOf("Initialize pthread mutex"), kTraceDebug);
    EXPECT_EQ(capture.levelOf("destructor"), kTraceDebug);
}

// Writes through one object and reads through another, then through a copy made after the change.
// The state is left at true, which is harmless to other cases because this one has its own
// process.
TEST(QlmUtilSwitches, AllObjectsShareTheSameState)
{
    QlmUtil first;
    QlmUtil second;
    first.setCountryCodeChangingState(true);
    EXPECT_TRUE(second.getCountryCodeChangingState());
    QlmUtil copy(first);
    EXPECT_TRUE(copy.getCountryCodeChangingState());
}

} // namespace
