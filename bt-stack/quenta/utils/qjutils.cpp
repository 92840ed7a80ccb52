// Stateless helpers of the library.

#include <quenta/qjosal_heap.h>
#include <quenta/qjutf.h>
#include <quenta/qjutils.h>

#include "quenta/base/qjcheck.h"
#include "quenta/utils/qjhexdigit.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace quenta::utils {
namespace {

// Converts between the forms that values take in the stack: status codes of lower layers, device
// addresses, decimal and hexadecimal text, UTF-8 and big-endian 16-bit strings, integers in either
// byte order, bit positions and ranges. The helpers build on one another: a 128-bit handle becomes
// hexadecimal text, then 16-bit units, then big-endian bytes, and the way back ends in the 128-bit
// hexadecimal parser. Fixed-width loads and stores share four byte loops and leave the buffer's
// size to the caller, while the two Read functions check the bounds first. The two string creators
// return heap memory that the caller releases with QJOSAL_Free.
constexpr uint8_t kModule = kModUtils;

bool oneOf(uint32_t value, std::initializer_list<uint32_t> values)
{
    for (uint32_t v : values) {
        if (v == value) {
            return true;
        }
    }
    return false;
}

} // namespace
} // namespace quenta::utils

using namespace quenta;

extern "C" {

// Returns a pointer into the caller's own string, so the result lives no longer than path does.
const char* QJUTILS_RemoveFilePath(const char* path)
{
    if (path == nullptr || path[0] == '\0') {
        return path;
    }
    const char* last = nullptr;
    // Both separators count, so a mixed path is cut at whichever comes last: "/a/b\c.c" gives
    // "c.c".
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            last = p;
        }
    }
    // A separator found only at the very start does not count as a directory: "/root" comes back
    // whole.
    if (last == nullptr || last == path) {
        return path;
    }
    return last + 1;
}

// Compares times on a 32-bit counter that wraps. The unsigned difference lands in the upper half
// when t1 is earlier: 0xFFFFFFF0 - 0x10 = 0xFFFFFFE0, so t1 is before t2 although its number is
// larger. The answer is meaningful for times less than 0x80000000 apart; equal times give FALSE.
Boolean QJUTILS_Time1LessThanTime2(uint32_t t1, uint32_t t2)
{
    return static_cast<uint32_t>(t1 - t2) >= 0x80000000u ? TRUE : FALSE;
}

QJSTATUS_t QJUTILS_ConvertBlueSdkStatus(uint32_t status)
{
    using utils::oneOf;
    if (oneOf(status, {0, 2})) {
        return QJSTATUS_OK;
    }
    if (oneOf(status, {5, 11})) {
        return QJSTATUS_BUSY;
    }
    if (status == 16) {
        return QJSTATUS_REMOTE_TIMEOUT;
    }
    if (status == 17) {
        return QJSTATUS_NO_CONNECTION;
    }
    if (status == 23) {
        return QJSTATUS_NOT_SUPPORTED;
    }
    // These codes are known and have no closer library status, so they become an error silently. A
    // code outside the list gives the same result but leaves a warning in the log.
    if (!oneOf(status, {1, 12, 13, 14, 15, 18, 19, 20, 21, 22, 24, 25, 34})) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, utils::kModule, __FILE__, __func__, __LINE__, "Unknown status converted %d",
                  static_cast<int>(status));
    }
    return QJSTATUS_ERROR;
}

// Uses a different numbering from QJUTILS_ConvertBlueSdkStatus, so the two cannot be swapped: 1 is
// a success here and an error there, and 13 is "not found" here but a plain error there.
QJSTATUS_t QJUTILS_ConvertObStatus(uint32_t status)
{
    using utils::oneOf;
    if (oneOf(status, {0, 1, 2})) {
        return QJSTATUS_OK;
    }
    if (oneOf(status, {3, 4})) {
        return QJSTATUS_NO_CONNECTION;
    }
    if (oneOf(status, {5, 6, 11})) {
        return QJSTATUS_BUSY;
    }
    if (status == 13) {
        return QJSTATUS_NOT_FOUND;
    }
    if (status == 18) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    QJLOG_Log(QJLOG_LEVEL_WARNING, utils::kModule, __FILE__, __func__, __LINE__, "Unknown status:%d",
              static_cast<int>(status));
    return QJSTATUS_ERROR;
}

