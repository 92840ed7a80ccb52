#pragma once
// The base of every handler of the daemon, also used plain by the procedure and the controller.

#include <array>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "common/ClientType.h"
#include "common/ControlMode.h"
#include "common/DeviceEnums.h"
#include "common/DeviceRecord.h"
#include "common/DeviceUsbInfo.h"
#include "common/Technology.h"
#include "common/VoskRequest.h"
#include "common/VoskResult.h"
#include "common/WifiCredentials.h"
#include "tarq/devices/lists/DevPriorityType.h"
#include "tarq/devices/lists/DeviceMerge.h"
#include "tarq/handlers/base/HandlerBaseTypes.h"
#include "tarq/handlers/base/HandlerOptions.h"
#include "tarq/handlers/list/QlmHandlerList.h"
#include "tarq/procedure/QlmRequestTypes.h"
#include "tarq/runtime/event/MessageNumbers.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/runtime/log/DltTypes.h"
#include "tarq/runtime/timer/QlmTimer.h"
#include "tarq/util/QlmReconnectInfo.h"
#include "tarq/util/QlmUtil.h"
#include "tarq/util/device/QlmUtilDevice.h"

class QlmCommunicatorStubImpl;
class _DeviceList_;
class QlmDiscoverdDeviceList;
class QlmHandlerOrder;
class QlmHandlerSwitch;
class QlmKnownDeviceList;
class QlmMediaDeviceList;
class QlmSyncher;

// It holds the state all handlers share (device lists, request timers, the callback slots
// into the procedure and the reconnect manager, the operating mode), builds every outgoing
// event of the handlers and carries out the steps several handlers need.
//
// All state that matters is class-level, so every instance behaves alike. Everything runs on
// "PolicyMgr" with QlmUtil::mMutexForKnownDeviceList held for the whole event, except where
// an operation says otherwise.
//
// Request timers: every guarded request gets a timer of its own whose key is kept in the
// pending entry of its kind (QlmHandlerList). The answer stops that timer; the expiry comes
// back to "PolicyMgr" as an emergency EventRequestTimeout that names the key, and the
// time-out handling takes exactly that entry. A request whose timer cannot be started is
// undone and answered false.
class QlmHandler {
public:
    // ---- Durations (milliseconds unless said otherwise) ----
    static constexpr int kSessionDisconnectTimeoutMs = 10000;
    static constexpr int kSessionTimeoutMs = 20000;
    static constexpr int kCapabilityAAWirelessTimeoutMs = 32000;
    static constexpr int kSessionConnectAAWirelessTimeoutMs = 47000;
    static constexpr int kBTTimeoutMs = 40000;
    // The wait for the Bluetooth application's answer to a request (all but a profile's
    // disconnect) as the process uses it: TARQ_BT_WAIT_MS, kBTTimeoutMs (read at each wait).
    static int btWaitTimeoutMs();
    static constexpr int kBTDisconnectTimeoutMs = 10000;
    static constexpr int kBTSppWaitTimeoutMs = 20000;
    static constexpr int kUSBTimeoutMs = 25000;
    static constexpr int kUSBPortResetWaitTimeoutMs = 10000;
    // The wait for a reset phone to come back as the process uses it: TARQ_PORT_RESET_WAIT_MS,
    // kUSBPortResetWaitTimeoutMs (read at each wait).
    static int portResetWaitTimeoutMs();
    static constexpr int kMediaTimeoutMs = 5000;
    static constexpr int kCCCTimeoutMs = 15000;
    static constexpr int kPermissionInfoTimeoutMs = 5000;
    // The boot reconnection's wait for the permissions as the process uses it:
    // TARQ_PERMISSION_WAIT_MS, kPermissionInfoTimeoutMs (read at each wait).
    static int permissionInfoTimeoutMs();
    static constexpr int kDisableBTTimeoutMs = 10000;
    static constexpr int kReconnectSuspendTimeoutMs = 60000;

