#pragma once

// quenta-host's message commands: the message service's operations (msg ...) and, while the
// library runs on the stack-kit stand-in, its scripted MAP phone (mapphone ...), both bound from the
// loaded library by name. Listings and messages a request asks for are written to the file the
// command names.

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

namespace quenta::host {

// Binds the message functions of the loaded library; false with the first missing name.
bool bindMessageCommands(void* library, std::string* missing);
// Runs one "msg" or "mapphone" command line (the first word already read); false for another word.
bool runMessageCommand(const std::string& command, std::istringstream& words, std::ostream& out);
// Appends what a message-service event's record says to its event line; writes received data to
// the file of its request and gives the block back to the library.
void describeMessageEvent(uint32_t event, uint32_t fid, const void* param, std::ostream& line);
// The help text of the message commands.
const char* messageCommandsHelp();

} // namespace quenta::host
