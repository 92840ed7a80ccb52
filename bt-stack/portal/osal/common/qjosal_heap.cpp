// The tracked heap: every block carries a guard header and footer and is listed with the place
// and time of its allocation; fixed pools of static blocks serve allocations without the system
// heap.

#include <quenta/qjdll.h>
#include <quenta/qjosal.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjutils.h>

#include "portal/osal/common/qjosal_internal.h"
#include "quenta/base/qjcheck.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
// Compared with the header pattern on tracked allocations and frees. No code here writes it, so a
// mismatch points to a stray write; it is reported and the call goes on.
uint32_t qjosal_BadPtrSentry = QJOSAL_MEM_HEADER_PATTERN;
}

namespace quenta::heap {
namespace {

constexpr uint8_t kModule = kModHeap;
// Shared by all pools: each distinct block size in a pool uses one descriptor for good. The three
// static sizes of pool 1 take 3 of the 16.
constexpr uint32_t kNumDescriptors = 16;
// Pool failures are logged once in this many, so a pool that stays exhausted does not flood the
// log.
constexpr uint32_t kPoolFailureReport = 128;

// One block size within a pool, with its free blocks. It is reached by casting a list node, so
// listNode must stay first.
struct PoolDescriptor {
    QJDLL_Node_t listNode;
    uint32_t poolSize;
    QJDLL_t freeBlocks;
};

// Sits directly in front of the user's memory and is on one list at a time: the allocations while
// in use, or its descriptor's free blocks. A null pOwner marks a block from the C library. The
// guard word hdr comes last, so a write running backwards from user memory meets it before the
// other fields.
struct BlockHeader {
    QJDLL_Node_t listNode;
    uint32_t requestedSize;
    PoolDescriptor* pOwner;
    const char* file;
    uint32_t line;
    uint32_t time;
    uint32_t hdr;
};
static_assert(sizeof(BlockHeader) == QJOSAL_MEM_HEADER_SIZE, "the block header occupies 56 bytes");

struct Footer {
    uint32_t footer;
};

// The static blocks of pool 1: 32 of 64 bytes, 16 of 256 bytes, 4 of 512 bytes.
alignas(8) uint8_t staticArea64[32 * QJOSALMEM_BLOCK_STRIDE(64)];
// Each stride covers header, data, footer and padding. A 256-byte block needs 56 + 256 + 4 = 316
// bytes and takes 320, so 16 of them fill 5120 bytes.
alignas(8) uint8_t staticArea256[16 * QJOSALMEM_BLOCK_STRIDE(256)];
alignas(8) uint8_t staticArea512[4 * QJOSALMEM_BLOCK_STRIDE(512)];
static_assert(sizeof staticArea64 == 4096 && sizeof staticArea256 == 5120 && sizeof staticArea512 == 2304,
              "static pool areas");

// The allocation list, pools and counters change under the critical section, not under memMutex.
// The initialised count decides whether blocks are tracked at all.
struct HeapState {
    std::atomic<int> initialised{0};
    // The heap lock: the C library's allocation and release only. Taken by every thread that
    // allocates or frees, under whatever lock it holds; nothing is taken under it.
    QJOSAL_SemaHandle_t memMutex = nullptr;
    QJDLL_t allocations{};
    PoolDescriptor descriptors[kNumDescriptors]{};
    QJDLL_t spareDescriptors{};
    QJDLL_t pools[QJOSAL_MAX_POOLIDS]{};
    uint64_t poolFailures = 0;
    bool staticBlocksAdded = false;
};

HeapState mem;

// Holds the critical section for a scope, so early returns leave it too. Copying is ruled out
// because a copy would leave the section twice.
struct Critical {
    Critical() { QJOSAL_EnterCritical(); }
    ~Critical() { QJOSAL_ExitCritical(); }
    Critical(const Critical&) = delete;
    Critical& operator=(const Critical&) = delete;
};

// Valid only for pointers that userOf produced; for others it yields an address in front of
// foreign memory.
BlockHeader* headerOf(void* user)
{
    return reinterpret_cast<BlockHeader*>(static_cast<uint8_t*>(user) - sizeof(BlockHeader));
}

void* userOf(BlockHeader* header)
{
    return reinterpret_cast<uint8_t*>(header) + sizeof(BlockHeader);
}

// The footer is found through requestedSize, so that field must not change while the block is
// guarded. In a 64-byte pool block the footer starts 56 + 64 = 120 bytes after the header.
Footer* footerOf(BlockHeader* header)
{
    return reinterpret_cast<Footer*>(static_cast<uint8_t*>(userOf(header)) + QJ_NSZ(header->requestedSize));
}

// The size has to be stored before the last line, because footerOf reads it to find where the
// footer goes.
void initHeader(BlockHeader* header, uint32_t requestedSize, PoolDescriptor* owner)
{
    QJDLL_NodeInit(&header->listNode);
    header->requestedSize = requestedSize;
    header->pOwner = owner;
    header->file = nullptr;
    header->line = 0;
    header->time = 0;
    header->hdr = QJOSAL_MEM_HEADER_PATTERN;
    footerOf(header)->footer = QJOSAL_MEM_FOOTER_PATTERN;
}

// Common end of heap and pool allocation. The place and time are filled in before the block is
// listed, so a walk of the list never meets a half-filled record; the zeroing happens outside the
// critical section to keep that short.
void* recordBlock(BlockHeader* header, uint32_t size, const char* file, uint32_t line)
{
    // Only a pointer is stored, and a missing file becomes an empty string so that the memory log
    // can print it unconditionally.
    header->file = file != nullptr ? QJUTILS_RemoveFilePath(file) : "";
    header->line = line;
    header->time = QJOSAL_Time();
    {
        Critical critical;
        QJDLL_PushBack(&mem.allocations, &header->listNode);
        osal::countUp(QJOSALStats.numAllocs, QJOSALStats.peakAllocs);
    }
    void* user = userOf(header);
    memset(user, 0, size);
    return user;
}

// The header of a listed block, or NULL (reported) when its guard words are damaged.
BlockHeader* checkedHeader(void* user)
{
    BlockHeader* header = headerOf(user);
    if (!QJ_CHECK(kModule, QJOSAL_MEM_HEADER_PATTERN == header->hdr, "QJOSAL_MEM_HEADER_PATTERN == pHdr->u.hdr.hdr")) {
        return nullptr;
    }
    // Tested after the header word, because the footer's position comes from the header and means
    // nothing if the header is damaged.
    if (!QJ_CHECK(kModule, QJOSAL_MEM_FOOTER_PATTERN == footerOf(header)->footer,
                  "QJOSAL_MEM_FOOTER_PATTERN == pFtr->footer")) {
        return nullptr;
    }
    return header;
}

// There is no lock before QJOSAL_MemInitMutex and after QJOSAL_MemDeInitMutex; allocations made
// then go ahead without it. A failed pend is reported and the caller still continues.
void lockHeap()
{
    if (mem.memMutex != nullptr) {
        QJ_CHECK(kModule, QJOSAL_SemaPend(mem.memMutex, 0xFFFF), "QJOSAL_SemaPend( QJOSALMem.memMutex, 0xFFFF )");
    }
}

void unlockHeap()
{
    if (mem.memMutex != nullptr) {
        QJ_CHECK(kModule, QJOSAL_SemaPost(mem.memMutex), "QJOSAL_SemaPost( QJOSALMem.memMutex )");
    }
}

// The allocations left before one fails; negative while the heap serves every one.
std::atomic<int32_t> allocationsBeforeFailure{-1};

// Counts down and refuses exactly one allocation. From 2 the calls see 2, 1 and 0: two are served,
// the third is refused, and the value -1 then serves all later ones. The exchange is repeated when
// another thread changed the value, so no step is counted twice.
bool allocationRefused()
{
    int32_t left = allocationsBeforeFailure.load();
    while (left >= 0) {
        if (allocationsBeforeFailure.compare_exchange_weak(left, left - 1)) {
            return left == 0;
        }
    }
    return false;
}

// Gets a block with room for header, rounded data and footer from the C library. A refusal by the
// countdown returns NULL without a report, while a failing malloc is reported.
void* heapAlloc(uint32_t size, const char* file, uint32_t line)
{
    if (allocationRefused()) {
        return nullptr;
    }
    lockHeap();
    void* raw = malloc(QJOSALMEM_REQUIRED_SIZE(size));
    unlockHeap();
    if (!QJ_CHECK(kModule, raw != nullptr, "pMem")) {
        return nullptr;
    }
    auto* header = static_cast<BlockHeader*>(raw);
    initHeader(header, size, nullptr);
    return recordBlock(header, size, file, line);
}

} // namespace
} // namespace quenta::heap

