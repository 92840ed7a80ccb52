// Text helpers of the iAP2 programs.

#include "libtundra/Sources/UTILS/iAP2StringUtils.h"

#include "libtundra/Sources/LOG/iAP2Log.h"
#include "libtundra/Sources/UTILS/iAP2Status.h"
#include "libtundra/Sources/UTILS/iAP2Utils.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A failure inside a function, with the code it answers.
struct StringFailure : std::runtime_error {
    StringFailure(const char* text, int status) : std::runtime_error(text), code(status) {}
    int code;
};

std::string securedOf(unsigned char* in, const char* function)
{
    try {
        if (in == nullptr) {
            throw std::invalid_argument("inValue is NULL!");
        }
        std::string text(reinterpret_cast<const char*>(in));
        char* encoded = createBase64EncodedString(text);
        if (encoded == nullptr) {
            throw std::invalid_argument("encodedString is NULL!");
        }
        std::string secured(encoded);
        delete[] encoded;
        return secured;
    } catch (const std::exception& error) {
        IAP2_LOG_FAILURE(function, error.what());
        return std::string();
    }
}

} // namespace

int base64Encode(const unsigned char* inBuffer, unsigned long inLength, char* outBuffer, unsigned long outCapacity,
                 unsigned long* outLength)
{
    unsigned long written = 0;
    try {
        if (inBuffer == nullptr) {
            throw StringFailure("inBuffer is NULL", kIAP2BadArgumentErr);
        }
        if (outBuffer == nullptr) {
            throw StringFailure("outBuffer is NULL", kIAP2BadArgumentErr);
        }
        const auto emit = [&](char c) {
            if (written >= outCapacity) {
                throw StringFailure("length error", kIAP2BufferTooSmallErr);
            }
            outBuffer[written] = c;
            if (c != '\0') {
                ++written;
            }
        };
        uint32_t accumulator = 0;
        int bits = -6;
        for (unsigned long i = 0; i < inLength; ++i) {
            accumulator = (accumulator << 8) | inBuffer[i];
            bits += 8;
            while (bits >= 0) {
                emit(kAlphabet[(accumulator >> bits) & 0x3F]);
                bits -= 6;
            }
        }
        if (bits > -6) {
            emit(kAlphabet[(accumulator << -bits) & 0x3F]);
        }
        while (written % 4 != 0) {
            emit('=');
        }
        emit('\0');
    } catch (const StringFailure& failure) {
        IAP2_LOG_FAILURE("base64Encode", failure.what());
        if (outLength != nullptr) {
            *outLength = written;
        }
        return failure.code;
    }
    if (outLength != nullptr) {
        *outLength = written;
    }
    return 0;
}

char* createBase64EncodedString(std::string& in)
{
    char* out = nullptr;
    try {
        if (in.empty()) {
            throw std::invalid_argument("inString is empty");
        }
        const unsigned long capacity = (in.size() + 2) / 3 * 4 + 1 + kSecuredFormRotation;
        out = new (std::nothrow) char[capacity];
        if (out == nullptr) {
            IAP2_LOGE("%s error : outBuffer is NULL", "createBase64EncodedString");
            return nullptr;
        }
        unsigned long length = 0;
        if (base64Encode(reinterpret_cast<const unsigned char*>(in.data()), in.size(), out, capacity, &length) != 0) {
            throw std::runtime_error("error!!");
        }
        std::rotate(out, out + (length - kSecuredFormRotation % length), out + length);
        out[length] = '\0';
        return out;
    } catch (const std::exception& error) {
        IAP2_LOG_FAILURE("createBase64EncodedString", error.what());
        delete[] out;
        return nullptr;
    }
}

std::string getSecuredString(std::string in)
{
    char* encoded = createBase64EncodedString(in);
    if (encoded == nullptr) {
        return std::string();
    }
    std::string secured(encoded);
    delete[] encoded;
    return secured;
}

std::string getSecuredUtf8(unsigned char* in)
{
    return securedOf(in, "getSecuredUtf8");
}

std::string getSecuredChar(char* in)
{
    return securedOf(reinterpret_cast<unsigned char*>(in), "getSecuredChar");
}

std::string insertColonIntoMacAddress(std::string mac)
{
    IAP2_LOGD("insertColonIntoMacAddress()");
    if (mac.size() == 12) {
        for (std::size_t at = 10; at >= 2; at -= 2) {
            mac.insert(at, 1, ':');
        }
    }
    IAP2_LOGD("string [%s]", getSecuredString(mac).c_str());
    return mac;
}

