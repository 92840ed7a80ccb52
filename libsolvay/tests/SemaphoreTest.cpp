// Tests of Semaphore.
#include "testsupport/LogMatchers.h"
#include "libsolvay/tests/SolvayTestSupport.h"
#include "libsolvay/thread/Sema_iAP.h"
#include "platform/plumex/LogCapture.h"
#include "testsupport/SemaphoreSet.h"

#include <gtest/gtest.h>
#include <sys/sem.h>
#include <sys/stat.h>

namespace {

using solvay::test::isolatedSemaphoreKey;

// Checks the lock that the library builds on a System V semaphore, using a real kernel set under a
// key of this test process. Such a set outlives its maker, so isolateSettings clears it before a
// case and TearDown removes it afterwards. The cases act through CSema_iAP but read the kernel's
// value themselves, where 1 means free and 0 means held.
class SolvaySemaphore : public ::testing::Test {
protected:
    void SetUp() override { solvay::test::isolateSettings(); }
    void TearDown() override { solvay::test::removeSemaphore(); }
    // Opens the set without IPC_CREAT, so that looking never makes one. With no set under the key
    // the answer is -1.
    static int value() { return semctl(semget(isolatedSemaphoreKey(), 1, 0), 0, GETVAL); }
};

TEST_F(SolvaySemaphore, CreateMakesAFreeSetForOwnerAndGroupAndAReopenKeepsItsValue)
{
    IAP2::CSema_iAP sema;
    plumex::LogCapture log;
    ASSERT_TRUE(sema.createSemaphore(isolatedSemaphoreKey()));
    EXPECT_THAT(log, zorv::test::Logged("BT#CONN:createSemaphore:Semaphore Created"));
    semid_ds info{};
    ASSERT_EQ(semctl(semget(isolatedSemaphoreKey(), 1, 0), 0, IPC_STAT, &info), 0);
    // The mask keeps the permission bits only, since the kernel may set higher bits in the mode.
    EXPECT_EQ(info.sem_perm.mode & 0777, 0660U);
    ASSERT_TRUE(sema.lockSemaphore(isolatedSemaphoreKey()));
    EXPECT_EQ(value(), 0);

    IAP2::CSema_iAP other;
    log.clear();
    // Setting the value to 1 again on opening would free a lock that another user still holds.
    EXPECT_TRUE(other.createSemaphore(isolatedSemaphoreKey()));
    EXPECT_THAT(log, zorv::test::Logged("Semaphore get success"));
    EXPECT_EQ(value(), 0) << "opening an existing set leaves its value";
    EXPECT_TRUE(sema.unlockSemaphore(isolatedSemaphoreKey()));
    EXPECT_EQ(value(), 1);
}

TEST_F(SolvaySemaphore, ASetAnEarlierProcessOfTheSameIdLeftIsGoneWhenACaseStarts)
{
    // As a process of this id that ended holding the lock, without the kernel's undo, left it.
    const int left = semget(isolatedSemaphoreKey(), 1, IPC_CREAT | 0600);
    ASSERT_GE(left, 0);
    ASSERT_EQ(semctl(left, 0, SETVAL, 0), 0);

    // SetUp ran before the leftover set was made, so the clearing has to run once more to meet it.
    solvay::test::isolateSettings();
    IAP2::CSema_iAP sema;
    plumex::LogCapture log;
    ASSERT_TRUE(sema.createSemaphore(isolatedSemaphoreKey()));
    EXPECT_THAT(log, zorv::test::Logged("BT#CONN:createSemaphore:Semaphore Created"));
    EXPECT_EQ(value(), 1);
    EXPECT_TRUE(sema.lockSemaphore(isolatedSemaphoreKey()));
}

TEST_F(SolvaySemaphore, OperationsOnAKeyWithoutASetFail)
{
    IAP2::CSema_iAP sema;
    plumex::LogCapture log;
    // SetUp removed the set and this case creates none, so the key leads nowhere.
    EXPECT_FALSE(sema.lockSemaphore(isolatedSemaphoreKey()));
    EXPECT_THAT(log, zorv::test::Logged("BT#CONN:lockSemaphore:semget  failed"));
    EXPECT_FALSE(sema.unlockSemaphore(isolatedSemaphoreKey()));
    EXPECT_THAT(log, zorv::test::Logged("BT#CONN:unlockSemaphore:semget failed"));
}

TEST_F(SolvaySemaphore, ALockHeldByAnotherProcessFailsWithTheOperationsLine)
{
    IAP2::CSema_iAP sema;
    ASSERT_TRUE(sema.createSemaphore(isolatedSemaphoreKey()));
    zorv::test::SemaphoreHolder holder(isolatedSemaphoreKey());
    ASSERT_TRUE(holder.holding());

    plumex::LogCapture log;
    // The lock is not waited for without end: the call comes back false and names semop, not
    // semget, as the step that failed.
    EXPECT_FALSE(sema.lockSemaphore(isolatedSemaphoreKey()));
    EXPECT_THAT(log, zorv::test::Logged("BT#CONN:lockSemaphore:semop failed"));
}

} // namespace
