// Tests the vehicle-data cache, client and sensor sender against the vehicle simulator.

#include "selkra/src/core/CCinemoCarLifeSensor.h"
#include "selkra/src/headunit/CHeadUnit.h"
#include "selkra/src/headunit/CarLifeSomeIPClient.h"
#include "selkra/src/headunit/CarLifeSomeIPClientCallback.h"
#include "selkra/src/utils/Clock.h"
#include "selkra/tests/StandInCalls.h"
#include "selkra/tests/TimeServiceDouble.h"

#include "platform/mediasdk/StandIn.h"
#include "platform/plumex/LogCapture.h"
#include "platform/someip/testing/VehsimProcess.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

// The sender's 500 ms a hundredth as long; the time service's retries and every other wait real.
class ShortSendPeriod : public selkra::Clock {
public:
    unsigned int waitMs(unsigned int specifiedMs) const override
    {
        return specifiedMs == 500 ? 5 : selkra::Clock::waitMs(specifiedMs);
    }
};

_stDRData position(double latitude, double longitude, float altitude, float heading = 90, float speed = 10)
{
    _stDRData data;
    data.time = 8130;
    data.latitude = latitude;
    data.longitude = longitude;
    data.altitudeMeanSeaLevel = altitude;
    data.altitudeWGS84 = altitude + 40;
    data.headingYawAngle = heading;
    data.speed3D = speed;
    return data;
}

SENSOR_INFO_T headUnitPosition()
{
    SENSOR_INFO_T info{};
    CHeadUnit::get_instance()->getSensorInfo(&info);
    return info;
}

// The vehicle-data cache on its own, fed as the activities feed it.
class CarLifeVehicleDataCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        CHeadUnit::get_instance()->init();
        mCache->setServiceStarted(true);
    }
    void TearDown() override
    {
        mCache->clearGNSSData();
        mCache->clearGNSSDRData();
        mCache->clearSensorSpeed();
        mCache->setServiceStarted(false);
        CHeadUnit::get_instance()->init();
    }

    CSomeIPClientCb* mCache = CSomeIPClientCb::GetInstance();
    plumex::LogCapture mLog;
};

TEST_F(CarLifeVehicleDataCache, SpeedsInRangeReachTheHeadUnitOncePerChange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double kmh;
        int headUnit;
        bool logged;  // a line of the speed
    } steps[] = {
        {998.9, 998, true},  {998.9, 998, false}, {999.0, 0, true},   {50.0, 50, true},
        {-0.1, 0, true},     {nan, 0, true},      {12.75, 12, true},  {12.75 + 1e-15, 12, false},
        {0.0, 0, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.kmh);
        CHeadUnit::get_instance()->setSensorSpeed(-1);
        mLog.clear();
        EXPECT_TRUE(mCache->callbackSpeed(step.kmh));
        if (step.logged) {
            EXPECT_EQ(CHeadUnit::get_instance()->getSensorSpeed(), step.headUnit);
            EXPECT_THAT(mLog, zorv::test::LoggedTimes("Speed", 1U));
        } else {
            EXPECT_EQ(CHeadUnit::get_instance()->getSensorSpeed(), -1) << "the head unit is not told again";
            EXPECT_THAT(mLog, zorv::test::LoggedTimes("Speed", 0U));
        }
    }
    EXPECT_THAT(mLog, ::testing::AnyOf(zorv::test::Logged("[CARLIFE] Current Speed 0.000 [m/s] (Raw 0.000 KMH)"),
                                       zorv::test::Logged("Speed is out of range")));
}

