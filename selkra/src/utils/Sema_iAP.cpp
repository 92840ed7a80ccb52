#include "selkra/src/utils/Sema_iAP.h"

#include "common/IapSemaphore.h"
#include "selkra/src/utils/Clock.h"
#include "selkra/src/utils/Log.h"

#include <cerrno>
#include <cstring>

namespace IAP2 {
namespace {

constexpr const char* kSemaLog = "selkra/src/utils/Sema_iAP";
constexpr unsigned int kLockWaitMs = 3000;

#define SEMA_LOG(...) CARLIFE_LOG(kSemaLog, plumex::kTraceInfo, __VA_ARGS__)

} // namespace

using zorv::iap::SemaphoreCreate;
using zorv::iap::SemaphoreStep;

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
    return zorv::iap::semaphoreKey();
}

mode_t CSema_iAP::iapSemaphoreMode()
{
    return zorv::iap::semaphoreMode();
}

bool CSema_iAP::createSemaphore(int key)
{
    SEMA_LOG("[CARLIFE] [APPLE] Create Semaphore for iAP");
    int semid = -1;
    switch (zorv::iap::createSemaphore(key, mMode, &semid)) {
    case SemaphoreCreate::Created:
        SEMA_LOG("[CARLIFE] [APPLE] Semaphore Created\n");
        return true;
    case SemaphoreCreate::SetValueFailed:
        SEMA_LOG("[CARLIFE] [APPLE] semctl()-SETVAL failed semid[%d], errno[%d][%s]\n", semid, errno, strerror(errno));
        return false;
    case SemaphoreCreate::Opened:
        SEMA_LOG("[CARLIFE] [APPLE] Semaphore get success\n");
        return true;
    case SemaphoreCreate::OpenFailed:
        SEMA_LOG("[CARLIFE] [APPLE] semget failed semid[%d],  errno[%d][%s]\n", semid, errno, strerror(errno));
        return false;
    case SemaphoreCreate::Failed:
        break;
    }
    SEMA_LOG("[CARLIFE] [APPLE] createSemaphore failed semid[%d], errno[%d][%s]\n", semid, errno, strerror(errno));
    return false;
}

bool CSema_iAP::lockSemaphore(int key)
{
    SEMA_LOG("[CARLIFE] [APPLE] SEMA LOCK\n");
    int semid = -1;
    switch (zorv::iap::lockSemaphore(key, mMode, selkra::clock().waitMs(kLockWaitMs), &semid)) {
    case SemaphoreStep::LookupFailed:
        SEMA_LOG("[CARLIFE] [APPLE] semget  failed semid[%d], errno[%d][%s]\n", semid, errno, strerror(errno));
        return false;
    case SemaphoreStep::OperationFailed:
        SEMA_LOG("[CARLIFE] [APPLE] semop failed semid[%d], errno[%d][%s]\n", semid, errno, strerror(errno));
        return false;
    case SemaphoreStep::Done:
        break;
    }
    SEMA_LOG("[CARLIFE] [APPLE] SEMA LOCKED !\n");
    return true;
}

bool CSema_iAP::unlockSemaphore(int key)
{
    SEMA_LOG("[CARLIFE] [APPLE] SEMA UNLOCK\n");
    int semid = -1;
    switch (zorv::iap::unlockSemaphore(key, mMode, &semid)) {
    case SemaphoreStep::LookupFailed:
        SEMA_LOG("[CARLIFE] [APPLE] semget failed semid[%d], errno[%d][%s]\n", semid, errno, strerror(errno));
        return false;
    case SemaphoreStep::OperationFailed:
        SEMA_LOG("[CARLIFE] [APPLE] semop failed semid[%d], errno[%d][%s]\n", semid, errno, strerror(errno));
        return false;
    case SemaphoreStep::Done:
        break;
    }
    SEMA_LOG("[CARLIFE] [APPLE] SEMA UNLOCKED !\n");
    return true;
}

#undef SEMA_LOG

} // namespace IAP2
