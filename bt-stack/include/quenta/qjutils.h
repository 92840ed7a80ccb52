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

QJ_EXTERN_C_BEGIN

// The library's device address: six address bytes, least significant first, then the type.
typedef struct {
    uint8_t addr[7];
} bdAddr;

// Status codes of the stack kit, of its OBEX layer and of L2CAP, as the library's statuses.
QJ_API QJSTATUS_t QJUTILS_ConvertBlueSdkStatus(uint32_t status);
QJ_API QJSTATUS_t QJUTILS_ConvertObStatus(uint32_t status);
QJ_API QJSTATUS_t QJUTILS_ConvertL2CapStatus(uint16_t status);

QJ_API Boolean QJUTILS_addrcmp(const bdAddr* a, const bdAddr* b);
QJ_API Boolean QJUTILS_iszeroaddr(const bdAddr* a);
QJ_API Boolean QJUTILS_ValidBdAddress(const bdAddr* a);
QJ_API uint8_t QJUTILS_UuidLen(uint8_t type);
QJ_API uint8_t QJUTILS_PrepareEncryptionKeyLen(uint32_t securityMode);
// The service type bit of a 16-bit service class UUID; QUENTA_SERVICE_NOT_SPECIFIED for others.
QJ_API uint32_t QJUTILS_ProfileToService(uint16_t uuid);
// Length of the run of UUID data elements at the start of an SDP search pattern, up to a zero
// byte or `maxLen`; 0 when an element there is no UUID or runs past `maxLen`.
QJ_API uint16_t QJUTILS_PatternLength(const uint8_t* pattern, uint16_t maxLen);
// Offset of the value of the first UUID element of the pattern equal to `uuid` (of SDP element
// type `uuidType`); -1 when none is, or a zero byte or an element that is no UUID comes first.
QJ_API int32_t QJUTILS_PatternFind(const uint8_t* uuid, uint8_t uuidType, const uint8_t* pattern,
                                   uint16_t patternLen);
// Whether the controller can meet a security requirement: one asking for secure connections with
// full-size keys needs a controller that has both.
QJ_API Boolean QJUTILS_ValidSecurityMode(uint32_t securityMode);

QJ_API uint64_t QJUTILS_AsciiTo64Bit(const char* text, uint32_t len);
QJ_API uint64_t QJUTILS_AsciiHexTo64Bit(const char* text, uint32_t len);
QJ_API unsigned __int128 QJUTILS_AsciiHexTo128Bit(const char* text, uint32_t len);
// Decimal text of the value, zero-terminated; answers the digit count plus one (0 without a buffer).
QJ_API uint8_t QJUTILS_IntToAscii(uint32_t value, char* out);
// The value of the leading decimal digits, in wrapping 32-bit arithmetic.
QJ_API uint32_t QJUTILS_AsciiToInt(const char* text);
QJ_API uint32_t QJUTILS_64BitToAsciiHex(uint64_t value, char* out);
QJ_API void QJUTILS_128BitToAsciiHex(uint64_t low, uint64_t high, char* out);
QJ_API int QJUTILS_vsnprintf(char* buf, size_t size, const char* format, va_list args);
QJ_API int QJUTILS_snprintf(char* buf, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
QJ_API const uint8_t* QJUTILS_LocateSubstring(const uint8_t* haystack, uint32_t haystackLen, const uint8_t* needle,
                                              uint32_t needleLen);
// GOEP strings are zero-terminated big-endian UTF-16, as OBEX carries them. The created strings
// come from the tracked heap; the caller frees them with QJOSAL_Free.
QJ_API uint8_t* QJUTILS_CreateGoepStrFromUtf8(const char* utf8);
QJ_API char* QJUTILS_CreateUtf8FromGoepStr(const uint8_t* goep);
// A 128-bit handle (low half first) as upper-case hexadecimal GOEP text of 33 units (66 bytes),
// and back from the first 32 units of such a text.
#define QJUTILS_GOEP_HANDLE_BYTES 66u
QJ_API void QJUTILS_HandleToGoepHandle(uint8_t* goepOut, const uint64_t handle128[2]);
QJ_API void QJUTILS_GoepHandleToHandle(uint64_t handle128Out[2], const uint8_t* goep);
// Numbers as a phone's SDP records, AVRCP answers and OBEX texts carry them: most significant byte
// first. The one reader and writer of that byte order in the library.
// The value of the `width` bytes (1 to 8) at offset `at` of a buffer of `size` bytes; FALSE, with
// `*value` as it was, when they do not lie wholly inside the buffer or the width is 0 or over 8.
QJ_API Boolean QJUTILS_ReadBE(const uint8_t* buffer, size_t size, size_t at, uint32_t width, uint64_t* value);
// The 16-, 32- and 64-bit values at `src`, whose bytes the caller has checked are there.
QJ_API uint16_t QJUTILS_LoadBE16(const uint8_t* src);
QJ_API uint32_t QJUTILS_LoadBE32(const uint8_t* src);
QJ_API uint64_t QJUTILS_LoadBE64(const uint8_t* src);
QJ_API void QJUTILS_StoreBE16(uint8_t* dest, uint16_t value);
QJ_API void QJUTILS_StoreBE32(uint8_t* dest, uint32_t value);
QJ_API void QJUTILS_StoreBE64(uint8_t* dest, uint64_t value);
// Numbers as HCI, the controller's patch files and WAV headers carry them: least significant byte
// first. The same reader and writer in the other byte order, with the same refusals.
QJ_API Boolean QJUTILS_ReadLE(const uint8_t* buffer, size_t size, size_t at, uint32_t width, uint64_t* value);
QJ_API uint16_t QJUTILS_LoadLE16(const uint8_t* src);
QJ_API uint32_t QJUTILS_LoadLE32(const uint8_t* src);
QJ_API uint64_t QJUTILS_LoadLE64(const uint8_t* src);
QJ_API void QJUTILS_StoreLE16(uint8_t* dest, uint16_t value);
QJ_API void QJUTILS_StoreLE32(uint8_t* dest, uint32_t value);
QJ_API void QJUTILS_StoreLE64(uint8_t* dest, uint64_t value);
QJ_API uint8_t QJUTILS_BitPos(uint32_t value);
QJ_API uint8_t QJUTILS_BitPosFirst(uint32_t value);
QJ_API uint32_t QJUTILS_RangeConversion(int32_t inMin, int32_t inMax, int32_t outMin, int32_t outMax, int32_t value);

QJ_EXTERN_C_END
