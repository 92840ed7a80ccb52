#pragma once
// The bookkeeping lists of the handlers.

#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "tarq/handlers/list/HandlerListTypes.h"
#include "tarq/runtime/log/DltTypes.h"
#include "tarq/util/QlmUtil.h"

// The bookkeeping lists of the handlers: what a handler asked of a partner and has not seen
// answered, which timer guards which pending wait, which port resets are under way and which
// devices carry a marker between two steps of a flow.
//
// Every list is a static member, so every holder (the policy manager, the procedure and each
// handler) sees the same lists. All callers run on the "PolicyMgr" thread with
// QlmUtil::mMutexForKnownDeviceList held for the whole event, so the lists have no lock of
// their own; the one exception is the core request list, which the Bluetooth-disable timer's
// expiry also reaches and which is guarded by mMutexCoreReqList.
//
// Lists keep insertion order: an add appends at the back and a lookup takes the first (oldest)
// match. A lookup that answers a kind answers "nothing found" with the kind's last value, and
// then leaves its out-parameters as the caller set them. A check with a read-only flag only
// reports when the flag is true and also takes the matched entry out when it is false.
class QlmHandlerList {
public:
    QlmHandlerList();
    virtual ~QlmHandlerList();

    // ---- Application request lists ----
    void addAppReqList(APPREQ_TYPE _type, std::string _deviceId, std::string _deviceIdToReplace,
                       TECHNOLOGY_e _technology, TECHNOLOGY_e _technologyToReplace, bool flag);
    APPREQ_TYPE checkAppReqList(std::string _deviceId);
    APPREQ_TYPE checkAppReqList(const std::string& _deviceId, TECHNOLOGY_e& technology,
                                std::string& otherDeviceId, TECHNOLOGY_e& technologyToReplace,
                                bool& flag);
    bool checkAppReqListOnAAWL(std::string _deviceId, bool _isReadOnly);
    bool isAppReqListEmpty();
    void clearAppReqList();

    void addAppReqListBT(APPREQ_TYPE _type, std::string _mac, std::string _deletedDeviceId,
                         TECHNOLOGY_e _tech, bool _isReconnect, TECHNOLOGY_e _techAppReq,
                         std::string _newDeviceId, TECHNOLOGY_e _techForReplace);
    bool checkAppReqListBT(std::string _mac, APPREQ_TYPE _type);
    // Removes the first entry of this address and kind; its device id and technology are
    // written only when one was found.
    bool takeAppReqListBT(const std::string& _mac, APPREQ_TYPE _type, std::string& _deviceId,
                          TECHNOLOGY_e& _technology);
    APPREQ_TYPE checkAppReqListBT(std::string& _deviceId, TECHNOLOGY_e& _technology, std::string _mac,
                                  TECHNOLOGY_e& _technologyForReplace, std::string& _deviceIdForReplace,
                                  TECHNOLOGY_e& _technologyAppRequest, bool& _isReconnect,
                                  bool _removeMatchedItem);
    bool isAppReqListBTEmpty();
    void clearAppReqListBT();

    void addAppReqListMedia(std::string _deviceId, APPREQ_TYPE _type, TECHNOLOGY_e _tech,
                            const USB_INFO_s& usbInfo);
    APPREQ_TYPE checkAppReqListMedia(std::string& _deviceId, TECHNOLOGY_e& _technology, USB_INFO_s& usbInfo,
                                     bool _readOnly);
    bool isAppReqListMediaEmpty();
    void clearAppReqListMedia();

    // ---- Core request list (guarded by mMutexCoreReqList) ----
    void addCoreReqList(COREREQ_TYPE _type, std::string _deviceId, std::string _BTmac,
                        CLIENT_TYPE_e _clientType);
    bool checkCoreReqListWithRequest(COREREQ_TYPE _request, std::string& deviceId);
    COREREQ_TYPE checkCoreReqListWithDevID(std::string _deviceId, bool _readOnly);
    COREREQ_TYPE checkCoreReqListWithMacAddr(std::string& deviceId, CLIENT_TYPE_e& clientType, std::string _mac);
    void clearCoreReqList(const std::string& _deviceId, COREREQ_TYPE _request);

    // ---- Time-out lists ----
    // Each entry carries the key of the one timer that guards it. An answer erases the entry
    // and hands its key out so that exactly that timer is stopped; an expiry takes the entry
    // of its own key, so a stale expiry (its entry already answered) finds nothing.
    void addSessionTimeoutList(std::string deviceId, TECHNOLOGY_e technology, HandlerTimerKey key);
    bool checkSessionTimeoutList(std::string deviceId, TECHNOLOGY_e technology,
                                 HandlerTimerKey* erasedKey = nullptr);
    bool checkSessionTimeoutListOnTimeout(HandlerTimerKey key, std::string& deviceId, TECHNOLOGY_e& technology);
    // Answers the keys of the entries it removed.
    std::vector<HandlerTimerKey> clearSessionTimeoutList();

