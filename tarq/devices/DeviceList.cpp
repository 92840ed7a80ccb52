// Base of the daemon's device lists (known, discovered, media).
#include "tarq/devices/DeviceList.h"

#include <cstdint>
#include <memory>

#include "tarq/devices/DeviceListText.h"
#include "tarq/storage/QlmStorageDb.h"
#include "tarq/storage/QlmStorageShm.h"

using vosk::kErr;
using vosk::kWarn;

// Picks the storage back end from the list type, searches the records in mDevices and writes the
// list back. The searches walk mDevices from the front, compare attribute text and hand their
// result out through a reference, with the bool telling whether it may be used. The private
// helpers hold the loops and checks that several lookups share and take the operation name, so
// their log lines name the public method that was called. Changes made here touch only the records
// in memory; updateList passes the whole list to mQlmStorage, which stays null for a type without
// a back end.
_DeviceList_::_DeviceList_(DEVICE_LIST_TYPE type)
    : mDeviceListType(type),
      mPontiloTechArray{TECH_CARPLAY_WIRELESS,     TECH_CARPLAY_WIRED,     TECH_ANDROIDAUTO_WIRELESS,
                        TECH_ANDROIDAUTO_WIRED,    TECH_MIRRORLINK_WIRELESS, TECH_MIRRORLINK_WIRED,
                        TECH_BCL_ANDROID_WIRELESS, TECH_BCL_ANDROID_WIRED, TECH_BCL_IOS_WIRELESS,
                        TECH_BCL_IOS_WIRED,        TECH_HICAR_WIRELESS,    TECH_HICAR_WIRED},
      mBtTechArray{TECH_HFP, TECH_SPP, TECH_A2DP_AVRCP, TECH_INTERNET_SIM, TECH_PBAP, TECH_MAP},
      mUpdateCountTechArray{TECH_HFP,
                            TECH_A2DP_AVRCP,
                            TECH_CARPLAY_WIRELESS,
                            TECH_CARPLAY_WIRED,
                            TECH_ANDROIDAUTO_WIRELESS,
                            TECH_ANDROIDAUTO_WIRED,
                            TECH_MIRRORLINK_WIRELESS,
                            TECH_MIRRORLINK_WIRED,
                            TECH_BCL_ANDROID_WIRELESS,
                            TECH_BCL_ANDROID_WIRED,
                            TECH_BCL_IOS_WIRELESS,
                            TECH_BCL_IOS_WIRED,
                            TECH_HICAR_WIRELESS,
                            TECH_HICAR_WIRED},
      mCarLifeTechArray{TECH_BCL_ANDROID_WIRED, TECH_BCL_IOS_WIRED, TECH_BCL_ANDROID_WIRELESS,
                        TECH_BCL_IOS_WIRELESS, TECH_BCL_UNKNOWN_WIRELESS},
      mLogContext{}
{
    // The context is registered before the first log line because every line of this object is
    // written through it.
    vosk::VoskLogWrapper::instance(true)->registerContext(mLogContext, "LT_P", "vosk_DeviceList_");
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "constructor. _type:", static_cast<uint32_t>(type));

    switch (type) {
    case DLIST_KNOWN:
        mQlmStorage = std::make_unique<QlmStorageDb>();
        break;
    case DLIST_DISCOVERED:
        mQlmStorage = std::make_unique<QlmStorageShm>();
        break;
    default:
        // Only the media list comes here: it is never stored, at every start.
        TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Unexpected case. _type:", static_cast<uint32_t>(type));
        break;
    }
    // std::make_unique throws rather than returning null, so a null pointer here means that the
    // default branch was taken. The object stays usable for lookups, and updateList tests the
    // pointer again before it writes.
    if (mQlmStorage == nullptr) {
        TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "(mQlmStorage == nullptr) is false! Create failed!");
    }

    // Until this call mChildTypeName is empty, so a tag built earlier in the constructor has no
    // child part.
    setChildTypeName_l(type);
}

_DeviceList_::~_DeviceList_()
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "destructor");
    // The back end is released by hand while the log context is still registered. Left to the
    // member's own destructor, it would go only after this body, when the context is already
    // unregistered.
    mQlmStorage.reset();
    vosk::VoskLogWrapper::instance(true)->unregisterContext(mLogContext);
}

