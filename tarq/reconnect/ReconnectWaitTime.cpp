// The one seam for the bounds of the reconnect side's waits.
#include "tarq/reconnect/ReconnectWaitTime.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace {

std::mutex& overrideMutex()
{
    // Guards the wait-time override: set by a test's thread, read by the reconnect threads as
    // they wait.
    static std::mutex mutex;
    return mutex;
}

std::function<int(int)>& overrideSlot()
{
    static std::function<int(int)> slot;
    return slot;
}

std::atomic<bool> gStopped{false};

} // namespace

int ReconnectWaitTime::seconds(int _specified)
{
    if (gStopped) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(overrideMutex());
    return overrideSlot() ? overrideSlot()(_specified) : _specified;
}

void ReconnectWaitTime::setOverride(std::function<int(int)> _override)
{
    std::lock_guard<std::mutex> lock(overrideMutex());
    overrideSlot() = std::move(_override);
}

void ReconnectWaitTime::stopWaits()
{
    gStopped = true;
}

void ReconnectWaitTime::allowWaits()
{
    gStopped = false;
}
