// The lock, shared between processes, around the opening of an iAP session.
#include "libsolvay/thread/Sema_iAP.h"

#include "common/IapSemaphore.h"
#include "libsolvay/thread/WaitClock.h"
#include "libsolvay/util/LogModules.h"

namespace IAP2 {
namespace {

constexpr unsigned int kSemaLockWaitMs = 3000;

using zorv::iap::SemaphoreCreate;
using zorv::iap::SemaphoreStep;

// A take or give ends in one line under the caller's name: the lookup's or the operation's
// failure, or the step's success.
bool reportStep(const char* function, int line, SemaphoreStep step, const char* lookupFailed, const char* done)
{
    const char* text = step == SemaphoreStep::LookupFailed      ? lookupFailed
                       : step == SemaphoreStep::OperationFailed ? "semop failed"
                                                                : done;
    solvay_log(SOLVAY_LOG_CONN, kSolvayLevelDefault, __FILE__, line, function, "%s", text);
    return step == SemaphoreStep::Done;
}

} // namespace

#define SEMA_LOG(...) SOLVAY_LOG(SOLVAY_LOG_CONN, kSolvayLevelDefault, __VA_ARGS__)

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
    return reportStep(__func__, __LINE__, zorv::iap::lockSemaphore(key, mMode, solvay_wait_ms(kSemaLockWaitMs)),
                      "semget  failed", "SEMA LOCKED !");
}

bool CSema_iAP::unlockSemaphore(int key)
{
    SEMA_LOG("SEMA UNLOCK");
    return reportStep(__func__, __LINE__, zorv::iap::unlockSemaphore(key, mMode), "semget failed",
                      "SEMA UNLOCKED !");
}

#undef SEMA_LOG

} // namespace IAP2
