#pragma once
// What a suspension request of the reconnection asks, each part named at the call:
// `ReconnectSuspension::Suspend().ByHmi()` where `(true, true, false, false)` said nothing.

#include "common/OptionsRecord.h"

// Suspend or resume; whether the user interface asked (its request is logged as one); and, for
// the policy's own suspension, whether every queued reconnection goes and whether the wait for
// the core's boot ends.
struct ReconnectSuspension {
    bool suspend = false;
    bool hmiRequest = false;
    bool clearAllReconnect = false;
    bool stopWaitCmcBootUp = false;

    static constexpr ReconnectSuspension Suspend(bool _suspend = true)
    {
        return options::with(ReconnectSuspension(), &ReconnectSuspension::suspend, _suspend);
    }
    static constexpr ReconnectSuspension Resume() { return Suspend(false); }
    constexpr ReconnectSuspension ByHmi(bool _hmiRequest = true) const
    {
        return options::with(*this, &ReconnectSuspension::hmiRequest, _hmiRequest);
    }
    constexpr ReconnectSuspension ClearingAll(bool _clearAllReconnect = true) const
    {
        return options::with(*this, &ReconnectSuspension::clearAllReconnect, _clearAllReconnect);
    }
    constexpr ReconnectSuspension StoppingBootWait(bool _stopWaitCmcBootUp = true) const
    {
        return options::with(*this, &ReconnectSuspension::stopWaitCmcBootUp, _stopWaitCmcBootUp);
    }
};
