#pragma once

// Client work that may block on a REST request, run on a detached thread of its own.

#include <functional>
#include <string>

namespace vyn::client {

// Runs `work` on a new detached thread of its own, for client work that may block on a REST
// request. Whatever the work throws is caught and logged with `what` on that thread: a failed
// client call never ends the process.
void startDetached(const std::string& what, std::function<void()> work);

// Returns once every work started so far has ended (for a harness that runs one input's work
// to its end before the next).
void waitForDetachedWork();

} // namespace vyn::client
