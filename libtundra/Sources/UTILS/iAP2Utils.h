#pragma once

// The guarded allocator and byte-order helpers of the iAP2 programs.

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

// The guarded allocator: a zero-filled area behind a 16-byte header that holds the block's own
// address and a magic word, so that iAP2_free refuses (and leaks) a pointer it did not make
// instead of corrupting the heap.
void* iAP2_malloc(size_t size);
void iAP2_free(void* pointer);

// Big-endian numbers from bytes startIdx .. startIdx + length - 1 of data; 0 on any error.
uint64_t getUint64FromBytes_C(const uint8_t* data, int dataLen, int startIdx, int length);
int32_t getUintFromBytes_C(const uint8_t* data, int dataLen, int startIdx, int length);
uint8_t getUint8FromBytes_C(const uint8_t* data, int dataLen, int startIdx, int length);
uint16_t getUint16FromBytes_C(const uint8_t* data, int dataLen, int startIdx, int length);
uint32_t getUint32FromBytes_C(const uint8_t* data, int dataLen, int startIdx, int length);

// Twelve hexadecimal digits without separators into six bytes; a status code.
int changeStringToByteArrayForBtMacAddr(uint8_t bytes[6], const char* text);
// Hexadecimal dump to standard error, 16 bytes a row.
void printDataByHexa(const char* title, const uint8_t* data, int length);
void setiAP2ThreadName(const char* name);
pid_t getTid(void);
// Runs a shell command line with an empty environment and waits for it.
void run_system_cmd(const char* command);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
namespace iap2 {
// The argument checks of the MAC-text parsers, logged under the caller's name; 0 or -6705.
int checkMacTextArguments(const char* function, const char* text, const void* output);
} // namespace iap2
#endif