using namespace quenta;
using heap::mem;

extern "C" {

// First of two steps: it prepares the lists while no semaphore can be created yet.
// QJOSAL_MemInitMutex adds the lock and the static blocks later.
void QJOSAL_MemInit(void)
{
    if (mem.initialised++ > 0) {
        return;
    }
    mem.memMutex = nullptr;
    QJDLL_Init(&mem.allocations);
    // The pools, with the static blocks in them, live as long as the process: a restart of the
    // library finds them as the last stop left them.
    if (mem.staticBlocksAdded) {
        return;
    }
    QJDLL_Init(&mem.spareDescriptors);
    for (auto& d : mem.descriptors) {
        d = heap::PoolDescriptor{};
        QJDLL_PushBack(&mem.spareDescriptors, &d.listNode);
    }
    for (auto& pool : mem.pools) {
        QJDLL_Init(&pool);
    }
}

void QJOSAL_MemDeInit(void)
{
    if (mem.initialised > 0) {
        --mem.initialised;
    }
}

// Needs QJOSAL_MemInit to have run exactly once more than its counterpart, and a mutex table that
// is ready for use.
void QJOSAL_MemInitMutex(void)
{
    QJ_CHECK(heap::kModule, mem.initialised == 1, "qjosal_memInitialized == 1");
    QJ_CHECK(heap::kModule, QJOSAL_SemaCreate(&mem.memMutex), "QJOSAL_SemaCreate( &QJOSALMem.memMutex )");
    if (!mem.staticBlocksAdded) {
        // The blocks are added once per process. Adding them again after a restart would rewrite
        // the headers of blocks that may still be in use or already on a free list.
        mem.staticBlocksAdded = true;
        QJOSAL_AddStaticMemBlocks(1, heap::staticArea64, 64, 32, sizeof heap::staticArea64);
        QJOSAL_AddStaticMemBlocks(1, heap::staticArea256, 256, 16, sizeof heap::staticArea256);
        QJOSAL_AddStaticMemBlocks(1, heap::staticArea512, 512, 4, sizeof heap::staticArea512);
    }
}

void QJOSAL_MemDeInitMutex(void)
{
    QJ_CHECK(heap::kModule, mem.initialised == 1, "qjosal_memInitialized == 1");
    // The heap lock's handle, taken out of the state before it is deleted.
    QJOSAL_SemaHandle_t id = mem.memMutex;
    // With the handle cleared first, lockHeap skips the lock for any allocation or release made
    // during the delete or after it.
    mem.memMutex = nullptr;
    QJ_CHECK(heap::kModule, QJOSAL_SemaDelete(id), "QJOSAL_SemaDelete( id )");
}

// Returns zeroed, tracked memory, or NULL for size 0 or a failed allocation. Before initialisation
// it is plain malloc: such a block has no header, is not zeroed and must not reach QJOSAL_Free
// later, which would read guard words in front of it.
void* _QJOSAL_Malloc(uint32_t size, const char* file, uint32_t line)
{
    if (mem.initialised == 0) {
        return malloc(size);
    }
    QJ_CHECK(heap::kModule, mem.initialised > 0 && qjosal_BadPtrSentry == QJOSAL_MEM_HEADER_PATTERN,
             "( qjosal_memInitialized > 0 )&&( qjosal_BadPtrSentry == QJOSAL_MEM_HEADER_PATTERN )");
    if (size == 0) {
        QJ_FAIL(heap::kModule);
        return nullptr;
    }
    return heap::heapAlloc(size, file, line);
}

// Checks the guard words, overwrites the contents and returns the block to its pool or to the C
// library. NULL counts as success. After the heap has shut down the block is left alone, also with
// TRUE.
Boolean QJOSAL_Free(void* pMem)
{
    using heap::kModule;
    if (pMem == nullptr) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, kModule, __FILE__, __func__, __LINE__, "Free of NULL pointer");
        return TRUE;
    }
    if (mem.initialised == 0) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, kModule, __FILE__, __func__, __LINE__,
                  "Freeing memory after memory deinitialized: 0x%x",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(pMem)));
        return TRUE;
    }
    QJ_CHECK(kModule, qjosal_BadPtrSentry == QJOSAL_MEM_HEADER_PATTERN,
             "qjosal_BadPtrSentry == QJOSAL_MEM_HEADER_PATTERN");
    // A block whose guard words are damaged is neither written, unlisted nor released.
    heap::BlockHeader* header = heap::checkedHeader(pMem);
    if (header == nullptr) {
        return FALSE;
    }
    // Makes use after release show up. For a pool block requestedSize is the full block size, so
    // the whole data area is filled.
    memset(pMem, QJOSAL_MEM_FREED_FILL, header->requestedSize);
    heap::PoolDescriptor* owner = nullptr;
    {
        heap::Critical critical;
        QJDLL_NodeUnlist(&header->listNode);
        owner = header->pOwner;
        // A pool block moves from one list to the other within a single critical section and keeps
        // its guard words and size, which is why _QJOSAL_PoolAlloc can hand it out again without
        // initHeader.
        if (owner != nullptr) {
            QJDLL_PushBack(&owner->freeBlocks, &header->listNode);
            // The test keeps the unsigned count from wrapping below zero.
            if (QJOSALStats.numAllocs > 0) {
                --QJOSALStats.numAllocs;
            }
        }
    }
    if (owner != nullptr) {
        QJ_CHECK(kModule, owner->poolSize == QJ_NSZ(header->requestedSize),
                 "pOwnerPool->poolSize == QJ_NSZ( pHdr->u.hdr.requestedSize )");
        return TRUE;
    }
    // Cleared before the memory goes back, so that a stale pointer does not find intact guard
    // words left over from this block.
    heap::footerOf(header)->footer = 0;
    header->hdr = 0;
    heap::lockHeap();
    free(header);
    heap::unlockHeap();
    heap::Critical critical;
    if (QJOSALStats.numAllocs > 0) {
        --QJOSALStats.numAllocs;
    }
    return TRUE;
}

