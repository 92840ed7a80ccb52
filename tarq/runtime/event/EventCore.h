#pragma once
// Group 2: projection core clients: information and requests in, actions and notices out.

#include <list>
#include <string>

#include "common/DeviceUsbInfo.h"
#include "common/WifiCredentials.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/runtime/event/QlmEvent.h"

class EventCore : public QlmEvent {
public:
    explicit EventCore(int message) : QlmEvent(MSG_GRP_CORE, message) {}
};

class EventInformFromCore : public EventCore {
public:
    EventInformFromCore(int coreInfo, int request, int result, std::string deviceId, int technology,
                        std::string strInfo1, std::string strInfo2, bool boolInfo)
        : EventCore(QLM_COMM_MSG_INFORM_FROM_CORE),
          mCoreInfo(coreInfo),
          mRequest(request),
          mResult(result),
          mDeviceId(std::move(deviceId)),
          mTechnology(technology),
          mStrInfo1(std::move(strInfo1)),
          mStrInfo2(std::move(strInfo2)),
          mBoolInfo(boolInfo) {}

    void getInformFromCore(int& coreInfo, int& request, int& result, std::string& deviceId, int& technology,
                           std::string& strInfo1, std::string& strInfo2, bool& boolInfo) override {
        coreInfo = mCoreInfo;
        request = mRequest;
        result = mResult;
        deviceId = mDeviceId;
        technology = mTechnology;
        strInfo1 = mStrInfo1;
        strInfo2 = mStrInfo2;
        boolInfo = mBoolInfo;
    }

private:
    int mCoreInfo;
    int mRequest;
    int mResult;
    std::string mDeviceId;
    int mTechnology;
    std::string mStrInfo1;
    std::string mStrInfo2;
    bool mBoolInfo;
};

class EventActionFromCore : public EventCore {
public:
    EventActionFromCore(int clientType, int request, std::string coreInfo, bool boolInfo)
        : EventCore(QLM_COMM_MSG_ACTION_FROM_CORE),
          mClientType(clientType),
          mRequest(request),
          mCoreInfo(std::move(coreInfo)),
          mBoolInfo(boolInfo) {}

    void getActionFromCore(int& clientType, int& request, std::string& coreInfo, bool& boolInfo) override {
        clientType = mClientType;
        request = mRequest;
        coreInfo = mCoreInfo;
        boolInfo = mBoolInfo;
    }

private:
    int mClientType;
    int mRequest;
    std::string mCoreInfo;
    bool mBoolInfo;
};

class EventActionToCore : public EventCore {
public:
    EventActionToCore(int technology, int request, std::string deviceId, USB_INFO_s usbInfo,
                      std::string btMacAddress, int condition, int reason)
        : EventCore(QLM_COMM_MSG_ACTION_TO_CORE),
          mTechnology(technology),
          mRequest(request),
          mDeviceId(std::move(deviceId)),
          mUsbInfo(std::move(usbInfo)),
          mBtMacAddress(std::move(btMacAddress)),
          mCondition(condition),
          mReason(reason) {}

    void getActionToCore(int& technology, int& request, std::string& deviceId, USB_INFO_s& usbInfo,
                         std::string& btMacAddress, int& condition, int& reason) override {
        technology = mTechnology;
        request = mRequest;
        deviceId = mDeviceId;
        usbInfo = mUsbInfo;
        btMacAddress = mBtMacAddress;
        condition = mCondition;
        reason = mReason;
    }

private:
    int mTechnology;
    int mRequest;
    std::string mDeviceId;
    USB_INFO_s mUsbInfo;
    std::string mBtMacAddress;
    int mCondition;
    int mReason;
};

class EventActionToCoreWireless : public EventCore {
public:
    EventActionToCoreWireless(int technology, int request, std::string deviceId, std::string sppNodePath,
                              std::string info, int condition, int reason, int clientType)
        : EventCore(QLM_COMM_MSG_ACTION_TO_CORE_WIRELESS),
          mTechnology(technology),
          mRequest(request),
          mDeviceId(std::move(deviceId)),
          mSppNodePath(std::move(sppNodePath)),
          mInfo(std::move(info)),
          mCondition(condition),
          mReason(reason),
          mClientType(clientType) {}

    void getActionToCoreWireless(int& technology, int& request, std::string& deviceId, std::string& sppNodePath,
                                 std::string& info, int& condition, int& reason, int& clientType) override {
        technology = mTechnology;
        request = mRequest;
        deviceId = mDeviceId;
        sppNodePath = mSppNodePath;
        info = mInfo;
        condition = mCondition;
        reason = mReason;
        clientType = mClientType;
    }

private:
    int mTechnology;
    int mRequest;
    std::string mDeviceId;
    std::string mSppNodePath;
    std::string mInfo;
    int mCondition;
    int mReason;
    int mClientType;
};

