// Moves of devices between the known and the discovered list: new ids, new records from USB
// information, the full known list, clones of a removed known device that is still reachable.
#include <cstdio>

#include "common/DeviceText.h"
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/HandlerLog.h"
#include "tarq/handlers/base/QlmHandler.h"

using namespace handler_log;
using vosk::kErr;

namespace {

// Carries device records between the known and the discovered list and builds new ones, while
// updateListAndNoticeToApp stores and announces each changed list. A record filled from USB
// information can later move to the known list; on removal it leaves that list, and clones take
// its place for connections that are still there. The new record is added before the old one is
// dropped, so a step that fails in between does not lose the device. Ids come from getNewDeviceID
// and are shared by both lists, which is why a lookup may have to say which list goes first.
constexpr uint8_t kKnownListLimit = 10;

// The deactivated rule: a technology the controller refuses marks these technologies.
struct DeactivatedRow {
    // The technology handed to isPossibleToConnectWithTechnology; the row applies when the answer
    // is no.
    TECHNOLOGY_e asked;
    // The technologies that get SESSION_STATE_DEACTIVATED. They need not include the one asked
    // about: TECH_BT stands for its six profiles and is not marked itself.
    std::vector<TECHNOLOGY_e> marked;
};

const std::vector<DeactivatedRow>& deactivatedRows()
{
    // Built once, on the first call. Two rows share TECH_BCL_UNKNOWN_WIRELESS, so it is marked as
    // soon as either BCL wireless technology is refused, even if the other one is possible.
    static const std::vector<DeactivatedRow> rows = {
        {TECH_ANDROIDAUTO_WIRELESS, {TECH_ANDROIDAUTO_WIRELESS}},
        {TECH_ANDROIDAUTO_WIRED, {TECH_ANDROIDAUTO_WIRED}},
        {TECH_CARPLAY_WIRELESS, {TECH_CARPLAY_WIRELESS}},
        {TECH_CARPLAY_WIRED, {TECH_CARPLAY_WIRED}},
        {TECH_MIRRORLINK_WIRELESS, {TECH_MIRRORLINK_WIRELESS}},
        {TECH_MIRRORLINK_WIRED, {TECH_MIRRORLINK_WIRED}},
        {TECH_BCL_ANDROID_WIRED, {TECH_BCL_ANDROID_WIRED}},
        {TECH_BCL_IOS_WIRED, {TECH_BCL_IOS_WIRED}},
        {TECH_BCL_ANDROID_WIRELESS, {TECH_BCL_ANDROID_WIRELESS, TECH_BCL_UNKNOWN_WIRELESS}},
        {TECH_BCL_IOS_WIRELESS, {TECH_BCL_IOS_WIRELESS, TECH_BCL_UNKNOWN_WIRELESS}},
        {TECH_HICAR_WIRED, {TECH_HICAR_WIRED}},
        {TECH_HICAR_WIRELESS, {TECH_HICAR_WIRELESS}},
        {TECH_BT, {TECH_HFP, TECH_A2DP_AVRCP, TECH_SPP, TECH_IAP2_WIRELESS, TECH_PBAP, TECH_MAP}},
    };
    return rows;
}

// The wired projection technologies in the order the USB attachment is looked at.
const TECHNOLOGY_e kWiredOrder[] = {TECH_CARPLAY_WIRED,  TECH_ANDROIDAUTO_WIRED, TECH_MIRRORLINK_WIRED,
                                    TECH_BCL_IOS_WIRED,  TECH_BCL_ANDROID_WIRED, TECH_HICAR_WIRED};
// Differs from kWiredOrder only in the order of the two BCL entries. The clone loop visits every
// entry, so the order does not decide its result, whereas in kWiredOrder the first supported entry
// does.
const TECHNOLOGY_e kWiredCloneOrder[] = {TECH_CARPLAY_WIRED,     TECH_ANDROIDAUTO_WIRED, TECH_MIRRORLINK_WIRED,
                                         TECH_BCL_ANDROID_WIRED, TECH_BCL_IOS_WIRED,     TECH_HICAR_WIRED};

// The known or the discovered list by its type; null, with the error line, for another type.
_DeviceList_* knownOrDiscovered(const char* operation, DEVICE_LIST_TYPE listType, _DeviceList_* known,
                                _DeviceList_* discovered)
{
    if (listType == DLIST_KNOWN) {
        return known;
    }
    if (listType == DLIST_DISCOVERED) {
        return discovered;
    }
    TARQ_LOG_AS(QlmHandler::TARQ_HANDLER, DLT_LOG_ERROR, operation, kErr,
                "_listType is not KNOWN(0) nor DISCOVERED(1):", number(listType));
    return nullptr;
}

} // namespace

