#pragma once
// The log context of the core-engine facade.

#include <string>

#include "libqlm/src/QlmLibLog.h"

// Its lines begin "[QLMLIBCORE]", then the client name (left out by the static operations),
// then the operation in square brackets.
namespace qlm::core {

extern DltContext QLMLIBCORE;

void registerCoreLog();
void unregisterCoreLog();

template <typename... Values>
void coreInfo(const std::string& clientName, const char* operation, Values... values)
{
    qlml::libLog(QLMLIBCORE, DLT_LOG_INFO, "[QLMLIBCORE]" + clientName, operation, values...);
}

template <typename... Values>
void coreWarn(const std::string& clientName, const char* operation, Values... values)
{
    qlml::libLog(QLMLIBCORE, DLT_LOG_WARN, "[QLMLIBCORE]" + clientName, operation, qlml::kWarn, values...);
}

template <typename... Values>
void coreError(const std::string& clientName, const char* operation, Values... values)
{
    qlml::libLog(QLMLIBCORE, DLT_LOG_ERROR, "[QLMLIBCORE]" + clientName, operation, qlml::kErr, values...);
}

} // namespace qlm::core
