#pragma once

// The daemon's three event-loop threads; THREAD_MAX ends the list.
enum TARQ_THREAD_t : int {
    THREAD_COMMUNICATOR = 0,
    THREAD_POLICY_MANAGER = 1,
    THREAD_RECONNECT_MANAGER = 2,
    THREAD_MAX = 3
};

// Display name for the log, e.g. "(THREAD_POLICY_MANAGER)"; "(THREAD.MAX)"
// for THREAD_MAX and "" for any value outside the table.
const char* getTarqThreadName(int thread);
