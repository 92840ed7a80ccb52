#include "selkra/src/utils/Sema_iAP.h"

#include "common/Settings.h"
#include "selkra/src/utils/Clock.h"
#include "selkra/src/utils/Log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/ipc.h>
#include <sys/sem.h>

namespace IAP2 {
namespace {

constexpr const char* kSemaLog = "selkra/src/utils/Sema_iAP";
constexpr unsigned int kLockWaitMs = 3000;

#define SEMA_LOG(...) CARLIFE_LOG(kSemaLog, plumex::kTraceInfo, __VA_ARGS__)

} // namespace

CSema_iAP::CSema_iAP(mode_t mode) : mMode(mode)
{
    SEMA_LOG("[CARLIFE] [APPLE] CSema_iAP");
}

CSema_iAP::~CSema_iAP()
{
    SEMA_LOG("[CARLIFE] [APPLE] ~CSema_iAP");
}

int CSema_iAP::iapSemaphoreKey()
{
    return static_cast<int>(std::strtol(zorv::setting("IAP_SEMAPHORE_KEY", "213").c_str(), nullptr, 0));
}

mode_t CSema_iAP::iapSemaphoreMode()
{
    return static_cast<mode_t>(std::strtoul(zorv::setting("IAP_SEMAPHORE_MODE", "0660").c_str(), nullptr, 8)) & 0777;
}

bool CSema_iAP::createSemaphore(int key)
{
    SEMA_LOG("[CARLIFE] [APPLE] Create Semaphore for iAP");
    int semid = semget(key, 1, IPC_CREAT | IPC_EXCL | static_cast<int>(mMode));
    if (semid >= 0) {
        if (semctl(semid, 0, SETVAL, 1) == -1) {
            SEMA_LOG("[CARLIFE] [APPLE] semctl()-SETVAL failed semid[%d], errno[%d][%s]\n", semid, errno,
                     strerror(errno));
            return false;
        }
        SEMA_LOG("[CARLIFE] [APPLE] Semaphore Created\n");
        return true;
    }
    if (errno == EEXIST) {
        semid = semget(key, 1, static_cast<int>(mMode));
        if (semid < 0) {
            SEMA_LOG("[CARLIFE] [APPLE] semget failed semid[%d],  errno[%d][%s]\n", semid, errno, strerror(errno));
            return false;
        }
        SEMA_LOG("[CARLIFE] [APPLE] Semaphore get success\n");
        return true;
    }
    SEMA_LOG("[CARLIFE] [APPLE] createSemaphore failed semid[%d], errno[%d][%s]\n", semid, errno, strerror(errno));
    return false;
}

bool CSema_iAP::lockSemaphore(int key)
{
    SEMA_LOG("[CARLIFE] [APPLE] SEMA LOCK\n");
    const int semid = semget(key, 1, static_cast<int>(mMode));
    if (semid < 0) {
        SEMA_LOG("[CARLIFE] [APPLE] semget  failed semid[%d], errno[%d][%s]\n", semid, errno, strerror(errno));
        return false;
    }
    sembuf take{0, -1, SEM_UNDO};
    const unsigned int waitMs = selkra::clock().waitMs(kLockWaitMs);
    const timespec limit{static_cast<time_t>(waitMs / 1000), static_cast<long>(waitMs % 1000) * 1000000L};
    if (semtimedop(semid, &take, 1, &limit) == -1) {
        SEMA_LOG("[CARLIFE] [APPLE] semop failed semid[%d], errno[%d][%s]\n", semid, errno, strerror(errno));
        return false;
    }
    SEMA_LOG("[CARLIFE] [APPLE] SEMA LOCKED !\n");
    return true;
}

bool CSema_iAP::unlockSemaphore(int key)
{
    SEMA_LOG("[CARLIFE] [APPLE] SEMA UNLOCK\n");
    const int semid = semget(key, 1, static_cast<int>(mMode));
    if (semid < 0) {
        SEMA_LOG("[CARLIFE] [APPLE] semget failed semid[%d], errno[%d][%s]\n", semid, errno, strerror(errno));
        return false;
    }
    sembuf give{0, 1, SEM_UNDO};
    if (semop(semid, &give, 1) == -1) {
        SEMA_LOG("[CARLIFE] [APPLE] semop failed semid[%d], errno[%d][%s]\n", semid, errno, strerror(errno));
        return false;
    }
    SEMA_LOG("[CARLIFE] [APPLE] SEMA UNLOCKED !\n");
    return true;
}

#undef SEMA_LOG

} // namespace IAP2
