#pragma once

// Sample processing on signed 16-bit host-order PCM: crossfades and fades (Q14 weights), volume
// ramps (Q10 gains), mono and stereo conversions, a detector that repairs byte-swapped audio,
// and a rate monitor that paces fixed-size blocks against a nominal rate.

#include <quenta/qjosal.h>
#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

typedef struct {
    uint32_t energyEven;
    uint32_t energyOdd;
    int32_t energyBudget;
    uint16_t swapActive;
    uint16_t decided;
    uint32_t samplesSeen;
} QJPCMUTIL_EndianSwapper_t;

typedef struct {
    uint32_t blocksToSend;
    uint32_t blocksSent;
    uint32_t lastPollMs;
    uint32_t rateAccum;
    uint32_t wordsPerMsQ16;
    uint32_t wordsPerBlock;
    uint32_t maxBlocks;
    uint32_t backlogMs;
    // The owner's lock over the monitor's counts (optional): taken by the thread that sends blocks and the one
    // that polls the rate.
    QJOSAL_SemaHandle_t mutexId;
    uint16_t firstPoll;
    uint32_t lastActivityMs;
    uint16_t activitySeen;
    uint16_t disabled;
    uint32_t watchdogMs;
} QJPCMUTIL_RateMonitor_t;

QJ_API void QJPCMUTIL_OverlapAndAdd(const int16_t* pFadeOut, const int16_t* pFadeIn, int16_t* pOut, uint32_t count);
QJ_API void QJPCMUTIL_FadeOut(const int16_t* pIn, int16_t* pOut, uint32_t count);
QJ_API void QJPCMUTIL_FadeIn(const int16_t* pIn, int16_t* pOut, uint32_t count);
QJ_API void QJPCMUTIL_ScaleVolume(uint16_t curGainQ10, uint16_t targetGainQ10, const int16_t* pIn, int16_t* pOut,
                                  uint32_t count);
QJ_API int32_t QJLOG2(uint64_t value);
QJ_API int32_t QJCEIL(float value);

QJ_API void QJPCMUTIL_InterleaveMonoToStereo16(const int16_t* pMono, int16_t* pStereo, uint32_t frames);
QJ_API void QJPCMUTIL_DeInterleaveStereoToMono16(const int16_t* pStereo, int16_t* pMono, uint32_t frames);
QJ_API void QJPCMUTIL_DeInterleaveStereoToMono16Clipped(const int16_t* pStereo, int16_t* pMono, uint32_t frames,
                                                        int16_t average, int16_t clip);
QJ_API void QJPCMUTIL_DeInterleaveStereoCh0ToMono16(const int16_t* pStereo, int16_t* pMono, uint32_t frames);
QJ_API void QJPCMUTIL_InterleaveStereoToStereo16(const int16_t* pLeft, const int16_t* pRight, int16_t* pStereo,
                                                 int32_t samples);
QJ_API void QJPCMUTIL_DeinterleaveStereoToStereo16(const int16_t* pStereo, int16_t* pLeft, int16_t* pRight,
                                                   int32_t samples);

QJ_API void QJPCMUTIL_EndianSwapperInit(QJPCMUTIL_EndianSwapper_t* pState);
QJ_API void QJPCMUTIL_EndianCheckAndFix(QJPCMUTIL_EndianSwapper_t* pState, uint8_t* pOut, const uint8_t* pIn,
                                        uint32_t dataLen);

QJ_API void QJPCMUTIL_RateMonitorInit(QJPCMUTIL_RateMonitor_t* pMon, uint32_t initialBlocks, uint32_t wordsPerSec,
                                      uint32_t wordsPerBlock, uint32_t windowMs, QJOSAL_SemaHandle_t mutexId);
QJ_API void QJPCMUTIL_RateMonitorChangeProperties(QJPCMUTIL_RateMonitor_t* pMon, uint32_t wordsPerSec,
                                                  uint32_t wordsPerBlock);
QJ_API uint32_t QJPCMUTIL_RateMonitorPoll(QJPCMUTIL_RateMonitor_t* pMon, uint32_t nowMs);
QJ_API uint32_t QJPCMUTIL_RateMonitorIncBlocksSent(QJPCMUTIL_RateMonitor_t* pMon, int32_t blocks);
QJ_API float QJPCMUTIL_RateMonitorGetBlockPeriodMs(QJPCMUTIL_RateMonitor_t* pMon);
QJ_API void QJPCMUTIL_RateMonitorResetActivityWatchdog(QJPCMUTIL_RateMonitor_t* pMon);

QJ_EXTERN_C_END