    // ---- Real-time signals of the timers ----
    static constexpr int kSignalSession = 35;
    static constexpr int kSignalAbnormalDisconnect = 36;
    static constexpr int kSignalBT = 38;
    static constexpr int kSignalUSB = 39;
    static constexpr int kSignalReconnect = 42;
    static constexpr int kSignalDisableBT = 43;
    static constexpr int kSignalCCC = 44;
    static constexpr int kSignalMedia = 45;
    static constexpr int kSignalPermissionInfo = 46;
    static constexpr int kSignalStoreRetry = 48;

    // Timer message of the Bluetooth-disable guard, beside QLM_MSG_TIMER_e.
    static constexpr int kDisableBtGuardMessage = 1007;
    // Timer message of the next try to store a known list the store could not take, and its
    // pause as the process uses it: TARQ_STORE_RETRY_MS, kStoreRetryMs (read at each try).
    static constexpr int kStoreRetryMessage = 1009;
    static constexpr int kStoreRetryMs = 2000;
    static int storeRetryMs();

    // Emergency-call re-sends are bounded.
    static constexpr int kEmergencyCallResendLimit = 3;

    QlmHandler();
    virtual ~QlmHandler();

    QlmHandler(const QlmHandler&) = delete;
    QlmHandler& operator=(const QlmHandler&) = delete;

    // ---- Wiring (Part of the shared state) ----
    void setCallbackOnRequestDone(REQ_DONE_CB_TO_TYPE type,
                                  std::function<CB_DONE_TYPE(VOSK_RESULT_e, QlmReqInfo&)> callback);
    void setFuncCheckRequestNeedToMeetMaxSlot(std::function<bool()> _function);
    void setFuncCheckRequestType(std::function<bool(const std::string&, TECHNOLOGY_e, TARQ_REQUEST_TYPE_e&)> _function);
    void setFuncCheckDeviceInRequest(std::function<bool(std::string, TARQ_REQUEST_TYPE_e, unsigned&)> _function);
    void setFuncSetResultOnRequest(
        std::function<bool(const std::string&, const VOSK_REQUEST_e&, TECHNOLOGY_e, VOSK_RESULT_e)> _function);
    void setFuncCheckNeedToCheckSkipPontiloOn1stRoundInRequest(
        std::function<bool(std::string, TECHNOLOGY_e, TARQ_REQUEST_TYPE_e, unsigned)> _function);
    // Reconnect manager's thread; the slot is class-wide.
    static void setCallbackOnWakeUpCheckCapaWait(std::function<void()> _callback);
    static void setCallbackClear();
    // Calls and empties the capability wake-up slot; false when it was empty. The call runs
    // under the lock of the slot (the callback must not take it), so setCallbackClear waits
    // for a wake-up that is running.
    bool wakeUpCheckCapaWait();
    void setCallbackOnUpdateDone();
    // The controller's next control-mode step (QlmController::processControlMode), which the
    // time-out handling runs; installed by the controller.
    void setCallbackOnProcessControlMode(std::function<void()> _callback);
    // The handling of the Bluetooth-disable guard's expiry (message kDisableBtGuardMessage,
    // posted to "PolicyMgr" like a request time-out); installed by the core-engine handler,
    // emptied by its destructor.
    static void setCallbackOnDisableBtGuardExpiry(std::function<bool()> _callback);
    void processControlMode();
    // Whether a control mode holds a technology blocked (QlmController::
    // IsPossibleToConnectWithTechnology); installed by the controller. Without it nothing is
    // held blocked.
    void setFuncIsPossibleToConnectWithTechnology(std::function<bool(TECHNOLOGY_e)> _function);
    bool isPossibleToConnectWithTechnology(TECHNOLOGY_e technology);

    OP_MODE_e getOpMode();
    void setOpMode(OP_MODE_e const& _mode);
    bool getReorderMode();
    void setReorderMode(const bool& mode);
    void setLogicStatus(LOGIC_STATUS_TYPE status);
    void callbackOnListUpdateDone();
    void getPairWireTech(TECHNOLOGY_e technology, TECHNOLOGY_e& pair);
    bool isTechnologyWired(TECHNOLOGY_e technology);
    bool isTechnologyWireless(TECHNOLOGY_e technology);
    bool isTechnologyCLWL(TECHNOLOGY_e technology);
    bool getSupportedPP(VOSK_CM_TECH_e technology);

