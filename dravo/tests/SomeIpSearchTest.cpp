#include "dravo/src/JORNservice/HC_sensor.h"
#include "dravo/src/SomeIPservice/HC_someipclient.h"
#include "dravo/tests/ManualClock.h"
#include "dravo/tests/engine/EngineDouble.h"
#include "platform/plumex/LogCapture.h"
#include "platform/someip/testing/VehsimProcess.h"
#include "testsupport/WaitFor.h"
#include "testsupport/LogMatchers.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

namespace {

using dravo::test::EngineDouble;
using namespace std::chrono_literals;

// The find loop of the SOME/IP client against the vehicle simulator, on a clock that moves only
// when a case moves it. No session runs here, so the loop is the only one that pauses on it.
class SomeIpSearchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sVehsim = new someip::test::VehsimProcess(VEHSIM_PROGRAM);
        sClock = std::make_shared<dravo::test::ManualClock>();
        dravo::setClock(sClock);
    }
    static void TearDownTestSuite()
    {
        dravo::setClock(nullptr);
        delete sVehsim;
        sVehsim = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(sVehsim->serving()) << sVehsim->process().output();
        CHCSensorService::GetInstance();
        ASSERT_TRUE(zorv::test::waitFor([] { return client()->isSomeipReady(); }));
        client()->setStopFinding(false);
    }

    void TearDown() override
    {
        if (mLoop.joinable()) {
            client()->setStopFinding(true);
            mLoop.join();
        }
        client()->stopFindService();
        for (const char* service : {"gnss", "odometry", "powertrain"}) {
            command(std::string("offer ") + service, std::string("offer ") + service);
            command(std::string("deny ") + service + " off", std::string("deny ") + service + " off");
        }
    }

    static HCSomeIPClient* client() { return HCSomeIPClient::GetInstance(); }
    static void command(const std::string& line, const std::string& answer)
    {
        ASSERT_TRUE(sVehsim->command(line, answer)) << line;
    }
    static std::size_t lines(const std::string& text) { return sVehsim->process().countLines(text); }

    void startLoop()
    {
        mEnded = false;
        mLoop = std::thread([this] {
            client()->startFindService();
            mEnded = true;
        });
    }
    // The loop has made its pass and pauses.
    static void waitForPause()
    {
        ASSERT_TRUE(zorv::test::eventuallyMatches([] { return sClock->waiters(); }, ::testing::Eq(1)));
    }
    // Ends the pause: the loop logs its pass and either ends or makes the next pass and pauses.
    void nextPass()
    {
        waitForPause();
        const std::size_t pauses = sClock->begun();
        sClock->advance(1000ms);
        ASSERT_TRUE(zorv::test::waitFor([&] { return mEnded || sClock->begun() > pauses; }));
    }
    void waitForEnd()
    {
        ASSERT_TRUE(zorv::test::waitFor([this] { return mEnded.load(); }));
        mLoop.join();
    }

    static someip::test::VehsimProcess* sVehsim;
    static std::shared_ptr<dravo::test::ManualClock> sClock;
    std::thread mLoop;
    std::atomic<bool> mEnded{false};
};
someip::test::VehsimProcess* SomeIpSearchTest::sVehsim = nullptr;
std::shared_ptr<dravo::test::ManualClock> SomeIpSearchTest::sClock;

TEST_F(SomeIpSearchTest, GnssAndOdometryOfferedEndTheSearchAfterOnePass)
{
    command("withdraw powertrain", "withdraw powertrain");
    const std::size_t powertrainFinds = lines("find powertrain not offered");
    startLoop();
    waitForPause();
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return lines("find powertrain not offered"); },
                                              ::testing::Eq(powertrainFinds + 1)));
    nextPass();
    waitForEnd();
    EXPECT_TRUE(client()->getStopFinding());
    EXPECT_EQ(lines("find powertrain not offered"), powertrainFinds + 1);  // not searched again

    // The started activities deliver to the sensor store; without powertrain no gear arrives.
    command("send speed 88.8", "sent speed to 1");
    ASSERT_TRUE(
        zorv::test::eventuallyMatches([] { return CHCSensorService::GetInstance()->getSpeed(); }, ::testing::Eq(88)));
    command("send gnss 3725 52.5 13.4 34", "sent gnss to 1");
    ASSERT_TRUE(zorv::test::waitFor(
        [] { return CHCSensorService::GetInstance()->getGNSSData().fields[0] == "010205.000"; }));
    EXPECT_EQ(CHCSensorService::GetInstance()->getGNSSData().fields[1], "52.500000");
    command("send gear 4", "sent gear to 0");

    // A search that finds its stop-finding flag set returns at once.
    client()->startFindService();
}

TEST_F(SomeIpSearchTest, AMissingGnssKeepsTheSearchGoingOncePerPass)
{
    command("withdraw gnss", "withdraw gnss");
    const std::size_t odometryFinds = lines("find odometry found");
    const std::size_t gnssMisses = lines("find gnss not offered");
    startLoop();
    for (std::size_t pass = 1; pass <= 3; ++pass) {
        waitForPause();
        ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return lines("find gnss not offered"); },
                                                  ::testing::Eq(gnssMisses + pass)));
        nextPass();
        EXPECT_FALSE(mEnded);
    }
    EXPECT_EQ(lines("find odometry found"), odometryFinds + 1);  // found once, then left alone
    // The fourth pass has searched already; the fifth finds the service, and its end ends the loop.
    command("offer gnss", "offer gnss");
    nextPass();
    EXPECT_FALSE(mEnded);
    nextPass();
    waitForEnd();
    command("send gear 3", "sent gear to 1");
    ASSERT_TRUE(EngineDouble::instance().waitForCall("hiCarEngineChangeDrivingGear(3)"));
}

TEST_F(SomeIpSearchTest, AnAccessDeniedFindIsLoggedAndTriedAgain)
{
    plumex::LogCapture log;
    command("deny gnss on", "deny gnss on");
    startLoop();
    waitForPause();
    EXPECT_EQ(log.count("IamAccessDeniedException gnssProxy = access denied to service 0xd55b"), 1U);
    nextPass();
    waitForPause();
    EXPECT_EQ(log.count("IamAccessDeniedException gnssProxy = access denied to service 0xd55b"), 2U);
    command("deny gnss off", "deny gnss off");
    nextPass();
    nextPass();
    waitForEnd();
    EXPECT_THAT(log, zorv::test::Logged("isfindGnss:1, isfindPowerTrain:1 isfindOdometry:1 mIsSomeipReady:1"));
}

TEST_F(SomeIpSearchTest, AStopEndsTheSearchAndStopFindServiceEndsTheSubscriptions)
{
    command("withdraw gnss", "withdraw gnss");
    startLoop();
    waitForPause();
    // The stop ends the pause at once: no step of the clock is needed.
    client()->setStopFinding(true);
    waitForEnd();

    const std::size_t unsubscribed = lines("unsubscribe");
    plumex::LogCapture log;
    client()->stopFindService();
    EXPECT_THAT(log, zorv::test::Logged("stopFindService has been done"));
    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return lines("unsubscribe"); }, ::testing::Eq(unsubscribed + 2)));
    command("send speed 12", "sent speed to 0");
}

} // namespace
