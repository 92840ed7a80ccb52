// Memory and text helpers the stack kit calls by name: the tracked heap under the kit's names, and
// small bounded text functions that report a NULL argument instead of crashing on it.

#include <stackkit/osapi.h>

#include <quenta/qjosal_heap.h>

#include "quenta/base/qjcheck.h"

#include <cstring>

namespace quenta::oslib {
namespace {

void warnNull(const char* function, uint32_t line, const char* text)
{
    QJLOG_Log(QJLOG_LEVEL_WARNING, kModOsLib, __FILE__, function, line, "%s", text);
}

} // namespace
} // namespace quenta::oslib

using namespace quenta;
using namespace quenta::oslib;

extern "C" {

void* _OS_Malloc(U32 size, const char* file, U32 line)
{
    void* mem = _QJOSAL_Malloc(size, file, line);
    QJ_CHECK(kModOsLib, NULL != mem, "NULL != pMem");
    return mem;
}

void* OS_ReAlloc(void* mem, U32 size)
{
    return QJOSAL_ReAlloc(mem, size);
}

BOOL OS_Free(void* mem)
{
    return QJOSAL_Free(mem) ? TRUE : FALSE;
}

void OS_MemCopy(void* dest, const void* source, U32 length)
{
    if (length != 0) {
        QJOSAL_MemCopy(dest, source, length);
    }
}

BOOL OS_MemCmp(const void* bufferA, U16 lengthA, const void* bufferB, U16 lengthB)
{
    if (lengthA != lengthB) {
        return FALSE;
    }
    return (lengthA == 0 || std::memcmp(bufferA, bufferB, lengthA) == 0) ? TRUE : FALSE;
}

void* OS_MemSet(void* dest, U8 byte, U32 length)
{
    return QJOSAL_MemSet(dest, byte, length);
}

U8 OS_StrCmp(const char* textA, const char* textB)
{
    if (textA == nullptr || textB == nullptr) {
        warnNull(__func__, __LINE__, "OS_StrCmp called with null string");
        return 1;
    }
    return std::strcmp(textA, textB) == 0 ? 0 : 1;
}

U16 OS_StrLen(const char* text)
{
    if (text == nullptr) {
        warnNull(__func__, __LINE__, "OS_StrLen called with null string");
        return 0;
    }
    return static_cast<U16>(std::strlen(text));
}

void OS_StrCopy(char* dest, const char* source, U32 size)
{
    if (dest == nullptr || source == nullptr || size == 0) {
        warnNull(__func__, __LINE__, "OS_StrCopy called with null parameter");
        return;
    }
    U32 n = 0;
    while (n + 1 < size && source[n] != '\0') {
        dest[n] = source[n];
        ++n;
    }
    dest[n] = '\0';
}

char* OS_StrCat(char* dest, const char* source, U32 size)
{
    if (dest == nullptr || source == nullptr || size == 0) {
        warnNull(__func__, __LINE__, "OS_StrCat called with null parameter");
        return dest;
    }
    U32 used = 0;
    while (used < size && dest[used] != '\0') {
        ++used;
    }
    for (U32 i = 0; used + 1 < size && source[i] != '\0'; ++i) {
        dest[used++] = source[i];
    }
    if (used < size) {
        dest[used] = '\0';
    }
    dest[size - 1] = '\0';
    return dest;
}

char* OS_StrStr(const char* text, const char* pattern)
{
    if (text == nullptr || pattern == nullptr) {
        return nullptr;
    }
    return const_cast<char*>(std::strstr(text, pattern));
}

U8 OS_Itoa(char* buffer, U32 value)
{
    if (buffer == nullptr) {
        warnNull(__func__, __LINE__, "OS_Itoa called with null buffer");
        return 0;
    }
    char digits[10];
    U8 count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (U8 i = 0; i < count; ++i) {
        buffer[i] = digits[count - 1 - i];
    }
    buffer[count] = '\0';
    return static_cast<U8>(count + 1);
}

U32 OS_Atoi(const char* text)
{
    if (text == nullptr) {
        warnNull(__func__, __LINE__, "OS_Atoi called with null string");
        return 0;
    }
    U32 value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10u + static_cast<U32>(*text - '0');
    }
    return value;
}

void OS_LibCheck(void) {}

} // extern "C"
