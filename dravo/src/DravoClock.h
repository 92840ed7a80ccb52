#pragma once

// The clock seam of the HiCar service's bounded waits.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace dravo {

// The one seam through which every bounded wait of the service passes: the pauses of the
// service clients' connection threads and the bound of their wait for a subscription's answer.
// Tests put a clock of their own in place and step it, so that no test waits the service's real
// durations.
class Clock {
public:
    virtual ~Clock() = default;
    // Waits on `cond`, whose mutex `lock` holds, until `done()` holds or `limit` has passed;
    // answers done(). Whoever makes `done()` true notifies `cond` under that mutex.
    virtual bool waitFor(std::condition_variable& cond, std::unique_lock<std::mutex>& lock,
                         std::chrono::milliseconds limit, const std::function<bool()>& done);
};

// The clock in use: the monotonic clock unless a test put another in place. A caller holds the
// answer for the length of its pause or wait, so a replacement never ends a wait under way.
std::shared_ptr<Clock> clock();
// Puts `replacement` in place; null restores the monotonic clock.
void setClock(std::shared_ptr<Clock> replacement);

} // namespace dravo