// Unlike the other two converters, an unlisted reason becomes QJSTATUS_ERROR without a log entry.
QJSTATUS_t QJUTILS_ConvertL2CapStatus(uint16_t status)
{
    using utils::oneOf;
    if (oneOf(status, {0, 1})) {
        return QJSTATUS_OK;
    }
    if (status == 2) {
        return QJSTATUS_REMOTE_TIMEOUT;
    }
    if (status == 3) {
        return QJSTATUS_NO_CONNECTION;
    }
    if (oneOf(status, {4, 5, 67, 129, 130, 131})) {
        return QJSTATUS_NOT_ALLOWED;
    }
    if (oneOf(status, {66, 68})) {
        return QJSTATUS_NOT_SUPPORTED;
    }
    return QJSTATUS_ERROR;
}

// Compares the whole addr array, including the type byte that follows the six address bytes, so
// equal addresses of different type do not match. A null on either side gives FALSE, even when
// both are null.
Boolean QJUTILS_addrcmp(const bdAddr* a, const bdAddr* b)
{
    return a != nullptr && b != nullptr && memcmp(a->addr, b->addr, sizeof a->addr) == 0 ? TRUE : FALSE;
}

Boolean QJUTILS_iszeroaddr(const bdAddr* a)
{
    // Six bytes, not sizeof a->addr: the type byte is left out, so an all-zero address counts as
    // zero whatever its type.
    static const uint8_t zero[6] = {};
    return a != nullptr && memcmp(a->addr, zero, sizeof zero) == 0 ? TRUE : FALSE;
}

Boolean QJUTILS_ValidBdAddress(const bdAddr* a)
{
    // The null test is needed in its own right: QJUTILS_iszeroaddr answers FALSE for null, which
    // the negation alone would turn into a valid address.
    return a != nullptr && !QJUTILS_iszeroaddr(a) ? TRUE : FALSE;
}

uint8_t QJUTILS_UuidLen(uint8_t type)
{
    // The low three bits of these SDP element headers give the size as a power of two: 0x19 ends
    // in 1 for 2 bytes, 0x1A in 2 for 4, 0x1C in 4 for 16. Another type yields 0, which is no UUID
    // length.
    switch (type) {
    case 0x19:
        return 2;
    case 0x1A:
        return 4;
    case 0x1C:
        return 16;
    default:
        return 0;
    }
}

uint8_t QJUTILS_PrepareEncryptionKeyLen(uint32_t securityMode)
{
    // Either bit of the mask is enough to ask for the 16-byte key.
    return (securityMode & 0x808u) != 0 ? 16 : 7;
}

// Reads at most len characters and stops at the first non-digit, so text needs no terminator if
// len is exact: "12345x" with len 4 gives 1234. Null or no leading digit gives 0, and a larger
// number wraps modulo 2^64.
uint64_t QJUTILS_AsciiTo64Bit(const char* text, uint32_t len)
{
    uint64_t value = 0;
    for (uint32_t i = 0; text != nullptr && i < len && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    return value;
}

uint64_t QJUTILS_AsciiHexTo64Bit(const char* text, uint32_t len)
{
    uint64_t value = 0;
    for (uint32_t i = 0; text != nullptr && i < len && hexDigitValue(static_cast<uint8_t>(text[i])) >= 0; ++i) {
        // Each digit pushes the earlier ones up four bits, so beyond 16 digits the leading ones
        // drop out and the last 16 remain.
        value = (value << 4) | static_cast<uint64_t>(hexDigitValue(static_cast<uint8_t>(text[i])));
    }
    return value;
}

unsigned __int128 QJUTILS_AsciiHexTo128Bit(const char* text, uint32_t len)
{
    unsigned __int128 value = 0;
    for (uint32_t i = 0; text != nullptr && i < len && hexDigitValue(static_cast<uint8_t>(text[i])) >= 0; ++i) {
        value = (value << 4) | static_cast<unsigned __int128>(hexDigitValue(static_cast<uint8_t>(text[i])));
    }
    return value;
}

// Returns the bytes written including the terminator, so 0 can only mean a null buffer. The
// longest value, 4294967295, needs 11 bytes.
uint8_t QJUTILS_IntToAscii(uint32_t value, char* out)
{
    if (out == nullptr) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, utils::kModule, __FILE__, __func__, __LINE__, "OS_Itoa called with null buffer");
        return 0;
    }
    return static_cast<uint8_t>(sprintf(out, "%u", value) + 1);
}

