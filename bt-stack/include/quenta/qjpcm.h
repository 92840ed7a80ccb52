#pragma once

// PCM stream layer: the seam between the library's codecs and the owner of the audio hardware.
// The owner registers callbacks per PCM source; the codecs open Bluetooth-to-hardware streams
// (decoded audio to play) and hardware-to-Bluetooth streams (captured audio to encode). Opens and
// closes reach the owner as jobs of the low-priority job queue; data flows through the owner's
// write and read callbacks, interleaved or split to the owner's layout, with the volume applied
// here when the owner has no volume callback.

#include <quenta/qjpcm_buffer.h>
#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

#define QJPCMEVT_WR_TO_BT_STREAM_OPEN 1u
#define QJPCMEVT_WR_TO_HW_STREAM_OPEN 2u
#define QJPCMEVT_WR_TO_BT_STREAM_CLOSE 3u
#define QJPCMEVT_WR_TO_HW_STREAM_CLOSE 4u

#define QJPCM_CLOSED 1u
#define QJPCM_OPEN 2u

// A stream's address is its id.
typedef struct QJPCM_Stream_t* QJPCM_StreamId_t;

// (owner handle, registration context, event code, event record); 0 accepts an open.
typedef uint32_t (*QJPCM_EventCb_t)(uint64_t ownerHandle, void* context, uint32_t event, void* pEvent);
// (the owner's handle of the stream, descriptors, descriptor count)
typedef void (*QJPCM_DataCb_t)(uintptr_t appHandle, QJPCM_PcmBuffer_t* pBufs, uint32_t nBufs);
// (the owner's handle of the stream, volume in Q10, 1024 unity)
typedef void (*QJPCM_VolumeCb_t)(uintptr_t appHandle, uint16_t volume);

typedef struct {
    QJPCM_EventCb_t eventCb;
    QJPCM_DataCb_t writeToHwCb;
    QJPCM_DataCb_t readFromHwCb;
    QJPCM_VolumeCb_t volumeCb;
    uint16_t btToHwInterleaved;
    uint16_t hwToBtInterleaved;
} QJPCM_EventCallbacks_t;

typedef struct {
    uint32_t pcmSource;
    uint32_t nCh;
    uint32_t fs;
    uint32_t passThrough;
    uint32_t reserved;
    uint32_t state;
} QJPCM_StreamProps_t;

// The record of an open event. The owner stores its own handle of the stream at pAppHandle; the
// last three fields are the layer's.
typedef struct {
    uint32_t evtSrc;
    QJPCM_StreamId_t stream;
    uint32_t nCh;
    uint32_t fs;
    uint32_t passThrough;
    uint32_t bitsPerSample;
    uintptr_t* pAppHandle;
    QJPCM_StreamId_t pStream;
    QJPCM_EventCb_t eventCb;
    void* context;
} QJPCM_EventParams_t;

// The record of a close event. `handle` is, for QJPCMEVT_WR_TO_HW_STREAM_CLOSE, the address of
// the owner's handle (uintptr_t*), for QJPCMEVT_WR_TO_BT_STREAM_CLOSE the handle itself.
typedef struct {
    uint32_t evtSrc;
    QJPCM_StreamId_t stream;
    uintptr_t handle;
    QJPCM_StreamId_t pStream;
    QJPCM_EventCb_t eventCb;
    void* context;
} QJPCM_EventData_t;

QJ_API QJSTATUS_t QJPCM_Init(void);
QJ_API QJSTATUS_t QJPCM_DeInit(void);
QJ_API QJSTATUS_t QJPCM_RegisterEventCallbacks(uint32_t pcmSource, const QJPCM_EventCallbacks_t* pCallbacks,
                                               void* context);
QJ_API QJPCM_StreamProps_t* QJPCM_GetStreamProperties(QJPCM_StreamId_t stream);

QJ_API QJPCM_StreamId_t QJPCMPriv_OpenBtToHw(uint64_t ownerHandle, uint32_t pcmSource, uint32_t nCh, uint32_t fs,
                                             uint32_t bitsPerSample, uint32_t passThrough);
QJ_API QJPCM_StreamId_t QJPCMPriv_OpenHwToBt(uint64_t ownerHandle, uint32_t pcmSource, uint32_t nCh, uint32_t fs,
                                             uint32_t bitsPerSample, uint32_t passThrough);
QJ_API QJSTATUS_t QJPCMPriv_CloseBtToHw(QJPCM_StreamId_t stream);
QJ_API QJSTATUS_t QJPCMPriv_CloseHwToBt(QJPCM_StreamId_t stream);
QJ_API QJSTATUS_t QJPCMPriv_WriteBtToHw(QJPCM_StreamId_t stream, QJPCM_PcmBuffer_t* pBufs);
QJ_API QJSTATUS_t QJPCMPriv_WriteBtToHwInterleaved(QJPCM_StreamId_t stream, QJPCM_PcmBuffer_t* pBuf);
QJ_API QJSTATUS_t QJPCMPriv_ReadHwToBt(QJPCM_StreamId_t stream, QJPCM_PcmBuffer_t* pBufs, uint32_t nBufs);
QJ_API QJSTATUS_t QJPCMPriv_SetBtToHwVolume(QJPCM_StreamId_t stream, float volume);
QJ_API float QJPCMPriv_GetBtToHwVolume(QJPCM_StreamId_t stream);
QJ_API void QJPCMPriv_ScaleVolume(uint16_t volume, QJPCM_PcmBuffer_t* pBufs, uint32_t count);
QJ_API uint32_t QJPCMPriv_DataTypeToBytes(uint32_t bits);
// pDest: the destination pointer and its capacity in samples.
QJ_API Boolean QJPCMPriv_Interleave16(const QJPCM_PcmBuffer_t* pSrc, uint32_t nCh, QJPCM_PcmBuffer_t* pDest);
QJ_API Boolean QJPCMPriv_Deinterleave16(const QJPCM_PcmBuffer_t* pSrc, QJPCM_PcmBuffer_t* pDest, uint32_t nCh);

QJ_EXTERN_C_END