// With 0 the next heap allocation fails, with 3 the fourth does, and a negative value turns the
// countdown off. Blocks served from a pool are not counted.
void QJOSAL_FailAllocationAfter(int32_t allocations)
{
    heap::allocationsBeforeFailure = allocations < 0 ? -1 : allocations;
}

// Always allocates, copies and releases, also when shrinking, so the address changes and a pool
// block moves to the heap. If the new allocation fails, the old block stays valid and still
// belongs to the caller. A NULL pMem makes it a plain allocation.
void* QJOSAL_ReAlloc(void* pMem, uint32_t newSize)
{
    void* pNew = _QJOSAL_Malloc(newSize, __FILE__, __LINE__);
    if (pNew == nullptr || pMem == nullptr || mem.initialised == 0) {
        return pNew;
    }
    heap::BlockHeader* oldEntry = heap::checkedHeader(pMem);
    heap::BlockHeader* newEntry = heap::headerOf(pNew);
    // With damaged guard words the old size cannot be relied on for the copy, so the new block is
    // given back and the old one is left untouched.
    if (!QJ_CHECK(heap::kModule, oldEntry != nullptr, "pOldEntry")) {
        QJOSAL_Free(pNew);
        return nullptr;
    }
    QJ_CHECK(heap::kModule, newEntry != nullptr, "pNewEntry");
    // Keeps the place of the first allocation, so the memory log does not name this function for
    // each resized block. The time is that of the resize.
    newEntry->file = oldEntry->file;
    newEntry->line = oldEntry->line;
    // Copies the smaller size: from 40 to 100 bytes it copies 40 and the other 60 stay zero; from
    // 100 to 40 it copies 40.
    memcpy(pNew, pMem, oldEntry->requestedSize < newSize ? oldEntry->requestedSize : newSize);
    QJOSAL_Free(pMem);
    return pNew;
}

