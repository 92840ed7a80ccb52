// The guarded allocator and byte-order helpers.

#include "libtundra/Sources/UTILS/iAP2Utils.h"

#include "libtundra/Sources/LOG/iAP2Log.h"
#include "libtundra/Sources/UTILS/iAP2Status.h"

#include <cerrno>
#include <climits>
#include <limits>
#include <type_traits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uint32_t kGuardMagic = 0x123456;

struct GuardHeader {
    void* self;
    uint32_t magic;
    uint32_t zero;
};
static_assert(sizeof(GuardHeader) == 16, "the guard header precedes every block");

bool macPairValue(const char* text, std::size_t textLength, int pair, long& value, const char* function)
{
    char digits[3] = {};
    for (std::size_t i = 0; i < 2; ++i) {
        const std::size_t at = static_cast<std::size_t>(pair) * 2 + i;
        digits[i] = at < textLength ? text[at] : '\0';
    }
    errno = 0;
    value = std::strtol(digits, nullptr, 16);
    if (errno == ERANGE) {
        IAP2_LOG_FAILURE(function, "strtol overflow or underflow");
        return false;
    }
    if (value > 255) {
        IAP2_LOG_FAILURE(function, "parsingMac[parsingMacPostion] is larger than UINT8_MAX");
        return false;
    }
    return true;
}

// Big-endian bytes into value; a value that cannot take a further byte without overflowing
// its signed type fails. On any failure value is 0.
template <typename Value>
void readBigEndian(const char* function, const uint8_t* data, int dataLen, int startIdx, int length, Value& value)
{
    value = 0;
    if (length < 0) {
        IAP2_LOG_FAILURE(function, "nLength < 0");
        return;
    }
    if (startIdx < 0) {
        IAP2_LOG_FAILURE(function, "nStartIdx < 0");
        return;
    }
    if (startIdx > INT_MAX - length) {
        IAP2_LOG_FAILURE(function, "nStartIdx + nLength overflow");
        return;
    }
    for (int i = startIdx; i < startIdx + length; ++i) {
        if (data == nullptr || i >= dataLen) {
            IAP2_LOG_FAILURE(function, "ERROR : data[i] out of range");
            value = 0;
            return;
        }
        if (std::is_signed<Value>::value && value > (std::numeric_limits<Value>::max() >> 8)) {
            IAP2_LOG_FAILURE(function, "ERROR : intValue << 8 undefined behavior");
            value = 0;
            return;
        }
        value = static_cast<Value>((value << 8) | data[i]);
    }
}

} // namespace

int iap2::checkMacTextArguments(const char* function, const char* text, const void* output)
{
    if (text == nullptr) {
        IAP2_LOG_FAILURE(function, "stringValue is NULL");
        return kIAP2BadArgumentErr;
    }
    if (*text == '\0') {
        IAP2_LOG_FAILURE(function, "Error stringValue is not present");
        return kIAP2BadArgumentErr;
    }
    if (output == nullptr) {
        IAP2_LOG_FAILURE(function, "bytesData is NULL");
        return kIAP2BadArgumentErr;
    }
    return 0;
}

