// The reconnector base's own checks and waits, on the test thread.
#include "testsupport/LogMatchers.h"
#include "tarq/reconnect/tests/ReconnectScenario.h"

#include <gtest/gtest.h>

#include "common/DeviceText.h"
#include "platform/plumex/LogCapture.h"
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/handlers/reconnect/ReconnectorWakeUps.h"
#include "tarq/reconnect/ReconnectWaitTime.h"
#include "tarq/util/QlmUtil.h"

namespace reconnecttest {
namespace {

// Opens the protected checks and waits of the base.
class ProbeReconnector : public QlmReconnector {
public:
    // The tests call the checks directly on their own thread, with no manager involved. A plain
    // instance is not yet reachable through the wake-up slots; that takes prepare().
    ProbeReconnector() : QlmReconnector(REC_MSG_ACTION_TO_RECONNECTOR) {}
    using QlmReconnector::checkParamValidation;
    using QlmReconnector::checkWiredCondition;
    using QlmReconnector::waitHFPConnectAndCheckHFP_l;
};

constexpr uint8_t kUsable = SESSION_STATE_SUPPORTED;
// Keeps the supported bit and adds the temporary block, so a check that looked only at the
// supported bit would wrongly accept the device.
constexpr uint8_t kUnavailable = SESSION_STATE_SUPPORTED | SESSION_STATE_TEMP_NOT_AVAILABLE;

TEST(Reconnector, WiredConditionChecksTheWiredMemberOfTheFamily)
{
    setKnownDevices({knownDevice("1", {{TECH_CARPLAY_WIRED, kUsable},
                                       {TECH_ANDROIDAUTO_WIRED, kUnavailable},
                                       {TECH_HICAR_WIRELESS, kUsable}})});
    ProbeReconnector reconnector;
    plumex::LogCapture capture;
    // The wireless and the wired member give the same answer, because both are judged by the state
    // of TECH_CARPLAY_WIRED; the record has no wireless CarPlay entry at all.
    EXPECT_TRUE(reconnector.checkWiredCondition("1", TECH_CARPLAY_WIRELESS));
    EXPECT_TRUE(reconnector.checkWiredCondition("1", TECH_CARPLAY_WIRED));
    EXPECT_FALSE(reconnector.checkWiredCondition("1", TECH_ANDROIDAUTO_WIRELESS));
    EXPECT_FALSE(reconnector.checkWiredCondition("1", TECH_HICAR_WIRELESS)); // HiCar wired is not supported
    EXPECT_THAT(capture, zorv::test::Logged("Tech Wired does not satisfies reconnect condition :7"));
    // None of these belongs to a family with a wired member in this check, not even the wired
    // iPod. Each is refused with one error, which gives the four counted below.
    for (TECHNOLOGY_e other : {TECH_HFP, TECH_SPP, TECH_IAP2_WIRELESS, TECH_IPOD_WIRED}) {
        EXPECT_FALSE(reconnector.checkWiredCondition("1", other));
    }
    EXPECT_THAT(capture, zorv::test::LoggedTimes("[RE_P][checkWiredCondition] @@@ ERR. Unknown Tech :", 4u));
}

TEST(Reconnector, UnknownWirelessCarLifeFallsBackFromAndroidToIosOnTheDiscoveredList)
{
    setKnownDevices({knownDevice("2", {{TECH_BCL_IOS_WIRED, kUsable}})});
    // Android is blocked and iOS usable, so the first check can succeed only by going on to the
    // second candidate.
    DEVICE discovered = knownDevice("2", {{TECH_BCL_ANDROID_WIRED, kUnavailable}, {TECH_BCL_IOS_WIRED, kUsable}});
    {
        // The known-device mutex guards the discovered list too. It is held for the edit only and
        // released before the check runs.
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        QlmDiscoverdDeviceList::getInstance()->mDevices.assign(1, discovered);
    }
    ProbeReconnector reconnector;
    EXPECT_TRUE(reconnector.checkWiredCondition("2", TECH_BCL_UNKNOWN_WIRELESS));
    {
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        // Only the discovered entry changes; the known list still shows iOS as usable. The refusal
        // that follows therefore shows which list decides.
        QlmDiscoverdDeviceList::getInstance()->mDevices.front().mSessionState[TECH_BCL_IOS_WIRED] = kUnavailable;
    }
    plumex::LogCapture capture;
    EXPECT_FALSE(reconnector.checkWiredCondition("2", TECH_BCL_UNKNOWN_WIRELESS));
    // When both candidates fail, this path refuses without the line that the other families log.
    EXPECT_THAT(capture, ::testing::Not(zorv::test::Logged("satisfies reconnect condition")));
}

TEST(Reconnector, ParameterValidationAndDefaultOperationsRefuse)
{
    ProbeReconnector reconnector;
    plumex::LogCapture capture;
    EXPECT_FALSE(reconnector.checkParamValidation("", TECH_HFP));
    EXPECT_FALSE(reconnector.checkParamValidation("1", TECH_MAX));
    EXPECT_TRUE(reconnector.checkParamValidation("1", TECH_HFP));
    // ProbeReconnector overrides none of these operations, so the base defaults answer. The type
    // of the third argument selects the execute overload, and each default refuses with an error
    // line of its own.
    QlmReconnector& base = reconnector;
    EXPECT_FALSE(base.execute("1", TECH_HFP, ProjectionAttempt()));
    EXPECT_FALSE(base.execute("1", TECH_HFP, BluetoothAttempt().InPass(1).ExitOnAnyOneFail()));
    EXPECT_FALSE(base.checkWirelessCondition("1"));
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. _deviceId.empty() is true!"));
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. (_technology == TECHNOLOGY_e::TECH_MAX) is true!"));
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. Default execute(1) was called !"));
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. Default execute(2) was called !"));
    EXPECT_THAT(capture, zorv::test::Logged("@@@ ERR. This should not be called. Return false!"));
}

TEST(Reconnector, HfpWaitAnswersTheHfpStateAfterAWakeUpOrItsBound)
{
    setKnownDevices({knownDevice("3", {{TECH_HFP, SESSION_STATE_CONNECTED}})});
    ProbeReconnector reconnector;
    // Every wait is cut to zero seconds, so this one ends by its bound with nobody waking it. It
    // still answers true, because the result comes from the HFP state in the record and not from
    // how the wait ended.
    ReconnectWaitTime::setOverride([](int) { return 0; });
    plumex::LogCapture capture;
    EXPECT_TRUE(reconnector.waitHFPConnectAndCheckHFP_l("3"));
    EXPECT_THAT(capture, zorv::test::Logged("HFP.incoming wait timer expired!"));
    // The override is global and would otherwise cut the waits of later tests in the same process.
    ReconnectWaitTime::setOverride(nullptr);
}

TEST(Reconnector, PreparedReconnectorIsReachedThroughTheSlotsUntilItGoes)
{
    {
        ProbeReconnector reconnector;
        // Fills the two static slots. The calls below answer true only while a prepared
        // reconnector is behind them, and the inner block ends its life before the second half.
        reconnector.prepare();
        EXPECT_TRUE(ReconnectorWakeUps::callWakeIdleTime());
        EXPECT_TRUE(ReconnectorWakeUps::callRequestDone(VOSKRES_SUCCESS, 0));
    }
    // The destructor emptied both slots before the object went.
    EXPECT_FALSE(ReconnectorWakeUps::callWakeIdleTime());
    EXPECT_FALSE(ReconnectorWakeUps::callRequestDone(VOSKRES_SUCCESS, 0));
}

} // namespace
} // namespace reconnecttest
