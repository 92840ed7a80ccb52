#pragma once
// The one seam through which the library's waits pass.

#include <ctime>

// The one seam through which the library's waits pass: the iAP semaphore's 3-second wait and
// the 3-second joins of a worker. The setting SOLVAY_WAIT_DIVISOR (default 1) divides every
// wait, so that tests and the processes they start never wait the real durations.
unsigned int solvay_wait_ms(unsigned int specifiedMs);
// The realtime clock `specifiedMs` (divided as above) from now: a timed join's deadline.
// False when the clock cannot be read; `deadline` is then the wait from the clock's zero.
bool solvay_deadline_after(unsigned int specifiedMs, timespec* deadline);
