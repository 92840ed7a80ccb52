#include "libsolvay/tests/SolvayTestSupport.h"
#include "libsolvay/thread/Sema_iAP.h"
#include "platform/plumex/LogCapture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using solvay::test::isolatedSemaphoreKey;

class SolvaySemaphore : public ::testing::Test {
protected:
    void SetUp() override { solvay::test::isolateSettings(); }
    void TearDown() override { solvay::test::removeSemaphore(); }
    static int value() { return semctl(semget(isolatedSemaphoreKey(), 1, 0), 0, GETVAL); }
};

TEST_F(SolvaySemaphore, CreateMakesAFreeSetForOwnerAndGroupAndAReopenKeepsItsValue)
{
    IAP2::CSema_iAP sema;
    plumex::LogCapture log;
    ASSERT_TRUE(sema.createSemaphore(isolatedSemaphoreKey()));
    EXPECT_TRUE(log.contains("BT#CONN:createSemaphore:Semaphore Created"));
    semid_ds info{};
    ASSERT_EQ(semctl(semget(isolatedSemaphoreKey(), 1, 0), 0, IPC_STAT, &info), 0);
    EXPECT_EQ(info.sem_perm.mode & 0777, 0660U);
    ASSERT_TRUE(sema.lockSemaphore(isolatedSemaphoreKey()));
    EXPECT_EQ(value(), 0);

    IAP2::CSema_iAP other;
    log.clear();
    EXPECT_TRUE(other.createSemaphore(isolatedSemaphoreKey()));
    EXPECT_TRUE(log.contains("Semaphore get success"));
    EXPECT_EQ(value(), 0) << "opening an existing set leaves its value";
    EXPECT_TRUE(sema.unlockSemaphore(isolatedSemaphoreKey()));
    EXPECT_EQ(value(), 1);
}

TEST_F(SolvaySemaphore, OperationsOnAKeyWithoutASetFail)
{
    IAP2::CSema_iAP sema;
    plumex::LogCapture log;
    EXPECT_FALSE(sema.lockSemaphore(isolatedSemaphoreKey()));
    EXPECT_TRUE(log.contains("BT#CONN:lockSemaphore:semget  failed"));
    EXPECT_FALSE(sema.unlockSemaphore(isolatedSemaphoreKey()));
    EXPECT_TRUE(log.contains("BT#CONN:unlockSemaphore:semget failed"));
}

TEST_F(SolvaySemaphore, ALockHeldByAnotherProcessTimesOutAndIsFreedWhenThatProcessEnds)
{
    IAP2::CSema_iAP sema;
    // The key is this process's: the other process is told it rather than working it out.
    const int key = isolatedSemaphoreKey();
    ASSERT_TRUE(sema.createSemaphore(key));
    int taken[2];
    int release[2];
    ASSERT_EQ(pipe(taken), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The other process locks through the library too, then waits to be told to end.
        close(taken[0]);
        close(release[1]);
        IAP2::CSema_iAP held;
        char byte = held.lockSemaphore(key) ? 1 : 0;
        (void)!write(taken[1], &byte, 1);
        (void)!read(release[0], &byte, 1);
        _exit(0);
    }
    close(taken[1]);
    close(release[0]);
    char byte = 0;
    ASSERT_EQ(read(taken[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1);

    plumex::LogCapture log;
    EXPECT_FALSE(sema.lockSemaphore(isolatedSemaphoreKey()));
    EXPECT_TRUE(log.contains("BT#CONN:lockSemaphore:semop failed"));

    close(release[1]);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    close(taken[0]);
    EXPECT_EQ(value(), 1) << "the holder's end gave the semaphore back";
    EXPECT_TRUE(sema.lockSemaphore(isolatedSemaphoreKey()));
    EXPECT_TRUE(sema.unlockSemaphore(isolatedSemaphoreKey()));
}

} // namespace
