#pragma once
// The service's one seam for time: the monotonic clock, sleeps and timed waits. Tests install
// a clock of their own that moves simulated time instead of waiting.

#include <condition_variable>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>

namespace qlm::usb {

class UClock {
public:
    virtual ~UClock() = default;

    // Monotonic time; false when it cannot be read.
    virtual bool Now(timespec& now);
    virtual void SleepMs(int milliseconds);
    // Waits on `changed` (with `lock` held) until the monotonic clock reaches `deadline` or
    // `woken` answers true. True when the deadline was reached.
    virtual bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                           const timespec& deadline, const std::function<bool()>& woken);
    // Waits on `changed` (with `lock` held) until `woken` answers true, however long that takes.
    virtual void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                      const std::function<bool()>& woken);

    static std::shared_ptr<UClock> Get();
    static void Set(std::shared_ptr<UClock> clock);

    // Milliseconds from `from` to `to`.
    static long DiffMs(const timespec& from, const timespec& to);
    static timespec AddMs(const timespec& at, long milliseconds);
};

} // namespace qlm::usb
