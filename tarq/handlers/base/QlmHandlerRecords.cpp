// Merging the two records of one phone and the small record updates: priority, update
// counters, last-connected twins, friendly names and data confirmations.
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/HandlerLog.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/runtime/event/EventController.h"
#include "tarq/runtime/event/EventCore.h"

using namespace handler_log;

// The pending entries of the removed id are moved to the maintained id, so that no answer or
// time-out of a request of the phone is lost with the id.
bool QlmHandler::mergeDevice(const std::string& srcDeviceId, const std::string& destDeviceId,
                             const bool& onlyWifiData, const bool& updateDeviceId,
                             const bool& syncLastConnectedBetweenHfpAndCP)
{
    info(__func__, "_srcDeviceId:", srcDeviceId, ", _destDeviceId:", destDeviceId, ", _onlyWifiData:", onlyWifiData,
         ", _updateDeviceId:", updateDeviceId, ", _syncLastConnectedBetweenHfpAndCP:",
         syncLastConnectedBetweenHfpAndCP);
    if (!mKnownDeviceList->merge(srcDeviceId, destDeviceId, onlyWifiData, updateDeviceId,
                                 syncLastConnectedBetweenHfpAndCP)) {
        error(__func__, "merge() failed! Return!");
        return false;
    }
    const std::string removedDeviceId = updateDeviceId ? destDeviceId : srcDeviceId;
    const std::string maintainedDeviceId = updateDeviceId ? srcDeviceId : destDeviceId;
    info(__func__, "removedDeviceId:", removedDeviceId, ", maintainedDeviceId:", maintainedDeviceId);
    mHdlrList.renameDeviceInPendingLists(removedDeviceId, maintainedDeviceId);
    if (!mUtilEvent.pushAndNotify(
            THREAD_COMMUNICATOR,
            std::make_unique<EventNoticeToCore>(TECH_MAX, CHANGED_DEVICE_ID, removedDeviceId, maintainedDeviceId),
            false)) {
        error(__func__, "pushAndNotify(CHANGED_DEVICE_ID) to Core failed!");
    }
    if (!sendEventNoticeToApp(CHANGED_DEVICE_ID, removedDeviceId, maintainedDeviceId)) {
        error(__func__, "sendEventNoticeToApp(CHANGED_DEVICE_ID) to App failed!()");
    }
    if (mKnownDeviceList->isTechnologyConnected(maintainedDeviceId, TECH_ANDROIDAUTO_WIRED) &&
        mKnownDeviceList->isTechnologyConnected(maintainedDeviceId, TECH_A2DP_AVRCP)) {
        info(__func__, "AAWD and A2DP connected, then disconnect A2DP");
        if (!mUtilEvent.pushAndNotify(
                THREAD_POLICY_MANAGER,
                std::make_unique<EventActionFromController>(VOSK_ACT_DISCONNECT, maintainedDeviceId, TECH_A2DP_AVRCP),
                false)) {
            error(__func__, "pushAndNotify(DO_SESSION_DISCONNECT, A2DP) failed!");
        }
    }
    return true;
}

bool QlmHandler::checkDeviceNeedToSendResponseInAsync(std::string deviceId, TARQ_REQUEST_TYPE_e reqType)
{
    info(__func__, "_deviceId:", deviceId, ", _reqType:", number(reqType));
    if (!mFuncToCheckDeviceInRequest) {
        error(__func__, "mFuncToCheckDeviceInRequest is nullptr! Return!");
        return false;
    }
    unsigned code = 0;
    if (!mFuncToCheckDeviceInRequest(deviceId, reqType, code)) {
        info(__func__, "mFuncToCheckDeviceInRequest() is false. Return.");
        return false;
    }
    switch (reqType) {
    case REQ_TYPE_CLIENT:
        info(__func__, "Extracted request:", getAppRequestName(static_cast<APP_REQUEST_e>(code)));
        return code == APPREQ_TECHNOLOGY_START || code == APPREQ_TECHNOLOGY_STOP || code == APPREQ_DEVICE_DELETE;
    case REQ_TYPE_RECONNECTOR:
        info(__func__, "Extracted request:", getReconnectorRequestName(static_cast<RECONNECTOR_REQUEST_e>(code)));
        return code == REC_REQ_START;
    case REQ_TYPE_CONTROLLER:
        info(__func__, "Extracted request:", getControllerRequestName(static_cast<CONTROLLER_REQUEST_e>(code)));
        return code == CON_REQ_STOP;
    default:
        error(__func__, "Unexpected _reqType!");
        return false;
    }
}

