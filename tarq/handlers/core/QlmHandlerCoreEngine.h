#pragma once
// The handler through which the daemon reacts to what the projection cores.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "tarq/handlers/base/HandlerOptions.h"
#include "tarq/handlers/base/QlmHandler.h"

class QlmCommunicatorStubImpl;

// Result codes of the projection cores that have no name of their own in the client
// interface; the numbers are what the cores report.
namespace core_result {
constexpr VOSK_RESULT_e kDisconnectedByPhone = static_cast<VOSK_RESULT_e>(1);
constexpr VOSK_RESULT_e kWaitForUser = static_cast<VOSK_RESULT_e>(2);
constexpr VOSK_RESULT_e kDoneRestoreWireless = static_cast<VOSK_RESULT_e>(3);
constexpr VOSK_RESULT_e kDoneNoRetry = static_cast<VOSK_RESULT_e>(4);
constexpr VOSK_RESULT_e kConnectFail102 = static_cast<VOSK_RESULT_e>(102);
constexpr VOSK_RESULT_e kConnectFail103 = static_cast<VOSK_RESULT_e>(103);
constexpr VOSK_RESULT_e kLostRestoreWireless = static_cast<VOSK_RESULT_e>(104);
constexpr VOSK_RESULT_e kSameReconnectRunning = static_cast<VOSK_RESULT_e>(105);
constexpr VOSK_RESULT_e kConnectFail106 = static_cast<VOSK_RESULT_e>(106);
constexpr VOSK_RESULT_e kNotSupported = static_cast<VOSK_RESULT_e>(200);
constexpr VOSK_RESULT_e kNotAvailable = static_cast<VOSK_RESULT_e>(201);
} // namespace core_result

// The handler through which the daemon reacts to what the projection cores (CarPlay, Android
// Auto, MirrorLink, CarLife, HiCar) report and request: session connect and disconnect
// results, iAP2 results, capability reports, identity reports (Bluetooth, Wi-Fi, USB serial),
// merging one phone seen over two media, USB port resets after failures, restoring a lost
// wireless session, and the cores' own requests (Bluetooth disable, Android Auto user switch,
// Wi-Fi start from the phone, device-id queries).
//
// Everything runs on "PolicyMgr" with QlmUtil::mMutexForKnownDeviceList held for the whole
// event, except onReqGetDevId (the stub's calling thread, under the same mutex) and the
// Bluetooth-disable guard's signal handler, which only hands the expiry to "PolicyMgr".
class QlmHandlerCoreEngine : public QlmHandler {
public:
    QlmHandlerCoreEngine();
    ~QlmHandlerCoreEngine() override;

    // ---- Connect results ----
    bool onConnectDone(APPREQ_TYPE appReqType, VOSK_RESULT_e result, std::string deviceId, TECHNOLOGY_e technology,
                       std::string friendlyName, bool roleSwitchDone, const std::string& errorHint);
    bool checkAppleKnownIssueOnConnectDone_l(APPREQ_TYPE appReqType, VOSK_RESULT_e result, std::string deviceId,
                                             TECHNOLOGY_e technology, std::string friendlyName, bool& done);
    bool isNeedToClearTimer(VOSK_REQUEST_e request, VOSK_RESULT_e result, std::string deviceId,
                            TECHNOLOGY_e technology);
    bool handleConnected_l(APPREQ_TYPE appReqType, std::string deviceId, TECHNOLOGY_e technology,
                           std::string friendlyName, bool& requestDone);
    bool handleConnectFailed_l(APPREQ_TYPE appReqType, std::string deviceId, TECHNOLOGY_e technology,
                               const ConnectFailure& failure);

    // ---- Capability results ----
    bool onRcvCapability(std::string devIdOrMac, TECHNOLOGY_e technology, std::string friendlyName,
                         std::string ipAddr, VOSK_RESULT_e result, bool available);
    bool updateOnCapability_l(TECHNOLOGY_e technology, bool available, std::string info, std::string inout,
                              std::string deviceId);
    void checkIfFirstCapaAndConnectHFP_l(std::string deviceId, TECHNOLOGY_e technology, std::string macAddr);
    bool checkAvailableToSendBtConnectionOnCapability_l(std::string deviceId);
    bool handleConnectionOnCapability_l(std::string deviceId, TECHNOLOGY_e technology, bool available);
    bool handleConnectFailOnCapability(std::string deviceId, TECHNOLOGY_e technology);
    void updateCapabilityPostponedBefore_l(std::string deviceId, TECHNOLOGY_e technology, bool available);
    bool checkCapabilityCLWL_l(std::string& devIdOrMac, TECHNOLOGY_e& technology, const std::string& friendlyName,
                               const std::string& ipAddr, bool available);
    bool addDiscoveredCLWL_l(std::string& deviceId, TECHNOLOGY_e technology, const std::string& wlanMac,
                             const std::string& friendlyName, const std::string& ipAddr, bool available);

