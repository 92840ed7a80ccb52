#pragma once

// ITU-T G.711 companding of 16-bit signed linear samples: A-law and mu-law.

#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

QJ_API uint8_t linear2alaw_sample(int16_t pcm);
QJ_API int16_t alaw2linear_sample(uint8_t code);
QJ_API uint8_t linear2ulaw_sample(int16_t pcm);
QJ_API int16_t ulaw2linear_sample(uint8_t code);
// One code of a law to the other through the standard's conversion tables.
QJ_API uint8_t alaw2ulaw(uint8_t code);
QJ_API uint8_t ulaw2alaw(uint8_t code);

// Convert min(pcmCount, codeCount) samples; answer that number.
QJ_API uint32_t linear2aLaw(const int16_t* linBuf, uint32_t pcmCount, uint8_t* alawBuf, uint32_t codeCount);
QJ_API uint32_t linear2uLaw(const int16_t* linBuf, uint32_t pcmCount, uint8_t* ulawBuf, uint32_t codeCount);
// The buffers must differ. Convert min(codeCount, pcmCount) samples; answer that number.
QJ_API uint32_t aLaw2Linear(const uint8_t* alawBuf, uint32_t codeCount, int16_t* linBuf, uint32_t pcmCount);
QJ_API uint32_t uLaw2Linear(const uint8_t* ulawBuf, uint32_t codeCount, int16_t* linBuf, uint32_t pcmCount);

QJ_EXTERN_C_END
