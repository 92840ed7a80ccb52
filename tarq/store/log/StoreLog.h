#pragma once
// Markers that open error and warning lines of the device store.

#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/store/log/StoreLogContexts.h"

#include <string>

namespace tarq {

// Markers that open error and warning lines of the device store.
constexpr const char* kErr = "@@@ ERR. ";
constexpr const char* kWarn = "@@@ WARN. ";

// The start of a device store line: the class tag, the operation in square brackets and a blank.
inline std::string storeLineStart(const char* tag, const char* operation)
{
    return std::string(tag) + "[" + operation + "] ";
}

// One line of the device store: the class tag, the operation in square brackets and a blank,
// then the values one after another.
template <typename... Values>
void storeLog(DltContext& context, DltLogLevelType level, const char* tag, const char* operation,
              Values... values)
{
    if (vosk::isWritten(level)) {
        vosk::log(&context, level, storeLineStart(tag, operation), values...);
    }
}

// A line of the provider implementation or one of its tables.
template <typename... Values>
void implLog(DltLogLevelType level, const char* operation, Values... values)
{
    storeLog(TARQ_DEVICE_IMPL, level, "[LIST_PROVIDER_IMPL]", operation, values...);
}

} // namespace tarq