TEST_F(CarLifeVehicleDataCache, GearsAreLoggedWithTheirLetterOncePerChange)
{
    mCache->callbackGearValue(7);
    const struct {
        int gear;
        const char* line;  // null: nothing logged
    } steps[] = {
        {1, "[CARLIFE] Automatic gear: 1 -> converted value: P"}, {2, "[CARLIFE] Automatic gear: 2 -> converted value: R"},
        {0, "[CARLIFE] Automatic gear: 0 -> converted value: N"}, {3, "[CARLIFE] Automatic gear: 3 -> converted value: N"},
        {3, nullptr},                                             {4, "[CARLIFE] Automatic gear: 4 -> converted value: D"},
        {13, "[CARLIFE] Automatic gear: 13 -> converted value: D"}, {14, "[CARLIFE] Automatic gear: 14 -> converted value: U"},
        {-1, "[CARLIFE] Automatic gear: -1 -> converted value: U"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.gear);
        mLog.clear();
        EXPECT_TRUE(mCache->callbackGearValue(step.gear));
        EXPECT_EQ(mCache->getAutoGear(), step.gear);
        EXPECT_THAT(mLog, zorv::test::LoggedTimes("Automatic gear", step.line == nullptr ? 0U : 1U));
        if (step.line != nullptr) {
            EXPECT_THAT(mLog, zorv::test::Logged(step.line));
        }
    }
}

TEST_F(CarLifeVehicleDataCache, PositionsAreKeptAndOfferedToTheHeadUnit)
{
    // GNSS, then dead-reckoned: the head unit takes both; a GNSS fix after a dead-reckoned one it
    // refuses, as it refuses a fix with a zero altitude.
    EXPECT_TRUE(mCache->callbackGnss(position(52.520008, 13.404954, 34.5)));
    SENSOR_INFO_T info = headUnitPosition();
    EXPECT_EQ(info.deadReckoned, 0);
    EXPECT_FLOAT_EQ(info.latitude, 52.520008F);
    EXPECT_FLOAT_EQ(info.longitude, 13.404954F);
    EXPECT_FLOAT_EQ(info.altitude, 34.5F);
    EXPECT_FLOAT_EQ(info.heading, 90.0F);
    EXPECT_FLOAT_EQ(info.speed, 10.0F);
    const CSomeIPClientCb::PositionRecord gnss = mCache->getGNSSData();
    EXPECT_TRUE(gnss.valid);
    EXPECT_FALSE(gnss.deadReckoned);
    EXPECT_DOUBLE_EQ(gnss.latitude, 52.520008);

    EXPECT_TRUE(mCache->callbackGnssDR(position(52.6, 13.5, 35.0, 180, 3.5F)));
    info = headUnitPosition();
    EXPECT_EQ(info.deadReckoned, 1);
    EXPECT_FLOAT_EQ(info.latitude, 52.6F);
    EXPECT_FLOAT_EQ(info.speed, 3.5F);
    EXPECT_TRUE(mCache->getGNSSDRData().deadReckoned);

    mCache->callbackGnss(position(48.1, 11.6, 500.0));
    EXPECT_FLOAT_EQ(headUnitPosition().latitude, 52.6F) << "no GNSS fix after a dead-reckoned one";
    EXPECT_DOUBLE_EQ(mCache->getGNSSData().latitude, 48.1) << "the cache keeps it all the same";
    mCache->callbackGnssDR(position(48.2, 11.7, 0.0));
    EXPECT_FLOAT_EQ(headUnitPosition().latitude, 52.6F) << "no fix with a zero altitude";
    mCache->callbackGnssDR(position(48.3, 11.8, 520.0));
    EXPECT_FLOAT_EQ(headUnitPosition().latitude, 48.3F);

    // Data while the service is stopped change nothing.
    mCache->setServiceStarted(false);
    mCache->callbackGnssDR(position(10.0, 10.0, 10.0));
    mCache->callbackSpeed(77.0);
    mCache->callbackGearValue(9);
    EXPECT_FLOAT_EQ(headUnitPosition().latitude, 48.3F);
    EXPECT_DOUBLE_EQ(mCache->getGNSSDRData().latitude, 48.3);
    EXPECT_NE(CHeadUnit::get_instance()->getSensorSpeed(), 77);
    EXPECT_NE(mCache->getAutoGear(), 9);
}