// For a list tagged "[K]", tag("getDevice") gives "[P_LIST][K][getDevice] ".
std::string _DeviceList_::tag(const char* operation) const
{
    return "[P_LIST]" + mChildTypeName + "[" + operation + "] ";
}

// The tag follows the numeric value of the type, not its enumerator name, so renumbering
// DEVICE_LIST_TYPE would change the tags in the log. A value above 3 is reported and leaves the
// current tag as it was.
void _DeviceList_::setChildTypeName_l(DEVICE_LIST_TYPE type)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_type:", static_cast<uint32_t>(type));
    switch (static_cast<uint32_t>(type)) {
    case 0:
        mChildTypeName = "[K]";
        break;
    case 1:
        mChildTypeName = "[D]";
        break;
    case 2:
        mChildTypeName = "[M]";
        break;
    case 3:
        mChildTypeName = "[V]";
        break;
    default:
        TARQ_LOG(mLogContext, DLT_LOG_WARN, kWarn, "Unexpected _type!");
        break;
    }
}

// The iterator is dereferenced only after a hit, since findDevice leaves it unset on a miss. The
// returned pointer refers to the list's own record and stays valid until that record is erased,
// because std::list does not move its elements.
DEVICE* _DeviceList_::findRecord(const std::string& deviceId)
{
    Iterator it;
    return findDevice(deviceId, it) ? &*it : nullptr;
}

// Adds an error line under the caller's operation name when the lookup fails. It still returns
// nullptr then, so the caller has to test the result.
DEVICE* _DeviceList_::findOrReport(const char* operation, const std::string& deviceId)
{
    DEVICE* device = findRecord(deviceId);
    if (device == nullptr) {
        TARQ_LOG_AS(mLogContext, DLT_LOG_ERROR, operation, kErr, "findDevice() failed! Return!");
    }
    return device;
}

// A given target wins without its id being compared with deviceId, so the caller must pass the
// record that belongs to the id. This spares a second walk through the list when the record is
// already at hand.
DEVICE* _DeviceList_::targetOrFind(const std::string& deviceId, DEVICE* target)
{
    return target != nullptr ? target : findRecord(deviceId);
}

DEVICE* _DeviceList_::checkedTarget(const char* operation, bool validIndex, const char* invalidError,
                                    const std::string& deviceId, DEVICE* target)
{
    // The index is judged before the record is looked up, so an invalid one is refused even when a
    // target was given, and the caller can index the record's arrays once it gets a pointer back.
    if (!validIndex) {
        TARQ_LOG_AS(mLogContext, DLT_LOG_ERROR, operation, kErr, invalidError);
        return nullptr;
    }
    target = targetOrFind(deviceId, target);
    if (target == nullptr) {
        TARQ_LOG_AS(mLogContext, DLT_LOG_ERROR, operation, kErr, "findDevice() failed! Return!");
    }
    return target;
}

bool _DeviceList_::findDevice(const std::string& deviceId)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId);
    // Without this check an empty id would match the first record whose own id text is empty.
    if (deviceId.empty()) {
        TARQ_LOG(mLogContext, DLT_LOG_WARN, kWarn, "_deviceId is empty !!!");
        return false;
    }
    for (const DEVICE& device : mDevices) {
        if (getAttributeText(device, ATTR_UNIQUE_ID) == deviceId) {
            TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Found. _deviceId:", deviceId);
            return true;
        }
    }
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Device Not Found. _deviceId:", deviceId);
    return false;
}

// Same search as the overload above, but it hands out the position so that the caller can change
// or erase the record. The iterator is assigned only on a hit and must not be dereferenced after
// false.
bool _DeviceList_::findDevice(const std::string& deviceId, Iterator& it)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "return iterator. _deviceId:", deviceId);
    if (deviceId.empty()) {
        TARQ_LOG(mLogContext, DLT_LOG_WARN, kWarn, "_deviceId is empty !!!");
        return false;
    }
    for (Iterator candidate = mDevices.begin(); candidate != mDevices.end(); ++candidate) {
        if (getAttributeText(*candidate, ATTR_UNIQUE_ID) == deviceId) {
            TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Found. (iterator) _deviceId:", deviceId);
            it = candidate;
            return true;
        }
    }
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Device Not Found. (iterator) _deviceId:", deviceId);
    return false;
}

