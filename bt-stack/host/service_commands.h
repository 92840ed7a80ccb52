#pragma once

// quenta-host's commands for service instances and the controller test functions, and the lines
// it prints for their events.

#include <iosfwd>
#include <sstream>
#include <string>

namespace quenta::host {

// Binds the library's functions; false (after a message) when one is missing.
bool bindServices(void* library);
// Runs `command` with the rest of its line; false when it is not one of these commands.
bool runServiceCommand(const std::string& command, std::istringstream& words, std::ostream& out);
// Appends what an event of these commands carries to its line; false for another event.
bool describeServiceEvent(uint32_t event, void* param, std::ostream& line);
extern const char* const kServiceCommandHelp;

} // namespace quenta::host