TEST_F(CarLifeVehicleDataCache, SpeedsAndPositionsFromTheirOwnThreadsAreKeptAndNoneAfterTheStop)
{
    // The odometry and the GNSS activities call on threads of their own, at once; the stop holds
    // for both: once it has returned, neither thread changes a thing.
    std::atomic<bool> running{true};
    std::atomic<int> speeds{0};
    std::atomic<int> positions{0};
    std::thread odometry([&] {
        for (int i = 0; running; ++i) {
            mCache->callbackSpeed(1 + i % 400);
            ++speeds;
        }
    });
    std::thread gnss([&] {
        for (int i = 0; running; ++i) {
            mCache->callbackGnss(position(10 + i % 1000 * 1e-3, 20, 30));
            ++positions;
        }
    });
    const bool bothCalled = zorv::test::waitFor([&] { return speeds > 100 && positions > 100; });
    mCache->setServiceStarted(false);
    const double speed = mCache->getSensorSpeed();
    const int headUnitSpeed = CHeadUnit::get_instance()->getSensorSpeed();
    const CSomeIPClientCb::PositionRecord gnssRecord = mCache->getGNSSData();
    const SENSOR_INFO_T info = headUnitPosition();
    const int speedsAtStop = speeds;
    const int positionsAtStop = positions;
    const bool calledOn =
        zorv::test::waitFor([&] { return speeds > speedsAtStop + 100 && positions > positionsAtStop + 100; });
    running = false;
    odometry.join();
    gnss.join();
    ASSERT_TRUE(bothCalled);
    ASSERT_TRUE(calledOn);

    EXPECT_GE(speed, 1);
    EXPECT_EQ(headUnitSpeed, static_cast<int>(speed));
    EXPECT_TRUE(gnssRecord.valid);
    EXPECT_FLOAT_EQ(info.latitude, static_cast<float>(gnssRecord.latitude));
    EXPECT_DOUBLE_EQ(mCache->getSensorSpeed(), speed);
    EXPECT_EQ(CHeadUnit::get_instance()->getSensorSpeed(), headUnitSpeed);
    EXPECT_DOUBLE_EQ(mCache->getGNSSData().latitude, gnssRecord.latitude);
    EXPECT_FLOAT_EQ(headUnitPosition().latitude, info.latitude);
}

TEST_F(CarLifeVehicleDataCache, EveryFourthPositionOfAKindIsLogged)
{
    // The counters live as long as the process: the updates logged are four apart from wherever
    // the earlier cases left them.
    std::vector<int> gnssLogged;
    std::vector<int> drLogged;
    for (int update = 1; update <= 12; ++update) {
        mLog.clear();
        mCache->callbackGnss(position(30.0 + update, 120.0, 5.0));
        if (mLog.contains("[CARLIFE] [Gnss] latitude:")) {
            gnssLogged.push_back(update);
        }
        if (update % 3 != 0) {
            continue;
        }
        mCache->callbackGnssDR(position(30.0 + update, 120.0, 5.0));
        if (mLog.contains("[CARLIFE] [GnssDR] latitude:")) {
            drLogged.push_back(update);
        }
    }
    ASSERT_EQ(gnssLogged.size(), 3U);
    EXPECT_EQ(gnssLogged[1] - gnssLogged[0], 4);
    EXPECT_EQ(gnssLogged[2] - gnssLogged[1], 4);
    // Four dead-reckoned updates, one of them logged: the kinds count apart.
    EXPECT_EQ(drLogged.size(), 1U);
    mLog.clear();
    for (int update = 0; update < 4; ++update) {
        mCache->callbackGnss(position(38.0, 120.0, 5.0));
    }
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] [Gnss] latitude:38.000000 longitude:120.000000 altitudeMeanSeaLevel:5.0 "
                              "headingYawAngle:90.0000 speed3D:10.0000"));
}

