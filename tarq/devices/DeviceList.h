#pragma once
// Base of the daemon's device lists (known, discovered, media).

#include <array>
#include <cstdint>
#include <initializer_list>
#include <list>
#include <memory>
#include <string>

#include "common/Device.h"
#include "common/MediaDevice.h"
#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/storage/QlmStorage.h"
#include "tarq/util/QlmUtil.h"
#include "tarq/util/device/QlmUtilDevice.h"

// Base of the daemon's device lists (known, discovered, media): owns the
// DEVICE records and the list's storage back end, finds records by device id,
// Bluetooth address, WLAN address or USB serial number, and reads or changes
// every per-technology state, attribute, counter, serial-port entry and link
// key of a record.
//
// Nothing here locks: callers serialise every use of the lists with
// QlmUtil::mMutexForKnownDeviceList. Per-field operations change the records
// in memory only; callers write the list back with updateList afterwards.
// An operation that takes a device id finds its record anew on each call.
class _DeviceList_ {
public:
    using Iterator = std::list<DEVICE>::iterator;
    using TechCounts = uint8_t[kTechnologyCount];

    // The known list is stored in the device database and the discovered list
    // in shared memory; any other list type has no back end and works in
    // memory only.
    explicit _DeviceList_(DEVICE_LIST_TYPE type);
    virtual ~_DeviceList_();
    _DeviceList_(const _DeviceList_&) = delete;
    _DeviceList_& operator=(const _DeviceList_&) = delete;

    void setChildTypeName_l(DEVICE_LIST_TYPE type);

    // Lookups: the first matching record from the front wins; keys are
    // compared whole and case-sensitively; an empty key finds nothing.
    bool findDevice(const std::string& deviceId);
    bool findDevice(const std::string& deviceId, Iterator& it);
    bool getDevice(DEVICE& device, const std::string& deviceId);
    bool findDeviceWithMacBT(const std::string& macAddress, std::string& deviceId);
    bool findMacBTWithDeviceId(const std::string& deviceId, std::string& macAddress);
    bool findDeviceWithWLanMac(const std::string& macAddress, std::string& deviceId);
    bool findUsbSerialWithDeviceId(const std::string& deviceId, std::string& usbSerial);
    bool findDeviceWithUsbSerial(const USB_INFO_s& usbInfo, std::string& deviceId, bool findOnly);
    bool findAnotherDeviceWithUsbSerial(const std::string& targetId, const std::string& usbSerial,
                                        std::string& foundId);
    bool findAnotherDeviceWithMacBT(const std::string& targetId, const std::string& macAddress,
                                    std::string& foundId);
    bool findDeviceIdWithKey(std::string& deviceId, const std::string& key);
    bool findDeviceWithTechnologyConnected(const TECHNOLOGY_e& technology, std::string& deviceId);
    bool findConnectedDevice(std::string& deviceId, int& portNumber, TECHNOLOGY_e& technology);

    void updateVidPid_l(Iterator& it, const USB_INFO_s& usbInfo);
    void updateDevPath_l(Iterator& it, const USB_INFO_s& usbInfo);

    bool updateList(bool syncToFile);
    void logDeviceList();
    bool isPontiloTechnology(TECHNOLOGY_e technology);
    bool isUsbMediaTechnology(TECHNOLOGY_e technology);

    std::string convertArrayToStringName(const void* src, int length);
    std::string convertArrayToString(const unsigned char* src, int length);
    void logDeviceInfoBT(const DEVICE_BT& device);

