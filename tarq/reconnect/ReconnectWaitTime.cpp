#include "tarq/reconnect/ReconnectWaitTime.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& overrideMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<int(int)>& overrideSlot()
{
    static std::function<int(int)> slot;
    return slot;
}

} // namespace

int ReconnectWaitTime::seconds(int _specified)
{
    std::lock_guard<std::mutex> lock(overrideMutex());
    return overrideSlot() ? overrideSlot()(_specified) : _specified;
}

void ReconnectWaitTime::setOverride(std::function<int(int)> _override)
{
    std::lock_guard<std::mutex> lock(overrideMutex());
    overrideSlot() = std::move(_override);
}
