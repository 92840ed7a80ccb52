#pragma once
// The daemon's one object facing its clients.

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/DeviceRecord.h"
#include "tarq/communicator/AdapterCallbackType.h"
#include "tarq/communicator/QlmClientInfo.h"
#include "tarq/communicator/QlmPermInfoMasterSub.h"
#include "tarq/communicator/QlmCommunicatorDbusInterface.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/util/QlmUtil.h"

class QlmAdapterFromTarq;
class QlmAdapterToTarq;
class QlmEvent;
namespace qlm {
class QlmFrameBegin;
}

// Inbound, every call (D-Bus or IPC frame) becomes one event for the policy manager, or for
// the communicator for registrations and list confirmations; outbound, the communicator hands
// each message to one client here, which sends it as a unicast D-Bus signal or through the IPC
// frame adapter. Made once by the daemon's entry and shared with the communicator and the
// policy manager.
//
// prepareStub builds the IPC frame side (the outbound and inbound adapters and the frames);
// before it, every send that only the frame side can carry is refused with an error line.
//
// Synchronous answers: checkBTMax, setDataConfirmation, the Android Auto reset of a bus
// wake-up (sendBusSleepState(false)) and the device-id answer of actionFromCore call a
// handler's callback at once on the caller's thread (the IPC frame's, or D-Bus's). The stub is
// the one owner of QlmUtil::mMutexForKnownDeviceList on these paths: it holds that mutex for
// the callback's run, and the callbacks run under it and never take it themselves. So these
// operations are never called with that mutex held, i.e. never from "PolicyMgr".
class QlmCommunicatorStubImpl : public QlmCommunicatorDbusInterface {
public:
    QlmCommunicatorStubImpl();
    ~QlmCommunicatorStubImpl() override;

    // ---- Inbound: the client interface (D-Bus and frame) ----
    void registerMe(std::shared_ptr<ClientId> _clientId, CLIENT_TYPE_e _type, std::string _name) override;
    bool actionFromApp(std::shared_ptr<ClientId> _clientId, APP_REQUEST_e _action, std::string _deviceId,
                       TECHNOLOGY_e _technology, std::string _deviceIdToReplace) override;
    void informFromApp(std::shared_ptr<ClientId> _clientId, APP_INFO_e _appInfo, std::string _param1,
                       std::string _param2) override;
    void informFromCore(std::shared_ptr<ClientId> _clientId, CORE_INFO_e _coreInfo, VOSK_REQUEST_e _request,
                        VOSK_RESULT_e _result, std::string _deviceId, TECHNOLOGY_e _technology, std::string _strInfo1,
                        bool _boolInfo, std::string _strInfo2) override;
    void actionFromCore(std::shared_ptr<ClientId> _clientId, CLIENT_TYPE_e _clientType, CORE_REQUEST_e _request,
                        std::string _coreInfo, bool _boolInfo, std::string _strInfo, std::string& _strResult,
                        std::list<WIFI_CREDENTIALS_s>& _wifiCredentialsList) override;
    void informMediumOpMode(std::shared_ptr<ClientId> _clientId, VOSK_MEDIUM_e _medium, VOSK_MEDIUM_FUNC_ITEM_e _item,
                            VOSK_FUNC_MODE_e _mode, WIFI_MODE_TYPE_e _wifiType) override;
    bool sendControlMode(std::shared_ptr<ClientId> _clientId, unsigned _mode, unsigned _technology,
                         VOSK_FUNC_ITEM_e _item) override;
    void sendDeviceStatus(std::shared_ptr<ClientId> _clientId, TECHNOLOGY_e _technology, MEDIUM_STATE_e _mediumStatus,
                          CONNECTION_e _sessionStatus, const VOSK_USB_INFO_s& _usbInfo,
                          VOSK_RESULT_e _result) override;
    void clientVanished(const std::string& _uniqueName) override;

    virtual void registerMeSimple(CLIENT_TYPE_e _type, std::string _name);
    virtual void simpleActionFromCore(CLIENT_TYPE_e _clientType, CORE_REQUEST_e _request, std::string _coreInfo,
                                      bool _boolInfo);
    virtual void simpleInformFromCore(CORE_INFO_e _coreInfo, VOSK_REQUEST_e _request, VOSK_RESULT_e _result,
                                      std::string _deviceId, TECHNOLOGY_e _technology, std::string _strInfo1,
                                      std::string _strInfo2, bool _boolInfo);

