#pragma once

// Basic types of the Bluetooth library: its 16-bit Boolean, the status code of its manager and
// API functions and the application's event callback. Every public header of the library is
// usable from C and C++.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define QJ_EXTERN_C_BEGIN extern "C" {
#define QJ_EXTERN_C_END }
#else
#define QJ_EXTERN_C_BEGIN
#define QJ_EXTERN_C_END
#endif

// Every name of the public headers is exported from the shared library under that name.
#define QJ_API __attribute__((visibility("default")))

typedef uint16_t Boolean;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef uint32_t QJSTATUS_t;
#define QJSTATUS_OK 0u
#define QJSTATUS_ERROR 1u
#define QJSTATUS_NO_ACTION 2u
#define QJSTATUS_BUSY 3u
#define QJSTATUS_NOT_ALLOWED 4u
#define QJSTATUS_NOT_SUPPORTED 5u
#define QJSTATUS_NO_CONNECTION 6u
#define QJSTATUS_NO_MEMORY 7u
#define QJSTATUS_NOT_FOUND 8u
#define QJSTATUS_INVALID_PARAMETER 9u
#define QJSTATUS_REMOTE_FAILURE 10u
#define QJSTATUS_REMOTE_TIMEOUT 11u
#define QJSTATUS_OS_ERROR 12u
#define QJSTATUS_NO_ACCESS 13u

// Events of the application callback that the runtime itself raises.
#define QUENTA_EVENT_INTERNAL_ERROR 2u
// Function id of an event that no API call caused.
#define QUENTA_FID_NONE 0xFFFFu

// The application's event callback: (event, service type, function id, parameter record or
// NULL). The record is valid only during the call.
typedef void (*QUENTA_EventCallback)(uint32_t event, uint32_t service, uint32_t fid, void* param);
