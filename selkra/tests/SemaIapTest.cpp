#include "selkra/src/utils/Sema_iAP.h"

#include "platform/plumex/LogCapture.h"
#include "selkra/src/utils/Clock.h"
#include "testsupport/TestIsolation.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Shortens the lock's 3-second wait to a few milliseconds.
class ShortWaits : public selkra::Clock {
public:
    unsigned int waitMs(unsigned int) const override { return 20; }
};

class CarLifeSemaIap : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A key of this test process alone, so that parallel tests never share a set.
        mKey = static_cast<int>(0x5e100000 | (static_cast<unsigned>(getpid()) & 0xFFFFF));
        selkra::setClock(&mShortWaits);
    }
    void TearDown() override
    {
        selkra::setClock(nullptr);
        const int semid = semget(mKey, 1, 0);
        if (semid >= 0) {
            semctl(semid, 0, IPC_RMID);
        }
    }
    int value() const { return semctl(semget(mKey, 1, 0), 0, GETVAL); }

    int mKey = 0;
    ShortWaits mShortWaits;
};

TEST_F(CarLifeSemaIap, CreateMakesAFreeSemaphoreWithTheConfiguredMode)
{
    IAP2::CSema_iAP sema;
    plumex::LogCapture log;
    ASSERT_TRUE(sema.createSemaphore(mKey));
    EXPECT_TRUE(log.contains("[CARLIFE] [APPLE] Semaphore Created"));
    EXPECT_EQ(value(), 1);
    semid_ds info{};
    ASSERT_EQ(semctl(semget(mKey, 1, 0), 0, IPC_STAT, &info), 0);
    EXPECT_EQ(info.sem_perm.mode & 0777, 0660U) << "no other local user may hold every iAP open";
}

TEST_F(CarLifeSemaIap, ModeAndKeyAreSettings)
{
    EXPECT_EQ(IAP2::CSema_iAP::iapSemaphoreKey(), 213);
    EXPECT_EQ(IAP2::CSema_iAP::iapSemaphoreMode(), 0660U);
    IAP2::CSema_iAP sema(0600);
    ASSERT_TRUE(sema.createSemaphore(mKey));
    semid_ds info{};
    ASSERT_EQ(semctl(semget(mKey, 1, 0), 0, IPC_STAT, &info), 0);
    EXPECT_EQ(info.sem_perm.mode & 0777, 0600U);
}

TEST_F(CarLifeSemaIap, CreateOfAnExistingSetLeavesItsValue)
{
    IAP2::CSema_iAP sema;
    ASSERT_TRUE(sema.createSemaphore(mKey));
    ASSERT_TRUE(sema.lockSemaphore(mKey));
    plumex::LogCapture log;
    ASSERT_TRUE(sema.createSemaphore(mKey));
    EXPECT_TRUE(log.contains("[CARLIFE] [APPLE] Semaphore get success"));
    EXPECT_EQ(value(), 0);
    ASSERT_TRUE(sema.unlockSemaphore(mKey));
    EXPECT_EQ(value(), 1);
}

TEST_F(CarLifeSemaIap, LockAndUnlockWithoutASetFail)
{
    IAP2::CSema_iAP sema;
    plumex::LogCapture log;
    EXPECT_FALSE(sema.lockSemaphore(mKey));
    EXPECT_TRUE(log.contains("[CARLIFE] [APPLE] semget  failed semid[-1]"));
    EXPECT_FALSE(sema.unlockSemaphore(mKey));
    EXPECT_TRUE(log.contains("[CARLIFE] [APPLE] semget failed semid[-1]"));
}

TEST_F(CarLifeSemaIap, LockHeldByAnotherProcessTimesOutAndIsFreedWhenItEnds)
{
    IAP2::CSema_iAP sema;
    ASSERT_TRUE(sema.createSemaphore(mKey));
    int taken[2];
    int release[2];
    ASSERT_EQ(pipe(taken), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The second process takes the semaphore with undo and holds it until told to end.
        close(taken[0]);
        close(release[1]);
        sembuf take{0, -1, SEM_UNDO};
        const int ok = semop(semget(mKey, 1, 0), &take, 1) == 0 ? 1 : 0;
        char byte = static_cast<char>(ok);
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
    EXPECT_FALSE(sema.lockSemaphore(mKey));
    EXPECT_TRUE(log.contains("[CARLIFE] [APPLE] semop failed semid["));

    close(release[1]);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    close(taken[0]);
    EXPECT_EQ(value(), 1) << "the holder's end gave the semaphore back";
    EXPECT_TRUE(sema.lockSemaphore(mKey));
    EXPECT_TRUE(sema.unlockSemaphore(mKey));
}

} // namespace
