#pragma once
// The one seam for the bounds of the reconnect side's waits.

#include <functional>

// The one seam for the bounds of the reconnect side's waits (client and USB readiness, the
// rest between wireless retries, a reconnector's connect and its other waits): every wait asks
// here how many seconds its specified bound lasts. The daemon keeps the specified values;
// tests shorten them so that a time-out happens without waiting the real time.
class ReconnectWaitTime {
public:
    static int seconds(int _specified);
    // Replaces the mapping; an empty function restores the specified values.
    static void setOverride(std::function<int(int)> _override);
    // Once the reconnect manager is told to stop, every bound is 0 s: a wait that begins after
    // the stop ends at once, so that the reconnect thread ends when told and not when its
    // pass's waits run out. A new manager, or the stopped one's end, allows the waits again.
    static void stopWaits();
    static void allowWaits();
};