    // ---- Request timers ----
    // Installs the expiry path of the request timers: each expiry posts EventRequestTimeout
    // to "PolicyMgr" as an emergency event.
    void setCallbackOnTimeout_l();
    bool handleTimeout_l(QLM_MSG_TIMER_e message, HandlerTimerKey key);
    // Starts one timer of a kind; its key, or kNoHandlerTimer when it could not be started.
    HandlerTimerKey startRequestTimer(QLM_MSG_TIMER_e message, int ms, const char* owner);
    // Stop one timer by its key (from the entry that the answer took out of its list).
    void TimerErase(HandlerTimerKey key);
    void BTTimerErase(HandlerTimerKey key);
    void USBTimerErase(HandlerTimerKey key);
    void MediaTimerErase(HandlerTimerKey key);
    // An answer arrived: take the pending entry and stop its timer. False when none was
    // pending.
    bool stopSessionTimer(const std::string& deviceId, TECHNOLOGY_e technology);
    // Stops the Bluetooth wait of this device (the one of the same technology first); false,
    // stopping nothing, when the device has none.
    bool stopBTTimerOf(const std::string& deviceId, TECHNOLOGY_e technology);
    bool stopUSBTimer(const std::string& deviceId, USB_SERVICE_REQUEST_e request);
    bool stopMediaTimer(const std::string& deviceId, MEDIA_REQUEST_e request);
    // Removes every pending session wait with its timer.
    void stopAllSessionTimers();

    // ---- Application notices and list updates ----
    bool updateListAndNoticeToApp(DEVICE_LIST_TYPE listType, bool syncToFile);
    bool sendEventNoticeToApp(VOSK_NOTICE_e notice, std::string info);
    bool sendEventNoticeToApp(VOSK_NOTICE_e notice, std::string info1, std::string info2);
    bool sendEventCheckFuncOpModeDoneToApp(VOSK_FUNC_ITEM_e item, VOSK_RESULT_e result);
    bool sendEventRequestDoneToCore(CORE_REQUEST_e request, VOSK_RESULT_e result, std::string info,
                                    CLIENT_TYPE_e client);

    // ---- Bluetooth requests ----
    bool sendEventActionToBT(APPREQ_TYPE type, VOSK_REQUEST_e request, std::string deviceId,
                             TECHNOLOGY_e technology, std::string macAddress, bool isReconnect);
    bool sendEventActionToBT_l(std::string macAddress, TECHNOLOGY_e technology, VOSK_REQUEST_e request,
                               bool isReconnect);
    bool sendEventRestartToBT();
    void sendEnableOnIncoming(bool enable);
    void sendRemoveRequestToBtForSync();
    bool handleBTInEmeregencyCall();

    // ---- Core actions and capability checks ----
    bool checkPreConditionOnClients_l(TECHNOLOGY_e technology, CLIENT_CATEGORY_e category);
    // Starts the session timer of one request and records the pending wait; false when the
    // timer could not be started (nothing is recorded then).
    bool setCoreTimer(std::string deviceId, TECHNOLOGY_e technology, VOSK_REQUEST_e request);
    bool sendEventActionToCore(TECHNOLOGY_e technology, VOSK_REQUEST_e request, std::string deviceId,
                               const USB_INFO_s& usbInfo, CONNECT_CONDITION_e condition,
                               VOSK_DISCONN_REASON_e reason);
    bool sendEventActionToCoreWireless(TECHNOLOGY_e technology, VOSK_REQUEST_e request, std::string deviceId,
                                       std::string devicePath, CONNECT_CONDITION_e condition,
                                       VOSK_DISCONN_REASON_e reason, std::string macAddress);
    bool sendEventCheckCapability(std::string deviceId, TECHNOLOGY_e technology, std::string sppNodePathOrWifiMac,
                                  std::string btMac, const std::list<WIFI_CREDENTIALS_s>& credentials,
                                  bool setTimer);
    // Reconnect manager's thread, with the known-device-list mutex taken by the caller.
    bool sendCheckWirelessCapabilityToCore(std::string deviceId, std::string interfaceName, std::string btMac,
                                           TECHNOLOGY_e technology, bool responseRequired);
    void setCallbackOnSendWirelessCapa();

