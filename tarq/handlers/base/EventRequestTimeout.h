#pragma once
// The expiry of one request timer, posted to "PolicyMgr" as an emergency event.

#include "tarq/handlers/list/HandlerListTypes.h"
#include "tarq/runtime/event/EventTimer.h"

// It carries the key of the timer, so the handling finds exactly the pending entry that
// timer guarded.
class EventRequestTimeout : public EventTimeoutToPolicyManager {
public:
    EventRequestTimeout(QLM_MSG_TIMER_e timer, HandlerTimerKey key) : EventTimeoutToPolicyManager(timer), mKey(key) {}

    HandlerTimerKey getTimerKey() const { return mKey; }

private:
    HandlerTimerKey mKey;
};