    // ---- Inbound: the peer services, through the IPC frame only ----
    void informFromBT(BT_INFO_e _btInfo, std::list<DEVICE_BT>& _deviceList, VOSK_REQUEST_e _request,
                      VOSK_RESULT_e _result, std::string _macAddress, TECHNOLOGY_e _technology);
    void actionFromBT(BT_REQUEST_e _action, std::string _macAddress, TECHNOLOGY_e _technology);
    void sppInformFromBT(std::string _macAddress, std::string _sppNodePath, UUID_TYPE_e _uuid, CONNECTION_e _status);
    void noticeCredentialFromWIFI(const std::list<WIFI_CREDENTIALS_s>& _wifiCredentialsList);
    void noticeFromWifi(DEVICE_WIFI& _deviceWifi, DEV_DETECT_e _type);
    void noticeCountryCodeChangeFromWifi(bool _mode);
    void informFromVorsk(const DEV_DETECT_e& _type, const USB_INFO_s& _usbInfo, const TECHNOLOGY_e& _technology);
    void informResultFromVorsk(const USB_SERVICE_REQUEST_e& _request, const std::string& _deviceId,
                               const VOSK_RESULT_e& _result, const USB_INFO_s& _usbInfo);
    void informResultFromMedia(const MEDIA_REQUEST_e& _request, const std::string& _deviceId,
                               const VOSK_RESULT_e& _result);
    void doReconnectSuspend(const ReconnectSuspension& _suspension);
    void permissionInfo(const QlmPermInfoMasterSub& _permInfo);
    void sendSystemBootOn();
    void sendBusSleepState(bool _sleep);
    bool checkBTMax(TECHNOLOGY_e _technology);
    bool setDataConfirmation(std::string _deviceId, TECHNOLOGY_e _technology, bool _state);

    // ---- Outbound: one message to one client (communicator thread) ----
    bool sendAppRequestDoneToApp(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                 APP_REQUEST_e _request, VOSK_RESULT_e _result, std::string& _deviceId,
                                 TECHNOLOGY_e _technology, std::string& _errorHint);
    bool sendNoticeToApp(std::string& _clientName, std::shared_ptr<ClientId> _clientId, VOSK_NOTICE_e _notice,
                         std::list<DEVICE>* _deviceList, std::string& _info1, std::string& _info2, unsigned _info3);
    // The same notice to each of a round's clients: every D-Bus client in one emission with one
    // body, in their registration order, then each frame client as above. A frame client's
    // list notice reads the list back and converts it before it is queued, work that no D-Bus
    // client needs to wait for; each client still gets the same notices in the same order.
    bool sendNoticeToApps(std::vector<QlmClientInfo>& _clients, VOSK_NOTICE_e _notice,
                          std::list<DEVICE>* _deviceList, std::string& _info1, std::string& _info2, unsigned _info3);
    bool sendCheckFuncOpModeDone(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                 VOSK_FUNC_ITEM_e _item, VOSK_RESULT_e _result);
    bool sendNoticeToCore(const std::string& _coreName, std::shared_ptr<ClientId> _coreId, CLIENT_TYPE_e _coreType,
                          VOSK_NOTICE_e _notice, std::string& _info1, std::string& _info2);
    bool sendActionToCoreWireless(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                  VOSK_REQUEST_e _action, TECHNOLOGY_e _technology, std::string& _deviceId,
                                  std::string& _sppNodePath, std::string& _information, CONNECT_CONDITION_e _cond,
                                  VOSK_DISCONN_REASON_e _reason);
    bool sendCoreRequestDoneToCore(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                   CORE_REQUEST_e _request, VOSK_RESULT_e _result, std::string& _coreInfo);
    bool sendNoticeToCoreLinkLoss(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                  std::string& _information);
    bool sendNoticeMediaToClient(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                 const std::list<MEDIA_DEVICE_s>* _deviceList);
    bool sendNoticeMediaToClient(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                 const MEDIA_DEVICE_s& _device);
    bool sendTechActiveInfoToClient(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                    const std::vector<TECH_ACTIVE_INFO_s>* _list);
    bool sendActionToVorsk(USB_SERVICE_REQUEST_e _request, std::string& _deviceId, USB_INFO_s& _usbInfo,
                           bool _roleSwitchDone, PORT_STATE_e _portState);
    bool sendCheckCapability(std::string& _clientName, std::shared_ptr<ClientId> _clientId, std::string& _deviceId,
                             TECHNOLOGY_e _technology, std::string& _sppNodePathOrWifiMac, std::string& _macBT,
                             std::list<WIFI_CREDENTIALS_s>& _credentials);
    bool sendActionToCore(std::string& _clientName, std::shared_ptr<ClientId> _clientId, VOSK_REQUEST_e _action,
                          TECHNOLOGY_e _technology, std::string& _deviceId, USB_INFO_s& _usbInfo,
                          std::string& _btMacAddress, CONNECT_CONDITION_e _cond, VOSK_DISCONN_REASON_e _reason);
    bool sendCheckFuncOpModeToMedium(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                     VOSK_MEDIUM_e _medium, VOSK_MEDIUM_FUNC_ITEM_e _item);
    bool sendActionToMedia(MEDIA_REQUEST_e _request, TECHNOLOGY_e _technology, const MEDIUM_DATA_s& _data,
                           const std::string& _deviceId);
    bool sendSessionStateToMedia(std::string& _clientName, std::shared_ptr<ClientId> _clientId,
                                 TECHNOLOGY_e _technology, unsigned _portNum, CONNECTION_e _state,
                                 std::string& _deviceName);
    bool sendActionToBT(std::string& _clientName, std::shared_ptr<ClientId> _clientId, std::string& _macAddress,
                        TECHNOLOGY_e _technology, VOSK_REQUEST_e _action, bool _isReconnect);

