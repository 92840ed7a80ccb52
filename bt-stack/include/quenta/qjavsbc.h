#pragma once

// The library's internal SBC codec behind the adaptation layer: a decoder that queues received
// payloads in a ring and decodes them on a job, and an encoder that reads PCM from the
// hardware-to-Bluetooth stream and steps its bitpool. The frame coding is the stack kit's.

#include <quenta/qjavaal.h>
#include <stackkit/sbc.h>

QJ_EXTERN_C_BEGIN

#define QJAVSBC_SBCBUF_SIZE 16384u
#define QJAVAAL_PCMBUF_SIZE 4096u
#define QJAVSBC_ENC_PCMBUF_SIZE 12308u
#define QJAVSBC_OVERWRITE_PROTECT 0xCDu
#define QJAVSBC_NUM_PACKETS 8u
#define QJAVSBC_JOBQ_PRIO 1u
#define QJAVSBC_MAX_INSTANCES 5u

// The six stream parameters of QJAVSBC_Configure, in this order.
typedef struct {
    uint8_t bitPool;
    uint8_t sampleFreq;
    uint8_t channelMode;
    uint8_t allocMethod;
    uint8_t numBlocks;
    uint8_t numSubBands;
} QJAVSBC_StreamParams_t;

QJ_API void QJAVSBC_Init(QJAVCODECS_CodecEntry_t* pEntry);
QJ_API void QJAVSBC_DeInit(void);
QJ_API QJAVCODECS_Codec_t* QJAVSBC_Create(uint32_t codec, QJAVAAL_Instance_t* pInst);
QJ_API QJAVCODECS_Codec_t* QJAVSBC_Enc_Create(uint32_t codec, QJAVAAL_Instance_t* pInst);
// Answers the SBC byte rate per second.
QJ_API uint32_t QJAVSBC_Configure(QJAVCODECS_Handle_t handle, const QJAVSBC_StreamParams_t* params, uint32_t codec,
                                  uint16_t* pFrameLen, SbcEncoder* pEncoderOut);
QJ_API uint32_t QJAVSBC_ModBitRate(QJAVCODECS_Handle_t handle, uint16_t* pFrameLen, uint16_t increase);
QJ_API uint8_t QJAVSBC_GetBitPoolValue(QJAVCODECS_Handle_t handle);
QJ_API uint32_t QJAVSBC_GetSbcKbps(void);

// The adaptation layer's forms for an instance with the internal SBC encoder; 0 for others.
QJ_API uint8_t QJAVAAL_GetBitPoolValue(QJAVAAL_Instance_t* pInst);
QJ_API uint32_t QJAVAAL_ConfigureEncoder(QJAVAAL_Instance_t* pInst, const QJAVSBC_StreamParams_t* params,
                                         uint32_t codec, uint16_t* pFrameLen, SbcEncoder* pEncoderOut);
QJ_API uint32_t QJAVAAL_ModBitRate(QJAVAAL_Instance_t* pInst, uint16_t* pFrameLen, uint16_t increase);

QJ_EXTERN_C_END
