#pragma once

// quenta-host's browsing of the phone's media: "media browse ..." lines drive the media service's
// advanced controls and search; "mphone folder|song|player" lines fill the scripted phone's media
// library when the loaded library carries the stack-kit stand-in. The records the service sends
// are printed on their event lines.

#include <quenta/qjmediamgr.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

namespace quenta::host {

// Binds the browsing functions of the loaded library; false with the first missing name.
bool bindMediaBrowseCommands(void* library, std::string* missing);
// Runs the words of a "media browse" line after "browse".
void runBrowseCommand(std::istringstream& words, std::ostream& out);
// Runs the phone's library words of an "mphone" line for `phone`; false for another word.
bool runPhoneLibraryCommand(const std::string& op, std::istringstream& words, const uint8_t* phone,
                            std::ostream& out);
// Appends what a browsing record of QUENTA_EVENT_SERVICE_DATA says to its event line.
void describeBrowseData(const QJMEDIA_MediaData& data, std::ostream& line);
const char* browseCommandsHelp();

} // namespace quenta::host
