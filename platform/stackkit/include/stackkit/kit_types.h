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

typedef uint8_t U8;
typedef uint16_t U16;
typedef uint32_t U32;
typedef int BOOL;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