    // Whether a projection core of this technology is reached through the IPC frame adapter
    // (MirrorLink, CarLife, HiCar) rather than over D-Bus; the same by client kind.
    bool checkNeedToUseAdapter_l(TECHNOLOGY_e _technology);
    bool checkNeedToUseAdapter_l(const CLIENT_TYPE_e& _type);

    // ---- Preparation and the handlers' synchronous answers ----
    // Fills the frame callback table and starts the IPC frame side; called once by the
    // daemon's entry after the policy manager reported prepared (the device-list storage the
    // outbound adapter reads exists from then on).
    void prepareStub();
    const AdapterCallbackType& getAdapterCallback() const { return mAdapterCallback; }

    void setGetDevIDCallback(std::function<bool(TECHNOLOGY_e, std::string, std::string&)> _callback);
    void setCheckBTMaxCallback(std::function<bool(TECHNOLOGY_e)> _callback);
    void setDataConfirmationCallback(std::function<bool(std::string, TECHNOLOGY_e, bool)> _callback);
    void setInitTempNotAvailableOfAACallback(std::function<void()> _callback);
    void setPermissionInfoCallback(std::function<void(bool)> _callback);

    // The registered name under which the IPC frame's application client confirms notices.
    static constexpr const char* kFrameAppClientName = "Client_APP";
    // The sender id of every client that came in through the IPC frame.
    static constexpr const char* kFrameSenderId = "dummy";

    static DltContext STUB;

private:
    void prepareToUseAdapterAndFrame_l();
    void prepareCallbackForAdapter_l();
    void prepareFrame_l();

    // Posts with wake-up to the normal queue; an event that is not queued is dropped here.
    bool post_l(TARQ_THREAD_t _thread, QlmEvent* _event);
    // The outbound adapter for an operation; null, after an error line, before prepareStub.
    QlmAdapterFromTarq* adapterFor_l(const char* _operation, const char* _text = "mpAdapterFromTarq is nullptr !");
    static bool isFrameClient(const std::shared_ptr<ClientId>& _clientId);
    static std::string tag(const char* _method);

    QlmUtil mUtil;
    QlmUtilEvent mUtilEvent;
    AdapterCallbackType mAdapterCallback;
    // Guards mGetDevIDCallback, which the device-id queries read on worker threads.
    std::mutex mCallbackSlotMutex;
    std::function<bool(TECHNOLOGY_e, std::string, std::string&)> mGetDevIDCallback;
    std::function<bool(TECHNOLOGY_e)> mCheckBTMaxCallback;
    std::function<bool(std::string, TECHNOLOGY_e, bool)> mSetDataConfirmationCallback;
    std::function<void()> mInitTempNotAvailableOfAACallback;
    // Called on the communicator's thread and withdrawn on the policy manager's when the handler
    // it reaches goes: the lock keeps a call from running into the handler's destruction.
    std::mutex mPermissionInfoCallbackMutex;
    std::function<void(bool)> mPermissionInfoCallback;
    // The IPC frame side, made once by prepareStub and kept for the life of the process; the
    // frames stop first, before the adapters they call and the callbacks above go.
    std::unique_ptr<QlmAdapterFromTarq> mpAdapterFromTarq;
    std::unique_ptr<QlmAdapterToTarq> mpAdapterToTarq;
    std::unique_ptr<qlm::QlmFrameBegin> mpFrameBegin;
};
