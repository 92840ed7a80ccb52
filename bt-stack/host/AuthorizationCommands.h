#pragma once

// quenta-host's answer to the library's authorization requests (authorize ...), the stack-kit
// stand-in's simulated phone that opens a protected service (open ...), and the line it prints for
// an authorization request.

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

namespace quenta::host {

// Binds the library's functions; false (after a message) when one is missing.
bool bindAuthorizationCommands(void* library);
// Runs `command` with the rest of its line; false when it is not one of these commands.
bool runAuthorizationCommand(const std::string& command, std::istringstream& words, std::ostream& out);
// Appends what an authorization request carries to its line; false for another event.
bool describeAuthorizationEvent(uint32_t event, const void* param, std::ostream& line);

} // namespace quenta::host
