// Notices to the application clients and their confirmation of the list notices.
#include "tarq/communicator/CommunicatorLog.h"
#include "tarq/communicator/QlmCommunicator.h"
#include "tarq/communicator/QlmCommunicatorStubImpl.h"
#include "tarq/communicator/QlmSyncher.h"
#include "tarq/runtime/event/Events.h"

namespace {

using vosk::kErr;
using vosk::kWarn;
using communicator_log::address;

} // namespace

bool QlmCommunicator::processMessageNoticeToApp_l(QlmEvent* _pEvent)
{
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "");
    int notice = 0;
    int technology = TECH_MAX;
    bool onlyNew = false;
    std::string info1;
    std::string info2;
    std::shared_ptr<std::list<DEVICE>> devices;
    _pEvent->getNoticeToApp(notice, info1, info2, devices, technology, onlyNew);

    if (mAppList.empty()) {
        TARQ_LOG(COMM, DLT_LOG_WARN, kWarn, "(mAppList.size() == 0) is true. Return!");
        if (isListNotice(notice)) {
            TARQ_LOG(COMM, DLT_LOG_INFO, "Release waiting before return.");
            mQlmSyncher->handleForcedRelease();
        }
        return true;
    }
    if (onlyNew && notice == UPDATED_KNOWN_LIST) {
        TARQ_LOG(COMM, DLT_LOG_INFO, "send known to new ones only..");
        if (!sendKnownToNewClients_l(static_cast<VOSK_NOTICE_e>(notice), devices.get(), info1)) {
            mQlmSyncher->handleForcedRelease();
        }
        return true;
    }
    mStub->sendNoticeToApps(mAppList, static_cast<VOSK_NOTICE_e>(notice), devices.get(), info1, info2,
                            static_cast<unsigned>(technology));
    if (isListNotice(notice)) {
        TARQ_LOG(COMM, DLT_LOG_DEBUG,
                 "eNotice is known or discovered. Set timer to received confirm from client");
        // The round starts once every client has its notice on the way, so that no client waits
        // for the round's copy of the clients and its timer. Every confirmation still finds the
        // round running: each comes to this thread as an event of its own, after this one.
        mQlmSyncher->start(mAppList, false);
    }
    return true;
}

void QlmCommunicator::tellUnregistered_l(const QlmClientInfo& _client)
{
    TARQ_LOG(COMM, DLT_LOG_WARN, kWarn, "Unregistered, told to register again: ", _client.mName);
    mErasedAppList.push_back(_client);
    std::string name = _client.mName;
    std::string none;
    mStub->sendNoticeToApp(name, _client.mDBusId, UNREGISTERED_CLIENT, nullptr, name, none, TECH_MAX);
}

bool QlmCommunicator::sendKnownToNewClients_l(VOSK_NOTICE_e _notice, std::list<DEVICE>* _deviceList,
                                              const std::string& _info1)
{
    TARQ_LOG(COMM, DLT_LOG_INFO, "");
    std::vector<QlmClientInfo> newClients;
    for (QlmClientInfo& client : mAppList) {
        if (!client.mKnownListNotified) {
            client.mKnownListNotified = true;
            newClients.push_back(client);
        }
    }
    if (newClients.empty()) {
        TARQ_LOG(COMM, DLT_LOG_WARN, kWarn, "newClients is empty! Return!");
        return false;
    }
    for (const QlmClientInfo& client : newClients) {
        TARQ_LOG(COMM, DLT_LOG_INFO, "newIt.mName:", client.mName,
                 ", newIt.mDBusId:", address(client.mDBusId));
    }
    std::string info1 = _info1;
    std::string info2;
    mStub->sendNoticeToApps(newClients, _notice, _deviceList, info1, info2, 0);
    // As for every list notice, the round starts once the notices are on their way.
    mQlmSyncher->start(newClients, true);
    return true;
}

bool QlmCommunicator::processMessageInformFromApp_l(QlmEvent* _pEvent)
{
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "");
    auto* inform = dynamic_cast<EventInformFromApp*>(_pEvent);
    if (inform == nullptr) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "pEvent is nullptr! return false");
        return false;
    }
    std::shared_ptr<ClientId> clientId;
    int appInfo = 0;
    std::string clientName;
    std::string param2;
    inform->getInformFromApp(clientId, appInfo, clientName, param2);
    const std::string sender = clientId != nullptr ? clientId->mSenderId : std::string();
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "eClientId:", address(clientId), " mSenderId:", sender,
             ", appInfo:", appInfo, ", clientName:", clientName);
    if (appInfo != APPINFO_DATA_CONFIRMATION) {
        TARQ_LOG(COMM, DLT_LOG_ERROR, kErr, "Un-expected appInfo!");
        return false;
    }
    return mQlmSyncher->handleRcvConfirmed(sender, clientName);
}
