// An application's stop and delete, and the controller's disconnect steps: what goes out,
// which open request is left and how the sessions are marked at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarq/handlers/app/tests/AppScenarioSupport.h"
#include "testsupport/IsolatedCases.h"

namespace {

using namespace apptest;

constexpr uint8_t kDisconnecting = SESSION_STATE_SUPPORTED | SESSION_STATE_DISCONNECTING;
constexpr int kRemove = VOSK_REQ_DEVICE_REMOVE;

// APPREQ_MAX as the request kind stands for the delete of the phone.
constexpr APPREQ_TYPE kDelete = APPREQ_MAX;

struct DisconnectCase {
    const char* name;
    DeviceSpec phone;  // phone "1"
    APPREQ_TYPE kind;
    TECHNOLOGY_e technology;
    bool result;
    std::vector<Sent> sent;
    std::vector<Timer> timers;
    // The open request: in the Bluetooth list (by the phone's address) or the application list.
    bool bluetoothEntry;
    APPREQ_TYPE entry;
    // Session states afterwards.
    std::vector<std::pair<TECHNOLOGY_e, uint8_t>> states;
};

void PrintTo(const DisconnectCase& c, std::ostream* os)
{
    *os << c.name;
}

DeviceSpec phoneOne(std::vector<std::pair<TECHNOLOGY_e, uint8_t>> states)
{
    return phone("1", std::move(states));
}

const DisconnectCase kDisconnectCases[] = {
    {"HfpStopLosesItsLastConnectedMarkAtOnce", phoneOne({{TECH_HFP, kConnected | SESSION_STATE_LAST_CONNECTED}}),
        APPREQ_DISCONN_LASTCONNECTED_OFF, TECH_HFP, true, {{QLM_COMM_MSG_ACTION_TO_BT, TECH_HFP, kDisconnect},
        listNotice()}, {{QLM_COMM_MSG_TIMEOUT_BT, 10000}}, true, APPREQ_BT_DISCONN_LASTCONNECTED_OFF,
        {{TECH_HFP, kDisconnecting}}},
    {"WiredCarPlayStopEndsTheWirelessSession",
        phoneOne({{TECH_CARPLAY_WIRED, kSupported},
            {TECH_CARPLAY_WIRELESS, kConnected | SESSION_STATE_LAST_CONNECTED}}),
        APPREQ_DISCONN_LASTCONNECTED_OFF, TECH_CARPLAY_WIRED, true,
        {{QLM_COMM_MSG_ACTION_TO_CORE_WIRELESS, TECH_CARPLAY_WIRELESS, kDisconnect}, listNotice()},
        {{QLM_COMM_MSG_TIMEOUT_SESSION, 10000}}, false, APPREQ_DISCONN_LASTCONNECTED_OFF,
        {{TECH_CARPLAY_WIRELESS, kDisconnecting | SESSION_STATE_LAST_CONNECTED}, {TECH_CARPLAY_WIRED, kSupported}}},
    {"WiredCarLifeStopTakesTheOfferedCarLife", phoneOne({{TECH_BCL_IOS_WIRED, kConnected}}),
        APPREQ_DISCONN_LASTCONNECTED_OFF, TECH_BCL_ANDROID_WIRED, true,
        {{QLM_COMM_MSG_ACTION_TO_CORE, TECH_BCL_IOS_WIRED, kDisconnect}, listNotice()},
        {{QLM_COMM_MSG_TIMEOUT_SESSION, 10000}}, false, APPREQ_DISCONN_LASTCONNECTED_OFF,
        {{TECH_BCL_IOS_WIRED, kDisconnecting}}},
    {"ControllerRecoveryEndsOnlyTheWiredIap2Session",
        phoneOne({{TECH_CARPLAY_WIRED, kSupported}, {TECH_IAP2_WIRED, kConnected}}),
        APPREQ_DISCONN_RECOVERY_FROM_CONTROLLER, TECH_CARPLAY_WIRED, true,
        {{QLM_COMM_MSG_ACTION_TO_CORE, TECH_CARPLAY_WIRED, kDisconnect}, listNotice()},
        {{QLM_COMM_MSG_TIMEOUT_SESSION, 10000}}, false, APPREQ_DISCONN_RECOVERY_FROM_CONTROLLER,
        {{TECH_CARPLAY_WIRED, kSupported}, {TECH_IAP2_WIRED, kDisconnecting}}},
    {"ControllerDisconnectDuringAWiredCarPlayConnectEndsTheWiredSession",
        phoneOne({{TECH_CARPLAY_WIRED, kSupported | SESSION_STATE_CONNECTING}}),
        APPREQ_DISCONN_FROM_CONTROLLER, TECH_CARPLAY_WIRED, true,
        {{QLM_COMM_MSG_ACTION_TO_CORE, TECH_CARPLAY_WIRED, kDisconnect}, listNotice()},
        {{QLM_COMM_MSG_TIMEOUT_SESSION, 10000}}, false, APPREQ_DISCONN_FROM_CONTROLLER,
        {{TECH_CARPLAY_WIRED, kDisconnecting}, {TECH_CARPLAY_WIRELESS, 0}}},
    {"HiCarWiredWithoutCapabilityHasNothingToEnd", phoneOne({{TECH_HICAR_WIRED, 0}}), APPREQ_DISCONN_LASTCONNECTED_OFF,
        TECH_HICAR_WIRED, false, {}, {}, false, APPREQ_MAX, {{TECH_HICAR_WIRED, 0}}},
    {"DeleteEndsTheConnectedSessionFirst", phoneOne({{TECH_ANDROIDAUTO_WIRED, kConnected}, {TECH_HFP, kConnected}}),
        kDelete, TECH_MAX, true, {{QLM_COMM_MSG_ACTION_TO_CORE, TECH_ANDROIDAUTO_WIRED, kDisconnect}, listNotice()},
        {{QLM_COMM_MSG_TIMEOUT_SESSION, 10000}}, false, APPREQ_DEL,
        {{TECH_ANDROIDAUTO_WIRED, kDisconnecting}, {TECH_HFP, kConnected}}},
    {"DeleteOfABluetoothPhoneRemovesItThere", phoneOne({{TECH_HFP, kSupported}}), kDelete, TECH_MAX, true,
        {{QLM_COMM_MSG_ACTION_TO_BT, TECH_BT, kRemove}}, {{QLM_COMM_MSG_TIMEOUT_BT, 40000}}, true, APPREQ_DEL,
        {{TECH_HFP, kSupported}}},
};

class AppDisconnectTest : public ::testing::TestWithParam<DisconnectCase> {};

// Its cases need a process of their own: the discovered-device list is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("Cases/AppDisconnectTest.*");

TEST_P(AppDisconnectTest, SentRecordedAndMarked)
{
    const DisconnectCase& c = GetParam();
    AppScenario scenario;
    scenario.known({c.phone});

    const bool result = scenario.app([&](QlmHandlerApp& app) {
        return c.kind == kDelete ? app.onRemoveDevice("1") : app.onDisconnectTechnology(c.kind, "1", c.technology);
    });

    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(scenario.results().empty()) << "the request stays open for the answer";
    EXPECT_EQ(scenario.sent(), c.sent);
    EXPECT_EQ(scenario.timers(), c.timers);
    for (const auto& [technology, state] : c.states) {
        EXPECT_EQ(scenario.mHarness.knownSessionState("1", technology), state) << technology;
    }
    scenario.inEvent([&](QlmHandler&) {
        if (c.bluetoothEntry) {
            EXPECT_TRUE(scenario.mLists.checkAppReqListBT(macOf("1"), c.entry));
        } else {
            std::string other;
            TECHNOLOGY_e technology = TECH_HFP;
            TECHNOLOGY_e technologyToReplace = TECH_HFP;
            bool flag = true;
            EXPECT_EQ(scenario.mLists.checkAppReqList("1", technology, other, technologyToReplace, flag), c.entry);
        }
        if (c.kind == kDelete && c.entry == APPREQ_DEL && !c.bluetoothEntry) {
            EXPECT_TRUE(scenario.mLists.checkDeleteDisconnectList(TECH_ANDROIDAUTO_WIRED))
                << "the delete goes on when this session is down";
        }
        return true;
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, AppDisconnectTest, ::testing::ValuesIn(kDisconnectCases),
    [](const ::testing::TestParamInfo<DisconnectCase>& info) { return std::string(info.param.name); });

// Its cases need a process of their own: the discovered-device list is a singleton of the process, made on first use and never
// reset, and each case must meet it as a new process has it.
ZORV_ISOLATED_CASES("AppDeleteTest.*");

// A phone with neither a session nor a Bluetooth address leaves the known list at once; one
// attached over USB stays visible in the discovered list. The request is answered once.
TEST(AppDeleteTest, PhoneWithoutSessionOrAddressIsRemovedAtOnce)
{
    AppScenario scenario;
    scenario.known({DeviceSpec{"1", "", "SER1", 1, {{TECH_CARPLAY_WIRED, kSupported}}},
        DeviceSpec{"2", "", "", 0, {{TECH_CARPLAY_WIRELESS, kSupported}}}});
    for (const std::string deviceId : {"1", "2"}) {
        EXPECT_TRUE(scenario.app([&](QlmHandlerApp& app) { return app.onRemoveDevice(deviceId); }));
        EXPECT_FALSE(scenario.inKnown(deviceId));
    }
    // The copy of the phone attached over USB carries a new id; it is found by its serial.
    const auto discoveredCount = [&] {
        return scenario.inEvent([&](QlmHandler&) {
            std::string copyId;
            return QlmDiscoverdDeviceList::getInstance()->findDeviceIdWithKey(copyId, "SER1") ? 1 : 0;
        });
    };
    EXPECT_EQ(discoveredCount(), 1) << "attached over USB";
    EXPECT_FALSE(scenario.inDiscovered("2"));
    EXPECT_EQ(scenario.results(), (std::vector<VOSK_RESULT_e>{VOSKRES_SUCCESS, VOSKRES_SUCCESS}));
    EXPECT_TRUE(scenario.timers().empty());
}

TEST(AppDeleteTest, UnknownPhoneFails)
{
    AppScenario scenario;
    EXPECT_FALSE(scenario.app([](QlmHandlerApp& app) { return app.onRemoveDevice("7"); }));
    EXPECT_TRUE(scenario.results().empty()) << "the procedure answers the failure";
}

} // namespace
