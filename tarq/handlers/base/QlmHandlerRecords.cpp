// Merging the two records of one phone and the small record updates: priority, update
// counters, last-connected twins, friendly names and data confirmations.
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/HandlerLog.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/runtime/event/EventController.h"
#include "tarq/runtime/event/EventCore.h"

using namespace handler_log;
using vosk::kErr;
using vosk::kWarn;

// The pending entries of the removed id are moved to the maintained id, so that no answer or
// time-out of a request of the phone is lost with the id.
bool QlmHandler::mergeDevice(const std::string& srcDeviceId, const std::string& destDeviceId, const DeviceMerge& how)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "_srcDeviceId:", srcDeviceId, ", _destDeviceId:", destDeviceId,
             ", _onlyWifiData:", how.onlyWifiData, ", _updateDeviceId:", how.updateDeviceId,
             ", _syncLastConnectedBetweenHfpAndCP:", how.syncLastConnectedBetweenHfpAndCP);
    if (!mKnownDeviceList->merge(srcDeviceId, destDeviceId, how)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "merge() failed! Return!");
        return false;
    }
    const std::string removedDeviceId = how.updateDeviceId ? destDeviceId : srcDeviceId;
    const std::string maintainedDeviceId = how.updateDeviceId ? srcDeviceId : destDeviceId;
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "removedDeviceId:", removedDeviceId,
             ", maintainedDeviceId:", maintainedDeviceId);
    mHdlrList.renameDeviceInPendingLists(removedDeviceId, maintainedDeviceId);
    if (!mUtilEvent.pushAndNotify(
            THREAD_COMMUNICATOR,
            std::make_unique<EventNoticeToCore>(TECH_MAX, CHANGED_DEVICE_ID, removedDeviceId, maintainedDeviceId),
            false)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "pushAndNotify(CHANGED_DEVICE_ID) to Core failed!");
    }
    if (!sendEventNoticeToApp(CHANGED_DEVICE_ID, removedDeviceId, maintainedDeviceId)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "sendEventNoticeToApp(CHANGED_DEVICE_ID) to App failed!()");
    }
    if (mKnownDeviceList->isTechnologyConnected(maintainedDeviceId, TECH_ANDROIDAUTO_WIRED) &&
        mKnownDeviceList->isTechnologyConnected(maintainedDeviceId, TECH_A2DP_AVRCP)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "AAWD and A2DP connected, then disconnect A2DP");
        if (!mUtilEvent.pushAndNotify(
                THREAD_POLICY_MANAGER,
                std::make_unique<EventActionFromController>(VOSK_ACT_DISCONNECT, maintainedDeviceId, TECH_A2DP_AVRCP),
                false)) {
            TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "pushAndNotify(DO_SESSION_DISCONNECT, A2DP) failed!");
        }
    }
    return true;
}

bool QlmHandler::checkDeviceNeedToSendResponseInAsync(std::string deviceId, TARQ_REQUEST_TYPE_e reqType)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "_deviceId:", deviceId, ", _reqType:", number(reqType));
    if (!mFuncToCheckDeviceInRequest) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "mFuncToCheckDeviceInRequest is nullptr! Return!");
        return false;
    }
    unsigned code = 0;
    if (!mFuncToCheckDeviceInRequest(deviceId, reqType, code)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "mFuncToCheckDeviceInRequest() is false. Return.");
        return false;
    }
    switch (reqType) {
    case REQ_TYPE_CLIENT:
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "Extracted request:", getAppRequestName(static_cast<APP_REQUEST_e>(code)));
        return code == APPREQ_TECHNOLOGY_START || code == APPREQ_TECHNOLOGY_STOP || code == APPREQ_DEVICE_DELETE;
    case REQ_TYPE_RECONNECTOR:
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO,
                 "Extracted request:", getReconnectorRequestName(static_cast<RECONNECTOR_REQUEST_e>(code)));
        return code == REC_REQ_START;
    case REQ_TYPE_CONTROLLER:
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO,
                 "Extracted request:", getControllerRequestName(static_cast<CONTROLLER_REQUEST_e>(code)));
        return code == CON_REQ_STOP;
    default:
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "Unexpected _reqType!");
        return false;
    }
}