// discoveredFirst matters only for an id that is in both lists, as happens in the middle of a
// move. The result points to the handler's own list, not to a copy, and is null if neither list
// has the device.
_DeviceList_* QlmHandler::findListOfDevice(const std::string& deviceId, bool discoveredFirst)
{
    // The cast gives both branches of the conditional one common pointer type, the base of the two
    // lists.
    _DeviceList_* first = discoveredFirst ? static_cast<_DeviceList_*>(mDiscoveredDeviceList) : mKnownDeviceList;
    _DeviceList_* second = discoveredFirst ? static_cast<_DeviceList_*>(mKnownDeviceList) : mDiscoveredDeviceList;
    if (first->findDevice(deviceId)) {
        return first;
    }
    return second->findDevice(deviceId) ? second : nullptr;
}

// Gives the lowest number from 1 that neither list uses: with 1 and 2 known and 4 discovered, the
// result is 3. Nothing is reserved, so a second call before the record is added returns the same
// id, and the id of a removed device can come back. The result is always true.
bool QlmHandler::getNewDeviceID(std::string& deviceId)
{
    for (unsigned candidate = 1;; ++candidate) {
        const std::string id = std::to_string(candidate);
        if (!mKnownDeviceList->findDevice(id) && !mDiscoveredDeviceList->findDevice(id)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "New assigned _deviceId:", id);
            deviceId = id;
            return true;
        }
    }
}

bool QlmHandler::addDeviceToKnown(DEVICE& device)
{
    const bool added = mKnownDeviceList->add(device);
    if (!added) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "mKnownDeviceList->add() failed !");
    }
    return added;
}

// Only sets flags and never clears one, so a record that already carries DEACTIVATED keeps it even
// if the technology has become possible.
void QlmHandler::checkPossibilityAndUpdatedDeactivated(DEVICE& device)
{
    for (const DeactivatedRow& row : deactivatedRows()) {
        if (isPossibleToConnectWithTechnology(row.asked)) {
            continue;
        }
        for (TECHNOLOGY_e technology : row.marked) {
            device.mSessionState[technology] |= SESSION_STATE_DEACTIVATED;
        }
    }
}

// Overwrites the whole record, so nothing that was in device before survives. Numbers are stored
// as decimal text: a vid of 0x1234 becomes 4660. The caller still has to add the record to a list.
void QlmHandler::initializeUsbDevice(DEVICE& device, const std::string& deviceId, const USB_INFO_s& info)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", serial:", info.serial);
    device = DEVICE{};
    setAttributeText(device, ATTR_UNIQUE_ID, deviceId);
    setAttributeText(device, ATTR_USB_ID, info.usbID);
    setAttributeText(device, ATTR_VENDOR_ID, std::to_string(info.vid));
    setAttributeText(device, ATTR_PRODUCT_ID, std::to_string(info.pid));
    setAttributeText(device, ATTR_VERSION, std::to_string(info.version));
    setAttributeText(device, ATTR_HUB_NUM, std::to_string(info.usbHub));
    setAttributeText(device, ATTR_PORT_NUM, std::to_string(info.pnum));
    setAttributeText(device, ATTR_USB_SPEED, std::to_string(info.speed));
    setAttributeText(device, ATTR_USB_CLASS, info.usbClass);
    setAttributeText(device, ATTR_SERIAL, info.serial);
    setAttributeText(device, ATTR_DEVPATH, info.devpath);
    setAttributeText(device, ATTR_DEVICE_NAME, info.devName);
    setAttributeText(device, ATTR_DEVNODE, info.devNode);
    setAttributeText(device, ATTR_USB_MANUFACTURER, info.manufacturer);
    device.mDeviceType = info.devType;
    // Has to come after the reset at the top, which would wipe the DEACTIVATED flags again.
    checkPossibilityAndUpdatedDeactivated(device);
}