    // ---- Disconnect results ----
    bool onDisconnectDone(APPREQ_TYPE appReqType, VOSK_RESULT_e result, std::string deviceId,
                          TECHNOLOGY_e technology);
    bool onDisconnectDoneOnWiredCore_l(APPREQ_TYPE appReqType, std::string deviceId, TECHNOLOGY_e technology,
                                       const CoreDisconnect& disconnect);
    bool onDisconnectDoneOnWirelessCore_l(APPREQ_TYPE appReqType, std::string deviceId, TECHNOLOGY_e technology,
                                          const CoreDisconnect& disconnect);
    bool handleWiredDisconnectDoneOnReplace_l(std::string deviceId, TECHNOLOGY_e technology,
                                              const bool& lastConnectedOff);
    bool handleWirelessDisconnectDoneOnReplace_l(std::string deviceId, TECHNOLOGY_e technology,
                                                 bool lastConnectedOff);
    bool updateOnCoreDisconnectFailed_l(std::string deviceId, TECHNOLOGY_e technology, bool stateRecovery);
    bool handleDisconnectFailedOnFactoryReset_l(std::string deviceId, TECHNOLOGY_e technology,
                                                bool connectedBefore);
    bool updateDisconnectingOff_l(std::string deviceId, TECHNOLOGY_e technology);
    bool updateOnCoreDisconnectOnTimeout_l(std::string deviceId, TECHNOLOGY_e technology);
    bool updateOnCoreDisconnectWithoutReq_l(std::string deviceId, TECHNOLOGY_e technology,
                                            bool preventNextReconnect);
    bool checkAbnormalDisconnectOnCpwlAfterReqForCpwd(std::string deviceId, TECHNOLOGY_e technology);

    // ---- USB port reset after core failures ----
    bool sendPortReset_l(std::string deviceId, USB_INFO_s& usbInfo, bool roleSwitchDone);
    bool leftItsPort_l(const std::string& deviceId, TECHNOLOGY_e technology);
    bool sendPortResetOnDisconnWithoutReq_l(std::string deviceId, TECHNOLOGY_e technology,
                                            bool needToRestoreConnection);
    bool getPortResetType_l(APPREQ_TYPE appReqType, PORT_RESET_TYPE& type);

    // ---- iAP2 results ----
    bool onIAP2ConnectDone(APPREQ_TYPE appReqType, VOSK_RESULT_e result, std::string deviceId,
                           TECHNOLOGY_e technology, bool roleSwitchDone);
    bool onIAP2DisconnectDone(VOSK_RESULT_e result, std::string deviceId, TECHNOLOGY_e technology,
                              APPREQ_TYPE appReqType);
    bool handleIAP2DisconnectRecovery_l(std::string deviceId, TECHNOLOGY_e technology, bool fromController);
    bool checkIAP2DeviceConnected_l(std::string deviceId);

    // ---- Device merge and identity reports ----
    bool checkAndMerge_l(std::string deviceId, TECHNOLOGY_e technology);
    bool mergeOnUsbSerial_l(std::string deviceId, TECHNOLOGY_e technology);
    bool mergeOnBtMac_l(std::string deviceId, TECHNOLOGY_e technology);
    bool onBTMacReceive(std::string macAddress, std::string deviceId);
    bool onWIFIMacReceive(std::string macAddress, std::string deviceId);
    bool onUsbSerialReceive(std::string usbSerial, std::string target);

    // ---- Device-id query (the stub's calling thread) ----
    bool onReqGetDevId(TECHNOLOGY_e technology, std::string macAddress, std::string& deviceId);
    void setCallbackOnGetDevID(std::shared_ptr<QlmCommunicatorStubImpl> stub);

