#pragma once

// The tracked heap: guarded, listed blocks, static block pools, and the checked copy and fill.

#include <quenta/qjlog.h>
#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

#define QJOSAL_MEM_HEADER_PATTERN 0xFEFDCCCDu
#define QJOSAL_MEM_FOOTER_PATTERN 0xF0075EE5u
#define QJ_NSZ(size) ((((uint32_t)(size)) + 3u) & ~3u)
#define QJOSAL_MEM_HEADER_SIZE 56u
#define QJOSALMEM_REQUIRED_SIZE(size) (QJ_NSZ(size) + QJOSAL_MEM_HEADER_SIZE + 4u)
// Distance between static blocks laid back to back: a block's header and user bytes hold
// pointers, so every block starts on an 8-byte boundary.
#define QJOSALMEM_BLOCK_STRIDE(size) ((QJOSALMEM_REQUIRED_SIZE(size) + 7u) & ~7u)
#define QJOSAL_MAX_POOLIDS 8u
#define QJOSAL_MEM_FREED_FILL 0x55u

// One listed block, as QJOSAL_ForEachMemoryLocation hands it out.
typedef struct {
    void* pMem;
    uint32_t size;
    const char* file;
    uint32_t line;
    uint32_t time;
} QJOSAL_MemLocation_t;

typedef void (*QJOSAL_MemLocationCb_t)(void* context, const QJOSAL_MemLocation_t* pLocation);

// Holds QJOSAL_MEM_HEADER_PATTERN for the life of the process; checked to catch stray writes.
QJ_API extern uint32_t qjosal_BadPtrSentry;

QJ_API void QJOSAL_MemInit(void);
QJ_API void QJOSAL_MemDeInit(void);
QJ_API void QJOSAL_MemInitMutex(void);
QJ_API void QJOSAL_MemDeInitMutex(void);

QJ_API void* _QJOSAL_Malloc(uint32_t size, const char* file, uint32_t line);
#define QJOSAL_Malloc(size) _QJOSAL_Malloc((size), __FILE__, __LINE__)
QJ_API Boolean QJOSAL_Free(void* pMem);
QJ_API void* QJOSAL_ReAlloc(void* pMem, uint32_t newSize);
QJ_API void* _QJOSAL_PoolAlloc(uint32_t poolId, uint32_t size, uint16_t fallBack, const char* file, uint32_t line);
#define QJOSAL_PoolAlloc(poolId, size, fallBack) _QJOSAL_PoolAlloc((poolId), (size), (fallBack), __FILE__, __LINE__)
QJ_API Boolean QJOSAL_AddStaticMemBlock(uint32_t poolId, void* pMem, uint32_t blockSize, uint32_t allocatedSize);
QJ_API Boolean QJOSAL_AddStaticMemBlocks(uint32_t poolId, void* pMem, uint32_t blockSize, uint32_t numBlocks,
                                         uint32_t allocatedSize);
QJ_API void QJOSAL_ForEachMemoryLocation(QJOSAL_MemLocationCb_t callback, void* context);
QJ_API void QJOSAL_PrintMemLog(QJLOG_OutputFunc_t printer, void* context);

// Tests make the heap run out: after `allocations` more allocations from the heap the next one
// fails, and the heap serves again after it; a negative count ends a countdown not yet run out.
QJ_API void QJOSAL_FailAllocationAfter(int32_t allocations);

QJ_API void* QJOSAL_MemCopy(void* pDest, const void* pSource, uint32_t length);
QJ_API void* QJOSAL_MemSet(void* pDest, uint8_t value, uint32_t length);

QJ_EXTERN_C_END
