#pragma once
// The handler of what the Bluetooth application reports.

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "common/ClientType.h"
#include "common/DeviceBt.h"
#include "common/DeviceRecord.h"
#include "common/Technology.h"
#include "common/VoskRequest.h"
#include "common/VoskResult.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/handlers/list/HandlerListTypes.h"
#include "tarq/runtime/event/QlmEventHandler.h"
#include "tarq/util/VoskMedium.h"

class QlmCommunicatorStubImpl;

// The handler of what the Bluetooth application reports: request results, the trusted and
// discovered device lists, link loss and incoming connections, out-of-band pairing, the
// serial-port channels of wireless projection and the Bluetooth medium's modes.
//
// One instance, owned by the procedure. Everything runs on "PolicyMgr" with
// QlmUtil::mMutexForKnownDeviceList held by the caller, except onCheckBTMax (the stub's calling
// thread, under the known-list mutex that the stub takes; it never takes it itself) and the
// wake-up slot setters ("ReconnectMgr").
// Lock order: the known-list mutex first, then mMutex.
class QlmHandlerBluetooth : public QlmHandler {
public:
    using SppInfoCallback = std::function<void(std::string deviceId, std::string interfaceName,
                                               std::string macAddress, TECHNOLOGY_e technology,
                                               bool responseRequired)>;

    // Session-state values written on connect results.
    static constexpr uint8_t kStateConnectedOnRequest = 0x2A;
    static constexpr uint8_t kStateIap2ConnectedKnown = 0x0A;
    static constexpr uint8_t kStateIap2ConnectedDiscovered = 0x08;
    // Result of a Bluetooth connect after which the last-connected marks and link key go.
    static constexpr VOSK_RESULT_e kResultDropLinkKey = static_cast<VOSK_RESULT_e>(307);
    // "No stored result" in the bookkeeping of a parked answer.
    static constexpr VOSK_RESULT_e kNoStoredResult = static_cast<VOSK_RESULT_e>(900);
    // Service UUIDs of the serial-port channels.
    static constexpr const char* kUuidCarplay = "00000000-DECA-FADE-DECA-DEAFDECACAFE";
    static constexpr const char* kUuidAndroidAuto = "4DE17A00-52CB-11E6-BDF4-0800200C9A66";

    explicit QlmHandlerBluetooth(QlmEventHandler* _eventHandler);
    ~QlmHandlerBluetooth() override;

    // ---- Construction, callbacks and medium modes ----
    bool onCheckBTMax(TECHNOLOGY_e _technology);
    void setCallbackOnCheckBTMax(std::shared_ptr<QlmCommunicatorStubImpl> _stub);
    static void setCallbackOnWakeHFPWait(std::function<void()> _callback);
    static void setCallbackOnWakeSPPWait(std::function<void()> _callback);
    static void setCallbackOnSetSppInfo(SppInfoCallback _callback);
    static void setCallbackClear();
    // Whether the WLAN medium has booted (the reconnect side's WLAN medium controller);
    // installed by whoever owns that state. Without it the WLAN counts as booted.
    static void setFuncIsWLanBootedUp(std::function<bool()> _function);
    bool onOpMode(const VOSK_MEDIUM_FUNC_ITEM_e& _item, const VOSK_FUNC_MODE_e& _mode);
    bool handleBootOn_l();
    bool handleTurnOnInUI_l();
    bool handleTurnOffInUI_l();

    // ---- Request results ----
    bool onRequestDone(VOSK_REQUEST_e const& _request, VOSK_RESULT_e _result, std::list<DEVICE_BT> const& _btDevList,
                       std::string _macAddress, TECHNOLOGY_e _technology);
    // Stops the Bluetooth wait that an answer for this device ends; another device's wait runs on.
    void handleTimer_l(const std::string& _deviceId, TECHNOLOGY_e _technology);
    void failUnmatchedRequest_l(const std::string& _macAddress);
    bool handleAbortDone_l(const std::string& _macAddress);
    bool handleConnectionDisconnectionDone_l(std::string _deviceId, std::string _macAddress, TECHNOLOGY_e _technology,
                                             APPREQ_TYPE _appReqType, VOSK_REQUEST_e _request, VOSK_RESULT_e _result,
                                             bool _isReconnect, std::string _deviceIdForReplace,
                                             TECHNOLOGY_e _technologyForReplace);
    bool checkAppDisconnectRequestedDeviceOnBT_l(APPREQ_TYPE _appReqType, VOSK_RESULT_e _result,
                                                 VOSK_RESULT_e _storedResult, TECHNOLOGY_e _srcTechnology,
                                                 std::string _deviceId, bool _isProfileHandleDone,
                                                 std::string _deviceIdForReplace, TECHNOLOGY_e _technologyForReplace);
    bool checkNeedToRunSwitchOnDisconnectDone_l(APPREQ_TYPE _appReqType, TECHNOLOGY_e _srcTechnology);
    bool handleReplaceOnBtDisconnectDone_l(APPREQ_TYPE _appReqType, VOSK_RESULT_e _result, std::string _deviceId,
                                           TECHNOLOGY_e _srcTechnology, bool _isProfileHandleDone);
    bool checkCoreDisconnectRequestedDeviceOnBT_l(COREREQ_TYPE _coreReqType, std::string _macAddress,
                                                  CLIENT_TYPE_e _clientType);
    bool handleRequestDoneOnFactoryReset_l(VOSK_RESULT_e _result);

