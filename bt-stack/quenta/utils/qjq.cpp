// Byte ring queue over a caller's buffer. The byte count is the only field both sides change; each
// side changes it inside the OS critical section when its flag asks for it.

#include <quenta/qjosal.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjq.h>

#include "quenta/base/qjcheck.h"

#include <cstring>

namespace quenta::ringq {
namespace {

// Moves bytes through a circular buffer as a plain stream and, on top of that, as length-prefixed
// messages. Stream writes copy the data, advance the write index and raise the count last, so the
// reading side is not told of bytes before they are stored; reads copy out before they lower it.
// The count also tells a full ring from an empty one when both indices are equal. Direct access
// goes in three steps: ask for the contiguous size, take the pointer, commit. The message
// functions take no locks, so their caller must keep other users out.
constexpr uint8_t kModule = kModQ;
// Stored where a message header would stand, it says that the rest of the buffer is unused. Real
// headers hold a length of 0 or more, so the sign tells the two apart.
constexpr int32_t kWrapMarker = -1;

bool valid(QJQ_t* pQ)
{
    // The table's address doubles as a mark that QJQCreate has set the structure up.
    return QJ_CHECK(kModule, pQ != nullptr && pQ->pVtbl == &_QJQ_vtbl, "( NULL != pQ ) && ( pQ->pVtbl == &_QJQ_vtbl )");
}

// Holds a queue semaphore, when the queue has it, for one operation.
class Hold {
public:
    explicit Hold(QJOSAL_SemaHandle_t sema) : sema_(sema)
    {
        if (sema_ != nullptr) {
            QJOSAL_SemaPend(sema_, QJOSAL_INFINITE);
        }
    }
    ~Hold()
    {
        if (sema_ != nullptr) {
            QJOSAL_SemaPost(sema_);
        }
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    // The queue's write or read lock, when the queue has it, for one operation.
    QJOSAL_SemaHandle_t sema_;
};

uint32_t count(QJQ_t* pQ, Boolean guarded)
{
    if (!guarded) {
        return pQ->nCount;
    }
    QJOSAL_EnterCritical();
    const uint32_t n = pQ->nCount;
    QJOSAL_ExitCritical();
    return n;
}

void changeCount(QJQ_t* pQ, Boolean guarded, uint32_t add, uint32_t remove)
{
    if (guarded) {
        QJOSAL_EnterCritical();
    }
    // This is a load, a change and a store. If a writer adding 4 and a reader removing 3 both
    // started from 10, one of the changes would be lost, hence the critical section.
    pQ->nCount = pQ->nCount + add - remove;
    if (guarded) {
        QJOSAL_ExitCritical();
    }
}

uint32_t advance(const QJQ_t* pQ, uint32_t index, uint32_t by)
{
    // Widened so the sum cannot overflow before the modulo. In a ring of 16, index 12 advanced by
    // 8 gives 4. nBufSz must not be 0 here.
    return static_cast<uint32_t>((static_cast<uint64_t>(index) + by) % pQ->nBufSz);
}

// Copies `len` bytes into the ring at `index`, in two pieces when they pass the end.
void copyIn(QJQ_t* pQ, uint32_t index, const uint8_t* pData, uint32_t len)
{
    // In a ring of 16 at index 12, 8 bytes go as 4 up to the end and 4 at the start. The caller
    // must have checked that len fits.
    const uint32_t first = len < pQ->nBufSz - index ? len : pQ->nBufSz - index;
    QJOSAL_MemCopy(pQ->pBuf + index, pData, first);
    if (len > first) {
        QJOSAL_MemCopy(pQ->pBuf, pData + first, len - first);
    }
}

void copyOut(const QJQ_t* pQ, uint32_t index, uint8_t* pOut, uint32_t len)
{
    const uint32_t first = len < pQ->nBufSz - index ? len : pQ->nBufSz - index;
    QJOSAL_MemCopy(pOut, pQ->pBuf + index, first);
    if (len > first) {
        QJOSAL_MemCopy(pOut + first, pQ->pBuf, len - first);
    }
}

int32_t headerAt(const QJQ_t* pQ, uint32_t index)
{
    int32_t header = 0;
    // memcpy reads the header without requiring the caller's buffer to be aligned for int32_t.
    memcpy(&header, pQ->pBuf + index, sizeof header);
    return header;
}

void putHeader(QJQ_t* pQ, uint32_t index, int32_t header)
{
    memcpy(pQ->pBuf + index, &header, sizeof header);
}

uint32_t padded(uint32_t len)
{
    // The mask works only if MSG_ALIGN is a power of two. With an alignment of 4, 10 becomes 12
    // and 12 stays 12.
    return (len + (MSG_ALIGN - 1)) & ~(MSG_ALIGN - 1);
}

// Works out the held bytes from the indices alone: in a ring of 16, write index 4 and read index
// 12 give 8. Equal indices give 0, so it suits only places where equal means empty, not full.
uint32_t heldBetween(const QJQ_t* pQ)
{
    return (pQ->nWrIdx + pQ->nBufSz - pQ->nRdIdx) % pQ->nBufSz;
}

uint32_t vtblWrite(QJQ_t* pQ, const uint8_t* pData, uint32_t len)
{
    return QJQWrite(pQ, pData, len);
}
uint32_t vtblRead(QJQ_t* pQ, uint8_t* pOut, uint32_t len)
{
    return QJQRead(pQ, pOut, len);
}
uint32_t vtblWriteReady(QJQ_t* pQ)
{
    return QJQGetWriteReady(pQ);
}
uint32_t vtblReadReady(QJQ_t* pQ)
{
    return QJQGetReadReady(pQ);
}
Boolean vtblFlush(QJQ_t* pQ)
{
    return QJQFlush(pQ);
}
uint32_t vtblPeek(QJQ_t* pQ, uint8_t* pOut, uint32_t len)
{
    return QJQPeek(pQ, pOut, len);
}

} // namespace
} // namespace quenta::ringq

using namespace quenta;

extern "C" {

// Filled by position, so the entries must keep the member order of QJQ_vtbl_t.
const QJQ_vtbl_t _QJQ_vtbl = {ringq::vtblWrite,      ringq::vtblRead,  ringq::vtblWriteReady,
                                     ringq::vtblReadReady,  ringq::vtblFlush, ringq::vtblPeek};

// The buffer stays the caller's: it must last as long as the queue is used, and QJQDestroy does
// not free it.
Boolean QJQCreate(QJQ_t* pQ, uint8_t* pBuf, uint32_t size, QJQ_AccessFlags_t flags)
{
    using ringq::kModule;
    if (!QJ_CHECK(kModule, pQ != nullptr && pBuf != nullptr, "( NULL != pQ ) && ( NULL != pBuf )")) {
        return FALSE;
    }
    memset(pQ, 0, sizeof *pQ);
    pQ->pVtbl = &_QJQ_vtbl;
    pQ->pBuf = pBuf;
    pQ->nBufSz = size;
    // The memset has left both semaphores null and both count flags false, so reads and writes on
    // such a queue run without any locking.
    if (flags & QJQ_NoMutexes) {
        return TRUE;
    }
    QJ_CHECK(kModule, !((flags & QJQ_ReentrantWrites) && (flags & QJQ_NoCountMutexForWrite)),
             "!( ( flags & QJQ_ReentrantWrites ) && ( flags & QJQ_NoCountMutexForWrite ) )");
    QJ_CHECK(kModule, !((flags & QJQ_ReentrantReads) && (flags & QJQ_NoCountMutexForRead)),
             "!( ( flags & QJQ_ReentrantReads ) && ( flags & QJQ_NoCountMutexForRead ) )");
    pQ->countMutexForRead = (flags & QJQ_NoCountMutexForRead) ? FALSE : TRUE;
    pQ->countMutexForWrite = (flags & QJQ_NoCountMutexForWrite) ? FALSE : TRUE;
    if (flags & QJQ_ReentrantWrites) {
        QJOSAL_SemaCreate(&pQ->wrMutex);
        QJ_CHECK(kModule, pQ->wrMutex != nullptr, "0 != pQ->wrMutex");
    }
    if (flags & QJQ_ReentrantReads) {
        QJOSAL_SemaCreate(&pQ->rdMutex);
        QJ_CHECK(kModule, pQ->rdMutex != nullptr, "0 != pQ->rdMutex");
    }
    return TRUE;
}

Boolean QJQDestroy(QJQ_t* pQ)
{
    if (!ringq::valid(pQ)) {
        return FALSE;
    }
    if (pQ->wrMutex != nullptr) {
        // Taking the semaphore before deleting it waits for an operation that still holds it.
        QJOSAL_SemaPend(pQ->wrMutex, QJOSAL_INFINITE);
        QJOSAL_SemaDelete(pQ->wrMutex);
    }
    if (pQ->rdMutex != nullptr) {
        QJOSAL_SemaPend(pQ->rdMutex, QJOSAL_INFINITE);
        QJOSAL_SemaDelete(pQ->rdMutex);
    }
    pQ->wrMutex = nullptr;
    pQ->rdMutex = nullptr;
    return TRUE;
}

uint32_t QJQWrite(QJQ_t* pQ, const uint8_t* pData, uint32_t len)
{
    if (!ringq::valid(pQ) || len == 0) {
        return 0;
    }
    ringq::Hold hold(pQ->wrMutex);
    // A write is all or nothing: when len exceeds the free space, nothing is stored and 0 is
    // returned.
    if (len > pQ->nBufSz - ringq::count(pQ, pQ->countMutexForWrite)) {
        return 0;
    }
    ringq::copyIn(pQ, pQ->nWrIdx, pData, len);
    pQ->nWrIdx = ringq::advance(pQ, pQ->nWrIdx, len);
    ringq::changeCount(pQ, pQ->countMutexForWrite, len, 0);
    return len;
}

uint32_t QJQWritePattern8(QJQ_t* pQ, uint8_t value, uint32_t len)
{
    if (!ringq::valid(pQ) || len == 0) {
        return 0;
    }
    ringq::Hold hold(pQ->wrMutex);
    if (len > pQ->nBufSz - ringq::count(pQ, pQ->countMutexForWrite)) {
        return 0;
    }
    // The same split at the end of the ring as in copyIn, with a fill in place of a source.
    const uint32_t first = len < pQ->nBufSz - pQ->nWrIdx ? len : pQ->nBufSz - pQ->nWrIdx;
    QJOSAL_MemSet(pQ->pBuf + pQ->nWrIdx, value, first);
    if (len > first) {
        QJOSAL_MemSet(pQ->pBuf, value, len - first);
    }
    pQ->nWrIdx = ringq::advance(pQ, pQ->nWrIdx, len);
    ringq::changeCount(pQ, pQ->countMutexForWrite, len, 0);
    return len;
}

uint32_t QJQForceWrite(QJQ_t* pQ, const uint8_t* pData, uint32_t len)
{
    if (!ringq::valid(pQ)) {
        return 0;
    }
    // A write longer than the whole buffer cannot keep its newest bytes and is refused.
    if (!QJ_CHECK(ringq::kModule, len <= pQ->nBufSz, "len <= pQ->nBufSz") || len == 0) {
        return 0;
    }
    // Read lock before write lock, the order QJQFlush and QJQLock also use. Mixing the orders
    // could leave two threads waiting for each other.
    ringq::Hold read(pQ->rdMutex);
    ringq::Hold write(pQ->wrMutex);
    const uint32_t held = ringq::count(pQ, pQ->countMutexForRead);
    if (held + len > pQ->nBufSz) {
        // With 12 of 16 bytes held, writing 8 drops the 4 oldest first, which leaves 8 held and 8
        // free for the copy.
        const uint32_t excess = held + len - pQ->nBufSz;
        pQ->nRdIdx = ringq::advance(pQ, pQ->nRdIdx, excess);
        ringq::changeCount(pQ, pQ->countMutexForRead, 0, excess);
    }
    ringq::copyIn(pQ, pQ->nWrIdx, pData, len);
    pQ->nWrIdx = ringq::advance(pQ, pQ->nWrIdx, len);
    ringq::changeCount(pQ, pQ->countMutexForWrite, len, 0);
    return 0;
}

uint32_t QJQRead(QJQ_t* pQ, uint8_t* pOut, uint32_t len)
{
    if (!ringq::valid(pQ)) {
        return 0;
    }
    ringq::Hold hold(pQ->rdMutex);
    const uint32_t held = ringq::count(pQ, pQ->countMutexForRead);
    // Unlike a write, a read may be partial: it delivers what is held, up to len.
    const uint32_t n = len < held ? len : held;
    if (n == 0) {
        return 0;
    }
    ringq::copyOut(pQ, pQ->nRdIdx, pOut, n);
    pQ->nRdIdx = ringq::advance(pQ, pQ->nRdIdx, n);
    ringq::changeCount(pQ, pQ->countMutexForRead, 0, n);
    return n;
}

uint32_t QJQPeek(QJQ_t* pQ, uint8_t* pOut, uint32_t len)
{
    return QJQPeekRandom(pQ, pOut, 0, len);
}

uint32_t QJQPeekRandom(QJQ_t* pQ, uint8_t* pOut, uint32_t offset, uint32_t len)
{
    if (!ringq::valid(pQ)) {
        return 0;
    }
    ringq::Hold hold(pQ->rdMutex);
    const uint32_t held = ringq::count(pQ, pQ->countMutexForRead);
    // Keeps the subtraction from going below zero when the offset lies past the held bytes. With
    // 10 held, offset 8 and len 5, 2 bytes are copied.
    const uint32_t available = held > offset ? held - offset : 0;
    const uint32_t n = len < available ? len : available;
    if (n > 0) {
        ringq::copyOut(pQ, ringq::advance(pQ, pQ->nRdIdx, offset), pOut, n);
    }
    return n;
}

uint32_t QJQPokeRandom(QJQ_t* pQ, const uint8_t* pData, uint32_t offset, uint32_t len)
{
    if (!ringq::valid(pQ)) {
        return 0;
    }
    ringq::Hold hold(pQ->wrMutex);
    const uint32_t held = ringq::count(pQ, pQ->countMutexForWrite);
    const uint32_t available = held > offset ? held - offset : 0;
    const uint32_t n = len < available ? len : available;
    if (n > 0) {
        ringq::copyIn(pQ, ringq::advance(pQ, pQ->nWrIdx, offset), pData, n);
    }
    return n;
}

// Gives back bytes already read by moving the read index backwards. Free space is the only limit
// checked, so the caller must know that those bytes are still intact in the buffer.
uint32_t QJQUnread(QJQ_t* pQ, uint32_t len)
{
    if (!ringq::valid(pQ)) {
        return 0;
    }
    ringq::Hold hold(pQ->rdMutex);
    const uint32_t space = pQ->nBufSz - ringq::count(pQ, pQ->countMutexForRead);
    const uint32_t n = len < space ? len : space;
    // nBufSz is added first so the subtraction stays at or above zero: going back 4 from index 2
    // in a ring of 16 gives 14.
    pQ->nRdIdx = (pQ->nRdIdx + pQ->nBufSz - n) % pQ->nBufSz;
    ringq::changeCount(pQ, pQ->countMutexForRead, n, 0);
    return n;
}

uint32_t QJQGetWriteReady(QJQ_t* pQ)
{
    return ringq::valid(pQ) ? pQ->nBufSz - ringq::count(pQ, pQ->countMutexForWrite) : 0;
}

uint32_t QJQGetReadReady(QJQ_t* pQ)
{
    return ringq::valid(pQ) ? ringq::count(pQ, pQ->countMutexForRead) : 0;
}

uint32_t QJQGetContiguousWriteReady(QJQ_t* pQ)
{
    if (!ringq::valid(pQ)) {
        return 0;
    }
    const uint32_t free = pQ->nBufSz - ringq::count(pQ, pQ->countMutexForWrite);
    const uint32_t tail = pQ->nBufSz - pQ->nWrIdx;
    // In a ring of 16 with 6 held and the write index at 12, 10 bytes are free but only 4 fit in
    // one run before the end.
    return tail < free ? tail : free;
}

uint32_t QJQGetContiguousReadReady(QJQ_t* pQ)
{
    if (!ringq::valid(pQ)) {
        return 0;
    }
    const uint32_t held = ringq::count(pQ, pQ->countMutexForRead);
    const uint32_t tail = pQ->nBufSz - pQ->nRdIdx;
    return tail < held ? tail : held;
}

// Makes no check of pQ, which must be a created queue. Bytes stored through the pointer become
// readable once QJQCommitWrite counts them.
uint8_t* QJQGetWritePtr(QJQ_t* pQ)
{
    QJOSAL_EnterCritical();
    uint8_t* p = pQ->pBuf + pQ->nWrIdx;
    QJOSAL_ExitCritical();
    return p;
}

uint8_t* QJQGetReadPtr(QJQ_t* pQ)
{
    QJOSAL_EnterCritical();
    uint8_t* p = pQ->pBuf + pQ->nRdIdx;
    QJOSAL_ExitCritical();
    return p;
}

uint32_t QJQCommitWrite(QJQ_t* pQ, uint32_t len)
{
    if (!ringq::valid(pQ)) {
        return 0;
    }
    ringq::Hold hold(pQ->wrMutex);
    // A commit beyond the free space would count bytes that overwrote unread ones.
    if (!QJ_CHECK(ringq::kModule, len <= pQ->nBufSz - ringq::count(pQ, pQ->countMutexForWrite),
                  "len <= QJQGetWriteReady( pQ )")) {
        return 0;
    }
    pQ->nWrIdx = ringq::advance(pQ, pQ->nWrIdx, len);
    ringq::changeCount(pQ, pQ->countMutexForWrite, len, 0);
    return len;
}

uint32_t QJQCommitRead(QJQ_t* pQ, uint32_t len)
{
    if (!ringq::valid(pQ)) {
        return 0;
    }
    ringq::Hold hold(pQ->rdMutex);
    const uint32_t held = ringq::count(pQ, pQ->countMutexForRead);
    // A commit that is too long is cut to what is held, where QJQCommitWrite refuses it whole.
    const uint32_t n = len < held ? len : held;
    pQ->nRdIdx = ringq::advance(pQ, pQ->nRdIdx, n);
    ringq::changeCount(pQ, pQ->countMutexForRead, 0, n);
    return n;
}

void QJQSetRdIdxFromPointer(QJQ_t* pQ, const uint8_t* p)
{
    if (pQ == nullptr || p < pQ->pBuf || p > pQ->pBuf + pQ->nBufSz) {
        return;
    }
    QJOSAL_EnterCritical();
    // The pointer just past the end is accepted, and the modulo turns it into 0. Landing on the
    // write index makes the queue empty.
    pQ->nRdIdx = static_cast<uint32_t>(p - pQ->pBuf) % pQ->nBufSz;
    pQ->nCount = ringq::heldBetween(pQ);
    QJOSAL_ExitCritical();
}

Boolean QJQFlush(QJQ_t* pQ)
{
    if (!ringq::valid(pQ)) {
        return FALSE;
    }
    ringq::Hold read(pQ->rdMutex);
    ringq::Hold write(pQ->wrMutex);
    // All three fields change in one critical section, so a guarded count is not taken from a
    // half-reset queue.
    QJOSAL_EnterCritical();
    pQ->nWrIdx = 0;
    pQ->nRdIdx = 0;
    pQ->nCount = 0;
    QJOSAL_ExitCritical();
    return TRUE;
}

Boolean QJQLock(QJQ_t* pQ, Boolean read, Boolean write)
{
    if (!ringq::valid(pQ)) {
        return FALSE;
    }
    Boolean ok = TRUE;
    if (read && pQ->rdMutex != nullptr) {
        ok = QJOSAL_SemaPend(pQ->rdMutex, QJOSAL_INFINITE) && ok;
    }
    if (write && pQ->wrMutex != nullptr) {
        // The pend stands before the test of ok, so the write lock is tried even if the read lock
        // failed. A semaphore the queue does not have counts as success.
        ok = QJOSAL_SemaPend(pQ->wrMutex, QJOSAL_INFINITE) && ok;
    }
    return ok;
}

Boolean QJQUnlock(QJQ_t* pQ, Boolean read, Boolean write)
{
    if (!ringq::valid(pQ)) {
        return FALSE;
    }
    Boolean ok = TRUE;
    if (read && pQ->rdMutex != nullptr) {
        ok = QJOSAL_SemaPost(pQ->rdMutex) && ok;
    }
    if (write && pQ->wrMutex != nullptr) {
        ok = QJOSAL_SemaPost(pQ->wrMutex) && ok;
    }
    return ok;
}

// Stores the length, then the payload padded to MSG_ALIGN, in one unbroken run so that the reader
// can use it in place. 0 is returned when there is no room, and also for an empty message, which
// is still stored.
uint32_t QJQMsgWriteUnsafe(QJQ_t* pQ, const uint8_t* pData, uint32_t len, uint8_t** ppPayload)
{
    using ringq::kModule;
    if (!ringq::valid(pQ)) {
        return 0;
    }
    QJ_CHECK(kModule, (pQ->nWrIdx & (MSG_ALIGN - 1)) == 0, "(pQ->nWrIdx & (MSG_ALIGN-1) ) == 0");
    QJ_CHECK(kModule, (pQ->nCount & (MSG_ALIGN - 1)) == 0, "(pQ->nCount & (MSG_ALIGN-1) ) == 0");
    const uint32_t paddedLen = ringq::padded(len);
    const uint64_t need = static_cast<uint64_t>(paddedLen) + sizeof(int32_t);
    const uint32_t free = pQ->nBufSz - pQ->nCount;
    const uint32_t tail = pQ->nBufSz - pQ->nWrIdx;
    const uint32_t contiguous = free < tail ? free : tail;
    // Take a ring of 32, read index 16, write index 24, alignment 4 and a 10-byte message. It
    // needs 12 + 4 = 16 bytes; 24 are free, but only 8 lie before the end. The 16 at the start are
    // enough, so the message goes there.
    if (need > contiguous) {
        if (need > free - contiguous) {
            return 0;
        }
        ringq::putHeader(pQ, pQ->nWrIdx, ringq::kWrapMarker);
        pQ->nWrIdx = 0;
        // The skipped tail counts as held until the reader passes it. In that example the count
        // becomes 32 - 16 = 16, and the message then fills the ring.
        pQ->nCount = pQ->nBufSz - pQ->nRdIdx;
    }
    ringq::putHeader(pQ, pQ->nWrIdx, static_cast<int32_t>(len));
    pQ->nWrIdx += sizeof(int32_t);
    if (ppPayload != nullptr) {
        *ppPayload = pQ->pBuf + pQ->nWrIdx;
    }
    if (len > 0) {
        memcpy(pQ->pBuf + pQ->nWrIdx, pData, len);
    }
    pQ->nWrIdx += paddedLen;
    // The index must come back to 0 at the end, because the next header is written straight at it.
    if (pQ->nWrIdx >= pQ->nBufSz) {
        QJ_CHECK(kModule, pQ->nWrIdx == pQ->nBufSz, "pQ->nWrIdx == pQ->nBufSz");
        pQ->nWrIdx = 0;
    }
    pQ->nCount += static_cast<uint32_t>(need);
    return len;
}

// Finds the next message without consuming it, so repeated calls give the same one until it is
// committed.
uint32_t QJQMsgGetNextPtrUnsafe(QJQ_t* pQ, uint8_t** ppPayload)
{
    if (!ringq::valid(pQ) || pQ->nCount < sizeof(int32_t)) {
        return 0;
    }
    // A wrap marker sends the reader to the start of the buffer, where the bytes below the write
    // index are all that is left to read.
    if (ringq::headerAt(pQ, pQ->nRdIdx) < 0) {
        pQ->nRdIdx = 0;
        pQ->nCount = pQ->nWrIdx;
    }
    if (ppPayload == nullptr || pQ->nCount < sizeof(int32_t)) {
        return 0;
    }
    const int32_t msgHdr = ringq::headerAt(pQ, pQ->nRdIdx);
    if (!QJ_CHECK(ringq::kModule, msgHdr >= 0, "msgHdr >= 0")) {
        return 0;
    }
    *ppPayload = pQ->pBuf + pQ->nRdIdx + sizeof(int32_t);
    return static_cast<uint32_t>(msgHdr);
}

// Must follow QJQMsgGetNextPtrUnsafe, which steps over a wrap marker; a marker met here is
// refused. The new position comes from the stored header, and pPayload is merely compared with it.
uint32_t QJQMsgCommitReadUnsafe(QJQ_t* pQ, const uint8_t* pPayload)
{
    using ringq::kModule;
    if (!ringq::valid(pQ) || pQ->nCount < sizeof(int32_t)) {
        return 0;
    }
    const int32_t msgHeader = ringq::headerAt(pQ, pQ->nRdIdx);
    if (!QJ_CHECK(kModule, msgHeader >= 0, "msgHeader >= 0")) {
        return 0;
    }
    pQ->nRdIdx += sizeof(int32_t);
    QJ_CHECK(kModule, pPayload == &pQ->pBuf[pQ->nRdIdx], "pMsgBegin == &pQ->pBuf[pQ->nRdIdx]");
    pQ->nRdIdx += ringq::padded(static_cast<uint32_t>(msgHeader));
    if (pQ->nRdIdx >= pQ->nBufSz) {
        pQ->nRdIdx = 0;
    }
    // A message has just been consumed, so equal indices mean an empty queue and heldBetween gives
    // the right count.
    pQ->nCount = ringq::heldBetween(pQ);
    return static_cast<uint32_t>(msgHeader);
}

// Moves the read index past the message whose payload and length are given, dropping whatever was
// queued before it as well.
void QJQMsgSetRdIdxFromPtrUnsafe(QJQ_t* pQ, const uint8_t* pPayload, uint32_t len)
{
    if (!ringq::valid(pQ) || pPayload < pQ->pBuf) {
        return;
    }
    const uint64_t position = static_cast<uint64_t>(pPayload - pQ->pBuf) + ringq::padded(len);
    // A position past the end leaves the index alone, and one exactly at the end becomes 0.
    if (position <= pQ->nBufSz) {
        pQ->nRdIdx = position == pQ->nBufSz ? 0 : static_cast<uint32_t>(position);
        pQ->nCount = ringq::heldBetween(pQ);
    }
    // Steps over a marker at once, so the read index rests on a real header. The count test keeps
    // stale bytes in an empty queue from being taken for one.
    if (pQ->nCount >= sizeof(int32_t) && ringq::headerAt(pQ, pQ->nRdIdx) < 0) {
        pQ->nRdIdx = 0;
        pQ->nCount = pQ->nWrIdx;
    }
}

} // extern "C"
