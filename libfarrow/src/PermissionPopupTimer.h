#pragma once
// The time-out of the permission pop-up that the adaptor shows for a connect. It runs on the
// process-wide timers; its expiry is handed to the adaptor's thread, which ends the connect the
// pop-up was shown for, so that a pop-up nobody answers holds no request.

#include <cstdint>
#include <functional>

namespace qlm {

// Key of the permission pop-up's time-out among the process-wide timers.
constexpr int kPermissionPopupTimerKey = 0;
// How long a permission pop-up may stay unanswered before its connect is given up, unless
// FARROW_PERMISSION_POPUP_TIMEOUT_MS says otherwise.
constexpr int kPermissionPopupTimeoutMs = 60000;

class PermissionPopupTimer {
public:
    // Runs on the timers' thread with the generation of the start that ran out; it only hands
    // the expiry over to the adaptor's thread.
    using Expired = std::function<void(uint32_t generation)>;

    explicit PermissionPopupTimer(Expired expired);
    ~PermissionPopupTimer();
    PermissionPopupTimer(const PermissionPopupTimer&) = delete;
    PermissionPopupTimer& operator=(const PermissionPopupTimer&) = delete;

    // (Re)starts the time-out; an earlier one is dropped.
    void start();
    void stop();
    // On the adaptor's thread, for a handed-over expiry: true when it is that of the running
    // start, which then counts as ended. An expiry that a stop or a new start overtook is stale.
    bool takeExpiry(uint32_t generation);

    int timeoutMs() const { return mTimeoutMs; }

private:
    // Handed to the running timer; deleted by whoever ends it (its expiry, or the erase).
    struct Armed {
        Expired expired;
        uint32_t generation;
    };
    static void onExpiry(int key, void* userData);

    const Expired mExpired;
    const int mTimeoutMs;
    Armed* mArmed = nullptr;
    // Of the running start; 0 while none runs. Unique in the process, so that an expiry of an
    // adaptor that has ended never passes for one of its successor's.
    uint32_t mGeneration = 0;
};

} // namespace qlm
