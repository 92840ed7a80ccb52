#pragma once

// Basic types of the stack kit's interface.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define KIT_EXTERN_C_BEGIN extern "C" {
#define KIT_EXTERN_C_END }
#else
#define KIT_EXTERN_C_BEGIN
#define KIT_EXTERN_C_END
#endif

// The kit is linked into the library that hosts it; its names and the porting functions it calls
// by name stay visible from that library.
#define KIT_API __attribute__((visibility("default")))
// The control functions through which tests script the stand-in and read what it was asked: the
// library hosting the kit keeps them to itself (STACKKIT_CONTROL_HIDDEN), and the control library
// (stackkit_control) is where they are exported, for the tests and the shell host only.
#ifdef STACKKIT_CONTROL_HIDDEN
#define KIT_CONTROL_API __attribute__((visibility("hidden")))
#else
#define KIT_CONTROL_API __attribute__((visibility("default")))
#endif

typedef uint8_t U8;
typedef uint16_t U16;
typedef uint32_t U32;
typedef int BOOL;

// Statuses of the kit's operations.
typedef U8 BtStatus;
#define BT_STATUS_SUCCESS 0
#define BT_STATUS_FAILED 1
#define BT_STATUS_PENDING 2
#define BT_STATUS_IN_PROGRESS 11
#define BT_STATUS_NO_RESOURCES 12
#define BT_STATUS_NOT_FOUND 13
#define BT_STATUS_INVALID_PARM 18
#define BT_STATUS_BUSY 19
#define BT_STATUS_HCI_INIT_ERR 21
#define BT_STATUS_NOT_SUPPORTED 23

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
