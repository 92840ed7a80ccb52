// Tests the iAP link lock: its creation, mode, key, take and give.

#include "selkra/src/utils/Sema_iAP.h"

#include "platform/plumex/LogCapture.h"
#include "selkra/src/utils/Clock.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/SemaphoreSet.h"

#include <gtest/gtest.h>

namespace {

// Shortens the lock's 3-second wait to a few milliseconds.
class ShortWaits : public selkra::Clock {
public:
    // The requested length is ignored: whatever wait is asked for becomes 20 ms, so a lock attempt
    // on a held semaphore gives up quickly.
    unsigned int waitMs(unsigned int) const override { return 20; }
};

class CarLifeSemaIap : public ::testing::Test {
protected:
    // The clock is passed as a pointer to a fixture member, so TearDown has to take it back before
    // the fixture is destroyed.
    void SetUp() override { selkra::setClock(&mShortWaits); }
    void TearDown() override { selkra::setClock(nullptr); }

    // The create, lock and unlock calls below use this set's key, not the configured key 213.
    zorv::test::SemaphoreSet mSet{0x5E1};
    ShortWaits mShortWaits;
};

TEST_F(CarLifeSemaIap, CreateMakesAFreeSemaphoreWithTheConfiguredMode)
{
    IAP2::CSema_iAP sema;
    plumex::LogCapture log;
    ASSERT_TRUE(sema.createSemaphore(mSet.key()));
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] [APPLE] Semaphore Created"));
    EXPECT_EQ(mSet.value(), 1);
    EXPECT_EQ(mSet.mode(), 0660) << "no other local user may hold every iAP open";
}

TEST_F(CarLifeSemaIap, ModeAndKeyAreSettings)
{
    EXPECT_EQ(IAP2::CSema_iAP::iapSemaphoreKey(), 213);
    EXPECT_EQ(IAP2::CSema_iAP::iapSemaphoreMode(), 0660U);
    IAP2::CSema_iAP sema(0600);
    ASSERT_TRUE(sema.createSemaphore(mSet.key()));
    EXPECT_EQ(mSet.mode(), 0600);
}

TEST_F(CarLifeSemaIap, CreateOfAnExistingSetLeavesItsValue)
{
    IAP2::CSema_iAP sema;
    ASSERT_TRUE(sema.createSemaphore(mSet.key()));
    ASSERT_TRUE(sema.lockSemaphore(mSet.key()));
    // Opened after the first create and the lock, so the "get success" line can only come from the
    // second create.
    plumex::LogCapture log;
    ASSERT_TRUE(sema.createSemaphore(mSet.key()));
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] [APPLE] Semaphore get success"));
    // The lock took the value from 1 to 0. Had the second create set the value again, it would
    // read 1 here and a held lock would be open to others.
    EXPECT_EQ(mSet.value(), 0);
    ASSERT_TRUE(sema.unlockSemaphore(mSet.key()));
    EXPECT_EQ(mSet.value(), 1);
}

TEST_F(CarLifeSemaIap, LockAndUnlockWithoutASetFail)
{
    IAP2::CSema_iAP sema;
    plumex::LogCapture log;
    EXPECT_FALSE(sema.lockSemaphore(mSet.key()));
    // Two spaces follow "semget" here and one in the unlock's line, so each expectation matches
    // only its own call.
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] [APPLE] semget  failed semid[-1]"));
    EXPECT_FALSE(sema.unlockSemaphore(mSet.key()));
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] [APPLE] semget failed semid[-1]"));
}

TEST_F(CarLifeSemaIap, LockHeldByAnotherProcessFailsWithTheOperationsLine)
{
    IAP2::CSema_iAP sema;
    ASSERT_TRUE(sema.createSemaphore(mSet.key()));
    zorv::test::SemaphoreHolder holder(mSet.key());
    // Without this check a holder that failed to take the semaphore would let the lock succeed,
    // and the failure below would mislead.
    ASSERT_TRUE(holder.holding());

    plumex::LogCapture log;
    EXPECT_FALSE(sema.lockSemaphore(mSet.key()));
    // The text stops at the bracket because the system chooses the semaphore id.
    EXPECT_THAT(log, zorv::test::Logged("[CARLIFE] [APPLE] semop failed semid["));
}

} // namespace
