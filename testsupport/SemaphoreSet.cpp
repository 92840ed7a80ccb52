/*
 * Derives a System V semaphore key from a tag and the process id, and looks the set up by that key
 * on each call, storing no identifier. Nothing here creates a set. The holder forks a child that
 * reports over one pipe whether it took the semaphore, then blocks on a second until released.
 */
#include "testsupport/SemaphoreSet.h"

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorv::test {

int SemaphoreSet::keyOf(unsigned int tag)
{
    // Tag 1 in process 0x1234 gives 0x101234; the top bit stays clear, so the key is never
    // negative.
    return static_cast<int>(((tag & 0x7FFu) << 20) | (static_cast<unsigned>(getpid()) & 0xFFFFFu));
}

void SemaphoreSet::removeSetOf(int key)
{
    const int semid = semget(key, 1, 0);
    if (semid >= 0) {
        semctl(semid, 0, IPC_RMID);
    }
}

SemaphoreSet::SemaphoreSet(unsigned int tag)
    : mKey(keyOf(tag))
{
    remove();
}

SemaphoreSet::~SemaphoreSet()
{
    remove();
}

int SemaphoreSet::value() const
{
    const int semid = semget(mKey, 1, 0);
    return semid < 0 ? -1 : semctl(semid, 0, GETVAL);
}

int SemaphoreSet::mode() const
{
    const int semid = semget(mKey, 1, 0);
    semid_ds info{};
    if (semid < 0 || semctl(semid, 0, IPC_STAT, &info) != 0) {
        return -1;
    }
    return static_cast<int>(info.sem_perm.mode & 0777);
}

void SemaphoreSet::remove() const
{
    removeSetOf(mKey);
}

SemaphoreHolder::SemaphoreHolder(int key)
{
    int taken[2];
    int release[2];
    if (pipe(taken) != 0) {
        return;
    }
    if (pipe(release) != 0) {
        close(taken[0]);
        close(taken[1]);
        return;
    }
    mPid = fork();
    if (mPid == 0) {
        close(taken[0]);
        close(release[1]);
        sembuf take{0, -1, SEM_UNDO};
        const int semid = semget(key, 1, 0);
        char byte = semid >= 0 && semop(semid, &take, 1) == 0 ? 1 : 0;
        (void)!write(taken[1], &byte, 1);
        // Ends when the test writes or closes its end (or itself ends).
        (void)!read(release[0], &byte, 1);
        _exit(0);
    }
    // With this copy closed, a child that dies before writing gives end of file below instead of a
    // hang.
    close(taken[1]);
    close(release[0]);
    mReleaseFd = release[1];
    char byte = 0;
    mHolding = mPid > 0 && read(taken[0], &byte, 1) == 1 && byte == 1;
    close(taken[0]);
}

SemaphoreHolder::~SemaphoreHolder()
{
    release();
}

void SemaphoreHolder::release()
{
    if (mReleaseFd >= 0) {
        // Must come before waitpid: the child exits once its read sees this end closed.
        close(mReleaseFd);
        mReleaseFd = -1;
    }
    if (mPid > 0) {
        int status = 0;
        waitpid(mPid, &status, 0);
        mPid = -1;
    }
    mHolding = false;
}

} // namespace zorv::test
