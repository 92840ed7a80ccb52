#include "common/VynPackets.h"
#include "dravo/src/BRAXservice/HC_brax_displaySpeed.h"
#include "dravo/src/JORNservice/HC_hmi.h"
#include "dravo/src/JORNservice/HC_sensor.h"
#include "dravo/src/SomeIPservice/HC_someipPositioningCB.h"
#include "dravo/src/DetachedThread.h"
#include "dravo/tests/ManualClock.h"
#include "dravo/tests/RunningFrame.h"
#include "dravo/tests/engine/EngineDouble.h"
#include "dravo/tests/headunit/VehicleServiceDoubles.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/PacketBytes.h"
#include "testsupport/WaitFor.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/ScopedSetting.h"
#include "testsupport/TestIsolation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using dravo::test::EngineDouble;
using namespace std::chrono_literals;

// The sensor store and its service thread, with the engine double, the projection service as a
// peer that registers the listener, and a clock that moves only when a case moves it. The
// SOME/IP search stays off here (the frame keeps it so): its cases have a fixture and a
// simulator of their own.
class VehicleDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sClock = std::make_shared<dravo::test::ManualClock>();
        dravo::setClock(sClock);
        ASSERT_TRUE(dravo::test::runServiceFrame());
    }
    static void TearDownTestSuite() { dravo::setClock(nullptr); }

    void SetUp() override
    {
        ASSERT_TRUE(mHmi.isOpen());
        EngineDouble::instance().clearCalls();
        ASSERT_TRUE(mHmi.send(1020, bytesOf(int32_t{qlm::E_SPEECH_CONTROLLER_AVAILABLE})));
        // Every notice ends with the SDK version, read for the engineering menu (the listener is
        // registered at the first notice of the process only): waited for, so that no case sees
        // this notice's calls.
        ASSERT_TRUE(EngineDouble::instance().waitForCall("hiCarEngineGetHiCarSDKVersion"));
        // Each case begins without a session, in gear none at standstill, by day.
        CHCSensorService* sensors = CHCSensorService::GetInstance();
        sensors->setSpeed(0);
        sensors->setGear(AUTOGEAR_NONE);
        sensors->setDrivingMode(false);
        sensors->setDayNight(true);
        EngineDouble::instance().clearCalls();
    }

    void TearDown() override
    {
        if (CIPChmi::GetInstance()->getHCsessionStatus()) {
            endSession();
        }
    }

    // The engine reports the session's end, which ends the service thread's pause and the thread.
    static void endSession()
    {
        fire([](HiCar_CarListener* l) { l->HiCarDisconnectReason(static_cast<HiCar_DisconnectReason>(5)); });
        ASSERT_TRUE(zorv::test::eventuallyMatches([] { return sClock->waiters(); }, ::testing::Eq(0)));
    }

    static void fire(const std::function<void(HiCar_CarListener*)>& notice)
    {
        std::thread engineThread(notice, EngineDouble::instance().listener());
        engineThread.join();
    }

    // The engine reports the phone connected; the service thread's first cycle has run and it
    // waits in its pause.
    static void connectSession()
    {
        fire([](HiCar_CarListener* l) { l->HiCarConnectStateChanged(HICAR_CONNECT_STATE_CONNECTED); });
        ASSERT_TRUE(EngineDouble::instance().waitForCall("hiCarEngineChangeGyroscope"));
        ASSERT_TRUE(zorv::test::eventuallyMatches([] { return sClock->waiters(); }, ::testing::Eq(1)));
    }

    // The calls of one more cycle of the service thread.
    static std::vector<std::string> nextCycle()
    {
        EngineDouble::instance().clearCalls();
        sClock->advance(1000ms);
        EXPECT_TRUE(EngineDouble::instance().waitForCall("hiCarEngineChangeGyroscope"));
        EXPECT_TRUE(zorv::test::eventuallyMatches([] { return sClock->waiters(); }, ::testing::Eq(1)));
        return EngineDouble::instance().calls();
    }

    static std::vector<std::string> sensorCalls(const std::function<void()>& act)
    {
        EngineDouble::instance().clearCalls();
        act();
        return EngineDouble::instance().calls();
    }

    static std::shared_ptr<dravo::test::ManualClock> sClock;
    jorn::test::Peer mHmi{40};
};
std::shared_ptr<dravo::test::ManualClock> VehicleDataTest::sClock;

