// The controller's clearing steps (last-connected marks, device lists) and its connect step.
#include <algorithm>

#include "common/DeviceEnums.h"
#include "common/DeviceText.h"
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/policy/ControllerLog.h"
#include "tarq/policy/QlmController.h"

namespace {

using controller_log::tag;
using vosk::kErr;
using vosk::kWarn;

} // namespace

// Takes the CLEAR_LAST_CONNECTED bit before working, so a resumed run does not repeat the step
// unless clearLastConnectedInfo_l() puts the bit back. True lets the run go on; false comes back
// when the work was handed to a nested run and also when the list update fails.
bool QlmController::processClearLastConnectedInfo_l()
{
    if (!checkAndRemoveControlMode_l(CLEAR_LAST_CONNECTED)) {
        return true;
    }
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_INFO, "Clear last connected info");
    if (!clearLastConnectedInfo_l()) {
        return false;
    }
    // Comes after the marks have changed, so that the update carries the new state. When it fails,
    // the marks in memory are already cleared and the bit is already gone.
    if (!mpHandler->updateListAndNoticeToApp(DLIST_KNOWN, true)) {
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed! Return!");
        return false;
    }
    return true;
}

// Sessions of the controlled technologies go down first, and only then are the marks cleared. With
// one connected session, the first pass requests its disconnect through a nested run and returns
// false; the next pass finds that session already asked for, gets false from the check and reaches
// the loop below.
bool QlmController::clearLastConnectedInfo_l()
{
    if (checkDisconnectTechOnControl_l()) {
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_INFO, "checkDisconnectTechOnControl_l() true");
        // The caller has already removed this bit, so it must be set again or the nested run would
        // disconnect and never come back to the clearing. The disconnect bits were set by the
        // check itself.
        addControlModeInPocessingControlMode_l(CLEAR_LAST_CONNECTED);
        processControlModeForRecursiveCall_l();
        return false;
    }
    const uint32_t mask = mProcessingControlMode->mControlTechnology;
    const bool all = isAllTechnologies_l(mask);
    // Iterates by reference, because the marks are changed in the known list itself.
    for (DEVICE& device : QlmKnownDeviceList::getInstance()->mDevices) {
        const std::string deviceId = getAttributeText(device, ATTR_UNIQUE_ID);
        if (deviceId.empty()) {
            continue;
        }
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_INFO, "clearLastConnectedInfo_l(). Device info :", deviceId);
        for (const auto& record : mControlTechnologyList) {
            // A mask that stands for all technologies accepts every record; otherwise only the
            // records the mask covers are touched, and the others keep their mark.
            if (all) {
                TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_INFO, "All Technology case");
            } else if (isCovered_l(*record, mask)) {
                TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_INFO, "Technology is matched. - ", record->mTechnology);
            } else {
                continue;
            }
            // Drops just the last-connected bit: a state of CONNECTED plus LAST_CONNECTED becomes
            // CONNECTED, so a live session is still seen as live. The cast brings the complement,
            // which is computed as an int, back to the width of the mask.
            device.mSessionState[record->mTechnology] &= static_cast<uint8_t>(~SESSION_STATE_LAST_CONNECTED);
        }
    }
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_INFO, "clearLastConnectedInfo_l(). Device loop done");
    return true;
}

bool QlmController::processClearDeviceList_l()
{
    // Held back until Bluetooth has answered its factory reset.
    if (checkPostControl(FUNC_FACTORY_RESET, false)) {
        // Returns before the CLEAR_DEVICE_LIST bit is taken, so the bit stays set for a later run.
        // The false argument leaves the factory reset item in the post-control queue.
        return true;
    }
    if (!checkAndRemoveControlMode_l(CLEAR_DEVICE_LIST)) {
        return true;
    }
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_DEBUG, "Clear device list");
    return clearDeviceList_l();
}

