#pragma once
// Group 11: timer expiries.

#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/runtime/event/QlmEvent.h"

// The message number is the timer that expired.
class EventTimer : public QlmEvent {
public:
    explicit EventTimer(QLM_MSG_TIMER_e timer) : QlmEvent(MSG_GRP_TIMER, timer) {}
};

// The only event that is posted as an emergency event.
class EventTimeoutToPolicyManager : public EventTimer {
public:
    explicit EventTimeoutToPolicyManager(QLM_MSG_TIMER_e timer) : EventTimer(timer) {}
};
