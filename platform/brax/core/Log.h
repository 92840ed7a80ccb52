#pragma once

#include "platform/plumex/TraceLevels.h"

#include <map>
#include <string>

// The library's own log lines, tagged "[BRAX]", on the channel that brax_log_id chose and from
// the level that brax_init chose.
namespace kelp::detail {

void logLine(int level, const char* function, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The "-brax-key=value" options among program arguments.
std::map<std::string, std::string> braxOptions(int argc, const char* const* argv);

} // namespace kelp::detail

#define BRAX_LOG(level, ...) ::kelp::detail::logLine(level, __func__, __VA_ARGS__)
