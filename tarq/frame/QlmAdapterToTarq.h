#pragma once
// The inbound half of the daemon's frame adapter.

#include "common/ClientRequests.h"
#include "common/ClientType.h"
#include "common/ControlMode.h"
#include "common/DeviceBt.h"
#include "common/DeviceEnums.h"
#include "common/DeviceUsbInfo.h"
#include "common/DeviceWifi.h"
#include "common/NaviType.h"
#include "common/PeerServiceTypes.h"
#include "common/Technology.h"
#include "common/VoskRequest.h"
#include "common/VoskResult.h"
#include "common/WifiCredentials.h"
#include "tarq/communicator/AdapterCallbackType.h"
#include "tarq/communicator/QlmPermInfoMasterSub.h"
#include "tarq/runtime/event/ReconnectSuspension.h"
#include "tarq/runtime/log/DltTypes.h"
#include "tarq/util/QlmUtil.h"
#include "tarq/util/VoskMedium.h"

#include <list>
#include <string>

// The inbound half of the daemon's frame adapter: the daemon frame parses each internal message
// addressed to the daemon and calls one operation here; the operation supplies the request,
// result, information kind or technology that the message implies and calls one member of the
// stub's callback record, so an IPC request reaches exactly the stub operation a D-Bus client
// would reach. Every operation answers true when the callback was called (or the callback's own
// answer where it has one) and false, with a log line, when the member is empty.
//
// The record is filled before the adapter exists and not changed afterwards; the operations run
// on the daemon frame's thread (the two registrations of the frame's set-up excepted), without
// a lock.
class QlmAdapterToTarq {
public:
    explicit QlmAdapterToTarq(AdapterCallbackType* callbacks);
    virtual ~QlmAdapterToTarq();
    QlmAdapterToTarq(const QlmAdapterToTarq&) = delete;
    QlmAdapterToTarq& operator=(const QlmAdapterToTarq&) = delete;

    // Registration and application requests.
    bool doInitialize(CLIENT_TYPE_e type, const std::string& name);
    bool doServiceConnect(const std::string& uniqueDeviceID, TECHNOLOGY_e technology,
                          const std::string& uniqueDeviceIDToReplace);
    bool doServiceDisconnect(const std::string& uniqueDeviceID, TECHNOLOGY_e serviceType);
    bool doBTServiceAbort(const std::string& macAddress);
    bool doRejectTechnologySelection(const std::string& uniqueDeviceID);
    bool doRemoveDevice(const std::string& uniqueDeviceID);
    bool doSetPrioritizedDevice(const std::string& uniqueDeviceID);
    bool doResponseUpdate(const std::string& client);
    bool doUpdateLastUsedNaviType(const std::string& key, TECHNOLOGY_e technology, NAVI_TYPE_e naviType);
    bool setDataConfirmation(const std::string& deviceId, TECHNOLOGY_e technology, bool state);

    // USB device service and media client.
    bool doNotiFromUSB(const DEV_DETECT_e& detect, const USB_INFO_s& usbInfo, const TECHNOLOGY_e& technology);
    bool doInformResultFromUSB(const USB_SERVICE_REQUEST_e& request, const std::string& deviceId,
                               const VOSK_RESULT_e& result, const USB_INFO_s& usbInfo);
    bool doInformResultFromMedia(MEDIA_REQUEST_e request, const std::string& devId, VOSK_RESULT_e result);

    // Projection cores.
    bool responseConnectionDoneFromCore(VOSK_RESULT_e result, const std::string& deviceId, TECHNOLOGY_e technology,
                                        const std::string& friendlyName, CORE_INFO_e info);
    bool responseDisconnectionDoneFromCore(VOSK_RESULT_e result, const std::string& deviceId,
                                           TECHNOLOGY_e technology);
    bool sendFriendlyName(const std::string& deviceId, TECHNOLOGY_e technology, const std::string& friendlyName);
    bool sendBTMACAddress(const std::string& deviceId, const std::string& macAddress);
    bool sendUsbSerial(const std::string& macAddress, const std::string& serial);
    bool sendWirelessCapability(TECHNOLOGY_e technology, const std::string& info, bool available,
                                bool isCheckSuccess, const std::string& friendlyName, const std::string& ipAddr);
    bool sendReqDisableBT(const CLIENT_TYPE_e& client, const CORE_REQUEST_e& request, const std::string& macAddr);