// Puts one block on the free list of its size, creating the descriptor on first use. The memory
// must be 8-byte aligned, exactly the required size, and stay with the pool for good, as no
// function here takes a block out again.
Boolean QJOSAL_AddStaticMemBlock(uint32_t poolId, void* pMem, uint32_t blockSize, uint32_t allocatedSize)
{
    using heap::kModule;
    if (!QJ_CHECK(kModule, QJOSALMEM_REQUIRED_SIZE(blockSize) == allocatedSize,
                  "QJOSALMEM_REQUIRED_SIZE( blockSize ) == allocatedSize") ||
        !QJ_CHECK(kModule, pMem != nullptr, "pMem") ||
        !QJ_CHECK(kModule, (reinterpret_cast<uintptr_t>(pMem) & 7u) == 0, "((uintptr_t)pMem & 7) == 0") ||
        !QJ_CHECK(kModule, poolId < QJOSAL_MAX_POOLIDS, "poolId < QJOSAL_MAX_POOLIDS")) {
        return FALSE;
    }
    const uint32_t size = QJ_NSZ(blockSize);
    auto* header = static_cast<heap::BlockHeader*>(pMem);
    heap::Critical critical;
    QJDLL_t& pool = mem.pools[poolId];
    heap::PoolDescriptor* descriptor = nullptr;
    for (QJDLL_Node_t* node = QJDLL_Begin(&pool); node != QJDLL_End(&pool); node = node->pNext) {
        auto* d = reinterpret_cast<heap::PoolDescriptor*>(node);
        if (d->poolSize == size) {
            descriptor = d;
            break;
        }
    }
    if (descriptor == nullptr) {
        QJDLL_Node_t* spare = QJDLL_PopFirst(&mem.spareDescriptors);
        // All descriptors are in use by other sizes or pools; the block is not added.
        if (spare == nullptr) {
            return FALSE;
        }
        descriptor = reinterpret_cast<heap::PoolDescriptor*>(spare);
        descriptor->poolSize = size;
        QJDLL_Init(&descriptor->freeBlocks);
        // Descriptors are kept in ascending size, which lets _QJOSAL_PoolAlloc take the first fit
        // as the smallest one. The sizes are compared and not subtracted, since an unsigned
        // difference would wrap.
        QJDLL_SortedInsert(
            &pool, &descriptor->listNode,
            [](void*, QJDLL_Node_t* a, QJDLL_Node_t* b) -> int32_t {
                const uint32_t sa = reinterpret_cast<heap::PoolDescriptor*>(a)->poolSize;
                const uint32_t sb = reinterpret_cast<heap::PoolDescriptor*>(b)->poolSize;
                return sa < sb ? -1 : (sa > sb ? 1 : 0);
            },
            nullptr);
    }
    // The recorded size is the whole block, not a later request. QJOSAL_Free compares it with the
    // pool size and finds the footer through it.
    heap::initHeader(header, size, descriptor);
    QJDLL_PushBack(&descriptor->freeBlocks, &header->listNode);
    return TRUE;
}

