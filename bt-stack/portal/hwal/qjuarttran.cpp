// The H4 transport. Received bytes are read in blocks of up to 2048 and parsed in place: the
// indicator, the header, then a receive buffer of the kit for the payload. Packets to send are
// gathered (indicator, header, fragments) in a 2048-byte staging buffer and written with as few
// writes as the line takes; a packet longer than the buffer goes out in several fillings of it.
// Everything here runs under the kit's hardware lock, on job queue 0, except the kit's calls.

#include <stackkit/evm.h>
#include <stackkit/hci.h>
#include <stackkit/osapi.h>

#include <quenta/qjjobqueue.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjuart.h>
#include <quenta/qjuarttran.h>

#include "quenta/base/qjcheck.h"

#include <atomic>
#include <cstring>

namespace quenta::uarttran {
namespace {

constexpr uint8_t kModule = kModUartTran;
constexpr uint32_t kTransportQueue = 0;
constexpr U32 kCommandWatchdogMs = 10000;
// Host Number Of Completed Packets: the controller never answers it.
constexpr U16 kOpHostNumCompletedPackets = 0x0C35;
constexpr uint8_t kGuard = 0x55;

constexpr uint8_t kIndCommand = 1;
constexpr uint8_t kIndAcl = 2;
constexpr uint8_t kIndSco = 3;
constexpr uint8_t kIndEvent = 4;

// Received lengths are the controller's word and are bounded before any buffer is asked for.
// Read Buffer Size tells the longest ACL and SCO payload the controller sends; until it has been
// answered (no link can exist yet) an ACL payload is at most the longest baseband packet, 3-DH5.
// No packet may be longer than the kit's 16-bit buffer length holds with its header.
constexpr U16 kOpReadBufferSize = 0x1005;
constexpr uint32_t kAclDefaultLimit = 1021;
constexpr uint32_t kAclTypeLimit = 0xFFFFu - 4;
constexpr uint32_t kScoTypeLimit = 0xFF;

enum RxState : uint8_t { kRxIndicator = 1, kRxHeader = 3, kRxWaitBuffer = 4, kRxPayload = 5, kRxError = 6 };
enum TxState : uint8_t { kTxPump = 0, kTxIdle = 1, kTxIndicator = 2, kTxHeader = 3, kTxFragments = 4 };

#define TRAN_LOG(level, ...) QJLOG_Log((level), kModule, __FILE__, __func__, __LINE__, __VA_ARGS__)

struct Context {
    ListEntry txQueue;
    TranEntry entry;
    TranCallback tranCallback;
    // Receive side.
    uint16_t maxReadLen;
    uint8_t buffType;
    uint8_t* ptr;
    uint8_t rxHeader[4];
    uint8_t rxHeaderLen;
    HciBuffer* rxBuffer;
    uint8_t rxState;
    // Transmit side.
    HciPacket* txPacket;
    uint8_t txState;
    // The state a full staging buffer interrupted, taken up again once it is written.
    uint8_t txResumeState;
    bool txPacketStaged;
    const uint8_t* txPtr;
    uint16_t txLen;
    uint8_t txIndicator;
    uint8_t txFragIdx;
    EvmTimer cmdWatchdogTimer;
    bool watchdogStarted;
    uint8_t cmdOutstanding;
    // The longest payloads the controller announced (0 until it has).
    uint32_t aclAnnounced;
    uint32_t scoAnnounced;
};

Context uaxprt;
uint8_t* qjuarttran_txbuf = nullptr;
uint8_t* qjuarttran_rxbuf = nullptr;
uint16_t qjuarttran_txbufcount = 0;
uint16_t qjuarttran_txbufidx = 0;
uint16_t qjuarttran_rxbufcount = 0;
uint16_t qjuarttran_rxbufidx = 0;
QJJOBQ_Allocator_t rxAllocator;
QJJOBQ_Job_t rxJob[1];
QJJOBQ_Allocator_t txAllocator;
QJJOBQ_Job_t txJob[1];
// Read by the jobs and the port's threads before they take the hardware lock.
std::atomic<bool> running{false};
std::atomic<bool> reading{false};
std::atomic<bool> transmitting{false};
std::atomic<int> initCount{0};

Boolean uartReadData(void*);
Boolean uartTransmitData(void*);

void queueReceive()
{
    QJJOBQ_QueueJob(&rxAllocator, 0, uartReadData, nullptr);
}

void queueTransmit()
{
    QJJOBQ_QueueJob(&txAllocator, 0, uartTransmitData, nullptr);
}

void expectIndicator()
{
    uaxprt.maxReadLen = 1;
    uaxprt.rxState = kRxIndicator;
    uaxprt.buffType = 0;
    uaxprt.ptr = &uaxprt.buffType;
}

void uartSetErrorState(uint8_t reason)
{
    TRAN_LOG(QJLOG_LEVEL_ERROR, "UATRAN(rxState) == %d and UATRAN(buffType) == %d when error %d occurred.",
             uaxprt.rxState, uaxprt.buffType, reason);
    uint8_t none = 0;
    UART_Read(&none, 0);
    uaxprt.maxReadLen = 1;
    uaxprt.ptr = &uaxprt.buffType;
    uaxprt.rxState = kRxError;
    HciTransportError(reason);
}

uint32_t aclLimit()
{
    const uint32_t announced = uaxprt.aclAnnounced != 0 ? uaxprt.aclAnnounced : kAclDefaultLimit;
    return announced < kAclTypeLimit ? announced : kAclTypeLimit;
}

uint32_t scoLimit()
{
    return uaxprt.scoAnnounced != 0 && uaxprt.scoAnnounced < kScoTypeLimit ? uaxprt.scoAnnounced : kScoTypeLimit;
}

// A successful Read Buffer Size answer names the longest ACL and SCO payloads from now on.
void noteBufferSizes(const uint8_t* packet, uint32_t length)
{
    // Event code, length, commands allowed, opcode (2), status, ACL length (2), SCO length.
    if (length < 9 || packet[0] != 0x0E || packet[1] < 7) {
        return;
    }
    const U16 opcode = QJUTILS_LoadLE16(packet + 3);
    if (opcode != kOpReadBufferSize || packet[5] != 0) {
        return;
    }
    const uint32_t acl = QJUTILS_LoadLE16(packet + 6);
    if (acl != 0) {
        uaxprt.aclAnnounced = acl;
    }
    if (packet[8] != 0) {
        uaxprt.scoAnnounced = packet[8];
    }
}

// Header complete: a receive buffer for the packet. False when the run stops here.
bool takeReceiveBuffer()
{
    uaxprt.rxState = kRxWaitBuffer;
    uint32_t payload = 0;
    uint32_t limit = 0;
    uint8_t type = 0;
    const char* what = nullptr;
    switch (uaxprt.buffType) {
    case kIndSco:
        payload = uaxprt.rxHeader[2];
        limit = scoLimit();
        type = HCI_BUFTYPE_SCO_DATA;
        what = "IND_SCO_DATA";
        break;
    case kIndAcl:
        payload = QJUTILS_LoadLE16(uaxprt.rxHeader + 2);
        limit = aclLimit();
        type = HCI_BUFTYPE_ACL_DATA;
        what = "IND_ACL_DATA";
        break;
    case kIndEvent:
        payload = uaxprt.rxHeader[1];
        limit = 0xFF;
        type = HCI_BUFTYPE_EVENT;
        what = "IND_EVENT";
        break;
    default:
        uartSetErrorState(QJUARTTRAN_ERROR_BAD_INDICATOR);
        return false;
    }
    if (payload > limit) {
        TRAN_LOG(QJLOG_LEVEL_ERROR, "%s, length %u past the limit of %u bytes", what, static_cast<unsigned>(payload),
                 static_cast<unsigned>(limit));
        uartSetErrorState(QJUARTTRAN_ERROR_BAD_LENGTH);
        return false;
    }
    const auto length = static_cast<uint16_t>(payload + uaxprt.rxHeaderLen);
    const BtStatus status = RXBUFF_Alloc(&uaxprt.rxBuffer, length, type);
    if (status == BT_STATUS_NO_RESOURCES) {
        return false; // the kit calls QJUARTTRAN_BufferAvailable when it has buffers again
    }
    if (status != BT_STATUS_SUCCESS) {
        TRAN_LOG(QJLOG_LEVEL_ERROR, "%s, buffer error, status: %d, len: %d", what, status, length);
        uartSetErrorState(QJUARTTRAN_ERROR_NO_BUFFER);
        return false;
    }
    memcpy(uaxprt.rxBuffer->buffer, uaxprt.rxHeader, uaxprt.rxHeaderLen);
    uaxprt.ptr = uaxprt.rxBuffer->buffer + uaxprt.rxHeaderLen;
    uaxprt.maxReadLen = static_cast<uint16_t>(payload);
    uaxprt.rxState = kRxPayload;
    return true;
}

// One stage (indicator, header, payload or a dropped byte) is complete. False when the run stops.
bool stageComplete()
{
    switch (uaxprt.rxState) {
    case kRxIndicator: {
        const uint8_t headerLength = uaxprt.buffType == kIndEvent ? 2
                                     : uaxprt.buffType == kIndSco ? 3
                                     : uaxprt.buffType == kIndAcl ? 4
                                                                  : 0;
        if (headerLength == 0) {
            uartSetErrorState(QJUARTTRAN_ERROR_BAD_INDICATOR);
            return false;
        }
        uaxprt.maxReadLen = headerLength;
        uaxprt.rxHeaderLen = headerLength;
        uaxprt.ptr = uaxprt.rxHeader;
        uaxprt.rxState = kRxHeader;
        return true;
    }
    case kRxHeader:
        return takeReceiveBuffer();
    case kRxPayload: {
        const uint8_t* packet = uaxprt.rxBuffer->buffer;
        if (uaxprt.buffType == kIndEvent && (packet[0] == 0x0E || packet[0] == 0x0F)) {
            uaxprt.cmdOutstanding = 0;
            noteBufferSizes(packet, static_cast<uint32_t>(uaxprt.rxHeader[1]) + 2);
        }
        HciBuffer* buffer = uaxprt.rxBuffer;
        uaxprt.rxBuffer = nullptr;
        expectIndicator();
        HciBufferInd(buffer, BT_STATUS_SUCCESS);
        return true;
    }
    case kRxError:
    default:
        uaxprt.ptr = &uaxprt.buffType;
        uaxprt.maxReadLen = 1;
        return true;
    }
}

Boolean uartReadData(void*)
{
    if (!running || reading || initCount <= 0) {
        return FALSE;
    }
    OS_StopHardware();
    if (!running) {
        // Shut down while this job waited for the lock: the buffers are gone.
        OS_ResumeHardware();
        return FALSE;
    }
    reading = true;
    const bool resumed = uaxprt.rxState == kRxWaitBuffer;
    for (;;) {
        if (qjuarttran_rxbufcount == 0) {
            QJ_CHECK(kModule, TRAN_RXBUFFER_SIZE >= qjuarttran_rxbufcount && 0 == qjuarttran_rxbufidx,
                     "(TRAN_RXBUFFER_SIZE >= qjuarttran_rxbufcount) && (0 == qjuarttran_rxbufidx )");
            qjuarttran_rxbufcount = UART_Read(qjuarttran_rxbuf, TRAN_RXBUFFER_SIZE);
            qjuarttran_rxbufidx = 0;
        }
        if (uaxprt.rxState == kRxWaitBuffer) {
            if (!takeReceiveBuffer()) {
                break;
            }
            continue;
        }
        const uint16_t available = static_cast<uint16_t>(qjuarttran_rxbufcount - qjuarttran_rxbufidx);
        const uint16_t n = available < uaxprt.maxReadLen ? available : uaxprt.maxReadLen;
        memcpy(uaxprt.ptr, qjuarttran_rxbuf + qjuarttran_rxbufidx, n);
        uaxprt.ptr += n;
        qjuarttran_rxbufidx = static_cast<uint16_t>(qjuarttran_rxbufidx + n);
        if (qjuarttran_rxbufidx == qjuarttran_rxbufcount) {
            qjuarttran_rxbufcount = 0;
            qjuarttran_rxbufidx = 0;
        }
        if (n < uaxprt.maxReadLen) {
            uaxprt.maxReadLen = static_cast<uint16_t>(uaxprt.maxReadLen - n);
            if (resumed) {
                // Bytes that came while the pool was empty were not waited for by anyone.
                queueReceive();
            }
            break;
        }
        // Every complete stage, an empty one too (an event without parameters), is taken at once,
        // and the run goes on with the bytes already read.
        if (!stageComplete()) {
            break;
        }
    }
    reading = false;
    OS_ResumeHardware();
    return FALSE;
}

// Copies what fits of the current stage into the staging buffer. False when the buffer filled up
// before the stage was done.
bool stageBytes()
{
    const uint16_t room = static_cast<uint16_t>(TRAN_TXBUFFER_SIZE - qjuarttran_txbufcount);
    const uint16_t n = uaxprt.txLen < room ? uaxprt.txLen : room;
    memcpy(qjuarttran_txbuf + qjuarttran_txbufcount, uaxprt.txPtr, n);
    QJ_CHECK(kModule, qjuarttran_txbuf[TRAN_TXBUFFER_SIZE] == kGuard,
             "qjuarttran_txbuf[TRAN_TXBUFFER_SIZE] == 0x55");
    qjuarttran_txbufcount = static_cast<uint16_t>(qjuarttran_txbufcount + n);
    uaxprt.txPtr += n;
    uaxprt.txLen = static_cast<uint16_t>(uaxprt.txLen - n);
    return uaxprt.txLen == 0;
}

// The next stage of the packet being staged; false when the packet is complete.
bool nextStage()
{
    HciPacket* packet = uaxprt.txPacket;
    switch (uaxprt.txState) {
    case kTxIndicator:
        uaxprt.txPtr = packet->header;
        uaxprt.txLen = uaxprt.txIndicator == kIndAcl ? 4 : 3;
        uaxprt.txState = kTxHeader;
        return true;
    case kTxHeader:
        uaxprt.txState = kTxFragments;
        uaxprt.txFragIdx = 0;
        [[fallthrough]];
    case kTxFragments:
        // Empty fragments add nothing to the line.
        while (uaxprt.txFragIdx < packet->fCount && packet->f[uaxprt.txFragIdx].len == 0) {
            ++uaxprt.txFragIdx;
        }
        if (uaxprt.txFragIdx < packet->fCount) {
            uaxprt.txPtr = packet->f[uaxprt.txFragIdx].buffer;
            uaxprt.txLen = packet->f[uaxprt.txFragIdx].len;
            ++uaxprt.txFragIdx;
            return true;
        }
        QJ_CHECK(kModule, qjuarttran_txbufcount > 0, "qjuarttran_txbufcount > 0");
        return false;
    default:
        return false;
    }
}

// Writes the staged bytes. False when the line took only part of them: its write-done event
// brings the job back.
bool uartPumpOutTxBuf()
{
    const uint16_t left = static_cast<uint16_t>(qjuarttran_txbufcount - qjuarttran_txbufidx);
    const uint16_t written = UART_Write(qjuarttran_txbuf + qjuarttran_txbufidx, left);
    if (written == 0) {
        TRAN_LOG(QJLOG_LEVEL_WARNING, "Failed to write %d bytes", left);
        return false;
    }
    qjuarttran_txbufidx = static_cast<uint16_t>(qjuarttran_txbufidx + written);
    if (qjuarttran_txbufidx < qjuarttran_txbufcount) {
        return false;
    }
    qjuarttran_txbufcount = 0;
    qjuarttran_txbufidx = 0;
    return true;
}

Boolean uartTransmitData(void*)
{
    if (!running || transmitting || initCount <= 0) {
        return FALSE;
    }
    OS_StopHardware();
    if (!running) {
        OS_ResumeHardware();
        return FALSE;
    }
    transmitting = true;
    for (;;) {
        if (uaxprt.txState == kTxPump) {
            if (!uartPumpOutTxBuf()) {
                break;
            }
            if (!uaxprt.txPacketStaged) {
                uaxprt.txState = uaxprt.txResumeState;
                continue;
            }
            HciPacket* sent = uaxprt.txPacket;
            uaxprt.txPacket = nullptr;
            uaxprt.txPacketStaged = false;
            uaxprt.txState = kTxIdle;
            HciPacketSent(sent);
            continue;
        }
        if (uaxprt.txState == kTxIdle) {
            if (IsListEmpty(&uaxprt.txQueue)) {
                uaxprt.txPacket = nullptr;
                break;
            }
            HciPacket* packet = reinterpret_cast<HciPacket*>(RemoveHeadList(&uaxprt.txQueue));
            uaxprt.txPacket = packet;
            if (packet->flags & HCI_BUFTYPE_COMMAND) {
                uaxprt.txIndicator = kIndCommand;
            } else if (packet->flags & HCI_BUFTYPE_ACL_DATA) {
                uaxprt.txIndicator = kIndAcl;
            } else if (packet->flags & HCI_BUFTYPE_SCO_DATA) {
                uaxprt.txIndicator = kIndSco;
            } else {
                QJ_FAIL(kModule);
                uaxprt.txIndicator = kIndCommand;
            }
            uaxprt.txPtr = &uaxprt.txIndicator;
            uaxprt.txLen = 1;
            uaxprt.txState = kTxIndicator;
        }
        if (!stageBytes()) {
            TRAN_LOG(QJLOG_LEVEL_WARNING, "Sending due to full TX buffer.");
            uaxprt.txResumeState = uaxprt.txState;
            uaxprt.txState = kTxPump;
            continue;
        }
        if (!nextStage()) {
            uaxprt.txPacketStaged = true;
            uaxprt.txState = kTxPump;
        }
    }
    transmitting = false;
    OS_ResumeHardware();
    return FALSE;
}

void uartCommandWatchdog(EvmTimer*)
{
    OS_StopHardware();
    const bool unanswered = uaxprt.cmdOutstanding != 0;
    if (unanswered) {
        uaxprt.watchdogStarted = false;
        uaxprt.cmdOutstanding = 0;
    }
    OS_ResumeHardware();
    if (unanswered) {
        TRAN_LOG(QJLOG_LEVEL_ERROR, "HCI Command was not acknowledged with an event");
        HciTransportError(QJUARTTRAN_ERROR_COMMAND_TIMEOUT);
    }
}

BtStatus uartSetSpeed(U32 code)
{
    return UART_SetSpeed(code) == 0 ? BT_STATUS_SUCCESS : BT_STATUS_FAILED;
}

U8 uartScoChannelReport(U8 countA, U8 countB, U8 countC)
{
    return static_cast<U8>(countA + countB + countC);
}

void uartEventHandler(uint8_t event)
{
    if (!running) {
        return;
    }
    switch (event) {
    case QJUART_EVENT_DATA_AVAILABLE:
        queueReceive();
        break;
    case QJUART_EVENT_WRITE_DONE:
        queueTransmit();
        break;
    case QJUART_EVENT_INIT_COMPLETE:
        if (uaxprt.tranCallback != nullptr) {
            uaxprt.tranCallback(1, 0);
        }
        break;
    case QJUART_EVENT_SHUTDOWN:
        if (uaxprt.tranCallback != nullptr) {
            uaxprt.tranCallback(2, 0);
        }
        break;
    case QJUART_EVENT_LINE_LOST:
        // Nothing more comes from the controller: every command would wait for its answer in vain.
        TRAN_LOG(QJLOG_LEVEL_ERROR, "The controller's line hung up");
        HciTransportError(QJUARTTRAN_ERROR_LINE_LOST);
        break;
    default:
        QJ_FAIL(kModule);
        break;
    }
}

uint8_t* allocateGuarded(uint32_t size)
{
    auto* buffer = static_cast<uint8_t*>(QJOSAL_Malloc(size + 1));
    if (QJ_CHECK(kModule, buffer != nullptr, "buffer != NULL")) {
        buffer[size] = kGuard;
    }
    return buffer;
}

void setUp()
{
    memset(&uaxprt, 0, sizeof uaxprt);
    InitializeListHead(&uaxprt.txQueue);
    uaxprt.entry = TranEntry{QJUARTTRAN_SendData, QJUARTTRAN_BufferAvailable, uartSetSpeed, uartScoChannelReport};
    expectIndicator();
    uaxprt.txState = kTxIdle;
    uaxprt.cmdWatchdogTimer.func = uartCommandWatchdog;
    uaxprt.cmdOutstanding = 0;
    QJJOBQ_Init();
    QJJOBQ_InitAllocator(&rxAllocator, kTransportQueue, rxJob, 1);
    QJJOBQ_InitAllocator(&txAllocator, kTransportQueue, txJob, 1);
    qjuarttran_txbuf = allocateGuarded(TRAN_TXBUFFER_SIZE);
    qjuarttran_rxbuf = allocateGuarded(TRAN_RXBUFFER_SIZE);
    qjuarttran_txbufcount = 0;
    qjuarttran_txbufidx = 0;
    qjuarttran_rxbufcount = 0;
    qjuarttran_rxbufidx = 0;
    reading = false;
    transmitting = false;
    running = true;
}

void tearDown()
{
    running = false;
    QJJOBQ_DeInitAllocator(&rxAllocator, TRUE);
    QJJOBQ_DeInitAllocator(&txAllocator, TRUE);
    QJJOBQ_DeInit();
    if (uaxprt.watchdogStarted) {
        EvmCancelTimer(&uaxprt.cmdWatchdogTimer);
        uaxprt.watchdogStarted = false;
    }
    // A receive or transmit run still inside (the jobs' queue may be ending around it) holds the
    // hardware lock until it leaves; the buffers go once it has.
    OS_StopHardware();
    if (uaxprt.rxBuffer != nullptr) {
        RXBUFF_Free(uaxprt.rxBuffer);
        uaxprt.rxBuffer = nullptr;
    }
    QJOSAL_Free(qjuarttran_txbuf);
    QJOSAL_Free(qjuarttran_rxbuf);
    qjuarttran_txbuf = nullptr;
    qjuarttran_rxbuf = nullptr;
    OS_ResumeHardware();
}

} // namespace


extern "C" {

QJ_API U32 UARTTRAN_Init(TranCallback callback)
{
    if (initCount.fetch_add(1) == 0) {
        setUp();
    }
    uaxprt.tranCallback = callback;
    HCI_RegisterTransport(&uaxprt.entry);
    return UART_Init(uartEventHandler);
}

QJ_API U32 UARTTRAN_Shutdown(void)
{
    if (initCount == 1) {
        tearDown();
    }
    if (initCount > 0) {
        --initCount;
    }
    return UART_Shutdown();
}

QJ_API uint32_t QJUARTTRAN_Init(TranCallback callback)
{
    return UARTTRAN_Init(callback);
}

QJ_API uint32_t QJUARTTRAN_Shutdown(void)
{
    return UARTTRAN_Shutdown();
}

QJ_API BtStatus QJUARTTRAN_SendData(HciPacket* packet)
{
    if (packet->flags & HCI_BUFTYPE_COMMAND) {
        const U16 opcode = QJUTILS_LoadLE16(packet->header);
        if (opcode != kOpHostNumCompletedPackets) {
            OS_StopHardware();
            uaxprt.watchdogStarted = true;
            uaxprt.cmdOutstanding = 1;
            OS_ResumeHardware();
            EvmStartTimer(&uaxprt.cmdWatchdogTimer, kCommandWatchdogMs);
        }
    }
    OS_StopHardware();
    QJ_CHECK(kModule, IsListCircular(&uaxprt.txQueue), "IsListCircular(&(uaxprt.txQueue))");
    InsertTailList(&uaxprt.txQueue, &packet->node);
    QJ_CHECK(kModule, IsListCircular(&uaxprt.txQueue), "IsListCircular(&(uaxprt.txQueue))");
    const bool idle = uaxprt.txState == kTxIdle && running;
    OS_ResumeHardware();
    if (idle) {
        queueTransmit();
    }
    return BT_STATUS_PENDING;
}

QJ_API void QJUARTTRAN_BufferAvailable(U8)
{
    OS_StopHardware();
    const bool waiting = uaxprt.rxState == kRxWaitBuffer;
    OS_ResumeHardware();
    if (waiting) {
        QJLOG_Log(QJLOG_LEVEL_VERBOSE, kModule, __FILE__, __func__, __LINE__, "Buffer Now Available");
        queueReceive();
    }
}

} // extern "C"

} // namespace quenta::uarttran
