#pragma once

#include <cstdint>

namespace gollan {

// One delivery round at monotonic time `nowMs`: each slot goes to its callback when it holds a
// sentence and its period has passed since its last delivery (sensors 24 ms, driving 94 ms,
// location and head unit 979 ms). The delivery thread runs a round every 10 ms.
void deliverRound(std::int64_t nowMs);

// Forgets the registered callbacks, the slots and the delivery times (for a fresh start).
void resetHandler();

} // namespace gollan