uint32_t QJUTILS_AsciiToInt(const char* text)
{
    if (text == nullptr) {
        QJLOG_Log(QJLOG_LEVEL_WARNING, utils::kModule, __FILE__, __func__, __LINE__, "OS_Atoi called with null string");
        return 0;
    }
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10u + static_cast<uint32_t>(*text - '0');
    }
    return value;
}

// Builds a terminated big-endian 16-bit string in heap memory owned by the caller. Null input or a
// failed allocation gives null.
uint8_t* QJUTILS_CreateGoepStrFromUtf8(const char* utf8)
{
    if (utf8 == nullptr) {
        return nullptr;
    }
    // The extra unit holds the terminator, which is converted and stored like the text.
    const uint32_t units = QJUTF_Length8(reinterpret_cast<const uint8_t*>(utf8)) + 1u;
    auto* goep = static_cast<uint8_t*>(QJOSAL_Malloc(2 * units));
    if (goep == nullptr) {
        return nullptr;
    }
    // Converted in place: storing unit i big-endian rewrites only the two bytes it was read from.
    auto* text16 = reinterpret_cast<uint16_t*>(goep);
    QJ_SOFT_CHECK(utils::kModule,
                  QJUTF_Convert(QJUTF_CHARSET_UTF8, QJUTF_ENCODING_NONE, reinterpret_cast<const uint8_t*>(utf8),
                                text16, static_cast<uint16_t>(units)),
                  "QJUTF_Convert( QJUTF_CHARSET_UTF8, QJUTF_ENCODING_NONE, utf8, pGoep, len )");
    // The byte count of a long text does not fit the store's 16-bit maximum: stored in parts.
    constexpr uint32_t kPartUnits = 0x7FFF;
    for (uint32_t done = 0; done < units; done += kPartUnits) {
        // A full part is 2 * 0x7FFF = 65534 bytes, the largest even count that fits 16 bits. For
        // 40001 units the parts are 32767 and 7234.
        const uint32_t part = units - done < kPartUnits ? units - done : kPartUnits;
        QJUTF_StoreBEString16(goep + 2 * done, text16 + done, static_cast<uint16_t>(2 * part));
    }
    return goep;
}

char* QJUTILS_CreateUtf8FromGoepStr(const uint8_t* goep)
{
    if (goep == nullptr) {
        return nullptr;
    }
    // The first call has no destination and just measures; the count includes the terminator, as
    // the write to units - 1 below relies on.
    const uint16_t units = QJUTF_LoadBEString16(nullptr, goep, 0);
    auto* text16 = static_cast<uint16_t*>(QJOSAL_Malloc(2u * units));
    if (text16 == nullptr) {
        return nullptr;
    }
    QJUTF_LoadBEString16(text16, goep, units);
    text16[units - 1] = 0;
    // Two bytes per unit, within the 16-bit maximum of the conversion.
    const uint32_t bytes = 2u * units < 0xFFFFu ? 2u * units : 0xFFFFu;
    auto* utf8 = static_cast<char*>(QJOSAL_Malloc(bytes));
    if (utf8 != nullptr) {
        QJ_SOFT_CHECK(utils::kModule,
                      QJUTF_Convert8(text16, reinterpret_cast<uint8_t*>(utf8), static_cast<uint16_t>(bytes)),
                      "QJUTF_Convert8( pUtf16, pUtf8, len )");
    }
    // Released on both paths, whether or not the second allocation succeeded; in the latter case
    // the caller gets null.
    QJOSAL_Free(text16);
    return utf8;
}

