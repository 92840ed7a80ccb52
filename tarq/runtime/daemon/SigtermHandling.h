#pragma once

// The daemon's reaction to SIGTERM, run in ordinary thread context by the signal-receiving
// thread: the first SIGTERM stops the policy manager's and the communicator's loops and ends
// the process with status 0; a later one is only logged.
void signalHandler(int signum);

namespace tarq {

// Hands SIGTERM to signalHandler through the signal-receiving thread.
bool installSigtermHandling();

} // namespace tarq
