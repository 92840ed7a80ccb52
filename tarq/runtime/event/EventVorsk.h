#pragma once
// Group 6: the USB device service: detection notices and results in, mode-change requests out.

#include <string>

#include "common/DeviceUsbInfo.h"
#include "common/MediumData.h"
#include "common/Technology.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/runtime/event/QlmEvent.h"

class EventVorsk : public QlmEvent {
public:
    explicit EventVorsk(int message) : QlmEvent(MSG_GRP_USB_SERVICE, message) {}
};

class EventNotifyFromVorsk : public EventVorsk {
public:
    EventNotifyFromVorsk(int detect, int technology, USB_INFO_s usbInfo, MEDIUM_DATA_s mediumData = MEDIUM_DATA_s())
        : EventVorsk(QLM_COMM_MSG_NOTICE_FROM_VORSK),
          mDetect(detect),
          mTechnology(technology),
          mUsbInfo(std::move(usbInfo)),
          mMediumData(std::move(mediumData)) {}

    void getVorskNotice(int& detect, int& technology, USB_INFO_s& usbInfo) override {
        detect = mDetect;
        technology = mTechnology;
        usbInfo = mUsbInfo;
    }

    void getVorskDetect(int& detect, int& technology, MEDIUM_DATA_s& mediumData) override {
        detect = mDetect;
        technology = mTechnology;
        mediumData = mMediumData;
    }

    // A storage or unknown device is a medium, every other one a phone: only
    // the record that fits the technology is handed out.
    void getVorskNoticeAndDetect(int& detect, int& technology, USB_INFO_s& usbInfo,
                                 MEDIUM_DATA_s& mediumData) override {
        detect = mDetect;
        technology = mTechnology;
        if (mTechnology == TECH_USB_STORAGE || mTechnology == TECH_UNKNOWN) {
            mediumData = mMediumData;
        } else {
            usbInfo = mUsbInfo;
        }
    }

private:
    int mDetect;
    int mTechnology;
    USB_INFO_s mUsbInfo;
    MEDIUM_DATA_s mMediumData;
};

class EventActionToVorsk : public EventVorsk {
public:
    EventActionToVorsk(int request, std::string deviceId, USB_INFO_s usbInfo, bool roleSwitchDone, int portState)
        : EventVorsk(QLM_COMM_MSG_ACTION_TO_VORSK),
          mRequest(request),
          mDeviceId(std::move(deviceId)),
          mUsbInfo(std::move(usbInfo)),
          mRoleSwitchDone(roleSwitchDone),
          mPortState(portState) {}

    void getActionToVorsk(int& request, std::string& deviceId, USB_INFO_s& usbInfo, bool& roleSwitchDone,
                          int& portState) override {
        request = mRequest;
        deviceId = mDeviceId;
        usbInfo = mUsbInfo;
        roleSwitchDone = mRoleSwitchDone;
        portState = mPortState;
    }

private:
    int mRequest;
    std::string mDeviceId;
    USB_INFO_s mUsbInfo;
    bool mRoleSwitchDone;
    int mPortState;
};

class EventInformResultFromVorsk : public EventVorsk {
public:
    EventInformResultFromVorsk(int request, std::string deviceId, int result, USB_INFO_s usbInfo)
        : EventVorsk(QLM_COMM_MSG_INFORM_RESULT_FROM_VORSK),
          mRequest(request),
          mDeviceId(std::move(deviceId)),
          mResult(result),
          mUsbInfo(std::move(usbInfo)) {}

    void getInformResultFromVorsk(int& request, std::string& deviceId, int& result, USB_INFO_s& usbInfo) override {
        request = mRequest;
        deviceId = mDeviceId;
        result = mResult;
        usbInfo = mUsbInfo;
    }

private:
    int mRequest;
    std::string mDeviceId;
    int mResult;
    USB_INFO_s mUsbInfo;
};