extern "C" {

void* iAP2_malloc(size_t size)
{
    if (size > SIZE_MAX - sizeof(GuardHeader)) {
        IAP2_LOG_FAILURE("iAP2_malloc", "overflow");
        return nullptr;
    }
    auto* header = static_cast<GuardHeader*>(std::calloc(1, sizeof(GuardHeader) + size));
    if (header == nullptr) {
        IAP2_LOG_FAILURE("iAP2_malloc", "iAP2_malloc Error!!");
        return nullptr;
    }
    header->self = header;
    header->magic = kGuardMagic;
    return header + 1;
}

void iAP2_free(void* pointer)
{
    if (pointer == nullptr) {
        IAP2_LOG_FAILURE("iAP2_free", "malloc data is already NULL");
        return;
    }
    // Read through memcpy: a foreign pointer need not be aligned for the header.
    GuardHeader header{};
    auto* start = static_cast<unsigned char*>(pointer) - sizeof(GuardHeader);
    std::memcpy(&header, start, sizeof(header));
    if (header.self != start || header.magic != kGuardMagic) {
        IAP2_LOG_FAILURE("iAP2_free", "freeAddress is tainted!!");
        return;
    }
    std::free(start);
}

uint64_t getUint64FromBytes_C(const uint8_t* data, int dataLen, int startIdx, int length)
{
    uint64_t value = 0;
    readBigEndian("getUint64FromBytes_C", data, dataLen, startIdx, length, value);
    return value;
}

int32_t getUintFromBytes_C(const uint8_t* data, int dataLen, int startIdx, int length)
{
    int32_t value = 0;
    readBigEndian("getUintFromBytes_C", data, dataLen, startIdx, length, value);
    return value;
}

uint8_t getUint8FromBytes_C(const uint8_t* data, int dataLen, int startIdx, int length)
{
    const uint64_t value = getUint64FromBytes_C(data, dataLen, startIdx, length);
    if (value > UINT8_MAX) {
        IAP2_LOGE("data is larger then UINT8_MAX");
        return 0;
    }
    return static_cast<uint8_t>(value);
}

uint16_t getUint16FromBytes_C(const uint8_t* data, int dataLen, int startIdx, int length)
{
    const uint64_t value = getUint64FromBytes_C(data, dataLen, startIdx, length);
    if (value > UINT16_MAX) {
        IAP2_LOGE("data is larger then UINT16_MAX");
        return 0;
    }
    return static_cast<uint16_t>(value);
}

uint32_t getUint32FromBytes_C(const uint8_t* data, int dataLen, int startIdx, int length)
{
    const uint64_t value = getUint64FromBytes_C(data, dataLen, startIdx, length);
    if (value > UINT32_MAX) {
        IAP2_LOGE("data is larger then UINT32_MAX");
        return 0;
    }
    return static_cast<uint32_t>(value);
}

int changeStringToByteArrayForBtMacAddr(uint8_t bytes[6], const char* text)
{
    static const char* const kFunction = "changeStringToByteArrayForBtMacAddr";
    const int status = iap2::checkMacTextArguments(kFunction, text, bytes);
    if (status != 0) {
        return status;
    }
    const std::size_t textLength = std::strlen(text);
    IAP2_LOGD("MacAddress: [%s], size : [%zu]", text, textLength);
    for (int pair = 0; pair < 6; ++pair) {
        long value = 0;
        if (!macPairValue(text, textLength, pair, value, kFunction)) {
            return kIAP2RangeErr;
        }
        bytes[pair] = static_cast<uint8_t>(value);
        IAP2_LOGD("MacAddress: [%x]", bytes[pair]);
    }
    return 0;
}

void printDataByHexa(const char* title, const uint8_t* data, int length)
{
    if (title == nullptr || data == nullptr || length <= 0) {
        return;
    }
    IAP2_LOGE("[%s] dataLen[%d]", title, length);
    for (int row = 0; row < length; row += 16) {
        char hex[32];
        std::snprintf(hex, sizeof(hex), "   [%04d] ", row);
        std::string line = hex;
        for (int i = row; i < length && i < row + 16; ++i) {
            if (i > row && (i - row) % 4 == 0) {
                line += ' ';
            }
            std::snprintf(hex, sizeof(hex), "%02x", data[i]);
            line += hex;
        }
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void setiAP2ThreadName(const char* name)
{
    char shortName[16] = {};
    std::snprintf(shortName, sizeof(shortName), "%s", name != nullptr ? name : "");
    if (pthread_setname_np(pthread_self(), shortName) != 0) {
        IAP2_LOGE("setiAP2ThreadName Error");
    }
}

pid_t getTid(void)
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

void run_system_cmd(const char* command)
{
    if (command == nullptr) {
        return;
    }
    std::string line(command);
    IAP2_LOGD("Linux posix_spawn");
    char shell[] = "sh";
    char option[] = "-c";
    char* argv[] = {shell, option, line.data(), nullptr};
    char* environment[] = {nullptr};
    pid_t child = -1;
    const int error = posix_spawn(&child, "/bin/sh", nullptr, nullptr, argv, environment);
    if (error != 0) {
        IAP2_LOGE("posix_spawn error : %d", error);
        return;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            IAP2_LOGE("waitpid error");
            return;
        }
    }
}

} // extern "C"