    // ---- Connect results for requested devices ----
    bool checkConnectRequestedDeviceOnBT_l(APPREQ_TYPE _appReqType, VOSK_RESULT_e _result,
                                           TECHNOLOGY_e _srcTechnology, std::string _srcMacAddress,
                                           bool _isProfileHandleDone);
    bool handleRequestedDeviceOnSuccess_l(std::string _srcMacAddress, TECHNOLOGY_e _srcTechnology);
    bool updateRequestedDeviceOnSuccess_l(std::string _deviceId, TECHNOLOGY_e _technology);
    bool handleIAP2Connected_l(std::string _deviceId, std::string _btMac);
    bool handleRequestedCPWLOnSuccess_l(std::string _btMac);
    bool checkDiscoveredListOnTrusted_l(std::string const& _btMac);
    bool handleRequestedDeviceOnFail_l(std::string _srcMacAddress, TECHNOLOGY_e _srcTechnology,
                                       VOSK_RESULT_e _result);
    void checkAndHandleOnLinkKeyValidation_l(std::string _mac);
    bool handleReplaceOnBtConnectDone_l(VOSK_RESULT_e _result);
    bool requestDoneOnAASpp_l(std::string _macAddr, VOSK_RESULT_e _result);

    // ---- Profile follow-up ----
    void checkProfilesAndHandle_l(VOSK_REQUEST_e _request, std::string _macAddr, TECHNOLOGY_e _technology,
                                  APPREQ_TYPE _appReqType, bool& _isProfileHandleDone);
    bool checkAndConnectHfpA2DP_l(std::string _deviceId, TECHNOLOGY_e _technology, std::string _macAddr,
                                  APPREQ_TYPE _appReqType);
    bool checkAndConnectiAP2Wireless_l(std::string _deviceId, std::string _macAddr, APPREQ_TYPE _appReqType);
    bool checkAndDisconnectExclTechOnSameDevice_l(std::string _deviceId, TECHNOLOGY_e _technology, bool _replace);

    // ---- Trusted list, OOB pairing and link-loss trigger ----
    bool onTrusted(std::list<DEVICE_BT> const& _btDevList, bool _notify);
    void initializeDeviceWithTrustedBTInfo_l(DEVICE& _device, DEVICE_BT const& _btInfo, std::string _deviceId,
                                             std::string _macAddress);
    void checkCarplayAndUpdate_l(std::string _deviceId, unsigned char const* _linkKey);
    void checkHFPConnectForReconnect_l(std::string _deviceId);
    void checkNeedToConnectAAWLOnIncomingHFP_l(std::string _deviceId);
    void findAndHandleOriginalConnectingDev_l(std::string _macAddress, std::string& _existedId);
    bool onOobPaired(std::string _macAddress);
    bool onBTTriggerReconnect(std::string _macAddress, BT_INFO_e _info);

    // ---- Discovered list ----
    bool onDiscovered(std::list<DEVICE_BT> const& _btDevList);
    bool updateOnDiscoveredDeviceBT_l(DEVICE_BT const& _btInfo, std::string _targetId);
    void initializeDeviceWithDiscoveredBTInfo_l(DEVICE& _device, std::string _deviceId, DEVICE_BT const& _btInfo,
                                                std::string _macAddress);
    void updateDiscoveredBtInfo_l(DEVICE_BT const& _btInfo, DEVICE& _device);

    // ---- Serial-port status ----
    bool onSerialPortStatusChange(std::string _macAddress, std::string _interfaceName, UUID_TYPE_e _uuidType,
                                  CONNECTION_e _status);
    bool setTechnologyWithUuid_l(UUID_TYPE_e _uuidType, TECHNOLOGY_e& _technology);
    bool generateSerialPort_l(std::string _interfaceName, UUID_TYPE_e _uuidType, std::string& _serialPort);
    bool updateOnUuidCarplay_l(std::string _deviceId);
    bool checkNeedToWaitWLanBootedInReconnectMode_l(std::string _deviceId, std::string _interfaceName,
                                                    std::string _macAddress, TECHNOLOGY_e _technology,
                                                    bool _responseRequired);

    static DltContext TARQ_HANDLER_BT;

private:
    // The normalised (colon) form of an address of the Bluetooth application.
    std::string colonMac(const char* address, std::size_t length);
    bool storeList(const char* operation, DEVICE_LIST_TYPE listType, bool syncToFile);
    bool answer(const char* operation, VOSK_RESULT_e result);
    // Calls and empties one wake-up slot under mMutex; false when it was empty.
    static bool fireOnce(std::function<void()>& slot);
    void onSppDisconnected_l(const std::string& deviceId, const std::string& interfaceName,
                             const std::string& macAddress, TECHNOLOGY_e technology);
    bool onSppConnected_l(const std::string& deviceId, const std::string& interfaceName,
                          const std::string& macAddress, TECHNOLOGY_e technology);
    bool postToPolicy(const QlmReconnectInfo& info);

    QlmEventHandler* mEventHandler;

    // Guards the four callbacks below: the reconnect threads and the procedure set and clear them,
    // the policy manager's thread fires or calls one.
    static std::mutex mMutex;
    static std::function<void()> mCbOnWakeHFPWait;
    static std::function<void()> mCbOnWakeSPPWait;
    static SppInfoCallback mCbOnSetSppInfo;
    static std::function<bool()> mFuncIsWLanBootedUp;
};
