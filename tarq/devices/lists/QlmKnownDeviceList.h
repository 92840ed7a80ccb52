#pragma once
// The daemon's known devices.

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "common/Device.h"
#include "common/NaviType.h"
#include "common/VoskResult.h"
#include "common/WifiCredentials.h"
#include "tarq/devices/DeviceList.h"
#include "tarq/devices/lists/DeviceMerge.h"
#include "tarq/devices/lists/DevPriorityType.h"
#include "tarq/devices/lists/ListLog.h"
#include "tarq/runtime/event/QlmUtilEvent.h"
#include "tarq/storage/DevShmInfo.h"
#include "tarq/storage/QlmSharedMemory.h"

// The daemon's known devices: the phones connected before, at most ten, in priority order
// (the front is the most preferred). The list is loaded from the known-device database and
// repaired at start-up, and mirrored after every write-back into the ten-slot known-devices
// file that client processes read.
//
// Nothing here takes QlmUtil::mMutexForKnownDeviceList: the policy-manager thread holds it for
// each whole event and the reconnect manager's thread takes it around its own uses, with one
// exception: setSkipPontiloOnFirstRound(true), the reconnect manager's call at the end of its
// first pass, takes it itself. Only the first-round skip operations take the list's own mutex.
class QlmKnownDeviceList : public _DeviceList_ {
public:
    // "[K_LIST][operation] ": the start of the list's lines (TARQ_LOG); it hides the base's tag, whose
    // lines go to the base's own context.
    static std::string tag(const char* operation) { return listLineStart("[K_LIST]", operation); }

    // Largest number of known devices; an addition beyond it drops the rearmost device.
    static constexpr std::size_t kMaxDevices = 10;
    // Number of phones that may hold a telephony technology at once.
    static constexpr uint8_t kMaxTelephonySlots = 2;

    static QlmKnownDeviceList* getInstance();

    // Loads the stored list and clears every state that cannot outlive a restart, then maps
    // the known-devices file and writes the repaired list into it.
    QlmKnownDeviceList();
    ~QlmKnownDeviceList() override;

    // ---- Life cycle, file mirror and boot recovery ----
    bool add(const DEVICE& device);
    bool remove(const std::string& _deviceId);
    bool clear();
    bool resetDeviceList_l();
    bool getListOfDeviceId(std::list<std::string>& _deviceList);
    void initSharedMemory_l();
    bool updateSharedMemoryWithDummy();
    bool composeDevicesListOnBoot_l();
    void resetConnectStateOnBoot_l();
    bool checkAndClearOngoingState();
    void checkAvailabilityOnWirelessWithLinkKey(std::string _deviceId, TECHNOLOGY_e _technology);

    // ---- Position and priority order ----
    bool getLastConnectedDevicePosition_l(std::string _deviceId, Iterator& _position);
    bool setPositionBehindConnected(std::string _deviceId);
    bool setPositionOnDevice(std::string _deviceIdToMove, std::string _destDeviceId);
    bool isSrcUpperThanDest(std::string _srcId, std::string _destId);
    VOSK_RESULT_e setPriority(std::string _deviceId, DEV_PRIORITY_Type _type);
    bool isNoneConnectedLocatedBeforeConnected(std::string _deviceId);
    bool getLastDeviceId(std::string& _deviceId);
    bool getA2DPLastConnectedDeviceID(std::string& _deviceId);

    // ---- Counts and telephony slots ----
    uint8_t getEffectiveDeviceCount_l();
    uint8_t getCount();
    uint8_t checkConnectedDeviceCount_l();
    uint8_t getConnectedDeviceCount();
    uint8_t getConnectedHFPCount();
    uint8_t getCountOnTechOfStatus(TECHNOLOGY_e _tech, SESSION_STATE_e _state);
    uint8_t getConnectedCountOnTechnology(TECHNOLOGY_e _tech);
    uint8_t getTelephonyDeviceCountWithState(unsigned int _state);
    uint8_t getConnectedTelephonyDeviceCount();
    uint8_t getActiveTelephonyDeviceCount();
    uint8_t getOngoingTelephonyDeviceCount();
    uint8_t getDisconnectingTelephonyDeviceCount();
    uint8_t getActivePontiloDeviceCount();
    uint8_t getConnectedCarplayHicarCount();
    bool checkMaxTelephonyAndA2DPConnected_l();
    bool checkAvailableWithMaxTelephonySlot(std::string _deviceId, TECHNOLOGY_e _technology,
                                            bool _allowMutualExclTechWithHfpOnMaxSlot);

    // ---- Merge and Bluetooth updates ----
    bool merge(std::string _srcDeviceId, std::string _destDeviceId, const DeviceMerge& _how);
    // The data only: `_how.updateDeviceId` is not looked at.
    bool mergeData_l(std::string _srcDeviceId, std::string _destDeviceId, const DeviceMerge& _how);
    void mergeStates_l(const DEVICE& _src, DEVICE& _dest, bool _syncLastConnectedBetweenHfpAndCP);
    bool isMergedDevice(std::string _destDeviceId);
    bool updateOnTrustedDeviceBT(const DEVICE_BT& _btDevice, std::string _destDeviceId);
    bool findTechnologyWithServiceQVT(const unsigned int& _service, TECHNOLOGY_e& _technology);
    bool updateSerivceStateOnDeviceQVT(std::string _destDeviceId, const unsigned int& _service,
                                       const BT_CONNECTION_STATUS_TYPE_e& _status);
    bool removeSerivceOnDeviceQVT(std::string _destDeviceId, const unsigned int& _service);
    void updateWifiCredentials(std::string _deviceId, WIFI_CREDENTIALS_s& _credentials);
    bool setLastUsedNavi(const std::string& _deviceId, TECHNOLOGY_e _technology, NAVI_TYPE_e _naviType);

