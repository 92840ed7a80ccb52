#pragma once
// Every line of the library begins with its class tag.

#include <string>

#include "tarq/runtime/log/VoskLogWrapper.h"

// Every line of the library begins with its class tag, the client name where there is one and
// the operation in square brackets; errors and warnings then carry their markers.
namespace qlml {

constexpr const char kErr[] = "@@@ ERR. ";
constexpr const char kWarn[] = "@@@ WARN. ";

template <typename... Values>
void libLog(DltContext& context, DltLogLevelType level, const std::string& prefix, const char* operation,
            Values... values)
{
    if (vosk::isWritten(level)) {
        vosk::log(&context, level, prefix + "[" + operation + "] ", values...);
    }
}

// A length in milliseconds from a setting; the default for an unset, malformed or non-positive
// value.
int millisecondsSetting(const char* name, int defaultMs);

} // namespace qlml
