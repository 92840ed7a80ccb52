#pragma once

// The records the audio services hand to the hardware layer: the SBC configuration of an A2DP
// stream, and the PCM settings of a SCO service.

#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

typedef struct {
    uint16_t cid;     // the stream's local L2CAP channel id
    uint8_t reserved; // not read by the hardware layer
    uint32_t samplingFrequency;
    uint32_t channelMode;
    uint32_t blockLength; // 4, 8, 12 or 16
    uint32_t subbands;    // 4 or 8
    uint32_t allocationMethod;
    uint8_t minBitpool;
    uint8_t maxBitpool;
    uint16_t hint; // kept for the A2DP streaming hint; 0 from the media service
} sbcConfig;

// Bytes of the PCM configuration block.
#define QJHWAL_PCM_I2S_NB 0u
#define QJHWAL_PCM_SCO_NB 4u
#define QJHWAL_PCM_I2S_WB 9u
#define QJHWAL_PCM_SCO_WB 13u
#define QJHWAL_PCM_DATA_FORMAT 18u
#define QJHWAL_PCM_TIME_SLOT_FLAG 23u
#define QJHWAL_PCM_TIME_SLOT 24u
#define QJHWAL_PCM_BLOCK_SIZE 25u

typedef struct {
    uint8_t pcmConfig[24];  // the block's bytes 0 to 23 (time-slot flag at 23)
    uint8_t scoTimeSlot;    // byte 24
    uint8_t reserved[59];
    uint16_t customPcm;     // byte 84: bytes 0 to 23 are used only when this is not 0
} pcmSettings;

QJ_EXTERN_C_END
