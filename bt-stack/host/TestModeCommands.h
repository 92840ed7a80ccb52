#pragma once

// quenta-host's controller test functions (test ...) and the line it prints for their results.

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

namespace quenta::host {

// Binds the library's functions; false (after a message) when one is missing.
bool bindTestModeCommands(void* library);
// Runs `command` with the rest of its line; false when it is not one of these commands.
bool runTestModeCommand(const std::string& command, std::istringstream& words, std::ostream& out);
// Appends what a test function's result carries to its line; false for another event.
bool describeTestModeEvent(uint32_t event, const void* param, std::ostream& line);

} // namespace quenta::host
