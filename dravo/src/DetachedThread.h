#pragma once

// The start of the HiCar service's detached threads.

#include <functional>
#include <string>

namespace dravo {

// Starts `body` on a detached thread. False, with the system's reason in `error`, when no
// thread could be made; the caller then leaves its state as it was before, so that a later
// start tries again.
bool startDetachedThread(std::function<void()> body, std::string& error);

// Tests: the next `count` starts fail as they do when the system has no thread left to give.
void failNextThreadStarts(int count);

} // namespace dravo
