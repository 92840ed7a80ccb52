#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace kelp::detail {

// The bytes that every connection of a server holds together (requests being read, answers and
// messages waiting to go out, WebSocket messages being received, the memory of its
// subscriptions), against one total. Any thread
// counts; the first count past the total calls `overrun`, which has the server's loop close the
// connections holding the most until the total fits again.
class ByteBudget {
public:
    ByteBudget(std::size_t total, std::function<void()> overrun) : mTotal(total), mOverrun(std::move(overrun)) {}

    void take(std::size_t bytes)
    {
        const std::size_t before = mUsed.fetch_add(bytes, std::memory_order_relaxed);
        if (before <= mTotal && before + bytes > mTotal && mOverrun) {
            mOverrun();
        }
    }
    void give(std::size_t bytes) { mUsed.fetch_sub(bytes, std::memory_order_relaxed); }
    // Moves a holder's count from `counted` to `now`.
    void recount(std::size_t& counted, std::size_t now)
    {
        if (now > counted) {
            take(now - counted);
        } else {
            give(counted - now);
        }
        counted = now;
    }
    bool over() const { return mUsed.load(std::memory_order_relaxed) > mTotal; }
    std::size_t used() const { return mUsed.load(std::memory_order_relaxed); }
    std::size_t total() const { return mTotal; }

private:
    const std::size_t mTotal;
    const std::function<void()> mOverrun;
    std::atomic<std::size_t> mUsed{0};
};

} // namespace kelp::detail