    // Session states.
    bool updateSessionState(const std::string& deviceId, TECHNOLOGY_e technology, uint8_t bits, bool on,
                            DEVICE* target = nullptr);
    bool overwriteSessionState(const std::string& deviceId, TECHNOLOGY_e technology, uint32_t value,
                               DEVICE* target = nullptr);
    bool updateIAP2SessionState(const std::string& deviceId, TECHNOLOGY_e technology, SESSION_STATE_e state,
                                bool on);
    void updateDeactivated(TECHNOLOGY_e technology, bool on);
    bool moveSessionStateOnTech(const std::string& deviceId, TECHNOLOGY_e source, TECHNOLOGY_e destination);
    bool clearLastConnectedState(const std::string& deviceId);
    void updateLastConnectedOffExclusiveTech_l(const std::string& deviceId, TECHNOLOGY_e technology,
                                               DEVICE* target = nullptr);
    bool isTechInDevIDStatusOn(const std::string& deviceId, TECHNOLOGY_e technology, uint8_t mask);
    bool isTechInDevIDStatusOn(const std::string& deviceId, TECHNOLOGY_e technology, SESSION_STATE_e mask);
    bool isTechnologySupported(const std::string& deviceId, TECHNOLOGY_e technology);
    bool isTechnologyConnected(const std::string& deviceId, TECHNOLOGY_e technology);
    bool isTechnologyConnecting(const std::string& deviceId, TECHNOLOGY_e technology);
    bool isTechnologyDisconnecting(const std::string& deviceId, TECHNOLOGY_e technology);
    bool isTechnologyLastConnected(const std::string& deviceId, TECHNOLOGY_e technology);
    bool isTechnologyTempNotAvailable(const std::string& deviceId, TECHNOLOGY_e technology);
    bool isTechnologyOnGoing(const std::string& deviceId, TECHNOLOGY_e technology);
    bool isTechnologyInConnectingOrConnected(const std::string& deviceId, TECHNOLOGY_e technology);
    uint8_t getSessionState(const std::string& deviceId, TECHNOLOGY_e technology);
    bool getSessiontStateOnBT(const std::string& macAddress, TECHNOLOGY_e technology, SESSION_STATE_e& state);
    bool getListOfTechStatusOn(TECHNOLOGY_e technology, SESSION_STATE_e mask, std::list<std::string>& deviceIds);
    bool checkIfDeviceConnecting(const std::string& deviceId);

    // CarLife choice and per-technology device flags.
    MEDIUM_STATE_e getMediumState(const std::string& deviceId, TECHNOLOGY_e technology);
    void setMediumState(const std::string& deviceId, TECHNOLOGY_e technology, MEDIUM_STATE_e state,
                        DEVICE* target = nullptr);
    bool overwriteDisconnectReason(const std::string& deviceId, TECHNOLOGY_e technology, uint8_t reason,
                                   DEVICE* target = nullptr);
    uint8_t getDisconnectReason(const std::string& deviceId, TECHNOLOGY_e technology);
    void clearDisconnectReason(const std::string& deviceId, TECHNOLOGY_e technology);
    uint8_t isDataConfirmation(const std::string& deviceId, TECHNOLOGY_e technology);
    bool setDataConfirmation(const std::string& deviceId, TECHNOLOGY_e technology, bool accepted);
    bool setCheckCapabilityDoneOnWireless(const std::string& deviceId, TECHNOLOGY_e technology, bool done);
    bool setCheckCapabilityOnWirelessOngoing(const std::string& deviceId, TECHNOLOGY_e technology, bool ongoing);
    uint8_t isCheckCapabilityDoneOnWireless(const std::string& deviceId, TECHNOLOGY_e technology);
    uint8_t isCheckCapabilityOnWirelessOngoing(const std::string& deviceId, TECHNOLOGY_e technology);
    bool findAvailableCarLifeTech(const std::string& deviceId, TECHNOLOGY_e& technology, bool _isWired);
    bool findCarLifeOnstatus(const std::string& deviceId, SESSION_STATE_e mask, TECHNOLOGY_e& technology);
    bool extractTechnologyForCLWL(const std::string& deviceId, TECHNOLOGY_e& technology);
    void checkSupportedCLWLandChangeState_l(const DEVICE& source, DEVICE& destination);
    void initTempNotAvailableOfAA();

