#pragma once
// Group 8: control modes and the controller's actions.

#include <string>

#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/runtime/event/QlmEvent.h"

class EventController : public QlmEvent {
public:
    explicit EventController(int message) : QlmEvent(MSG_GRP_CONTROLLER, message) {}
};

// 800 carries a control mode to run; 801 carries only the function item
// whose post-control is due.
class EventControlMode : public EventController {
public:
    EventControlMode(unsigned int mode, unsigned int technologyMask, std::string deviceId, int item)
        : EventController(CTRL_MSG_CONTROL_MODE),
          mMode(mode),
          mTechnologyMask(technologyMask),
          mDeviceId(std::move(deviceId)),
          mItem(item) {}

    explicit EventControlMode(int item)
        : EventController(CTRL_MSG_POST_CONTROL_MODE), mMode(0), mTechnologyMask(0), mItem(item) {}

    void getControlMode(int& mode, unsigned int& technologyMask, int& item) override {
        mode = static_cast<int>(mMode);
        technologyMask = mTechnologyMask;
        item = mItem;
    }

    void getPostControlMode(int& mode, int& technologyMask, std::string& deviceId, int& item) override {
        mode = static_cast<int>(mMode);
        technologyMask = static_cast<int>(mTechnologyMask);
        deviceId = mDeviceId;
        item = mItem;
    }

    void getControlModeItem(int& item) override { item = mItem; }

private:
    unsigned int mMode;
    unsigned int mTechnologyMask;
    std::string mDeviceId;
    int mItem;
};

class EventActionFromController : public EventController {
public:
    EventActionFromController(int action, std::string deviceId, int technology)
        : EventController(CTRL_MSG_ACTION_FROM_CONTROLLER),
          mAction(action),
          mDeviceId(std::move(deviceId)),
          mTechnology(technology) {}

    void getActionFromController(int& action, std::string& deviceId, int& technology) override {
        action = mAction;
        deviceId = mDeviceId;
        technology = mTechnology;
    }

private:
    int mAction;
    std::string mDeviceId;
    int mTechnology;
};

class EventActionToBTForController : public EventController {
public:
    EventActionToBTForController(int action, std::string macAddress, int technology, std::string info1,
                                 std::string info2, int item)
        : EventController(CTRL_MSG_ACTION_TO_BT_FOR_CONTROLLER),
          mAction(action),
          mMacAddress(std::move(macAddress)),
          mTechnology(technology),
          mInfo1(std::move(info1)),
          mInfo2(std::move(info2)),
          mItem(item) {}

    void getActionToBTForController(int& action, std::string& macAddress, int& technology, std::string& info1,
                                    std::string& info2, int& item) override {
        action = mAction;
        macAddress = mMacAddress;
        technology = mTechnology;
        info1 = mInfo1;
        info2 = mInfo2;
        item = mItem;
    }

private:
    int mAction;
    std::string mMacAddress;
    int mTechnology;
    std::string mInfo1;
    std::string mInfo2;
    int mItem;
};