_stDRData position(int time, double latitude, double longitude)
{
    _stDRData d;
    d.time = time;
    d.latitude = latitude;
    d.longitude = longitude;
    d.altitudeWGS84 = 58.25f;
    d.altitudeMeanSeaLevel = 12.5f;
    d.headingYawAngle = 271.5f;
    d.speed3D = 13.75f;
    return d;
}

TEST_F(VehicleDataTest, PositionCallbacksWriteTheirFieldsOfTheStoredRecords)
{
    CSomeipPositioningCB* sink = CSomeipPositioningCB::GetInstance();
    CHCSensorService* sensors = CHCSensorService::GetInstance();
    EXPECT_EQ(CSomeipPositioningCB::utcTimeText(8130), "021530.000");
    EXPECT_EQ(CSomeipPositioningCB::utcTimeText(97503), "270503.000");  // hours past 24 stay

    EXPECT_TRUE(sink->callbackGnss(position(8130, -33.56789, 151.2093)));
    HiCar_Location_GPGGA gga = sensors->getGNSSData();
    EXPECT_EQ(gga.fields[0], "021530.000");
    EXPECT_EQ(gga.fields[1], "-33.567890");
    EXPECT_EQ(gga.fields[2], "");  // north/south is never written
    EXPECT_EQ(gga.fields[3], "151.209300");
    EXPECT_EQ(gga.fields[8], "58.250000");
    EXPECT_EQ(gga.fields[9], "M");

    struct Quality {
        int fixType;
        const char* fix;
    };
    for (const Quality q : {Quality{0, "0"}, Quality{1, "0"}, Quality{2, "1"}, Quality{3, "1"}, Quality{4, "1"}}) {
        SCOPED_TRACE(q.fixType);
        _stGnssQuality quality;
        quality.statusFixType = q.fixType;
        quality.satInUse = 9;
        quality.pDOP = 1.5f;
        quality.updateRateGNSS = 10;
        EXPECT_TRUE(sink->callbackGnssPositioningQuality(quality));
        gga = sensors->getGNSSData();
        EXPECT_EQ(gga.fields[5], q.fix);
        EXPECT_EQ(gga.fields[6], "9");
        EXPECT_EQ(gga.fields[7], "1.500000");
        EXPECT_EQ(gga.fields[12], "10");
        // The fields of the position stay as the position callback wrote them.
        EXPECT_EQ(gga.fields[0], "021530.000");
        EXPECT_EQ(gga.fields[1], "-33.567890");
    }

    EXPECT_TRUE(sink->callbackDRPositioning(position(97503, 48.137154, -11.576124)));
    const HiCar_Location_GPRMC rmc = sensors->getGNSS_DRData();
    const std::vector<std::string> expected = {"270503.000", "A", "48.137154", "", "-11.576124", "", "13.750000",
                                               "", "", "271.500000", "", ""};
    EXPECT_EQ(std::vector<std::string>(rmc.fields, rmc.fields + 12), expected);
    // The dead-reckoned GNSS position and the others are logged only.
    EXPECT_TRUE(sink->callbackGnssDR(position(1, 1, 1)));
    EXPECT_TRUE(sink->callbackvelocities(1, 2));
    EXPECT_TRUE(sink->callbackPose2DEvent(1, 2, 3));
    EXPECT_TRUE(sink->callbackGnssSalInfo({}));
    EXPECT_EQ(sensors->getGNSSData().fields[0], "021530.000");
    EXPECT_EQ(sensors->getGNSS_DRData().fields[0], "270503.000");
}

