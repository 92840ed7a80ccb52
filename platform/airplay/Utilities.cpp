/*
 * Turns statuses, hardware addresses, UUIDs and source versions into text, reads addresses and
 * versions back, encodes Base64 and reports failed assertions through the logger. The formatting
 * functions write into a buffer that the caller owns and answer it, while the Base64 text is
 * allocated for the caller. The two parsers accept a text only when they have consumed it to its
 * end. Between calls the code keeps just the two log categories and one random generator per
 * thread.
 */
#include "platform/airplay/Utilities.h"

#include "platform/airplay/Logger.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <random>
#include <string>

LogCategory gLogCategory_DebugServices = AIRPLAY_LOG_CATEGORY_INIT("DebugServices", kLogLevelInfo);

namespace {

LogCategory gLogCategory_DebugAssert = AIRPLAY_LOG_CATEGORY_INIT("DebugAssert", kLogLevelTrace);

// Answers -1 for a character that is no hexadecimal digit, so a caller can test both digits of a
// pair by their sign before combining them.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

const char* DebugGetErrorString(OSStatus status, char* buffer, size_t size)
{
    static const struct {
        OSStatus status;
        const char* text;
    } kTexts[] = {
        {kNoErr, "no error"},
        {kUnknownErr, "unknown error"},
        {kParamErr, "bad parameter"},
        {kStateErr, "bad state"},
        {kUnsupportedErr, "unsupported"},
        {kSizeErr, "bad size"},
        {kNotPreparedErr, "not prepared"},
        {kTimeoutErr, "timeout"},
        {kNotFoundErr, "not found"},
        {kNoMemoryErr, "no memory"},
        {kUnsupportedDataErr, "unsupported data"},
        {kNotHandledErr, "not handled"},
        {kUnsupportedTypeErr, "unsupported type"},
        {kNotInitializedErr, "not initialized"},
        {kFormatErr, "bad format"},
        {kResponseErr, "bad response"},
        {kNoResourcesErr, "no resources"},
        {kEndingErr, "ending"},
    };
    // Stays in place for a status that the table does not hold, so the result is never null.
    const char* text = "?";
    for (const auto& entry : kTexts) {
        if (entry.status == status) {
            text = entry.text;
            break;
        }
    }
    // With a buffer the text is cut to size - 1 bytes and terminated. Without one, or with a size
    // of 0, the answer is the static text, which stays valid for the life of the process.
    if (buffer != nullptr && size > 0) {
        std::snprintf(buffer, size, "%s", text);
        return buffer;
    }
    return text;
}

void DebugPrintAssert(int, OSStatus status, const char* assertion, const char* file, int line,
                      const char* function, const char* format, ...)
{
    // Starts empty so that a null format still gives a report, with an empty message. A message
    // longer than 255 bytes is cut.
    char message[256] = "";
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
    }
    // The report is one line, whether or not the message ends its own.
    const size_t length = std::strlen(message);
    if (length > 0 && message[length - 1] == '\n') {
        message[length - 1] = '\0';
    }
    LogPrintF(&gLogCategory_DebugAssert, function, kLogLevelError,
              "### Assertion failed: %s, %s:%d, %s: %s (status %d)\n", assertion == nullptr ? "" : assertion,
              file == nullptr ? "" : file, line, function == nullptr ? "" : function, message, static_cast<int>(status));
}

OSStatus LogUtils_CreateBase64EncodedString(const void* data, size_t length, char** out)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Null data is accepted when the length is 0: the loop is then skipped, and the result is an
    // allocated empty text that the caller still has to free.
    if (out == nullptr || (data == nullptr && length != 0)) {
        return kParamErr;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string text;
    for (size_t i = 0; i < length; i += 3) {
        // Three bytes make 24 bits, read as four 6-bit indexes. Bytes past the end count as zero
        // bits and their characters become '='. The single byte 0x4D gives the chunk 0x4D0000,
        // hence the indexes 19 and 16 and the text "TQ==".
        const uint32_t chunk = (static_cast<uint32_t>(bytes[i]) << 16) |
                               (i + 1 < length ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0) |
                               (i + 2 < length ? bytes[i + 2] : 0);
        text += kAlphabet[(chunk >> 18) & 0x3F];
        text += kAlphabet[(chunk >> 12) & 0x3F];
        text += i + 1 < length ? kAlphabet[(chunk >> 6) & 0x3F] : '=';
        text += i + 2 < length ? kAlphabet[chunk & 0x3F] : '=';
    }
    *out = static_cast<char*>(std::malloc(text.size() + 1));
    if (*out == nullptr) {
        return kNoMemoryErr;
    }
    std::memcpy(*out, text.c_str(), text.size() + 1);
    return kNoErr;
}

