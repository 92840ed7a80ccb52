#pragma once

#include "platform/airplay/Logger.h"
#include "platform/airplay/Status.h"

#include <cstddef>
#include <cstdint>

// Support functions of the AirPlay library: status texts, assertion reports, Base64,
// hardware-address and UUID texts.

// The category of the library's debug services, which its users' own traces may use too.
extern LogCategory gLogCategory_DebugServices;

// The library's text for a status ("kNoErr"-style names are not used: a short description).
// Writes into `buffer` and answers it.
const char* DebugGetErrorString(OSStatus status, char* buffer, size_t size);

// Reports a failed assertion at level 90 in the category "DebugAssert" ("### Assertion failed:
// <assertion>, <file>:<line>, <function>: <message>"); the caller goes on.
void DebugPrintAssert(int flags, OSStatus status, const char* assertion, const char* file, int line,
                      const char* function, const char* format, ...) __attribute__((format(printf, 7, 8)));

// Standard Base64 (with padding) of `length` bytes, in a new NUL-terminated text that the
// caller frees with free(). An empty input gives an empty text.
OSStatus LogUtils_CreateBase64EncodedString(const void* data, size_t length, char** out);

// Parses a hardware address of `size` bytes written as hexadecimal pairs separated by ':' or
// '-' (or not separated). `length` is the text's length, or SIZE_MAX for a NUL-terminated text.
OSStatus TextToHardwareAddress(const char* text, size_t length, size_t size, uint8_t* out);
// "aa:bb:cc:dd:ee:ff" for `size` bytes, into `buffer` (3 * size bytes); answers the buffer.
char* HardwareAddressToCString(const uint8_t* address, size_t size, char* buffer);

// A random (version 4) UUID.
void UUIDGet(uint8_t uuid[16]);
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower case into `buffer` (37 bytes at least);
// `flags` is reserved (0).
char* UUIDtoCString(const uint8_t uuid[16], int flags, char* buffer);

// Source versions as numbers: major * 10000 + minor * 100 + revision (320.17.7 is 3201707).
// The text drops a revision of 0, and a minor of 0 with it ("320.17", "320"). `buffer` holds
// 32 bytes at least.
char* SourceVersionToCString(uint32_t version, char* buffer);
// The number of a "major[.minor[.revision]]" text (minor and revision below 100); 0 for a text
// of another form.
uint32_t TextToSourceVersion(const char* text);

// The source version of the stand-in, as the real library reports its own ("320.17.7").
const char* AirPlaySourceVersionString();

// Names the calling thread (the first 15 bytes reach the kernel).
OSStatus SetThreadName(const char* name);
// Priority hints are accepted and ignored on this platform.
OSStatus SetCurrentThreadPriority(int priority);