    // Update counters.
    void increaseSupportUpdateCnt(const std::string& deviceId, TECHNOLOGY_e technology);
    uint8_t getSupportUpdateCnt(const std::string& deviceId, TECHNOLOGY_e technology);
    void increaseConnectedUpdateCnt(const std::string& deviceId, TECHNOLOGY_e technology);
    uint8_t getConnectedUpdateCnt(const std::string& deviceId, TECHNOLOGY_e technology);
    void increaseForcedLastConnectedUpdateCnt(const std::string& deviceId, TECHNOLOGY_e technology);
    uint8_t getForcedLastConnectedUpdateCnt(const std::string& deviceId, TECHNOLOGY_e technology);
    void increaseSupportUpdateCountsOnWired(const std::string& deviceId, DEVICE* target = nullptr);
    void resetUpdateCountData(TechCounts& counts);
    void changeCountData_l(const DEVICE& source, DEVICE& destination, bool _isWiredOnly);
    int changeUpdateCountData_l(const TechCounts& source, TechCounts& destination, bool _isWiredOnly);

    // Attributes, addresses, names and Wi-Fi data.
    bool clearAttribute(const std::string& deviceId, ATTRIBUTE_e attribute, DEVICE* target = nullptr);
    bool overwriteAttribute(const std::string& deviceId, ATTRIBUTE_e attribute, const std::string& text,
                            DEVICE* target = nullptr);
    bool changeAttribute_l(ATTRIBUTE_e attribute, const DEVICE& source, DEVICE& destination);
    void changeWifiData_l(const DEVICE& source, DEVICE& destination);
    bool updateBTMacAddress(const std::string& deviceId, const std::string& macAddress);
    bool updateWIFIMacAddress(const std::string& deviceId, const std::string& macAddress);
    bool updateUsbSerial(const std::string& deviceId, const std::string& usbSerial);
    bool updateIpAddress(const std::string& deviceId, const std::string& ipAddress);
    bool getWLanMacAddress(const std::string& deviceId, std::string& macAddress);
    bool getWLanIp(const std::string& deviceId, std::string& ipAddress);
    bool getWLanInterfaceName(const std::string& deviceId, std::string& interfaceName);
    bool getWLanChannel(const std::string& deviceId, WIFI_MODE_TYPE_e& mode);
    bool checkConnectedOn2D4GHz(const std::string& deviceId);
    bool selectDeviceName(const std::string& deviceId, std::string& name);
    // What updateFriendlyName did. A core reports a phone's name again and again (at every
    // capability check and connect); the same name again is no failure, but has nothing to store
    // or tell either.
    enum class NameUpdate { kStored, kSame, kRefused };
    NameUpdate updateFriendlyName(const std::string& deviceId, TECHNOLOGY_e technology,
                                  const std::string& friendlyName);
    bool updateWifiInfo(const std::string& deviceId, const DEVICE_WIFI& wifi);
    bool updateDeviceId(const std::string& srcDeviceId, const std::string& destDeviceId);
    bool changeDeviceId(const std::string& deviceId1, const std::string& deviceId2);

    // USB information.
    bool getUsbInfo(const std::string& deviceId, USB_INFO_s& info);
    bool updateUsbInfo(const std::string& deviceId, const USB_INFO_s& info);
    void backupUsbInfo_l(const std::string& deviceId, const std::string& srcVid, const std::string& srcPid);
    void changeUsbData_l(const DEVICE& source, DEVICE& destination);

