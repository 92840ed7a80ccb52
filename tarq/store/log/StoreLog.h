#pragma once
// Markers that open error and warning lines of the device store.

#include "tarq/runtime/log/VoskLogWrapper.h"
#include "tarq/store/log/StoreLogContexts.h"

#include <string>

namespace tarq {

constexpr const char* kErr = "@@@ ERR. ";
constexpr const char* kWarn = "@@@ WARN. ";

// The start of a device store line: the class tag, the operation in square brackets and a blank.
inline std::string storeLineStart(const char* tag, const char* operation)
{
    return std::string(tag) + "[" + operation + "] ";
}

} // namespace tarq
