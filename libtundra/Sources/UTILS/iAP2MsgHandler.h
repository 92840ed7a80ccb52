#pragma once

// A message-handler thread with event tables of handlers by event id.

#include "libtundra/Sources/UTILS/iAP2MsgBox.h"
#include "libtundra/Sources/UTILS/iAP2MsgData.h"
#include "libtundra/Sources/UTILS/iAP2Thread.h"

#include <deque>
#include <mutex>
#include <string>

// The handler registered for one event id; the handle is owned by the message handler.
class EventTable {
public:
    EventTable(unsigned id, std::string name, iAP2MsgDelegate* handler);
    EventTable(const EventTable& other);
    EventTable& operator=(const EventTable& other) = default;
    virtual ~EventTable();

    unsigned mId;
    std::string mName;
    iAP2MsgDelegate* mHandler;
};

// A worker thread that takes posted records one by one and calls the first table registered for
// the record's event id. Posting is asynchronous, or synchronous: the sender then waits until
// the handler of its own record has run (or learns that none did).
class iAP2MsgHandler : public iAP2Thread {
public:
    static constexpr uint32_t kBoxCapacity = 100;
    // Result of a refused post.
    static constexpr int kRejected = -2;

    iAP2MsgHandler();
    ~iAP2MsgHandler() override;

    void registerEventTable(unsigned id, std::string name, iAP2MsgDelegate* handler);
    void registerEventTable(EventTable table);

    int sendMsg(iAP2MsgData* data);
    int sendMsgSync(iAP2MsgData* data);
    int sendMsg(int id, unsigned d1, unsigned d2, unsigned d3, void* p1, void* p2, void* p3);
    int sendMsgSync(int id, unsigned d1, unsigned d2, unsigned d3, void* p1, void* p2, void* p3);

    // The typed variants: D arguments fill the data words, P arguments the pointers, in order.
#define IAP2_MSG_VARIANTS(name, parameters)                                                        \
    int sendMsg##name parameters;                                                                   \
    int sendMsgSync##name parameters;
    IAP2_MSG_VARIANTS(V, (int id))
    IAP2_MSG_VARIANTS(D, (int id, unsigned d1))
    IAP2_MSG_VARIANTS(DD, (int id, unsigned d1, unsigned d2))
    IAP2_MSG_VARIANTS(DDD, (int id, unsigned d1, unsigned d2, unsigned d3))
    IAP2_MSG_VARIANTS(P, (int id, void* p1))
    IAP2_MSG_VARIANTS(PP, (int id, void* p1, void* p2))
    IAP2_MSG_VARIANTS(PPP, (int id, void* p1, void* p2, void* p3))
    IAP2_MSG_VARIANTS(DP, (int id, unsigned d1, void* p1))
    IAP2_MSG_VARIANTS(DPP, (int id, unsigned d1, void* p1, void* p2))
    IAP2_MSG_VARIANTS(DPPP, (int id, unsigned d1, void* p1, void* p2, void* p3))
    IAP2_MSG_VARIANTS(DDP, (int id, unsigned d1, unsigned d2, void* p1))
    IAP2_MSG_VARIANTS(DDPP, (int id, unsigned d1, unsigned d2, void* p1, void* p2))
    IAP2_MSG_VARIANTS(DDPPP, (int id, unsigned d1, unsigned d2, void* p1, void* p2, void* p3))
    IAP2_MSG_VARIANTS(DDDP, (int id, unsigned d1, unsigned d2, unsigned d3, void* p1))
    IAP2_MSG_VARIANTS(DDDPP, (int id, unsigned d1, unsigned d2, unsigned d3, void* p1, void* p2))
    IAP2_MSG_VARIANTS(DDDPPP, (int id, unsigned d1, unsigned d2, unsigned d3, void* p1, void* p2, void* p3))
#undef IAP2_MSG_VARIANTS

    int recvMsg(iAP2MsgData* out);
    // True when a synchronous record was taken; its ticket goes to *ticket.
    bool recvMsgSync(iAP2MsgData* out, uint64_t* ticket);
    void exeMsg(iAP2MsgData* data);
    // True when a table took the record.
    bool exeMsgSync(iAP2MsgData* data, uint64_t ticket);
    void callEventHandler(unsigned index, iAP2MsgData* data);
    void callEventHandlerSync(unsigned index, iAP2MsgData* data, uint64_t ticket);
    void run() override;

private:
    int post(const char* variant, bool sync, const iAP2MsgData& record);

    iAP2MsgBox<iAP2MsgData> miAP2MsgBox;
    std::deque<EventTable> mEventTableVector;
    // Guards mEventTableVector: registration on the owner's thread, the handler thread holds it
    // while it calls a handler and finishes a synchronous record (so before the box's mSyncMutex).
    std::mutex mTableMutex;
};
