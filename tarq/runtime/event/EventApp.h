#pragma once
// Group 1: application clients.

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "common/ClientId.h"
#include "common/DeviceRecord.h"
#include "common/TechActiveInfo.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/runtime/event/QlmEvent.h"

// A plain EventApp carries the registration notices 108 and 109; the subclasses
// carry requests in and results out.
class EventApp : public QlmEvent {
public:
    explicit EventApp(int message) : QlmEvent(MSG_GRP_APP, message) {}
};

// Carries the requesting client (empty for requests of the daemon's own threads), so that the
// request's result reaches that client.
class EventActionFromApp : public EventApp {
public:
    EventActionFromApp(int action, std::string deviceId, int technology, std::string deviceIdToReplace,
                       std::shared_ptr<ClientId> client = nullptr)
        : EventApp(QLM_COMM_MSG_ACTION_FROM_APP),
          mAction(action),
          mDeviceId(std::move(deviceId)),
          mTechnology(technology),
          mDeviceIdToReplace(std::move(deviceIdToReplace)),
          mClient(std::move(client)) {}

    void getActionFromApp(int& action, std::string& deviceId, int& technology,
                          std::string& deviceIdToReplace) override {
        action = mAction;
        deviceId = mDeviceId;
        technology = mTechnology;
        deviceIdToReplace = mDeviceIdToReplace;
    }

    void getRequestClient(std::shared_ptr<ClientId>& client) override { client = mClient; }

private:
    int mAction;
    std::string mDeviceId;
    int mTechnology;
    std::string mDeviceIdToReplace;
    std::shared_ptr<ClientId> mClient;
};

class EventInformFromApp : public EventApp {
public:
    EventInformFromApp(std::shared_ptr<ClientId> client, int appInfo, std::string param1, std::string param2)
        : EventApp(QLM_COMM_MSG_INFORM_FROM_APP),
          mClient(std::move(client)),
          mAppInfo(appInfo),
          mParam1(std::move(param1)),
          mParam2(std::move(param2)) {}

    virtual void getInformFromApp(std::shared_ptr<ClientId>& client, int& appInfo, std::string& param1,
                                  std::string& param2) {
        client = mClient;
        appInfo = mAppInfo;
        param1 = mParam1;
        param2 = mParam2;
    }

private:
    std::shared_ptr<ClientId> mClient;
    int mAppInfo;
    std::string mParam1;
    std::string mParam2;
};

// The result of an application request; addressed to the client that asked when it carries
// one (the client of its EventActionFromApp), otherwise to every application client.
class EventAppRequestDoneToApp : public EventApp {
public:
    EventAppRequestDoneToApp(int request, int result, std::string deviceId, int technology, std::string errorHint,
                             std::shared_ptr<ClientId> client = nullptr)
        : EventApp(QLM_COMM_MSG_REQUEST_DONE_TO_APP),
          mRequest(request),
          mResult(result),
          mDeviceId(std::move(deviceId)),
          mTechnology(technology),
          mErrorHint(std::move(errorHint)),
          mClient(std::move(client)) {}

    void getAppRequestDone(int& request, int& result, std::string& deviceId, int& technology,
                           std::string& errorHint) override {
        request = mRequest;
        result = mResult;
        deviceId = mDeviceId;
        technology = mTechnology;
        errorHint = mErrorHint;
    }

    void getRequestClient(std::shared_ptr<ClientId>& client) override { client = mClient; }

private:
    int mRequest;
    int mResult;
    std::string mDeviceId;
    int mTechnology;
    std::string mErrorHint;
    std::shared_ptr<ClientId> mClient;
};

// The confirmation round of a list notice ran out of time; handled on the communicator thread.
class EventSyncTimeout : public EventApp {
public:
    EventSyncTimeout() : EventApp(QLM_COMM_MSG_SYNC_TIMEOUT) {}
};

// The device list is shared with whoever built the notice; null unless the
// notice is a list notice.
class EventNoticeToApp : public EventApp {
public:
    EventNoticeToApp(int notice, std::string info1, std::string info2, std::shared_ptr<std::list<DEVICE>> devices,
                     int technology, bool onlyNew)
        : EventApp(QLM_COMM_MSG_NOTICE_TO_APP),
          mNotice(notice),
          mInfo1(std::move(info1)),
          mInfo2(std::move(info2)),
          mDevices(std::move(devices)),
          mTechnology(technology),
          mOnlyNew(onlyNew) {}

    void getNoticeToApp(int& notice, std::string& info1, std::string& info2,
                        std::shared_ptr<std::list<DEVICE>>& devices, int& technology, bool& onlyNew) override {
        notice = mNotice;
        info1 = mInfo1;
        info2 = mInfo2;
        devices = mDevices;
        technology = mTechnology;
        onlyNew = mOnlyNew;
    }

private:
    int mNotice;
    std::string mInfo1;
    std::string mInfo2;
    std::shared_ptr<std::list<DEVICE>> mDevices;
    int mTechnology;
    bool mOnlyNew;
};

class EventTechActiveInfo : public EventApp {
public:
    explicit EventTechActiveInfo(std::vector<TECH_ACTIVE_INFO_s> list)
        : EventApp(QLM_COMM_MSG_TECH_ACTIVE_INFO), mList(std::move(list)) {}

    void getTechActiveInfoList(std::vector<TECH_ACTIVE_INFO_s>& list) override { list = mList; }

private:
    std::vector<TECH_ACTIVE_INFO_s> mList;
};

class EventTechActiveInfoOne : public EventApp {
public:
    EventTechActiveInfoOne(int technology, bool active)
        : EventApp(QLM_COMM_MSG_TECH_ACTIVE_INFO_ONE), mTechnology(technology), mActive(active) {}

    void getTechActiveInfoOne(int& technology, bool& active) override {
        technology = mTechnology;
        active = mActive;
    }

private:
    int mTechnology;
    bool mActive;
};
