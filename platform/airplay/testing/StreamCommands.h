#pragma once

#include <optional>
#include <string>
#include <vector>

namespace airplay::testing {

// The control tool's "audio ..." and "screen ..." commands (Control.md) on the phone's open
// session, and "convert ...", which needs none; no answer for words that are not one of them.
std::optional<std::string> executeStreamCommand(const std::vector<std::string>& words);

} // namespace airplay::testing