// The order matters: the discovered list is reduced first, then the known devices attached by USB
// are copied into it, and only then is the known list emptied. Copying earlier would expose the
// copies to the clearing of the discovered list; copying later would find no known device left.
bool QlmController::clearDeviceList_l()
{
    TECHNOLOGY_e technology = TECH_MAX;
    std::string deviceId;
    if (QlmKnownDeviceList::getInstance()->getInfoForPontiloOnConnected(technology, deviceId)) {
        if (!mProcessingControlMode->mClearListDisconnectRequested) {
            // Ask once; should the session still be up afterwards, the lists are cleared anyway.
            mProcessingControlMode->mClearListDisconnectRequested = true;
            // Both bits are needed, since the caller has already taken CLEAR_DEVICE_LIST. The flag
            // set above lives in the control mode, so it is still set when this step runs again.
            addControlModeInPocessingControlMode_l(DISCONNECT_PROJECTION | CLEAR_DEVICE_LIST);
            processControlModeForRecursiveCall_l();
            return false;
        }
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_WARN, kWarn,
                 "Projection is still connected. Clear the lists anyway. deviceId:", deviceId);
    }
    if (!clearDiscoveredDeviceList_l()) {
        return false;
    }
    std::list<std::string> usbAttachedKnown;
    if (mpHandler->getUsbAttachedDeviceList(DLIST_KNOWN, usbAttachedKnown)) {
        for (const std::string& id : usbAttachedKnown) {
            // A failed copy is logged and the loop goes on; it does not hold back the clearing of
            // the known list.
            if (!mpHandler->cloneKnownDeviceToDiscoveredDevice(id, true)) {
                TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_ERROR, kErr,
                         "cloneKnownDeviceToDiscoveredDevice() failed!during FactoryReset.ClearDevList()");
            }
        }
    }
    if (!QlmKnownDeviceList::getInstance()->clear()) {
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_ERROR, kErr, "mpHandler->mKnownDeviceList->clear() failed! Return!");
        return false;
    }
    if (!mpHandler->updateListAndNoticeToApp(DLIST_KNOWN, true)) {
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed! Return!");
        return false;
    }
    return true;
}

// The discovered list keeps the devices attached by USB; everything else leaves it.
bool QlmController::clearDiscoveredDeviceList_l()
{
    QlmDiscoverdDeviceList* discovered = QlmDiscoverdDeviceList::getInstance();
    std::list<std::string> usbAttached;
    // With USB ids at hand the list is filtered entry by entry; when the call returns false, the
    // whole list is cleared instead. For devices A, B and C with B on USB, A and C are erased and
    // B stays.
    if (mpHandler->getUsbAttachedDeviceList(DLIST_DISCOVERED, usbAttached)) {
        for (auto it = discovered->mDevices.begin(); it != discovered->mDevices.end();) {
            const std::string id = getAttributeText(*it, ATTR_UNIQUE_ID);
            if (std::find(usbAttached.begin(), usbAttached.end(), id) != usbAttached.end()) {
                TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_INFO, "This is usbAttached device. Keep it in DDL:", id);
                ++it;
            } else {
                TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_INFO, "This is BT device, remove it from DDL:", id);
                // erase() invalidates the iterator and returns the next one, so only the branch
                // that keeps a device may advance it.
                it = discovered->mDevices.erase(it);
            }
        }
    } else if (!discovered->clear()) {
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_ERROR, kErr, "mpHandler->mDiscoveredDeviceList->clear() failed! Return!");
        return false;
    }
    if (!mpHandler->updateListAndNoticeToApp(DLIST_DISCOVERED, true)) {
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed! Return!");
        return false;
    }
    return true;
}

bool QlmController::processConnectTechnology_l()
{
    if (!checkAndRemoveControlMode_l(CONNECT_TECHNOLOGY)) {
        return true;
    }
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_INFO, "Request to connect a technology");
    // The result is inverted on purpose: a posted connect gives false, which ends the run until
    // its result arrives, while a connect that could not be posted gives true, so the remaining
    // steps are not held up.
    return !connectTechnology_l();
}

bool QlmController::connectTechnology_l()
{
    const uint32_t mask = mProcessingControlMode->mControlTechnology;
    TECHNOLOGY_e technology = TECH_MAX;
    // The first covered record in list order wins, so a mask covering several technologies still
    // connects just one. TECH_MAX remains when none is covered and is rejected below.
    for (const auto& record : mControlTechnologyList) {
        if (isCovered_l(*record, mask)) {
            TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_INFO, "ControlTechnology is matched");
            technology = record->mTechnology;
            break;
        }
    }
    const std::string deviceId = mProcessingControlMode->mDeviceId;
    VOSK_ACTION_e action = VOSK_ACT_CONNECT;
    QlmKnownDeviceList* known = QlmKnownDeviceList::getInstance();
    // Wired CarPlay takes a different action when the same device already has a wired iAP2 session
    // but no wired CarPlay session; every other case uses the plain connect.
    if (technology == TECH_CARPLAY_WIRED && !known->isTechnologyConnected(deviceId, TECH_CARPLAY_WIRED) &&
        known->isTechnologyConnected(deviceId, TECH_IAP2_WIRED)) {
        action = VOSK_ACT_CONNECT_OVER_IAP2;
    }
    TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_INFO, "Extracted deviceId:", deviceId, ", technology:", technology);
    if (deviceId.empty() || technology == TECH_MAX) {
        TARQ_LOG(TARQ_CONTROLLER, DLT_LOG_ERROR, kErr, "Invalid deviceId or technology! Return!");
        return false;
    }
    return postActionFromController_l(action, deviceId, technology);
}