bool _DeviceList_::getDevice(DEVICE& device, const std::string& deviceId)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", deviceId);
    Iterator it;
    if (!findDevice(deviceId, it)) {
        TARQ_LOG(mLogContext, DLT_LOG_WARN, kWarn, "findDevice false");
        return false;
    }
    // Only reached after a hit, so on a miss the caller's object keeps its former content.
    device = *it;
    return true;
}

bool _DeviceList_::findDeviceWithMacBT(const std::string& macAddress, std::string& deviceId)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_srcMacAddress:", macAddress);
    if (macAddress.empty()) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "_srcMacAddress is empty! Return!");
        return false;
    }
    for (const DEVICE& device : mDevices) {
        const std::string mac = getAttributeText(device, ATTR_BT_MAC);
        // macAddress is not empty here, so a record without a Bluetooth address could not match
        // anyway; skipping it just saves the log line.
        if (mac.empty()) {
            continue;
        }
        TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "mac:", mac);
        if (mac == macAddress) {
            deviceId = getAttributeText(device, ATTR_UNIQUE_ID);
            TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Found. _destDeviceId:", deviceId, ", _srcMacAddress:", macAddress);
            return true;
        }
    }
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Device was not found! _srcMacAddress:", macAddress);
    return false;
}

// Shared body of the lookups that go from a device id to one of the record's other attributes.
// False has two meanings: the id is unknown, and value is untouched, or the record lacks the
// attribute, and value has been set to an empty string.
bool _DeviceList_::findIdWithAttribute(const std::string& deviceId, ATTRIBUTE_e attribute, const char* operation,
                                       const char* foundLabel, const char* emptyWarning, std::string& value)
{
    TARQ_LOG_AS(mLogContext, DLT_LOG_DEBUG, operation, "_srcDeviceId:", deviceId);
    if (deviceId.empty()) {
        TARQ_LOG_AS(mLogContext, DLT_LOG_ERROR, operation, kErr, "_srcDeviceId is empty! Return!");
        return false;
    }
    for (const DEVICE& device : mDevices) {
        if (getAttributeText(device, ATTR_UNIQUE_ID) != deviceId) {
            continue;
        }
        value = getAttributeText(device, attribute);
        // A phone seen over one medium only lacks the others' addresses: a lookup.
        if (value.empty()) {
            // The search stops at the first record with the id, even when the attribute is missing
            // there.
            TARQ_LOG_AS(mLogContext, DLT_LOG_DEBUG, operation, emptyWarning);
            return false;
        }
        TARQ_LOG_AS(mLogContext, DLT_LOG_DEBUG, operation, foundLabel, value);
        return true;
    }
    TARQ_LOG_AS(mLogContext, DLT_LOG_DEBUG, operation, "Device was not found!");
    return false;
}

bool _DeviceList_::findMacBTWithDeviceId(const std::string& deviceId, std::string& macAddress)
{
    // __func__ is passed so that the shared helper logs under this method's name instead of its
    // own.
    return findIdWithAttribute(deviceId, ATTR_BT_MAC, __func__, "mac:", "_destMacAddress is empty! Return!",
                               macAddress);
}

bool _DeviceList_::findUsbSerialWithDeviceId(const std::string& deviceId, std::string& usbSerial)
{
    return findIdWithAttribute(deviceId, ATTR_SERIAL, __func__, "usbSerial:", "_destUsbSerial is empty! Return!",
                               usbSerial);
}

bool _DeviceList_::findDeviceWithWLanMac(const std::string& macAddress, std::string& deviceId)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_srcMacAddress:", macAddress);
    // An empty key must not reach the loop: it would equal the address text of the first record
    // that has no WLAN address and return that unrelated device.
    if (macAddress.empty()) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "_srcMacAddress is empty! Return!");
        return false;
    }
    for (const DEVICE& device : mDevices) {
        const std::string mac = getAttributeText(device, ATTR_WLAN_MAC);
        TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "mac : ", mac);
        if (mac == macAddress) {
            deviceId = getAttributeText(device, ATTR_UNIQUE_ID);
            TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "found deviceId:", deviceId);
            return true;
        }
    }
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, " Device was not found!");
    return false;
}

