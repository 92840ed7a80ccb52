// Every change of a device list ends in updateListAndNoticeToApp: store, rewrite the
// known-devices file, post the list notice. The write never waits for the clients: they copy
// the published lists under their sequence counters, which a write never waits on, and the
// handshake of the notices (a client gets the next list notice once the clients answered the one
// before) is kept by the communicator, which holds a list notice while a confirmation round
// runs. A client that left, died or is slow thus delays at most the next notice, never a write.
#include "common/Settings.h"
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
    if (listType == DLIST_KNOWN) {
        if (!mKnownDeviceList->updateList(syncToFile || mStoreRetryKey != kNoHandlerTimer)) {
            keepUnstoredKnownList_l();
        }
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
    return false;
}

int QlmHandler::storeRetryMs()
{
    return zorv::positiveSetting("TARQ_STORE_RETRY_MS", kStoreRetryMs);
}

// The store refused the known list (its disk is full, its file cannot be written): the list is
// kept as it is and written whole again every storeRetryMs(), and with every later change, until
// the store takes it. Nothing of it is lost while the daemon runs; what a kill meanwhile loses,
// the log says.
void QlmHandler::keepUnstoredKnownList_l()
{
    if (mStoreRetryKey != kNoHandlerTimer) {
        return;
    }
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_ERROR, kErr, "The known list is not stored! It is kept and stored again every ",
             storeRetryMs(), " ms until the store takes it.");
    mStoreRetryKey = startRequestTimer(static_cast<QLM_MSG_TIMER_e>(kStoreRetryMessage), storeRetryMs(),
                                       "keepUnstoredKnownList_l");
}

bool QlmHandler::retryStoringKnownList_l(HandlerTimerKey key)
{
    if (key != mStoreRetryKey) {
        TARQ_LOG(TARQ_HANDLER, DLT_LOG_DEBUG, "Expiry of a stopped timer. Drop it!");
        return false;
    }
    if (!mKnownDeviceList->updateList(true)) {
        mStoreRetryKey = startRequestTimer(static_cast<QLM_MSG_TIMER_e>(kStoreRetryMessage), storeRetryMs(),
                                           "retryStoringKnownList_l");
        return false;
    }
    mStoreRetryKey = kNoHandlerTimer;
    TARQ_LOG(TARQ_HANDLER, DLT_LOG_INFO, "The known list is stored again.");
    return true;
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