    // ---- USB device service and media client ----
    bool checkPreConditionOnUSBPort_l(unsigned int port, USB_SERVICE_REQUEST_e request);
    bool sendEventActionToVorsk(USB_SERVICE_REQUEST_e request, std::string deviceId, const USB_INFO_s& info,
                                bool roleSwitchDone, PORT_STATE_e portState);
    // The wait for a phone to come back after a successful port reset: its own pending entry
    // and timer.
    bool startPortResetWait(const std::string& deviceId);
    bool sendEventModeChangeToVorsk(TECHNOLOGY_e technology, std::string deviceId, const USB_INFO_s& info);
    void sendNoticeToMedia(TECHNOLOGY_e technology, MEDIUM_STATE_e state, const USB_INFO_s& info);
    bool sendEventSessionStateNoticeToMedia(TECHNOLOGY_e technology, CONNECTION_e state, std::string deviceId);
    bool sendEventActionToMedia(MEDIA_REQUEST_e request, TECHNOLOGY_e technology, const USB_INFO_s& info,
                                std::string deviceId);

    // ---- Known and discovered list moves ----
    bool getNewDeviceID(std::string& deviceId);
    bool addDeviceToKnown(DEVICE& device);
    void checkPossibilityAndUpdatedDeactivated(DEVICE& device);
    void initializeUsbDevice(DEVICE& device, const std::string& deviceId, const USB_INFO_s& info);
    bool moveDiscoveredToKnown(std::string deviceId);
    bool checkListFullAndGetLastDevMac(std::string& lastDevMac);
    bool moveDiscoveredToKnownWithCheckFullOnKnown(std::string deviceId);
    bool cloneKnownDeviceToDiscoveredDevice(const std::string& srcDeviceId, const bool& isWiredDevice);
    bool isDeviceUsbAttached(std::string deviceId, DEVICE_LIST_TYPE listType);
    bool moveKnownDeviceToDiscoveredOnRemove(const std::string& deviceId);
    bool getUsbAttachedDeviceList(DEVICE_LIST_TYPE listType, std::list<std::string>& deviceIds);

    // ---- Device merge and record updates ----
    bool mergeDevice(const std::string& srcDeviceId, const std::string& destDeviceId, const DeviceMerge& how);
    bool checkDeviceNeedToSendResponseInAsync(std::string deviceId, TARQ_REQUEST_TYPE_e reqType);
    bool onPrioritize(std::string devInfo, DEV_PRIORITY_Type type);
    bool increaseUpdateCntOnFirstCnt(std::string deviceId, TECHNOLOGY_e technology);
    void updateLastConnectedOnPairTech(std::string deviceId, TECHNOLOGY_e technology, bool onoff);
    bool onFriendlyNameReceive(std::string friendlyName, std::string srcInfo, TECHNOLOGY_e technology);
    bool setDataConfirmation(std::string deviceId, TECHNOLOGY_e technology, bool confirmed);

    // ---- Reconnect conditions and reconnect requests ----
    bool checkReconnectCondition(std::string deviceId, TECHNOLOGY_e& technology,
                                 const ReconnectChecks& checks = ReconnectChecks());
    bool checkWirelessCondition_l(std::string deviceId, const TECHNOLOGY_e& technology);
    bool checkMutualExclusiveConditionOnSameDevice_l(std::string deviceId, TECHNOLOGY_e technology,
                                                     bool checkLastConnected,
                                                     bool& allowMutualExclTechWithHfpOnMaxSlot);
    bool sendEventReconnectOneToReconnectManager(std::string deviceId, TECHNOLOGY_e technology,
                                                 RECONNECT_ACTION_e action,
                                                 const ReconnectOneOptions& options = ReconnectOneOptions());
    bool sendEventReconnectToReconnectManager(RECONNECT_ACTION_e action, std::string deviceId,
                                              TECHNOLOGY_e technology);
    bool checkSameWithOngoingReconnectItem(std::string deviceId, TECHNOLOGY_e technology, RECONNECT_TYPE_e recType);
    bool checkCompleteReconnectOngoing();
    // True (and logged) while the permissions are not known, as at a start before the projection
    // service's record came: a pass over every known phone would read them as denied and skip
    // the hands-free links; the boot reconnection, which waits for them, reconnects the phones.
    bool leavesReconnectToBoot_l();
    bool reconnectOnUsbAddedButNotProcessed();
    void clearUsbAddedButNotProcessed();
    bool isTechConnectWithReconnector(TECHNOLOGY_e technology);
    // Thread of the D-Bus stub.
    void onPermissionInfo(bool startWaiting);
    void setCallbackOnPermissionInfo(std::shared_ptr<QlmCommunicatorStubImpl> stub);

