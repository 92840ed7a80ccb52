#pragma once

// quenta-host's media commands: the media service's operations (media ...) and, while the library
// runs on the stack-kit stand-in, the scripted phone's media source (mphone ...), both bound from
// the loaded library by name.

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

namespace quenta::host {

// Binds the media functions of the loaded library; false with the first missing name.
bool bindMediaCommands(void* library, std::string* missing);
// Runs one "media" or "mphone" command line (the first word already read); false for another word.
bool runMediaCommand(const std::string& command, std::istringstream& words, std::ostream& out);
// Appends what a media-service event's record says to its event line.
void describeMediaEvent(uint32_t event, const void* param, std::ostream& line);
// The help text of the media commands.
const char* mediaCommandsHelp();

} // namespace quenta::host
