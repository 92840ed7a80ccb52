// The message-handler thread: posts records and dispatches them to their event tables.

#include "libtundra/Sources/UTILS/iAP2MsgHandler.h"

#include "libtundra/Sources/LOG/iAP2Log.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// The synchronous record is queued right after its marker; the run loop looks for it this
// often, 10 ms apart.
constexpr int kSyncReceiveAttempts = 102;
constexpr std::chrono::milliseconds kSyncReceivePause{10};

} // namespace

EventTable::EventTable(unsigned id, std::string name, iAP2MsgDelegate* handler)
    : mId(id), mName(std::move(name)), mHandler(handler)
{
    IAP2_LOGD("EventTable(%s)", mName.c_str());
}

EventTable::EventTable(const EventTable& other) : mId(other.mId), mName(other.mName), mHandler(other.mHandler)
{
    IAP2_LOGD("EventTable(%s) copy", mName.c_str());
}

EventTable::~EventTable()
{
    IAP2_LOGD("~EventTable(%s)", mName.c_str());
}

iAP2MsgHandler::iAP2MsgHandler() : iAP2Thread("iAP2MsgHandler"), miAP2MsgBox(kBoxCapacity)
{
    IAP2_LOGD("iAP2MsgHandler()");
}

iAP2MsgHandler::~iAP2MsgHandler()
{
    IAP2_LOGD("~iAP2MsgHandler()");
    const int result = sendMsgV(EVT_LINKLOOP_EXIT);
    if (result != 0) {
        IAP2_LOGE("result : %d", result);
    }
    stop();
    std::lock_guard<std::mutex> lock(mTableMutex);
    for (EventTable& table : mEventTableVector) {
        if (table.mHandler != nullptr) {
            delete table.mHandler->mCallable;
            delete table.mHandler;
            table.mHandler = nullptr;
        }
    }
    mEventTableVector.clear();
}

void iAP2MsgHandler::registerEventTable(unsigned id, std::string name, iAP2MsgDelegate* handler)
{
    std::lock_guard<std::mutex> lock(mTableMutex);
    mEventTableVector.emplace_back(id, std::move(name), handler);
}

void iAP2MsgHandler::registerEventTable(EventTable table)
{
    std::lock_guard<std::mutex> lock(mTableMutex);
    mEventTableVector.push_back(table);
}

int iAP2MsgHandler::sendMsg(iAP2MsgData* data)
{
    if (data == nullptr) {
        IAP2_LOGE("%s: reject, inIAP2Data is NULL", "sendMsg");
        return kRejected;
    }
    return miAP2MsgBox.m_pimpl->sendMessage(data) < 1 ? kRejected : 0;
}

int iAP2MsgHandler::sendMsgSync(iAP2MsgData* data)
{
    if (data == nullptr) {
        IAP2_LOGE("%s: reject, inIAP2Data is NULL", "sendMsgSync");
        return kRejected;
    }
    IAP2_LOGD("#### miAP2MsgBox.sendMessageSync before #####");
    iAP2MsgData marker{};
    marker.evtID = EVT_SEND_SYNC_MSG;
    miAP2MsgBox.m_pimpl->sendMessage(&marker);
    const int result = miAP2MsgBox.m_pimpl->sendMessageSync(data);
    IAP2_LOGD("#### miAP2MsgBox.sendMessageSync end #####");
    return result < 1 ? kRejected : 0;
}

int iAP2MsgHandler::post(const char* variant, bool sync, const iAP2MsgData& record)
{
    iAP2MsgData copy = record;
    const int result = sync ? sendMsgSync(&copy) : sendMsg(&copy);
    if (result != 0) {
        IAP2_LOGE("%s error!!", variant);
    }
    return result;
}

int iAP2MsgHandler::sendMsg(int id, unsigned d1, unsigned d2, unsigned d3, void* p1, void* p2, void* p3)
{
    return post("sendMsg", false, iAP2MsgData{id, d1, d2, d3, p1, p2, p3});
}

int iAP2MsgHandler::sendMsgSync(int id, unsigned d1, unsigned d2, unsigned d3, void* p1, void* p2, void* p3)
{
    return post("sendMsgSync", true, iAP2MsgData{id, d1, d2, d3, p1, p2, p3});
}

