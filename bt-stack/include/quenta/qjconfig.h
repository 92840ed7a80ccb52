#pragma once

// The library's static configuration: the serial device, the controller's patch file, the line
// speed and the transport type, read by key. The device and the patch file are settings
// (QUENTA_UART_DEVICE, QUENTA_PATCH_FILE), read each time the key is asked.

#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

typedef uint32_t QJCONFIG_OPT_t;
#define QJCONFIG_OPT_PORT_NAME 0u
#define QJCONFIG_OPT_FW_NAME 1u
#define QJCONFIG_OPT_SPEED 2u
#define QJCONFIG_OPT_RADIO_TRANSPORT 3u

#define QJCONFIG_STATUS_OK 0u
#define QJCONFIG_STATUS_NOT_FOUND 1u

// Transport numbers: the UART with H4 framing, and a USB transport that the library does not have.
#define QJCONFIG_TRANSPORT_UART 21u
#define QJCONFIG_TRANSPORT_USB 33u

QJ_API uint32_t QJCONFIG_GetStr(QJCONFIG_OPT_t key, const char** out);
QJ_API uint32_t QJCONFIG_GetU32(QJCONFIG_OPT_t key, uint32_t* out);
QJ_API uint32_t QJCONFIG_GetBool(QJCONFIG_OPT_t key, Boolean* out);

QJ_API Boolean QJCONFP_ParseOptions(void);
QJ_API Boolean QJCONFP_AddConfigFlags(void);
QJ_API const char* QJCONFP_GetOptionString(void);

// Decimal text to a number: QJSTATUS_OK, or QJSTATUS_INVALID_PARAMETER for no digits or a
// negative number.
QJ_API QJSTATUS_t QJCONFIG_COMMON_Str_to_U32(const char* text, uint32_t* out);
// "UART..." gives 21, "USB..." 33; anything else QJSTATUS_INVALID_PARAMETER.
QJ_API QJSTATUS_t QJCONFIG_COMMON_TransportStr_to_TransportNum(const char* text, uint32_t* out);
QJ_API QJSTATUS_t QJCONFIG_COMMON_TransportStr_to_blueSDKRadio(const char* text, uint32_t* out);

QJ_EXTERN_C_END
