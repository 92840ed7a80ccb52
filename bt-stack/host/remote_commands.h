#pragma once

// quenta-host's commands for remote devices (discovery, pairing, links, devices, link figures)
// and for the stack-kit stand-in's simulated phones, and the lines it prints for their events.

#include "bt-stack/host/CommandTable.h"

#include <quenta/quenta.h>

#include <cstddef>
#include <iosfwd>
#include <sstream>
#include <string>

namespace quenta::host {

// Binds the library's functions; false (after a message) when one is missing.
bool bindRemote(void* library);
// Registers the device storage in `directory` with the library's device database.
bool useDeviceStorage(const std::string& directory);
// Runs `command` with the rest of its line; false when it is not one of these commands.
bool runRemoteCommand(const std::string& command, std::istringstream& words, std::ostream& out);
// What a stop needs ended: the inquiry stops, every pairing request still waiting for the user is
// refused and every link up is dropped; the number of links it dropped.
size_t endRemoteActivity();
// Appends what an event of these commands carries to its line; may keep the event's record.
void describeRemoteEvent(uint32_t event, void* param, std::ostream& line);
extern const char* const kRemoteCommandHelp;

} // namespace quenta::host