bool QlmHandler::onPrioritize(std::string devInfo, DEV_PRIORITY_Type type)
{
    info(__func__, "_devInfo:", devInfo);
    std::string deviceId = devInfo;
    if (!mUtil.isDeviceIdValid(devInfo) && !mKnownDeviceList->findDeviceWithMacBT(devInfo, deviceId)) {
        error(__func__, "findDeviceWithMacBT() failed!");
        return false;
    }
    if (mKnownDeviceList->setPriority(deviceId, type) != VOSKRES_SUCCESS) {
        error(__func__, "setPriority() failed!");
        return false;
    }
    const bool stored = updateListAndNoticeToApp(DLIST_KNOWN, true);
    if (!stored) {
        error(__func__, "updateListAndNoticeToApp() failed!");
    }
    return stored;
}

bool QlmHandler::increaseUpdateCntOnFirstCnt(std::string deviceId, TECHNOLOGY_e technology)
{
    info(__func__, "_deviceId:", deviceId, ", _technology:", text(technology));
    mKnownDeviceList->increaseSupportUpdateCnt(deviceId, technology);
    const bool stored = updateListAndNoticeToApp(DLIST_KNOWN, true);
    if (!stored) {
        error(__func__, "updateListAndNoticeToApp() failed!");
    }
    return stored;
}

void QlmHandler::updateLastConnectedOnPairTech(std::string deviceId, TECHNOLOGY_e technology, bool onoff)
{
    info(__func__, "_deviceId:", deviceId, ", _technology:", text(technology), ", _onoff:", onoff);
    if (!mKnownDeviceList->isPontiloTechnology(technology)) {
        warn(__func__, "Unknown Tech :", text(technology));
        return;
    }
    const TECHNOLOGY_e twin = static_cast<TECHNOLOGY_e>(technology % 2 == 0 ? technology + 1 : technology - 1);
    if (mKnownDeviceList->isTechInDevIDStatusOn(deviceId, twin, SESSION_STATE_SUPPORTED)) {
        info(__func__, "Pair Tech is supported. Update last_connected :", text(twin));
        mKnownDeviceList->updateSessionState(deviceId, twin, SESSION_STATE_LAST_CONNECTED, onoff);
    }
}

bool QlmHandler::onFriendlyNameReceive(std::string friendlyName, std::string srcInfo, TECHNOLOGY_e technology)
{
    info(__func__, "_friendlyName:", friendlyName, ", _srcInfo:", srcInfo, ", _technology:", text(technology));
    if (friendlyName.empty()) {
        warn(__func__, "friendlyName is empty.");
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
        error(__func__, "findDeviceIdWithKey() failed! Return!");
        return false;
    }
    if (!list->updateFriendlyName(deviceId, technology, friendlyName)) {
        error(__func__, "updateFriendlyName() failed!");
        return false;
    }
    return updateListAndNoticeToApp(listType, true);
}

bool QlmHandler::setDataConfirmation(std::string deviceId, TECHNOLOGY_e technology, bool confirmed)
{
    info(__func__, "_deviceId:", deviceId, ", _technology:", text(technology), ", _confirmed:", confirmed);
    _DeviceList_* list = findListOfDevice(deviceId, true);
    if (list == nullptr) {
        error(__func__, "find device failed! _deviceId:", deviceId);
        return false;
    }
    return list->setDataConfirmation(deviceId, technology, confirmed);
}
