#pragma once

#include "platform/airplay/CFTypes.h"

#include <cstddef>
#include <cstdint>

// Reading plain values out of library objects, as stream properties arrive: any number or
// boolean (true 1, false 0) and decimal or "0x" texts.

// kParamErr for null, kUnsupportedDataErr for another type or a text that is no number,
// kSizeErr for a double outside the 64-bit range. Failures answer 0.
int64_t CFGetInt64(CFTypeRef object, OSStatus* outErr);
double CFGetDouble(CFTypeRef object, OSStatus* outErr);
// Copies the bytes of a data object (or the text of a string) into `buffer` when at most
// `maxLength` of them; `outLength` (may be null) receives their count. Answers `buffer`, or
// null with kParamErr for null, kUnsupportedDataErr for another type, kSizeErr for too many
// bytes.
uint8_t* CFGetData(CFTypeRef object, void* buffer, size_t maxLength, size_t* outLength, OSStatus* outErr);