    // ---- Disconnecting a technology ----
    bool disconnectTechnology(std::string deviceId, TECHNOLOGY_e technology, CONNECT_CONDITION_e condition,
                              VOSK_DISCONN_REASON_e reason);
    bool disconnectOnWiredCore_l(std::string deviceId, TECHNOLOGY_e technology, CONNECT_CONDITION_e condition,
                                 VOSK_DISCONN_REASON_e reason);
    bool disconnectOnWirelessCore_l(std::string deviceId, TECHNOLOGY_e technology, CONNECT_CONDITION_e condition,
                                    VOSK_DISCONN_REASON_e reason);
    bool handleIAP2OnCPWLDisconnect(std::string deviceId, APPREQ_TYPE type);
    bool handleRemoveOnBT_l(std::string deviceId, std::string macAddress);

    // ---- Bluetooth profile companions ----
    bool checkNeedToDisconnectHfpOnSppTimeout_l(std::string deviceId);
    bool checkA2DPConnectOnPPAndDisconnect(APPREQ_TYPE type, std::string deviceId, TECHNOLOGY_e technology,
                                           bool& needToSendRequestDone);
    bool disconnectHFP(std::string deviceId);
    bool checkAndDisconAloneIAP2WL(std::string deviceId, std::string macAddress, APPREQ_TYPE type,
                                   bool skipAloneCheck);
    bool checkAndHandleAloneSpp(VOSK_RESULT_e result);

    // ---- Wireless projection connect ----
    bool sendActionOnWireless(std::string deviceId, TECHNOLOGY_e technology, VOSK_REQUEST_e request,
                              CONNECT_CONDITION_e condition, VOSK_DISCONN_REASON_e reason);
    bool connectOnMLWireless(std::string deviceId);
    bool connectOnCLWireless(std::string deviceId, TECHNOLOGY_e technology);
    bool connectOnAAWireless(std::string deviceId, const AaWirelessConnect& connect);
    bool checkAAWirelessConnCond_l(std::string deviceId, TECHNOLOGY_e technology, CONNECT_CONDITION_e& condition);
    bool checkIsConnectingOnAAWL(std::string srcMacAddress, TECHNOLOGY_e srcTechnology);
    bool updateOnMLWLCheckDone(const std::string& deviceId, bool supported);
    bool updateOnCLWLCheckDone(const std::string& deviceId, TECHNOLOGY_e technology, bool supported);

    // ---- Slot limits and replace state ----
    bool checkTelephonySlotMaxMore();
    bool checkBTMax(TECHNOLOGY_e technology);
    bool checkNeedToMeetMaxTelephonySlot(const std::string& deviceId, ReplaceAnswer answer);
    bool checkNeedToHandleSwitchBeforeFinish();
    bool updateConnectionStateForReplace(std::string deviceIdToReplace, TECHNOLOGY_e technologyToReplace,
                                         bool restore);
    void restoreReplaceStateOfNextOnCurrentFail_l();
    bool disconnectOnReplaceConnectDone_l(std::string deviceIdToDisconnect, TECHNOLOGY_e technologyToDisconnect);

