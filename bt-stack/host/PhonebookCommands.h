#pragma once

// quenta-host's phonebook commands: the phonebook service's operations (pim ...), which can write
// the received phonebook data to a file, and, while the library runs on the stack-kit stand-in,
// its scripted phone's phonebook server (pbap ...), all bound from the loaded library by name.

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

namespace quenta::host {

// Binds the phonebook functions of the loaded library; false with the first missing name.
bool bindPhonebookCommands(void* library, std::string* missing);
// Runs one "pim" or "pbap" command line (the first word already read); false for another word.
bool runPhonebookCommand(const std::string& command, std::istringstream& words, std::ostream& out);
// Appends what a phonebook event's record says to its event line; data go to the data file and
// their buffer back to the library.
void describePhonebookEvent(uint32_t event, const void* param, std::ostream& line);
// The help text of the phonebook commands.
const char* phonebookCommandsHelp();

} // namespace quenta::host
