#pragma once
// Group 3: the Bluetooth application: information and requests in, actions out.

#include <list>
#include <string>

#include "common/DeviceBt.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/runtime/event/QlmEvent.h"

class EventBT : public QlmEvent {
public:
    explicit EventBT(int message) : QlmEvent(MSG_GRP_BT, message) {}
};

class EventInformFromBT : public EventBT {
public:
    EventInformFromBT(int btInfo, std::list<DEVICE_BT> devices, int request, int result, std::string macAddress,
                      int technology)
        : EventBT(QLM_COMM_MSG_INFORM_FROM_BT),
          mBtInfo(btInfo),
          mDevices(std::move(devices)),
          mRequest(request),
          mResult(result),
          mMacAddress(std::move(macAddress)),
          mTechnology(technology) {}

    void getInformFromBT(int& btInfo, std::list<DEVICE_BT>& devices, int& request, int& result,
                         std::string& macAddress, int& technology) override {
        btInfo = mBtInfo;
        devices = mDevices;
        request = mRequest;
        result = mResult;
        macAddress = mMacAddress;
        technology = mTechnology;
    }

private:
    int mBtInfo;
    std::list<DEVICE_BT> mDevices;
    int mRequest;
    int mResult;
    std::string mMacAddress;
    int mTechnology;
};

class EventActionFromBT : public EventBT {
public:
    EventActionFromBT(int action, std::string macAddress, int technology)
        : EventBT(QLM_COMM_MSG_ACTION_FROM_BT),
          mAction(action),
          mMacAddress(std::move(macAddress)),
          mTechnology(technology) {}

    void getActionFromBT(int& action, std::string& macAddress, int& technology) override {
        action = mAction;
        macAddress = mMacAddress;
        technology = mTechnology;
    }

private:
    int mAction;
    std::string mMacAddress;
    int mTechnology;
};

class EventSppInformFromBT : public EventBT {
public:
    EventSppInformFromBT(std::string macAddress, std::string sppNodePath, int uuid, int status)
        : EventBT(QLM_COMM_MSG_SPP_INFORM_FROM_BT),
          mMacAddress(std::move(macAddress)),
          mSppNodePath(std::move(sppNodePath)),
          mUuid(uuid),
          mStatus(status) {}

    void getSppInformFromBT(std::string& macAddress, std::string& sppNodePath, int& uuid, int& status) override {
        macAddress = mMacAddress;
        sppNodePath = mSppNodePath;
        uuid = mUuid;
        status = mStatus;
    }

private:
    std::string mMacAddress;
    std::string mSppNodePath;
    int mUuid;
    int mStatus;
};

// 304 for the handlers' Bluetooth actions, 305 when the controller asks.
class EventActionToBT : public EventBT {
public:
    EventActionToBT(std::string macAddress, int technology, int request, bool isReconnect,
                    bool forController = false)
        : EventBT(forController ? QLM_COMM_MSG_ACTION_TO_BT_FOR_CONTROLLER : QLM_COMM_MSG_ACTION_TO_BT),
          mMacAddress(std::move(macAddress)),
          mTechnology(technology),
          mRequest(request),
          mIsReconnect(isReconnect) {}

    void getActionToBT(std::string& macAddress, int& technology, int& request, bool& isReconnect) override {
        macAddress = mMacAddress;
        technology = mTechnology;
        request = mRequest;
        isReconnect = mIsReconnect;
    }

private:
    std::string mMacAddress;
    int mTechnology;
    int mRequest;
    bool mIsReconnect;
};

class EventNoticeToBT : public EventBT {
public:
    EventNoticeToBT() : EventBT(QLM_COMM_MSG_NOTICE_TO_BT) {}
};
