#pragma once

// PCM queue: the jitter buffer between a producer and a consumer of 16-bit PCM running at their
// own pace. A ring of frames with a pre-fill threshold, replay with a fade to silence when the
// reader starves, dropping when the writer floods, an overlap-add crossfade over every jump of
// the read pointer, a volume ramp on the read side, a latency check that resizes the ring, and
// raw dumps of what is written and read.

#include <stdio.h>

#include <quenta/qjosal.h>
#include <quenta/qjpcm_buffer.h>
#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

#define QJPCMQ_MAXCHANNELS 7u
#define QJPCMQ_GAIN_MAX 16384
#define QJPCMQ_VALID_MARK 0xBC11u
#define QJPCMQ_NAME_SIZE 20u

#define QJPCMQ_EVT_STOPPED 0u
#define QJPCMQ_EVT_STARTED 1u
#define QJPCMQ_EVT_UNDERFLOW 2u
#define QJPCMQ_EVT_OVERFLOW 3u

typedef struct {
    uint32_t reserved; // always 0
    uint32_t event;
} QJPCMQ_Event_t;

struct QJPCMQ_t;
// (context, queue, event); the result is not used.
typedef uint32_t (*QJPCMQ_EvtCallback_t)(uintptr_t context, struct QJPCMQ_t* pQ, const QJPCMQ_Event_t* pEvent);

typedef struct {
    uint32_t nCh;
    uint32_t fs;
    uint32_t bufSizeMs;
    uint32_t maxBufSizeMs;
    uint32_t overlapMs;
    uint32_t adjustStepMs;
    uint32_t maxChunkFrames;
    uint16_t handleUnderflows;
    uint16_t handleOverflows;
    uint32_t fadeOutMs;
    uint32_t fadeInMs;
    float volume;
    uint16_t startMuted;
    const char* name;
    uint32_t initState;
    uint32_t latencyDelayMs;
    uint32_t startThresholdMs;
    uint16_t latencyCheck;
    QJPCMQ_EvtCallback_t evtCallback;
    uintptr_t evtContext;
    uint16_t dumpReads;
    uint16_t dumpWrites;
} QJPCMQ_InitParams_t;

typedef struct QJPCMQ_t {
    // The queue's lock (a mutex behind the handle, never held while an event is raised): the state, the ring and
    // the counts. Taken by the writing and the reading thread of the stream and by a control call.
    QJOSAL_SemaHandle_t mutex;
    uint32_t state;
    uint32_t startThreshold;
    uint32_t nCh;
    uint32_t fs;
    int16_t* pBuf;
    uint32_t writeIdx;
    uint32_t readIdx;
    uint32_t nCount;
    uint32_t nBufSizeFrames;
    uint32_t nAllocatedBufSizeFrames;
    int16_t* oaBuf;
    int16_t* pGainTab;
    uint32_t oaSampIdx;
    uint32_t oaFrames;
    uint32_t oaSamps;
    uint16_t targetVolQ14;
    int32_t volStep;
    uint32_t targetGain;
    uint32_t curGain;
    uint32_t fadeOutFrames;
    uint32_t fadeInFrames;
    uint32_t rampLeft;
    uint16_t gainActive;
    uint32_t adjustStep;
    uint32_t maxChunk;
    int16_t* pWorkingBuf;
    uint16_t handleUnderflows;
    uint16_t handleOverflows;
    uint16_t fadePending;
    QJPCMQ_EvtCallback_t evtCallback;
    uintptr_t evtContext;
    uint32_t overflowAdjusts;
    uint32_t oaCutShort;
    uint32_t oaShortData;
    uint32_t underflowAdjusts;
    uint32_t totalWritten;
    uint32_t totalRead;
    uint32_t lcState;
    uint32_t lcMax;
    uint32_t lcMeas[4];
    uint32_t lcIdx;
    uint32_t lcNextAt;
    uint32_t lcRead0;
    uint32_t lcWrite0;
    uint32_t lcIdleAcc;
    uint32_t lcLastRead;
    uint32_t resizeTarget;
    uint32_t resizeAttempts;
    uint16_t latencyCheckOff;
    uint16_t validMark;
    char name[QJPCMQ_NAME_SIZE];
    FILE* rdDump;
    FILE* wrDump;
} QJPCMQ_t;

