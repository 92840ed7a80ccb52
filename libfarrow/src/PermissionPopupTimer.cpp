// The time-out of the permission pop-up that the adaptor shows for a connect.
#include "libfarrow/src/PermissionPopupTimer.h"

#include "common/Settings.h"
#include "libfarrow/include/FarrowTimer.h"

#include <atomic>

namespace qlm {

namespace {
std::atomic<uint32_t> gLastGeneration{0};
}

PermissionPopupTimer::PermissionPopupTimer(Expired expired)
    : mExpired(std::move(expired)),
      mTimeoutMs(zorv::positiveSetting("FARROW_PERMISSION_POPUP_TIMEOUT_MS", kPermissionPopupTimeoutMs))
{
}

PermissionPopupTimer::~PermissionPopupTimer()
{
    stop();
}

void PermissionPopupTimer::start()
{
    stop();
    mGeneration = ++gLastGeneration;
    mArmed = new Armed{mExpired, mGeneration};
    if (!FarrowTimer::startTimer(kPermissionPopupTimerKey, mTimeoutMs, &onExpiry, mArmed)) {
        delete mArmed;
        mArmed = nullptr;
    }
}

void PermissionPopupTimer::stop()
{
    // A timer that is no longer in use has run out: its expiry took the armed record and
    // releases it itself.
    FarrowTimerManager* timers = mTimerMgr.load();
    if (mArmed != nullptr && timers != nullptr && timers->isInUse(kPermissionPopupTimerKey) &&
        FarrowTimer::eraseTimer(kPermissionPopupTimerKey)) {
        delete mArmed;
    }
    mArmed = nullptr;
    mGeneration = 0;
}

bool PermissionPopupTimer::takeExpiry(uint32_t generation)
{
    if (generation == 0 || generation != mGeneration) {
        return false;
    }
    mArmed = nullptr;
    mGeneration = 0;
    return true;
}

void PermissionPopupTimer::onExpiry(int /*key*/, void* userData)
{
    auto* armed = static_cast<Armed*>(userData);
    if (armed->expired) {
        armed->expired(armed->generation);
    }
    delete armed;
}

} // namespace qlm
