#pragma once

// quenta-host's cover-art commands: the media service's thumbnail and image requests (art ...),
// whose results the host saves to a file, and, while the library runs on the stack-kit
// stand-in, the scripted phone's image service (artphone ...), bound from the loaded library by
// name.

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

namespace quenta::host {

// Binds the cover-art functions of the loaded library; false with the first missing name.
bool bindArtCommands(void* library, std::string* missing);
// Runs one "art" or "artphone" command line (the first word already read); false for another word.
bool runArtCommand(const std::string& command, std::istringstream& words, std::ostream& out);
// A cover-art result of the media service: saved to the file named by "art save" (cover-art.jpg
// by default) and described on its event line; the block stays the caller's to give back.
void describeArtEvent(uint32_t event, const void* param, std::ostream& line);
const char* artCommandsHelp();

} // namespace quenta::host