// The vehicle-data client against vehsim and the time double, one of each for the program's
// cases; the client is the process's one.
class CarLifeVehicleDataClient : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sSuiteLog = new plumex::LogCapture();
        sTime = new selkra::test::TimeServiceDouble();
        sVehsim = new someip::test::VehsimProcess(VEHSIM_PROGRAM);
        sClient = CSomeIPClient::GetInstance();
    }
    static void TearDownTestSuite()
    {
        CSomeIPClient::Destroy();
        delete sVehsim;
        delete sTime;
        delete sSuiteLog;
    }
    void SetUp() override
    {
        ASSERT_TRUE(sVehsim->serving()) << sVehsim->process().output();
        CHeadUnit::get_instance()->init();
        // The time list was looked at when the client was made.
        ASSERT_TRUE(zorv::test::waitFor([] { return !sClient->getTimeUri().empty(); }));
    }
    void TearDown() override
    {
        if (sClient->getLocationInfoStatus()) {
            setStatus(false);
        }
        for (const char* service : {"gnss", "odometry", "powertrain"}) {
            command(std::string("offer ") + service);
            command(std::string("deny ") + service + " off");
        }
        CHeadUnit::get_instance()->init();
    }

    static void command(const std::string& line, const std::string& answer = "")
    {
        ASSERT_TRUE(sVehsim->command(line, answer.empty() ? line : answer)) << line;
    }
    static std::size_t vehsimLines(const std::string& text) { return sVehsim->process().countLines(text); }
    // A status change and its end on the client's worker.
    void setStatus(bool on)
    {
        const std::size_t done = mLog.count("[CARLIFE] SomeIP service is started [");
        sClient->setLocationInfoStatus(on);
        ASSERT_TRUE(zorv::test::eventually([&] {
            return zorv::test::answerShowing(mLog.count("[CARLIFE] SomeIP service is started [") > done, mLog.texts());
        }));
    }

    static plumex::LogCapture* sSuiteLog;
    static selkra::test::TimeServiceDouble* sTime;
    static someip::test::VehsimProcess* sVehsim;
    static CSomeIPClient* sClient;
    plumex::LogCapture mLog;
};
plumex::LogCapture* CarLifeVehicleDataClient::sSuiteLog = nullptr;
selkra::test::TimeServiceDouble* CarLifeVehicleDataClient::sTime = nullptr;
someip::test::VehsimProcess* CarLifeVehicleDataClient::sVehsim = nullptr;
CSomeIPClient* CarLifeVehicleDataClient::sClient = nullptr;

TEST_F(CarLifeVehicleDataClient, TheUtcElementOfTheListIsFoundAndItsTimeConverted)
{
    EXPECT_EQ(sClient->getTimeUri(), sTime->utcUri()) << "the first element of type UTC, not the later one";
    EXPECT_THAT(*sSuiteLog, zorv::test::EventuallyLogged("[CARLIFE] Event [/Time/times/] - isUnsubscribe 1"));
    setStatus(true);
    ASSERT_TRUE(sTime->log.waitFor({"SUBSCRIBE", sTime->utcUri()}));
    // The element's state at the subscription: 12:05:08.50.
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return sClient->getUtcTime(); }, ::testing::Eq("120508.50")));
    EXPECT_EQ(sClient->getUtcDate(), "300824");

    sTime->pushTime("12:05:09.87");
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return sClient->getUtcTime(); }, ::testing::Eq("120509.87")));
    // The same second again converts nothing; a text too short is only logged.
    sTime->pushTime("12:05:09.95");
    ASSERT_THAT(mLog, zorv::test::EventuallyLogged("[CARLIFE] UTC Date 2024-08-30 Time 12:05:09.95"));
    EXPECT_EQ(sClient->getUtcTime(), "120509.87");
    sTime->pushTime("12:05");
    ASSERT_THAT(mLog, zorv::test::EventuallyLogged("[CARLIFE] UTC Date 2024-08-30 Time 12:05\n"));
    EXPECT_EQ(sClient->getUtcTime(), "120509.87");
    sTime->pushDate("2025-01-02");
    ASSERT_THAT(mLog, zorv::test::EventuallyLogged("[CARLIFE] UTC Date 2025-01-02 Time 12:05\n"));
    sTime->pushTime("23:59:59.01");
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return sClient->getUtcTime(); }, ::testing::Eq("235959.01")));
    EXPECT_EQ(sClient->getUtcDate(), "020125");

    setStatus(false);
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] Event [" + sTime->utcUri() + "] - isUnsubscribe 1"));
    sTime->pushTime("23:59:58.00");
    EXPECT_EQ(sClient->getUtcTime(), "235959.01") << "the texts stay after the stop";
}