class EventNoticeToCore : public EventCore {
public:
    EventNoticeToCore(int technology, int notice, std::string info1, std::string info2)
        : EventCore(QLM_COMM_MSG_NOTICE_TO_CORE),
          mTechnology(technology),
          mNotice(notice),
          mInfo1(std::move(info1)),
          mInfo2(std::move(info2)) {}

    void getNoticeToCore(int& technology, int& notice, std::string& info1, std::string& info2) override {
        technology = mTechnology;
        notice = mNotice;
        info1 = mInfo1;
        info2 = mInfo2;
    }

private:
    int mTechnology;
    int mNotice;
    std::string mInfo1;
    std::string mInfo2;
};

class EventCheckCapability : public EventCore {
public:
    EventCheckCapability(std::string deviceId, std::string sppNodePathOrWifiMac, std::string macBT,
                         std::list<WIFI_CREDENTIALS_s> credentials, int technology)
        : EventCore(QLM_COMM_MSG_CHECK_CAPABILITY),
          mDeviceId(std::move(deviceId)),
          mSppNodePathOrWifiMac(std::move(sppNodePathOrWifiMac)),
          mMacBT(std::move(macBT)),
          mCredentials(std::move(credentials)),
          mTechnology(technology) {}

    void getCheckCapability(std::string& deviceId, std::string& sppNodePathOrWifiMac, std::string& macBT,
                            std::list<WIFI_CREDENTIALS_s>& credentials, int& technology) override {
        deviceId = mDeviceId;
        sppNodePathOrWifiMac = mSppNodePathOrWifiMac;
        macBT = mMacBT;
        credentials = mCredentials;
        technology = mTechnology;
    }

private:
    std::string mDeviceId;
    std::string mSppNodePathOrWifiMac;
    std::string mMacBT;
    std::list<WIFI_CREDENTIALS_s> mCredentials;
    int mTechnology;
};

class EventRequestDoneToCore : public EventCore {
public:
    EventRequestDoneToCore(int request, int result, std::string info, int clientType)
        : EventCore(QLM_COMM_MSG_REQUEST_DONE_TO_CORE),
          mRequest(request),
          mResult(result),
          mInfo(std::move(info)),
          mClientType(clientType) {}

    void getRequestDoneToCore(int& request, int& result, std::string& info, int& clientType) override {
        request = mRequest;
        result = mResult;
        info = mInfo;
        clientType = mClientType;
    }

private:
    int mRequest;
    int mResult;
    std::string mInfo;
    int mClientType;
};

class EventNoticeToCoreLinkLoss : public EventCore {
public:
    EventNoticeToCoreLinkLoss(std::string info, int clientType)
        : EventCore(QLM_COMM_MSG_NOTICE_LINK_LOSS_TO_CORE), mInfo(std::move(info)), mClientType(clientType) {}

    void getNoticeToCoreLinkLoss(std::string& info, int& clientType) override {
        info = mInfo;
        clientType = mClientType;
    }

private:
    std::string mInfo;
    int mClientType;
};

class EventDeviceStatusStandalone : public EventCore {
public:
    EventDeviceStatusStandalone(int technology, int mediumStatus, int sessionStatus, USB_INFO_s usbInfo, int result)
        : EventCore(QLM_COMM_MSG_DEVICE_STATUS_STANDALONE),
          mTechnology(technology),
          mMediumStatus(mediumStatus),
          mSessionStatus(sessionStatus),
          mUsbInfo(std::move(usbInfo)),
          mResult(result) {}

    void getDeviceStatusStandalone(int& technology, int& mediumStatus, int& sessionStatus, USB_INFO_s& usbInfo,
                                   int& result) override {
        technology = mTechnology;
        mediumStatus = mMediumStatus;
        sessionStatus = mSessionStatus;
        usbInfo = mUsbInfo;
        result = mResult;
    }

private:
    int mTechnology;
    int mMediumStatus;
    int mSessionStatus;
    USB_INFO_s mUsbInfo;
    int mResult;
};

// Carries the kind of the core client that registered; it has no accessor of
// its own, the receiver reads getClientType() after a cast.
class EventCheckClientReadyState : public EventCore {
public:
    explicit EventCheckClientReadyState(int clientType)
        : EventCore(QLM_COMM_MSG_CHECK_CLIENT_READY), mClientType(clientType) {}

    int getClientType() const { return mClientType; }

private:
    int mClientType;
};

// Carries the kind of the registered core client whose connection left the bus.
class EventCoreClientLeft : public EventCore {
public:
    explicit EventCoreClientLeft(int clientType) : EventCore(QLM_COMM_MSG_CORE_CLIENT_LEFT), mClientType(clientType) {}

    int getClientType() const { return mClientType; }

private:
    int mClientType;
};