// Finds the device id for a USB serial and, unless findOnly is set, also refreshes the record's
// USB data from usbInfo. A caller that only wants the id has to pass true, since the refresh
// overwrites what the record held.
bool _DeviceList_::findDeviceWithUsbSerial(const USB_INFO_s& usbInfo, std::string& deviceId, bool findOnly)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_usbInfo.serial:", usbInfo.serial, ", _findOnly:", findOnly);
    if (usbInfo.serial.empty()) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "_usbInfo.serial is empty !!!");
        return false;
    }
    for (Iterator it = mDevices.begin(); it != mDevices.end(); ++it) {
        if (getAttributeText(*it, ATTR_SERIAL) != usbInfo.serial) {
            continue;
        }
        deviceId = getAttributeText(*it, ATTR_UNIQUE_ID);
        TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Found. _deviceId:", deviceId);
        // Changes the record in memory only; the caller still has to store the list with
        // updateList.
        if (!findOnly) {
            updateVidPid_l(it, usbInfo);
            updateDevPath_l(it, usbInfo);
        }
        return true;
    }
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Not found !!!");
    return false;
}

// Looks for a second record that carries the same key as the target, such as one phone listed
// under two ids. With records A and B both holding serial S and targetId A, the match on A is
// skipped and B is returned. The key must not be empty, or records that merely lack the attribute
// would match; both callers check this first.
bool _DeviceList_::findAnotherDevice(const char* operation, ATTRIBUTE_e keyAttribute, const std::string& targetId,
                                     const std::string& key, std::string& foundId)
{
    for (const DEVICE& device : mDevices) {
        if (getAttributeText(device, keyAttribute) != key) {
            continue;
        }
        const std::string id = getAttributeText(device, ATTR_UNIQUE_ID);
        // The target itself normally matches its own key, so the walk has to go on past it instead
        // of ending here.
        if (id == targetId) {
            TARQ_LOG_AS(mLogContext, DLT_LOG_DEBUG, operation, "Found id is same with _targetId. Try next item.");
            continue;
        }
        foundId = id;
        TARQ_LOG_AS(mLogContext, DLT_LOG_INFO, operation, "_foundDeviceId:", foundId);
        return true;
    }
    TARQ_LOG_AS(mLogContext, DLT_LOG_DEBUG, operation, "Device was not found!");
    return false;
}

bool _DeviceList_::findAnotherDeviceWithUsbSerial(const std::string& targetId, const std::string& usbSerial,
                                                  std::string& foundId)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_targetId:", targetId, ", _serial:", usbSerial);
    if (targetId.empty() || usbSerial.empty()) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "(_targetId.empty() || _serial.empty()) is true! Return!");
        return false;
    }
    return findAnotherDevice(__func__, ATTR_SERIAL, targetId, usbSerial, foundId);
}

bool _DeviceList_::findAnotherDeviceWithMacBT(const std::string& targetId, const std::string& macAddress,
                                              std::string& foundId)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_targetId:", targetId, ", _mac:", macAddress);
    if (targetId.empty() || macAddress.empty()) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "(_targetId.empty() || _mac.empty()) is true! Return!");
        return false;
    }
    return findAnotherDevice(__func__, ATTR_BT_MAC, targetId, macAddress, foundId);
}

// Tries the key as a device id, then as a USB serial, then as a Bluetooth address, and the first
// hit wins. A text that is the id of one record and the serial of another therefore gives the
// first of these. deviceId is written only on a hit.
bool _DeviceList_::findDeviceIdWithKey(std::string& deviceId, const std::string& key)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_key :", key);
    if (key.empty()) {
        TARQ_LOG(mLogContext, DLT_LOG_WARN, kWarn, "_key is empty");
        return false;
    }
    if (findDevice(key)) {
        deviceId = key;
        return true;
    }

    // The key is prepared in a copy, because the raw text is needed again for the address attempt
    // below.
    std::string serial = key;
    mUtil.prepareUsbSerial(serial);
    USB_INFO_s usbInfo;
    usbInfo.serial = serial;
    // findOnly has to be true: only the serial of usbInfo was filled in, and a refresh would write
    // its other fields over the record's vendor, product and path data.
    if (findDeviceWithUsbSerial(usbInfo, deviceId, true)) {
        return true;
    }

    // Starts again from the raw key, not from the text prepared as a serial.
    std::string mac = key;
    mUtil.prepareMacAddress(mac);
    return findDeviceWithMacBT(mac, deviceId);
}

