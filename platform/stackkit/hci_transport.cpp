// The transport side of the kit's HCI layer: the registered transport, the receive-buffer pool
// and what the transport handed over, kept for the kit's own use and for the tests.

#include "hci_layer.h"
#include "kit_record.h"

#include <stackkit/hci.h>
#include <stackkit/kit_control.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace stackkit {

namespace {

constexpr U16 kDefaultRxBuffers = 8;

void freeBuffers(std::deque<HciBuffer*>& buffers)
{
    for (HciBuffer* buffer : buffers) {
        delete[] buffer->buffer;
        delete buffer;
    }
    buffers.clear();
}

struct TransportState {
    TransportState() = default;
    TransportState(const TransportState&) = delete;
    TransportState& operator=(const TransportState&) = delete;
    // Packets that came after the radio stopped wait for its next start: those still waiting at
    // the process's end go with it.
    ~TransportState() { freeBuffers(received); }

    std::mutex mutex;
    const TranEntry* transport = nullptr;
    U16 rxBufferLimit = kDefaultRxBuffers;
    U16 rxBuffersInUse = 0;
    // The types whose allocation found the pool used up, told when buffers come back.
    U8 starvedTypes = 0;
    std::deque<HciBuffer*> received;
    // The length of `received`, read without the lock: a poller that finds nothing takes no lock,
    // so that it never keeps the transport's hand-over waiting for it.
    std::atomic<size_t> receivedCount{0};
    // How often the transport reported each packet sent: the library reuses its packets, so a
    // count per packet stays as small as its pool however long the transport runs.
    std::map<const HciPacket*, U32> sent;
    int lastError = -1;
};

TransportState& state()
{
    static TransportState s;
    return s;
}

void tellBuffersAvailable(void* context)
{
    const U8 types = static_cast<U8>(reinterpret_cast<uintptr_t>(context));
    const TranEntry* transport = nullptr;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        transport = state().transport;
    }
    if (transport == nullptr || transport->buffAvail == nullptr) {
        return;
    }
    for (U8 type : {HCI_BUFTYPE_EVENT, HCI_BUFTYPE_ACL_DATA, HCI_BUFTYPE_SCO_DATA}) {
        if ((types & type) != 0) {
            transport->buffAvail(type);
        }
    }
}

} // namespace

HciBuffer* takeReceived()
{
    TransportState& s = state();
    if (s.receivedCount.load(std::memory_order_acquire) == 0) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.received.empty()) {
        return nullptr;
    }
    HciBuffer* buffer = s.received.front();
    s.received.pop_front();
    s.receivedCount.store(s.received.size(), std::memory_order_release);
    return buffer;
}

const TranEntry* registeredTransport()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().transport;
}

void resetTransport()
{
    TransportState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    freeBuffers(s.received);
    s.receivedCount.store(0, std::memory_order_release);
    s.sent.clear();
    s.transport = nullptr;
    s.rxBufferLimit = kDefaultRxBuffers;
    s.rxBuffersInUse = 0;
    s.starvedTypes = 0;
    s.lastError = -1;
}

} // namespace stackkit

using namespace stackkit;

extern "C" {

void InitializeListHead(ListEntry* head)
{
    head->Flink = head;
    head->Blink = head;
}

BOOL IsListEmpty(const ListEntry* head)
{
    return head->Flink == head ? TRUE : FALSE;
}

void InsertTailList(ListEntry* head, ListEntry* entry)
{
    entry->Flink = head;
    entry->Blink = head->Blink;
    head->Blink->Flink = entry;
    head->Blink = entry;
}

void RemoveEntryList(ListEntry* entry)
{
    entry->Blink->Flink = entry->Flink;
    entry->Flink->Blink = entry->Blink;
    entry->Flink = entry;
    entry->Blink = entry;
}

ListEntry* RemoveHeadList(ListEntry* head)
{
    ListEntry* first = head->Flink;
    head->Flink = first->Flink;
    first->Flink->Blink = head;
    first->Flink = first;
    first->Blink = first;
    return first;
}

BOOL IsListCircular(const ListEntry* head)
{
    const ListEntry* entry = head;
    do {
        if (entry->Flink == nullptr || entry->Flink->Blink != entry) {
            return FALSE;
        }
        entry = entry->Flink;
    } while (entry != head);
    return TRUE;
}

void HCI_RegisterTransport(const TranEntry* entry)
{
    recordCall("HCI_RegisterTransport");
    std::lock_guard<std::mutex> lock(state().mutex);
    state().transport = entry;
}

BtStatus RXBUFF_Alloc(RxBuffHandle* buffer, U16 len, U8 type)
{
    recordCall("RXBUFF_Alloc");
    TransportState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.rxBuffersInUse >= s.rxBufferLimit) {
        s.starvedTypes = static_cast<U8>(s.starvedTypes | type);
        return BT_STATUS_NO_RESOURCES;
    }
    ++s.rxBuffersInUse;
    *buffer = new HciBuffer{};
    (*buffer)->type = type;
    (*buffer)->len = len;
    (*buffer)->buffer = new U8[len == 0 ? 1 : len]();
    return BT_STATUS_SUCCESS;
}

void RXBUFF_Free(RxBuffHandle buffer)
{
    recordCall("RXBUFF_Free");
    TransportState& s = state();
    U8 starved = 0;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        delete[] buffer->buffer;
        delete buffer;
        --s.rxBuffersInUse;
        std::swap(starved, s.starvedTypes);
    }
    if (starved != 0) {
        // The transport's buffAvail runs in a stack pass, as every kit callback does.
        STACKKIT_PostWork(tellBuffersAvailable, reinterpret_cast<void*>(static_cast<uintptr_t>(starved)));
    }
}

void HciBufferInd(HciBuffer* buffer, BtStatus status)
{
    recordCall("HciBufferInd");
    if (status != BT_STATUS_SUCCESS) {
        RXBUFF_Free(buffer);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().received.push_back(buffer);
        state().receivedCount.store(state().received.size(), std::memory_order_release);
    }
    if (hciRunning()) {
        STACKKIT_PostWork(hciPacketsArrived, nullptr);
    }
}

void HciPacketSent(HciPacket* packet)
{
    recordCall("HciPacketSent");
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        ++state().sent[packet];
    }
    hciPacketSent(packet);
}

void HciTransportError(U8 reason)
{
    recordCall("HciTransportError");
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().lastError = reason;
    }
    hciTransportFailed(reason);
}

void STACKKIT_SetRxBufferCount(U16 count)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().rxBufferLimit = count;
}

U16 STACKKIT_TakeReceived(U8* type, U8* data, U16 capacity)
{
    HciBuffer* buffer = takeReceived();
    if (buffer == nullptr) {
        return 0;
    }
    const U16 length = buffer->len;
    *type = buffer->type;
    std::memcpy(data, buffer->buffer, length < capacity ? length : capacity);
    RXBUFF_Free(buffer);
    return length;
}

BtStatus STACKKIT_SendPacket(HciPacket* packet)
{
    const TranEntry* transport = nullptr;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        transport = state().transport;
    }
    if (transport == nullptr) {
        return BT_STATUS_FAILED;
    }
    return transport->sendData(packet);
}

U32 STACKKIT_SentCount(const HciPacket* packet)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    const auto found = state().sent.find(packet);
    return found != state().sent.end() ? found->second : 0;
}

int STACKKIT_LastTransportError(void)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().lastError;
}

} // extern "C"