std::string removeCharFromString(std::string in, const std::string& pattern)
{
    if (!pattern.empty()) {
        std::size_t at = 0;
        while (!in.empty() && (at = in.find(pattern)) != std::string::npos) {
            in.erase(at, 1);
        }
    }
    IAP2_LOGD("inString : %s", in.c_str());
    return in;
}

int reSettingUtf8ParamForCPP(CmdSaveUtf8Param* param, MarshalIo* io)
{
    if (io == nullptr || param == nullptr) {
        IAP2_LOGW("function[%s], line[%d] error[%d][%s]", "reSettingUtf8ParamForCPP", io == nullptr ? 30 : 31, errno,
                  strerror(errno));
        errno = 0;
        return kIAP2BadArgumentErr;
    }
    delete[] param->value;
    param->value = nullptr;
    const auto* block = static_cast<const char*>(iAp2MarshalGetBytes(io, &param->size));
    param->value = new (std::nothrow) char[static_cast<std::size_t>(param->size) + 1];
    if (param->value == nullptr) {
        IAP2_LOGE("ERROR utf8Param Malloc Fail");
        param->isPresent = 0;
        return kIAP2NoMemoryErr;
    }
    if (block != nullptr && param->size > 0) {
        std::memcpy(param->value, block, param->size);
    } else {
        param->size = 0;
    }
    param->value[param->size] = '\0';
    IAP2_LOGI("utf8Param->value[%s]", param->value);
    param->isPresent = 1;
    return 0;
}

int changeStringToByteArrayForMacAddr(CmdSaveParam* record, const char* text)
{
    static const char* const kFunction = "changeStringToByteArrayForMacAddr";
    const int status = iap2::checkMacTextArguments(kFunction, text, record);
    if (status != 0) {
        return status;
    }
    record->isPresent = 0;
    if (record->value != nullptr) {
        iAP2_free(record->value);
        record->value = nullptr;
    }
    record->value = static_cast<uint8_t*>(iAP2_malloc(6));
    if (record->value == nullptr) {
        IAP2_LOGE("ERROR bytesData Malloc Fail");
        IAP2_LOG_FAILURE(kFunction, "bytesData is NULL");
        return kIAP2NoMemoryErr;
    }
    record->size = 6;
    if (changeStringToByteArrayForBtMacAddr(record->value, text) != 0) {
        iAP2_free(record->value);
        record->value = nullptr;
        return kIAP2RangeErr;
    }
    record->isPresent = 1;
    return 0;
}

int reSettingUtf8ParamFromCharValue(CmdSaveUtf8Param* record, char* text)
{
    static const char* const kFunction = "reSettingUtf8ParamFromCharValue";
    if (text == nullptr) {
        IAP2_LOG_FAILURE(kFunction, "updateData is NULL");
        return kIAP2BadArgumentErr;
    }
    if (record == nullptr) {
        IAP2_LOG_FAILURE(kFunction, "utf8Param is NULL");
        return kIAP2BadArgumentErr;
    }
    if (record->value != nullptr) {
        iAP2_free(record->value);
        record->value = nullptr;
    }
    const std::size_t length = std::strlen(text);
    if (length > UINT32_MAX - 1) {
        IAP2_LOG_FAILURE(kFunction, "strlen(updateData) + 1 is larger than UINT32_MAX");
        return kIAP2RangeErr;
    }
    record->size = static_cast<uint32_t>(length + 1);
    record->value = static_cast<char*>(iAP2_malloc(record->size));
    if (record->value == nullptr) {
        record->isPresent = 0;
        IAP2_LOG_FAILURE(kFunction, "ERROR utf8Param Malloc Fail");
        return kIAP2NoMemoryErr;
    }
    std::memcpy(record->value, text, length);
    record->isPresent = 1;
    return 0;
}

void removeCharInString(char* text, char c)
{
    if (text == nullptr) {
        IAP2_LOG_FAILURE("removeCharInString", "originStr is NULL");
        return;
    }
    IAP2_LOGD("origin Str[%s]", getSecuredChar(text).c_str());
    const std::size_t length = std::strlen(text);
    char* kept = new (std::nothrow) char[length + 1]();
    if (kept == nullptr) {
        IAP2_LOG_FAILURE("removeCharInString", "std::bad_alloc");
        return;
    }
    std::size_t used = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] != c) {
            kept[used++] = text[i];
        }
    }
    std::memcpy(text, kept, length);
    delete[] kept;
    IAP2_LOGD("changed Str[%s]", getSecuredChar(text).c_str());
}
