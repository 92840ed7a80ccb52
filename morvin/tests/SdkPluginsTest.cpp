// Tests of the engine's two SDK plug-ins as the SDK loads them.

#include "morvin/southadaptor/gpshandler/GpsHandler.h"
#include "platform/hicarsdk/HiCarSdk.h"
#include "platform/hicarsdk/Phone.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"
#include "testsupport/ScopedSetting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace hicarsdk {
namespace {

::testing::AssertionResult hasSentence(const std::string& line)
{
    const std::vector<std::string> sentences = Phone::sentences();
    return zorv::test::answerShowing(std::find(sentences.begin(), sentences.end(), line) != sentences.end(), sentences);
}

// The SDK's start loads the engine's two plug-ins as the real SDK does.
TEST(HiCarSdkPlugins, StartAsksTheDevicePluginAndReceivesEverySentenceSlot)
{
    const zorv::test::ScopedSetting devicePlugin("HICARSDK_DEVICE_PLUGIN", HICARSDK_TEST_DEVICE_PLUGIN);
    const CarConfig config{};
    ASSERT_EQ(HiCarInit(&config, nullptr), 0);
    EXPECT_EQ(Phone::devicePluginAnswers(),
              (std::vector<std::string>{"DMSDPGetState 0 1", "DMSDPGetDeviceType 0 4",
                                        "DMSDPGetDeviceServiceCapability 0 23 21", "HesperRegisterListener 0",
                                        "DMSDPGetDeviceCustomProps 0"}));

    struct Row {
        unsigned flag;
        int slot;
        const char* sentence;
    };
    const Row rows[] = {{kGpsSlotLocation, 0, "$GPGGA,location"},
                        {kGpsSlotDriving, 1, "$DRIVE,driving"},
                        {kGpsSlotSensor, 2, "$SENSOR,sensor"},
                        {kGpsSlotHeadUnit, 3, "$HEAD,unit"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        gpsDataForHiCar_t data{};
        std::strncpy(data.slots[row.slot], row.sentence, gpsDataForHiCar_t::kSlotSize - 1);
        gpsDataChanged(data, row.flag);
        EXPECT_TRUE(zorv::test::eventually([&] { return hasSentence(std::to_string(row.slot) + " " + row.sentence); }));
    }
}

} // namespace
} // namespace hicarsdk