bool _DeviceList_::findDeviceWithTechnologyConnected(const TECHNOLOGY_e& technology, std::string& deviceId)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_technology:", technologyText(technology));
    // The technology is used directly as an array index below, so it is checked first; an invalid
    // one ends in the same "none" result as no match.
    if (isTechnologyIndex(technology)) {
        for (const DEVICE& device : mDevices) {
            // The state is a set of bits, so the connected bit is tested by mask and other bits
            // set beside it do not hide it.
            if ((device.mSessionState[technology] & SESSION_STATE_CONNECTED) != 0) {
                deviceId = getAttributeText(device, ATTR_UNIQUE_ID);
                TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Found : ", deviceId);
                return true;
            }
        }
    }
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "There is none device whose technology was connected already.");
    return false;
}

// Takes the first record with a connected technology of the projection or USB media group. The
// list order counts before the technology order, so an earlier record wins whatever it is
// connected with. Within one record kDeviceTechnologies decides: if TECH_IPOD_WIRED and
// TECH_USB_MTP alone are connected, TECH_IPOD_WIRED is returned because it stands first. The three
// outputs are set together on a hit and left alone otherwise.
bool _DeviceList_::findConnectedDevice(std::string& deviceId, int& portNumber, TECHNOLOGY_e& technology)
{
    TARQ_LOG(mLogContext, DLT_LOG_INFO);
    for (const DEVICE& device : mDevices) {
        for (TECHNOLOGY_e candidate : kDeviceTechnologies) {
            if ((device.mSessionState[candidate] & SESSION_STATE_CONNECTED) == 0) {
                continue;
            }
            if (isPontiloTechnology(candidate) || isUsbMediaTechnology(candidate)) {
                TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Found Technology : ", static_cast<uint32_t>(candidate));
                deviceId = getAttributeText(device, ATTR_UNIQUE_ID);
                portNumber = static_cast<int>(leadingDecimal(getAttributeText(device, ATTR_PORT_NUM)));
                technology = candidate;
                return true;
            }
            // A connected technology outside both groups does not end the search; the same record
            // may have a fitting one further on.
            TARQ_LOG(mLogContext, DLT_LOG_INFO, "Not Core Technology : ", static_cast<uint32_t>(candidate));
        }
    }
    return false;
}

void _DeviceList_::updateVidPid_l(Iterator& it, const USB_INFO_s& usbInfo)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "");
    // The ids are kept as decimal text, so a vid of 0x1234 is stored as "4660". A zero becomes "0"
    // and replaces the former value too.
    const std::string vid = std::to_string(usbInfo.vid);
    const std::string pid = std::to_string(usbInfo.pid);
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_deviceId:", getAttributeText(*it, ATTR_UNIQUE_ID), ", _vid:", vid,
             ", _pid:", pid);
    setAttributeText(*it, ATTR_VENDOR_ID, vid);
    setAttributeText(*it, ATTR_PRODUCT_ID, pid);
}

// Both paths are replaced without a test, so an empty devpath or devNode in usbInfo wipes the one
// the record had.
void _DeviceList_::updateDevPath_l(Iterator& it, const USB_INFO_s& usbInfo)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "");
    setAttributeText(*it, ATTR_DEVPATH, usbInfo.devpath);
    setAttributeText(*it, ATTR_DEVNODE, usbInfo.devNode);
}

// Writes all records in one go, so a caller can change several fields first and call this once.
// The result is false both when there is no back end and when the write fails; the log line tells
// which.
bool _DeviceList_::updateList(bool syncToFile)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_syncToFile:", syncToFile);
    if (mQlmStorage == nullptr) {
        // A list without a back end (the media list) keeps nothing: say so.
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "mQlmStorage is null! Nothing stored.");
        return false;
    }
    const bool written = mQlmStorage->doWrite(mDeviceListType, mDevices, syncToFile);
    if (!written) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "mQlmStorage->doWrite() failed.");
    }
    return written;
}

