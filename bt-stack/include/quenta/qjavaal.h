#pragma once

// Audio adaptation layer and codec registry. An adaptation instance owns one codec object, takes
// the received media payloads, tells its owner whether audio flows, negotiates codec
// configurations, keeps the playback volume, and opens the PCM stream whenever the decoded audio
// changes rate or channels. The registry lets the application bring codecs of its own; SBC is
// decoded internally unless the application registers an SBC decoder.

#include <quenta/qjpcm.h>
#include <quenta/qjsll.h>
#include <quenta/qjtypes.h>
#include <quenta/quenta_service.h>

QJ_EXTERN_C_BEGIN

#define QUENTA_MEDIA_CODEC_SBC 0u
#define QUENTA_MEDIA_CODEC_MP3 1u
#define QUENTA_MEDIA_CODEC_AAC 2u

#define QJAVCODECS_CodecRole_Decoder 1u
#define QJAVCODECS_CodecRole_Encoder 2u

#define QJAVCODECS_FLAG_DECODES 0x1u
#define QJAVCODECS_FLAG_ENCODES 0x2u
#define QJAVCODECS_MAX_CODECS 5u
#define QJAVCODECS_ELEMENTS_SIZE 7u

// Instance states.
#define QJAVAAL_INIT 1u
#define QJAVAAL_STARTED 2u
#define QJAVAAL_ACTIVE 3u

// Events to the owner.
#define QJAVAAL_AUDIO_STARTED 0u
#define QJAVAAL_AUDIO_SIGNAL_DETECTED 1u
#define QJAVAAL_AUDIO_SILENCE_DETECTED 2u
#define QJAVAAL_AUDIO_STALLED 3u
#define QJAVAAL_ENCODED_DATA 4u

#define QJAVAAL_PACKET_RECEIVED_TIMEOUT_MS 600u
#define QJAVAAL_MAX_INSTANCES 5u

// A2DP error codes of the configuration negotiation.
#define QJAVAAL_A2DP_OK 0u
#define QJAVAAL_A2DP_NOT_SUPPORTED_CODEC_TYPE 0xC2u
#define QJAVAAL_A2DP_NOT_SUPPORTED_SAMPLING_FREQ 0xC4u
#define QJAVAAL_A2DP_NOT_SUPPORTED_CHANNEL_MODE 0xC6u
#define QJAVAAL_A2DP_NOT_SUPPORTED_SUBBANDS 0xC8u
#define QJAVAAL_A2DP_NOT_SUPPORTED_ALLOC_METHOD 0xCAu
#define QJAVAAL_A2DP_INVALID_MIN_BITPOOL 0xCCu
#define QJAVAAL_A2DP_INVALID_MAX_BITPOOL 0xCEu
#define QJAVAAL_A2DP_NOT_SUPPORTED_LAYER 0xD0u
#define QJAVAAL_A2DP_NOT_SUPPORTED_CRC 0xD1u
#define QJAVAAL_A2DP_NOT_SUPPORTED_MPF 0xD2u
#define QJAVAAL_A2DP_NOT_SUPPORTED_VBR 0xD3u
#define QJAVAAL_A2DP_NOT_SUPPORTED_BIT_RATE 0xD5u
#define QJAVAAL_A2DP_NOT_SUPPORTED_OBJECT_TYPE 0xD7u
#define QJAVAAL_A2DP_NOT_SUPPORTED_CHANNELS 0xD9u
#define QJAVAAL_A2DP_INVALID_BLOCK_LENGTH 0xDDu

typedef struct {
    uint32_t codec;
    uint8_t elements[QJAVCODECS_ELEMENTS_SIZE];
    uint8_t elementLength;
    uint32_t flags;
} QJAVCODECS_CodecEntry_t;

typedef struct {
    QJAVCODECS_CodecEntry_t entries[QJAVCODECS_MAX_CODECS];
    uint32_t count;
} QJAVCODECS_CodecTable_t;

typedef struct {
    uint8_t elements[QJAVCODECS_ELEMENTS_SIZE];
    uint8_t length;
    QUENTA_ServiceId owner;
} QJAVAAL_CodecConfig_t;

typedef void* QJAVCODECS_Handle_t;
typedef QJAVCODECS_Handle_t (*QJAVCODECS_CreateFn_t)(uint32_t codec);
typedef void (*QJAVCODECS_DeleteFn_t)(QJAVCODECS_Handle_t handle);
typedef void (*QJAVCODECS_StartFn_t)(QJAVCODECS_Handle_t handle, QJAVAAL_CodecConfig_t config);
typedef void (*QJAVCODECS_StopFn_t)(QJAVCODECS_Handle_t handle);
// A decoder takes one payload and answers the bytes it queued; an encoder fills the buffer with
// frames and answers the bytes written.
typedef uint16_t (*QJAVCODECS_PlayFn_t)(QJAVCODECS_Handle_t handle, uint8_t* data, uint16_t length);
// (handle, the peer's capabilities, the configuration chosen or null to validate): an A2DP
// status.
typedef uint8_t (*QJAVCODECS_ConfigureFn_t)(QJAVCODECS_Handle_t handle, const uint8_t* capabilities,
                                            uint8_t* outConfig);

