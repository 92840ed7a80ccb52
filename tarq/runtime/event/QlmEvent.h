#pragma once
// Base of every event that one daemon thread hands to another.

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "common/ClientType.h"
#include "tarq/runtime/event/MessageGroup.h"

struct ClientId;
struct DEVICE;
struct DEVICE_BT;
struct DEVICE_WIFI;
struct MEDIA_DEVICE_s;
struct MEDIUM_DATA_s;
struct TECH_ACTIVE_INFO_s;
struct USB_INFO_s;
struct WIFI_CREDENTIALS_s;

// The sender allocates it, posts it once (QlmUtilEvent::pushAndNotify) and the
// receiving thread's handler deletes it.
//
// The payload is read through the virtual accessors below. Each fills its
// output references; the base bodies do nothing, so asking an event for a
// payload its class does not carry leaves the caller's values untouched.
// Enumerated payload values travel as int.
class QlmEvent {
public:
    QlmEvent(VOSK_MESSAGE_GROUP_e group, int message);
    virtual ~QlmEvent();

    QlmEvent(const QlmEvent&) = delete;
    QlmEvent& operator=(const QlmEvent&) = delete;

    VOSK_MESSAGE_GROUP_e getMessageGroup() const { return mMsgGrp; }
    int getMessage() const { return mMsg; }
    // Only used to switch a reconnect action between 700 and 701 before it is
    // posted; the group never changes.
    void setMessage(int message) { mMsg = message; }

    virtual void getRegisterMe(std::shared_ptr<ClientId>& client, std::string& name, CLIENT_TYPE_e& type);
    virtual void getActionFromApp(int& action, std::string& deviceId, int& technology,
                                  std::string& deviceIdToReplace);
    virtual void getInformFromCore(int& coreInfo, int& request, int& result, std::string& deviceId,
                                   int& technology, std::string& strInfo1, std::string& strInfo2,
                                   bool& boolInfo);
    virtual void getActionToCore(int& technology, int& request, std::string& deviceId, USB_INFO_s& usbInfo,
                                 std::string& btMacAddress, int& condition, int& reason);
    virtual void getAppRequestDone(int& request, int& result, std::string& deviceId, int& technology,
                                   std::string& errorHint);
    virtual void getVorskNotice(int& detect, int& technology, USB_INFO_s& usbInfo);
    virtual void getVorskDetect(int& detect, int& technology, MEDIUM_DATA_s& mediumData);
    virtual void getVorskNoticeAndDetect(int& detect, int& technology, USB_INFO_s& usbInfo,
                                         MEDIUM_DATA_s& mediumData);
    virtual void getOnOff(bool& onOff);
    virtual void getReconnectSuspend(bool& suspend, bool& hmiRequest);
    virtual void getNoticeToApp(int& notice, std::string& info1, std::string& info2,
                                std::shared_ptr<std::list<DEVICE>>& devices, int& technology, bool& onlyNew);
    virtual void getCheckFuncOpModeDone(int& item, int& result);
    virtual void getInformFromBT(int& btInfo, std::list<DEVICE_BT>& devices, int& request, int& result,
                                 std::string& macAddress, int& technology);
    virtual void getActionFromBT(int& action, std::string& macAddress, int& technology);
    virtual void getWifiCredentials(std::list<WIFI_CREDENTIALS_s>& credentials);
    virtual void getActionToBT(std::string& macAddress, int& technology, int& request, bool& isReconnect);
    virtual void getActionToVorsk(int& request, std::string& deviceId, USB_INFO_s& usbInfo, bool& roleSwitchDone,
                                  int& portState);
    virtual void getInformResultFromVorsk(int& request, std::string& deviceId, int& result, USB_INFO_s& usbInfo);
    virtual void getMediumCheck(int& item);
    virtual void getInformMediumOpMode(int& medium, int& item, int& mode, unsigned int& wifiType);
    virtual void getActionFromReconnector(int& request, std::string& deviceId, int& technology,
                                          bool& needToCheckSkipOnFirstRound);
    virtual void getRequestDoneToReconnector(int& request, int& result, std::string& deviceId, int& technology);
    virtual void getOpMode(int& opMode);
    virtual void getActionToCoreWireless(int& technology, int& request, std::string& deviceId,
                                         std::string& sppNodePath, std::string& info, int& condition,
                                         int& reason, int& clientType);
    virtual void getMediaDeviceList(std::shared_ptr<std::list<MEDIA_DEVICE_s>>& devices, bool& onlyNew);
    virtual void getMediaDeviceOne(MEDIA_DEVICE_s& device);
    virtual void getRequestDoneToCore(int& request, int& result, std::string& info, int& clientType);
    virtual void getCheckCapability(std::string& deviceId, std::string& sppNodePathOrWifiMac, std::string& macBT,
                                    std::list<WIFI_CREDENTIALS_s>& credentials, int& technology);
    virtual void getActionFromCore(int& clientType, int& request, std::string& coreInfo, bool& boolInfo);
    virtual void getDeviceStatusStandalone(int& technology, int& mediumStatus, int& sessionStatus,
                                           USB_INFO_s& usbInfo, int& result);
    virtual void getNoticeFromWifi(DEVICE_WIFI& wifi, int& detect);
    virtual void getSppInformFromBT(std::string& macAddress, std::string& sppNodePath, int& uuid, int& status);
    virtual void getControlMode(int& mode, unsigned int& technologyMask, int& item);
    virtual void getPostControlMode(int& mode, int& technologyMask, std::string& deviceId, int& item);
    virtual void getControlModeItem(int& item);
    virtual void getNoticeToCoreLinkLoss(std::string& info, int& clientType);
    virtual void getActionFromController(int& action, std::string& deviceId, int& technology);
    virtual void getNoticeToCore(int& technology, int& notice, std::string& info1, std::string& info2);
    virtual void getActionToBTForController(int& action, std::string& macAddress, int& technology,
                                            std::string& info1, std::string& info2, int& item);
    virtual void getTechActiveInfoList(std::vector<TECH_ACTIVE_INFO_s>& list);
    virtual void getTechActiveInfoOne(int& technology, bool& active);
    // The client that an application request came from, carried on to its result.
    virtual void getRequestClient(std::shared_ptr<ClientId>& client);

private:
    const VOSK_MESSAGE_GROUP_e mMsgGrp;
    int mMsg;
};