    void addBTTimeoutList(std::string deviceId, TECHNOLOGY_e technology, HandlerTimerKey key);
    // Takes the oldest entry (a Bluetooth answer settles the oldest wait).
    bool checkBTTimeoutList(std::string& deviceId, TECHNOLOGY_e& technology, HandlerTimerKey* takenKey = nullptr);
    // Drops the oldest entry, for callers that settled a Bluetooth wait by another way.
    bool checkBTTimeoutList(HandlerTimerKey* droppedKey = nullptr);
    bool checkBTTimeoutListOnTimeout(HandlerTimerKey key, std::string& deviceId, TECHNOLOGY_e& technology);
    // Takes the entry of the device's Bluetooth wait that an answer ends: the one of the same
    // technology, else the device's oldest. False, changing nothing, when the device has none.
    bool takeBTTimeoutList(const std::string& deviceId, TECHNOLOGY_e technology, HandlerTimerKey* takenKey);

    void addUSBTimeoutList(std::string deviceId, USB_SERVICE_REQUEST_e request, HandlerTimerKey key);
    bool checkUSBTimeoutList(std::string deviceId, USB_SERVICE_REQUEST_e request,
                             HandlerTimerKey* erasedKey = nullptr);
    bool checkUSBTimeoutListOnTimeout(HandlerTimerKey key, std::string& deviceId, USB_SERVICE_REQUEST_e& request);

    // Mode changes whose result was acted on. The USB device service may report one mode change
    // twice; the mark lets the repeat be told from an answer. Sending the same request again
    // (addUSBTimeoutList) lifts the mark. False when the request was already marked.
    bool addAnsweredUsbReqList(std::string deviceId, USB_SERVICE_REQUEST_e request);

    void addMediaTimeoutList(std::string deviceId, MEDIA_REQUEST_e request, HandlerTimerKey key);
    // The media client's answer retires its wait like every other answer.
    bool checkMediaTimeoutList(std::string deviceId, MEDIA_REQUEST_e request, HandlerTimerKey* erasedKey = nullptr);
    bool checkMediaTimeoutListOnTimeout(HandlerTimerKey key, std::string& deviceId, MEDIA_REQUEST_e& request);

    // The abnormal-disconnect wait: no timer of its own, the oldest entry is taken.
    void addAbnormalDisconnectReqList(std::string deviceId, TECHNOLOGY_e technology);
    bool checkAbnormalDisconnectTimeoutList(std::string& deviceId, TECHNOLOGY_e& technology);
    void clearAbnormalDisconnectReqList();

    // Rewrites every pending entry of one device id to another (merge of two records).
    void renameDeviceInPendingLists(const std::string& fromDeviceId, const std::string& toDeviceId);

    // ---- USB port, port-reset, capability and delete-disconnect lists ----
    void addUsbPortReqList(unsigned int port, USB_SERVICE_REQUEST_e request, std::string deviceId = "");
    bool checkUsbPortReqList(unsigned int port, USB_SERVICE_REQUEST_e& request);
    // The same, also handing out the device id the held request was for.
    bool checkUsbPortReqList(unsigned int port, USB_SERVICE_REQUEST_e& request, std::string& deviceId);

    void addPortResetList(PORT_RESET_TYPE type, std::string serial, std::string deviceId, TECHNOLOGY_e technology,
                          std::string info);
    PORT_RESET_TYPE checkPortResetList(std::string serial, std::string& deviceId, TECHNOLOGY_e& technology,
                                       std::string& info);
    // Whether a reset of the phone with this serial still waits (nothing is taken).
    bool isPortResetPending(const std::string& serial) const;
    bool checkPortResetListOnTimeout(std::string& deviceId, TECHNOLOGY_e& technology, PORT_RESET_TYPE& type);
    // Takes the record of one device (the port reset whose own wait timed out).
    bool checkPortResetListOfDevice(const std::string& deviceId, TECHNOLOGY_e& technology, PORT_RESET_TYPE& type,
                                    std::string& serial);
    void clearPortResetList();

    void addUsbAddInReconnList(std::string deviceId, TECHNOLOGY_e technology);
    bool getUsbAddInReconnList(std::string& deviceId, TECHNOLOGY_e& technology);
    bool checkUsbAddInReconnList(std::string deviceId, bool readOnly);
    void clearUsbAddInReconnList();

    void addCapaReqList(std::string deviceId, TECHNOLOGY_e technology, bool capaState);
    bool checkCapaReqList(std::string deviceId, TECHNOLOGY_e technology, bool readOnly);
    bool checkCapaReqListOnSilentDone(std::string deviceId, bool& capaState);

    void addDeleteDisconnectList(TECHNOLOGY_e technology);
    bool checkDeleteDisconnectList(TECHNOLOGY_e technology);

    // ---- Device marker lists ----
    void addConnectedBeforeDisconnectReqList(std::string _deviceId, TECHNOLOGY_e _technology);
    bool checkConnectedBeforeDisconnectReqList(const std::string& _deviceId, const TECHNOLOGY_e& _technology,
                                               bool _readOnly);