typedef struct {
    QJSLL_Node_t node;
    QJAVCODECS_DeleteFn_t Delete;
    QJAVCODECS_StartFn_t Start;
    QJAVCODECS_StopFn_t Stop;
    QJAVCODECS_PlayFn_t Play;
    QJAVCODECS_ConfigureFn_t Configure;
    QJAVCODECS_Handle_t handle;
} QJAVCODECS_Codec_t;

typedef struct {
    QUENTA_ServiceId owner;
    uint32_t event;
    void* data;
    uint16_t length;
} QJAVAAL_Event_t;

typedef void (*QJAVAAL_EventCb_t)(QJAVAAL_Event_t event);

typedef struct {
    QJSLL_Node_t node;
    QJAVCODECS_Codec_t* codec;
    QUENTA_ServiceId owner;
    float volume;
    QJAVAAL_EventCb_t eventCb;
    uint32_t signalState;
    uint32_t packetCount;
    uint32_t state;
    QJPCM_StreamId_t pcmStream;
    uint16_t isEncoder;
    QJAVAAL_CodecConfig_t config;
} QJAVAAL_Instance_t;

QJ_API const QJAVCODECS_CodecTable_t* QJAVAAL_Init(void);
QJ_API QJSTATUS_t QJAVAAL_ReInitCodecs(void);
QJ_API void QJAVAAL_DeInit(void);
QJ_API QJAVAAL_Instance_t* QJAVAAL_Create(QUENTA_ServiceId owner, uint32_t codec, uint32_t role,
                                          QJAVAAL_EventCb_t eventCb);
QJ_API QJAVAAL_Instance_t* QJAVAAL_FindInstance(QJAVCODECS_Handle_t codecHandle);
QJ_API void QJAVAAL_UpdateOwner(QJAVAAL_Instance_t* pInst, QUENTA_ServiceId owner);
QJ_API void QJAVAAL_Delete(QJAVAAL_Instance_t* pInst);
// QJSTATUS_INVALID_PARAMETER for a configuration longer than 7 bytes.
QJ_API QJSTATUS_t QJAVAAL_Start(QJAVAAL_Instance_t* pInst, uint32_t codec, uint8_t length, const uint8_t* config);
QJ_API void QJAVAAL_Stop(QJAVAAL_Instance_t* pInst);
QJ_API uint16_t QJAVAAL_Play(QJAVAAL_Instance_t* pInst, uint8_t* data, uint16_t length);
QJ_API uint8_t QJAVAAL_Configure(QJAVAAL_Instance_t* pInst, const uint8_t* capabilities, uint32_t codec,
                                 uint8_t* outConfig);
QJ_API void QJAVAAL_VolumeChange(QJAVAAL_Instance_t* pInst, int32_t down);
QJ_API void QJAVAAL_SetAbsVolume(QJAVAAL_Instance_t* pInst, float volume);
QJ_API float QJAVAAL_GetAbsVolume(QJAVAAL_Instance_t* pInst);
QJ_API Boolean QJAVAAL_AudioPropertiesChanged(QJAVAAL_Instance_t* pInst, uint32_t sampleRate, uint32_t channels);
QJ_API void QJAVAAL_AudioOutputInterleaved(QJAVAAL_Instance_t* pInst, QJPCM_PcmBuffer_t* pPcm);
QJ_API void QJAVAAL_AudioOutput(QJAVAAL_Instance_t* pInst, QJPCM_PcmBuffer_t* pPcm);
QJ_API Boolean QJAVAAL_AudioInput(QJAVAAL_Instance_t* pInst, QJPCM_PcmBuffer_t* pPcm, uint32_t nBufs);
QJ_API QJSTATUS_t QJAVAAL_WriteEncoded(QJAVAAL_Instance_t* pInst, void* data, uint16_t length);
QJ_API uint32_t QJAVAAL_GetSbcKbps(void);
QJ_API Boolean QJAVAAL_InternalSbcCodecUsed(void);

QJ_API QJSTATUS_t QJAVCODECS_Register(const QJAVCODECS_CodecTable_t* pTable, QJAVCODECS_CreateFn_t create,
                                      QJAVCODECS_DeleteFn_t del, QJAVCODECS_StartFn_t start, QJAVCODECS_StopFn_t stop,
                                      QJAVCODECS_PlayFn_t play, QJAVCODECS_ConfigureFn_t configure);
QJ_API QJSTATUS_t QJAVCODECS_Unregister(void);
QJ_API void QJAVCODECS_Init(QJAVCODECS_CodecTable_t* pTable);
QJ_API void QJAVCODECS_DeInit(void);
QJ_API QJAVCODECS_Codec_t* QJAVCODECS_Create(uint32_t codec, QJAVAAL_Instance_t* pInst);
QJ_API Boolean QJAVCODECS_SetAudioProperties(QJAVCODECS_Handle_t handle, uint32_t sampleRate, uint32_t channels);
QJ_API void QJAVCODECS_AudioOutputInterleaved(QJAVCODECS_Handle_t handle, QJPCM_PcmBuffer_t* pPcm);
QJ_API void QJAVCODECS_AudioOutput(QJAVCODECS_Handle_t handle, QJPCM_PcmBuffer_t* pPcm);
QJ_API QJSTATUS_t QJAVCODECS_WriteEncoded(QJAVCODECS_Handle_t handle, void* data, uint16_t length);

QJ_EXTERN_C_END