    // ---- Core requests and client readiness ----
    bool onReqDisableBT(std::string macAddress, CLIENT_TYPE_e clientType);
    bool onReqUserSwitch(std::string deviceId, CLIENT_TYPE_e clientType, bool mode);
    bool onReqWifiStartFromMD(std::string deviceId, CLIENT_TYPE_e clientType);
    // The known list's device ids; false, with an error line, when the list cannot be read.
    bool knownDeviceIds(std::list<std::string>& deviceIds);
    void handleCheckClientReadyState(CLIENT_TYPE_e clientType);
    // The registered core of this kind left the bus: the sessions it carried end.
    void handleCoreClientLeft(CLIENT_TYPE_e clientType);
    // Ends the sessions of this core's technologies that the known list holds as connected,
    // with the line that says why (see the definition).
    void endSessionsOfAGoneCore(CLIENT_TYPE_e clientType, const std::list<std::string>& deviceIds,
                                const char* why);

    // ---- Bluetooth-disable guard ----
    // The guard is a request timer (message kDisableBtGuardMessage); its expiry comes to
    // "PolicyMgr" as every request time-out does. There (known-device-list mutex held) this
    // runs the registered callback.
    static bool handleDisableBtGuardExpiry_l();
    // Takes the Bluetooth-disable entries off the core request list, answers their cores
    // with a failure and drops the disconnecting marks they set.
    void clearCoreReqListOnDisableBt_l();

    // ---- Checks shared by the connect and disconnect results ----
    bool checkNeedToRestoreConnection_l(TECHNOLOGY_e technology, APPREQ_TYPE appReqType, VOSK_RESULT_e result);
    bool handleRestoreWirelessConnection_l(std::string deviceId, TECHNOLOGY_e technology, bool& reconnectStarted,
                                           bool abnormalDisconnect);
    bool isSameDeviceAvailableInUSB_l(std::string deviceId, TECHNOLOGY_e technology);
    bool checkWaitForUserStateForAA(const std::string& deviceId, const TECHNOLOGY_e& technology, bool readOnly);
    bool handleNotSupported_l(VOSK_RESULT_e result, std::string deviceId, TECHNOLOGY_e technology);
    bool isAppleKnownIssue(std::string connectedDeviceId, TECHNOLOGY_e connectedTechnology);
    // A projection technology: wireless CarPlay up to wired CarLife for iOS.
    bool isPontiloTechnology_l(TECHNOLOGY_e technology);

    static DltContext TARQ_HDLR_COREENGINE;

private:
    void initPortResetTypeMap_l();
    // The failure path of a session connect result.
    bool onConnectFailedResult_l(APPREQ_TYPE appReqType, VOSK_RESULT_e result, const std::string& deviceId,
                                 TECHNOLOGY_e technology, bool roleSwitchDone, bool waitForUser);
    // Runs a capability-off of wireless CarPlay that waited for the CarPlay core's answer.
    void runPostponedCapabilityOff_l(const std::string& deviceId, TECHNOLOGY_e technology);
    bool forgetWirelessCarLifeOfPhoneWithoutWifi_l(const std::string& deviceId);
    void setCallbackOnDisableBtTimeout_l();
    // Settles one Bluetooth-disable request: its core gets the failure answer and the
    // disconnecting marks of HFP and A2DP are dropped. True when the known list changed.
    bool settleDisableBtRequest_l(const std::string& deviceId, const std::string& macAddress,
                                  CLIENT_TYPE_e clientType);
    // The held-back completion of a connect whose merge identity has now arrived.
    bool completeHeldBackConnect_l(const std::string& reportingDeviceId, bool tryHfpForWaitForUser);
    // The Wi-Fi start answer to the Android Auto core.
    bool sendWifiStartAnswer_l(const std::string& deviceId, const std::string& sppNodePath,
                               const std::string& btMac, CONNECT_CONDITION_e condition);
    // Stores and notifies the known list; a failure is logged under the caller's name.
    bool storeKnownList(const char* operation, bool syncToFile);
    bool postToPolicy(std::unique_ptr<QlmEvent> event);
    bool postToCommunicator(std::unique_ptr<QlmEvent> event);

    std::map<APPREQ_TYPE, PORT_RESET_TYPE> mPortResetTypeMap;
    bool mCapabilityOffPostponed = false;

    // Bound to this object's clearCoreReqListOnDisableBt_l while it lives; guarded by mMutex.
    static std::function<void()> mDisableBtTimeoutCallback;
    static QlmHandlerCoreEngine* mDisableBtTimeoutOwner;
    // Guards mDisableBtTimeoutCallback and mDisableBtTimeoutOwner: taken as the handler is made and
    // destroyed and by the policy manager's thread when the Bluetooth-disable guard expires.
    static std::mutex mMutex;
};
