#pragma once
// The wake-up of an event loop's owning thread: a word that every wake-up changes, on which the
// owner sleeps in the kernel.

#include <atomic>
#include <chrono>
#include <cstdint>

// The owner takes a ticket while it still holds the lock under which it found nothing to do,
// lets the lock go and waits with the ticket; a wake-up given after the ticket was taken ends
// the wait, also one given before the owner sleeps. The owner holds no lock while it sleeps and
// none when it wakes: a condition variable hands its mutex back to the woken thread marked as
// contended, so the owner's next unlock was a system call of its own on every hand-off, before
// it could start the event it was woken for. A wake-up that finds nobody asleep costs no
// system call.
class OwnerWake {
public:
    OwnerWake() = default;
    OwnerWake(const OwnerWake&) = delete;
    OwnerWake& operator=(const OwnerWake&) = delete;

    std::uint32_t ticket() const { return mWord.load(); }

    // Returns once a wake-up has come since `ticket` was taken, or earlier (the caller checks
    // again what it waits for, as after a condition variable's wait).
    void wait(std::uint32_t ticket);

    // The same, returning at `deadline` (on the steady clock) at the latest.
    void waitUntil(std::uint32_t ticket, std::chrono::steady_clock::time_point deadline);

    void wake();

private:
    void sleep(std::uint32_t ticket, const struct timespec* deadline);

    std::atomic<std::uint32_t> mWord{0};
    std::atomic<std::uint32_t> mSleepers{0};
};
