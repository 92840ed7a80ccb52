// Tests the head unit's facts: text limits, sensor records, use case 2 and the board id.

#include "selkra/src/headunit/CHeadUnit.h"

#include "testsupport/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <thread>

namespace {

class CarLifeHeadUnit : public ::testing::Test {
protected:
    void SetUp() override { mHeadUnit->init(); }
    void TearDown() override
    {
        unsetenv("SELKRA_BOARD_ID_FILE");
        mHeadUnit->init();
    }
    CHeadUnit* mHeadUnit = CHeadUnit::get_instance();
};

SENSOR_INFO_T position(uint8_t deadReckoned, float latitude, float longitude, float altitude)
{
    SENSOR_INFO_T info{};
    info.deadReckoned = deadReckoned;
    info.latitude = latitude;
    info.longitude = longitude;
    info.altitude = altitude;
    info.speed = 12.5F;
    return info;
}

TEST_F(CarLifeHeadUnit, TextsAreCutToTheirAreas)
{
    EXPECT_EQ(mHeadUnit->getWifiSSID(), "CarlifeHost");
    mHeadUnit->setFriendlyName(std::string(120, 'b').c_str());
    EXPECT_EQ(mHeadUnit->getCalFriendlyName(), std::string(99, 'b'));
    mHeadUnit->setWifiSSID(std::string(40, 's').c_str());
    EXPECT_EQ(mHeadUnit->getWifiSSID(), std::string(31, 's'));
    mHeadUnit->setHuBtAddress("00:1A:7D:DA:71:13-and-more");
    EXPECT_EQ(mHeadUnit->getHuBtAddress(), "00:1A:7D:DA:71:13");
    mHeadUnit->setVehicleId("WVWZZZ1JZ3W386752");
    EXPECT_EQ(mHeadUnit->getVehicleId(), "WVWZZZ1J");
    EXPECT_LE(mHeadUnit->getCalBrandString().size(), 23U);
}

TEST_F(CarLifeHeadUnit, SensorRecordRules)
{
    struct Step {
        const char* name;
        SENSOR_INFO_T offered;
        bool taken;
    };
    const Step steps[] = {
        {"first fix", position(0, 31.2F, 121.5F, 8.0F), true},
        {"altitude zero", position(0, 31.3F, 121.6F, 0.0F), false},
        {"latitude subnormal", position(0, 1e-39F, 121.6F, 8.0F), false},
        {"dead reckoned", position(1, 31.4F, 121.7F, 9.0F), true},
        {"no longer dead reckoned", position(0, 31.5F, 121.8F, 9.0F), false},
        {"dead reckoned again", position(1, 31.6F, 121.9F, 9.0F), true},
    };
    SENSOR_INFO_T expected{};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        mHeadUnit->setSensorInfo(&step.offered);
        if (step.taken) {
            expected = step.offered;
        }
        SENSOR_INFO_T stored{};
        mHeadUnit->getSensorInfo(&stored);
        EXPECT_EQ(memcmp(&stored, &expected, sizeof(stored)), 0);
    }
}

TEST_F(CarLifeHeadUnit, SensorRecordIsNeverSeenHalfWritten)
{
    const SENSOR_INFO_T a = position(1, 10.0F, 10.0F, 10.0F);
    const SENSOR_INFO_T b = position(1, 20.0F, 20.0F, 20.0F);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            mHeadUnit->setSensorInfo(i % 2 == 0 ? &a : &b);
            mHeadUnit->setSensorSpeed(i);
        }
        done = true;
    });
    bool torn = false;
    while (!done.load()) {
        SENSOR_INFO_T read{};
        mHeadUnit->getSensorInfo(&read);
        torn = torn || read.latitude != read.altitude;
        (void)mHeadUnit->getSensorSpeed();
    }
    writer.join();
    EXPECT_FALSE(torn);
}

TEST_F(CarLifeHeadUnit, UseCase2Record)
{
    const std::pair<const char*, bool> addresses[] = {
        {"192.168.43.1", true}, {"192.168.43.10", false}, {"192.168.1.21", false}, {"1", false}, {"", false}};
    for (const auto& [ip, expected] : addresses) {
        EXPECT_EQ(CHeadUnit::isUseCase2(ip), expected) << ip;
    }
    mHeadUnit->setData4UseCase2(true, "192.168.43.1", "11:22:33:44:55:66", "phone");
    mHeadUnit->setData4UseCase2(false, "192.168.43.9", "99:22:33:44:55:66", "other");
    EXPECT_TRUE(mHeadUnit->getData4UseCase2().available) << "a report for another phone changes nothing";
    mHeadUnit->setData4UseCase2(false, "192.168.43.1", "11:22:33:44:55:66", "phone");
    EXPECT_FALSE(mHeadUnit->getData4UseCase2().available);
    mHeadUnit->setData4UseCase2(true, "192.168.43.1", "11:22:33:44:55:66", "phone");
    mHeadUnit->clearData4UseCase2("192.168.43.2");
    EXPECT_TRUE(mHeadUnit->getData4UseCase2().available);
    mHeadUnit->clearData4UseCase2("192.168.43.1");
    EXPECT_FALSE(mHeadUnit->getData4UseCase2().available);
    EXPECT_EQ(mHeadUnit->getData4UseCase2().deviceName, "phone");
    mHeadUnit->clearData4UseCase2();
    EXPECT_EQ(mHeadUnit->getData4UseCase2().deviceName, "CarlifeHost");
    EXPECT_EQ(mHeadUnit->getData4UseCase2().ip, "");
}

TEST_F(CarLifeHeadUnit, BoardIdSelectsTheAuthenticationPath)
{
    zorv::test::TempDir dir;
    const std::string file = dir.path() + "/board_id";
    setenv("SELKRA_BOARD_ID_FILE", file.c_str(), 1);
    std::string path;
    EXPECT_FALSE(mHeadUnit->readBorardId()) << "no file";
    EXPECT_EQ(mHeadUnit->getBoardId(), "D20");
    mHeadUnit->getAppleAuthPath(path);
    EXPECT_EQ(path, "i2c:///dev/i2c-19:16");

    std::ofstream(file) << "M02\n";
    mHeadUnit->setBoardId("");
    EXPECT_EQ(mHeadUnit->getBoardId(), "M02");
    mHeadUnit->getAppleAuthPath(path);
    EXPECT_EQ(path, "i2c:///dev/i2c-19:17");
}

} // namespace
