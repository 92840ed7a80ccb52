// Notices to the application clients and their confirmation of the list notices.
#include "tarq/communicator/CommunicatorLog.h"
#include "tarq/communicator/QlmCommunicator.h"
#include "tarq/communicator/QlmCommunicatorStubImpl.h"
#include "tarq/communicator/QlmSyncher.h"
#include "tarq/runtime/event/Events.h"

#include <algorithm>

namespace {

using vosk::kErr;
using vosk::kWarn;
using communicator_log::address;

} // namespace

bool QlmCommunicator::processMessageNoticeToApp_l(QlmEvent* _pEvent)
{
    TARQ_LOG(COMM, DLT_LOG_DEBUG, "");
    AppNotice notice;
    _pEvent->getNoticeToApp(notice.notice, notice.info1, notice.info2, notice.devices, notice.technology,
                            notice.onlyNew);
    // The list is written already; only its notice waits for the clients' answers to the one
    // before, so that no client, whether it left, died or is slow, holds the list's writer.
    if (isListNotice(notice.notice)) {
        holdListNotice_l(std::move(notice));
        sendHeldListNotices_l();
        return true;
    }
    sendNoticeToApps_l(notice);
    return true;
}

void QlmCommunicator::sendNoticeToApps_l(AppNotice& _notice)
{
    const int notice = _notice.notice;
    if (mAppList.empty()) {
        TARQ_LOG(COMM, DLT_LOG_WARN, kWarn, "(mAppList.size() == 0) is true. Return!");
        if (isListNotice(notice)) {
            TARQ_LOG(COMM, DLT_LOG_INFO, "Release waiting before return.");
            mQlmSyncher->handleForcedRelease();
        }
        return;
    }
    if (_notice.onlyNew && notice == UPDATED_KNOWN_LIST) {
        TARQ_LOG(COMM, DLT_LOG_INFO, "send known to new ones only..");
        if (!sendKnownToNewClients_l(static_cast<VOSK_NOTICE_e>(notice), _notice.devices.get(), _notice.info1)) {
            mQlmSyncher->handleForcedRelease();
        }
        return;
    }
    mStub->sendNoticeToApps(mAppList, static_cast<VOSK_NOTICE_e>(notice), _notice.devices.get(), _notice.info1,
                            _notice.info2, static_cast<unsigned>(_notice.technology));
    if (isListNotice(notice)) {
        TARQ_LOG(COMM, DLT_LOG_DEBUG,
                 "eNotice is known or discovered. Set timer to received confirm from client");
        // The round starts once every client has its notice on the way, so that no client waits
        // for the round's copy of the clients and its timer. Every confirmation still finds the
        // round running: each comes to this thread as an event of its own, after this one.
        mQlmSyncher->start(mAppList, false);
    }
}

void QlmCommunicator::holdListNotice_l(AppNotice&& _notice)
{
    // The clients read the list itself when its notice comes: a newer notice of the same list
    // stands for an older one still held.
    const auto same = std::find_if(mHeldListNotices.begin(), mHeldListNotices.end(), [&](const AppNotice& _held) {
        return _held.notice == _notice.notice && _held.onlyNew == _notice.onlyNew;
    });
    if (same != mHeldListNotices.end()) {
        TARQ_LOG(COMM, DLT_LOG_DEBUG, "List notice ", _notice.notice, " held in place of the one held before");
        *same = std::move(_notice);
    } else {
        mHeldListNotices.push_back(std::move(_notice));
    }
}

void QlmCommunicator::sendHeldListNotices_l()
{
    // A notice that starts no round (no client, nobody new) lets the next one go at once. While
    // a round runs, what is held waits for its end: the confirmations, a client's departure from
    // the bus or the round's time-out.
    if (!mHeldListNotices.empty() && mQlmSyncher->getDetectState_l() != SYNC_DS_READY) {
        TARQ_LOG(COMM, DLT_LOG_DEBUG, "A list notice waits for the clients' answers to the one before");
    }
    while (!mHeldListNotices.empty() && mQlmSyncher->getDetectState_l() == SYNC_DS_READY) {
        AppNotice next = std::move(mHeldListNotices.front());
        mHeldListNotices.pop_front();
        sendNoticeToApps_l(next);
    }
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
    const bool known = mQlmSyncher->handleRcvConfirmed(sender, clientName);
    sendHeldListNotices_l();
    return known;
}
