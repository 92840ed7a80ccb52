#include "tarq/util/QlmUtil.h"

#include <gmock/gmock.h>

#include <functional>
#include <list>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/plumex/LogCapture.h"
#include "tarq/util/tests/TraceLevels.h"

namespace {

using util_test::kTraceDebug;
using util_test::kTraceInfo;
using util_test::kTraceWarning;
using util_test::levelOf;

// One switch or mode of bool type with its getter, setter and the line a repeated value gives.
struct BoolSwitch {
    const char* name;
    bool initial;
    std::function<bool(QlmUtil&)> get;
    std::function<void(QlmUtil&, bool)> set;
    const char* duplicateLine;
    int duplicateLevel;
    bool storesDuplicate;
};

void PrintTo(const BoolSwitch& s, std::ostream* os)
{
    *os << s.name;
}

std::vector<BoolSwitch> boolSwitches()
{
    return {
        {"UserSwitchStatus", false, [](QlmUtil& u) { return u.getUserSwitchStatus(); },
         [](QlmUtil& u, bool v) { u.setUserSwitchStatus(v); },
         "[UTIL][setUserSwitchStatus] @@@ WARN. Duplicated setting! Return!", kTraceWarning,
         false},
        {"NeedToSkipProcCtrlMode", false, [](QlmUtil& u) { return u.getNeedToSkipProcCtrlMode(); },
         [](QlmUtil& u, bool v) { u.setNeedToSkipProcCtrlMode(v); },
         "[UTIL][setNeedToSkipProcCtrlMode] @@@ WARN. Duplicated setting", kTraceWarning, false},
        {"WifiSwitchStatus", false, [](QlmUtil& u) { return u.getWifiSwitchStatus(); },
         [](QlmUtil& u, bool v) { u.setWifiSwitchStatus(v); },
         "[UTIL][setWifiSwitchStatus] @@@ WARN. Duplicated setting! Return!", kTraceWarning,
         false},
        {"BtSwitchStatus", false, [](QlmUtil& u) { return u.getBtSwitchStatus(); },
         [](QlmUtil& u, bool v) { u.setBtSwitchStatus(v); },
         "[UTIL][setBtSwitchStatus] @@@ WARN. Duplicate: mBtSwitchStatus is already set to:",
         kTraceWarning, false},
        {"SuspendFromHMI", false, [](QlmUtil& u) { return u.getSuspendFromHMI(); },
         [](QlmUtil& u, bool v) { u.setSuspendFromHMI(v); }, "[UTIL][setSuspendFromHMI] Duplicated!",
         kTraceInfo, true},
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

class BoolSwitchTest : public ::testing::TestWithParam<BoolSwitch> {};

TEST_P(BoolSwitchTest, StartsAtItsInitialValue)
{
    QlmUtil util;
    EXPECT_EQ(GetParam().get(util), GetParam().initial);
}

TEST_P(BoolSwitchTest, StoresAChangeSilently)
{
    QlmUtil util;
    plumex::LogCapture capture;
    GetParam().set(util, !GetParam().initial);
    EXPECT_EQ(GetParam().get(util), !GetParam().initial);
    GetParam().set(util, GetParam().initial);
    EXPECT_EQ(GetParam().get(util), GetParam().initial);
    EXPECT_FALSE(capture.contains(GetParam().duplicateLine));
}

TEST_P(BoolSwitchTest, RepeatedValueWritesTheDuplicateLineAndKeepsTheValue)
{
    QlmUtil util;
    GetParam().set(util, !GetParam().initial);
    plumex::LogCapture capture;
    GetParam().set(util, !GetParam().initial);
    EXPECT_EQ(GetParam().get(util), !GetParam().initial);
    EXPECT_EQ(capture.count(GetParam().duplicateLine), 1u);
    EXPECT_EQ(levelOf(capture, GetParam().duplicateLine), GetParam().duplicateLevel);
}

INSTANTIATE_TEST_SUITE_P(QlmUtil, BoolSwitchTest, ::testing::ValuesIn(boolSwitches()),
                         [](const ::testing::TestParamInfo<BoolSwitch>& info) {
                             return std::string(info.param.name);
                         });

TEST(QlmUtilSwitches, ReorderModeGetterLogsAtDebug)
{
    QlmUtil util;
    util.setReorderMode(false);
    plumex::LogCapture capture;
    EXPECT_FALSE(util.getReorderMode());
    EXPECT_EQ(levelOf(capture, "[UTIL][getReorderMode] mReorderMode:0"), kTraceDebug);
}

TEST(QlmUtilSwitches, AccessPointBandIsStoredEveryTime)
{
    QlmUtil util;
    EXPECT_EQ(util.getWifiAPBandType(), WIFI_MODE_UNKNOWN);
    plumex::LogCapture capture;
    util.setWifiAPBandType(WIFI_MODE_UNKNOWN);
    util.setWifiAPBandType(WIFI_MODE_2_4GHZ);
    EXPECT_EQ(util.getWifiAPBandType(), WIFI_MODE_2_4GHZ);
    EXPECT_EQ(capture.count("[UTIL][setWifiAPBandType] _wifiType:"), 2u);
    EXPECT_FALSE(capture.contains("Duplicat"));
}

TEST(QlmUtilSwitches, DBusServiceFlagIsStoredWithoutLines)
{
    QlmUtil util;
    plumex::LogCapture capture;
    EXPECT_FALSE(util.getDBusServiceRegistered());
    util.setDBusServiceRegistered(true);
    util.setDBusServiceRegistered(true);
    EXPECT_TRUE(util.getDBusServiceRegistered());
    util.setDBusServiceRegistered(false);
    EXPECT_FALSE(util.getDBusServiceRegistered());
    EXPECT_FALSE(capture.contains("[UTIL][setDBusServiceRegistered]"));
    EXPECT_FALSE(capture.contains("[UTIL][getDBusServiceRegistered]"));
}

TEST(QlmUtilSwitches, UsbPortPreConditionsAreKeptPerPort)
{
    QlmUtil util;
    for (unsigned port = 0; port < kPortLocationCount; ++port) {
        EXPECT_FALSE(util.getPreConditionOnUSBPort(static_cast<PORT_LOCATION_e>(port)));
    }
    util.setPreConditionOnUSBPort(PORT_LOCATION_OTHER, true);
    EXPECT_TRUE(util.getPreConditionOnUSBPort(PORT_LOCATION_OTHER));
    EXPECT_FALSE(util.getPreConditionOnUSBPort(PORT_LOCATION_1));
    EXPECT_FALSE(util.getPreConditionOnUSBPort(PORT_LOCATION_2));

    plumex::LogCapture capture;
    util.setPreConditionOnUSBPort(PORT_LOCATION_OTHER, true);
    EXPECT_TRUE(capture.contains("@@@ WARN. (mAvailableOnUSBPort==_mode) is true. Duplicated"));
    util.setPreConditionOnUSBPort(PORT_LOCATION_OTHER, false);
    EXPECT_FALSE(util.getPreConditionOnUSBPort(PORT_LOCATION_OTHER));
}

TEST(QlmUtilSwitches, PortOutsideTheTableIsRefused)
{
    QlmUtil util;
    plumex::LogCapture capture;
    util.setPreConditionOnUSBPort(PORT_LOCATION_MAX, true);
    EXPECT_FALSE(util.getPreConditionOnUSBPort(PORT_LOCATION_MAX));
    EXPECT_EQ(capture.count("@@@ ERR. Unexpected _port:7"), 2u);
}

using ReadinessQuestion = bool (QlmUtil::*)(CLIENT_CATEGORY_e);

struct ReadinessCase {
    const char* name;
    ReadinessQuestion question;
};

void PrintTo(const ReadinessCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClientReadiness : public ::testing::TestWithParam<ReadinessCase> {};

TEST_P(ClientReadiness, NoClientIsReadyAtStart)
{
    QlmUtil util;
    for (CLIENT_CATEGORY_e category :
         {CLIENT_CATEGORY_APP, CLIENT_CATEGORY_CORE, CLIENT_CATEGORY_BOTH}) {
        EXPECT_FALSE((util.*GetParam().question)(category));
    }
}

TEST_P(ClientReadiness, UnknownCategoryIsAnError)
{
    QlmUtil util;
    plumex::LogCapture capture;
    EXPECT_FALSE((util.*GetParam().question)(static_cast<CLIENT_CATEGORY_e>(3)));
    EXPECT_TRUE(capture.contains("@@@ ERR. Unexpected _catagory!"));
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

    std::list<WIFI_CREDENTIALS_s> five;
    for (int n = 1; n <= 5; ++n) {
        five.push_back(credential(n));
    }
    plumex::LogCapture capture;
    util.setWifiCredentials(five);
    std::list<WIFI_CREDENTIALS_s> three = {credential(7), credential(8), credential(9)};
    util.setWifiCredentials(three);

    const std::list<WIFI_CREDENTIALS_s> stored = util.getWifiCredentials();
    ASSERT_EQ(stored.size(), 3u);
    auto expected = three.begin();
    for (const WIFI_CREDENTIALS_s& c : stored) {
        EXPECT_TRUE(sameCredential(c, *expected++));
    }
    EXPECT_FALSE(capture.contains("secret-pass"));
    EXPECT_FALSE(capture.contains("ssid"));

    std::list<WIFI_CREDENTIALS_s> none;
    util.setWifiCredentials(none);
    EXPECT_TRUE(util.getWifiCredentials().empty());
}

TEST(QlmUtilSwitches, ThreadIdIsTheKernelIdOfTheCaller)
{
    QlmUtil util;
    EXPECT_EQ(util.getThreadId(), static_cast<long>(getpid()));
    long other = 0;
    std::thread([&] { other = util.getThreadId(); }).join();
    EXPECT_NE(other, 0);
    EXPECT_NE(other, util.getThreadId());
}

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
