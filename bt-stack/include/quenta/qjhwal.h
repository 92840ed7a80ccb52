#pragma once

// The hardware layer's printer: standard output and the library's log file.

#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

// Writes `length` bytes of `text` (its string length when 0): output mask bit 0 to standard
// output, bit 1 to the log file "quenta_log.txt" in the file directory.
QJ_API void QJHWAL_print(const char* text, uint32_t length, uint8_t outputMask);

QJ_EXTERN_C_END
