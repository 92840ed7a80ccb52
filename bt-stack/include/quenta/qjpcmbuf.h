#pragma once

// PCM buffer manager: the audio interface of the library towards the application. Every PCM
// stream the library opens gets a jitter buffer (a PCM queue); the application learns of the
// stream through its event callback and reads decoded audio from a Bluetooth-to-hardware stream
// ("WrToHwQ") or writes captured audio into a hardware-to-Bluetooth stream ("WrToBtQ") on its own
// threads, at the hardware's pace.

#include <quenta/qjpcm.h>
#include <quenta/qjtypes.h>
#include <quenta/quenta_service.h>

QJ_EXTERN_C_BEGIN

#define QJPCMBUF_EVENT_STREAM_OPENED 1u
#define QJPCMBUF_EVENT_STREAM_CLOSED 2u
// Result of the data functions for an invalid handle or argument.
#define QJPCMBUF_INVALID 0xFFFFFFFFu

// A stream handle, received in the opened event.
typedef void* QJPCMBUF_Handle_t;

typedef struct {
    QUENTA_ServiceId owner;
    uint32_t eventSource;
    QJPCMBUF_Handle_t stream;
    uint32_t toBluetooth;
    uint32_t nCh;
    uint32_t fs;
} QJPCMBUF_StreamEvent_t;

// (context of the setup, event, record); the result is not used.
typedef uint32_t (*QJPCMBUF_EventCb_t)(void* context, uint32_t event, const QJPCMBUF_StreamEvent_t* pEvent);
// (context, playback volume in Q10 with 1024 unity, the manager): replaces the manager's own
// volume handling.
typedef void (*QJPCMBUF_VolumeHook_t)(void* context, uint16_t volume, void* pcmbuf);

typedef struct {
    uint32_t nomReadLatencyMs;
    uint32_t maxReadLatencyMs;
    uint32_t nomWriteLatencyMs;
    uint32_t maxWriteLatencyMs;
    QJPCMBUF_EventCb_t eventCb;
    uint16_t latencyCheck;
} QJPCMBUF_StreamSetup_t;

QJ_API QJSTATUS_t QJPCMBUF_InitEx(QJPCMBUF_VolumeHook_t volumeHook, void* context);
QJ_API QJSTATUS_t QJPCMBUF_Init(void);
QJ_API QJSTATUS_t QJPCMBUF_DeInit(void);
QJ_API QJSTATUS_t QJPCMBUF_GetDefaults(QJPCMBUF_StreamSetup_t* pSetup);
QJ_API QJSTATUS_t QJPCMBUF_SetupStreamParams(uint32_t pcmSource, const QJPCMBUF_StreamSetup_t* pSetup, void* context);
QJ_API QJSTATUS_t QJPCMBUF_Destroy(QJPCMBUF_Handle_t stream);
QJ_API QJPCM_StreamId_t QJPCMBUF_GetQjpcmId(QJPCMBUF_Handle_t stream);
QJ_API QJSTATUS_t QJPCMBUF_GetWriteSampsReady(QJPCMBUF_Handle_t stream, uint32_t* pCount);
QJ_API QJSTATUS_t QJPCMBUF_GetReadSampsReady(QJPCMBUF_Handle_t stream, uint32_t* pCount);

// Writes answer QJPCMBUF_INVALID, QJSTATUS_BUSY (count 0) once the stream is closed,
// QJSTATUS_OK when all was taken and QJSTATUS_NO_ACTION when less was.
QJ_API uint32_t QJPCMBUF_Write(QJPCMBUF_Handle_t stream, const int16_t* const* ppBufs, uint32_t nBufs,
                               uint32_t* pFrames);
QJ_API uint32_t QJPCMBUF_WriteStereo(QJPCMBUF_Handle_t stream, const int16_t* pLeft, const int16_t* pRight,
                                     uint32_t* pFrames);
QJ_API uint32_t QJPCMBUF_WriteInterleaved(QJPCMBUF_Handle_t stream, const int16_t* pSamples, uint32_t* pCount);
// Reads answer QJPCMBUF_INVALID, QJSTATUS_OK for a full read and QJSTATUS_ERROR for a short one
// while open; once closed QJSTATUS_OK only for a full read from a running queue, else
// QJSTATUS_BUSY. The count is set to what was delivered.
QJ_API uint32_t QJPCMBUF_Read(QJPCMBUF_Handle_t stream, int16_t* const* ppBufs, uint32_t nBufs, uint32_t* pFrames);
QJ_API uint32_t QJPCMBUF_ReadStereo(QJPCMBUF_Handle_t stream, int16_t* pLeft, int16_t* pRight, uint32_t* pFrames);
QJ_API uint32_t QJPCMBUF_ReadInterleaved(QJPCMBUF_Handle_t stream, int16_t* pSamples, uint32_t* pCount);
// Waits, asleep, until a Bluetooth-to-hardware stream holds at least `count` readable samples,
// so that a reader need not poll: woken by each write of the stream layer, by the close and by
// the destruction. QJSTATUS_OK when they are there; QJSTATUS_BUSY once the stream is closed or
// destroyed (the application drains what is left); QJSTATUS_NO_ACTION when `timeoutMs` passed
// first; QJSTATUS_ERROR for an invalid stream or a null count pointer. The readable samples at
// the end are set in `pReady` (0 for an invalid or destroyed stream).
QJ_API QJSTATUS_t QJPCMBUF_WaitReadSampsReady(QJPCMBUF_Handle_t stream, uint32_t count, uint32_t timeoutMs,
                                              uint32_t* pReady);

QJ_EXTERN_C_END
