// First: its enumerations must come before the C library's NAME_MAX macro.
#include "testsupport/LogMatchers.h"
#include "common/Device.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "tarq/handlers/wlan/QlmHandlerWLan.h"
#include "tarq/procedure/tests/RecordingThread.h"
#include "tarq/reconnect/medium/QlmCMC_WLAN.h"
#include "tarq/reconnect/medium/tests/MediumTestSupport.h"
#include "tarq/reconnect/tests/ReconnectScenario.h"
#include "tarq/util/QlmUtil.h"

using mediumtest::WaitBounds;
using tarq::test::RecordingThread;

namespace {

constexpr uint8_t kSupported = SESSION_STATE_SUPPORTED;
constexpr uint8_t kNotRegistered = SESSION_STATE_SUPPORTED | SESSION_STATE_TEMP_NOT_AVAILABLE;

void setKnownMirrorLinkPhone(uint8_t _mirrorLinkWireless)
{
    reconnecttest::setKnownDevices({reconnecttest::knownDevice("ML", {{TECH_MIRRORLINK_WIRELESS, _mirrorLinkWireless}})});
}

class MirrorLinkRegistrationTest : public ::testing::Test {
protected:
    // No communicator confirms the list notices of a registration here: the next case starts
    // as if the clients had, instead of waiting for the confirmation the previous one never got.
    ~MirrorLinkRegistrationTest() override { QlmUtil().resetLogicStatus_l(); }

    // The Wi-Fi handler registering the phone that joined the WLAN, as "PolicyMgr" does it.
    void registerOnPolicyThread()
    {
        std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
        mWLan.executeWirelessPP_l("ML", TECH_MIRRORLINK_WIRELESS);
    }

    RecordingThread mCommunicator{THREAD_COMMUNICATOR};
    RecordingThread mPolicy{THREAD_POLICY_MANAGER};
    QlmHandlerWLan mWLan;
    plumex::LogCapture mLog;
};

// Without support the answer is no at once; an available phone is registered already; neither
// waits or leaves anything with the Wi-Fi handler.
TEST_F(MirrorLinkRegistrationTest, AnswersWithoutWaiting)
{
    struct Case {
        const char* name;
        uint8_t state;
        const char* device;
        bool registered;
    };
    const Case cases[] = {
        {"not supported", SESSION_STATE_TEMP_NOT_AVAILABLE, "ML", false},
        {"unknown device", kSupported, "other", false},
        {"supported and available", kSupported, "ML", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setKnownMirrorLinkPhone(c.state);
        WaitBounds bounds(0);
        EXPECT_EQ(QlmCMC_WLAN().checkMLWLDeviceRegistred(c.device), c.registered);
        EXPECT_TRUE(bounds.asked().empty());
        EXPECT_EQ(mLog.contains("[CMCW][checkMLWLDeviceRegistred] Mirrorlink Wireless is already registred"),
                  c.registered);
    }
    EXPECT_THAT(mLog, ::testing::Not(zorv::test::Logged("setWakeupCallbackOnMLRegister")));
}

// The policy thread registers the phone while the reconnect thread goes into its wait (before or
// after it began): the registration ends the wait with its result.
TEST_F(MirrorLinkRegistrationTest, RegistrationDuringTheWaitAnswersYes)
{
    setKnownMirrorLinkPhone(kNotRegistered);
    std::thread policy;
    WaitBounds bounds(QlmCMC_WLAN::kMLWLRegisterWaitSec,
                      [&](int) { policy = std::thread([this] { registerOnPolicyThread(); }); });
    EXPECT_TRUE(QlmCMC_WLAN().checkMLWLDeviceRegistred("ML"));
    policy.join();
    EXPECT_EQ(bounds.asked(), std::vector<int>{10});
    EXPECT_THAT(mLog, zorv::test::Logged("[CMCW][checkMLWLDeviceRegistred] @@@ WARN. Awaked now ~"));
    EXPECT_THAT(mLog, zorv::test::Logged("[CMCW][wakeupOnMLWLRegister] result:1"));
}

// No registration within the bound: no. The callback is withdrawn then, so a registration that
// comes after the controller has gone reaches nobody and is handled as an ordinary one.
TEST_F(MirrorLinkRegistrationTest, TimeOutWithdrawsTheCallbackBeforeALateRegistration)
{
    setKnownMirrorLinkPhone(kNotRegistered);
    {
        WaitBounds bounds(0);
        QlmCMC_WLAN controller;
        EXPECT_FALSE(controller.checkMLWLDeviceRegistred("ML"));
        EXPECT_EQ(bounds.asked(), std::vector<int>{10});
    }
    EXPECT_EQ(mLog.levelOf("[CMCW][checkMLWLDeviceRegistred] @@@ ERR. mUtil.wait() failed!"), plumex::kTraceError);
    mLog.clear();
    std::thread policy([this] { registerOnPolicyThread(); });
    policy.join();
    EXPECT_THAT(mLog, ::testing::Not(zorv::test::Logged("wakeupOnMLWLRegister")));
    EXPECT_THAT(mLog, ::testing::Not(zorv::test::Logged("wake up the MirrorLink wireless registration wait")));
}

// A controller that goes while its callback is still with the Wi-Fi handler takes it along.
TEST_F(MirrorLinkRegistrationTest, DestroyedControllerLeavesNoCallback)
{
    setKnownMirrorLinkPhone(kNotRegistered);
    {
        QlmCMC_WLAN controller;
        EXPECT_TRUE(controller.registerCallbackOnMLWLResponse_l());
    }
    mLog.clear();
    registerOnPolicyThread();
    EXPECT_THAT(mLog, ::testing::Not(zorv::test::Logged("wakeupOnMLWLRegister")));
}

} // namespace