TEST_F(VehicleDataTest, GearReachesTheEngineOncePerChangeWithItsLetterAndEngineGear)
{
    struct Row {
        int gear;
        bool changed;
        std::vector<std::string> gearCall;
        const char* letter;
    };
    const Row rows[] = {
        {4, true, {"hiCarEngineChangeDrivingGear(1)"}, "D"},
        {4, false, {}, "D"},
        {1, true, {"hiCarEngineChangeDrivingGear(0)"}, "P"},
        {2, true, {"hiCarEngineChangeDrivingGear(2)"}, "R"},
        {3, true, {"hiCarEngineChangeDrivingGear(3)"}, "N"},
        {5, true, {"hiCarEngineChangeDrivingGear(1)"}, "D"},
        {9, true, {"hiCarEngineChangeDrivingGear(1)"}, "D"},
        {0, true, {"hiCarEngineChangeDrivingGear(1)"}, ""},
        {-2, true, {"hiCarEngineChangeDrivingGear(1)"}, ""},
    };
    CHCSensorService::GetInstance()->setSpeed(30);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.gear);
        bool changed = false;
        EXPECT_EQ(sensorCalls([&] { changed = CSomeipPositioningCB::GetInstance()->callbackGearValue(row.gear); }),
                  row.gearCall);
        EXPECT_EQ(changed, row.changed);
        EXPECT_EQ(CHCSensorService::GetInstance()->getGearStatus(), row.gear);
        EXPECT_EQ(sensorCalls([] { CHCSensorService::GetInstance()->sendSpeed(); }),
                  std::vector<std::string>{"hiCarEngineChangeDriving(" + std::string(row.letter) + ",30)"});
    }
}

