// A known list the store cannot take (its disk is full, its file locked): the daemon keeps the list, tries again
// on a timer and with every change, and the store holds everything announced once it takes
// writes again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/devices/tests/StoredDeviceLists.h"
#include "tarq/handlers/base/tests/HandlerScenarioSupport.h"
#include "tarq/runtime/config/QlmConfig.h"
#include "tarq/store/tests/RefusingStore.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/ScopedSetting.h"

namespace {

using handlertest::HandlerScenario;
using tarq::harness::DeviceSpec;
using tarq::harness::makeDevice;

// Its cases need a process of their own: the known-device list and the request timers are
// singletons of the process, made on first use and never reset.
ZORV_ISOLATED_CASES("HandlerUnstoredListTest.*");

TEST(HandlerUnstoredListTest, AListTheStoreRefusesIsKeptAndStoredOnceTheStoreTakesItAgain)
{
    // The tries wait longer than the case runs: they are fired through the seam.
    const zorv::test::ScopedSetting storeRetry("TARQ_STORE_RETRY_MS", "600000");
    const zorv::test::ScopedSetting shortBusyWait("TARQ_DB_BUSY_TIMEOUT_MS", "20");
    HandlerScenario scenario;
    const auto pair = [&](const std::string& id) {
        scenario.mHarness.addKnownDevice(makeDevice(DeviceSpec{id, "AA:BB:CC:DD:EE:0" + id, "", 0, {}}));
        return scenario.inEvent([](QlmHandler& h) { return h.updateListAndNoticeToApp(DLIST_KNOWN, true); });
    };
    ASSERT_TRUE(pair("1"));
    ASSERT_EQ(storedlists::idsOf(storedlists::readKnownDatabase()), std::vector<std::string>{"1"});

    plumex::LogCapture log;
    {
        storetest::RefusingStore refusing(QlmConfig::mDB_PATH);
        ASSERT_TRUE(refusing.held());
        pair("2");
        pair("3");
        EXPECT_THAT(log, zorv::test::LoggedTimes("The known list is not stored!", 1u));
        // One try waits at a time, and a try that finds the store still full waits for the next.
        const auto retry = scenario.mHarness.armedTimer(QlmHandler::kStoreRetryMessage);
        ASSERT_NE(retry, 0u);
        EXPECT_EQ(scenario.mHarness.armedTimers().size(), 1u);
        EXPECT_EQ(scenario.mHarness.armedTimers()[0].ms, 600000);
        ASSERT_TRUE(scenario.mHarness.fireTimer(retry));
        EXPECT_NE(scenario.mHarness.armedTimer(QlmHandler::kStoreRetryMessage), 0u);
    }
    EXPECT_EQ(storedlists::idsOf(storedlists::readKnownDatabase()), std::vector<std::string>{"1"});

    // Space is back: the next try stores the whole list, and no try is left.
    ASSERT_TRUE(scenario.mHarness.fireTimer(scenario.mHarness.armedTimer(QlmHandler::kStoreRetryMessage)));
    EXPECT_EQ(storedlists::idsOf(storedlists::readKnownDatabase()), (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(scenario.mHarness.armedTimer(QlmHandler::kStoreRetryMessage), 0u);
    EXPECT_THAT(log, zorv::test::Logged("The known list is stored again."));
}

} // namespace