    // ---- Connecting a technology ----
    bool connectCoreTechnology(std::string deviceId, TECHNOLOGY_e technology, bool& needToUseReconnector);
    bool checkWirelessUuidType_l(TECHNOLOGY_e technology, UUID_TYPE_e& uuidType);
    bool connectOnWiredCore(std::string deviceId, TECHNOLOGY_e technology);
    bool connectOnWirelessCore_l(std::string deviceId, TECHNOLOGY_e technology, UUID_TYPE_e uuidType);
    bool connectOnCPWireless(std::string deviceId);
    bool updateConnectionStateForConnect(std::string deviceId, TECHNOLOGY_e technology, bool restore);

    // ---- Finishing a request and switching devices ----
    bool sendEventRequestDone(VOSK_RESULT_e result);
    // The same for the request of one device and technology: the callbacks complete the
    // request that work belongs to; an empty id keeps "first request of the kind". When the
    // finishing handler knows the kind of request the work was started for (`kind`), only that
    // kind's callback is asked, so a controller's work never answers a client's request of the
    // same phone and technology, nor the reverse. `completedKind`, when given, receives the
    // kind of the request that was completed (REQ_TYPE_MAX when none was).
    bool sendEventRequestDone(VOSK_RESULT_e result, const std::string& deviceId, TECHNOLOGY_e technology,
                              TARQ_REQUEST_TYPE_e kind = REQ_TYPE_MAX, TARQ_REQUEST_TYPE_e* completedKind = nullptr);
    // Answers a request whose wait timed out; the controller, when it is the requester, goes on
    // with its control mode. For the time-out paths that do not resume the controller otherwise.
    bool answerTimeoutAndResumeController(const std::string& deviceId, TECHNOLOGY_e technology);
    bool handleSwitchDevice();
    bool connectOnReplaceDisconnectDone_l(std::string deviceIdToConnect, TECHNOLOGY_e technologyToConnect,
                                          bool isInReplace);
    bool handleConnectDoneOnReplace(std::string deviceId, TECHNOLOGY_e technology);

    // ---- Completing disconnects ----
    bool handleTechDisconnectDoneByAppReq(std::string deviceId, TECHNOLOGY_e technology,
                                          const DisconnectDone& done = DisconnectDone());
    bool handleTechnologyDisconnectDoneOnDelete(std::string deviceId, TECHNOLOGY_e technology);

    // ---- Time-outs ----
    // Dispatches one expiry by its kind; the key names the pending entry it guarded.
    bool postHandleForTimeout(int message, HandlerTimerKey key);
    bool postHandleTimeOutForBT_l(HandlerTimerKey key);
    bool updateOnTimeoutTech_l(std::string deviceId, TECHNOLOGY_e technology, APPREQ_TYPE appReqType,
                               bool skipNotifyKnown);
    bool updateStateOnTimeout_l(std::string deviceId, TECHNOLOGY_e technology);
    bool postHandleTimeOutForSession_l(HandlerTimerKey key);
    bool handleSessionTimeoutOnCheckCapability_l(std::string deviceId, TECHNOLOGY_e technology);
    bool handleSessionTimeoutOnConnecting_l(std::string deviceId, TECHNOLOGY_e technology);
    bool handleSessionTimeoutOnDisconnecting_l(std::string deviceId, TECHNOLOGY_e technology,
                                               bool connectedBeforeDisconnectReq);
    void handleSessionTimeoutOnIAP2WiredOnly_l(std::string deviceId);
    void handleTimeoutOnIAP2WiredOnlyConnecting_l(std::string deviceId, bool& needFinalize);
    void handleTimeoutOnIAP2WiredOnlyDisconnecting_l(std::string deviceId, bool& needFinalize);
    bool finalizeOnAbnormalDisconnectOnCpwlAfterReqForCpwd(std::string deviceId);
    bool postHandleTimeOutForCCC_l();
    // The known list the store could not take is kept and written again on a timer until the
    // store takes it.
    void keepUnstoredKnownList_l();
    bool retryStoringKnownList_l(HandlerTimerKey key);
    bool postHandleTimeOutForPermissionInfo_l();
    bool postHandleTimeOutForUSB_l(HandlerTimerKey key);
    bool endReplaceOnPortResetTimeout_l();
    // The end of the session a replace takes the place of timed out: it was never reported.
    bool endReplaceOnEndTimeout_l(const std::string& deviceId, TECHNOLOGY_e technology);
    // Ends a replace that cannot go on and answers the request of the phone it was to bring in.
    void endReplaceAnsweringIncoming_l(const DEVID_TECH& incoming);
    bool postHandleTimeOutForMedia_l(HandlerTimerKey key);

