#pragma once

// The one clock of the library. QJOSAL_Time, the timer task and every timed wait read it. A test
// switches it to a manual clock that moves only when told: timed waits then end when the clock
// is advanced past their deadline, and the library's fixed pauses (the waits of the severe-error
// path, the polls of the stops) move the manual clock on by their length and sleep only a millisecond.

#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

// Switches to the manual clock, standing at `startMs` milliseconds.
QJ_API void QJCLOCK_UseManual(uint64_t startMs);
// Moves the manual clock on; nothing for the system clock.
QJ_API void QJCLOCK_Advance(uint64_t ms);
// Back to the system's monotonic clock.
QJ_API void QJCLOCK_UseSystem(void);

QJ_EXTERN_C_END
