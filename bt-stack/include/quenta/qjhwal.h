#pragma once

// The hardware layer: it opens the configured transport and brings the controller up before the
// stack kit runs, forwards the audio services' SCO and A2DP hooks to the radio layer, feeds an
// optional UART sniffer, and prints to standard output and the library's log file.

#include <quenta/qjhwal_audio.h>
#include <quenta/qjtypes.h>
#include <quenta/quenta_service.h>

QJ_EXTERN_C_BEGIN

// Direction of sniffed bytes: 0 from the controller, 1 to it.
typedef void (*QJHWAL_Sniffer_t)(const uint8_t* data, uint16_t length, uint8_t direction);
typedef void (*QJHWAL_CodecChangeComplete_t)(uint32_t status, void* userParams);

// Counted: the first call opens the transport and brings the controller up (`bdAddr`, the
// 6-byte address to program, or NULL). QJSTATUS_INVALID_PARAMETER when the transport could not
// be opened, QJSTATUS_ERROR when the bring-up failed.
QJ_API QJSTATUS_t QJHWAL_Init(const uint8_t* bdAddr);
QJ_API QJSTATUS_t QJHWAL_Start(void);
QJ_API QJSTATUS_t QJHWAL_Stop(void);
QJ_API QJSTATUS_t QJHWAL_DeInit(void);

// Writes `length` bytes of `text` (its string length when 0): output mask bit 0 to standard
// output, bit 1 to the log file "quenta_log.txt" in the file directory.
QJ_API void QJHWAL_print(const char* text, uint32_t length, uint8_t outputMask);
QJ_API void QJHWAL_SetUartSniffer(QJHWAL_Sniffer_t sniffer);
// The controller's version data after its first 3 bytes: its length (7), or 0 when unread.
QJ_API uint8_t QJHWAL_GetCustomControllerData(const uint8_t** out);

QJ_API uint32_t QJHWAL_InitScoCodecHandler(QUENTA_ServiceId serviceId, const pcmSettings* settings);
QJ_API void QJHWAL_DeinitScoCodecHandler(QUENTA_ServiceId serviceId);
QJ_API void QJHWAL_BeforeScoAudioAccepted(QUENTA_ServiceId serviceId);
QJ_API void QJHWAL_ScoAudioConnected(QUENTA_ServiceId serviceId);
QJ_API void QJHWAL_ScoAudioDisconnected(void);
// Codec 1 CVSD, 2 mSBC. 0 when accepted (`completeCb` then runs once), 1 while a change is pending.
QJ_API uint32_t QJHWAL_ScoCodecChanged(uint8_t codec, uint8_t channel, QJHWAL_CodecChangeComplete_t completeCb,
                                       void* userParams);
QJ_API void QJHWAL_A2dpOpened(const sbcConfig* config);
QJ_API void QJHWAL_A2dpClosed(void);
QJ_API void QJHWAL_A2dpAudioConnected(uint16_t hciHandle);
QJ_API void QJHWAL_A2dpAudioDisconnected(uint16_t hciHandle);

QJ_EXTERN_C_END
