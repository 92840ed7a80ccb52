/*
 * Checks creating, taking and giving back a semaphore set, each by the step it returns and by the
 * value the set then shows: 1 is free, 0 is taken. A second process plays the other holder where a
 * wait has to run out. The settings case touches the environment alone and no set.
 */
#include "common/IapSemaphore.h"
#include "testsupport/SemaphoreSet.h"
#include "testsupport/ScopedSetting.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using zorv::iap::SemaphoreCreate;
using zorv::iap::SemaphoreStep;

class IapSemaphore : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each case, and the cases rely on a key that has no set
    // yet: the first create must report Created, a lookup before it must fail.
    zorv::test::SemaphoreSet mSet{0x1A5};
};

TEST_F(IapSemaphore, CreateMakesAFreeSetWithTheGivenRightsAndAReopenKeepsItsValue)
{
    int semid = -1;
    ASSERT_EQ(zorv::iap::createSemaphore(mSet.key(), 0640, &semid), SemaphoreCreate::Created);
    EXPECT_GE(semid, 0);
    EXPECT_EQ(mSet.value(), 1);
    EXPECT_EQ(mSet.mode(), 0640);

    // Takes the set first, so that a reopen that put the value back to 1 would show.
    ASSERT_EQ(zorv::iap::lockSemaphore(mSet.key(), 0640, 0), SemaphoreStep::Done);
    EXPECT_EQ(mSet.value(), 0);
    EXPECT_EQ(zorv::iap::createSemaphore(mSet.key(), 0640), SemaphoreCreate::Opened);
    EXPECT_EQ(mSet.value(), 0) << "opening an existing set leaves its value";
    EXPECT_EQ(zorv::iap::unlockSemaphore(mSet.key(), 0640), SemaphoreStep::Done);
    EXPECT_EQ(mSet.value(), 1);
}

TEST_F(IapSemaphore, OperationsOnAKeyWithoutASetFailTheirLookup)
{
    // Starts at a value other than -1, so that the first failed lookup must have written the -1.
    int semid = 0;
    EXPECT_EQ(zorv::iap::lockSemaphore(mSet.key(), 0660, 0, &semid), SemaphoreStep::LookupFailed);
    EXPECT_EQ(semid, -1);
    EXPECT_EQ(zorv::iap::unlockSemaphore(mSet.key(), 0660, &semid), SemaphoreStep::LookupFailed);
    EXPECT_EQ(semid, -1);
}

TEST_F(IapSemaphore, ALockHeldByAnotherProcessRunsOutItsWaitAndIsGivenBackWhenThatProcessEnds)
{
    ASSERT_EQ(zorv::iap::createSemaphore(mSet.key(), 0660), SemaphoreCreate::Created);
    zorv::test::SemaphoreHolder holder(mSet.key());
    ASSERT_TRUE(holder.holding());
    EXPECT_EQ(zorv::iap::lockSemaphore(mSet.key(), 0660, 20), SemaphoreStep::OperationFailed);

    holder.release();
    EXPECT_EQ(mSet.value(), 1) << "the kernel's undo gave the holder's take back";
    EXPECT_EQ(zorv::iap::lockSemaphore(mSet.key(), 0660, 0), SemaphoreStep::Done);
    EXPECT_EQ(zorv::iap::unlockSemaphore(mSet.key(), 0660), SemaphoreStep::Done);
}

TEST(IapSemaphoreSettings, KeyAndRightsComeFromTheEnvironmentWithTheirDefaults)
{
    zorv::test::ScopedSettings settings;
    settings.set("IAP_SEMAPHORE_KEY", nullptr);
    settings.set("IAP_SEMAPHORE_MODE", nullptr);
    EXPECT_EQ(zorv::iap::semaphoreKey(), 213);
    EXPECT_EQ(zorv::iap::semaphoreMode(), 0660U);
    settings.set("IAP_SEMAPHORE_KEY", "0x1234");
    // The text is read as octal without a leading 0: 1777 masked to its low nine bits leaves 0777.
    settings.set("IAP_SEMAPHORE_MODE", "1777");
    EXPECT_EQ(zorv::iap::semaphoreKey(), 0x1234);
    EXPECT_EQ(zorv::iap::semaphoreMode(), 0777U) << "only access rights are taken";
}

} // namespace
