// The iAP link lock: the System V semaphore set, its creation, take and give.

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

using zorv::iap::SemaphoreCreate;
using zorv::iap::SemaphoreStep;

// A take or give ends in one line under the caller's name: the lookup's or the operation's
// failure with the set and the error, or the step's success.
bool reportStep(const char* function, int line, SemaphoreStep step, int semid, const char* lookupFailed,
                const char* done)
{
    const int error = errno;
    if (step == SemaphoreStep::Done) {
        zq_log_print(kSemaLog, function, line, plumex::kTraceInfo, ::selkra::kLogContext, 0, "[CARLIFE] [APPLE] %s\n",
                     done);
        return true;
    }
    zq_log_print(kSemaLog, function, line, plumex::kTraceInfo, ::selkra::kLogContext, 0,
                 "[CARLIFE] [APPLE] %s semid[%d], errno[%d][%s]\n",
                 step == SemaphoreStep::LookupFailed ? lookupFailed : "semop failed", semid, error, strerror(error));
    return false;
}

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
    const SemaphoreStep step = zorv::iap::lockSemaphore(key, mMode, selkra::clock().waitMs(kLockWaitMs), &semid);
    return reportStep(__func__, __LINE__, step, semid, "semget  failed", "SEMA LOCKED !");
}

bool CSema_iAP::unlockSemaphore(int key)
{
    SEMA_LOG("[CARLIFE] [APPLE] SEMA UNLOCK\n");
    int semid = -1;
    const SemaphoreStep step = zorv::iap::unlockSemaphore(key, mMode, &semid);
    return reportStep(__func__, __LINE__, step, semid, "semget failed", "SEMA UNLOCKED !");
}

#undef SEMA_LOG

} // namespace IAP2
