#pragma once

// Text conversions to and from UTF-16 and bounded operations on 8- and 16-bit strings. 16-bit
// strings are zero-terminated UTF-16 in the machine's byte order; every maximum counts units and
// includes the terminator.

#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

#define QJUTF_CHARSET_UTF8 "UTF-8"
#define QJUTF_ENCODING_NONE 0x00u
#define QJUTF_ENCODING_QP 0x81u
#define QJUTF_ENCODING_BASE64 0x82u
#define QJUTF_ENCODING_HEX 0xC0u
#define QJUTF_ENCODING_BE16 0xC1u

// An application's converter for the character sets not built in, with the arguments of
// QJUTF_Convert: 0 or 7 when it converted the text, 5 to have it taken as ASCII, any other
// value for failure.
typedef int (*QJUTF_ConvertCb_t)(const char* charset, uint8_t encoding, const uint8_t* input, uint16_t* out,
                                 uint16_t outMax);
QJ_API void QJUTF_RegisterConverter(QJUTF_ConvertCb_t cb);

QJ_API Boolean QJUTF_Convert(const char* charset, uint8_t encoding, const uint8_t* input, uint16_t* out,
                             uint16_t outMax);
// Each byte of the text as one big-endian 16-bit unit, terminated.
QJ_API Boolean QJUTF_ConvertNbo(const uint8_t* text8, uint16_t* out, uint16_t outMax);
// UTF-16 to GSM 7-bit default alphabet codes, one byte each; characters without a code are
// left out.
QJ_API Boolean QJUTF_ConvertGsm(const uint16_t* utf16, uint8_t* out, uint16_t outMax);
QJ_API Boolean QJUTF_Convert8(const uint16_t* utf16, uint8_t* utf8Out, uint16_t outMax);
QJ_API Boolean QJUTF_Convert8QP(const uint16_t* utf16, uint8_t* out, uint16_t outMax);
QJ_API Boolean QJUTF_GetNextChar(const uint16_t* text16, uint32_t* pCodePoint, uint8_t* pUnitCount);
QJ_API void QJUTF_Clear(uint16_t* text16);
QJ_API uint16_t QJUTF_Length(const uint16_t* text16);
QJ_API uint16_t QJUTF_Length8(const uint8_t* text8);
QJ_API void QJUTF_Copy(uint16_t* dst16, const uint16_t* src16, uint16_t max);
QJ_API void QJUTF_Copy8(uint8_t* dst8, const uint8_t* src8, uint16_t max);
QJ_API void QJUTF_Append(uint16_t* dst16, const uint16_t* src16, uint16_t max);
QJ_API void QJUTF_Append8(uint8_t* dst8, const uint8_t* src8, uint16_t max);
QJ_API int QJUTF_Compare8(const uint8_t* a, const uint8_t* b);
// Big-endian UTF-16 (the OBEX form): store at most maxBytes bytes, terminator included; load
// at most maxUnits units up to and including the terminator and answer their number (with no
// output, only count them).
QJ_API void QJUTF_StoreBEString16(uint8_t* out, const uint16_t* text16, uint16_t maxBytes);
QJ_API uint16_t QJUTF_LoadBEString16(uint16_t* out16, const uint8_t* goep, uint16_t maxUnits);
// Collation: the 32-bit key of one character (primary weight, then secondary weight; characters
// without a weight after all others, by code point), and the compare of two strings by those
// keys (-1, 0 or 1). Case does not count; accents sort after their base letter.
QJ_API uint32_t QJUTF_GetWeightChar(uint32_t codePoint);
QJ_API int QJUTF_Compare(const uint16_t* a, const uint16_t* b);
QJ_API uint16_t QJUTF_GetRealLength8(const uint8_t* utf8, uint16_t len);

QJ_EXTERN_C_END