    static DltContext TARQ_HANDLER;

protected:
    // The list that holds a device: the discovered or the known list, asked in the given
    // order; null when neither does.
    _DeviceList_* findListOfDevice(const std::string& deviceId, bool discoveredFirst);

    QlmSyncher* mSyncher;
    QlmUtilEvent mUtilEvent;
    QlmUtilDevice mUtilDevice;
    QlmHandlerList mHdlrList;

    static QlmKnownDeviceList* mKnownDeviceList;
    static QlmDiscoverdDeviceList* mDiscoveredDeviceList;
    static QlmMediaDeviceList* mMediaDeviceList;
    static QlmHandlerOrder* mHdlrOrder;
    static QlmHandlerSwitch* mHdlrSwitch;
    static QlmUtil mUtil;
    // The reconnect-suspend guard of the reconnect handler, a timer with a handler of its own.
    static QlmTimer mTimer;
    static timer_t mTimerIDForReconnect;

    static std::array<std::function<CB_DONE_TYPE(VOSK_RESULT_e, QlmReqInfo&)>, CB_TO_MAX> mReqDoneCb;
    static std::function<bool()> mFuncToCheckRequestNeedToMeetMaxSlot;
    static std::function<bool(const std::string&, TECHNOLOGY_e, TARQ_REQUEST_TYPE_e&)> mFuncToCheckRequestType;
    static std::function<bool(std::string, TARQ_REQUEST_TYPE_e, unsigned&)> mFuncToCheckDeviceInRequest;
    static std::function<bool(const std::string&, const VOSK_REQUEST_e&, TECHNOLOGY_e, VOSK_RESULT_e)>
        mFuncToSetResultOnRequest;
    static std::function<bool(std::string, TECHNOLOGY_e, TARQ_REQUEST_TYPE_e, unsigned)>
        mFuncToCheckNeedToCheckSkipPontiloOn1stRound;
    static std::function<void()> mCbOnWakeUpCheckCapaWait;
    static std::function<void()> mCbOnProcessControlMode;
    static std::function<bool(TECHNOLOGY_e)> mFuncIsPossibleToConnectWithTechnology;
    static std::function<bool()> mCbOnDisableBtGuardExpiry;
    // Guards mCbOnDisableBtGuardExpiry: the core-engine handler sets it on the policy manager's
    // thread, the guard timer's expiry copies it under this mutex and calls the copy outside it.
    static std::mutex mMutexForDisableBtGuardExpiry;
    static OP_MODE_e mOpMode;
    // Guards mCbOnWakeUpCheckCapaWait and keeps one wireless-capability request to the core whole:
    // taken by the policy manager's handlers and by the reconnect threads that set, clear or fire
    // the capability wake-up.
    static std::mutex mMutex;

    // The country-code and permission waits have one timer each.
    static HandlerTimerKey mCCCTimerKey;
    // The Bluetooth-disable guard of the core-engine handler: one request timer covers the
    // disable requests under way, and a new request restarts it.
    static HandlerTimerKey mDisableBtGuardKey;
    static HandlerTimerKey mPermissionInfoTimerKey;
    // The next try to store the known list, while the store refuses it (kNoHandlerTimer when it
    // holds what was announced).
    static HandlerTimerKey mStoreRetryKey;
    // Guards mPermissionInfoTimerKey: taken by the policy manager's thread as the permission
    // information arrives and by the permission wait's timer expiry.
    static std::mutex mMutexForPermissionInfo;
    // The walk over the phones that hold iAP2 wireless alone, one disconnect per ended request.
    static std::list<std::string> mAloneSppSampleList;
    static std::list<std::pair<std::string, std::string>> mAloneSppTargetList;  // device id, Bluetooth MAC
    static bool mAloneSppFirstCall;
    // Re-sends of the emergency-call step so far.
    static int mEmergencyCallResendCount;
};