// Writes 33 units, 66 bytes, which goepOut must have room for: up to 32 hexadecimal digits and a
// terminator. handle128[0] is the low half.
void QJUTILS_HandleToGoepHandle(uint8_t* goepOut, const uint64_t handle128[2])
{
    char text[33] = {};
    QJUTILS_128BitToAsciiHex(handle128[0], handle128[1], text);
    uint16_t units[33] = {};
    for (size_t i = 0; text[i] != '\0'; ++i) {
        units[i] = static_cast<uint8_t>(text[i]);
    }
    // The whole field is written: the units after the terminator are zero too.
    for (size_t i = 0; i < 33; ++i) {
        QJUTILS_StoreBE16(goepOut + 2 * i, units[i]);
    }
}

void QJUTILS_GoepHandleToHandle(uint64_t handle128Out[2], const uint8_t* goep)
{
    char text[32];
    uint32_t len = 0;
    // The low byte of each unit; the text ends at its terminator or after 32 units.
    while (len < 32 && (goep[2 * len] != 0 || goep[2 * len + 1] != 0)) {
        text[len] = static_cast<char>(goep[2 * len + 1]);
        ++len;
    }
    // text has no terminator when all 32 digits are present, so the length is passed along.
    const unsigned __int128 value = QJUTILS_AsciiHexTo128Bit(text, len);
    handle128Out[0] = static_cast<uint64_t>(value);
    handle128Out[1] = static_cast<uint64_t>(value >> 64);
}

uint32_t QJUTILS_64BitToAsciiHex(uint64_t value, char* out)
{
    return static_cast<uint32_t>(sprintf(out, "%llX", static_cast<unsigned long long>(value)));
}

void QJUTILS_128BitToAsciiHex(uint64_t low, uint64_t high, char* out)
{
    // Without a high half the text is not padded: a handle of 0 becomes "0".
    if (high == 0) {
        QJUTILS_64BitToAsciiHex(low, out);
        return;
    }
    // The low half is padded to 16 digits to keep the high digits in place: high 0xAB and low 1
    // give "AB0000000000000001". Up to 33 bytes are written.
    sprintf(out, "%llX%016llX", static_cast<unsigned long long>(high), static_cast<unsigned long long>(low));
}

int QJUTILS_vsnprintf(char* buf, size_t size, const char* format, va_list args)
{
    const int n = vsnprintf(buf, size, format, args);
    // With size 0 nothing can be stored, so the needed length is passed on and callers can measure
    // first.
    if (size == 0 || n < 0) {
        return n;
    }
    // A cut text is reported as -1, not as the length it needed: "0123456789" into 4 bytes leaves
    // "012" and returns -1. A length equal to size is also cut, since the terminator needs a byte.
    return static_cast<size_t>(n) >= size ? -1 : n;
}

int QJUTILS_snprintf(char* buf, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = QJUTILS_vsnprintf(buf, size, format, args);
    va_end(args);
    return n;
}

const uint8_t* QJUTILS_LocateSubstring(const uint8_t* haystack, uint32_t haystackLen, const uint8_t* needle,
                                       uint32_t needleLen)
{
    // An empty needle is not found, rather than matching at the start.
    if (haystack == nullptr || needle == nullptr || haystackLen == 0 || needleLen == 0 || needleLen > haystackLen) {
        return nullptr;
    }
    for (uint32_t i = 0; i + needleLen <= haystackLen; ++i) {
        if (memcmp(haystack + i, needle, needleLen) == 0) {
            return haystack + i;
        }
    }
    return nullptr;
}

