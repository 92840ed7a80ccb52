#pragma once

// What the three parts of the PCM buffer manager share: the stream record, the direction records
// and the module state, and the steps both directions take alike.

#include <quenta/qjjobqueue.h>
#include <quenta/qjpcm_q.h>
#include <quenta/qjpcmbuf.h>
#include <quenta/qjsll.h>

#include <mutex>

namespace quenta::pcmbuf {

struct Direction;

// One PCM stream's jitter buffer; its address is the application's handle.
struct JitBuf {
    QJSLL_Node_t listNode;
    uint16_t openedByQuenta;
    QJPCM_StreamId_t qjpcmStream;
    JitBuf* thisId;
    QUENTA_ServiceId owner;
    Direction* pMgr;
    uint32_t eventSource;
    uint32_t nCh;
    uint32_t fs;
    uint32_t nomFrames;
    uint32_t maxFrames;
    QJJOBQ_Allocator_t deleteJobAlloc;
    QJJOBQ_Job_t deleteJobs[1];
    QJPCMQ_t queue;
    // The stream layer's slot that holds this record for its data callbacks and close event;
    // cleared when the record goes, so nothing there points at freed memory.
    uintptr_t* pSlot;
};

// How the directions differ: the settings their queues take and their texts.
struct DirectionTraits {
    uint32_t toBluetooth;
    const char* queueName;
    void (*queueParams)(const QJPCMBUF_StreamSetup_t& setup, uint32_t source, float volume,
                        QJPCMQ_InitParams_t* params);
    const char* outOfStreams;
    const char* closing;
    const char* destroying;
    const char* destroyingJob;
    uint8_t module;
};

struct Direction {
    QJSLL_t activeStreamsList;
    float volume;
    const DirectionTraits* traits;
};

struct Module {
    QJPCMBUF_StreamSetup_t setups[2];
    void* contexts[2];
    Direction btToHw;
    Direction hwToBt;
    QJPCMBUF_VolumeHook_t volumeHook;
    void* volumeHookContext;
    int32_t qjpcmbuf_init;
};

extern Module qjpcm_buf;
extern const DirectionTraits kToHwTraits;
extern const DirectionTraits kToBtTraits;

// Guards the direction lists, the setups, closes and destruction. It lives as long as the
// process: close events of the stream layer may still arrive after the last de-initialisation.
std::recursive_mutex& ctrlMutex();

// Wakes every reader waiting in QJPCMBUF_WaitReadSampsReady to look at its stream again: after
// a write into a Bluetooth-to-hardware queue, a close and a destruction.
void wakeReaders();

// The record behind a handle while the handle is valid, else null.
JitBuf* validStream(QJPCMBUF_Handle_t handle);
bool isOpen(const JitBuf* s);

// Open and close events of the stream layer for one direction; the answer goes back to it.
uint32_t handleOpen(Direction* dir, uint64_t ownerHandle, const QJPCM_EventParams_t* params);
uint32_t handleClose(Direction* dir, JitBuf* s, uint32_t source);

// The stream layer's callbacks, one per direction and data path.
uint32_t qjpcmbuf_BtToHwEventCb(uint64_t owner, uint32_t event, void* params);
uint32_t qjpcmbuf_HwToBtEventCb(uint64_t owner, uint32_t event, void* params);
void qjpcmbuf_WriteToHwCb(uintptr_t stream, QJPCM_PcmBuffer_t* pData, uint32_t nBufs);
void qjpcmbuf_WriteToBtCb(uintptr_t stream, QJPCM_PcmBuffer_t* pData, uint32_t nBufs);

// The queue sizes both directions take from the latencies of their setup: at least 10 ms, the
// maximum at least the nominal size, read-pointer steps of a quarter of it (100 ms from 400 ms up).
void sizeQueue(uint32_t nomMs, uint32_t maxMs, float volume, QJPCMQ_InitParams_t* q);

// Results of the data functions when the handle or an argument is unusable.
constexpr uint32_t kInvalid = QJPCMBUF_INVALID;

} // namespace quenta::pcmbuf
