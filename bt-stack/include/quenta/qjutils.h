#pragma once

// Stateless helpers of the library: file names, wrap-safe time comparison, number and
// hexadecimal text, bounded formatting, byte order, bit positions and range scaling.

#include <stdarg.h>

#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

// The part of `path` after its last '/' or '\'; the path itself when it has no separator, is
// empty, or its only separator is its first character.
QJ_API const char* QJUTILS_RemoveFilePath(const char* path);
// TRUE when t1 lies before t2 on the wrapping 32-bit millisecond clock.
QJ_API Boolean QJUTILS_Time1LessThanTime2(uint32_t t1, uint32_t t2);

QJ_EXTERN_C_END
