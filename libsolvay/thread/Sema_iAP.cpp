#include "libsolvay/thread/Sema_iAP.h"

#include "common/IapSemaphore.h"
#include "libsolvay/thread/WaitClock.h"
#include "libsolvay/util/LogModules.h"

namespace IAP2 {
namespace {

constexpr unsigned int kSemaLockWaitMs = 3000;

} // namespace

#define SEMA_LOG(...) SOLVAY_LOG(SOLVAY_LOG_CONN, kSolvayLevelDefault, __VA_ARGS__)

using zorv::iap::SemaphoreCreate;
using zorv::iap::SemaphoreStep;

CSema_iAP::CSema_iAP() : mMode(zorv::iap::semaphoreMode())
{
    SEMA_LOG("CSema_iAP");
}

CSema_iAP::~CSema_iAP()
{
    SEMA_LOG("~CSema_iAP");
}

bool CSema_iAP::createSemaphore(int key)
{
    SEMA_LOG("Create Semaphore for iAP");
    switch (zorv::iap::createSemaphore(key, mMode)) {
    case SemaphoreCreate::Created:
        SEMA_LOG("Semaphore Created");
        return true;
    case SemaphoreCreate::SetValueFailed:
        SEMA_LOG("semctl()-SETVAL failed");
        return false;
    case SemaphoreCreate::Opened:
        SEMA_LOG("Semaphore get success");
        return true;
    case SemaphoreCreate::OpenFailed:
        SEMA_LOG("semget failed");
        return false;
    case SemaphoreCreate::Failed:
        break;
    }
    SEMA_LOG("createSemaphore failed");
    return false;
}

bool CSema_iAP::lockSemaphore(int key)
{
    SEMA_LOG("SEMA LOCK");
    switch (zorv::iap::lockSemaphore(key, mMode, solvay_wait_ms(kSemaLockWaitMs))) {
    case SemaphoreStep::LookupFailed:
        SEMA_LOG("semget  failed");
        return false;
    case SemaphoreStep::OperationFailed:
        SEMA_LOG("semop failed");
        return false;
    case SemaphoreStep::Done:
        break;
    }
    SEMA_LOG("SEMA LOCKED !");
    return true;
}

bool CSema_iAP::unlockSemaphore(int key)
{
    SEMA_LOG("SEMA UNLOCK");
    switch (zorv::iap::unlockSemaphore(key, mMode)) {
    case SemaphoreStep::LookupFailed:
        SEMA_LOG("semget failed");
        return false;
    case SemaphoreStep::OperationFailed:
        SEMA_LOG("semop failed");
        return false;
    case SemaphoreStep::Done:
        break;
    }
    SEMA_LOG("SEMA UNLOCKED !");
    return true;
}

#undef SEMA_LOG

} // namespace IAP2
