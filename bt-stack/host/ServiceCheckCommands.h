#pragma once

// quenta-host's remote service check (check ...), the stack-kit stand-in's records of a simulated
// phone's SDP server (phone-sdp ...), and the lines it prints for the check's events.

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

namespace quenta::host {

// Binds the library's functions; false (after a message) when one is missing.
bool bindServiceCheckCommands(void* library);
// Runs `command` with the rest of its line; false when it is not one of these commands.
bool runServiceCheckCommand(const std::string& command, std::istringstream& words, std::ostream& out);
// Appends what a found-service or check-complete event carries to its line and gives its blocks
// back to the library; false for another event.
bool describeServiceCheckEvent(uint32_t event, void* param, std::ostream& line);

} // namespace quenta::host
