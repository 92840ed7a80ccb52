#pragma once

// Test helper: a session listener that counts screen-setup failures.

#include "libpavane/Sources/Core/CarPlayListeners.h"

#include <atomic>

namespace pavanetest {

// A session listener that counts the screen-setup failures it is told of.
class FakeSessionListener : public ICarPlaySessionListener {
public:
    int onServerStarted(void*) override { return 0; }
    int onServerStopped(void*) override { return 0; }
    int onSessionCreated(void*) override { return 0; }
    int onSessionInitialize(void*) override { return 0; }
    int onSessionStarted(void*) override { return 0; }
    int onSessionFinalized(void*) override { return 0; }
    int onSessionFailed(void*) override { return 0; }
    int onControlClientEvent(std::shared_ptr<ICarPlayControlClient>, int) override { return 0; }
    int onScreenSessionFailed(int reason) override
    {
        lastReason = reason;
        ++screenSessionFailures;
        return 0;
    }

    std::atomic<int> screenSessionFailures{0};
    std::atomic<int> lastReason{0};
};

} // namespace pavanetest