TEST_F(CarLifeVehicleDataClient, EachStartFindsTheServicesOnceAndEachStopEndsThem)
{
    const std::size_t odometryFinds = vehsimLines("find odometry found");
    const std::size_t gnssFinds = vehsimLines("find gnss found");
    const std::size_t powertrainFinds = vehsimLines("find powertrain found");
    setStatus(true);
    // vehsim's lines reach the test at their own pace: each find is counted once it is in, and
    // counted again after the stop, when no more can come of this start.
    ASSERT_TRUE(zorv::test::waitFor([&] {
        return vehsimLines("find odometry found") > odometryFinds && vehsimLines("find gnss found") > gnssFinds &&
               vehsimLines("find powertrain found") > powertrainFinds;
    }));
    ASSERT_TRUE(sVehsim->process().waitForLine("subscribe powertrain"));

    command("send speed 63.4", "sent speed to 1");
    command("send gear 4", "sent gear to 1");
    command("send gnssdr 8130 31.23 121.47 12.5 40 270 8.5 8.5", "sent gnssdr to 1");
    ASSERT_TRUE(
        zorv::test::eventuallyMatches([] { return CHeadUnit::get_instance()->getSensorSpeed(); }, ::testing::Eq(63)));
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return headUnitPosition().deadReckoned; }, ::testing::Eq(1)));
    EXPECT_FLOAT_EQ(headUnitPosition().latitude, 31.23F);
    EXPECT_FLOAT_EQ(headUnitPosition().heading, 270.0F);
    ASSERT_TRUE(
        zorv::test::eventuallyMatches([] { return CSomeIPClientCb::GetInstance()->getAutoGear(); }, ::testing::Eq(4)));

    const std::size_t unsubscribed = vehsimLines("unsubscribe ");
    setStatus(false);
    ASSERT_TRUE(
        zorv::test::eventuallyMatches([&] { return vehsimLines("unsubscribe "); }, ::testing::Ge(unsubscribed + 3)));
    EXPECT_FALSE(CSomeIPClientCb::GetInstance()->getServiceStarted());
    EXPECT_FALSE(CSomeIPClientCb::GetInstance()->getGNSSDRData().valid);
    EXPECT_EQ(CSomeIPClientCb::GetInstance()->getSensorSpeed(), 0.0);
    EXPECT_EQ(CHeadUnit::get_instance()->getSensorSpeed(), 63) << "the head unit keeps what it had";
    EXPECT_EQ(vehsimLines("find odometry found"), odometryFinds + 1);
    EXPECT_EQ(vehsimLines("find gnss found"), gnssFinds + 1);
    EXPECT_EQ(vehsimLines("find powertrain found"), powertrainFinds + 1);
}

TEST_F(CarLifeVehicleDataClient, AServiceMissingAtTheStartStaysSoUntilTheNextStart)
{
    command("withdraw powertrain");
    command("deny gnss on");
    setStatus(true);
    EXPECT_THAT(mLog, zorv::test::Logged("[CARLIFE] IamAccessDeniedException = "));
    ASSERT_TRUE(sVehsim->process().waitForLine("find powertrain not offered"));
    command("offer powertrain");
    command("send gear 2", "sent gear to 0");
    setStatus(false);

    command("deny gnss off");
    const std::size_t finds = vehsimLines("find powertrain found");
    const std::size_t subscribes = sVehsim->process().countLines("subscribe powertrain");
    setStatus(true);
    // vehsim writes its lines as it goes: its find line is in once its subscription line is.
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return sVehsim->process().countLines("subscribe powertrain"); },
                                              ::testing::Gt(subscribes)));
    EXPECT_EQ(vehsimLines("find powertrain found"), finds + 1);
    command("send gear 2", "sent gear to 1");
    ASSERT_TRUE(
        zorv::test::eventuallyMatches([] { return CSomeIPClientCb::GetInstance()->getAutoGear(); }, ::testing::Eq(2)));
}