// Each typed variant builds its record from the arguments it has; the rest stays 0.
#define IAP2_MSG_VARIANT(name, parameters, d1, d2, d3, p1, p2, p3)                                     \
    int iAP2MsgHandler::sendMsg##name parameters                                                        \
    {                                                                                                   \
        return post("sendMsg" #name, false, iAP2MsgData{id, d1, d2, d3, p1, p2, p3});                  \
    }                                                                                                   \
    int iAP2MsgHandler::sendMsgSync##name parameters                                                    \
    {                                                                                                   \
        return post("sendMsgSync" #name, true, iAP2MsgData{id, d1, d2, d3, p1, p2, p3});               \
    }
IAP2_MSG_VARIANT(V, (int id), 0, 0, 0, nullptr, nullptr, nullptr)
IAP2_MSG_VARIANT(D, (int id, unsigned d1), d1, 0, 0, nullptr, nullptr, nullptr)
IAP2_MSG_VARIANT(DD, (int id, unsigned d1, unsigned d2), d1, d2, 0, nullptr, nullptr, nullptr)
IAP2_MSG_VARIANT(DDD, (int id, unsigned d1, unsigned d2, unsigned d3), d1, d2, d3, nullptr, nullptr, nullptr)
IAP2_MSG_VARIANT(P, (int id, void* p1), 0, 0, 0, p1, nullptr, nullptr)
IAP2_MSG_VARIANT(PP, (int id, void* p1, void* p2), 0, 0, 0, p1, p2, nullptr)
IAP2_MSG_VARIANT(PPP, (int id, void* p1, void* p2, void* p3), 0, 0, 0, p1, p2, p3)
IAP2_MSG_VARIANT(DP, (int id, unsigned d1, void* p1), d1, 0, 0, p1, nullptr, nullptr)
IAP2_MSG_VARIANT(DPP, (int id, unsigned d1, void* p1, void* p2), d1, 0, 0, p1, p2, nullptr)
IAP2_MSG_VARIANT(DPPP, (int id, unsigned d1, void* p1, void* p2, void* p3), d1, 0, 0, p1, p2, p3)
IAP2_MSG_VARIANT(DDP, (int id, unsigned d1, unsigned d2, void* p1), d1, d2, 0, p1, nullptr, nullptr)
IAP2_MSG_VARIANT(DDPP, (int id, unsigned d1, unsigned d2, void* p1, void* p2), d1, d2, 0, p1, p2, nullptr)
IAP2_MSG_VARIANT(DDPPP, (int id, unsigned d1, unsigned d2, void* p1, void* p2, void* p3), d1, d2, 0, p1, p2, p3)
IAP2_MSG_VARIANT(DDDP, (int id, unsigned d1, unsigned d2, unsigned d3, void* p1), d1, d2, d3, p1, nullptr, nullptr)
IAP2_MSG_VARIANT(DDDPP, (int id, unsigned d1, unsigned d2, unsigned d3, void* p1, void* p2), d1, d2, d3, p1, p2,
                 nullptr)
IAP2_MSG_VARIANT(DDDPPP, (int id, unsigned d1, unsigned d2, unsigned d3, void* p1, void* p2, void* p3), d1, d2, d3,
                 p1, p2, p3)
#undef IAP2_MSG_VARIANT

int iAP2MsgHandler::recvMsg(iAP2MsgData* out)
{
    return miAP2MsgBox.m_pimpl->receiveMessage(out);
}

bool iAP2MsgHandler::recvMsgSync(iAP2MsgData* out, uint64_t* ticket)
{
    for (int attempt = 0; attempt < kSyncReceiveAttempts; ++attempt) {
        if (miAP2MsgBox.m_pimpl->receiveMessageSync(out, ticket) > 0) {
            return true;
        }
        if (attempt + 1 < kSyncReceiveAttempts) {
            std::this_thread::sleep_for(kSyncReceivePause);
        }
    }
    IAP2_LOGE("receiveMessageSync Timeout!!");
    return false;
}

void iAP2MsgHandler::exeMsg(iAP2MsgData* data)
{
    std::lock_guard<std::mutex> lock(mTableMutex);
    try {
        for (unsigned index = 0; index < mEventTableVector.size(); ++index) {
            if (static_cast<int32_t>(mEventTableVector.at(index).mId) == data->evtID) {
                callEventHandler(index, data);
                return;
            }
        }
        IAP2_LOGE("%s: unknown event %d", "exeMsg", data->evtID);
    } catch (const std::out_of_range& error) {
        IAP2_LOGI("inIAP2Data->evtID : %d, mEventTableVector.size() : %zu", data->evtID, mEventTableVector.size());
        IAP2_LOG_FAILURE("exeMsg", error.what());
    }
}

bool iAP2MsgHandler::exeMsgSync(iAP2MsgData* data, uint64_t ticket)
{
    std::lock_guard<std::mutex> lock(mTableMutex);
    for (unsigned index = 0; index < mEventTableVector.size(); ++index) {
        if (static_cast<int32_t>(mEventTableVector[index].mId) == data->evtID) {
            callEventHandlerSync(index, data, ticket);
            return true;
        }
    }
    IAP2_LOGE("%s: unknown event %d", "exeMsgSync", data->evtID);
    return false;
}

void iAP2MsgHandler::callEventHandler(unsigned index, iAP2MsgData* data)
{
    EventTable& table = mEventTableVector.at(index);
    IAP2_LOGD("callEventHandler: (%s) ", table.mName.c_str());
    if (table.mHandler != nullptr && table.mHandler->mCallable != nullptr) {
        (*table.mHandler)(data);
    }
}

void iAP2MsgHandler::callEventHandlerSync(unsigned index, iAP2MsgData* data, uint64_t ticket)
{
    EventTable& table = mEventTableVector.at(index);
    IAP2_LOGD("callEventHandlerSync: (%s) ", table.mName.c_str());
    if (table.mHandler != nullptr && table.mHandler->mCallable != nullptr) {
        (*table.mHandler)(data);
    }
    miAP2MsgBox.m_pimpl->sendSyncFinishMessage(ticket, true);
}

void iAP2MsgHandler::run()
{
    iAP2MsgData record{};
    iAP2MsgData syncRecord{};
    while (true) {
        if (getStopVal()) {
            IAP2_LOGE("%s: Thread Stop Routine !!", "run");
            break;
        }
        recvMsg(&record);
        if (record.evtID == EVT_LINKLOOP_EXIT) {
            IAP2_LOGE("%s: exit loop by EVT_LINKLOOP_EXIT", "run");
            break;
        }
        if (record.evtID == EVT_SEND_SYNC_MSG) {
            IAP2_LOGD("recv EVT_SEND_SYNC_MSG");
            uint64_t ticket = 0;
            if (recvMsgSync(&syncRecord, &ticket) && !exeMsgSync(&syncRecord, ticket)) {
                // No table took it: its sender learns so instead of waiting for ever.
                miAP2MsgBox.m_pimpl->sendSyncFinishMessage(ticket, false);
            }
            continue;
        }
        exeMsg(&record);
    }
    IAP2_LOGD("%s end", "run");
}
