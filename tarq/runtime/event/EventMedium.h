#pragma once
// Group 10: medium (Bluetooth, USB, WLAN) checks and operating modes.

#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/runtime/event/QlmEvent.h"

// The checks share EventMedium, the operating modes EventMediumOpMode.
class EventMedium : public QlmEvent {
public:
    EventMedium(int message, int item) : QlmEvent(MSG_GRP_MEDIUM, message), mItem(item) {}

    void getMediumCheck(int& item) override { item = mItem; }

private:
    int mItem;
};

class EventCheckToBT : public EventMedium {
public:
    explicit EventCheckToBT(int item) : EventMedium(QLM_COMM_MSG_CHECK_TO_BT, item) {}
};

class EventCheckToUSB : public EventMedium {
public:
    explicit EventCheckToUSB(int item) : EventMedium(QLM_COMM_MSG_CHECK_TO_USB, item) {}
};

class EventCheckToWLan : public EventMedium {
public:
    explicit EventCheckToWLan(int item) : EventMedium(QLM_COMM_MSG_CHECK_TO_WLAN, item) {}
};

class EventMediumOpMode : public QlmEvent {
public:
    explicit EventMediumOpMode(int message) : QlmEvent(MSG_GRP_MEDIUM, message) {}
};

class EventCheckFuncOpModeDone : public EventMediumOpMode {
public:
    EventCheckFuncOpModeDone(int item, int result)
        : EventMediumOpMode(QLM_COMM_MSG_CHECK_FUNC_OPMODE_DONE), mItem(item), mResult(result) {}

    void getCheckFuncOpModeDone(int& item, int& result) override {
        item = mItem;
        result = mResult;
    }

private:
    int mItem;
    int mResult;
};

class EventInformMediumOpMode : public EventMediumOpMode {
public:
    EventInformMediumOpMode(int medium, int item, int mode, unsigned int wifiType)
        : EventMediumOpMode(QLM_COMM_MSG_INFORM_MEDIUM_OPMODE),
          mMedium(medium),
          mItem(item),
          mMode(mode),
          mWifiType(wifiType) {}

    void getInformMediumOpMode(int& medium, int& item, int& mode, unsigned int& wifiType) override {
        medium = mMedium;
        item = mItem;
        mode = mMode;
        wifiType = mWifiType;
    }

private:
    int mMedium;
    int mItem;
    int mMode;
    unsigned int mWifiType;
};