TEST_F(CarLifeVehicleDataClient, AStopRightAfterAStartLeavesTheServicesStopped)
{
    const std::size_t started = mLog.count("[CARLIFE] SomeIP service is started [");
    for (int round = 0; round < 5; ++round) {
        sClient->setLocationInfoStatus(true);
        sClient->setLocationInfoStatus(false);
    }
    ASSERT_TRUE(zorv::test::eventually([&] {
        return zorv::test::answerShowing(mLog.count("[CARLIFE] SomeIP service is started [") >= started + 10,
                                         mLog.texts());
    }));
    const auto texts = mLog.texts();
    std::vector<std::string> order;
    for (const std::string& text : texts) {
        if (text.find("[CARLIFE] SomeIP service is started [") != std::string::npos) {
            order.push_back(text.substr(text.find('[', 10)));
        }
    }
    ASSERT_GE(order.size(), 10U);
    for (std::size_t index = 0; index < order.size(); ++index) {
        EXPECT_EQ(order[index].substr(0, 3), index % 2 == 0 ? "[1]" : "[0]") << index;
    }
    EXPECT_FALSE(CSomeIPClientCb::GetInstance()->getServiceStarted());
    command("send speed 40", "sent speed to 0");
}

TEST_F(CarLifeVehicleDataClient, ADriveReachesThePhoneAsGpsRecordsAndSpeeds)
{
    zorv::test::TempDir dir;
    const std::string drive = dir.file("drive.txt");
    std::ofstream(drive) << "# a short drive through Shanghai\n"
                            "0.0 speed 36.9\n"
                            "0.0 gnss 8130 31.230416 121.473701 4.5 12 90 10.25 10.25\n"
                            "0.0 gear 4\n";
    ShortSendPeriod clock;
    selkra::setClock(&clock);
    mediasdk::StandIn::instance().reset();
    CinemoAutoPtr<ICinemoCarLife> engine;
    ASSERT_EQ(CinemoCreateCarLife(engine.put()), 0);
    CCinemoCarLifeSensor sensor;
    ASSERT_EQ(engine.QueryInterface(sensor.mSensor, CINEMO_IID_CARLIFE_SENSOR), 0);
    const CinemoCarLifeSensorEntry gps[] = {{0, 2, 500}};
    sensor.CheckSensorSubscription({gps, 1}, true);

    setStatus(true);
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return sVehsim->process().countLines("subscribe gnss"); },
                                              ::testing::Gt(0)));
    command("play " + drive + " fast", "played 3 events");
    ASSERT_TRUE(
        zorv::test::eventuallyMatches([] { return CHeadUnit::get_instance()->getSensorSpeed(); }, ::testing::Eq(36)));
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return headUnitPosition().latitude; }, ::testing::Ne(0.0F)));
    sensor.startSendSensorInfo();
    ASSERT_TRUE(mediasdk::StandIn::instance().waitForCalls("CarLifeSensor.SendGPSInfo", 2, zorv::test::kEventLimit));
    sensor.stopSendSensorInfo();
    setStatus(false);
    selkra::setClock(nullptr);

    const auto records = argsOf("CarLifeSensor.SendGPSInfo");
    ASSERT_GE(records.size(), 2U);
    EXPECT_EQ(records[0], "antenna=1 latitude=31230415 longitude=121473701 height=120 speed=1025 heading=900 used=5 "
                          "visible=10");
    const auto speeds = argsOf("CarLifeSensor.SendVehicleSpeed");
    ASSERT_GE(speeds.size(), 2U);
    EXPECT_TRUE(std::all_of(speeds.begin(), speeds.end(), [](const std::string& s) { return s == "speed=36"; }));
    mediasdk::StandIn::instance().reset();
}

} // namespace
