// Tests of the head unit's description and the car configuration.

#include "morvin/impl/SystemConfig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace morvin::test {
namespace {

std::string field(const char* bytes, std::size_t size)
{
    return std::string(bytes, size);
}

std::string text(const DataInfo& info)
{
    return std::string(info.data, info.length);
}

TEST(CarConfiguration, DefaultsGiveTheRecordTheSdkExpects)
{
    HicarSystemConfig config;
    const CarConfig record = config.getCarConfig();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);

    EXPECT_EQ(field(record.modelId, 8), "00040900");
    EXPECT_EQ(field(record.btMac, 17), "00:11:22:33:44:55");
    EXPECT_EQ(record.connectionMode, 2U);
    EXPECT_EQ(record.carIdLength, 23U);
    EXPECT_EQ(std::string(record.carId, 23), "QWTMZ-1987-PLOKNUBYVRCX");
    EXPECT_EQ(std::string(record.brand), "HICAR");
    EXPECT_EQ(record.brandLength, 5U);
    EXPECT_EQ(std::string(record.dayNight), "night");
    EXPECT_EQ(record.dayNightLength, 5U);
    EXPECT_EQ(record.deviceValue, 4U);
    EXPECT_EQ(text(record.logDirectory), "/data/zorv/tolvane/hicar/hicarlog");
    EXPECT_EQ(record.logDirectory.data[record.logDirectory.length], '\0');
    EXPECT_EQ(record.logEnabled, 1U);
    const std::vector<std::int32_t> video(record.videoValues, record.videoValues + 13);
    EXPECT_EQ(video, (std::vector<std::int32_t>{1, 30, -1, 5000000, 3000000, 10000000, 0, 0, 0, 2240, 1260, 2240, 1260}));
    const std::vector<std::string> expected = {"CarModelSample", "qcom", "msm8937_32go", "8.1.0", "armeabi-v7a",
                                               "1.81GB", "9.68GB", "12.82", "2240 X 1260", "3.18.71", "QCC5120",
                                               "BCM6338", "7.0.7.9"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(text(record.deviceInfo[i]), expected[i]) << i;
    }
    // Bytes that no member names stay zero.
    for (std::size_t offset : {25U, 26U, 27U, 44U, 47U, 132U, 140U, 164U, 220U}) {
        EXPECT_EQ(bytes[offset], 0) << offset;
    }
    EXPECT_EQ(std::memcmp(bytes + 108, "\0\0\0\0", 4), 0);  // the brand's zero fill
}

TEST(CarConfiguration, ServiceValuesChangeTheRecord)
{
    struct Case {
        const char* name;
        void (*change)(HiCar_SystemConfigInfo&);
        void (*check)(const CarConfig&);
    };
    const std::vector<Case> cases = {
        {"lower-case MAC is upper-cased",
         [](HiCar_SystemConfigInfo& info) { info.btMac = "a0:bc:de:0f:1a:2b"; },
         [](const CarConfig& record) { EXPECT_EQ(field(record.btMac, 17), "A0:BC:DE:0F:1A:2B"); }},
        {"day/night 3 fills all twelve bytes",
         [](HiCar_SystemConfigInfo& info) { info.dayNightInfo = 3; },
         [](const CarConfig& record) {
             EXPECT_EQ(field(record.dayNight, 12), "notsupported");
             EXPECT_EQ(record.dayNightLength, 12U);
         }},
        {"day", [](HiCar_SystemConfigInfo& info) { info.dayNightInfo = 0; },
         [](const CarConfig& record) { EXPECT_EQ(std::string(record.dayNight), "day"); }},
        {"pending", [](HiCar_SystemConfigInfo& info) { info.dayNightInfo = 2; },
         [](const CarConfig& record) { EXPECT_EQ(std::string(record.dayNight), "pending"); }},
        {"connection flag 0", [](HiCar_SystemConfigInfo& info) { info.connectionFlag = 0; },
         [](const CarConfig& record) { EXPECT_EQ(record.connectionMode, 0U); }},
        {"long texts are cut to their fields",
         [](HiCar_SystemConfigInfo& info) {
             info.carId = std::string(30, 'C');
             info.brand = std::string(70, 'B');
             info.modelId = "0004090012";
         },
         [](const CarConfig& record) {
             EXPECT_EQ(record.carIdLength, 24U);
             EXPECT_EQ(record.brandLength, 64U);
             EXPECT_EQ(field(record.modelId, 8), "00040900");
             EXPECT_EQ(record.btMac[0], '0');
         }},
        {"the device value is the engine's own",
         [](HiCar_SystemConfigInfo& info) { info.deviceValue = 9; },
         [](const CarConfig& record) { EXPECT_EQ(record.deviceValue, 4U); }},
        {"screen text from the screen size",
         [](HiCar_SystemConfigInfo& info) {
             info.screenWidth = 1920;
             info.screenHeight = 720;
         },
         [](const CarConfig& record) { EXPECT_EQ(text(record.deviceInfo[8]), "1920 X 720"); }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        HicarSystemConfig config;
        HiCar_SystemConfigInfo info;
        testCase.change(info);
        config.setSystemConfig(info);
        testCase.check(config.getCarConfig());
    }
}

TEST(CarConfiguration, MacStaysUpperCasedAndARebuildFreesTheFormerTexts)
{
    HicarSystemConfig config;
    HiCar_SystemConfigInfo info;
    info.btMac = "aa:bb:cc:dd:ee:ff";
    config.setSystemConfig(info);
    config.getCarConfig();
    EXPECT_EQ(config.getBtMac(), "AA:BB:CC:DD:EE:FF");
    // Built twice: the sanitizer build's leak check sees texts that the first build left.
    const CarConfig second = config.getCarConfig();
    EXPECT_EQ(text(second.deviceInfo[0]), "CarModelSample");
}

TEST(CarConfiguration, ConnectAddressIsKeptForTheListener)
{
    HicarSystemConfig config;
    EXPECT_EQ(config.getConnectIP(), "");
    EXPECT_EQ(config.getConnectPort(), 0);
    config.setConnectIP("192.168.1.1");
    config.setConnectPort(8080);
    EXPECT_EQ(config.getConnectIP(), "192.168.1.1");
    EXPECT_EQ(config.getConnectPort(), 8080);
}

} // namespace
} // namespace morvin::test
