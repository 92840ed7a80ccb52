#pragma once

// Test fixture: the process's one context manager, reset for each case.

#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/tests/FrameworkLogRoute.h"
#include "platform/airplay/testing/ManualClock.h"
#include "platform/airplay/testing/Phone.h"
#include "platform/plumex/LogCapture.h"

#include <gtest/gtest.h>

namespace pavanetest {

// The context manager is one per process: each case starts from a manager without server,
// session, controllers, listeners or modes, on a manual clock, with a fresh AirPlay server of
// the stand-in, and leaves it so.
class ContextManagerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        mManager = CarPlayContextManager::getInstance();
        clearManager();
        airplay::testing::Phone::reset();
        ASSERT_EQ(AirPlayReceiverServerCreate(&mServer), kNoErr);
        ASSERT_EQ(CarPlayControlClientCreateWithServer(&mClient, mServer, nullptr, nullptr), kNoErr);
        airplay::testing::Phone::clearCalls();
        mCapture.clear();
    }

    void TearDown() override
    {
        clearManager();
        airplay::testing::Phone::reset();
        CFRelease(mClient);
        CFRelease(mServer);
    }

    // Opens a session of the phone on `transport` and gives it to the manager.
    AirPlayReceiverSessionRef openSession(int32_t transport, const std::string& peer = "a0:b1:c2:d3:e4:f5")
    {
        EXPECT_EQ(airplay::testing::Phone::startSession(transport, peer), kNoErr);
        mManager->setAirPlaySession(airplay::testing::Phone::session());
        return airplay::testing::Phone::session();
    }

    // Waits until everything queued on the server's queue so far has run.
    void drainServerQueue() { DispatchSync(AirPlayReceiverServerGetDispatchQueue(mServer), nullptr, [](void*) {}); }

    void clearManager()
    {
        mManager->cancelScreenSetupTimer();
        mManager->setAirPlaySession(nullptr);
        mManager->setAirPlayServer(nullptr);
        mManager->setCarPlayControlClient(nullptr);
        mManager->clearControlClientMap();
        mManager->releaseInConnectController();
        mManager->releaseInSessionController();
        mManager->setSessionListener(nullptr);
        mManager->setModeState(AirPlayModeState{2, 2, 2, 2, 0, 0, 0, 0});
        mManager->resetModeState();
        mManager->setInitialModesRaw(AirPlayModeChanges{});
        mManager->setBorrowModesRaw(AirPlayModeChanges{});
        mManager->setScreenBorrowCount(0);
        mManager->setMainAudioBorrowCount(0);
    }

    airplay::testing::ScopedManualClock mClock;
    FrameworkLogRoute mRoute;
    plumex::LogCapture mCapture;
    std::shared_ptr<CarPlayContextManager> mManager;
    AirPlayReceiverServerRef mServer = nullptr;
    CarPlayControlClientRef mClient = nullptr;
};

} // namespace pavanetest