Boolean QJOSAL_AddStaticMemBlocks(uint32_t poolId, void* pMem, uint32_t blockSize, uint32_t numBlocks,
                                  uint32_t allocatedSize)
{
    // The distance between neighbours, padding included: with 64-byte blocks and a stride of 128,
    // block 2 starts at offset 256.
    const uint32_t stride = QJOSALMEM_BLOCK_STRIDE(blockSize);
    if (!QJ_CHECK(heap::kModule, allocatedSize == stride * numBlocks, "allocatedSize == stride * numBlocks") ||
        !QJ_CHECK(heap::kModule, pMem != nullptr, "pMem")) {
        return FALSE;
    }
    Boolean all = TRUE;
    for (uint32_t i = 0; i < numBlocks; ++i) {
        // The call stands before "&& all", so one block that fails does not keep the remaining
        // ones from being added.
        all = QJOSAL_AddStaticMemBlock(poolId, static_cast<uint8_t*>(pMem) + i * stride, blockSize,
                                       QJOSALMEM_REQUIRED_SIZE(blockSize)) && all;
    }
    return all;
}

// Takes the smallest free block that is large enough. A request for 100 bytes in pool 1 passes
// over the 64-byte blocks, takes one of 256, or one of 512 when those have run out. With nothing
// free it returns NULL, or uses the heap if fallBack is set.
void* _QJOSAL_PoolAlloc(uint32_t poolId, uint32_t size, uint16_t fallBack, const char* file, uint32_t line)
{
    using heap::kModule;
    if (!QJ_CHECK(kModule, poolId < QJOSAL_MAX_POOLIDS, "poolId < QJOSAL_MAX_POOLIDS")) {
        return nullptr;
    }
    const uint32_t normalizedSize = QJ_NSZ(size);
    heap::BlockHeader* header = nullptr;
    {
        heap::Critical critical;
        QJDLL_t& pool = mem.pools[poolId];
        for (QJDLL_Node_t* node = QJDLL_Begin(&pool); node != QJDLL_End(&pool) && header == nullptr;
             node = node->pNext) {
            auto* d = reinterpret_cast<heap::PoolDescriptor*>(node);
            if (d->poolSize < normalizedSize) {
                continue;
            }
            QJDLL_Node_t* block = QJDLL_PopFirst(&d->freeBlocks);
            if (block != nullptr) {
                header = reinterpret_cast<heap::BlockHeader*>(block);
                header->pOwner = d;
            }
        }
    }
    if (header != nullptr) {
        // Zeroes only the requested bytes. The rest of a larger block keeps what it held, and the
        // header goes on showing the full block size.
        void* user = heap::recordBlock(header, size, file, line);
        QJ_CHECK(kModule, header->pOwner->poolSize >= normalizedSize, "pHdr->u.hdr.pOwner->poolSize >= normalizedSize");
        return user;
    }
    if (!fallBack) {
        return nullptr;
    }
    QJLOG_Warn();
    // The number is copied inside the critical section, so the test and the log line below use one
    // consistent value after the section is left.
    uint64_t failures = 0;
    {
        heap::Critical critical;
        failures = ++mem.poolFailures;
    }
    if (failures % heap::kPoolFailureReport == 0) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, kModule, __FILE__, __func__, __LINE__,
                  "Allocate %d bytes from poolId %d failed.  %d pool failures", static_cast<int>(size),
                  static_cast<int>(poolId), static_cast<int>(failures));
    }
    return _QJOSAL_Malloc(size, __FILE__, __LINE__);
}