bool QlmHandler::moveDiscoveredToKnown(std::string deviceId)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId);
    // A repeated call for a moved device counts as success. If the id is in both lists, the move
    // is carried on instead, so that the discovered copy goes away too.
    if (mKnownDeviceList->findDevice(deviceId) && !mDiscoveredDeviceList->findDevice(deviceId)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "Device Already Moved!");
        return true;
    }
    DEVICE record{};
    if (!mDiscoveredDeviceList->getDevice(record, deviceId)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "mDiscoveredDeviceList->getDevice(tmpDevice, _deviceId) failed!");
        return false;
    }
    if (!mKnownDeviceList->add(record)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "mKnownDeviceList->add(tmpDevice) failed!");
        return false;
    }
    // The new record takes its place behind the connected devices. This happens before the update
    // below, so the list goes out in its final order.
    mKnownDeviceList->setPositionBehindConnected(deviceId);
    // A failure is only logged. The record is already in the known list, and stopping here would
    // leave the device in both lists.
    if (!updateListAndNoticeToApp(DLIST_KNOWN, true)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
    }
    if (!mDiscoveredDeviceList->remove(deviceId)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "mDiscoveredDeviceList->remove() failed!");
        return false;
    }
    // This update alone decides the result once the record has been removed; by then the move
    // itself is done, even if false is returned.
    const bool stored = updateListAndNoticeToApp(DLIST_DISCOVERED, true);
    if (!stored) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
    }
    return stored;
}

bool QlmHandler::checkListFullAndGetLastDevMac(std::string& lastDevMac)
{
    // Nine records are not full, ten are. False also covers a full list whose last device has no
    // id or no Bluetooth MAC, so it does not prove that there is room. lastDevMac is written only
    // when the result is true.
    if (mKnownDeviceList->getCount() < kKnownListLimit) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "Knonw Device list is not Full");
        return false;
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "Known Device List is Full.");
    std::string lastDeviceId;
    if (!mKnownDeviceList->getLastDeviceId(lastDeviceId)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "getLastDeviceId failed!");
        return false;
    }
    std::string mac;
    if (!mKnownDeviceList->findMacBTWithDeviceId(lastDeviceId, mac)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "Not Found BT Info");
        return false;
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "lastDevMac : ", mac);
    lastDevMac = mac;
    return true;
}

bool QlmHandler::moveDiscoveredToKnownWithCheckFullOnKnown(std::string deviceId)
{
    std::string mac;
    // Runs before the move, because adding and placing the new record can change which device is
    // last. The removal is only requested, and only if the MAC could be put on the request list;
    // the move below goes ahead in either case.
    if (checkListFullAndGetLastDevMac(mac) && mHdlrList.addRemoveRequestedBtList(mac)) {
        sendRemoveRequestToBtForSync();
    }
    const bool moved = moveDiscoveredToKnown(deviceId);
    if (!moved) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "moveDiscoveredToKnown() failed!");
    }
    return moved;
}

// Makes a new discovered record from one side of a known device, either wired or wireless. The
// source stays in the known list and keeps its id, so the caller has to remove it afterwards.
bool QlmHandler::cloneKnownDeviceToDiscoveredDevice(const std::string& srcDeviceId, const bool& isWiredDevice)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "_srcDeviceId:", srcDeviceId, ", _isWiredDevice:", isWiredDevice,
             ", isWirelessDevice:", !isWiredDevice);
    std::string newId;
    getNewDeviceID(newId);
    DEVICE clone{};
    setAttributeText(clone, ATTR_UNIQUE_ID, newId);
    DEVICE source{};
    if (!mKnownDeviceList->getDevice(source, srcDeviceId)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "_srcDeviceId was not found!");
        return false;
    }
    // Exactly one of the two flags is true, so a phone that is reachable both ways needs two calls
    // and gets two records.
    mKnownDeviceList->mergeData(source, clone, !isWiredDevice, isWiredDevice);
    checkPossibilityAndUpdatedDeactivated(clone);
    if (isWiredDevice) {
        for (TECHNOLOGY_e technology : kWiredCloneOrder) {
            // Support is read from the known list by the source id and set on the clone together
            // with the inserted medium. Only the SUPPORTED flag is carried over in this step, so a
            // connected session is not copied by it.
            if (mKnownDeviceList->isTechInDevIDStatusOn(srcDeviceId, technology, SESSION_STATE_SUPPORTED)) {
                clone.mSessionState[technology] |= SESSION_STATE_SUPPORTED;
                clone.mMediumState[technology] = MEDIUM_STATE_INSERTED;
            }
        }
        mKnownDeviceList->increaseSupportUpdateCountsOnWired(newId, &clone);
    }
    for (unsigned technology = 0; technology < kTechnologyCount; ++technology) {
        if (mKnownDeviceList->isPontiloTechnology(static_cast<TECHNOLOGY_e>(technology))) {
            // The confirmations start at zero again, because the clone counts as a newly found
            // device and not as one the user has already accepted.
            clone.mDataConfirmation[technology] = 0;
        }
    }
    // The counters belong to the source's connection history; a fresh record must not start with
    // them.
    mKnownDeviceList->resetUpdateCountData(clone.mConnectedUpdateCnt);
    mKnownDeviceList->resetUpdateCountData(clone.mForcedLastConnectedUpdateCnt);
    if (!mDiscoveredDeviceList->add(clone)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "mDiscoveredDeviceList->add() failed!");
        return false;
    }
    if (!updateListAndNoticeToApp(DLIST_DISCOVERED, true)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
        return false;
    }
    return true;
}