    void addDeviceConnectedBeforeReplace(std::string _deviceId, TECHNOLOGY_e _technology);
    bool checkDeviceConnectedBeforeReplace(std::string& _deviceId, TECHNOLOGY_e& _technology);
    void clearDeviceConnectedBeforeReplace();

    void addDeviceNeedToCheckMerge(std::string _deviceId, TECHNOLOGY_e _technology);
    bool checkDeviceNeedToCheckMerge(std::string& _deviceId);
    // Takes only the entry of one device; the entries of other phones stay.
    bool takeDeviceNeedToCheckMerge(const std::string& _deviceId, TECHNOLOGY_e& _technology);
    void clearDeviceNeedToCheckMerge();

    bool addDeviceNeedToDisconnectHFP(std::string _deviceId, VOSK_RESULT_e _result);
    bool checkDeviceNeedToDisconnectHFP(const std::string& _deviceId, VOSK_RESULT_e& _result, const bool& _readOnly);
    bool clearDeviceNeedToDisconnectHFP();

    bool addConnectRequestedList(std::string _deviceId, TECHNOLOGY_e _technology);
    bool checkConnectRequestedList(std::string _deviceId, TECHNOLOGY_e _technology);
    void clearConnectRequestedList();

    bool addAbnormalDisconnectOnCpwlAfterReqForCpwdList(std::string _deviceId);
    bool checkAbnormalDisconnectOnCpwlAfterReqForCpwdList(std::string _deviceId, bool _readOnly);
    void clearAbnormalDisconnectOnCpwlAfterReqForCpwdList();

    bool addWifiStartFromMdList(std::string _deviceId);
    bool checkWifiStartFromMdList(std::string _deviceId, bool _readOnly);

    bool addRemoveRequestedBtList(std::string _mac);
    bool checkRemoveRequestedBtList(std::string _mac, bool _readOnly);
    // Hands out the list itself; the caller changes mRequestSent in place on "PolicyMgr".
    void getRemoveRequestedBtList(std::list<REMOVED_DEVICE_INFO>** _destList);

    void addLinklossRetryDeviceList(std::string _deviceId, std::string _mac, TECHNOLOGY_e _technology);
    bool checkLinklossRetryDeviceList(const std::string& _mac, bool _readOnly);
    void clearLinklossRetryDeviceList();

    void addRemoteRemoveReqList(std::string _deviceId);
    bool checkRemoteRemoveReqList(std::string _deviceId, bool _readOnly);
    void clearRemoteRemoveReqList();

    void addAAUserSwitchList(std::string _deviceId);
    bool getAAUserSwitchDevice(std::string& _deviceId);
    void clearAAUserSwitchList();
    void clearAAUserSwitchStatusAndList();

    // Empties every list (a fresh daemon state for the in-daemon test harness).
    static void clearAllLists();

    static DltContext HD_L;

private:
    QlmUtil mUtil;

    static std::list<APPREQ> mAppReqList;
    static std::list<APPREQBT> mAppReqListBT;
    static std::list<APPREQMEDIA> mAppReqListMedia;
    static std::list<COREREQ> mCoreReqList;
    // Guards mCoreReqList alone: taken by the policy manager's handlers and by the procedure as
    // they add and check core requests; the other lists belong to the policy manager's thread.
    static std::mutex mMutexCoreReqList;

    static std::list<TIMED_DEVID_TECH> mSessionTimeoutList;
    static std::list<TIMED_DEVID_TECH> mBTTimeoutList;
    static std::list<USBREQ> mUSBTimeoutList;
    static std::list<USBREQ> mAnsweredUsbReqList;
    static std::list<MEDIAREQ> mMediaTimeoutList;
    static std::list<DEVID_TECH> mAbnormalDisconnectReqList;

    static std::list<USBREQ> mUsbPortReqList;
    static std::list<PORT_RESET> mPortResetList;
    static std::list<DEVID_TECH> mUsbAddInReconnList;
    static std::list<CAPAREQ> mCapaReqList;
    static std::list<TECHNOLOGY_e> mTechListToDisconnect;

    static std::list<DEVID_TECH> mConnectedBeforeDisconnectReqList;
    static std::list<DEVID_TECH> mDeviceConnectedBeforeReplace;
    static std::list<DEVID_TECH> mDeviceNeedToCheckMerge;
    static std::list<DEVID_TECH> mDeviceNeedToDisconnectHFP;
    static std::list<DEVID_TECH> mConnectRequestedList;
    static std::list<std::string> mAbnormalDisconnectOnCpwlAfterReqForCpwdList;
    static std::list<std::string> mWifiStartFromMdList;
    static std::list<REMOVED_DEVICE_INFO> mRemoveRequestedBtList;
    static std::list<DEVID_TECH> mLinklossRetryDeviceList;
    static std::list<std::string> mRemoteRemoveReqList;
    static std::list<std::string> mAAUserSwitchList;
};
