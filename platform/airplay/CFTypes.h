#pragma once

#include "platform/airplay/Status.h"

#include <cstddef>
#include <cstdint>

// Reference-counted containers of the AirPlay support library. Every object starts with one
// reference owned by its creator ("Create" and "Copy" functions); CFRetain adds one, CFRelease
// drops one and frees the object with the last. "Get" functions hand out no reference.
// Objects are safe to retain and release from any thread; a mutable container is changed by
// one thread at a time.

// Any object of the library; typed handles convert to it.
typedef const void* CFTypeRef;
typedef const struct CFStringObject* CFStringRef;
typedef const struct CFNumberObject* CFNumberRef;
typedef const struct CFDataObject* CFDataRef;
typedef const struct CFBooleanObject* CFBooleanRef;
typedef const struct CFArrayObject* CFArrayRef;
typedef struct CFArrayObject* CFMutableArrayRef;
typedef const struct CFDictionaryObject* CFDictionaryRef;
typedef struct CFDictionaryObject* CFMutableDictionaryRef;
typedef const void* CFAllocatorRef;
typedef long CFIndex;
typedef unsigned long CFTypeID;

constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);
// Releases a non-null object.
void CFReleaseNullSafe(CFTypeRef object);
CFIndex CFGetRetainCount(CFTypeRef object);
// Same type and same contents (containers compare their elements).
bool CFEqual(CFTypeRef a, CFTypeRef b);
CFTypeID CFGetTypeID(CFTypeRef object);
CFTypeID CFStringGetTypeID();
CFTypeID CFNumberGetTypeID();
CFTypeID CFDataGetTypeID();
CFTypeID CFBooleanGetTypeID();
CFTypeID CFArrayGetTypeID();
CFTypeID CFDictionaryGetTypeID();

// Strings: UTF-8 byte strings.
typedef uint32_t CFStringEncoding;
constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;
CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, CFStringEncoding encoding);
CFStringRef CFStringCreateWithBytes(CFAllocatorRef allocator, const void* bytes, CFIndex length,
                                    CFStringEncoding encoding, bool external);
CFIndex CFStringGetLength(CFStringRef string);
// Copies the text with its terminating NUL; false when the buffer is too small.
bool CFStringGetCString(CFStringRef string, char* buffer, CFIndex size, CFStringEncoding encoding);
// The stored NUL-terminated text.
const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding);
// A constant string that lives as long as the process (one object per text).
CFStringRef CFSTR(const char* text);

// Numbers.
enum CFNumberType : int {
    kCFNumberSInt32Type = 3,
    kCFNumberSInt64Type = 4,
    kCFNumberDoubleType = 13,
};
CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType type, const void* value);
CFNumberRef CFNumberCreateInt64(int64_t value);
// Converts into `type`; false when the value does not fit.
bool CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value);

// Data.
CFDataRef CFDataCreate(CFAllocatorRef allocator, const uint8_t* bytes, CFIndex length);
// The whole content of a file; null with the status in `error` when it cannot be read.
CFDataRef CFDataCreateWithFilePath(const char* path, OSStatus* error);
const uint8_t* CFDataGetBytePtr(CFDataRef data);
CFIndex CFDataGetLength(CFDataRef data);

// Booleans: two constant objects.
extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;
bool CFBooleanGetValue(CFBooleanRef boolean);

// Arrays hold a reference to each element.
struct CFArrayCallBacks;
extern const CFArrayCallBacks kCFTypeArrayCallBacks;
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity, const CFArrayCallBacks* callbacks);
void CFArrayAppendValue(CFMutableArrayRef array, const void* value);
CFIndex CFArrayGetCount(CFArrayRef array);
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index);

// Dictionaries hold a reference to each key and value; keys compare with CFEqual.
struct CFDictionaryKeyCallBacks;
struct CFDictionaryValueCallBacks;
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallbacks,
                                                 const CFDictionaryValueCallBacks* valueCallbacks);
void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value);
void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key);
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key);
CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary);
// Keys and values in insertion order.
void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, const void** keys, const void** values);

// A malloc'ed copy (free() it) of the data stored under `key`, its length in `outLength`.
// A missing key gives null and kNotFoundErr, a value that is not data kUnsupportedDataErr.
uint8_t* CFDictionaryCopyData(CFDictionaryRef dictionary, const void* key, size_t* outLength, OSStatus* outErr);

// INI text: "[section]" lines open sections, "key = value" lines add string values, lines
// starting with '#' or ';' are comments. The result maps each section name to a dictionary of
// its values; values before the first section land in the section "". A line that is neither
// gives null and kFormatErr in `error`.
CFDictionaryRef CFDictionaryCreateWithINIBytes(const void* bytes, size_t length, OSStatus* error);