// Judges by the session flags in the list, not by asking the USB side. The first supported
// technology in kWiredOrder decides alone: if wired CarPlay is not supported and wired Android
// Auto is, but is temporarily not available, the answer is false even if wired MirrorLink is
// supported as well. With no supported wired technology the answer is false too.
bool QlmHandler::isDeviceUsbAttached(std::string deviceId, DEVICE_LIST_TYPE listType)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _listType:", number(listType));
    _DeviceList_* list = knownOrDiscovered(__func__, listType, mKnownDeviceList, mDiscoveredDeviceList);
    if (list == nullptr) {
        return false;
    }
    // Called before the loop because the loop reads TEMP_NOT_AVAILABLE. This query can therefore
    // change the list it looks at.
    list->initTempNotAvailableOfAA();
    for (TECHNOLOGY_e technology : kWiredOrder) {
        if (list->isTechInDevIDStatusOn(deviceId, technology, SESSION_STATE_SUPPORTED)) {
            return !list->isTechInDevIDStatusOn(deviceId, technology, SESSION_STATE_TEMP_NOT_AVAILABLE);
        }
    }
    return false;
}

// A phone that is on the cable and also reachable by wireless CarLife leaves two discovered
// records, each with its own id. A clone that fails ends the method before the removal, so the
// known record stays.
bool QlmHandler::moveKnownDeviceToDiscoveredOnRemove(const std::string& deviceId)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId);
    if (isDeviceUsbAttached(deviceId, DLIST_KNOWN) && !cloneKnownDeviceToDiscoveredDevice(deviceId, true)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "cloneKnownDeviceToDiscoveredDevice() USB device failed!");
        return false;
    }
    TECHNOLOGY_e carLife = TECH_MAX;
    if (mKnownDeviceList->findAvailableCarLifeTech(deviceId, carLife, false) && mUtilDevice.isTechnologyCLWL(carLife) &&
        !cloneKnownDeviceToDiscoveredDevice(deviceId, false)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "cloneKnownDeviceToDiscoveredDevice() CLWL device failed!");
        return false;
    }
    // Must follow both clones, since they read the source record from the known list by its id.
    if (!mKnownDeviceList->remove(deviceId)) {
        // The request's answer reports the failure; this is a repeat of it.
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "mKnownDeviceList->remove() failed!");
        return false;
    }
    // Only the known list is left to update; each clone has already stored and announced the
    // discovered list.
    if (!updateListAndNoticeToApp(DLIST_KNOWN, true)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "update known device list failed!");
        return false;
    }
    return true;
}

// False means either a wrong list type or no attached device. The output is cleared first, so in
// both cases it comes back empty and not with old ids.
bool QlmHandler::getUsbAttachedDeviceList(DEVICE_LIST_TYPE listType, std::list<std::string>& deviceIds)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_listType:", number(listType));
    deviceIds.clear();
    _DeviceList_* list = knownOrDiscovered(__func__, listType, mKnownDeviceList, mDiscoveredDeviceList);
    if (list == nullptr) {
        return false;
    }
    // The ids are collected before any check, because isDeviceUsbAttached works on the same list
    // and calls a method on it that may change its records while the loop would still be walking
    // through them.
    std::list<std::string> ids;
    for (const DEVICE& device : list->mDevices) {
        ids.push_back(getAttributeText(device, ATTR_UNIQUE_ID));
    }
    for (const std::string& id : ids) {
        // A record without an id cannot be looked up, so it is left out.
        if (!id.empty() && isDeviceUsbAttached(id, listType)) {
            deviceIds.push_back(id);
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "usb attached deviceId:", id);
        }
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "number of usb attached devices: ", deviceIds.size());
    return !deviceIds.empty();
}
