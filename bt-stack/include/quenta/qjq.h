#pragma once

// Byte ring queue over a caller's buffer, with optional reader and writer semaphores and a
// message framing in which every message stays contiguous in the buffer.

#include <quenta/qjosal.h>
#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

typedef uint32_t QJQ_AccessFlags_t;
#define QJQ_NoFlags 0u
#define QJQ_NoCountMutexForRead 1u
#define QJQ_NoCountMutexForWrite 2u
#define QJQ_ReentrantWrites 4u
#define QJQ_ReentrantReads 8u
#define QJQ_NoMutexes 16u

// Messages are aligned to this many bytes; a negative header marks the wrap to position 0.
#define MSG_ALIGN 4u

struct QJQ_vtbl_t;

typedef struct {
    const struct QJQ_vtbl_t* pVtbl;
    uint8_t* pBuf;
    uint32_t nWrIdx;
    uint32_t nRdIdx;
    uint32_t nCount;
    uint32_t nBufSz;
    Boolean countMutexForRead;
    Boolean countMutexForWrite;
    // The writers' lock (optional): the write index, and the count when countMutexForWrite; taken by the threads
    // that write.
    QJOSAL_SemaHandle_t wrMutex;
    // The readers' lock (optional): the read index, and the count when countMutexForRead; taken by the threads
    // that read.
    QJOSAL_SemaHandle_t rdMutex;
} QJQ_t;

typedef struct QJQ_vtbl_t {
    uint32_t (*write)(QJQ_t* pQ, const uint8_t* pData, uint32_t len);
    uint32_t (*read)(QJQ_t* pQ, uint8_t* pOut, uint32_t len);
    uint32_t (*getWriteReady)(QJQ_t* pQ);
    uint32_t (*getReadReady)(QJQ_t* pQ);
    Boolean (*flush)(QJQ_t* pQ);
    uint32_t (*peek)(QJQ_t* pQ, uint8_t* pOut, uint32_t len);
} QJQ_vtbl_t;

// The operations table; its address is also the type tag of a live queue.
QJ_API extern const QJQ_vtbl_t _QJQ_vtbl;

QJ_API Boolean QJQCreate(QJQ_t* pQ, uint8_t* pBuf, uint32_t size, QJQ_AccessFlags_t flags);
QJ_API Boolean QJQDestroy(QJQ_t* pQ);
QJ_API uint32_t QJQWrite(QJQ_t* pQ, const uint8_t* pData, uint32_t len);
QJ_API uint32_t QJQWritePattern8(QJQ_t* pQ, uint8_t value, uint32_t len);
QJ_API uint32_t QJQForceWrite(QJQ_t* pQ, const uint8_t* pData, uint32_t len);
QJ_API uint32_t QJQRead(QJQ_t* pQ, uint8_t* pOut, uint32_t len);
QJ_API uint32_t QJQPeek(QJQ_t* pQ, uint8_t* pOut, uint32_t len);
QJ_API uint32_t QJQPeekRandom(QJQ_t* pQ, uint8_t* pOut, uint32_t offset, uint32_t len);
QJ_API uint32_t QJQPokeRandom(QJQ_t* pQ, const uint8_t* pData, uint32_t offset, uint32_t len);
QJ_API uint32_t QJQUnread(QJQ_t* pQ, uint32_t len);
QJ_API uint32_t QJQGetWriteReady(QJQ_t* pQ);
QJ_API uint32_t QJQGetReadReady(QJQ_t* pQ);
QJ_API uint32_t QJQGetContiguousWriteReady(QJQ_t* pQ);
QJ_API uint32_t QJQGetContiguousReadReady(QJQ_t* pQ);
QJ_API uint8_t* QJQGetWritePtr(QJQ_t* pQ);
QJ_API uint8_t* QJQGetReadPtr(QJQ_t* pQ);
QJ_API uint32_t QJQCommitWrite(QJQ_t* pQ, uint32_t len);
QJ_API uint32_t QJQCommitRead(QJQ_t* pQ, uint32_t len);
QJ_API void QJQSetRdIdxFromPointer(QJQ_t* pQ, const uint8_t* p);
QJ_API Boolean QJQFlush(QJQ_t* pQ);
QJ_API Boolean QJQLock(QJQ_t* pQ, Boolean read, Boolean write);
QJ_API Boolean QJQUnlock(QJQ_t* pQ, Boolean read, Boolean write);
QJ_API uint32_t QJQMsgWriteUnsafe(QJQ_t* pQ, const uint8_t* pData, uint32_t len, uint8_t** ppPayload);
QJ_API uint32_t QJQMsgGetNextPtrUnsafe(QJQ_t* pQ, uint8_t** ppPayload);
QJ_API uint32_t QJQMsgCommitReadUnsafe(QJQ_t* pQ, const uint8_t* pPayload);
QJ_API void QJQMsgSetRdIdxFromPtrUnsafe(QJQ_t* pQ, const uint8_t* pPayload, uint32_t len);

QJ_EXTERN_C_END
