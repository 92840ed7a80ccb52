#pragma once

// The one seam through which every period, wait and time reading of the service passes.

#include <cstdint>

namespace selkra {

// The one seam through which every timer period, wait and time reading of the service passes:
// the session loop's wait, the surface checks, the disconnection wait, the iOS touch window,
// the iAP lock's wait and the pauses of the engine's callbacks. A test installs a clock of its own to move time or shorten the waits;
// a process started by a test shortens them with the setting SELKRA_WAIT_DIVISOR.
class Clock {
public:
    virtual ~Clock() = default;
    // How many milliseconds a wait specified as `specifiedMs` really lasts.
    virtual unsigned int waitMs(unsigned int specifiedMs) const;
    // The monotonic clock in microseconds.
    virtual uint64_t nowMicros() const;
    // Sleeps for the wait specified as `specifiedMs` (as waitMs shortens it); a test's clock
    // moves its own time instead.
    virtual void sleepMs(unsigned int specifiedMs) const;
};

// The clock in use: the system's unless a test installed another.
const Clock& clock();
// Installs `replacement` (nullptr: the system clock again). The caller keeps it alive while
// it is installed.
void setClock(const Clock* replacement);

} // namespace selkra