    // Serial ports and UUID types.
    bool checkUuidAvailability_l(UUID_TYPE_e type);
    bool checkUuidType_l(const std::string& uuid, UUID_TYPE_e& type);
    bool findUuidTypeWithTechnology_l(TECHNOLOGY_e technology, UUID_TYPE_e& type);
    bool checkUuidTypeWithSerialPort_l(const std::string& serialPort, const std::string& deviceId,
                                       UUID_TYPE_e& type);
    bool findUuidTypeWithSerialPort_l(const std::string& serialPort, Iterator& it, UUID_TYPE_e& type);
    bool initializeSerialPort(const std::string& deviceId);
    bool getBTInterfaceName(const std::string& deviceId, UUID_TYPE_e type, std::string& interfaceName);
    // serviceType is the Bluetooth side's service type; it is only logged.
    bool getConnectedSppUuid(const std::string& macAddress, TECHNOLOGY_e technology, uint32_t serviceType,
                             std::string& uuid);
    bool updateSerialPortUuid(const std::string& deviceId, const std::string& serialPort, const std::string& uuid);
    bool updateSerialPort(const std::string& deviceId, const std::string& serialPort,
                          const std::string& interfaceName, const std::string& uuid);
    bool updateSerialPort(const std::string& deviceId, const std::string& serialPort,
                          const std::string& interfaceName, UUID_TYPE_e type);
    bool updateSerialPortInterfaceName(const std::string& deviceId, const std::string& serialPort,
                                       const std::string& interfaceName);
    bool updateSppStatus(const std::string& deviceId, const std::string& uuid, const std::string& interfaceName,
                         BT_CONNECTION_STATUS_TYPE_e status);
    bool updateSerialPortStatus(const std::string& deviceId, const std::string& serialPort,
                                const BT_CONNECTION_STATUS_TYPE_e& status, UUID_TYPE_e& type);
    bool removeSerialPort(const std::string& deviceId, const std::string& serialPort);
    void changeUuid_l(const DEVICE& source, DEVICE& destination);

    // Bluetooth link keys (16 bytes; valid when any byte is not zero). No
    // log line ever shows a byte of a key.
    bool checkValidOnBtLinkKey(const unsigned char* linkKey);
    bool checkValidOnBtLinkKey(const std::string& deviceId);
    bool findBtLinkKeyWithDeviceId(const std::string& deviceId, Iterator& it);
    bool findBtLinkKeyWithDeviceId(const std::string& deviceId);
    bool clearBTLinkKey(const std::string& deviceId);
    bool overwriteBTLinkkey(const std::string& deviceId, const unsigned char* linkKey);
    bool getBTLinkKey(const std::string& deviceId, std::string& linkKey);
    bool updateBTLinkKey_l(DEVICE& device, const unsigned char* linkKey, bool _overwrite);
    void changeBtLinkKey_l(const DEVICE& source, DEVICE& destination);

    // Record merge: folds source into destination (whole, USB or Wi-Fi data).
    void mergeData(const DEVICE& source, DEVICE& destination, bool _onlyWifiData, bool _onlyUsbData);

    // Projection-session queries.
    bool getCoreTechnologyOnState(const std::string& deviceId, TECHNOLOGY_e& technology, SESSION_STATE_e mask);
    bool checkIfDevicePPInStatus(const std::string& deviceId, SESSION_STATE_e mask);
    bool checkIfDevicePPConnecting(const std::string& deviceId);
    bool getInfoForPontiloOnState(uint8_t mask, std::string& deviceId, TECHNOLOGY_e& technology);
    bool checkPontiloSessionOnState(uint8_t mask, const std::string& deviceId);
    bool checkPontiloSessionConnected(const std::string& deviceId);
    bool checkPontiloSessionConnecting(const std::string& deviceId);

    std::string mChildTypeName;
    std::list<DEVICE> mDevices;
    // Attached media devices, kept by the media list.
    std::list<MEDIA_DEVICE_s> mMediaDevices;

protected:
    // The derived lists also load, reset and release their stored form here.
    std::unique_ptr<QlmStorage> mQlmStorage;
    DEVICE_LIST_TYPE mDeviceListType;
    QlmUtil mUtil;
    QlmUtilDevice mUtilDevice;

    // Technology groups, each walked from its first entry.
    const std::array<TECHNOLOGY_e, 12> mPontiloTechArray;
    const std::array<TECHNOLOGY_e, 6> mBtTechArray;
    const std::array<TECHNOLOGY_e, 14> mUpdateCountTechArray;
    const std::array<TECHNOLOGY_e, 5> mCarLifeTechArray;

