#pragma once

// quenta-host's call commands: the call service's operations (call ...) and, while the library
// runs on the stack-kit stand-in, its scripted phone's audio gateway (gateway ...), both bound from the loaded library
// by name.

#include <quenta/qjcallmgr.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

namespace quenta::host {

// Binds the call functions of the loaded library; false with the first missing name.
bool bindCallCommands(void* library, std::string* missing);
// Runs one "call" or "gateway" command line (the first word already read); false for another word.
bool runCallCommand(const std::string& command, std::istringstream& words, std::ostream& out);
// Appends what a call-service event's record says to its event line.
void describeCallEvent(uint32_t event, const void* param, std::ostream& line);
// The help text of the call commands.
const char* callCommandsHelp();

} // namespace quenta::host
