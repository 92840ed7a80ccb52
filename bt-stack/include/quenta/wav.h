#pragma once

// WAV files (RIFF/WAVE, PCM, the 44-byte header) for recording and replaying the PCM of the
// audio path. The stream set converts 16-bit samples to and from 8, 16 or 32 bits in the file
// and reads files stored back to back; the WAV_ set appends raw 16-bit data.

#include <stdio.h>

#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

#define WAV_HEADER_SIZE 44u

typedef struct {
    FILE* file;
    uint32_t channels;
    uint32_t sampleRate;
    uint32_t bitsPerSample;
    // Writing: samples written (all channels); reading: data bytes left in the current part.
    uint32_t counter;
} WavStream_t;

typedef struct {
    FILE* file;
    uint32_t dataBytes;
} WavFile16_t;

QJ_API void WavGetHeader(uint8_t header[WAV_HEADER_SIZE], const char* path);
QJ_API void WavWriteHeader(FILE* file, uint16_t channels, uint32_t sampleRate, uint32_t bitsPerSample,
                           uint32_t frames);
QJ_API void WavWriteChangeProps(WavStream_t* pStream, uint32_t channels, uint32_t sampleRate, uint32_t bitsPerSample);
// TRUE when the file was created.
QJ_API Boolean WavWriteStart(WavStream_t* pStream, uint32_t channels, uint32_t sampleRate, uint32_t bitsPerSample,
                             const char* path);
QJ_API uint32_t WavWrite16(WavStream_t* pStream, const int16_t* pSamples, uint32_t count);
QJ_API int WavWriteFinish(WavStream_t* pStream);
QJ_API Boolean WavWriteIsOpen(const WavStream_t* pStream);
QJ_API Boolean WavReadIsOpen(const WavStream_t* pStream);
// TRUE when the file opened with a usable header: a RIFF size of at least 36 and 8, 16 or 32
// bits per sample.
QJ_API Boolean WavReadStart(WavStream_t* pStream, const char* path);
QJ_API uint32_t WavRead16(WavStream_t* pStream, int16_t* pSamples, uint32_t count);
QJ_API void WavReadFinish(WavStream_t* pStream);

QJ_API Boolean WAV_CreateWaveFile16(WavFile16_t* pFile, const char* path, uint16_t channels, uint32_t sampleRate);
QJ_API uint32_t WAV_WriteWaveFile16(WavFile16_t* pFile, const void* pData, uint32_t bytes);
QJ_API void WAV_CompleteWaveFile16(WavFile16_t* pFile);

QJ_EXTERN_C_END
