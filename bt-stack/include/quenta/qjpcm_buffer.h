#pragma once

// What every stage of the audio path exchanges: a block of signed 16-bit host-order samples,
// and the PCM sources that the stream layer and the buffer manager tell apart.

#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

// One channel of a non-interleaved block, or a whole interleaved block.
typedef struct {
    int16_t* pSampBuf;
    uint32_t nSamps;
} QJPCM_PcmBuffer_t;

#define QJPCM_SOURCE_SCO 0u
#define QJPCM_SOURCE_MEDIA 1u
// Both sources; valid only where callbacks or settings are registered.
#define QJPCM_ALL 2u

QJ_EXTERN_C_END