QJ_API Boolean QJPCMQ_GetCreationDefaults(QJPCMQ_InitParams_t* pParams);
QJ_API Boolean QJPCMQ_Create(QJPCMQ_t* pQ, const QJPCMQ_InitParams_t* pParams);
QJ_API void QJPCMQ_Delete(QJPCMQ_t* pQ);
QJ_API uint32_t QJPCMQ_GetState(QJPCMQ_t* pQ);
// The previous state; all bits set for an invalid queue or a state above 1.
QJ_API uint32_t QJPCMQ_SetState(QJPCMQ_t* pQ, uint32_t state);
QJ_API uint32_t QJPCMQ_GetSizeInFrames(QJPCMQ_t* pQ);
QJ_API uint32_t QJPCMQ_GetNumChannels(QJPCMQ_t* pQ);
QJ_API uint32_t QJPCMQ_GetSampleRateHz(QJPCMQ_t* pQ);
QJ_API uint16_t QJPCMQ_HandlesUnderflows(QJPCMQ_t* pQ);
QJ_API uint16_t QJPCMQ_HandlesOverflows(QJPCMQ_t* pQ);
QJ_API Boolean QJPCMQ_SetMode(QJPCMQ_t* pQ, uint16_t handleUnderflows, uint16_t handleOverflows);
QJ_API void QJPCMQ_SetEvtCallback(QJPCMQ_t* pQ, QJPCMQ_EvtCallback_t callback, uintptr_t context);

QJ_API uint32_t QJPCMQ_WriteFramesInterleaved(QJPCMQ_t* pQ, const int16_t* pFrames, uint32_t frames);
QJ_API uint32_t QJPCMQ_WriteSampsInterleaved(QJPCMQ_t* pQ, const int16_t* pSamples, uint32_t samples);
QJ_API uint32_t QJPCMQ_WriteFrames(QJPCMQ_t* pQ, const int16_t* const* ppBufs, uint32_t nBufs, uint32_t frames);
QJ_API uint32_t QJPCMQ_WriteSampleBuffers(QJPCMQ_t* pQ, const QJPCM_PcmBuffer_t* pBufPtrArray, uint32_t nBufs);
QJ_API uint32_t QJPCMQ_ReadFramesInterleaved(QJPCMQ_t* pQ, int16_t* pFrames, uint32_t frames);
QJ_API uint32_t QJPCMQ_ReadSampsInterleaved(QJPCMQ_t* pQ, int16_t* pSamples, uint32_t samples);
QJ_API uint32_t QJPCMQ_ReadFrames(QJPCMQ_t* pQ, int16_t* const* ppBufs, uint32_t nBufs, uint32_t frames);
QJ_API uint32_t QJPCMQ_ReadSampleBuffers(QJPCMQ_t* pQ, QJPCM_PcmBuffer_t* pBufPtrArray, uint32_t nBufs);

QJ_API uint32_t QJPCMQ_GetWriteFramesReady(QJPCMQ_t* pQ);
QJ_API uint32_t QJPCMQ_GetWriteSampsReady(QJPCMQ_t* pQ);
QJ_API uint32_t QJPCMQ_GetReadFramesReady(QJPCMQ_t* pQ);
QJ_API uint32_t QJPCMQ_GetReadSampsReady(QJPCMQ_t* pQ);
QJ_API void QJPCMQ_StartLatencyCheck(QJPCMQ_t* pQ, uint32_t delayMs);
QJ_API Boolean QJPCMQ_SetTargetVolume(QJPCMQ_t* pQ, uint32_t rampMs, float volume);

QJ_EXTERN_C_END
