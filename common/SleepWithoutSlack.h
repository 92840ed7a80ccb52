// A relative sleep that the kernel ends on time.
//
// A thread's sleep may end up to its timer slack late (50 us by default), so that the kernel
// can wake several sleepers at once. The daemon's start pauses for a prescribed 5 ms on its way
// to owning its bus name; slack there only makes the pause longer than prescribed.
#pragma once

#include <sys/prctl.h>

#include <chrono>
#include <thread>

namespace zorv {

template <typename Rep, typename Period>
void sleepWithoutSlack(std::chrono::duration<Rep, Period> duration)
{
    const int previous = prctl(PR_GET_TIMERSLACK);
    // 1 ns is the least slack; 0 would mean the thread's default again.
    (void)prctl(PR_SET_TIMERSLACK, 1UL);
    std::this_thread::sleep_for(duration);
    if (previous > 0) {
        (void)prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(previous));
    }
}

} // namespace zorv
