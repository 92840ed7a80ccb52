#pragma once

// The GPS handler plug-in's delivery round and callback table entries.

#include "morvin/southadaptor/gpshandler/GpsHandler.h"

#include <cstdint>

namespace gollan {

// One delivery round at monotonic time `nowMs`: each slot goes to its callback when it holds a
// sentence and its period has passed since its last delivery (sensors 24 ms, driving 94 ms,
// location and head unit 979 ms). Each delivery loop runs a round every 10 ms.
void deliverRound(std::int64_t nowMs);

// Entries 0 and 1 of the handler's table: keep a copy of the SDK's callbacks (null changes
// nothing), drop them.
int registerCallbacks(const GpsDataCallbacks* callbacks);
int unregisterCallbacks();

// Forgets the registered callbacks, the slots and the delivery times (for a fresh start).
void resetHandler();

} // namespace gollan