    // The technologies a phone can carry, in the order of every search over
    // all technologies of a record.
    static constexpr std::array<TECHNOLOGY_e, 25> kDeviceTechnologies{
        TECH_HFP,           TECH_A2DP_AVRCP,       TECH_SPP,
        TECH_IAP2_WIRELESS, TECH_CARPLAY_WIRELESS, TECH_CARPLAY_WIRED,
        TECH_ANDROIDAUTO_WIRELESS, TECH_ANDROIDAUTO_WIRED, TECH_MIRRORLINK_WIRELESS,
        TECH_MIRRORLINK_WIRED, TECH_BCL_ANDROID_WIRELESS, TECH_BCL_ANDROID_WIRED,
        TECH_BCL_IOS_WIRELESS, TECH_BCL_IOS_WIRED,  TECH_HICAR_WIRELESS,
        TECH_HICAR_WIRED,   TECH_IPOD_WIRELESS,    TECH_IPOD_WIRED,
        TECH_INTERNET_SIM,  TECH_PBAP,             TECH_MAP,
        TECH_USB_STORAGE,   TECH_USB_MTP,          TECH_IAP2_WIRED,
        TECH_BCL_UNKNOWN_WIRELESS};

    // "[P_LIST]", the child tag and "[operation] ": the start of the list's lines (TARQ_LOG).
    std::string tag(const char* operation) const;

private:
    // The given target, or else the list's record with the id (nullptr, after
    // the lookup's own lines, when there is none).
    DEVICE* targetOrFind(const std::string& deviceId, DEVICE* target);
    // targetOrFind for an operation on one index of the record (a technology, an attribute):
    // nullptr, after the operation's error line, for an invalid index or no record.
    DEVICE* checkedTarget(const char* operation, bool validIndex, const char* invalidError,
                          const std::string& deviceId, DEVICE* target);
    DEVICE* findRecord(const std::string& deviceId);
    // findRecord that reports "findDevice() failed! Return!" for the operation.
    DEVICE* findOrReport(const char* operation, const std::string& deviceId);

    bool findAnotherDevice(const char* operation, ATTRIBUTE_e keyAttribute, const std::string& targetId,
                           const std::string& key, std::string& foundId);
    bool findIdWithAttribute(const std::string& deviceId, ATTRIBUTE_e attribute, const char* operation,
                             const char* foundLabel, const char* emptyWarning, std::string& value);
    // Whether any of the session states is on for the technology of the device, after the
    // query's line.
    bool isTechnologyInState(const char* operation, const std::string& deviceId, TECHNOLOGY_e technology,
                             std::initializer_list<SESSION_STATE_e> masks);
    // The record an attribute operation works on, after checking the index.
    DEVICE* attributeTarget(const char* operation, const std::string& deviceId, ATTRIBUTE_e attribute,
                            DEVICE* target);
    bool readWlanAttribute(const char* operation, const std::string& deviceId, ATTRIBUTE_e attribute,
                           const char* emptyError, const char* foundLabel, std::string& value);
    SPP_INFORM_s* findEntryWithUuid(const char* operation, const std::string& deviceId, const std::string& uuid);
    SPP_INFORM_s* findEntryWithSerialPort(const char* operation, const std::string& deviceId,
                                          const std::string& serialPort, UUID_TYPE_e& type);
    bool updateAttributeOfDevice(const char* operation, const char* label, const std::string& deviceId,
                                 ATTRIBUTE_e attribute, const std::string& text);
    bool setCapabilityFlag(const char* operation, const std::string& deviceId, TECHNOLOGY_e technology,
                           bool value, bool ongoing);
    uint8_t getCapabilityFlag(const char* operation, const std::string& deviceId, TECHNOLOGY_e technology,
                              bool ongoing);
    // The validity of the key of the record with the id, for both lookups of
    // a key by device id.
    bool findBtLinkKey(const char* operation, const std::string& deviceId, Iterator& it);
    void increaseCounter(const char* operation, const std::string& deviceId, TECHNOLOGY_e technology,
                         TechCounts DEVICE::*counts);
    uint8_t getCounter(const char* operation, const char* label, const std::string& deviceId,
                       TECHNOLOGY_e technology, TechCounts DEVICE::*counts);

    DltContext mLogContext;
};
