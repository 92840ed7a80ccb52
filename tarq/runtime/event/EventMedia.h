#pragma once
// Group 9: the media client: notices and requests out, results in.

#include <list>
#include <memory>
#include <string>

#include "common/MediaDevice.h"
#include "common/MediumData.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/runtime/event/QlmEvent.h"

class EventMedia : public QlmEvent {
public:
    explicit EventMedia(int message) : QlmEvent(MSG_GRP_MEDIA, message) {}
};

// 900 carries the whole media list (shared with the list's builder), 901 one
// media device.
class EventNoticeMediaToClient : public EventMedia {
public:
    EventNoticeMediaToClient(std::shared_ptr<std::list<MEDIA_DEVICE_s>> devices, bool onlyNew)
        : EventMedia(QLM_COMM_MSG_NOTICE_MEDIA_TO_CLIENT), mDevices(std::move(devices)), mOnlyNew(onlyNew) {}

    explicit EventNoticeMediaToClient(MEDIA_DEVICE_s device)
        : EventMedia(QLM_COMM_MSG_NOTICE_MEDIA_ONE_TO_CLIENT), mOnlyNew(false), mDevice(std::move(device)) {}

    void getMediaDeviceList(std::shared_ptr<std::list<MEDIA_DEVICE_s>>& devices, bool& onlyNew) override {
        devices = mDevices;
        onlyNew = mOnlyNew;
    }

    void getMediaDeviceOne(MEDIA_DEVICE_s& device) override { device = mDevice; }

private:
    std::shared_ptr<std::list<MEDIA_DEVICE_s>> mDevices;
    bool mOnlyNew;
    MEDIA_DEVICE_s mDevice;
};

class EventSessionStateNoticeToMedia : public EventMedia {
public:
    EventSessionStateNoticeToMedia(int technology, int portNum, int state, std::string deviceName)
        : EventMedia(QLM_COMM_MSG_SESSION_STATE_TO_MEDIA),
          mTechnology(technology),
          mPortNum(portNum),
          mState(state),
          mDeviceName(std::move(deviceName)) {}

    virtual void getSessionStateNotice(int& technology, int& portNum, int& state, std::string& deviceName) {
        technology = mTechnology;
        portNum = mPortNum;
        state = mState;
        deviceName = mDeviceName;
    }

private:
    int mTechnology;
    int mPortNum;
    int mState;
    std::string mDeviceName;
};

class EventActionToMedia : public EventMedia {
public:
    EventActionToMedia(int request, int technology, MEDIUM_DATA_s mediumData, std::string deviceId)
        : EventMedia(QLM_COMM_MSG_ACTION_TO_MEDIA),
          mRequest(request),
          mTechnology(technology),
          mMediumData(std::move(mediumData)),
          mDeviceId(std::move(deviceId)) {}

    virtual void getActionToMedia(int& request, int& technology, MEDIUM_DATA_s& mediumData, std::string& deviceId) {
        request = mRequest;
        technology = mTechnology;
        mediumData = mMediumData;
        deviceId = mDeviceId;
    }

private:
    int mRequest;
    int mTechnology;
    MEDIUM_DATA_s mMediumData;
    std::string mDeviceId;
};

class EventInformResultFromMedia : public EventMedia {
public:
    EventInformResultFromMedia(int request, std::string deviceId, int result)
        : EventMedia(QLM_COMM_MSG_INFORM_RESULT_FROM_MEDIA),
          mRequest(request),
          mDeviceId(std::move(deviceId)),
          mResult(result) {}

    virtual void getInformResultFromMedia(int& request, std::string& deviceId, int& result) {
        request = mRequest;
        deviceId = mDeviceId;
        result = mResult;
    }

private:
    int mRequest;
    std::string mDeviceId;
    int mResult;
};
