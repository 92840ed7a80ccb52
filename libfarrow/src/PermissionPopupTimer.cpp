// The time-out of the permission pop-up that the adaptor shows for a connect.
#include "libfarrow/src/PermissionPopupTimer.h"

#include "libfarrow/include/FarrowTimer.h"

namespace qlm {

PermissionPopupTimer::~PermissionPopupTimer()
{
    stop();
}

void PermissionPopupTimer::start()
{
    stop();
    mExpired = std::make_shared<std::atomic<bool>>(false);
    mArmed = new Flag(mExpired);
    if (!FarrowTimer::startTimer(kPermissionPopupTimerKey, kPermissionPopupTimeoutMs, &onExpiry, mArmed)) {
        delete mArmed;
        mArmed = nullptr;
    }
}

void PermissionPopupTimer::stop()
{
    // When the erase fails the expiry has taken the flag copy and releases it itself.
    if (mArmed != nullptr && !expired() && FarrowTimer::eraseTimer(kPermissionPopupTimerKey)) {
        delete mArmed;
    }
    mArmed = nullptr;
    mExpired.reset();
}

bool PermissionPopupTimer::expired() const
{
    return mExpired != nullptr && mExpired->load();
}

void PermissionPopupTimer::onExpiry(int /*key*/, void* userData)
{
    auto* flag = static_cast<Flag*>(userData);
    (*flag)->store(true);
    delete flag;
}

} // namespace qlm