OSStatus TextToHardwareAddress(const char* text, size_t length, size_t size, uint8_t* out)
{
    if (text == nullptr || out == nullptr || size == 0) {
        return kParamErr;
    }
    if (length == SIZE_MAX) {
        length = std::strlen(text);
    }
    size_t count = 0;
    size_t i = 0;
    while (count < size) {
        // Both digits of a pair must lie within the length, so a text that is too short fails here
        // before it is read past its end.
        if (i + 2 > length) {
            return kFormatErr;
        }
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) {
            return kFormatErr;
        }
        // Bytes are stored as they are parsed, so a later format error leaves the output partly
        // written.
        out[count++] = static_cast<uint8_t>(high << 4 | low);
        i += 2;
        // A separator is skipped only between two bytes. "aa:bb" for two bytes moves i through 2,
        // 3 and 5, which equals the length, whereas "aa:bb:" leaves one character over and is
        // refused below.
        if (count < size && i < length && (text[i] == ':' || text[i] == '-')) {
            ++i;
        }
    }
    return i == length ? kNoErr : kFormatErr;
}

char* HardwareAddressToCString(const uint8_t* address, size_t size, char* buffer)
{
    if (buffer == nullptr) {
        return nullptr;
    }
    // Written digit by digit: a session's start formats the phone's address, and printf's
    // machinery cost more than the rest of the read.
    static const char kHexDigits[] = "0123456789abcdef";
    char* p = buffer;
    // A null address gives an empty text. Otherwise n bytes take 3n - 1 characters and the
    // terminator, so six bytes need 18.
    for (size_t i = 0; address != nullptr && i < size; ++i) {
        if (i != 0) {
            *p++ = ':';
        }
        *p++ = kHexDigits[address[i] >> 4];
        *p++ = kHexDigits[address[i] & 0x0F];
    }
    *p = '\0';
    return buffer;
}

void UUIDGet(uint8_t uuid[16])
{
    // One generator per thread, seeded at the thread's first use, so that concurrent calls need no
    // lock.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    for (int i = 0; i < 16; i += 8) {
        const uint64_t value = generator();
        std::memcpy(uuid + i, &value, 8);
    }
    // The high half of byte 6 holds the version and the top two bits of byte 8 the variant; the
    // other bits stay random. For example 0xB7 becomes 0x47 in byte 6, and 0xFF becomes 0xBF in
    // byte 8.
    uuid[6] = static_cast<uint8_t>((uuid[6] & 0x0F) | 0x40);
    uuid[8] = static_cast<uint8_t>((uuid[8] & 0x3F) | 0x80);
}

char* UUIDtoCString(const uint8_t uuid[16], int, char* buffer)
{
    // 32 digits, 4 hyphens and the terminator make the 37 bytes.
    std::snprintf(buffer, 37, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", uuid[0],
                  uuid[1], uuid[2], uuid[3], uuid[4], uuid[5], uuid[6], uuid[7], uuid[8], uuid[9], uuid[10],
                  uuid[11], uuid[12], uuid[13], uuid[14], uuid[15]);
    return buffer;
}

char* SourceVersionToCString(uint32_t version, char* buffer)
{
    const unsigned major = version / 10000;
    const unsigned minor = (version / 100) % 100;
    const unsigned revision = version % 100;
    // A minor of 0 is kept when a revision follows it: 3200005 gives "320.0.5", not "320.5".
    if (revision != 0) {
        std::snprintf(buffer, 32, "%u.%u.%u", major, minor, revision);
    } else if (minor != 0) {
        std::snprintf(buffer, 32, "%u.%u", major, minor);
    } else {
        std::snprintf(buffer, 32, "%u", major);
    }
    return buffer;
}

uint32_t TextToSourceVersion(const char* text)
{
    unsigned parts[3] = {0, 0, 0};
    int count = 0;
    const char* p = text == nullptr ? "" : text;
    while (count < 3) {
        // Each part needs at least one digit, so a null or empty text, or one such as "1..2", ends
        // here with 0.
        if (*p < '0' || *p > '9') {
            return 0;
        }
        unsigned value = 0;
        // Reading stops once the value reaches 100000, so it never exceeds 999999 and cannot
        // overflow. The range check below then refuses it.
        while (*p >= '0' && *p <= '9' && value < 100000) {
            value = value * 10 + static_cast<unsigned>(*p++ - '0');
        }
        parts[count++] = value;
        if (*p != '.') {
            break;
        }
        ++p;
    }
    if (*p != '\0' || parts[0] >= 100000 || parts[1] >= 100 || parts[2] >= 100) {
        return 0;
    }
    // The limits above keep the parts from running into one another, and the largest result,
    // 999999999, fits in 32 bits.
    return parts[0] * 10000 + parts[1] * 100 + parts[2];
}

const char* AirPlaySourceVersionString()
{
    return "320.17.7";
}

OSStatus SetThreadName(const char* name)
{
    if (name == nullptr) {
        return kParamErr;
    }
    char shortName[16];
    // Cut to 15 bytes and the terminator, because pthread_setname_np refuses a longer name instead
    // of shortening it.
    std::snprintf(shortName, sizeof shortName, "%s", name);
    return ::pthread_setname_np(::pthread_self(), shortName) == 0 ? kNoErr : kUnknownErr;
}

OSStatus SetCurrentThreadPriority(int)
{
    return kNoErr;
}