bool QlmHandler::onPrioritize(std::string devInfo, DEV_PRIORITY_Type type)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_devInfo:", devInfo);
    std::string deviceId = devInfo;
    if (!mUtil.isDeviceIdValid(devInfo) && !mKnownDeviceList->findDeviceWithMacBT(devInfo, deviceId)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "findDeviceWithMacBT() failed!");
        return false;
    }
    if (mKnownDeviceList->setPriority(deviceId, type) != VOSKRES_SUCCESS) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "setPriority() failed!");
        return false;
    }
    const bool stored = updateListAndNoticeToApp(DLIST_KNOWN, true);
    if (!stored) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
    }
    return stored;
}

bool QlmHandler::increaseUpdateCntOnFirstCnt(std::string deviceId, TECHNOLOGY_e technology)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology));
    mKnownDeviceList->increaseSupportUpdateCnt(deviceId, technology);
    const bool stored = updateListAndNoticeToApp(DLIST_KNOWN, true);
    if (!stored) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
    }
    return stored;
}

void QlmHandler::updateLastConnectedOnPairTech(std::string deviceId, TECHNOLOGY_e technology, bool onoff)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _onoff:", onoff);
    if (!mKnownDeviceList->isPontiloTechnology(technology)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "Unknown Tech :", text(technology));
        return;
    }
    const TECHNOLOGY_e twin = otherMediumTwin(technology);
    if (mKnownDeviceList->isTechInDevIDStatusOn(deviceId, twin, SESSION_STATE_SUPPORTED)) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "Pair Tech is supported. Update last_connected :", text(twin));
        mKnownDeviceList->updateSessionState(deviceId, twin, SESSION_STATE_LAST_CONNECTED, onoff);
    }
}

bool QlmHandler::onFriendlyNameReceive(std::string friendlyName, std::string srcInfo, TECHNOLOGY_e technology)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_friendlyName:", friendlyName, ", _srcInfo:", srcInfo,
             ", _technology:", text(technology));
    if (friendlyName.empty()) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_WARN, kWarn, "friendlyName is empty.");
        return false;
    }
    std::string deviceId;
    _DeviceList_* list = nullptr;
    DEVICE_LIST_TYPE listType = DLIST_KNOWN;
    if (mDiscoveredDeviceList->findDeviceIdWithKey(deviceId, srcInfo)) {
        mDiscoveredDeviceList->increaseSupportUpdateCnt(deviceId, technology);
        list = mDiscoveredDeviceList;
        listType = DLIST_DISCOVERED;
    } else if (mKnownDeviceList->findDeviceIdWithKey(deviceId, srcInfo)) {
        list = mKnownDeviceList;
    } else {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "findDeviceIdWithKey() failed! Return!");
        return false;
    }
    switch (list->updateFriendlyName(deviceId, technology, friendlyName)) {
    case _DeviceList_::NameUpdate::kStored:
        return updateListAndNoticeToApp(listType, true);
    case _DeviceList_::NameUpdate::kSame:
        // Nothing changed: nothing to store, and no notice for the applications.
        return true;
    case _DeviceList_::NameUpdate::kRefused:
        break;
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "updateFriendlyName() failed!");
    return false;
}

bool QlmHandler::setDataConfirmation(std::string deviceId, TECHNOLOGY_e technology, bool confirmed)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_deviceId:", deviceId, ", _technology:", text(technology),
             ", _confirmed:", confirmed);
    _DeviceList_* list = findListOfDevice(deviceId, true);
    if (list == nullptr) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "find device failed! _deviceId:", deviceId);
        return false;
    }
    return list->setDataConfirmation(deviceId, technology, confirmed);
}
