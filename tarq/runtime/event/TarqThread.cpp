// The daemon's three event-loop threads; THREAD_MAX ends the list.
#include "tarq/runtime/event/TarqThread.h"

namespace {
// Indexed by TARQ_THREAD_t; the last entry names the end marker.
const char* const kThreadNames[] = {
    "(THREAD_COMMUNICATOR)",
    "(THREAD_POLICY_MANAGER)",
    "(THREAD_RECONNECT_MANAGER)",
    "(THREAD.MAX)",
};
}  // namespace

const char* getTarqThreadName(int thread) {
    if (thread < THREAD_COMMUNICATOR || thread > THREAD_MAX) {
        return "";
    }
    return kThreadNames[thread];
}