    // ---- Projection-session and Bluetooth-state queries ----
    bool checkPontiloSessionConnectedAlready();
    bool checkPontiloSessionDisconnecting();
    bool checkA2DPConnected();
    bool checkBTConnected();
    bool checkDeviceBTConnected(std::string _deviceId);
    bool isA2DPOnlyConnected(std::string _deviceId);
    bool isIAP2WlOnlyConnected(std::string _deviceId);
    bool checkPontiloInActiveSession(Iterator _position);
    bool checkPontiloInActiveSession(std::string _deviceId);
    int checkPontiloIsLastConnectedAndSupported(std::string _deviceId, TECHNOLOGY_e& _technology);
    bool checkDeviceSessionConnected(Iterator _position);
    bool checkDeviceSessionConnectedWithID(std::string _deviceId);
    bool checkLastConnectedTechnologyInBT(Iterator _position, TECHNOLOGY_e& _technology);
    bool getInfoForPontiloOnConnected(TECHNOLOGY_e& _technology, std::string& _deviceId);
    bool getInfoForPontiloOnGoing(TECHNOLOGY_e& _technology, std::string& _deviceId);
    bool getConnectingTechnologyDevID(TECHNOLOGY_e _technology, std::string& _deviceId);
    bool getDevicesOnTechnologyCondition(std::list<std::string>& _deviceList, TECHNOLOGY_e _technology, uint8_t _state,
                                         bool _mode);
    bool getDevicesOnIAP2WlOnlyConnected(std::list<std::string>& _deviceList);
    bool checkSkipPontiloOnFirstRound(const std::string& _deviceId);
    // Callers passing true (the reconnect manager, on its own thread) must not hold
    // QlmUtil::mMutexForKnownDeviceList: the call takes it.
    bool setSkipPontiloOnFirstRound(bool _isFirstRoundFinishOnReconnect);
    void resetSkipPontiloOnFirstRound();

private:
    // The technologies that the boot reset marks temporarily not available when supported.
    static constexpr std::array<TECHNOLOGY_e, 10> kBootUnavailableTechnologies{
        TECH_CARPLAY_WIRED,        TECH_ANDROIDAUTO_WIRED,   TECH_MIRRORLINK_WIRELESS, TECH_MIRRORLINK_WIRED,
        TECH_BCL_ANDROID_WIRELESS, TECH_BCL_ANDROID_WIRED,   TECH_BCL_IOS_WIRELESS,    TECH_BCL_IOS_WIRED,
        TECH_HICAR_WIRED,          TECH_BCL_UNKNOWN_WIRELESS};

    // Unmaps and closes the known-devices file and drops the file object, if there is one.
    void releaseSharedMemory_l();

    // Boot reset of one record, worked on the record itself.
    void resetConnectStateOfRecord_l(DEVICE& device);
    // Withdraws wireless CarPlay support from the record when its link key is not valid.
    void checkAvailabilityOnWirelessWithLinkKey_l(DEVICE& device);

    // Whether a position handed in by a caller names a record; logs the refusal.
    bool isRecordPosition(const char* operation, Iterator position);

    // Record-level tests behind the queries by id and the walks over the whole list.
    bool hasStateOn(const DEVICE& device, TECHNOLOGY_e technology, uint8_t mask) const;
    bool isConnectedAndLastConnected(const DEVICE& device) const;
    bool isSessionConnected(const DEVICE& device) const;
    bool isPontiloInActiveSession_l(const DEVICE& device);
    bool isBTConnected_l(const DEVICE& device);
    bool isIAP2WlOnlyConnected_l(const DEVICE& device);

    // Empties `out`, then appends in list order the id of every record with an id that
    // `accept` takes; answers whether any was appended.
    bool extractDeviceIds_l(const char* operation, std::list<std::string>& out,
                            const std::function<bool(const DEVICE&)>& accept);

    // Moves the record at `from` to directly in front of `to` (a splice; nothing is copied).
    void moveRecord(Iterator from, Iterator to);

    // Clears the first-round skip flag of every record and writes the list back.
    bool resetSkipFlagsAndStore_l(const char* operation, const char* reason);
    bool setSkipPontiloOnFirstRound_l(bool _isFirstRoundFinishOnReconnect);

    ListLog mLog;
    QlmUtilEvent mUtilEvent;
    // Guards mKnownDevInfo and mSharedMemory: taken by every thread that reads or edits the
    // known-device list (the policy manager's handlers, the reconnect threads, the communicator);
    // taken after QlmUtil::mMutexForKnownDeviceList where both are held.
    std::mutex mMutex;
    DevShmInfo mKnownDevInfo;
    std::unique_ptr<QlmSharedMemory> mSharedMemory;
};
