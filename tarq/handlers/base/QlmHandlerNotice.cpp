// Every change of a device list ends in updateListAndNoticeToApp: store, rewrite the
// known-devices file, post the list notice. The next list update waits for the clients'
// confirmation of the previous notice (the logic-status gate of QlmUtil, at most 5 s).
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/base/HandlerLog.h"
#include "tarq/handlers/base/QlmHandler.h"
#include "tarq/runtime/event/EventApp.h"
#include "tarq/runtime/event/EventCore.h"
#include "tarq/runtime/event/EventMedium.h"

using namespace handler_log;
using vosk::kErr;

bool QlmHandler::updateListAndNoticeToApp(DEVICE_LIST_TYPE listType, bool syncToFile)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_listType:", number(listType), ", _syncToFile:", syncToFile);
    mUtil.setLogicStatus(LSTATUS_LIST_UPDATING);
    if (listType == DLIST_KNOWN) {
        mKnownDeviceList->updateList(syncToFile);
        mKnownDeviceList->updateSharedMemoryWithDummy();
        if (sendEventNoticeToApp(UPDATED_KNOWN_LIST, "")) {
            return true;
        }
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "sendEventNoticeToApp(K) failed!");
    } else if (listType == DLIST_DISCOVERED) {
        mDiscoveredDeviceList->updateList(true);
        if (sendEventNoticeToApp(UPDATED_DISCOVERED_LIST, "")) {
            return true;
        }
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "sendEventNoticeToApp(D) failed!");
    } else {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "Unexpected _listType");
    }
    mUtil.setLogicStatus(LSTATUS_READY);
    return false;
}

namespace {

// The records of the list that a list notice carries; none for other notices.
std::shared_ptr<std::list<DEVICE>> recordsOf(VOSK_NOTICE_e notice, QlmKnownDeviceList* known,
                                             QlmDiscoverdDeviceList* discovered)
{
    if (notice == UPDATED_KNOWN_LIST) {
        return std::make_shared<std::list<DEVICE>>(known->mDevices);
    }
    if (notice == UPDATED_DISCOVERED_LIST) {
        return std::make_shared<std::list<DEVICE>>(discovered->mDevices);
    }
    return nullptr;
}

} // namespace

bool QlmHandler::sendEventNoticeToApp(VOSK_NOTICE_e notice, std::string info)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "_notice:", number(notice), ", _info:", info);
    auto records = recordsOf(notice, mKnownDeviceList, mDiscoveredDeviceList);
    return mUtilEvent.pushAndNotify(
        THREAD_COMMUNICATOR,
        std::make_unique<EventNoticeToApp>(notice, info, "", std::move(records), TECH_MAX, false), false);
}

bool QlmHandler::sendEventNoticeToApp(VOSK_NOTICE_e notice, std::string info1, std::string info2)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "_notice:", number(notice), ", _info1:", info1, ", _info2:", info2);
    return mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR,
                                    std::make_unique<EventNoticeToApp>(notice, info1, info2, nullptr, TECH_MAX, false),
                                    false);
}

bool QlmHandler::sendEventCheckFuncOpModeDoneToApp(VOSK_FUNC_ITEM_e item, VOSK_RESULT_e result)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG);
    return mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR, std::make_unique<EventCheckFuncOpModeDone>(item, result),
                                    false);
}

bool QlmHandler::sendEventRequestDoneToCore(CORE_REQUEST_e request, VOSK_RESULT_e result, std::string info,
                                            CLIENT_TYPE_e client)
{
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG);
    return mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR,
                                    std::make_unique<EventRequestDoneToCore>(request, result, info, client), false);
}