TEST_F(VehicleDataTest, SpeedIsTruncatedTowardZeroAndWhatIsNoSpeedIsDropped)
{
    CSomeipPositioningCB* sink = CSomeipPositioningCB::GetInstance();
    CHCSensorService* sensors = CHCSensorService::GetInstance();
    struct Row {
        double kmh;
        int stored;
        bool dropped;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Row rows[] = {
        {12.9, 12, false},        {-0.5, 0, false},   {7, 7, false},          {nan, 7, true},
        {inf, 7, true},           {-inf, 7, true},    {3e9, 7, true},         {-3e9, 7, true},
        {2147483520.0, 2147483520, false},            {1e300, 2147483520, true},  // beyond a float
        {-2147483648.0, -2147483647 - 1, false},      {99.99, 99, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kmh);
        plumex::LogCapture log;
        EXPECT_TRUE(sink->callbackSpeed(row.kmh));
        EXPECT_EQ(sensors->getSpeed(), row.stored);
        EXPECT_EQ(log.contains("is no speed; dropped"), row.dropped);
    }
    sensors->setGear(AUTOGEAR_D);
    EXPECT_EQ(sensorCalls([&] { sensors->sendSpeed(); }), std::vector<std::string>{"hiCarEngineChangeDriving(D,99)"});
}

TEST_F(VehicleDataTest, GearNoneAtStandstillTurnsTheDrivingModeOffEveryCycle)
{
    CHCSensorService* sensors = CHCSensorService::GetInstance();
    struct Row {
        eAUTOGEAR gear;
        float speed;
        std::vector<std::string> calls;
    };
    const Row rows[] = {
        {AUTOGEAR_NONE, 0, {"hiCarEngineChangeDrivingMode(0)", "hiCarEngineChangeDriving(,0)"}},
        {AUTOGEAR_NONE, 0.7f, {"hiCarEngineChangeDrivingMode(0)", "hiCarEngineChangeDriving(,0)"}},
        {AUTOGEAR_NONE, 5, {"hiCarEngineChangeDriving(,5)"}},
        {AUTOGEAR_P, 0, {"hiCarEngineChangeDriving(P,0)"}},
        {AUTOGEAR_D, 0, {"hiCarEngineChangeDriving(D,0)"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.speed);
        sensors->setGear(row.gear);
        sensors->setSpeed(row.speed);
        EXPECT_EQ(sensorCalls([&] { sensors->sendSpeed(); }), row.calls);
    }
}

TEST_F(VehicleDataTest, DrivingModeInParkReachesTheEngineButIsNotKept)
{
    CHCSensorService* sensors = CHCSensorService::GetInstance();
    struct Row {
        eAUTOGEAR gear;
        bool mode;
        std::vector<std::string> calls;  // of setDrivingMode, then of sendDrivingMode
    };
    const Row rows[] = {
        {AUTOGEAR_P, true, {"hiCarEngineChangeDrivingMode(1)", "hiCarEngineChangeDrivingMode(0)"}},
        {AUTOGEAR_D, true, {"hiCarEngineChangeDrivingMode(1)", "hiCarEngineChangeDrivingMode(1)"}},
        {AUTOGEAR_P, false, {"hiCarEngineChangeDrivingMode(0)", "hiCarEngineChangeDrivingMode(0)"}},
        {AUTOGEAR_NONE, true, {"hiCarEngineChangeDrivingMode(1)", "hiCarEngineChangeDrivingMode(1)"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.gear);
        sensors->setGear(row.gear);
        EXPECT_EQ(sensorCalls([&] {
                      sensors->setDrivingMode(row.mode);
                      sensors->sendDrivingMode();
                  }),
                  row.calls);
    }
}

TEST_F(VehicleDataTest, ASessionSendsDayNightAndDrivingModeThenEveryPeriodItsCycle)
{
    CHCSensorService* sensors = CHCSensorService::GetInstance();
    // Day and night reach the engine at once, also without a session, and again when one starts.
    EXPECT_EQ(sensorCalls([&] { sensors->setDayNight(false); }),
              std::vector<std::string>{"hiCarEngineChangeDayNightState(1)"});
    sensors->setGear(AUTOGEAR_D);
    sensors->setDrivingMode(true);
    EngineDouble::instance().clearCalls();
    connectSession();
    std::vector<std::string> calls = EngineDouble::instance().calls();
    const auto from = std::find(calls.begin(), calls.end(), "hiCarEngineChangeDayNightState(1)");
    ASSERT_NE(from, calls.end());
    EXPECT_EQ(std::vector<std::string>(from, calls.end()),
              (std::vector<std::string>{"hiCarEngineChangeDayNightState(1)", "hiCarEngineChangeDrivingMode(1)",
                                        "hiCarEngineChangeDriving(D,0)", "hiCarEngineChangeAcceleration()",
                                        "hiCarEngineChangeGyroscope()"}));

    // The latest values go out once a period; the position only with the location permission,
    // which the head unit has not given.
    CSomeipPositioningCB* sink = CSomeipPositioningCB::GetInstance();
    sink->callbackSpeed(48.6);
    sink->callbackGnss(position(8130, 1, 2));
    sink->callbackAccelerations(0.5f, -0.25f);
    sink->callbackAngularRates(0.125);
    EXPECT_EQ(nextCycle(), (std::vector<std::string>{"hiCarEngineChangeDriving(D,48)", "hiCarEngineChangeAcceleration()",
                                                     "hiCarEngineChangeGyroscope()"}));
    EXPECT_EQ(nextCycle().size(), 3U);

    // The end of the session ends the thread at once, without a cycle and without a step of the
    // clock.
    plumex::LogCapture log;
    EngineDouble::instance().clearCalls();
    fire([](HiCar_CarListener* l) { l->HiCarDisconnectReason(static_cast<HiCar_DisconnectReason>(5)); });
    ASSERT_THAT(log, zorv::test::EventuallyLogged("[sensor] ServiceThread exit"));
    EXPECT_EQ(sClock->waiters(), 0U);
    for (const auto& call : EngineDouble::instance().calls()) {
        EXPECT_NE(call, "hiCarEngineChangeGyroscope()");
    }
}

// The projection service's initial permission record: master switches on, the HiCar app's
// location as given, its microphone on.
std::string permissionPacket(std::uint8_t location)
{
    qlm::QlmBraxUpdatePermission record{};
    record.mLocationService = 1;
    record.mMicService = 1;
    record.PermissionInfoSize = 2;
    record.mPermissionInfo[0] = {3, 0, location};
    record.mPermissionInfo[1] = {3, 1, 1};
    return bytesOf(int32_t{qlm::E_PERMISSIONMANAGER_INIT}) + bytesOf(record);
}

TEST_F(VehicleDataTest, ThePositionGoesOutOnlyWithLocationPermissionASessionAndAGgaTime)
{
    CHCSensorService* sensors = CHCSensorService::GetInstance();
    CSomeipPositioningCB* sink = CSomeipPositioningCB::GetInstance();
    sensors->setGear(AUTOGEAR_D);
    sensors->setGNSSData(HiCar_Location_GPGGA());
    sink->callbackDRPositioning(position(97503, 1, 2));
    const auto grant = [&](std::uint8_t location) {
        ASSERT_TRUE(mHmi.send(1020, permissionPacket(location)));
        ASSERT_TRUE(zorv::test::eventuallyMatches(
            [&] { return ((CIPChmi::GetInstance()->getPermissionSwtich() >> 16) & 0xff); }, ::testing::Eq(location)));
    };
    const std::vector<std::string> withoutPosition = {"hiCarEngineChangeDriving(D,0)", "hiCarEngineChangeAcceleration()",
                                                      "hiCarEngineChangeGyroscope()"};
    grant(0);
    connectSession();
    EXPECT_EQ(nextCycle(), withoutPosition);
    // Permitted, but no GGA time has come: the RMC record alone is not sent.
    grant(1);
    EXPECT_EQ(nextCycle(), withoutPosition);
    sink->callbackGnss(position(8130, 3, 4));
    EXPECT_EQ(nextCycle(), (std::vector<std::string>{"hiCarEngineChangeDriving(D,0)",
                                                     "hiCarEngineChangeLocation(021530.000,270503.000)",
                                                     "hiCarEngineChangeAcceleration()", "hiCarEngineChangeGyroscope()"}));
    // Withdrawn during the session: the position stops at the next cycle, the rest goes on.
    grant(0);
    EXPECT_EQ(nextCycle(), withoutPosition);
    // Without a session nothing is sent, permission or not.
    grant(1);
    endSession();
    EXPECT_EQ(sensorCalls([&] { sensors->sendGnss(); }), std::vector<std::string>{});
    grant(0);
}

TEST_F(VehicleDataTest, AStartRightAfterAStopKeepsTheOneServiceThread)
{
    CHCSensorService* sensors = CHCSensorService::GetInstance();
    sensors->setGear(AUTOGEAR_D);
    connectSession();
    plumex::LogCapture log;
    for (int i = 0; i < 20; ++i) {
        sensors->stopSensorService();
        sensors->startSensorService();
    }
    // The thread pauses again without a cycle when it saw a stop that the next start took back;
    // that new pause may begin after the first step of the clock.
    EngineDouble::instance().clearCalls();
    for (int step = 0; step < 2 && !EngineDouble::instance().waitForCall("hiCarEngineChangeGyroscope", 200ms); ++step) {
        ASSERT_TRUE(zorv::test::eventuallyMatches([] { return sClock->waiters(); }, ::testing::Eq(1)));
        sClock->advance(1000ms);
    }
    ASSERT_TRUE(EngineDouble::instance().waitForCall("hiCarEngineChangeGyroscope"));
    ASSERT_TRUE(zorv::test::eventuallyMatches([] { return sClock->waiters(); }, ::testing::Eq(1)));
    // Whatever the thread saw of the stops, one thread sends one cycle a period.
    for (int cycle = 0; cycle < 3; ++cycle) {
        const auto calls = nextCycle();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "hiCarEngineChangeGyroscope()"), 1) << cycle;
    }
    // One thread ends with the session; a thread that had left during the stops was followed
    // by the next.
    const std::size_t exits = log.count("[sensor] ServiceThread exit");
    endSession();
    // The thread logs its exit after it has left the pause that the end waits for.
    zorv::test::waitFor([&] { return log.count("[sensor] ServiceThread exit") > exits; });
    EXPECT_EQ(log.count("[sensor] ServiceThread exit"), exits + 1);
    // After the end a start makes a thread again.
    connectSession();
    EXPECT_EQ(nextCycle().size(), 3U);
}

TEST_F(VehicleDataTest, AServiceThreadThatCannotBeMadeLeavesTheServiceStartable)
{
    CHCSensorService::GetInstance()->setGear(AUTOGEAR_D);
    plumex::LogCapture log;
    dravo::failNextThreadStarts(1);
    fire([](HiCar_CarListener* l) { l->HiCarConnectStateChanged(HICAR_CONNECT_STATE_CONNECTED); });
    EXPECT_THAT(log, zorv::test::Logged("[sensor] ServiceThread not started: thread creation refused"));
    EXPECT_EQ(sClock->waiters(), 0U);
    // The next session's start makes the thread.
    endSession();
    EngineDouble::instance().clearCalls();
    connectSession();
    EXPECT_EQ(nextCycle().size(), 3U);
}

TEST_F(VehicleDataTest, ASearchThreadThatCannotBeMadeIsStartedByTheNextStart)
{
    CHCSensorService* sensors = CHCSensorService::GetInstance();
    plumex::LogCapture log;
    // The case begins with the search stopped: a search that an earlier case's session started
    // is stopped by a thread of its own, waited for; one never started in this process has
    // nothing to stop.
    sensors->stopSomeipService();
    ASSERT_TRUE(zorv::test::waitFor([&] {
        return log.contains("stopFindService has been done") ||
               log.contains("[sensor] someipServiceThread already stopped");
    })) << "the stop neither ended a search nor found none";
    dravo::failNextThreadStarts(1);
    sensors->startSomeipService();
    EXPECT_THAT(log, zorv::test::Logged("[sensor] someipServiceThread not started: thread creation refused"));
    log.clear();
    sensors->startSomeipService();
    EXPECT_THAT(log, zorv::test::Logged("[sensor] someipServiceStart :0"));
    EXPECT_FALSE(log.contains("not started"));
    sensors->startSomeipService();
    EXPECT_THAT(log, zorv::test::Logged("[sensor] someipServiceThread already started"));
}

// The process's display-speed client is made by the first session start that finds the service;
// until then no lookup finds one here. While it cannot subscribe it tries ten times, one step of
// the clock apart, and each later session start gives it ten more.
TEST_F(VehicleDataTest, ASessionStartGivesTheDisplaySpeedClientTenMoreAttempts)
{
    // The process's client is made once and then stays subscribed: the case runs in this program
    // started anew for it, so that a later run of the case in the same process (a repeat) meets
    // no client either. Its failures are printed there and make it exit with 1.
    const auto firstClientOfTheProcess = [&] {
        // The double serves to the end of the program, as long as the client it serves stays: a
        // server stopped under a client's open connections would race with their ends.
        static auto* const served = new dravo::test::DisplaySpeedDouble;
        dravo::test::DisplaySpeedDouble& displaySpeed = *served;
        displaySpeed.setPathStatus(404);
        const zorv::test::ScopedSetting serviceMap("BRAX_SERVICE_MAP", displaySpeed.serviceMapEntry().c_str());
        const auto attempts = [&] { return displaySpeed.log.count({"GET /DisplaySpeed/speedBlockings/"}); };
        // The session's service thread and the connection thread both pause once a step.
        const auto bothPause = [] { return zorv::test::waitFor([] { return sClock->waiters() == 2; }); };
        const auto step = [&] {
            const std::size_t begun = sClock->begun();
            sClock->advance(1000ms);
            return zorv::test::waitFor([&] { return sClock->begun() >= begun + 2 && sClock->waiters() == 2; });
        };
        CHCSensorService::GetInstance()->setGear(AUTOGEAR_D);
        fire([](HiCar_CarListener* l) { l->HiCarConnectStateChanged(HICAR_CONNECT_STATE_CONNECTED); });
        HCBraxClientDisplaySpeed* client = nullptr;
        ASSERT_TRUE(zorv::test::eventuallyMatches(
            [&] { return (client = HCBraxClientDisplaySpeed::GetInstance()); }, ::testing::Ne(nullptr)));
        ASSERT_TRUE(bothPause());
        for (std::size_t attempt = 1; attempt <= 13; ++attempt) {
            ASSERT_TRUE(step());
            EXPECT_EQ(attempts(), std::min<std::size_t>(attempt, 10)) << attempt;
        }
        // The next session's start: one more attempt at the next step.
        fire([](HiCar_CarListener* l) { l->HiCarDisconnectReason(static_cast<HiCar_DisconnectReason>(5)); });
        ASSERT_TRUE(zorv::test::eventuallyMatches([] { return sClock->waiters(); }, ::testing::Eq(1)));
        fire([](HiCar_CarListener* l) { l->HiCarConnectStateChanged(HICAR_CONNECT_STATE_CONNECTED); });
        ASSERT_TRUE(bothPause());
        ASSERT_TRUE(step());
        EXPECT_EQ(attempts(), 11U);
        // Answered, the client subscribes and its connection thread ends; later sessions find it so.
        displaySpeed.setPathStatus(200);
        sClock->advance(1000ms);
        EXPECT_TRUE(zorv::test::waitFor([&] { return client->isReady(); }));
        EXPECT_TRUE(zorv::test::eventuallyMatches([] { return sClock->waiters(); }, ::testing::Eq(1)));
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The program started anew keeps this process's folders and objects (removed at this
    // process's end), but opens its IPC ids in a namespace of its own, as this process holds them.
    const std::string ownIds = zorv::test::isolatedSettings().jornNamespace + ".first-client";
    const zorv::test::ScopedSetting idSpace("JORN_NS", ownIds.c_str());
    EXPECT_EXIT(
        {
            firstClientOfTheProcess();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
