#pragma once

#include <optional>
#include <string>

namespace mediasdk {

// Sends one command line to the control socket of the process that runs the stand-in and
// answers what it said; nothing when no process listens on that name.
std::optional<std::string> sendControlCommand(const std::string& socketName, const std::string& line);

} // namespace mediasdk