    // Bluetooth.
    bool sendDiscoveredDeviceListFromBT(const std::list<DEVICE_BT>* devList);
    bool sendTrustedDeviceListFromBT(const std::list<DEVICE_BT>* devList);
    bool sendLinkLossFromBT(const std::string& mac);
    bool sendIncomingConnectionFromBT(const std::string& mac);
    bool sendOobPariedDeviceFromBT(const std::string& mac);
    bool responseActionDoneFromBT(const std::string& macAddress, VOSK_REQUEST_e request, VOSK_RESULT_e result);
    bool responseConnectionDoneFromBT(VOSK_RESULT_e result, const std::string& macAddress, TECHNOLOGY_e technology);
    bool responseDisconnectionDoneFromBT(VOSK_RESULT_e result, const std::string& macAddress,
                                         TECHNOLOGY_e technology);
    bool responseDeleteDoneFromBT(VOSK_RESULT_e result, const std::string& macAddress);
    bool responseFactoryResetFromBT(VOSK_RESULT_e result);
    bool sendSppInfoFromBT(const std::string& macAddress, const std::string& sppNodePath, UUID_TYPE_e uuid,
                           CONNECTION_e status);
    bool doSetPrioritizedDeviceWithMac(std::string macAddress);
    // Whether the Bluetooth slots of the technology are full; false when nobody answers.
    bool checkBTMax(TECHNOLOGY_e technology);

    // Wi-Fi.
    bool sendDiscoveredDeviceFromWifi(DEVICE_WIFI& device, DEV_DETECT_e detect);
    bool sendLinkLossFromWifi(const std::string& wlanIp);
    bool sendCountryCodeChangeFromWifi_l(bool mode);
    bool sendWifiCredentials(const std::list<WIFI_CREDENTIALS_s>& wifiCredentialsList);

    // Vehicle, power, permissions and controller.
    bool sendSystemBootOn();
    bool sendBusSleepState(bool isSleepOn);
    bool sendPermissionInfo(const QlmPermInfoMasterSub& info);
    bool doReconnectSuspend(const ReconnectSuspension& suspension);
    bool sendInformMediumOpMode(VOSK_MEDIUM_e medium, VOSK_MEDIUM_FUNC_ITEM_e item, VOSK_FUNC_MODE_e mode,
                                WIFI_MODE_TYPE_e wifiMode);
    bool sendControlMode(unsigned mode, unsigned technology, VOSK_FUNC_ITEM_e item);
    bool doTriggerReconnectByDoor();

    // The pause before a medium operation mode is passed on (10 ms); tests shorten it.
    static void setMediumOpModeDelayForTest(unsigned microseconds);

private:
    bool registerMe_l(CLIENT_TYPE_e type, const std::string& name);
    bool sendActionFromApp_l(APP_REQUEST_e request, const std::string& deviceId, TECHNOLOGY_e technology,
                             const std::string& deviceIdToReplace);
    bool sendInformFromApp_l(APP_INFO_e info, const std::string& first, const std::string& second);
    bool sendNoticeFromCore_l(const CORE_INFO_e& info, const VOSK_REQUEST_e& request, const VOSK_RESULT_e& result,
                              const std::string& id, TECHNOLOGY_e technology, const std::string& info1,
                              const std::string& info2, bool flag);
    bool sendActionFromCore_l(CLIENT_TYPE_e client, CORE_REQUEST_e request, const std::string& id, bool flag);
    bool sendNoticeFromBT_l(BT_INFO_e info, const std::list<DEVICE_BT>* devList, VOSK_REQUEST_e request,
                            VOSK_RESULT_e result, const std::string& macAddress, TECHNOLOGY_e technology);
    bool sendActionFromBT_l(BT_REQUEST_e request, const std::string& macAddress, TECHNOLOGY_e technology);
    void copyBTDeviceList_l(const std::list<DEVICE_BT>* source, std::list<DEVICE_BT>& target);

    AdapterCallbackType* mpCB2TARQ;
    QlmUtil mUtil;
    static DltContext ADRX;
};