void _DeviceList_::logDeviceList()
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG);
    unsigned long index = 1;
    for (const DEVICE& device : mDevices) {
        TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Device list index = ", index,
                 " deviceId: ", getAttributeText(device, ATTR_UNIQUE_ID));
        ++index;
    }
}

bool _DeviceList_::isPontiloTechnology(TECHNOLOGY_e technology)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_technology:", technologyText(technology));
    // A range test that relies on the order of the enum. A technology added between these two
    // values would count as a member here without being in mPontiloTechArray, so the two have to
    // be kept in step.
    if (technology >= TECH_CARPLAY_WIRELESS && technology <= TECH_HICAR_WIRED) {
        TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "OK. This is Pontilo Technology ~");
        return true;
    }
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "No. This is not Pontilo Technology ~");
    return false;
}

bool _DeviceList_::isUsbMediaTechnology(TECHNOLOGY_e technology)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_technology:", technologyText(technology));
    // Compares single values, so unlike the range test above it does not depend on the enum order.
    if (technology == TECH_IPOD_WIRED || technology == TECH_USB_MTP) {
        TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "OK. This is usb media technology ~");
        return true;
    }
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "No. This is not usb media technology!");
    return false;
}

std::string _DeviceList_::convertArrayToStringName(const void* src, int length)
{
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_pSrc:", addressOf(src), ", _length:", length);
    if (src == nullptr) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "_pSrcInteger is nullptr! Return!");
        return std::string();
    }
    // The length is tested before the cast because a negative int would turn into a huge
    // std::size_t: -1 would become the largest value and lift the bound on the read. Zero or less
    // gives an empty string.
    const std::string text =
        length > 0 ? readBoundedText(static_cast<const char*>(src), static_cast<std::size_t>(length)) : std::string();
    TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "Converted string => :", text);
    return text;
}

// Turns bytes into lower-case hex text, last byte first. The bytes 01 2a ff with length 3 become
// "ff2a01". The text is twice as long as the input, and a length of zero or less gives an empty
// string.
std::string _DeviceList_::convertArrayToString(const unsigned char* src, int length)
{
    if (src == nullptr) {
        TARQ_LOG(mLogContext, DLT_LOG_ERROR, kErr, "_linkKey is nullptr! Return!");
        return std::string();
    }
    static const char kHexDigits[] = "0123456789abcdef";
    std::string text;
    // The index is signed on purpose: it has to drop to -1 to end the loop.
    for (int i = length - 1; i >= 0; --i) {
        // Only the position is logged, with a fixed "**" for the byte, since the input can be a
        // link key.
        TARQ_LOG(mLogContext, DLT_LOG_DEBUG, "_linkKey[", i, "]:", "**");
        // The upper four bits go first, so 0x2a is written as '2' and then 'a'.
        text += kHexDigits[src[i] >> 4];
        text += kHexDigits[src[i] & 0x0F];
    }
    return text;
}

void _DeviceList_::logDeviceInfoBT(const DEVICE_BT& device)
{
    std::string maskedKey =
        convertArrayToString(device.link_key, static_cast<int>(sizeof(device.link_key)));
    // The hex text is overwritten before the log line below uses it, so the line shows only the
    // length of the key: 16 bytes appear as 32 stars. Moving this after the log call would print
    // the key itself.
    maskedKey.assign(maskedKey.size(), '*');
    // The address and the name are read through bounded helpers instead of being logged as plain C
    // strings; for the name, the array size is the limit.
    TARQ_LOG(
        mLogContext, DLT_LOG_DEBUG, "service:", device.service, ", dev_addr:", readBoundedText(device.dev_addr),
        ", device_name:", convertArrayToStringName(device.device_name, static_cast<int>(sizeof(device.device_name))),
        ", link_key:", maskedKey, ", connected_svc:", device.connected_svc,
        ", disconnect_reason:", device.disconnect_reason, ", device_HFP_status:", device.device_HFP_status,
        ", device_A2DP_status:", device.device_A2DP_status, ", device_SPP_status:", device.device_SPP_status,
        ", vid:", device.vid, ", pid:", device.pid, ", version:", device.version);
}
