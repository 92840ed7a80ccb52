#include "platform/airplay/CFValues.h"

#include "platform/airplay/CFObject.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

OSStatus setValueStatus(OSStatus* outErr, OSStatus status)
{
    if (outErr != nullptr) {
        *outErr = status;
    }
    return status;
}

bool parseValueInteger(const std::string& text, int64_t& value)
{
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 0);
    return errno == 0 && *end == '\0';
}

} // namespace

int64_t CFGetInt64(CFTypeRef object, OSStatus* outErr)
{
    const CFObject* value = airplay::objectOf(object);
    if (value == nullptr) {
        setValueStatus(outErr, kParamErr);
        return 0;
    }
    int64_t result = 0;
    switch (value->mTypeID) {
    case airplay::kTypeNumber: {
        const auto& number = static_cast<const CFNumberObject&>(*value);
        if (number.mIsDouble) {
            if (!(std::fabs(number.mReal) < 9.2e18)) {
                setValueStatus(outErr, kSizeErr);
                return 0;
            }
            result = static_cast<int64_t>(number.mReal);
        } else {
            result = number.mInteger;
        }
        break;
    }
    case airplay::kTypeBoolean:
        result = static_cast<const CFBooleanObject&>(*value).mValue ? 1 : 0;
        break;
    case airplay::kTypeString:
        if (!parseValueInteger(static_cast<const CFStringObject&>(*value).mText, result)) {
            setValueStatus(outErr, kUnsupportedDataErr);
            return 0;
        }
        break;
    default:
        setValueStatus(outErr, kUnsupportedDataErr);
        return 0;
    }
    setValueStatus(outErr, kNoErr);
    return result;
}

double CFGetDouble(CFTypeRef object, OSStatus* outErr)
{
    const CFObject* value = airplay::objectOf(object);
    if (value != nullptr && value->mTypeID == airplay::kTypeNumber) {
        const auto& number = static_cast<const CFNumberObject&>(*value);
        setValueStatus(outErr, kNoErr);
        return number.mIsDouble ? number.mReal : static_cast<double>(number.mInteger);
    }
    if (value != nullptr && value->mTypeID == airplay::kTypeString) {
        const std::string& text = static_cast<const CFStringObject&>(*value).mText;
        char* end = nullptr;
        const double result = std::strtod(text.c_str(), &end);
        if (!text.empty() && *end == '\0') {
            setValueStatus(outErr, kNoErr);
            return result;
        }
        setValueStatus(outErr, kUnsupportedDataErr);
        return 0;
    }
    return static_cast<double>(CFGetInt64(object, outErr));
}

uint8_t* CFGetData(CFTypeRef object, void* buffer, size_t maxLength, size_t* outLength, OSStatus* outErr)
{
    const CFObject* value = airplay::objectOf(object);
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    if (value == nullptr || buffer == nullptr) {
        setValueStatus(outErr, kParamErr);
        return nullptr;
    }
    if (value->mTypeID == airplay::kTypeData) {
        const auto& data = static_cast<const CFDataObject&>(*value).mBytes;
        bytes = data.data();
        length = data.size();
    } else if (value->mTypeID == airplay::kTypeString) {
        const std::string& text = static_cast<const CFStringObject&>(*value).mText;
        bytes = reinterpret_cast<const uint8_t*>(text.data());
        length = text.size();
    } else {
        setValueStatus(outErr, kUnsupportedDataErr);
        return nullptr;
    }
    if (outLength != nullptr) {
        *outLength = length;
    }
    if (length > maxLength) {
        setValueStatus(outErr, kSizeErr);
        return nullptr;
    }
    if (length > 0) {
        std::memcpy(buffer, bytes, length);
    }
    setValueStatus(outErr, kNoErr);
    return static_cast<uint8_t*>(buffer);
}
