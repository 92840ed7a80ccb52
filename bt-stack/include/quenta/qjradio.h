#pragma once

// The radio layer for a Broadcom controller on the UART: its bring-up (reset, speed, patch,
// address, features, version data), SCO PCM routing with the wideband-speech switch, and the
// A2DP streaming hint; and the chip commands beneath it.

#include <quenta/qjhwal_audio.h>
#include <quenta/qjuart.h>
#include <quenta/quenta_service.h>

QJ_EXTERN_C_BEGIN

typedef void (*QJRADIO_CodecChangeComplete_t)(uint32_t status);

// 0 success, 1 failure.
QJ_API uint32_t QJRADIO_Init(const QJUART_Operations_t* transport, const uint8_t* bdAddr);
QJ_API void QJRADIO_Deinit(const QJUART_Operations_t* transport);
// The version data after its first 3 bytes; 7, or 0 when it could not be read.
QJ_API uint8_t QJRADIO_GetCustomControllerData(const uint8_t** out);
QJ_API uint32_t QJRADIO_InitScoCodecHandler(QUENTA_ServiceId serviceId, const pcmSettings* settings);
QJ_API void QJRADIO_DeinitScoCodecHandler(QUENTA_ServiceId serviceId);
QJ_API void QJRADIO_BeforeScoAudioAccepted(QUENTA_ServiceId serviceId);
QJ_API void QJRADIO_BeforeScoAudioAcceptedWbs(QUENTA_ServiceId serviceId);
// Codec 1 CVSD, 2 mSBC. `completeCb` is called once with 0 when switched, non-zero when not.
QJ_API void QJRADIO_ScoCodecChanged(uint8_t codec, uint8_t channel, QJRADIO_CodecChangeComplete_t completeCb);
QJ_API void QJRADIO_ScoAudioConnected(void);
QJ_API void QJRADIO_ScoAudioDisconnected(void);
QJ_API void QJRADIO_A2dpOpened(const sbcConfig* config);
QJ_API void QJRADIO_A2dpClosed(void);
QJ_API void QJRADIO_A2dpAudioConnected(uint16_t hciHandle);
QJ_API void QJRADIO_A2dpAudioDisconnected(uint16_t hciHandle);
QJ_API void QJRADIO_InitScoCodecHandlerWbs(const uint8_t* pcmBlock);
QJ_API void QJRADIO_DeinitScoCodecHandlerWbs(void);

// Chip commands: 0 success, non-zero failure unless said otherwise.
QJ_API uint32_t BcmHciCmdReset(void);
QJ_API uint32_t BcmResetWithRetry(uint32_t attempts);
// The whole file in a heap buffer, or NULL.
QJ_API uint8_t* BcmCmdPatchFileOpen(const char* path, uint32_t* size);
QJ_API uint32_t BcmCmdPatch(const uint8_t* patch, uint32_t size, uint32_t delayMs);
QJ_API uint32_t BcmCmdUpdateBaudRate(uint32_t bitsPerSecond);
QJ_API uint32_t BcmCmdWriteBdAddr(const uint8_t* address);
// 10 bytes of version data into `buffer`, or 0.
QJ_API uint8_t BcmGetCustomData(uint8_t* buffer);
QJ_API uint32_t BcmCmdDisableSniffSubrate(void);
QJ_API uint32_t BcmCmdWriteScoPcmInt(const uint8_t* pcmBlock);
QJ_API uint32_t BcmCmdWritePcmDataFormat(const uint8_t* pcmBlock);
QJ_API uint32_t BcmCmdWriteI2sPcmInterfaceParam(const uint8_t* pcmBlock);
QJ_API uint32_t BcmCmdWriteScoTimeSlot(uint8_t slot);
QJ_API uint32_t BcmCmdWritePcmClockControl(uint8_t mode);
// Sends a command through the kit and waits for its Command Complete (with a deadline).
QJ_API uint32_t BcmCmd_SimpleBlockingCmd(uint16_t opcode, uint8_t length, const uint8_t* params);

QJ_EXTERN_C_END
