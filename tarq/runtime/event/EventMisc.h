#pragma once
// Group 12: operating mode and reordering mode for the policy manager.

#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/runtime/event/QlmEvent.h"

class EventMisc : public QlmEvent {
public:
    explicit EventMisc(int message) : QlmEvent(MSG_GRP_MISC, message) {}
};

class EventOpModeToPolicyManager : public EventMisc {
public:
    explicit EventOpModeToPolicyManager(int opMode) : EventMisc(MISC_MSG_SET_OPMODE), mOpMode(opMode) {}

    void getOpMode(int& opMode) override { opMode = mOpMode; }

private:
    int mOpMode;
};

class EventReorderModeToPolicyManager : public EventMisc {
public:
    explicit EventReorderModeToPolicyManager(bool onOff) : EventMisc(MISC_MSG_SET_REORDER_MODE), mOnOff(onOff) {}

    void getOnOff(bool& onOff) override { onOff = mOnOff; }

private:
    bool mOnOff;
};
