#pragma once
// The time-out of the permission pop-up that the adaptor shows for a connect. It runs on the
// process-wide timers; the adaptor's thread asks expired() when the next request comes.

#include <atomic>
#include <memory>

namespace qlm {

// Key of the permission pop-up's time-out among the process-wide timers.
constexpr int kPermissionPopupTimerKey = 0;
// How long a permission pop-up may stay unanswered before its connect is given up.
constexpr int kPermissionPopupTimeoutMs = 60000;

class PermissionPopupTimer {
public:
    PermissionPopupTimer() = default;
    ~PermissionPopupTimer();
    PermissionPopupTimer(const PermissionPopupTimer&) = delete;
    PermissionPopupTimer& operator=(const PermissionPopupTimer&) = delete;

    // (Re)starts the time-out; an earlier one is dropped.
    void start();
    void stop();
    // True once a started time-out has run out, until the next start or stop.
    bool expired() const;

private:
    using Flag = std::shared_ptr<std::atomic<bool>>;
    static void onExpiry(int key, void* userData);

    Flag mExpired;
    // The copy of mExpired handed to the running timer; owned by whoever ends the timer.
    Flag* mArmed = nullptr;
};

} // namespace qlm