// Hands each listed block to the callback. The callback must not allocate or free tracked memory,
// as this would change the list under the walk, and it should be brief because the critical
// section is held. The location is valid only during the call.
void QJOSAL_ForEachMemoryLocation(QJOSAL_MemLocationCb_t callback, void* context)
{
    if (callback == nullptr || mem.initialised == 0) {
        return;
    }
    // The walk holds the critical section, so no block joins or leaves the list meanwhile.
    heap::Critical critical;
    for (QJDLL_Node_t* node = QJDLL_Begin(&mem.allocations); node != QJDLL_End(&mem.allocations);
         node = node->pNext) {
        auto* header = reinterpret_cast<heap::BlockHeader*>(node);
        const QJOSAL_MemLocation_t location{heap::userOf(header), header->requestedSize, header->file, header->line,
                                            header->time};
        callback(context, &location);
    }
}

void QJOSAL_PrintMemLog(QJLOG_OutputFunc_t printer, void* context)
{
    if (printer == nullptr) {
        printer = QJOSAL_defaultPrinter;
    }
    // Allocated before the walk because the callback may not allocate. While the heap is tracking,
    // this 130-byte buffer is itself listed in the log.
    auto* line = static_cast<char*>(QJOSAL_Malloc(130));
    if (line == nullptr) {
        return;
    }
    struct Print {
        QJLOG_OutputFunc_t printer;
        void* context;
        char* line;
    } print{printer, context, line};
    auto out = [](const Print& p) { p.printer(p.line, static_cast<uint32_t>(strlen(p.line)), p.context, 0, 8, 1, "", "", 0); };
    snprintf(line, 130, "Ptr;Size;Timestamp;File;Line\n");
    out(print);
    QJOSAL_ForEachMemoryLocation(
        [](void* ctx, const QJOSAL_MemLocation_t* location) {
            auto* p = static_cast<Print*>(ctx);
            // Only the low 32 bits of the address are printed, so 0x7f1200001040 appears as
            // 0x1040. The record is put out in two parts through the same buffer, each cut at 129
            // characters.
            snprintf(p->line, 130, "0x%x;%u", static_cast<unsigned>(reinterpret_cast<uintptr_t>(location->pMem)),
                     location->size);
            p->printer(p->line, static_cast<uint32_t>(strlen(p->line)), p->context, 0, 8, 1, "", "", 0);
            snprintf(p->line, 130, ";%u;%s;%u\n", location->time, location->file, location->line);
            p->printer(p->line, static_cast<uint32_t>(strlen(p->line)), p->context, 0, 8, 1, "", "", 0);
        },
        &print);
    QJOSAL_Free(line);
}

// The two areas must not overlap, as memcpy requires. The result is pDest even when nothing was
// copied, so it does not tell success from failure.
void* QJOSAL_MemCopy(void* pDest, const void* pSource, uint32_t length)
{
    // Memory behind a NULL pointer is never touched, also when the process survives the report.
    if (QJ_CHECK(heap::kModule, pDest && pSource, "pDest && pSource")) {
        memcpy(pDest, pSource, length);
    }
    return pDest;
}

void* QJOSAL_MemSet(void* pDest, uint8_t value, uint32_t length)
{
    if (QJ_CHECK(heap::kModule, pDest, "pDest")) {
        memset(pDest, value, length);
    }
    return pDest;
}

} // extern "C"