namespace quenta::utils {
namespace {

uint64_t loadBigEndian(const uint8_t* src, uint32_t width)
{
    uint64_t value = 0;
    for (uint32_t i = 0; i < width; ++i) {
        value = value << 8 | src[i];
    }
    return value;
}

void storeBigEndian(uint8_t* dest, uint32_t width, uint64_t value)
{
    // Filled from the last byte, because the lowest byte of the value comes off first. The test
    // before the decrement lets the unsigned index end at 0.
    for (uint32_t i = width; i-- > 0;) {
        dest[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

uint64_t loadLittleEndian(const uint8_t* src, uint32_t width)
{
    uint64_t value = 0;
    for (uint32_t i = width; i-- > 0;) {
        value = value << 8 | src[i];
    }
    return value;
}

void storeLittleEndian(uint8_t* dest, uint32_t width, uint64_t value)
{
    for (uint32_t i = 0; i < width; ++i) {
        dest[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

// Both byte orders refuse the same reads: no buffer or result, a width the value cannot hold, or
// bytes that do not all lie inside the buffer (written so that no sum can wrap).
bool readable(const uint8_t* buffer, size_t size, size_t at, uint32_t width, const uint64_t* value)
{
    return buffer != nullptr && value != nullptr && width != 0 && width <= 8 && at <= size && size - at >= width;
}

} // namespace
} // namespace quenta::utils

// The checked form of the loads: on a refusal it returns FALSE and leaves *value unchanged. Widths
// from 1 to 8 are accepted, odd ones included.
Boolean QJUTILS_ReadBE(const uint8_t* buffer, size_t size, size_t at, uint32_t width, uint64_t* value)
{
    if (!utils::readable(buffer, size, at, width, value)) {
        return FALSE;
    }
    *value = utils::loadBigEndian(buffer + at, width);
    return TRUE;
}

// Makes no checks: src must point to two readable bytes, with no alignment needed since they are
// read singly.
uint16_t QJUTILS_LoadBE16(const uint8_t* src)
{
    return static_cast<uint16_t>(utils::loadBigEndian(src, 2));
}

uint32_t QJUTILS_LoadBE32(const uint8_t* src)
{
    return static_cast<uint32_t>(utils::loadBigEndian(src, 4));
}

uint64_t QJUTILS_LoadBE64(const uint8_t* src)
{
    return utils::loadBigEndian(src, 8);
}

void QJUTILS_StoreBE16(uint8_t* dest, uint16_t value)
{
    utils::storeBigEndian(dest, 2, value);
}

void QJUTILS_StoreBE32(uint8_t* dest, uint32_t value)
{
    utils::storeBigEndian(dest, 4, value);
}

void QJUTILS_StoreBE64(uint8_t* dest, uint64_t value)
{
    utils::storeBigEndian(dest, 8, value);
}

Boolean QJUTILS_ReadLE(const uint8_t* buffer, size_t size, size_t at, uint32_t width, uint64_t* value)
{
    if (!utils::readable(buffer, size, at, width, value)) {
        return FALSE;
    }
    *value = utils::loadLittleEndian(buffer + at, width);
    return TRUE;
}

uint16_t QJUTILS_LoadLE16(const uint8_t* src)
{
    return static_cast<uint16_t>(utils::loadLittleEndian(src, 2));
}

uint32_t QJUTILS_LoadLE32(const uint8_t* src)
{
    return static_cast<uint32_t>(utils::loadLittleEndian(src, 4));
}

uint64_t QJUTILS_LoadLE64(const uint8_t* src)
{
    return utils::loadLittleEndian(src, 8);
}

void QJUTILS_StoreLE16(uint8_t* dest, uint16_t value)
{
    utils::storeLittleEndian(dest, 2, value);
}

void QJUTILS_StoreLE32(uint8_t* dest, uint32_t value)
{
    utils::storeLittleEndian(dest, 4, value);
}

void QJUTILS_StoreLE64(uint8_t* dest, uint64_t value)
{
    utils::storeLittleEndian(dest, 8, value);
}

uint8_t QJUTILS_BitPos(uint32_t value)
{
    // Positions count from 1, which leaves 0 for "no bit set": 0x80 gives 32 - 24 = 8. Zero is
    // handled apart because __builtin_clz is undefined for it, as is __builtin_ctz below.
    return value == 0 ? 0 : static_cast<uint8_t>(32 - __builtin_clz(value));
}

uint8_t QJUTILS_BitPosFirst(uint32_t value)
{
    return value == 0 ? 0 : static_cast<uint8_t>(__builtin_ctz(value) + 1);
}

uint32_t QJUTILS_RangeConversion(int32_t inMin, int32_t inMax, int32_t outMin, int32_t outMax, int32_t value)
{
    const float scaled = static_cast<float>(value - inMin) * static_cast<float>(outMax - outMin) /
                             static_cast<float>(inMax - inMin) +
                         static_cast<float>(outMin);
    // Adding a half before the cut rounds to the nearest: 64 from 0..127 to 0..15 is 7.56, becomes
    // 8.06 and returns 8.
    return static_cast<uint32_t>(scaled + 0.5f);
}

} // extern "C"
